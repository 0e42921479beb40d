// The detail screen's folder preparation and the move of Caches/Media into Documents.

#include "library/DetailFolders.h"
#include "library/DetailViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/AlertView.h"
#include "shell/PathTable.h"
#include "tests/support/LibraryApp.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiHarness.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::writeFile;

// What stands at a path, as far as a test can tell: its kind, where a link leads, a file's bytes.
struct Entry {
    fs::file_type type;
    std::string target;
    std::string content;
    bool operator==(const Entry&) const = default;
};

Entry entryAt(const std::string& path)
{
    Entry entry { fs::symlink_status(path).type(), "", "" };
    if (entry.type == fs::file_type::symlink)
        entry.target = fs::read_symlink(path).string();
    if (entry.type == fs::file_type::regular)
        entry.content = readFile(path);
    return entry;
}

TEST(DetailFoldersTest, AFolderOrALinkToOneIsUsedOnlyAMissingOneIsMadeAndNothingIsRemoved)
{
    testsupport::UiHarness harness(testsupport::onStoppedClock({}));
    const std::string told = foundation::Bundle::mainBundle().localizedString(kNotAFolderMessage);
    testsupport::TempDir dir, elsewhere;
    writeFile(dir / "folder/inside", "kept");
    writeFile(elsewhere / "disk/library/film.mkv", "film");
    writeFile(elsewhere / "file", "not a folder");
    writeFile(dir / "file", "x");
    fs::create_directory_symlink(elsewhere / "disk/library", dir / "library");
    fs::create_symlink(elsewhere / "file", dir / "to-file");
    fs::create_directory_symlink(elsewhere / "unplugged", dir / "dangling");

    struct Case {
        const char* name; // below the test's folder
        bool folder; // a folder is there afterwards
        bool told; // the user hears that what stands there is no folder
    };
    const Case cases[] = {
        { "missing/with/parents", true, false },
        { "folder", true, false },
        { "library", true, false },
        { "library/", true, false },
        { "file", false, true },
        { "to-file", false, true },
        { "dangling", false, true },
        { "dangling/", false, true },
        // Below a link that leads nowhere: nothing can be made, the link itself is what to tell.
        { "dangling/Media", false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / c.name;
        // "library/" names the entry "library".
        const std::string entry = fs::path(path).has_filename() ? path : fs::path(path).parent_path().string();
        const bool existed = fs::exists(fs::symlink_status(entry));
        const Entry before = entryAt(entry);

        EXPECT_EQ(ensure_folder_at(path), c.folder);
        EXPECT_EQ(fs::is_directory(path), c.folder);
        // Whatever stood there stands there still.
        if (existed) {
            EXPECT_TRUE(entryAt(entry) == before);
        }

        harness.settle();
        auto alerts = ui::AlertView::visibleAlerts();
        ASSERT_EQ(alerts.size(), c.told ? 1u : 0u);
        if (c.told) {
            EXPECT_EQ(alerts[0]->title(), fs::path(entry).filename().string());
            EXPECT_NE(alerts[0]->message().find(entry), std::string::npos) << alerts[0]->message();
            EXPECT_NE(alerts[0]->message().find(told), std::string::npos);
            alerts[0]->dismissWithClickedButtonIndex(alerts[0]->cancelButtonIndex(), false);
        }
    }
    EXPECT_EQ(readFile(dir / "folder/inside"), "kept");
    EXPECT_EQ(readFile(elsewhere / "disk/library/film.mkv"), "film");
    EXPECT_FALSE(fs::exists(elsewhere / "unplugged"));
}

TEST(DetailFoldersTest, ALibraryKeptOnAnotherDiskIsUsedWhereItIs)
{
    testsupport::TempDir disk;
    std::string documents;
    testsupport::UiHarness harness(
        testsupport::onStoppedClock(testsupport::libraryAppOptions(ui::UserInterfaceIdiom::Pad, [&] {
            documents = documents_dir;
            writeFile(disk / "Media/film.mkv", "film");
            fs::remove_all(documents + "/Media");
            fs::create_directory_symlink(disk / "Media", documents + "/Media");
            // The disk that holds the downloads is not plugged in.
            fs::remove_all(documents + "/Downloads");
            fs::create_directory_symlink(disk / "unplugged", documents + "/Downloads");
        })));
    ASSERT_NE(detail_screen, nullptr);

    EXPECT_EQ(fs::read_symlink(documents + "/Media"), fs::path(disk / "Media"));
    EXPECT_EQ(readFile(disk / "Media/film.mkv"), "film");
    // The thumbnails and records live beside the library, on its disk.
    EXPECT_TRUE(fs::is_regular_file(disk / "Media/.Thumbnails/Files.dict"));
    EXPECT_EQ(fs::read_symlink(documents + "/Downloads"), fs::path(disk / "unplugged"));
    EXPECT_FALSE(fs::exists(disk / "unplugged"));

    ASSERT_TRUE(harness.settleUntil([] { return ui::AlertView::visibleAlerts().size() == 1; }, 1));
    auto alert = ui::AlertView::visibleAlerts().front();
    EXPECT_EQ(alert->title(), "Downloads");
    EXPECT_NE(alert->message().find(documents + "/Downloads"), std::string::npos) << alert->message();
}

TEST(DetailFoldersTest, Doc2CacheMergesTheTreeKeepsTakenNamesAndMovesLinksAsLinks)
{
    testsupport::TempDir caches, documents, outside;
    writeFile(caches / "a.mp4", "a");
    writeFile(caches / "shows/s1/e1.mkv", "e1");
    writeFile(caches / "shows/taken.mkv", "new");
    writeFile(documents / "shows/taken.mkv", "old");
    writeFile(outside / "private.txt", "p");
    fs::create_directory_symlink(outside.path(), caches / "shows/outside");

    doc2Cache(caches.path(), documents.path());

    EXPECT_EQ(readFile(documents / "a.mp4"), "a");
    EXPECT_EQ(readFile(documents / "shows/s1/e1.mkv"), "e1");
    // The name already in Documents is neither replaced nor lost.
    EXPECT_EQ(readFile(documents / "shows/taken.mkv"), "old");
    EXPECT_EQ(readFile(caches / "shows/taken.mkv"), "new");
    // The link moved as a link; what it points at stayed where it was.
    EXPECT_TRUE(fs::is_symlink(documents / "shows/outside"));
    EXPECT_EQ(readFile(outside / "private.txt"), "p");
    // Emptied folders stay.
    EXPECT_TRUE(fs::is_directory(caches / "shows/s1"));
    EXPECT_FALSE(fs::exists(caches / "shows/s1/e1.mkv"));
}

} // namespace
