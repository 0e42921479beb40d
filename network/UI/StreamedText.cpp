#include "network/UI/StreamedText.h"

namespace {

// Pieces asked for when everything is wanted at once.
constexpr size_t kDrainPiece = 64 * 1024;

} // namespace

std::string StreamedText::drain()
{
    std::string text;
    while (appendNext(text, text.size() + kDrainPiece)) { }
    return text;
}
