#pragma once
// Slows down password guessing: each failed login from an address makes that address wait
// longer before its next answer, doubling up to a ceiling; a success, or a quiet spell,
// forgets the failures. Time is passed in, so the rule does not depend on a clock.

#include <chrono>
#include <map>
#include <string>

class LoginThrottle {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kFirstDelay { 1000 };
    static constexpr std::chrono::milliseconds kLongestDelay { 30'000 };
    // Failures older than this no longer count.
    static constexpr std::chrono::minutes kMemory { 10 };

    explicit LoginThrottle(
        std::chrono::milliseconds firstDelay = kFirstDelay, std::chrono::milliseconds longestDelay = kLongestDelay);

    // Records a failure of `address` at `now`; the delay before it is answered.
    std::chrono::milliseconds failed(const std::string& address, Clock::time_point now);
    void succeeded(const std::string& address);

private:
    struct Record {
        int failures = 0;
        Clock::time_point last;
    };
    std::chrono::milliseconds firstDelay_;
    std::chrono::milliseconds longestDelay_;
    std::map<std::string, Record> records_;
};
