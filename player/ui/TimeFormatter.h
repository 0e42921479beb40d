#pragma once
// Seconds as the hours-minutes-seconds text of the on-screen messages.

#include <string>

class TimeFormatter {
public:
    TimeFormatter();

    // "%02d:%02d:%02d" of the absolute value, with a leading "-" for a negative value; the
    // hours are not wrapped (360000 s gives "100:00:00").
    static std::string stringForIntegerValue(long long seconds);
    // The same for a number of seconds; the fraction is dropped.
    std::string stringForObjectValue(double seconds) const;
};
