/*
 * Checks how a bundle finds resource files and translated strings in a folder, and how the main
 * bundle picks that folder. The fixture writes a small bundle into a temporary folder and clears
 * the locale variables, then the table-driven tests compare lookups with known paths and texts.
 * The environment is shared by the whole process and is not restored afterwards, so each test sets
 * or clears the variables it depends on.
 */
#include "platform/foundation/Bundle.h"

#include "platform/foundation/FileManager.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <unistd.h>

using foundation::Bundle;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

class BundleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& fm = foundation::FileManager::defaultManager();
        ASSERT_TRUE(fm.createDirectoryAtPath(dir / "Images", true));
        ASSERT_TRUE(fm.createDirectoryAtPath(dir / "en.lproj", true));
        ASSERT_TRUE(fm.createDirectoryAtPath(dir / "fr.lproj", true));
        ASSERT_TRUE(fm.createDirectoryAtPath(dir / "zh-Hant.lproj", true));
        writeFile(dir / "ftp_commands.plist", "<plist/>");
        writeFile(dir / "upload.html", "<html/>");
        writeFile(dir / "README", "no type");
        writeFile(dir / "Images/play.png", "png");
        // On disk the Quote value holds backslash escapes, so the table parser must turn them into
        // plain quotes and a newline as well as skip both comment styles.
        writeFile(dir / "en.lproj/Localizable.strings",
            "/* comment */\n\"Cancel\" = \"Cancel\";\n\"Done\" = \"Done\";\n"
            "// line comment\n\"Quote\" = \"say \\\"hi\\\"\\n\";\n\"OnlyEnglish\" = \"English only\";\n");
        // Has no spaces around the second equals sign, no final newline and no OnlyEnglish key,
        // which the fallback case needs.
        writeFile(dir / "fr.lproj/Localizable.strings", "\"Cancel\" = \"Annuler\";\n\"Done\"=\"Terminé\";");
        // UTF-16 little-endian with a byte-order mark, as string tables are often saved.
        std::string utf16 = "\xff\xfe";
        // Writes each code unit low byte first: 完 is U+5B8C and becomes the bytes 8C 5B.
        for (char16_t c : std::u16string(u"\"Done\" = \"完成\";\n"))
            utf16 += std::string { static_cast<char>(c & 0xff), static_cast<char>(c >> 8) };
        writeFile(dir / "zh-Hant.lproj/Localizable.strings", utf16);
        unsetenv("LANGUAGE");
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        unsetenv("LANG");
    }
    TempDir dir;
};

TEST_F(BundleTest, FindsResourcesByNameTypeAndFolder)
{
    // The trailing slash must not survive in bundlePath().
    Bundle bundle(dir.path() + "/");
    EXPECT_EQ(bundle.bundlePath(), dir.path());
    struct Case {
        const char *name, *type, *folder;
        std::string expected;
    } cases[] = {
        { "ftp_commands", "plist", "", dir / "ftp_commands.plist" },
        { "ftp_commands.plist", "", "", dir / "ftp_commands.plist" },
        { "README", "", "", dir / "README" },
        { "play", "png", "Images", dir / "Images/play.png" },
        { "play", "png", "", "" },
        { "upload", "htm", "", "" },
        { "missing", "plist", "", "" },
        { "", "", "", "" },
    };
    // An empty expected path means not found: play.png is not found without its folder, and the
    // type htm does not match upload.html.
    for (const auto& c : cases)
        EXPECT_EQ(bundle.pathForResource(c.name, c.type, c.folder), c.expected)
            << c.name << "." << c.type << " in '" << c.folder << "'";
}

TEST_F(BundleTest, MainBundleHonoursTheEnvironmentOverride)
{
    setenv("ZV_BUNDLE_DIR", dir.path().c_str(), 1);
    EXPECT_EQ(Bundle::mainBundle().bundlePath(), dir.path());
    EXPECT_EQ(Bundle::mainBundle().pathForResource("upload", "html"), dir / "upload.html");
}

TEST(MainBundle, IsTheResourcesFolderBesideTheBinary)
{
    // The override test leaves this variable set when both run in one process.
    unsetenv("ZV_BUNDLE_DIR");
    char exe[PATH_MAX];
    // readlink adds no terminator, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    std::string folder = foundation::stringByDeletingLastPathComponent(std::string(exe, static_cast<size_t>(n)));
    EXPECT_EQ(Bundle::mainBundle().bundlePath(), folder + "/resources");
}

TEST_F(BundleTest, LocalizedStringsFollowThePreferredLanguages)
{
    Bundle bundle(dir.path());
    struct Case {
        const char* language;
        const char* key;
        const char* expected;
    } cases[] = {
        { "fr_FR.UTF-8", "Cancel", "Annuler" },
        { "fr_FR.UTF-8", "Done", "Terminé" },
        { "fr_FR.UTF-8", "OnlyEnglish", "English only" }, // missing in French: English
        { "fr_FR.UTF-8", "Unknown key", "Unknown key" },
        { "en_US.UTF-8", "Quote", "say \"hi\"\n" },
        { "de_DE.UTF-8", "Cancel", "Cancel" }, // no German table
        { "zh_TW.UTF-8", "Done", "完成" },
        { "C", "Done", "Done" },
    };
    for (const auto& c : cases) {
        // One Bundle serves all cases, so the language has to be worked out at lookup, not at
        // construction.
        setenv("LANG", c.language, 1);
        EXPECT_EQ(bundle.localizedString(c.key), c.expected) << c.language << " " << c.key;
    }
}

} // namespace
