#pragma once
// The private folder's passcode: four digits in one generic-password keychain item, a legacy
// plain copy in the user defaults moved there once, an optional master code from the
// settings, and the slow-down that follows repeated wrong codes.

#include <optional>
#include <string>

inline constexpr const char* kPasscodeService = "private_folder_passcode";
// A legacy plain copy of the passcode; removed once the keychain holds it.
inline constexpr const char* kPGPasswd = "PGPasswd";
// The master code: four digits in the user defaults, unset by default. Never logged or shown.
inline constexpr const char* kPGMasterCode = "PGMasterCode";

inline constexpr std::size_t kPasscodeLength = 4;

bool is_passcode_form(const std::string& code);

// The stored passcode, or none. When the keychain has no item and "PGPasswd" holds a code,
// the code is written to the keychain and the key removed only after that write succeeded;
// a failed write keeps the key, and its code still counts as the passcode.
std::optional<std::string> stored_passcode();

// Writes `code` (four digits) as the passcode; false when it is not four digits or the
// keychain refused the write.
[[nodiscard]] bool store_passcode(const std::string& code);

// The configured master code; none when unset or not four digits.
std::optional<std::string> master_code();

// Wrong codes in a row are slowed down: after a few, each further try waits a growing
// delay. The count is process-wide, so closing and reopening the lock screen does not
// reset it; a right code does. The delays run on the toolkit's clock.
class PasscodeThrottle {
public:
    static PasscodeThrottle& shared();

    // Tries free before the first delay, and the longest delay.
    static constexpr int kFreeFailures = 2;
    static constexpr double kMaximumDelaySeconds = 60;
    // The wait imposed after `failures` wrong codes in a row.
    static double delayAfterFailures(int failures);

    void recordFailure();
    void recordSuccess();
    int failures() const { return failures_; }
    // Seconds left, on the toolkit's clock, before the next try is taken; 0 when one may be made now.
    double secondsUntilNextTry() const;

private:
    int failures_ = 0;
    double nextTryAt_ = 0;
};
