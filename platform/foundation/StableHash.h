#pragma once
// A 64-bit hash of a text that stays the same across runs and builds (FNV-1a), for names kept
// on disk or shared between processes. Not for anything an attacker may choose to collide.

#include <cstdint>
#include <string_view>

namespace foundation {

uint64_t stableHash64(std::string_view text);

} // namespace foundation
