// The login the server accepts: user name in the defaults, password in the keychain.

#include "FtpTestServer.h"

#include "platform/foundation/UserDefaults.h"

namespace {

using namespace ftptest;

TEST(FtpLoginSettings, StoresTheLoginWhereTheSettingsLive)
{
    // This environment starts with no login stored, as the next two checks confirm. The default
    // one used by the other tests has kUser set up.
    Environment environment(false);
    EXPECT_EQ(FtpLoginSettings::userName(), "");
    EXPECT_FALSE(FtpLoginSettings::password());

    ASSERT_TRUE(FtpLoginSettings::setLogin("anna", "first"));
    // Looks into both stores directly, since asking FtpLoginSettings alone would not show where
    // the values went. The user name is part of the keychain item's key.
    EXPECT_EQ(foundation::UserDefaults::standardUserDefaults().stringForKey("FTPUserName"), "anna");
    auto item = security::Keychain::shared().findGenericPassword({ "ftp_password", "anna" });
    ASSERT_TRUE(item);
    EXPECT_EQ(item->secret, "first");

    // A new password replaces the old; a new user name takes the item's place.
    ASSERT_TRUE(FtpLoginSettings::setLogin("anna", "second"));
    EXPECT_EQ(FtpLoginSettings::password(), "second");
    ASSERT_TRUE(FtpLoginSettings::setLogin("ben", "third"));
    // As the item is filed under the user name, a new name means a new item. The old one has to be
    // removed, or its password would stay behind.
    EXPECT_FALSE(security::Keychain::shared().findGenericPassword({ "ftp_password", "anna" }));
    EXPECT_EQ(FtpLoginSettings::userName(), "ben");
    EXPECT_EQ(FtpLoginSettings::password(), "third");

    FtpLoginSettings::clearLogin();
    EXPECT_EQ(FtpLoginSettings::userName(), "");
    EXPECT_FALSE(security::Keychain::shared().findGenericPassword({ "ftp_password", "ben" }));
}

TEST(FtpLoginSettings, AFailedKeychainWriteChangesNothing)
{
    Environment environment;
    // Replaces the environment's keychain with one whose writes fail, so it has to come after the
    // environment is set up.
    security::Keychain::setShared(security::Keychain::makeMemoryKeychain(true));
    EXPECT_FALSE(FtpLoginSettings::setLogin("other", "pw"));
    // The name lives in a different store from the password. A failed password write must leave
    // the old name in place, or the two would no longer belong together.
    EXPECT_EQ(FtpLoginSettings::userName(), kUser);
    EXPECT_FALSE(FtpLoginSettings::matches("other", "pw"));
}

TEST(FtpLoginSettings, MatchesOnlyTheWholeConfiguredLogin)
{
    Environment environment;
    // The refused logins are near misses: a password one character short or with a line feed
    // added, and a user name that is only the beginning of the right one.
    const struct {
        const char* user;
        const char* password;
        bool matches;
    } cases[] = {
        { kUser, kPassword, true },
        { kUser, "s3cret pas", false },
        { kUser, "s3cret pass\n", false },
        { "tes", kPassword, false },
        { "", "", false },
        { kUser, "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FtpLoginSettings::matches(c.user, c.password), c.matches) << c.user << "/" << c.password;

    // An empty stored password counts as none: nothing matches, not even the empty password.
    ASSERT_TRUE(FtpLoginSettings::setLogin(kUser, ""));
    EXPECT_FALSE(FtpLoginSettings::password());
    EXPECT_FALSE(FtpLoginSettings::matches(kUser, ""));
}

} // namespace
