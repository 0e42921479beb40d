// The extension lists, the type tests, and the icon every file name gets.

#include "platform/foundation/SystemLog.h"
#include "shell/FileTypes.h"
#include "tests/shell/ShellTestHome.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

bool samePixels(const gfx::Image& a, const gfx::Image& b)
{
    return a.pixelWidth() == b.pixelWidth() && a.pixelHeight() == b.pixelHeight() && a.rgbaPixels() == b.rgbaPixels();
}

} // namespace

TEST(FileTypeLists, HaveTheirSizesAreLowerCaseAndShareNoEntry)
{
    const FileTypeLists& lists = file_type_lists();
    EXPECT_EQ(lists.docFile.size(), 12u);
    EXPECT_EQ(lists.avFile.size(), 45u);
    EXPECT_EQ(lists.picFile.size(), 5u);
    // "ogm" is the one entry that stands twice.
    EXPECT_EQ(std::set<std::string>(lists.avFile.begin(), lists.avFile.end()).size(), 44u);
    EXPECT_EQ(std::count(lists.avFile.begin(), lists.avFile.end(), "ogm"), 2);

    std::set<std::string> seen;
    for (const auto* list : { &lists.docFile, &lists.avFile, &lists.picFile }) {
        std::set<std::string> own(list->begin(), list->end());
        for (const std::string& extension : own) {
            EXPECT_TRUE(seen.insert(extension).second) << extension << " is in two lists";
            EXPECT_TRUE(std::none_of(extension.begin(), extension.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
                << extension;
        }
    }
    // Built once: every reader sees the same lists.
    EXPECT_EQ(&file_type_lists(), &lists);
}

TEST(FileTypeLists, TypeTestsAreExactAndCaseSensitive)
{
    struct Case {
        const char* extension;
        bool playable, pic, doc;
    };
    const Case cases[] = {
        { "mp4", true, false, false },
        { "MP4", false, false, false },
        { "ts", true, false, false },
        { "webm", true, false, false },
        { "ogm", true, false, false },
        { "jpeg", false, true, false },
        { "tiff", false, true, false },
        // The icons know gif; the picture viewer's list does not.
        { "gif", false, false, false },
        { "pptx", false, false, true },
        { "htm", false, false, true },
        { "Pdf", false, false, false },
        { "mp", false, false, false },
        { "mp44", false, false, false },
        { "", false, false, false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_playable_extension(c.extension), c.playable) << c.extension;
        EXPECT_EQ(is_pic_extension(c.extension), c.pic) << c.extension;
        EXPECT_EQ(is_doc_extension(c.extension), c.doc) << c.extension;
    }
}

TEST(FileTypeIcons, TheFirstPatternFoundAnywhereInTheNameChoosesTheSlot)
{
    struct Case {
        std::string name;
        int slot;
    };
    const std::vector<Case> cases = {
        { "song.mp3", 0 },
        { "a.mp3.avi", 0 }, // found before ".avi", though not the extension
        { "photo.GIF", 1 },
        { "photo.jpeg", 1 },
        { "clip.mpg", 4 },
        { "clip.MPEG", 5 },
        { "clip.mp4", 6 },
        { "clip.mkv", 15 },
        { "show.RMVB", 20 }, // before ".rm" matches it
        { "show.rm", 16 },
        { "list.m3u8", 13 },
        { "report.docx", 23 },
        { "slides.pptx", 24 },
        { "sheet.xlsx", 25 },
        { "page.html", 26 },
        { "notes.txt", UNKNOWN_ICON_SLOT }, // the txt icon is never chosen
        { "backup.tar.gz", 31 }, // ".gz" is tested before ".tar"
        { "backup.tar.bz2", 30 },
        { "a.7Z", 29 },
        { "Movies", UNKNOWN_ICON_SLOT },
        { "", UNKNOWN_ICON_SLOT },
        // Only ASCII letters fold; other bytes stay as they are.
        { "\xc3\x89t\xc3\xa9.FLAC", 19 },
        // Longer than any fixed buffer: the pattern near the end still counts.
        { std::string(300, 'x') + ".mkv", 15 },
        { std::string(300, 'x') + ".mp3" + std::string(300, 'y'), 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(file_type_icon_slot(c.name.c_str()), c.slot) << c.name.substr(0, 40);
    EXPECT_EQ(file_type_icon_slot(nullptr), UNKNOWN_ICON_SLOT);
}

TEST(FileTypeIcons, EverySlotHoldsItsBundleImage)
{
    setenv("ZV_BUNDLE_DIR", testsupport::bundleDir().c_str(), 1);
    setup_file_type_icons();
    const std::pair<int, const char*> named[] = {
        { 0, "mp3icon.png" },
        { 1, "pic.png" },
        { 4, "mpg.png" },
        { 5, "mpg.png" },
        { 6, "mp4i.png" },
        { 20, "rmvb.png" },
        { 27, "txt.png" },
        { FOLDER_ICON_SLOT, "foldericon.png" },
        { LOCKED_FOLDER_ICON_SLOT, "foldericon_locked.png" },
        { UNKNOWN_ICON_SLOT, "unknownIcon.png" },
    };
    for (auto [slot, name] : named)
        EXPECT_STREQ(file_type_icon_names[static_cast<size_t>(slot)], name);

    for (size_t slot = 0; slot < FILE_TYPE_ICON_COUNT; ++slot) {
        const auto& icon = file_type_icons[slot];
        ASSERT_NE(icon, nullptr) << "slot " << slot;
        auto fromBundle = gfx::Image::fromFile(testsupport::bundleDir() + "/" + file_type_icon_names[slot]);
        ASSERT_NE(fromBundle, nullptr) << file_type_icon_names[slot];
        EXPECT_TRUE(samePixels(*icon, *fromBundle)) << "slot " << slot;
    }
    // Distinct files give distinct pictures, so the comparison above tells the slots apart.
    EXPECT_FALSE(samePixels(*file_type_icons[15], *file_type_icons[UNKNOWN_ICON_SLOT]));

    // A name's icon is its slot's image itself.
    EXPECT_EQ(file_type_icon("Movie.MKV"), file_type_icons[15]);
    EXPECT_EQ(file_type_icon("readme"), file_type_icons[UNKNOWN_ICON_SLOT]);
}

TEST(FileTypeIcons, ABundleWithoutTheImagesStillGivesEveryNameAnIcon)
{
    shelltest::ShellTestHome home;
    std::vector<std::string> logged;
    foundation::setSystemLogSink([&](const std::string& line) { logged.push_back(line); });

    // Only the unknown icon is there: the others fall back to it.
    std::filesystem::copy_file(testsupport::bundleDir() + "/unknownIcon.png", home.bundle() + "/unknownIcon.png");
    setup_file_type_icons();
    foundation::setSystemLogSink({});

    EXPECT_EQ(logged.size(), FILE_TYPE_ICON_COUNT - 1);
    EXPECT_NE(std::find(logged.begin(), logged.end(), "setupIcons: the bundle has no mkv.png"), logged.end());
    ASSERT_NE(file_type_icons[UNKNOWN_ICON_SLOT], nullptr);
    EXPECT_EQ(file_type_icon("clip.mkv"), file_type_icons[UNKNOWN_ICON_SLOT]);

    // Not even that one: a blank picture, never null.
    file_type_icons[UNKNOWN_ICON_SLOT].reset();
    for (const char* name : { "clip.mkv", "readme", "" }) {
        auto icon = file_type_icon(name);
        ASSERT_NE(icon, nullptr) << name;
        EXPECT_GT(icon->pixelWidth(), 0);
    }
    EXPECT_NE(file_type_icon(nullptr), nullptr);
}
