#pragma once
// The login that the FTP server accepts: the user name in the user defaults, the password in
// the keychain (a generic-password item for that user name). Both are settings of the
// Wi-Fi transfer screen; nothing is built in, and with no password stored no login succeeds.

#include <optional>
#include <string>

class FtpLoginSettings {
public:
    static constexpr const char* kUserNameKey = "FTPUserName";
    static constexpr const char* kPasswordService = "ftp_password";

    // The configured user name; empty when none is set.
    static std::string userName();
    // The password stored for the configured user name; nothing when there is none or it is empty.
    static std::optional<std::string> password();
    // Stores both; the item of a previous user name is removed once the new one is written.
    // False when the keychain refused the write (the user name is then left unchanged).
    [[nodiscard]] static bool setLogin(const std::string& userName, const std::string& password);
    // Removes the password and the user name: every login is refused afterwards.
    static void clearLogin();

    // Whether `user` and `password` are the configured login. Always false while no password is set.
    static bool matches(const std::string& user, const std::string& password);
};
