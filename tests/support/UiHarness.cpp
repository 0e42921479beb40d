/*
 * Compares a pixel with an expected colour channel by channel, leaving alpha out.
 */
#include "tests/support/UiHarness.h"

namespace testsupport {

bool near(const UiHarness::Pixel& p, int r, int g, int b, int tolerance)
{
    return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
}

} // namespace testsupport
