// The local folder tree on real folders: rows, expansion and collapse, sorting, hidden and
// private folders, links, folders that vanish while shown, odd names, and the file operations.

#include "tests/library/tree/TreeFixture.h"

#include "platform/foundation/SystemLog.h"
#include "tests/support/Undeletable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace treetest;
using Names = std::vector<std::string>;

// Sorts by bytes, which takes the row order out of the comparison. Rows normally follow creation
// dates, and those depend on how the folders were made.
Names sortedNames(const N4FileArray& nodes)
{
    Names names;
    for (const N4FileRef& node : nodes)
        names.push_back(node->name());
    std::sort(names.begin(), names.end());
    return names;
}

// Stamps access and modification time alike, and stamps a link itself rather than its target. The
// assertion leaves only this helper, so a caller carries on after a failure here.
void setModificationTime(const std::string& path, time_t seconds)
{
    struct timespec times[2] = { { seconds, 0 }, { seconds, 0 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Collects the system log while alive.
class LogCapture {
public:
    // The sink holds a pointer to this object, so the object must not move or be copied while it
    // is installed.
    LogCapture()
    {
        foundation::setSystemLogSink([this](const std::string& line) { lines.push_back(line); });
    }
    // Clears the sink before the lines are destroyed. It does not bring back an earlier sink, so
    // two captures must not overlap.
    ~LogCapture() { foundation::setSystemLogSink({}); }
    bool contains(const std::string& text) const
    {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != l.npos; });
    }
    std::vector<std::string> lines;
};

// ---- The first tree ----

TEST_F(TreeTest, TheFirstTreeHasOneCollapsedDocumentsRowUnderAnInvisibleRoot)
{
    // Caches and notes.txt lie beside Documents and must not become rows. Media lies inside it and
    // must stay out of sight until Documents is expanded.
    mkdirs("Library/Caches");
    mkdirs("Documents/Media");
    touch("notes.txt");
    auto& source = open();

    EXPECT_EQ(outline(source), Names({ "Documents" }));
    const N4FileRef& documents = source.mergedRootBranch()[0];
    EXPECT_EQ(documents->fullName(), this->documents());
    EXPECT_FALSE(documents->expanded());
    const N4FileRef& rootNode = source.rootDirectory();
    // The root sits at -1, which puts Documents at level 0 and its subfolders at level 1.
    EXPECT_EQ(rootNode->level(), -1);
    EXPECT_TRUE(rootNode->expanded());
    EXPECT_EQ(rootNode->fullName(), root());
    // A listing is held for each expanded folder, the invisible root included. With Documents
    // collapsed, only the root's own listing exists.
    EXPECT_EQ(source.branchCount(), 1u);
    expectConsistent(source);
}

TEST(TreeRoot, DocumentsIsARowOnlyWhenItIsARealFolder)
{
    shelltest::ShellTestHome home;
    testsupport::TempDir outside;
    // The link case needs a real folder as its target. It then yields no row because it is a link,
    // not because it leads nowhere.
    fs::create_directories(outside / "Documents");
    struct Case {
        const char* what;
        void (*make)(const std::string& root, const std::string& outside);
        size_t rows;
    };
    const Case cases[] = {
        { "a folder", [](const std::string& r, const std::string&) { fs::create_directories(r + "/Documents"); }, 1 },
        { "missing", [](const std::string&, const std::string&) {}, 0 },
        { "a file", [](const std::string& r, const std::string&) { testsupport::writeFile(r + "/Documents", "x"); },
            0 },
        { "a link to a folder",
            [](const std::string& r, const std::string& o) {
                fs::create_directory_symlink(o + "/Documents", r + "/Documents");
            },
            0 },
        { "only in other case",
            [](const std::string& r, const std::string&) { fs::create_directories(r + "/documents"); }, 0 },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own root, root0, root1 and so on, so nothing made for one case is
        // found by the next.
        const std::string root = home.temp() + "/root" + std::to_string(n++);
        fs::create_directories(root);
        c.make(root, outside.path());
        N4FileAccordionDatasourceManager source(root, N4FileAccordionDatasourceManager::defaultSortDescriptors());
        EXPECT_EQ(source.mergedRootBranch().size(), c.rows);
        expectConsistent(source);
    }
}

TEST(TreeRoot, FullNamesAreCanonicalWhateverTheSpellingOfTheRoot)
{
    shelltest::ShellTestHome home;
    // The temporary folder's own path may run through links. Resolving it first gives a string
    // that can be compared directly with a node's full name.
    const std::string real = fs::canonical(home.temp()).string() + "/real";
    fs::create_directories(real + "/Documents/Media");
    fs::create_directory_symlink(real, home.temp() + "/alias");
    // The spellings are a trailing slash, a doubled leading slash, a doubled trailing slash and a
    // link to the folder. All four must lead to the same full name, because paths are compared as
    // strings.
    for (const std::string& spelling : { real + "/", "/" + real, real + "//", home.temp() + "/alias" }) {
        SCOPED_TRACE(spelling);
        N4FileAccordionDatasourceManager source(spelling, N4FileAccordionDatasourceManager::defaultSortDescriptors());
        ASSERT_EQ(source.mergedRootBranch().size(), 1u);
        source.expandBranchAtIndex(0);
        ASSERT_EQ(source.mergedRootBranch().size(), 2u);
        EXPECT_EQ(source.mergedRootBranch()[1]->fullName(), real + "/Documents/Media");
    }
}

// ---- Expansion: what becomes a row ----

TEST_F(TreeTest, ExpansionListsSubfoldersOnlyAndHidesTheReservedNames)
{
    testsupport::TempDir outside;
    fs::create_directories(outside / "inner");
    // The pairs that differ only in case show that names are matched exactly: .Thumbnails is
    // hidden while .THUMBNAILS is a row, and pg is a row whatever the lock says. The same reserved
    // names are repeated under Media, since the rule holds below the first level too.
    for (const char* name : { "Media", "Downloads", "PG", "pg", ".Thumbnails", ".THUMBNAILS", ".zvflash", ".ZVFLASH",
             "Media/PG", "Media/.Thumbnails", "Media/.zvflash", "Media/Shows" })
        mkdirs(std::string("Documents/") + name);
    touch("Documents/clip.mp4", "v");
    touch("Documents/Media/song.mp3", "a");
    // None of these links may become a row. Following the one named loop would list Documents
    // inside itself without end.
    fs::create_directory_symlink(outside.path(), documents() + "/outside");
    fs::create_directory_symlink(documents(), documents() + "/loop");
    fs::create_symlink(documents() + "/nowhere", documents() + "/dangling");

    struct Case {
        bool locked;
        Names top;
        Names inMedia;
    };
    const Case cases[] = {
        { true, { ".THUMBNAILS", ".ZVFLASH", "Downloads", "Media", "pg" }, { "Shows" } },
        { false, { ".THUMBNAILS", ".ZVFLASH", "Downloads", "Media", "PG", "pg" }, { "PG", "Shows" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locked ? "locked" : "unlocked");
        // The lock is consulted when a folder is listed, so it has to be set before the expansion
        // below.
        setLocked(c.locked);
        auto& source = open();
        // Reports made while opening are dropped, leaving those of the expansion alone to compare.
        table.reports.clear();
        expand("Documents");
        const N4FileArray* top = source.branchOf(source.mergedRootBranch()[0]);
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(sortedNames(*top), c.top);
        std::vector<int> rows;
        // Documents is row 0, so its n subfolders take rows 1 to n: 1 to 5 when locked, 1 to 6
        // when unlocked. They must arrive in a single report.
        for (int i = 1; i <= static_cast<int>(c.top.size()); ++i)
            rows.push_back(i);
        EXPECT_EQ(table.reports, std::vector<Report>({ inserted(rows) }));
        for (const N4FileRef& node : *top) {
            EXPECT_EQ(node->level(), 1);
            EXPECT_EQ(node->parentDirectory(), documents());
            EXPECT_TRUE(node->isDirectory());
        }
        EXPECT_TRUE(source.mergedRootBranch()[0]->expanded());

        expand("Documents/Media");
        const N4FileArray* media = source.branchOf(source.nodeAtRow(row("Documents/Media")));
        ASSERT_NE(media, nullptr);
        EXPECT_EQ(sortedNames(*media), c.inMedia);
        expectConsistent(source);
    }
}

TEST_F(TreeTest, ThePrivateFolderComesBackAfterUnlockingOnlyWithTheNextExpansion)
{
    mkdirs("Documents/PG/secret");
    mkdirs("Documents/Media");
    setLocked(true);
    auto& source = open();
    expand("Documents");
    EXPECT_EQ(outline(source), Names({ "Documents", "  Media" }));

    // Nothing watches the setting: the rows stay until the folder is listed again.
    setLocked(false);
    EXPECT_EQ(outline(source), Names({ "Documents", "  Media" }));
    collapse("Documents");
    expand("Documents");
    // Where PG lands beside Media depends on their creation dates, so only its presence below
    // Documents is checked. The count of three then rules out extra rows.
    EXPECT_GE(row("Documents/PG"), 1) << ::testing::PrintToString(outline(source));
    EXPECT_EQ(source.mergedRootBranch().size(), 3u);
    expectConsistent(source);
}

TEST_F(TreeTest, APrivateFolderShownBeforeLockingListsNothingWhileLocked)
{
    mkdirs("Documents/PG/secret/deeper");
    setLocked(false);
    auto& source = open();
    expand("Documents");
    setLocked(true);
    table.reports.clear();
    expand("Documents/PG");
    // A folder with nothing to show still counts as expanded and still reports, with an empty list
    // of rows.
    EXPECT_EQ(table.reports, std::vector<Report>({ inserted({}) }));
    EXPECT_EQ(outline(source), Names({ "Documents", "  PG" }));

    setLocked(false);
    // PG is expanded with an empty listing at this point. Unlocking does not refill it; only
    // collapsing and expanding lists it again.
    collapse("Documents/PG");
    expand("Documents/PG");
    expand("Documents/PG/secret");
    EXPECT_EQ(outline(source), Names({ "Documents", "  PG", "    secret", "      deeper" }));
    // Below an open private folder the lock hides the contents too.
    setLocked(true);
    collapse("Documents/PG/secret/deeper");
    expand("Documents/PG/secret/deeper");
    expectConsistent(source);
    EXPECT_TRUE(source.branchOf(source.nodeAtRow(row("Documents/PG/secret/deeper")))->empty());
}

TEST_F(TreeTest, AFolderTurnedIntoALinkAfterItsRowAppearedIsNotFollowed)
{
    testsupport::TempDir outside;
    // The two possible targets hold different names, so a wrongly listed folder would show up as
    // "foreign" or "own".
    fs::create_directories(outside / "foreign");
    mkdirs("Documents/swap/own");
    auto& source = open();
    expand("Documents");
    fs::remove_all(path("Documents/swap"));
    fs::create_directory_symlink(outside.path(), path("Documents/swap"));
    table.reports.clear();
    // The node was a real folder when its row was made, and it keeps that type. The check for a
    // link therefore has to be made on the disk at the moment of expansion.
    expand("Documents/swap");
    EXPECT_EQ(table.reports, std::vector<Report>({ inserted({}) }));
    EXPECT_EQ(outline(source), Names({ "Documents", "  swap" }));
}

// ---- A folder that vanishes while shown ----

TEST_F(TreeTest, AFolderRemovedWhileShownExpandsEmptyCollapsesAndLeavesOnDelete)
{
    mkdirs("Documents/gone/child");
    mkdirs("Documents/kept");
    auto& source = open();
    expand("Documents");
    fs::remove_all(path("Documents/gone"));

    table.reports.clear();
    expand("Documents/gone");
    EXPECT_EQ(table.reports, std::vector<Report>({ inserted({}) }));
    // Held by value, so the node can still be examined after the rows around it have changed.
    N4FileRef gone = source.nodeAtRow(row("Documents/gone"));
    ASSERT_TRUE(gone);
    EXPECT_TRUE(gone->expanded());
    // A failed listing leaves an empty branch, not a missing one. The expanded flag and the
    // presence of a branch stay in step, and the collapse below has something to remove.
    ASSERT_NE(source.branchOf(gone), nullptr);

    // Creating inside it fails and adds nothing.
    const Names before = outline(source);
    EXPECT_FALSE(source.createDirectoryAtIndexWithName(row("Documents/gone"), "new"));
    EXPECT_EQ(outline(source), before);

    collapse("Documents/gone");
    EXPECT_FALSE(gone->expanded());

    // Deleting it finds nothing to remove: the row leaves all the same.
    LogCapture log;
    int at = row("Documents/gone");
    // The result says whether the row should go, not whether the removal succeeded. Here the
    // removal fails and is logged, yet nothing is left on the disk, so the answer is true and the
    // caller drops the row.
    ASSERT_TRUE(source.deleteFileAtIndex(at));
    table.deleteRow(at);
    EXPECT_TRUE(log.contains("Error deleteFileAtIndex :"));
    EXPECT_EQ(outline(source), Names({ "Documents", "  kept" }));
    expectConsistent(source);
}

// ---- Sorting ----

TEST_F(TreeTest, DefaultOrderIsOldestFirstAndNameDescendingOnEqualDates)
{
    for (const char* name : { "b", "a", "c" })
        mkdirs(std::string("Documents/") + name);
    auto& source = open();
    expand("Documents");
    // This is the order in which the folders were made. It is neither ascending nor descending by
    // name, so it can only come from the dates.
    EXPECT_EQ(outline(source), Names({ "Documents", "  b", "  a", "  c" }));

    // Same creation date, same type: the name that sorts last comes first.
    for (const N4FileRef& node : *source.branchOf(source.nodeAtRow(0)))
        node->setCreationDate({ 1000 });
    source.sort();
    // Sorting can move any row, so the table takes over the complete order instead of following
    // single insertions and removals.
    table.reload(source);
    EXPECT_EQ(outline(source), Names({ "Documents", "  c", "  b", "  a" }));
}

TEST_F(TreeTest, SortFollowsEditsOfTheSharedDescriptorArrayAndKeepsSubtreesUnderTheirFolders)
{
    for (const char* name : { "a", "b", "c", "a/x", "a/y" })
        mkdirs(std::string("Documents/") + name);
    // The stamps come after every folder is made, because creating a/x and a/y changes the
    // modification date of a. With 300, 100 and 200 the date order is b, c, a, which matches
    // neither direction of the name order, so each case below gives its own sequence.
    setModificationTime(path("Documents/a"), 300);
    setModificationTime(path("Documents/b"), 100);
    setModificationTime(path("Documents/c"), 200);
    auto descriptors = std::make_shared<DatasourceManager::SortDescriptorArray>(
        DatasourceManager::SortDescriptorArray { { "name", true } });
    auto& source = open(descriptors);
    // This compares pointers: the source shares the caller's array and holds no copy. The edits in
    // the loop below depend on it.
    EXPECT_EQ(source.sortDescriptors(), descriptors);
    expand("Documents");
    expand("Documents/a");

    struct Case {
        const char* what;
        DatasourceManager::SortDescriptorArray order;
        Names rows;
    };
    // The rows x and y must travel with a and be sorted among themselves only. By descending name,
    // for example, a moves to the end and its children follow it as y, x.
    const Case cases[] = {
        { "name ascending", { { "name", true } }, { "Documents", "  a", "    x", "    y", "  b", "  c" } },
        { "name descending", { { "name", false } }, { "Documents", "  c", "  b", "  a", "    y", "    x" } },
        { "modification date first", { { "modificationDate", true }, { "name", true } },
            { "Documents", "  b", "  c", "  a", "    x", "    y" } },
        { "modification date reversed", { { "modificationDate", false }, { "name", false } },
            { "Documents", "  a", "    y", "    x", "  c", "  b" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The menu edits the array in place; the source sees it at the next sort.
        *descriptors = c.order;
        source.sort();
        table.reload(source);
        EXPECT_EQ(outline(source), c.rows);
        expectConsistent(source);
    }
}

TEST_F(TreeTest, ModificationDatesAreReadAnewAtEverySort)
{
    mkdirs("Documents/a");
    mkdirs("Documents/b");
    setModificationTime(path("Documents/a"), 100);
    setModificationTime(path("Documents/b"), 200);
    auto& source = open(std::make_shared<DatasourceManager::SortDescriptorArray>(
        DatasourceManager::SortDescriptorArray { { "modificationDate", true } }));
    expand("Documents");
    // No sort has been called yet, so this order comes from the expansion, which applies the
    // descriptors to what it lists.
    EXPECT_EQ(outline(source), Names({ "Documents", "  a", "  b" }));
    setModificationTime(path("Documents/a"), 300);
    // The date of a has gone from 100 to 300 and so passes b at 200. A date kept from the first
    // sort would leave the rows as they were.
    source.sort();
    EXPECT_EQ(outline(source), Names({ "Documents", "  b", "  a" }));
}

// ---- Collapse ----

TEST_F(TreeTest, CollapsingRemovesEveryExpandedLevelDeepestFirst)
{
    mkdirs("Documents/a/b/c/d1");
    mkdirs("Documents/a/b/c/d2");
    mkdirs("Documents/a/b2");
    mkdirs("Documents/z");
    auto& source = open(std::make_shared<DatasourceManager::SortDescriptorArray>(
        DatasourceManager::SortDescriptorArray { { "name", true } }));
    expand("Documents");
    expand("Documents/a");
    expand("Documents/a/b");
    expand("Documents/a/b/c");
    ASSERT_EQ(outline(source),
        Names({ "Documents", "  a", "    b", "      c", "        d1", "        d2", "    b2", "  z" }));
    // The five listings belong to the root, Documents, a, b and c.
    EXPECT_EQ(source.branchCount(), 5u);

    table.reports.clear();
    collapse("Documents/a");
    // Row numbers hold for the moment of each report. At first b is 2, c is 3, d1 and d2 are 4 and
    // 5, and b2 is 6. Removing 4 and 5 empties c, and removing 3 takes c out of b. That moves b2
    // up to 3, so the children of a are now 2 and 3. Going from the top down would leave the
    // deeper numbers pointing at other rows.
    EXPECT_EQ(table.reports, std::vector<Report>({ removed({ 4, 5 }), removed({ 3 }), removed({ 2, 3 }) }));
    EXPECT_EQ(outline(source), Names({ "Documents", "  a", "  z" }));
    // The listings below a are dropped along with their rows, which leaves those of the root and
    // Documents.
    EXPECT_EQ(source.branchCount(), 2u);
    expectConsistent(source);

    expand("Documents/a");
    EXPECT_EQ(outline(source), Names({ "Documents", "  a", "    b", "    b2", "  z" }));
    // Expansion is not remembered across a collapse: b comes back as a new row, closed, although
    // it was open before.
    EXPECT_FALSE(source.nodeAtRow(row("Documents/a/b"))->expanded());
    expectConsistent(source);
}

// ---- Delete ----

TEST_F(TreeTest, DeletingAnExpandedFolderReportsItsDescendantsThenDropsItsRowWithoutFollowingLinks)
{
    testsupport::TempDir outside;
    testsupport::writeFile(outside / "keep.txt", "kept");
    mkdirs("Documents/a/b/c");
    mkdirs("Documents/z");
    // The link sits inside the tree to be deleted and leads out of it. A removal that followed it
    // would take keep.txt as well. Since links are not listed, it has no row below b.
    fs::create_directory_symlink(outside.path(), path("Documents/a/b/out"));
    auto& source = open(std::make_shared<DatasourceManager::SortDescriptorArray>(
        DatasourceManager::SortDescriptorArray { { "name", true } }));
    expand("Documents");
    expand("Documents/a");
    expand("Documents/a/b");
    ASSERT_EQ(outline(source), Names({ "Documents", "  a", "    b", "      c", "  z" }));

    table.reports.clear();
    int at = row("Documents/a");
    // Before the call a is row 1, b is 2 and c is 3. The descendants are reported from the deepest
    // up, while a stays in the table until the caller removes it.
    ASSERT_TRUE(source.deleteFileAtIndex(at));
    // The row itself is the caller's to delete.
    EXPECT_EQ(table.reports, std::vector<Report>({ removed({ 3 }), removed({ 2 }) }));
    table.deleteRow(at);
    EXPECT_EQ(outline(source), Names({ "Documents", "  z" }));
    // Asking for the entry's own status means that even a leftover link with no target would count
    // as still present.
    EXPECT_FALSE(fs::exists(fs::symlink_status(path("Documents/a"))));
    EXPECT_EQ(testsupport::readFile(outside / "keep.txt"), "kept");
    expectConsistent(source);
}

TEST_F(TreeTest, TheDocumentsRowItselfIsNeverDeleted)
{
    mkdirs("Documents/Media");
    touch("Documents/Media/clip.mp4", "v");
    auto& source = open();
    expand("Documents");
    table.reports.clear();
    // The refusal comes before the collapse that normally opens a deletion, so an expanded
    // Documents keeps its children and nothing is reported.
    EXPECT_FALSE(source.deleteFileAtIndex(0));
    EXPECT_TRUE(table.reports.empty());
    EXPECT_EQ(outline(source), Names({ "Documents", "  Media" }));
    EXPECT_EQ(testsupport::readFile(path("Documents/Media/clip.mp4")), "v");
}

using testsupport::Undeletable;

TEST_F(TreeTest, AFolderThatCouldNotBeRemovedKeepsItsRowAndTheFailureIsLogged)
{
    mkdirs("Documents/stuck/inner");
    touch("Documents/stuck/inner/locked.bin", "data");
    auto& source = open();
    expand("Documents");
    expand("Documents/stuck");
    // The obstacle lies two levels below the folder to be deleted, so the removal fails from
    // inside. It is set up after the expansions and before the deletion.
    Undeletable guard(path("Documents/stuck/inner/locked.bin"));
    if (!guard.ok())
        GTEST_SKIP() << "this file system lets nothing here be made undeletable";

    LogCapture log;
    table.reports.clear();
    // The same error is logged as for a folder that had already vanished, but here something
    // remains on the disk, so the answer is false and the caller must keep the row.
    EXPECT_FALSE(source.deleteFileAtIndex(row("Documents/stuck")));
    EXPECT_TRUE(log.contains("Error deleteFileAtIndex :")) << ::testing::PrintToString(log.lines);
    // It was collapsed first; the row stays for what is still on the disk.
    EXPECT_EQ(table.reports, std::vector<Report>({ removed({ 2 }) }));
    EXPECT_EQ(outline(source), Names({ "Documents", "  stuck" }));
    EXPECT_TRUE(fs::exists(path("Documents/stuck/inner/locked.bin")));
    expectConsistent(source);
}

// ---- Create and duplicate ----

TEST_F(TreeTest, CreatingInACollapsedFolderExpandsItThenAppendsTheNewRowUnsorted)
{
    mkdirs("Documents/x");
    mkdirs("Documents/y");
    auto& source = open(std::make_shared<DatasourceManager::SortDescriptorArray>(
        DatasourceManager::SortDescriptorArray { { "name", false } }));
    table.reports.clear();
    // A collapsed folder is listed before the new one is made. Otherwise the listing would already
    // contain "new", and the row would be added a second time.
    ASSERT_TRUE(source.createDirectoryAtIndexWithName(0, "new"));
    // The first report is the expansion with y and x, the second the new row after them.
    EXPECT_EQ(table.reports, std::vector<Report>({ inserted({ 1, 2 }), inserted({ 3 }) }));
    EXPECT_EQ(outline(source), Names({ "Documents", "  y", "  x", "  new" }));
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(path("Documents/new"))));
    N4FileRef created = source.nodeAtRow(3);
    EXPECT_EQ(created->fullName(), path("Documents/new"));
    EXPECT_TRUE(created->isDirectory());
    expectConsistent(source);

    // The next sort puts it in its place.
    source.sort();
    table.reload(source);
    EXPECT_EQ(outline(source), Names({ "Documents", "  y", "  x", "  new" }));
    *source.sortDescriptors() = { { "name", true } };
    source.sort();
    EXPECT_EQ(outline(source), Names({ "Documents", "  new", "  x", "  y" }));
}

TEST_F(TreeTest, WithNoRowSelectedNewItemsGoToTheTopOfDocuments)
{
    mkdirs("Documents/Media");
    auto& source = open();
    // Documents still collapsed: it opens first, so the new row shows among its children.
    ASSERT_TRUE(source.createDirectoryAtIndexWithName(-1, "Top"));
    // Opening Documents puts Media at row 1, and the new folder is then appended at row 2.
    EXPECT_EQ(table.reports, std::vector<Report>({ inserted({ 1 }), inserted({ 2 }) }));
    EXPECT_EQ(outline(source), Names({ "Documents", "  Media", "  Top" }));
    EXPECT_EQ(source.nodeAtRow(2)->fullName(), path("Documents/Top"));
    EXPECT_TRUE(fs::is_directory(path("Documents/Top")));
    // Without a row the target is Documents, not the invisible root above it.
    EXPECT_FALSE(fs::exists(path("Top")));

    table.reports.clear();
    ASSERT_TRUE(source.createFileAtIndexWithName(-1, "notes.txt"));
    EXPECT_TRUE(fs::is_regular_file(path("Documents/notes.txt")));
    // Expansion lists subfolders only, yet a file created here gets a row of its own at the end.
    EXPECT_EQ(outline(source), Names({ "Documents", "  Media", "  Top", "  notes.txt" }));
    expectConsistent(source);
}

TEST_F(TreeTest, CreationThatFailsOrIsRefusedLeavesTheTreeAndTheDiskAsTheyWere)
{
    mkdirs("Documents/Media/taken");
    touch("Documents/Media/file.txt", "contents");
    auto& source = open();
    expand("Documents");
    expand("Documents/Media");
    const Names before = outline(source);
    // One lookup serves all the cases, because each of them must leave the rows unchanged.
    const int media = row("Documents/Media");
    using Create = bool (N4FileAccordionDatasourceManager::*)(int, const std::string&);
    struct Case {
        const char* what;
        // A pointer to the member function lets one loop drive both kinds of creation.
        Create operation;
        int row;
        // A std::string is needed for the name with a NUL in it. That name is built with an
        // explicit length of 10, since the constructor would otherwise stop after "ok".
        std::string name;
    };
    const Case cases[] = {
        { "folder name taken", &N4FileAccordionDatasourceManager::createDirectoryAtIndexWithName, media, "taken" },
        { "folder name of a file", &N4FileAccordionDatasourceManager::createDirectoryAtIndexWithName, media,
            "file.txt" },
        { "file name taken", &N4FileAccordionDatasourceManager::createFileAtIndexWithName, media, "file.txt" },
        { "file over a folder", &N4FileAccordionDatasourceManager::createFileAtIndexWithName, media, "taken" },
        { "empty", &N4FileAccordionDatasourceManager::createDirectoryAtIndexWithName, media, "" },
        { "dot", &N4FileAccordionDatasourceManager::createDirectoryAtIndexWithName, media, "." },
        { "dot dot", &N4FileAccordionDatasourceManager::createDirectoryAtIndexWithName, media, ".." },
        { "escape", &N4FileAccordionDatasourceManager::createDirectoryAtIndexWithName, media, "../../escaped" },
        { "two components", &N4FileAccordionDatasourceManager::createDirectoryAtIndexWithName, media, "a/b" },
        { "file escape", &N4FileAccordionDatasourceManager::createFileAtIndexWithName, media, "../escaped.txt" },
        { "embedded NUL", &N4FileAccordionDatasourceManager::createDirectoryAtIndexWithName, media,
            std::string("ok\0../../x", 10) },
        { "no such row", &N4FileAccordionDatasourceManager::createDirectoryAtIndexWithName, 99, "new" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        table.reports.clear();
        EXPECT_FALSE((source.*c.operation)(c.row, c.name));
        // Media is already open, so a refused name has no expansion to report either.
        EXPECT_TRUE(table.reports.empty());
        EXPECT_EQ(outline(source), before);
    }
    // A taken file name must not open the existing file for writing, which would empty it.
    EXPECT_EQ(testsupport::readFile(path("Documents/Media/file.txt")), "contents");
    // These are the places the names would reach from Documents/Media: "../../escaped" ends up
    // beside Documents, "../escaped.txt" inside it. A name cut at its NUL would have made "ok".
    EXPECT_FALSE(fs::exists(path("escaped")));
    EXPECT_FALSE(fs::exists(path("Documents/escaped")));
    EXPECT_FALSE(fs::exists(path("Documents/escaped.txt")));
    EXPECT_FALSE(fs::exists(path("Documents/Media/ok")));
    EXPECT_FALSE(fs::exists(path("x")));
    expectConsistent(source);
}

TEST_F(TreeTest, NewFilesBecomeDocumentRowsAndDuplicateBesideThemselves)
{
    mkdirs("Documents/Media");
    auto& source = open();
    expand("Documents");
    ASSERT_TRUE(source.createFileAtIndexWithName(row("Documents/Media"), "notes.txt"));
    EXPECT_EQ(fs::file_size(path("Documents/Media/notes.txt")), 0u);
    // The row exists because the file was created through the tree. A listing of Media would have
    // left it out, since files are not listed.
    N4FileRef file = source.nodeAtRow(row("Documents/Media/notes.txt"));
    ASSERT_TRUE(file);
    EXPECT_FALSE(file->isDirectory());
    EXPECT_EQ(file->imageName(), kDocumentImageName);
    EXPECT_EQ(file->level(), 2);

    // The text is written behind the tree's back, so the copy must be taken from the disk and
    // cannot be just another empty file.
    touch("Documents/Media/notes.txt", "hello");
    table.reports.clear();
    ASSERT_TRUE(source.duplicateFileAtIndexWithName(row("Documents/Media/notes.txt"), "copy.txt"));
    // The row is looked up after the call, which leaves the copy's position open but demands
    // exactly one report for it.
    EXPECT_EQ(table.reports, std::vector<Report>({ inserted({ row("Documents/Media/copy.txt") }) }));
    EXPECT_EQ(testsupport::readFile(path("Documents/Media/copy.txt")), "hello");
    EXPECT_EQ(source.nodeAtRow(row("Documents/Media/copy.txt"))->level(), 2);

    LogCapture log;
    const Names before = outline(source);
    // A folder row is not duplicated; an existing name is never replaced.
    EXPECT_FALSE(source.duplicateFileAtIndexWithName(row("Documents/Media"), "MediaCopy"));
    // Both places are checked: beside the folder, where a duplicate would belong, and inside it.
    EXPECT_FALSE(fs::exists(path("Documents/MediaCopy")));
    EXPECT_FALSE(fs::exists(path("Documents/Media/MediaCopy")));
    touch("Documents/Media/other.txt", "other");
    // The tree has no row for other.txt, as it was written straight to the disk. The refusal must
    // therefore come from the file system and not from a search of the rows.
    EXPECT_FALSE(source.duplicateFileAtIndexWithName(row("Documents/Media/notes.txt"), "other.txt"));
    EXPECT_TRUE(log.contains("ERROR: duplicateFileAtIndex, ")) << ::testing::PrintToString(log.lines);
    EXPECT_EQ(testsupport::readFile(path("Documents/Media/other.txt")), "other");
    EXPECT_FALSE(source.duplicateFileAtIndexWithName(row("Documents/Media/notes.txt"), "../up.txt"));
    EXPECT_FALSE(fs::exists(path("Documents/up.txt")));
    EXPECT_EQ(outline(source), before);
    expectConsistent(source);
}

// ---- Odd names ----

TEST_F(TreeTest, NamesWithOddBytesAreShownCreatedAndDeletedAsTheyAre)
{
    // Each name breaks a different shortcut: percent signs if a name is used as a format, a
    // newline or tab if text is split, bytes that are not UTF-8 if it is converted, outer spaces
    // if it is trimmed. The last one has 255 bytes, the usual limit for a single name.
    const Names odd = { "a#b", "100%", "%@%s%n", "\xC3\xA9 x", "new\nline", "tab\there", "\xFF\xFE", "-rf", " lead",
        "trail ", "back\\slash", std::string(255, 'n') };
    for (const std::string& name : odd)
        mkdirs("Documents/" + name);
    auto& source = open();
    expand("Documents");
    Names expected = odd;
    std::sort(expected.begin(), expected.end());
    // Sorting both sides compares the bytes of the names and leaves the creation dates out of it.
    EXPECT_EQ(sortedNames(*source.branchOf(source.nodeAtRow(0))), expected);
    for (const std::string& name : odd) {
        SCOPED_TRACE(::testing::PrintToString(name));
        int at = row("Documents/" + name);
        ASSERT_GE(at, 0);
        // The percent signs must come through unchanged, which shows the name is inserted as data
        // and never read as a format.
        EXPECT_EQ(source.nodeAtRow(at)->description(), "N4File:" + name + " directory:YES");
        // One level further down with a name just as odd.
        ASSERT_TRUE(source.createDirectoryAtIndexWithName(at, name));
        EXPECT_TRUE(fs::is_directory(path("Documents/" + name + "/" + name)));
        // Creating the inner folder expanded the outer one. Closing it again leaves one row for
        // each name.
        collapse("Documents/" + name);
    }
    LogCapture log;
    for (const std::string& name : odd) {
        SCOPED_TRACE(::testing::PrintToString(name));
        // Each deletion moves the later rows up, so a row number found before the loop would go
        // stale.
        int at = row("Documents/" + name);
        ASSERT_TRUE(source.deleteFileAtIndex(at));
        table.deleteRow(at);
        EXPECT_FALSE(fs::exists(fs::symlink_status(path("Documents/" + name))));
    }
    // Every removal found its folder and succeeded. The log would otherwise hold a line, as it
    // does for a vanished or stuck folder.
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(outline(source), Names({ "Documents" }));
    expectConsistent(source);
}

// ---- Any sequence of operations ----

TEST_F(TreeTest, RandomOperationsKeepTheRowsTheFlatteningOfTheEntries)
{
    // This makes 3 folders, 9 below them and 18 below those, enough for several levels to be open
    // at once.
    for (const char* a : { "p", "q", "r" })
        for (const char* b : { "1", "2", "3" })
            for (const char* c : { "x", "y" })
                mkdirs(std::string("Documents/") + a + "/" + b + "/" + c);
    auto& source = open();
    // A fixed seed gives the same draws in each run, so the step number in a failure message is of
    // use.
    std::mt19937 random(20261217);
    int created = 0;
    for (int step = 0; step < 400; ++step) {
        const int rows = static_cast<int>(source.mergedRootBranch().size());
        // The draw covers every row and also -1, for no selection. With 4 rows, the remainder by 5
        // runs from 0 to 4, which becomes -1 to 3. The divisor is at least 1, even for an empty
        // tree.
        const int at = static_cast<int>(random() % static_cast<unsigned>(rows + 1)) - 1;
        // The node is held by value, since the operations below change the rows. It may be null
        // when no row was drawn, so the cases test it before use.
        const N4FileRef node = source.nodeAtRow(at);
        // Expansion has two of the six outcomes and collapse one, so the tree tends to open up
        // instead of staying shut.
        switch (random() % 6) {
        case 0:
        case 1:
            if (node && !node->expanded())
                source.expandBranchAtIndex(at);
            break;
        case 2:
            if (node && node->expanded())
                source.collapseBranchAtIndex(at);
            break;
        case 3: {
            auto& order = *source.sortDescriptors();
            // This refers to a position in the array, so the direction is flipped before the
            // rotation, which moves other descriptors into that position. The rotation sends the
            // first descriptor to the end and the second one then decides first.
            auto& flipped = order[random() % order.size()];
            flipped.ascending = !flipped.ascending;
            std::rotate(order.begin(), order.begin() + 1, order.end());
            source.sort();
            table.reload(source);
            break;
        }
        case 4:
            // The result is ignored because success and refusal must both leave a consistent tree.
            // The counter rises either way, so no name is used twice.
            source.createDirectoryAtIndexWithName(at, "n" + std::to_string(created++));
            break;
        case 5:
            // The level test leaves out Documents, which is never deleted. The table drops the row
            // only after the source has answered true, so the order of these conditions matters.
            if (node && node->level() > 0 && source.deleteFileAtIndex(at))
                table.deleteRow(at);
            break;
        }
        // A fatal failure inside the helper only ends the helper. This wrapper ends the test too,
        // at the first step that breaks the tree.
        ASSERT_NO_FATAL_FAILURE(expectConsistent(source)) << "step " << step;
        // The table follows the source through reports, deleted rows and reloads. One missing or
        // misnumbered report makes the two differ at that very step.
        ASSERT_EQ(table.table, source.mergedRootBranch()) << "step " << step;
    }
}

} // namespace
