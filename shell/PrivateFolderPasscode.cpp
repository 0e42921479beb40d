/*
 * Keeps the passcode in one keychain item and spaces out tries after wrong codes. Reading asks the
 * keychain first and the user defaults second, so a legacy copy is moved by a read that finds no
 * item. The throttle compares no codes itself: its callers report each outcome and ask for the
 * remaining wait before taking another try.
 */
#include "shell/PrivateFolderPasscode.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/SystemLog.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/security/Keychain.h"

#include <algorithm>
#include <cmath>

namespace {

// Find, add and update all use this query, so they address the same item.
security::GenericPasswordQuery passcodeQuery()
{
    return { kPasscodeService, "" };
}

} // namespace

// Exactly four ASCII digits: "0042" passes, "42" and "12a4" do not.
bool is_passcode_form(const std::string& code)
{
    return code.size() == kPasscodeLength
        && std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::string> stored_passcode()
{
    auto& keychain = security::Keychain::shared();
    if (auto item = keychain.findGenericPassword(passcodeQuery()))
        return item->secret;

    auto& defaults = foundation::UserDefaults::standardUserDefaults();
    std::string legacy = defaults.stringForKey(kPGPasswd);
    if (legacy.empty())
        return std::nullopt;
    if (keychain.addGenericPassword(passcodeQuery(), legacy) == security::KeychainStatus::Success)
        defaults.removeObjectForKey(kPGPasswd);
    else
        // Keep the plain copy: removing it now would lose the passcode.
        foundation::NSLog("passcode: keychain write failed, the old passcode stays where it was");
    return legacy;
}

bool store_passcode(const std::string& code)
{
    if (!is_passcode_form(code))
        return false;
    auto& keychain = security::Keychain::shared();
    auto status = keychain.addGenericPassword(passcodeQuery(), code);
    // Adding comes first and a duplicate turns into an update, so setting a first code and
    // changing an old one take the same path.
    if (status == security::KeychainStatus::DuplicateItem)
        status = keychain.updateGenericPassword(passcodeQuery(), code);
    if (status != security::KeychainStatus::Success) {
        foundation::NSLog("passcode: keychain write failed (%d)", static_cast<int>(status));
        return false;
    }
    return true;
}

std::optional<std::string> master_code()
{
    std::string code = foundation::UserDefaults::standardUserDefaults().stringForKey(kPGMasterCode);
    if (!is_passcode_form(code))
        return std::nullopt;
    return code;
}

PasscodeThrottle& PasscodeThrottle::shared()
{
    static PasscodeThrottle throttle;
    return throttle;
}

// Two failures cost nothing; the third gives 1 second, the fourth 2, the eighth 32, and the ninth
// would give 64 but is cut to 60. Limiting the doublings to 16 keeps the power small however high
// the count goes, and 2^16 is already far above the cap.
double PasscodeThrottle::delayAfterFailures(int failures)
{
    if (failures <= kFreeFailures)
        return 0;
    // 1, 2, 4, ... seconds, capped.
    int doublings = std::min(failures - kFreeFailures - 1, 16);
    return std::min(std::ldexp(1.0, doublings), kMaximumDelaySeconds);
}

void PasscodeThrottle::recordFailure()
{
    // Counted first, so the delay includes this failure; it runs from now and replaces the earlier
    // deadline.
    ++failures_;
    nextTryAt_ = foundation::clockNow() + delayAfterFailures(failures_);
}

void PasscodeThrottle::recordSuccess()
{
    failures_ = 0;
    nextTryAt_ = 0;
}

double PasscodeThrottle::secondsUntilNextTry() const
{
    return std::max(0.0, nextTryAt_ - foundation::clockNow());
}
