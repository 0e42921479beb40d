#include "platform/foundation/SystemLog.h"
#include "shell/PathTable.h"
#include "shell/UIStrings.h"
#include "tests/shell/ShellTestHome.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using shelltest::ShellTestHome;

struct LanguageCase {
    const char* code;
    unsigned index;
    const char* file;
};

// Each file of the bundle names itself in its first text, so the loaded slot 0 shows which
// file the code led to.
TEST(UIStringsLanguage, CodeChoosesIndexAndFile)
{
    ShellTestHome home;
    home.start();
    for (unsigned i = 0; i < UI_LANGUAGE_FILE_COUNT; ++i)
        testsupport::writeFile(
            home.bundle() + ui_language_files[i], std::string("# language\n") + ui_language_files[i]);
    testsupport::writeFile(home.bundle() + "/vit.xml", "/vit.xml\n");

    const std::vector<LanguageCase> cases = {
        { "en", 0, "/en.xml" },
        { "zh-Hant", 4, "/cht.xml" },
        { "zh-Hans", 3, "/ch.xml" },
        { "vi", 21, "/vit.xml" },
        { "sv", 0, "/en.xml" }, // not in the table
        { "en-GB", 0, "/en.xml" }, // a region makes another code
        { "pt", 11, "/pt-br.xml" },
        { "pl", 13, "/po.xml" },
        { "da", 16, "/danish.xml" },
        { "tr", 20, "/tur.xml" },
        { "sk", 18, "/slovak.xml" },
        { "ZH-HANT", 0, "/en.xml" }, // compared case and all
        { "", 0, "/en.xml" },
    };
    std::vector<std::string> logged;
    foundation::setSystemLogSink([&](const std::string& line) { logged.push_back(line); });
    for (const LanguageCase& c : cases) {
        SCOPED_TRACE(c.code);
        logged.clear();
        language_index = 99;
        select_ui_language(c.code);
        EXPECT_EQ(language_index, c.index);
        EXPECT_STREQ(ui_language_file(language_index), c.file);
        load_ui_strings(language_index);
        EXPECT_EQ(uiStrings[0], c.file);
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_NE(logged[0].find(std::string("LANG = ") + c.code), std::string::npos) << logged[0];
    }
    foundation::setSystemLogSink({});
}

TEST(UIStringsLanguage, EveryIndexAboveTheTableReadsTheVietnameseFile)
{
    for (unsigned index : { 21u, 22u, 1000u })
        EXPECT_STREQ(ui_language_file(index), "/vit.xml") << index;
    EXPECT_STREQ(ui_language_file(20), "/tur.xml");
}

struct LoaderCase {
    const char* name;
    std::string file;
    std::vector<std::string> slots; // the first slots; every later one must stay empty
    int longLineNumber; // the line the log must name, 0 when nothing is logged
    friend void PrintTo(const LoaderCase& c, std::ostream* os) { *os << c.name; }
};

class UIStringsLoader : public ::testing::TestWithParam<LoaderCase> { };

TEST_P(UIStringsLoader, FillsOneSlotPerTextLine)
{
    const LoaderCase& c = GetParam();
    ShellTestHome home;
    home.start();
    testsupport::writeFile(home.bundle() + "/en.xml", c.file);
    std::vector<std::string> logged;
    foundation::setSystemLogSink([&](const std::string& line) { logged.push_back(line); });

    load_ui_strings(0);
    foundation::setSystemLogSink({});

    for (int slot = 0; slot < UI_STRING_COUNT; ++slot) {
        const std::string expected = slot < static_cast<int>(c.slots.size()) ? c.slots[slot] : "";
        EXPECT_EQ(uiStrings[slot], expected) << "slot " << slot;
    }
    if (c.longLineNumber == 0) {
        EXPECT_TRUE(logged.empty()) << logged.front();
    } else {
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_NE(logged[0].find("line " + std::to_string(c.longLineNumber) + " "), std::string::npos) << logged[0];
    }
}

std::string lines(int count, const std::string& prefix)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += prefix + std::to_string(i) + "\n";
    return text;
}

std::vector<std::string> texts(int count, const std::string& prefix)
{
    std::vector<std::string> result;
    for (int i = 0; i < count; ++i)
        result.push_back(prefix + std::to_string(i));
    return result;
}

INSTANTIATE_TEST_SUITE_P(Files, UIStringsLoader,
    ::testing::Values(LoaderCase { "comment_empty_spaced", "# strings\n\n  \t\n   Open file \t\r\nClose\r\n",
                          { "Open file", "Close" }, 0 },
        LoaderCase { "hash_mid_line", "One\nTrack #2\nTwo\n", { "One", "Two" }, 0 },
        // The long line keeps one slot, left empty, so "After" stays at index 2.
        LoaderCase {
            "line_of_300_bytes", "Before\n" + std::string(300, 'x') + "\nAfter\n", { "Before", "", "After" }, 2 },
        LoaderCase {
            "line_of_255_bytes", "  " + std::string(255, 'y') + "  \nAfter\n", { std::string(255, 'y'), "After" }, 0 },
        LoaderCase { "long_comment", "#" + std::string(300, 'c') + "\nOnly\n", { "Only" }, 0 },
        LoaderCase { "invalid_utf8", "Good\n\xC3\x28 bad\nNext\n", { "Good", "", "Next" }, 0 },
        LoaderCase { "truncated_utf8", "Good\nCaf\xC3\nNext\n", { "Good", "", "Next" }, 0 },
        LoaderCase { "multibyte", "R\xC3\xA9glages\n\xE6\x97\xA5\xE6\x9C\xAC\n",
            { "R\xC3\xA9glages", "\xE6\x97\xA5\xE6\x9C\xAC" }, 0 },
        LoaderCase { "no_final_newline", "A\nB", { "A", "B" }, 0 },
        LoaderCase { "more_than_90_lines", lines(120, "text "), texts(90, "text "), 0 },
        LoaderCase { "empty_file", "", {}, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UIStringsLoaderMissingFile, LeavesTheTableUntouched)
{
    ShellTestHome home;
    home.start();
    uiStrings[3] = "kept";
    load_ui_strings(5); // no /fr.xml in the bundle
    EXPECT_EQ(uiStrings[3], "kept");
    EXPECT_EQ(uiStrings[0], "");
}

// The keys of a strings table written one entry a line: `"key" = "text";`.
std::set<std::string> stringsTableKeys(const std::string& file)
{
    std::set<std::string> keys;
    std::istringstream lines(testsupport::readFile(file));
    for (std::string line; std::getline(lines, line);)
        if (line.size() > 1 && line[0] == '"')
            keys.insert(line.substr(1, line.find("\" = ") - 1));
    return keys;
}

// The messages looked up by their English text (Localizable.strings): every language the
// application ships has its own text for each of them, so nobody reads English in the middle
// of their language.
TEST(LocalizedMessages, EveryLanguageHasATextForEveryEnglishMessage)
{
    const std::string resources = testsupport::sourceDir() + "/shell/resources";
    const std::set<std::string> english = stringsTableKeys(resources + "/en.lproj/Localizable.strings");
    ASSERT_FALSE(english.empty());
    int languages = 0, stringFiles = 0;
    for (const auto& entry : std::filesystem::directory_iterator(resources)) {
        stringFiles += entry.path().extension() == ".xml";
        if (entry.path().extension() != ".lproj")
            continue;
        ++languages;
        EXPECT_EQ(stringsTableKeys(entry.path().string() + "/Localizable.strings"), english) << entry.path().filename();
    }
    // As many languages as the interface's string files.
    EXPECT_EQ(languages, stringFiles);
}

} // namespace
