#pragma once
// Rows of BGRA pixels (what the scaler makes) as RGBA, for a GL without BGRA textures.

#include <cstddef>
#include <cstdint>
#include <vector>

// `count` pixels of `bgra` with red and blue swapped.
std::vector<uint8_t> rgba_from_bgra(const uint8_t* bgra, size_t count);
