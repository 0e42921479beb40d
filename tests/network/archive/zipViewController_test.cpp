/*
 * Drives the archive screen through its user interface: a test writes an archive, pushes the
 * screen for it, then taps rows or presses Extract All while the harness runs the event loop.
 * Results are read from the screen's state, the files on disk, the captured log lines and a set of
 * recording openers that stand in for the document, video and picture viewers. Extraction goes on
 * while the loop runs, so the tests wait for isExtracting() to turn false before checking the
 * outcome.
 */
#include "network/archive/zipViewController.h"

#include "platform/foundation/SystemLog.h"
#include "platform/ui/NavigationController.h"
#include "shell/FileOpeners.h"
#include "shell/PathTable.h"
#include "shell/UIStrings.h"
#include "tests/network/archive/ArchiveFixtures.h"
#include "tests/support/UiHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using archivetest::listTree;
using archivetest::makeRar4;
using archivetest::makeZip;
using archivetest::ZipEntry;
using testsupport::readFile;
using testsupport::TempDir;

// Notes which opener was called, as a prefix, and with which path, in call order. Nothing is
// really opened.
struct RecordingOpeners : FileOpeners {
    std::vector<std::string> opened;
    void playDocFrom(const std::string& path, const void*) override { opened.push_back("doc " + path); }
    void playVideoFromFrom2(const std::string& path, int, int) override { opened.push_back("video " + path); }
    void playPicFrom(const std::string& path, const void*) override { opened.push_back("pic " + path); }
};

class ArchiveScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fill_path_table());
        load_ui_strings(0);
        ASSERT_EQ(mkdir(dest().c_str(), 0755), 0);
        register_file_openers(openers_);
        // The sink captures this fixture, so it has to be cleared again before the fixture goes
        // away.
        foundation::setSystemLogSink([this](const std::string& line) { log_.push_back(line); });
        // A plain root controller lies below the archive screen, so the screen can be popped, by a
        // test or by itself.
        navigation_ = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
        harness_.setRootViewController(navigation_);
    }

    void TearDown() override
    {
        // A test may end early on a failed assertion with an extraction still running. It gets a
        // limited time to finish before the screen and the work folder are destroyed.
        if (screen_)
            harness_.runUntil([&] { return !screen_->isExtracting(); }, 10);
        // The list of visible alerts is not tied to this fixture, so open alerts are closed here
        // to keep them out of the next test.
        for (auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        foundation::setSystemLogSink({});
    }

    std::string dest() const { return work_ / "dest"; }

    // The reference stays good while screen_ holds the controller; another push replaces it.
    zipViewController& push(const std::string& path)
    {
        screen_ = zipViewController::initWithPath(path);
        navigation_->pushViewController(screen_, false);
        harness_.settle();
        return *screen_;
    }

    void tapRow(int row)
    {
        // A row that is not shown has no cell to tap. The assertion then leaves this helper only,
        // not the calling test.
        auto* cell = screen_->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0));
        ASSERT_TRUE(cell) << "row " << row << " is not shown";
        auto frame = cell->frameInWindow();
        // Taps the middle of the cell in window coordinates, so the touch takes the same route as
        // a finger's.
        harness_.tap({ frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2 });
        harness_.settle();
    }

    // Runs Extract All to its end, writing down every progress text the alert showed, and
    // tapping Cancel once the text reads `cancelAt`.
    std::vector<std::string> extractAll(const std::string& cancelAt = "")
    {
        std::vector<std::string> seen;
        screen_->navigationItem().rightBarButtonItem()->performAction();
        bool cancelled = false;
        harness_.runUntil(
            [&] {
                // The predicate runs many times for each text, so a text is added only when it
                // differs from the last one: "1 of 3", "1 of 3", "2 of 3" is kept as two entries.
                if (auto* label = screen_->progressLabel();
                    label && !label->text().empty() && (seen.empty() || seen.back() != label->text()))
                    seen.push_back(label->text());
                // Empty texts are not recorded, so the default empty `cancelAt` matches nothing.
                // The flag makes sure Cancel is pressed once.
                if (!cancelled && !seen.empty() && seen.back() == cancelAt) {
                    cancelled = true;
                    // The button's own action, without serving the loop, so the worker is
                    // held at its next step until the cancel is in.
                    screen_->progressAlert()->buttonAtIndex(0)->sendActionsForControlEvents(
                        ui::ControlEventTouchUpInside);
                }
                return !screen_->isExtracting();
            },
            20);
        harness_.settle();
        return seen;
    }

    bool logMentions(const std::string& text) const
    {
        return std::any_of(log_.begin(), log_.end(), [&](const auto& l) { return l.find(text) != std::string::npos; });
    }

    // Members are destroyed in reverse order, so the harness, declared first, outlives the
    // controllers and the work folder.
    testsupport::UiHarness harness_;
    TempDir work_;
    std::shared_ptr<RecordingOpeners> openers_ = std::make_shared<RecordingOpeners>();
    std::shared_ptr<ui::NavigationController> navigation_;
    std::shared_ptr<zipViewController> screen_;
    std::vector<std::string> log_;
};

TEST_F(ArchiveScreenTest, ListsEntriesAndOpensATouchedOne)
{
    const std::string path = dest() + "/archive.zip";
    makeZip(path, { { "docs/", "" }, { "docs/readme.txt", "read me" }, { "clip.mp4", "not really a movie" } });
    auto& screen = push(path);

    // The global is locked to get a shared pointer, so it must still refer to the live screen.
    EXPECT_EQ(current_archive_screen.lock(), screen_);
    EXPECT_EQ(screen.title(), "archive.zip");
    EXPECT_TRUE(screen.isZIP());
    EXPECT_EQ(screen.tot(), 3);
    EXPECT_EQ(screen.navigationItem().rightBarButtonItem()->title(), "Extract All");
    ASSERT_EQ(screen.tableView()->numberOfRowsInSection(0), 3);
    for (int row = 0; row < 3; ++row) {
        auto* cell = screen.tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->textLabel()->text(), screen.fileMutableArray()[row]);
        EXPECT_TRUE(cell->imageView()->image());
    }

    // Row 1 is docs/readme.txt. The entry is extracted beside the archive first, and the path of
    // that file is what the opener receives.
    tapRow(1);
    ASSERT_EQ(openers_->opened, (std::vector<std::string> { "doc " + dest() + "/docs/readme.txt" }));
    EXPECT_EQ(readFile(dest() + "/docs/readme.txt"), "read me");
    // The row is deselected after the tap, so it does not stay highlighted.
    EXPECT_FALSE(screen.tableView()->indexPathForSelectedRow());
    EXPECT_TRUE(logMentions("Archive unzip success"));

    // A file of that name already there is replaced, and the entry's own content opens.
    testsupport::writeFile(dest() + "/clip.mp4", "an older extraction");
    tapRow(2);
    EXPECT_EQ(openers_->opened.back(), "video " + dest() + "/clip.mp4");
    EXPECT_EQ(readFile(dest() + "/clip.mp4"), "not really a movie");
    EXPECT_EQ(listTree(dest()), (std::vector<std::string> { "archive.zip", "clip.mp4", "docs/", "docs/readme.txt" }));
}

TEST_F(ArchiveScreenTest, ExtractAllCountsEveryEntryOnItsProgressAlert)
{
    const std::string path = dest() + "/archive.zip";
    makeZip(path, { { "dir/", "" }, { "dir/one.txt", "one" }, { "two.txt", "two" } });
    auto& screen = push(path);

    auto seen = extractAll();
    // The folder entry takes a step of its own, so two files and a folder count to three.
    EXPECT_EQ(seen, (std::vector<std::string> { "1 of 3", "2 of 3", "3 of 3" }));
    ASSERT_TRUE(screen.progressAlert());
    EXPECT_EQ(screen.progressAlert()->title(), "Uncompress ...");
    EXPECT_EQ(screen.progressAlert()->buttonTitleAtIndex(0), "Cancel");
    EXPECT_FLOAT_EQ(screen.progressBar()->progress(), 1.0f);
    EXPECT_EQ(screen.progressAlert()->viewWithTag(zipViewController::kProgressLabelTag), screen.progressLabel());
    // The alert is off the screen but the controller still holds it, which is why its title and
    // bar can be read after the run.
    EXPECT_FALSE(screen.progressAlert()->isVisible());
    EXPECT_FALSE(screen.working());
    EXPECT_FALSE(screen.activityIndicator()->isAnimating());
    EXPECT_FALSE(screen.failureAlert());

    EXPECT_TRUE(screen.lastSummary().complete());
    EXPECT_EQ(screen.lastSummary().folders, 1);
    EXPECT_EQ(screen.lastSummary().extracted, 2);
    EXPECT_EQ(listTree(dest()), (std::vector<std::string> { "archive.zip", "dir/", "dir/one.txt", "two.txt" }));
    EXPECT_TRUE(openers_->opened.empty()) << "Extract All opens nothing";
}

TEST_F(ArchiveScreenTest, CancelledRarExtractionKeepsEarlierEntriesAndStartsOverAtOne)
{
    const std::string path = dest() + "/archive.rar";
    testsupport::writeFile(
        path, makeRar4({ { "a.txt", "first" }, { "b.txt", "second" }, { "c.txt", "third" }, { "d.txt", "fourth" } }));
    auto& screen = push(path);
    ASSERT_FALSE(screen.isZIP());
    ASSERT_EQ(screen.tot(), 4);
    EXPECT_TRUE(logMentions("Rar File: " + path));

    // Cancel goes in while b.txt is the current entry. That entry is finished, the text moves on
    // to "3 of 4", and the run stops before c.txt is written: three texts but two files.
    auto seen = extractAll("2 of 4");
    EXPECT_EQ(seen, (std::vector<std::string> { "1 of 4", "2 of 4", "3 of 4" }));
    EXPECT_TRUE(screen.lastSummary().cancelled);
    EXPECT_EQ(screen.lastSummary().extracted, 2);
    EXPECT_EQ(listTree(dest()), (std::vector<std::string> { "a.txt", "archive.rar", "b.txt" }));
    EXPECT_FALSE(screen.failureAlert()) << "a cancel is no failure";
    EXPECT_FALSE(screen.progressAlert()->isVisible());

    // The second run does not resume: it begins at "1 of 4" and extracts a.txt and b.txt again,
    // hence 4 extracted and not 2.
    seen = extractAll();
    EXPECT_EQ(seen, (std::vector<std::string> { "1 of 4", "2 of 4", "3 of 4", "4 of 4" }));
    EXPECT_TRUE(screen.lastSummary().complete());
    EXPECT_EQ(screen.lastSummary().extracted, 4);
    EXPECT_EQ(readFile(dest() + "/d.txt"), "fourth");
}

TEST_F(ArchiveScreenTest, ArchivesThatCannotBeReadLeaveAndEmptyOnesExtractNothing)
{
    // A zip without entries is still a valid archive: the screen stays and shows no rows.
    makeZip(dest() + "/empty.zip", {});
    // The mixed-case extension must still be taken as a zip.
    makeZip(dest() + "/capital.Zip", { { "inside.txt", "zip content" } });
    testsupport::writeFile(dest() + "/broken.zip", "PK\x03\x04 and then nothing of a zip");
    testsupport::writeFile(dest() + "/broken.rar", "not a rar");
    struct Case {
        const char* name;
        bool stays;
        int rows;
    };
    const Case cases[] = {
        { "empty.zip", true, 0 },
        { "capital.Zip", true, 1 },
        { "broken.zip", false, 0 },
        { "broken.rar", false, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& screen = push(dest() + "/" + c.name);
        // Gives a screen that could not open its archive time to leave the navigation stack.
        harness_.settle();
        EXPECT_EQ(navigation_->topViewController() == &screen, c.stays);
        EXPECT_EQ(screen.tot(), c.rows);
        if (!c.rows) {
            // This is the controller's own method, not the fixture's helper of the same name. With
            // no entries it must return without starting work or creating an alert.
            screen.extractAll();
            EXPECT_FALSE(screen.progressAlert());
            EXPECT_FALSE(screen.isExtracting());
        }
        // Screens that stayed are popped so the next case starts from the root again; the others
        // have already left.
        if (c.stays)
            navigation_->popViewControllerAnimated(false);
    }
    EXPECT_TRUE(logMentions("Failure to open archive"));
}

TEST_F(ArchiveScreenTest, FailuresAreShownAndNothingIsHandedOn)
{
    const std::string path = dest() + "/archive.zip";
    const std::string content = "stored data damaged on disk";
    makeZip(path,
        { { "../evil.txt", "evil", true, 0, 0, true }, { "damaged.txt", content, false }, { "good.txt", "good" } });
    std::string bytes = readFile(path);
    // damaged.txt is stored without deflate, so its text can be found in the file. One flipped bit
    // makes it disagree with its checksum.
    bytes[bytes.find(content)] ^= 1;
    testsupport::writeFile(path, bytes);
    auto& screen = push(path);
    ASSERT_EQ(screen.tot(), 3);

    // Row 0 is refused for its name and row 1 fails its checksum. Both must end in an alert naming
    // the entry, with no opener called.
    for (int row : { 0, 1 }) {
        tapRow(row);
        EXPECT_TRUE(openers_->opened.empty());
        ASSERT_TRUE(screen.failureAlert());
        EXPECT_TRUE(screen.failureAlert()->isVisible());
        EXPECT_NE(screen.failureAlert()->message().find(screen.fileMutableArray()[row]), std::string::npos);
        // Closed here so that the next pass sees the alert raised by its own row.
        screen.failureAlert()->dismissWithClickedButtonIndex(0, false);
        harness_.settle();
    }
    EXPECT_FALSE(logMentions("Archive unzip success"));

    extractAll();
    const auto& summary = screen.lastSummary();
    EXPECT_EQ(summary.extracted, 1);
    EXPECT_EQ(summary.refused, 1);
    EXPECT_EQ(summary.failed, 1);
    ASSERT_TRUE(screen.failureAlert());
    EXPECT_TRUE(screen.failureAlert()->isVisible());
    // rfind with position 0 can match only at the start, so this checks how the message begins and
    // leaves the rest open.
    EXPECT_EQ(screen.failureAlert()->message().rfind("1 of 3 entries extracted.", 0), 0u);
    EXPECT_EQ(listTree(dest()), (std::vector<std::string> { "archive.zip", "good.txt" }));
    // The three names are "dest/", "dest/archive.zip" and "dest/good.txt"; an escaped evil.txt
    // would be a fourth.
    EXPECT_EQ(listTree(work_.path()).size(), 3u) << "something was written beside the folder";
}

} // namespace
