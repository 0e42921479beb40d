/*
 * Copies the pixels first, then swaps bytes 0 and 2 of each four in the copy.
 */
#include "player/video/BgraRows.h"

#include <utility>

std::vector<uint8_t> rgba_from_bgra(const uint8_t* bgra, size_t count)
{
    std::vector<uint8_t> rgba(bgra, bgra + count * 4);
    for (size_t i = 0; i < rgba.size(); i += 4)
        std::swap(rgba[i], rgba[i + 2]);
    return rgba;
}
