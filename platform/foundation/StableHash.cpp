/*
 * Hashes a text byte by byte, XOR before multiply, wrapping modulo 2^64.
 */
#include "platform/foundation/StableHash.h"

namespace foundation {

uint64_t stableHash64(std::string_view text)
{
    uint64_t hash = 14695981039346656037ull;
    // Unsigned, so bytes from 0x80 up do not sign-extend into the hash.
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

} // namespace foundation
