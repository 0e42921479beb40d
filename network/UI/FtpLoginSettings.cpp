/*
 * Stores the one FTP login and checks attempts against it. The user name lives in the user
 * defaults and the password in the keychain, filed under that name, so the name is needed to find
 * the password. setLogin and clearLogin change both places in an order that keeps this link
 * usable, and matches reads both anew at every attempt.
 */
#include "network/UI/FtpLoginSettings.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/security/Keychain.h"

namespace {

// Compares without stopping at the first difference, so the time taken does not tell how
// much of a guess was right.
bool equalInConstantTime(const std::string& a, const std::string& b)
{
    // Unequal lengths have to count by themselves: the shorter text is padded with zeros below, so
    // a text ending in a zero byte could otherwise equal one without it.
    unsigned char difference = a.size() == b.size() ? 0 : 1;
    const std::string& longer = a.size() >= b.size() ? a : b;
    for (size_t i = 0; i < longer.size(); ++i) {
        unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        // Differences are collected and not removed again: c against d gives 0x63 ^ 0x64 = 0x07,
        // and later equal characters leave that standing.
        difference |= static_cast<unsigned char>(x ^ y);
    }
    return difference == 0;
}

} // namespace

std::string FtpLoginSettings::userName()
{
    return foundation::UserDefaults::standardUserDefaults().stringForKey(kUserNameKey);
}

// Empty when no user is set, no keychain item is found or the stored secret is empty, so a blank
// password counts as no login at all.
std::optional<std::string> FtpLoginSettings::password()
{
    std::string user = userName();
    if (user.empty())
        return std::nullopt;
    auto item = security::Keychain::shared().findGenericPassword({ kPasswordService, user });
    if (!item || item->secret.empty())
        return std::nullopt;
    return item->secret;
}

// The new password is stored first. If that fails, the user name and a previous user's password
// are left as they were.
bool FtpLoginSettings::setLogin(const std::string& newUserName, const std::string& newPassword)
{
    auto& keychain = security::Keychain::shared();
    const security::GenericPasswordQuery query { kPasswordService, newUserName };
    security::KeychainStatus status = keychain.addGenericPassword(query, newPassword, "FTP");
    // Setting a new password for the same user lands here, since the item already exists.
    if (status == security::KeychainStatus::DuplicateItem)
        status = keychain.updateGenericPassword(query, newPassword);
    if (status != security::KeychainStatus::Success)
        return false;

    std::string previous = userName();
    // For an unchanged name this would delete the password stored just above.
    if (!previous.empty() && previous != newUserName)
        keychain.deleteGenericPassword({ kPasswordService, previous });
    foundation::UserDefaults::standardUserDefaults().setString(kUserNameKey, newUserName);
    return true;
}

void FtpLoginSettings::clearLogin()
{
    // The name is read before it is removed, as it is the key to the keychain item.
    std::string previous = userName();
    if (!previous.empty())
        security::Keychain::shared().deleteGenericPassword({ kPasswordService, previous });
    foundation::UserDefaults::standardUserDefaults().removeObjectForKey(kUserNameKey);
}

bool FtpLoginSettings::matches(const std::string& user, const std::string& givenPassword)
{
    std::string configuredUser = userName();
    std::optional<std::string> configuredPassword = password();
    if (configuredUser.empty() || !configuredPassword)
        return false;
    // Both comparisons run before the results are joined, so a wrong user name does not skip the
    // password check and answer sooner.
    bool userMatches = equalInConstantTime(user, configuredUser);
    bool passwordMatches = equalInConstantTime(givenPassword, *configuredPassword);
    return userMatches && passwordMatches;
}
