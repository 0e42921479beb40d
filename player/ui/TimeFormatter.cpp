#include "player/ui/TimeFormatter.h"

#include "player/ui/OsdText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

TimeFormatter::TimeFormatter()
{
    OsdText::registerDefaults();
}

std::string TimeFormatter::stringForIntegerValue(long long seconds)
{
    // The absolute value of the most negative number does not fit: take it from the unsigned type.
    unsigned long long s
        = seconds < 0 ? 0ULL - static_cast<unsigned long long>(seconds) : static_cast<unsigned long long>(seconds);
    unsigned long long hours = s / 3600;
    unsigned long long minutes = s / 60 - hours * 60;
    char text[64];
    std::snprintf(text, sizeof text, "%s%02llu:%02llu:%02llu", seconds < 0 ? "-" : "", hours, minutes, s % 60);
    return text;
}

std::string TimeFormatter::stringForObjectValue(double seconds) const
{
    if (!std::isfinite(seconds))
        return stringForIntegerValue(0);
    constexpr double lowest = static_cast<double>(std::numeric_limits<long long>::min());
    constexpr double highest = static_cast<double>(std::numeric_limits<long long>::max());
    // Truncated toward zero, and held inside the integer's range.
    double whole = std::trunc(seconds);
    if (whole <= lowest)
        return stringForIntegerValue(std::numeric_limits<long long>::min());
    if (whole >= highest)
        return stringForIntegerValue(std::numeric_limits<long long>::max());
    return stringForIntegerValue(static_cast<long long>(whole));
}
