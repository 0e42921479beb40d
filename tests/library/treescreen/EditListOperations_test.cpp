// The file operations of the folder tree's toolbar in the real application: cut and paste,
// delete behind a confirmation, and the new-folder prompt, each followed by a fresh grid.

#include "library/AssetCollection.h"
#include "library/EditListOperations.h"
#include "tests/library/treescreen/TreeScreenApp.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace treescreen;

// The setup lambdas are handed to the App constructor, before app.home can be read, so they build
// their paths from this. The test bodies use app.home instead. A std::string is returned so that
// callers can append with +.
std::string home()
{
    return documents_dir;
}

// A grid without a collection counts as 0, the same as an empty one. Tests that need to know
// whether the grid was rebuilt compare the collections themselves.
size_t assetCount(const App& app)
{
    return app.detail->assetCollection() ? app.detail->assetCollection()->assets().size() : 0;
}

// Taps the folders in the order given, so a parent must come before its child: a row can only be
// tapped once the tap on its parent has shown it. The last folder ends up as the one being viewed.
void openTo(App& app, const std::vector<std::string>& folders)
{
    for (const auto& folder : folders)
        app.tapRow(folder);
}

// ---- Moves, below the pane ----

TEST(EditListMoveTest, MovesNeverReplaceAndNeverPutAFolderInsideItself)
{
    testsupport::TempDir dir;
    const std::string base = dir.path();
    // The targets and clashes are laid out so that every kind of result can be reached from this
    // one tree. It is built once and shared by all the cases below.
    makeFolders(base, { "src/tree/deep", "dest/kept", "elsewhere" });
    testsupport::writeFile(base + "/src/clash.txt", "mine");
    testsupport::writeFile(base + "/dest/clash.txt", "theirs");
    testsupport::writeFile(base + "/src/free.txt", "free");
    testsupport::writeFile(base + "/elsewhere/target.txt", "pointed at");
    fs::create_symlink(base + "/elsewhere", base + "/src/link");
    testsupport::writeFile(base + "/dest/kept/old.txt", "old");
    fs::create_directories(base + "/src/kept");

    using R = EditListOutcome::Result;
    // Both paths are relative to base unless they begin with "/", in which case they are used as
    // they stand.
    struct Case {
        std::string entry, folder;
        R result;
        // What must be found afterwards (path relative to base, content or "" for a folder).
        std::vector<std::pair<std::string, std::string>> present;
    };
    // The order matters, because each successful move changes the tree for the cases after it.
    // src/tree is refused or left in place several times and must survive each attempt, since only
    // the last case moves it to dest.
    const Case cases[] = {
        { "src/free.txt", "dest", R::done, { { "dest/free.txt", "free" } } },
        { "src/clash.txt", "dest", R::exists, { { "src/clash.txt", "mine" }, { "dest/clash.txt", "theirs" } } },
        // A folder onto a folder of the same name: the target keeps its content.
        { "src/kept", "dest", R::exists, { { "dest/kept/old.txt", "old" }, { "src/kept", "" } } },
        { "src/tree", "src/tree", R::intoItself, { { "src/tree/deep", "" } } },
        { "src/tree", "src/tree/deep", R::intoItself, { { "src/tree/deep", "" } } },
        { "src/tree", "src", R::samePlace, { { "src/tree/deep", "" } } },
        // The link moves; what it points at stays.
        { "src/link", "dest", R::done,
            { { "dest/link/target.txt", "pointed at" }, { "elsewhere/target.txt", "pointed at" } } },
        { "src/none", "dest", R::missing, {} },
        { "src/tree", "src/none", R::failed, { { "src/tree/deep", "" } } },
        // A "//" and a trailing "/" name the same folders.
        { "/" + base + "/src/tree/", "/" + base + "/dest/", R::done, { { "dest/tree/deep", "" } } },
    };
    for (const Case& c : cases) {
        // Only the last case begins with "/". With a base of /t its entry becomes //t/src/tree/
        // and its folder //t/dest/, so the doubled and the trailing slash are both tried in one
        // move.
        std::string entry = c.entry[0] == '/' ? c.entry : base + "/" + c.entry;
        std::string folder = c.folder[0] == '/' ? c.folder : base + "/" + c.folder;
        SCOPED_TRACE(c.entry + " -> " + c.folder);
        // One entry is passed per call, so the single outcome belongs to this case.
        auto outcomes = moveEntriesIntoFolder({ entry }, folder);
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].result, c.result);
        // Moving an entry to the folder it is already in changes nothing and is not described as a
        // failure. The other results that are not done must produce some text.
        EXPECT_EQ(describeFailures(outcomes).empty(), c.result == R::done || c.result == R::samePlace);
        // An empty content stands for a folder, so an empty file cannot be expressed here. Both
        // checks follow links, which is how dest/link/target.txt can be read through the moved
        // link.
        for (const auto& [path, content] : c.present) {
            fs::path p = fs::path(base) / path;
            if (content.empty())
                EXPECT_TRUE(fs::is_directory(p)) << path;
            else
                EXPECT_EQ(testsupport::readFile(p.string()), content) << path;
        }
    }
    // Reading through dest/link would also succeed if the folder behind it had been copied there.
    // This looks at the entry itself and proves that it is still a link.
    EXPECT_TRUE(fs::is_symlink(base + "/dest/link"));
    EXPECT_FALSE(fs::exists(base + "/src/link"));
}

TEST(EditListMoveTest, TheViewedFolderStaysOutWhenFilesInsideItAreChosen)
{
    // These paths are only compared as text; the test creates none of them on disk.
    const std::string f = "/d/Media/Films";
    // targets are the entries to act on, in their original order and spelling. kept are the
    // folders left out because another entry lies inside them.
    struct Case {
        Names entries, targets, kept;
    };
    // A folder gives way to an entry at any depth below it, as Old/c.mp4 shows. In the fourth case
    // /d/Media/Films2/a.mp4 begins with /d/Media/Films, but the next character is not a separator,
    // so both stay targets. The fifth compares past the extra slashes yet hands the entries back
    // as written.
    const Case cases[] = {
        { { f }, { f }, {} },
        { { f, f + "/a.mp4", f + "/b.mp4" }, { f + "/a.mp4", f + "/b.mp4" }, { f } },
        { { f, f + "/Old/c.mp4" }, { f + "/Old/c.mp4" }, { f } },
        // Names that only begin alike are not inside one another.
        { { f, f + "2/a.mp4" }, { f, f + "2/a.mp4" }, {} },
        { { f + "/", f + "//a.mp4" }, { f + "//a.mp4" }, { f + "/" } },
        { {}, {}, {} },
    };
    for (const Case& c : cases) {
        // Fresh for each case, so that a folder kept in one case cannot show up in the next.
        Names kept;
        EXPECT_EQ(editListTargets(c.entries, &kept), c.targets);
        EXPECT_EQ(kept, c.kept);
    }
}

TEST(EditListDeleteTest, TheConfirmationNamesEachEntryAndWhatGoesWithAFolder)
{
    testsupport::TempDir dir;
    const std::string base = dir.path();
    // Media/deep will hold three items: inner, inner/b.pdf and the link away. The c.pdf behind
    // that link would make it four if links were followed.
    makeFolders(base, { "Media/empty", "Media/one", "Media/deep/inner", "elsewhere" });
    testsupport::writeFile(base + "/Media/one/a.pdf", "%PDF-1.4");
    testsupport::writeFile(base + "/Media/deep/inner/b.pdf", "%PDF-1.4");
    testsupport::writeFile(base + "/Media/clip.mp4", "");
    testsupport::writeFile(base + "/elsewhere/c.pdf", "%PDF-1.4");
    // A link goes as a link: what it points at is neither counted nor removed.
    fs::create_symlink(base + "/elsewhere", base + "/Media/deep/away");
    // This link is itself an entry to be deleted. It points at a folder with content, but its line
    // must read like that of a plain file.
    fs::create_symlink(base + "/elsewhere", base + "/Media/link");
    struct Case {
        std::string path, line;
    };
    // The wording depends on the count: an empty folder has its own text, one item is singular and
    // more are plural. The last path does not begin with the given prefix, so it is shown whole.
    const Case cases[] = {
        { base + "/Media/clip.mp4", "Media/clip.mp4" },
        { base + "/Media/empty", "Media/empty (empty folder)" },
        { base + "/Media/one", "Media/one (folder, with the 1 item inside it)" },
        { base + "/Media/deep", "Media/deep (folder, with the 3 items inside it)" },
        { base + "/Media/link", "Media/link" },
        { "/elsewhere/x.pdf", "/elsewhere/x.pdf" },
    };
    // The prefix carries its trailing slash, so what remains of a path begins with Media and not
    // with a separator.
    for (const Case& c : cases)
        EXPECT_EQ(deletionLine(c.path, base + "/"), c.line);
}

// ---- Paste ----

TEST(TreePasteTest, CutAndPasteMovesFilesAndFoldersIntoTheTappedFolderWithoutReplacingAnything)
{
    App app(ui::UserInterfaceIdiom::Pad, [] {
        makeFolders(documents_dir, { "Media/Src/inner", "Media/Dest", "Media/Other" });
        testsupport::writeFile(home() + "/Media/Src/inner/in.pdf", "%PDF-1.4 in");
        testsupport::writeFile(home() + "/Media/Other/y.pdf", "%PDF-1.4 y");
        testsupport::writeFile(home() + "/Media/Other/x.pdf", "%PDF-1.4 new");
        testsupport::writeFile(home() + "/Media/Dest/x.pdf", "%PDF-1.4 old");
    });
    const std::string media = app.home + "/Media", src = media + "/Src", dest = media + "/Dest",
                      other = media + "/Other";
    // Each tap puts the tapped folder in the edit list in place of the one before, so after three
    // taps only Src is listed.
    openTo(app, { app.home, media, src });
    ASSERT_EQ(app.pane->editList(), Names({ src }));
    // Ticked in the grid of another folder.
    app.pane->addToEditlist(other + "/x.pdf");
    app.pane->addToEditlist(other + "/y.pdf");
    app.tapBarButton(app.pane->cutButton());
    // It is the cut that makes pasting possible; the button is switched off again once the paste
    // is over.
    ASSERT_TRUE(app.pane->pasteButton()->isEnabled());

    // A folder tapped while the cut is pending becomes the target and keeps the list.
    app.tapRow(dest);
    // Without a pending cut this tap would have replaced the list with Dest. Now it only changes
    // the current folder, and Src, x.pdf and y.pdf remain listed.
    EXPECT_EQ(app.pane->currentDir(), dest);
    ASSERT_EQ(app.pane->editList().size(), 3u);
    // Only the old x.pdf is in Dest at this point.
    EXPECT_EQ(assetCount(app), 1u);
    // Held for comparison after the paste, where a different collection shows that the grid was
    // loaded afresh.
    auto before = app.detail->assetCollection();
    app.tapBarButton(app.pane->pasteButton());

    // The folder arrives with everything below it, and the source is gone, so this was a move and
    // not a copy.
    EXPECT_EQ(testsupport::readFile(dest + "/Src/inner/in.pdf"), "%PDF-1.4 in");
    EXPECT_FALSE(fs::exists(src));
    EXPECT_EQ(testsupport::readFile(dest + "/y.pdf"), "%PDF-1.4 y");
    EXPECT_FALSE(fs::exists(other + "/y.pdf"));
    // The clash: both files keep their content, and the user hears of it.
    EXPECT_EQ(testsupport::readFile(dest + "/x.pdf"), "%PDF-1.4 old");
    EXPECT_EQ(testsupport::readFile(other + "/x.pdf"), "%PDF-1.4 new");
    ui::AlertView* report = app.pane->failureAlertView();
    ASSERT_TRUE(report && report->isVisible());
    // The report names the entry that failed and leaves out the one that moved.
    EXPECT_NE(report->message().find("x.pdf"), std::string::npos);
    EXPECT_EQ(report->message().find("y.pdf"), std::string::npos);

    // The cut ends here even though x.pdf could not be moved: the list is emptied and nothing
    // stays pending for a second paste.
    EXPECT_TRUE(app.pane->editList().empty());
    EXPECT_FALSE(app.pane->cutPressed());
    EXPECT_FALSE(app.pane->pasteButton()->isEnabled());
    EXPECT_NE(app.detail->assetCollection(), before);
    // The two are the old x.pdf and the moved y.pdf. The folder Src, now also in Dest, is not
    // counted as an asset.
    EXPECT_EQ(assetCount(app), 2u) << "the grid shows the moved file";
}

TEST(TreePasteTest, PastingAFolderIntoItsOwnSubfolderIsRefused)
{
    App app(ui::UserInterfaceIdiom::Pad, [] {
        makeFolders(documents_dir, { "Media/Src/inner" });
        testsupport::writeFile(home() + "/Media/Src/a.pdf", "%PDF-1.4");
    });
    const std::string src = app.home + "/Media/Src";
    openTo(app, { app.home, app.home + "/Media", src });
    app.tapBarButton(app.pane->cutButton());
    // The cut is pending, so this tap selects the target and Src stays in the list, which sets up
    // a move of Src into Src/inner.
    app.tapRow(src + "/inner");
    ASSERT_EQ(app.pane->currentDir(), src + "/inner");
    app.tapBarButton(app.pane->pasteButton());

    // A refused move must leave the source whole, with no part of it already carried into the
    // target.
    EXPECT_TRUE(fs::is_directory(src + "/inner"));
    EXPECT_TRUE(fs::exists(src + "/a.pdf"));
    EXPECT_FALSE(fs::exists(src + "/inner/Src"));
    ASSERT_TRUE(app.pane->failureAlertView());
    EXPECT_NE(app.pane->failureAlertView()->message().find("Src"), std::string::npos);
    // As after a partly failed paste, a refusal still clears the list.
    EXPECT_TRUE(app.pane->editList().empty());
}

// ---- Delete ----

TEST(TreeDeleteTest, DeleteAsksFirstAndKeepsTheViewedFolderWhenFilesInsideItAreTicked)
{
    App app(ui::UserInterfaceIdiom::Pad, [] {
        makeFolders(documents_dir, { "Media/Films/Old/Older" });
        for (const char* name : { "a.pdf", "b.pdf", "c.pdf" })
            testsupport::writeFile(home() + "/Media/Films/" + name, "%PDF-1.4");
    });
    const std::string films = app.home + "/Media/Films", old = films + "/Old";
    // Viewing Films puts it in the edit list. Ticking two files inside it then gives a list of
    // three entries, of which only the files may be deleted.
    openTo(app, { app.home, app.home + "/Media", films });
    app.pane->addToEditlist(films + "/a.pdf");
    app.pane->addToEditlist(films + "/b.pdf");
    // The three PDFs are counted; the subfolder Old is not.
    ASSERT_EQ(assetCount(app), 3u);

    // Cancelled: nothing is removed.
    app.tapBarButton(app.pane->delButton());
    ui::AlertView* confirm = app.pane->deleteAlertView();
    ASSERT_TRUE(confirm && confirm->isVisible());
    // The targets are settled when the question is asked. Films is left out of them, and the
    // message says so in its "Kept:" text.
    EXPECT_EQ(app.pane->pendingDeletion(), Names({ films + "/a.pdf", films + "/b.pdf" }));
    EXPECT_NE(confirm->message().find("Media/Films/a.pdf"), std::string::npos);
    EXPECT_NE(confirm->message().find("Kept: Films"), std::string::npos);
    app.tapAlertButton(confirm, confirm->cancelButtonIndex());
    // The pane lets go of the alert once it is answered, so the next press of the button asks
    // again.
    EXPECT_FALSE(app.pane->deleteAlertView());
    for (const char* name : { "a.pdf", "b.pdf", "c.pdf" })
        EXPECT_TRUE(fs::exists(films + "/" + name)) << name;

    // Confirmed: the ticked files go, the folder being viewed stays with its row.
    app.tapBarButton(app.pane->delButton());
    // The cancelled attempt left the list as it was, so this second press offers the same two
    // files.
    auto before = app.detail->assetCollection();
    app.tapAlertButton(app.pane->deleteAlertView(), 1);
    EXPECT_FALSE(fs::exists(films + "/a.pdf"));
    EXPECT_FALSE(fs::exists(films + "/b.pdf"));
    // c.pdf was never ticked, so it must survive although it lies in the same folder.
    EXPECT_TRUE(fs::exists(films + "/c.pdf"));
    EXPECT_GE(app.rowOf(films), 0);
    EXPECT_FALSE(app.pane->failureAlertView());
    EXPECT_TRUE(app.pane->editList().empty());
    // The button follows the list: with nothing chosen there is nothing to delete.
    EXPECT_FALSE(app.pane->delButton()->isEnabled());
    EXPECT_NE(app.detail->assetCollection(), before);
    EXPECT_EQ(assetCount(app), 1u);

    // A folder chosen alone goes, with the rows of its expanded subfolders.
    app.tapRow(old);
    // Tapping Old also expanded it, so its child has a row of its own that must go together with
    // it.
    ASSERT_GE(app.rowOf(old + "/Older"), 0);
    ASSERT_EQ(app.pane->editList(), Names({ old }));
    // Counted while Old and Older are both shown. Deleting Old takes away exactly these two rows,
    // and both the outline and the shown rows must shrink by that number.
    size_t rows = app.outline().size();
    app.tapBarButton(app.pane->delButton());
    app.tapAlertButton(app.pane->deleteAlertView(), 1);
    EXPECT_FALSE(fs::exists(old));
    EXPECT_EQ(app.rowOf(old), -1);
    EXPECT_EQ(app.rowOf(old + "/Older"), -1);
    EXPECT_EQ(app.outline().size(), rows - 2);
    EXPECT_EQ(app.shownRows().size(), rows - 2);
    EXPECT_TRUE(fs::exists(films + "/c.pdf"));
}

TEST(TreeDeleteTest, AFailedDeleteIsReportedAndKeepsWhatIsStillThere)
{
    App app(ui::UserInterfaceIdiom::Pad, [] {
        makeFolders(documents_dir, { "Media/Films", "Media/Stuck/inner" });
        testsupport::writeFile(home() + "/Media/Films/a.pdf", "%PDF-1.4");
        testsupport::writeFile(home() + "/Media/Stuck/inner/locked.bin", "data");
    });
    const std::string media = app.home + "/Media", films = media + "/Films", stuck = media + "/Stuck";
    // Declared after app, so it is destroyed before it. The test depends on a file that really
    // resists removal, and is skipped where that cannot be arranged.
    Undeletable guard(stuck + "/inner/locked.bin");
    if (!guard.ok())
        GTEST_SKIP() << "this file system lets nothing here be made undeletable";

    // A shown folder whose removal fails keeps its row; a file ticked beside it still goes.
    openTo(app, { app.home, media, stuck });
    app.pane->addToEditlist(films + "/a.pdf");
    app.tapBarButton(app.pane->delButton());
    // a.pdf lies in Films and not in Stuck, so neither entry shields the other and both remain
    // targets, in the order they were added.
    EXPECT_EQ(app.pane->pendingDeletion(), Names({ stuck, films + "/a.pdf" }));
    app.tapAlertButton(app.pane->deleteAlertView(), 1);

    // Stuck comes first in the list and fails, yet a.pdf is still removed: one failure does not
    // stop the rest.
    EXPECT_FALSE(fs::exists(films + "/a.pdf"));
    EXPECT_TRUE(fs::exists(stuck + "/inner/locked.bin"));
    // The row may only disappear if the folder does. The equal counts below show that the table
    // and the outline did not drift apart over the failure.
    EXPECT_GE(app.rowOf(stuck), 0);
    EXPECT_EQ(app.shownRows().size(), app.outline().size());
    ui::AlertView* report = app.pane->failureAlertView();
    ASSERT_TRUE(report && report->isVisible());
    EXPECT_NE(report->message().find("Stuck"), std::string::npos);
    EXPECT_EQ(report->message().find("a.pdf"), std::string::npos);
}

// ---- New folder ----

TEST(TreeNewFolderTest, TheTypedNameMustBeOneNewPathComponent)
{
    App app(ui::UserInterfaceIdiom::Pad, [] { makeFolders(documents_dir, { "Media/Films", "Taken" }); });
    const std::string films = app.home + "/Media/Films";
    openTo(app, { app.home, app.home + "/Media", films });
    // The selection decides the parent: Films when its row is selected, app.home when no row is.
    struct Case {
        std::string name;
        bool select; // with Films selected, or with no row selected
        std::string created; // the new folder's full path, or "" for none
        bool reported;
    };
    // The folder above app.home is watched too, so that a name leading out of the tree would be
    // noticed.
    const std::string top = fs::path(app.home).parent_path().string();
    // The cases run in order on one tree, and the last Fresh fails because the first one created
    // it. An empty name is ignored without a report, while the other refused names are reported.
    // From Films, ../../Escaped would land in app.home.
    const Case cases[] = {
        { "Fresh", true, films + "/Fresh", false },
        // Inside Documents, where the tree reaches it again after a restart.
        { "Top", false, app.home + "/Top", false },
        { "", true, "", false },
        { "..", true, "", true },
        { "a/b", true, "", true },
        { "../../Escaped", true, "", true },
        { "Fresh", true, "", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.name + "\"");
        if (c.select)
            app.pane->tableView()->selectRowAtIndexPath(
                ui::IndexPath::forRow(app.rowOf(films), 0), false, ui::TableViewScrollPosition::none);
        else if (auto selected = app.pane->tableView()->indexPathForSelectedRow())
            app.pane->tableView()->deselectRowAtIndexPath(*selected, false);
        // Lists the direct entries of the three watched folders, and is called both before and
        // after the prompt. The paths are sorted because directory iteration has no fixed order,
        // and the two lists are compared as a whole.
        auto entriesBefore = [&] {
            Names names;
            for (const std::string& dir : { films, top, app.home })
                for (const auto& entry : fs::directory_iterator(dir))
                    names.push_back(entry.path().string());
            std::sort(names.begin(), names.end());
            return names;
        };
        Names before = entriesBefore();
        auto collection = app.detail->assetCollection();
        size_t rows = app.outline().size();

        app.tapBarButton(app.pane->createButton());
        ui::AlertView* prompt = app.pane->createAlertView();
        ASSERT_TRUE(prompt && prompt->isVisible());
        EXPECT_EQ(prompt->tag(), N4AccordionViewController::kCreateAlertTag);
        ASSERT_TRUE(app.pane->nameField());
        EXPECT_EQ(app.pane->nameField()->superview(), prompt);
        app.pane->nameField()->setText(c.name);
        // Button 1 confirms and button 0 cancels, as the end of this test shows.
        app.tapAlertButton(prompt, 1);

        EXPECT_FALSE(app.pane->createAlertView());
        Names after = entriesBefore();
        if (c.created.empty()) {
            // Comparing the full lists also catches a folder created under another name or in
            // another of the watched folders.
            EXPECT_EQ(after, before);
            EXPECT_EQ(app.outline().size(), rows);
        } else {
            EXPECT_TRUE(fs::is_directory(c.created));
            // One more entry over all three folders together: the new folder appears once and
            // nothing else is created beside it.
            EXPECT_EQ(after.size(), before.size() + 1);
            EXPECT_GE(app.rowOf(c.created), 0);
            EXPECT_EQ(app.outline().size(), rows + 1);
            EXPECT_NE(app.detail->assetCollection(), collection);
        }
        EXPECT_EQ(app.shownRows().size(), app.outline().size());
        ui::AlertView* report = app.pane->failureAlertView();
        EXPECT_EQ(report != nullptr, c.reported);
        // The report is put away so that the next case starts without one and its own check is not
        // met by an old alert.
        if (report)
            app.tapAlertButton(report, 0);
    }
    EXPECT_FALSE(fs::exists(top + "/Escaped"));
    EXPECT_FALSE(fs::exists(app.home + "/Escaped"));

    // Cancel creates nothing.
    app.tapBarButton(app.pane->createButton());
    app.pane->nameField()->setText("Cancelled");
    app.tapAlertButton(app.pane->createAlertView(), 0);
    EXPECT_FALSE(fs::exists(films + "/Cancelled"));
}

// ---- New-file menu ----

TEST(TreeNewFileMenuTest, EachChoiceConfirmsWhereTheItemGoesAndOkCreatesIt)
{
    App app(ui::UserInterfaceIdiom::Pad, [] {
        makeFolders(documents_dir, { "Media/Films" });
        testsupport::writeFile(home() + "/Media/Films/clip.pdf", "%PDF-1.4");
    });
    const std::string films = app.home + "/Media/Films";
    openTo(app, { app.home, app.home + "/Media", films });
    // Clears the present selection before setting another; a row of -1 therefore leaves nothing
    // selected.
    auto select = [&](int row) {
        if (auto selected = app.pane->tableView()->indexPathForSelectedRow())
            app.pane->tableView()->deselectRowAtIndexPath(*selected, false);
        if (row >= 0)
            app.pane->tableView()->selectRowAtIndexPath(
                ui::IndexPath::forRow(row, 0), false, ui::TableViewScrollPosition::none);
    };
    using Kind = N4AccordionViewController::NewItem;
    // kind also serves as the index of the button to tap. An empty message marks the case in which
    // no button is tapped and only the state of the menu is checked.
    struct Case {
        bool selectFilms;
        Kind kind;
        std::string message;
        bool duplicateEnabled;
    };
    // The tree shows folders only, so a selected file row cannot arise from the disk here.
    const Case cases[] = {
        { false, Kind::directory, "New directory will be created at the top level", false },
        { true, Kind::directory, "New directory will be created inside of Films", false },
        { true, Kind::file, "New directory will be created inside of Films", false },
        { false, Kind::duplicate, "", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        select(c.selectFilms ? app.rowOf(films) : -1);
        app.tapBarButton(app.pane->newFileButton());
        ui::PopoverController* popover = app.pane->fileCreatorPopoverController();
        ASSERT_TRUE(popover && popover->isPopoverVisible());
        EXPECT_EQ(popover->popoverContentSize(), N4AccordionViewController::kNewFileMenuSize);
        const auto& buttons = app.pane->newFileButtons();
        ASSERT_EQ(buttons.size(), 3u);
        // The third button stays disabled in every case, with no selection as well as with a
        // folder selected.
        EXPECT_EQ(buttons[2]->isEnabled(), c.duplicateEnabled);
        // A second press while it shows opens nothing new.
        app.pane->showCreateNewFileMenu(app.pane->newFileButton());
        EXPECT_EQ(app.pane->fileCreatorPopoverController(), popover);
        if (c.message.empty()) {
            // Here the menu is closed without a choice. The pane's dismissal callback is called
            // directly, and the loop moves on before anything is created.
            popover->dismissPopoverAnimated(false);
            app.pane->popoverControllerDidDismissPopover(*popover);
            app.harness.settle();
            continue;
        }
        // This tap goes through the harness by position, so the screen has to settle before the
        // alert is looked for.
        app.harness.tap(app.centreOf(buttons[static_cast<size_t>(c.kind)].get()));
        app.harness.settle();
        ui::AlertView* confirm = app.pane->newItemAlertView();
        ASSERT_TRUE(confirm && confirm->isVisible());
        EXPECT_EQ(confirm->title(), "New directory");
        EXPECT_EQ(confirm->message(), c.message);
        EXPECT_FALSE(app.pane->fileCreatorPopoverController()) << "the alert puts the menu away";

        // The folder that the message promised: Films if its row is selected, otherwise app.home
        // as the top level.
        const std::string where = c.selectFilms ? films : app.home;
        auto names = [&] {
            Names out;
            for (const auto& entry : fs::directory_iterator(where))
                out.push_back(entry.path().filename().string());
            return out;
        };
        size_t before = names().size();
        app.tapAlertButton(confirm, 1);
        Names after = names();
        ASSERT_EQ(after.size(), before + 1);
        // The new entry is recognised by the start of its name. This works because nothing the
        // setup put in either folder begins with "Directory".
        auto created = std::find_if(
            after.begin(), after.end(), [](const std::string& n) { return n.rfind("Directory", 0) == 0; });
        ASSERT_NE(created, after.end());
        fs::path made = fs::path(where) / *created;
        // Both kinds are checked in each case, so a file made where a directory was chosen fails,
        // and the reverse.
        EXPECT_EQ(fs::is_directory(made), c.kind == Kind::directory);
        EXPECT_EQ(fs::is_regular_file(made), c.kind == Kind::file);
        EXPECT_FALSE(app.pane->failureAlertView());
        // Two cases create in Films. Without this removal the second could find the first one's
        // entry by its prefix and check the wrong item.
        fs::remove(made);
    }

    // Cancel changes nothing.
    select(app.rowOf(films));
    app.tapBarButton(app.pane->newFileButton());
    app.harness.tap(app.centreOf(app.pane->newFileButtons()[0].get()));
    app.harness.settle();
    // A default-constructed directory_iterator is the end, so the distance is the number of direct
    // entries in Films.
    size_t count = std::distance(fs::directory_iterator(films), fs::directory_iterator());
    app.tapAlertButton(app.pane->newItemAlertView(), 0);
    EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(films), fs::directory_iterator())), count);
}

} // namespace
