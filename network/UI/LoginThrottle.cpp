/*
 * Keeps a failure record per address and turns its count into a delay. Stale records are dropped
 * before the lookup, so an address returning after a long pause starts again from the first delay.
 */
#include "network/UI/LoginThrottle.h"

#include <algorithm>

LoginThrottle::LoginThrottle(std::chrono::milliseconds firstDelay, std::chrono::milliseconds longestDelay)
    : firstDelay_(firstDelay)
    , longestDelay_(longestDelay)
{
}

std::chrono::milliseconds LoginThrottle::failed(const std::string& address, Clock::time_point now)
{
    // Forgotten records go, so that many addresses cannot grow the table for ever.
    std::erase_if(records_, [now](const auto& entry) { return now - entry.second.last > kMemory; });
    Record& record = records_[address];
    record.last = now;
    const int doublings = std::min(record.failures++, 30);
    std::chrono::milliseconds delay = firstDelay_;
    // With the defaults, failures in a row give 1, 2, 4, 8, 16 and then 30 seconds.
    for (int i = 0; i < doublings && delay < longestDelay_; ++i)
        delay *= 2;
    return std::min(delay, longestDelay_);
}

void LoginThrottle::succeeded(const std::string& address)
{
    records_.erase(address);
}
