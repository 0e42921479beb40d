// The media-server source against minidlna in a namespace: server rows, the command walks of
// expansions, the records of items, hostile titles, duplicate names, refreshing, and rows that
// change while an expansion waits for the server.

#include "SourceFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using namespace upnpsrctest;
using foundation::Dictionary;

// A server's address as the control point's namespace sees it.
constexpr const char* kServerAddress = "http://10.98.1.1:8200/";

// Builds the record of a listed item; no peer needed.
TEST(UPnPMediaItemTest, AddsTheDetailsAndKeepsOnlyNetworkAddresses)
{
    // The whole record is compared, so a key that should have been left out fails a case just as a
    // missing one does. A nullopt in details stands for an item whose details could not be had.
    struct Case {
        const char* what;
        Dictionary entry;
        std::optional<Dictionary> details;
        Dictionary expected;
    };
    const Dictionary entry { { "TYPE", 1 }, { "NAME", "Song" }, { "URL", "http://h/s.mp3" } };
    const Case cases[] = {
        { "no details: the listing keys only", entry, std::nullopt, entry },
        { "details added beside the listing keys", entry,
            Dictionary { { "Title", "Song" }, { "url", "http://h/s.mp3" }, { "duration", 30 },
                { "size", int64_t { 5000000000 } }, { "icon", "HTTPS://h/a.jpg" } },
            { { "TYPE", 1 }, { "NAME", "Song" }, { "URL", "http://h/s.mp3" }, { "Title", "Song" },
                { "url", "http://h/s.mp3" }, { "duration", 30 }, { "size", int64_t { 5000000000 } },
                { "icon", "HTTPS://h/a.jpg" } } },
        { "local and odd schemes are left out", { { "TYPE", 1 }, { "NAME", "x" }, { "URL", "file:///etc/passwd" } },
            Dictionary { { "url", "FILE:///home/u/Documents/PG/a.mp4" }, { "icon", "smb://h/a.jpg" } },
            { { "TYPE", 1 }, { "NAME", "x" } } },
        { "a bare scheme is no address", { { "TYPE", 1 }, { "NAME", "y" }, { "URL", "http://" } }, std::nullopt,
            { { "TYPE", 1 }, { "NAME", "y" } } },
    };
    for (const auto& c : cases) {
        UPnPMediaItem item = upnp_media_item(c.entry, c.details);
        ASSERT_TRUE(item) << c.what;
        EXPECT_EQ(*item, c.expected) << c.what;
    }
}

// Without a control point every command does nothing, so nothing changes but the server row.
TEST(UPnPSourceWithoutControlPointTest, ServerRowsComeFromAnyThreadOncePerNameAndExpandToNothing)
{
    // This test has no ServerFixture to do it, so it obtains the main loop on its own thread
    // before any reporter thread exists.
    RunLoop::main();
    RecordingDelegate delegate;
    RecordingSource source(&delegate);
    // The control point reports from its own threads and waits until the row exists.
    for (int i = 0; i < 2; ++i) {
        // Both flags are atomic because the reporter writes them while this thread polls. The
        // second pass reports a name that already has a row, so the count seen must still be 1.
        std::atomic<bool> rowSeen = false, returned = false;
        std::thread reporter([&] {
            source.msAdded("Lounge");
            rowSeen = source.mergedRootBranch().size() == 1;
            returned = true;
        });
        // The loop has to run before the join: msAdded holds the reporter until the main thread
        // has made the row, so joining first would leave each thread waiting for the other.
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return returned.load(); }, 5));
        reporter.join();
        EXPECT_TRUE(rowSeen) << "msAdded returned before the row existed";
    }
    // Two reports of one name reach the delegate as a single addition.
    EXPECT_EQ(delegate.added, std::vector<std::string> { "Lounge" });
    EXPECT_EQ(source.mediaServers(), std::vector<std::string> { "Lounge" });
    ASSERT_EQ(source.mergedRootBranch().size(), 1u);
    auto* row = dynamic_cast<UPnPBrowseFile*>(source.mergedRootBranch()[0].get());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->fullName(), "/Lounge");
    EXPECT_EQ(row->level(), 0);
    EXPECT_EQ(row->ms(), "Lounge");
    EXPECT_TRUE(row->isDirectory());
    EXPECT_EQ(row->imageName(), "upnp2.png");
    ASSERT_TRUE(source.rootDirectory());
    // The root sits one level above the servers, which puts them at level 0 and the folders of a
    // server at level 1.
    EXPECT_EQ(source.rootDirectory()->level(), -1);
    EXPECT_TRUE(source.rootDirectory()->expanded());

    source.expandBranchAtIndex(0);
    // RecordingSource notes a command after handing it on, whether or not a control point was
    // there to take it, so the walk is visible even with no thread running.
    EXPECT_EQ(source.commands, (Commands { { "setms\n", "Lounge" }, { "ls\n", "Lounge" } }));
    EXPECT_EQ(source.mergedRootBranch().size(), 1u);
    // No listing came back, so no branch is made at all. That differs from a container that lists
    // no folders, which gets an empty branch and counts as expanded (Season 1 in the walk test
    // below).
    EXPECT_EQ(source.branchOf(source.mergedRootBranch()[0]), nullptr);
    EXPECT_FALSE(source.mergedRootBranch()[0]->expanded());
    EXPECT_TRUE(delegate.inserted.empty());
    EXPECT_TRUE(source.getUPnPArray().empty());

    // A name the argument buffer cannot hold whole is never sent, cut or not.
    struct Name {
        std::string name;
        bool sent;
    };
    // The buffer needs one byte for the terminating null, so kArgumentBufferSize - 1 characters is
    // the longest name that fits. The third name is given its length, 6 + 1 + 5 = 12, because a
    // plain literal would end at the embedded null; read as a C string it would pass for "Lounge",
    // a different server.
    const Name names[] = {
        { std::string(UPnPDatasourceManager::kArgumentBufferSize - 1, 'x'), true },
        { std::string(UPnPDatasourceManager::kArgumentBufferSize, 'y'), false },
        { std::string("Lounge\0Annex", 12), false },
    };
    for (const auto& n : names) {
        // Called directly on the main thread, _msAdded makes the row before it returns, so the row
        // can be looked up at once without running the loop.
        source._msAdded(n.name);
        int row = rowOfPath(source, n.name, {});
        ASSERT_GE(row, 0);
        source.commands.clear();
        source.expandBranchAtIndex(row);
        EXPECT_EQ(source.commands, n.sent ? (Commands { { "setms\n", n.name }, { "ls\n", n.name } }) : Commands {})
            << n.name.size();
    }

    // Resigning forgets the servers; the next report makes the row again.
    source.refreshUPnP2();
    // The rows with the long names and the embedded null go as well, which is why a single
    // "Lounge" is expected after the next report.
    EXPECT_TRUE(source.mergedRootBranch().empty());
    EXPECT_TRUE(source.mediaServers().empty());
    source._msAdded("Lounge");
    EXPECT_EQ(rowTexts(source), std::vector<std::string> { "Lounge" });
}

// Runs on the fixture's defaults: one server named kServerName with the shared media tree and
// nothing added.
class UPnPSourceTest : public ServerFixture { };

TEST_F(UPnPSourceTest, ExpandingWalksDownWithOneCommandPerTitleAndCollectsTheItems)
{
    start_upnp_thread();
    ASSERT_TRUE(serverRowAppears());
    EXPECT_EQ(delegate.added, std::vector<std::string> { kServerName });

    // One expansion and what it must leave behind: commands sent, folder rows made, items
    // collected. Each walk starts again at the server, so the count is one setms, one cd per
    // title, one ls and one info per item; for Season 1 that is 1 + 3 + 1 + 2 = 7. The ls carries
    // the last title, or the server's name when there are no titles.
    struct Walk {
        std::vector<std::string> titles;
        Commands commands;
        std::vector<std::string> rows;
        std::vector<std::string> items;
    };
    const std::string bf = "Browse Folders";
    // The order matters: each walk expands a row that the walk before it created.
    const Walk walks[] = {
        { {}, { { "setms\n", kServerName }, { "ls\n", kServerName } }, { bf, "Music", "Pictures", "Video" }, {} },
        { { bf }, { { "setms\n", kServerName }, { "cd\n", bf }, { "ls\n", bf } }, { "Movies", "Music", "Odd" }, {} },
        { { bf, "Movies" },
            { { "setms\n", kServerName }, { "cd\n", bf }, { "cd\n", "Movies" }, { "ls\n", "Movies" },
                { "info\n", "Clip One" } },
            { "Season 1" }, { "Clip One" } },
        { { bf, "Movies", "Season 1" },
            { { "setms\n", kServerName }, { "cd\n", bf }, { "cd\n", "Movies" }, { "cd\n", "Season 1" },
                { "ls\n", "Season 1" }, { "info\n", "Episode 1" }, { "info\n", "Episode 10" } },
            {}, { "Episode 1", "Episode 10" } },
    };
    for (const auto& walk : walks) {
        SCOPED_TRACE(walk.titles.empty() ? std::string("server row") : walk.titles.back());
        int row = rowOfPath(*source, kServerName, walk.titles);
        ASSERT_GE(row, 0) << ::testing::PrintToString(rowTexts(*source));
        // The node is kept because it identifies the branch after the expansion, independent of
        // row numbers.
        N4FileRef node = source->nodeAtRow(row);
        delegate.inserted.clear();
        ASSERT_TRUE(expand(walk.titles));
        EXPECT_EQ(source->commands, walk.commands);

        // Season 1 has no subfolders but must still have a branch, so the check is for null and
        // not for emptiness.
        ASSERT_NE(source->branchOf(node), nullptr);
        EXPECT_TRUE(node->expanded());
        std::vector<std::string> names;
        std::vector<int> reported;
        for (size_t i = 0; i < source->branchOf(node)->size(); ++i) {
            const auto& child = (*source->branchOf(node))[i];
            auto* file = dynamic_cast<UPnPBrowseFile*>(child.get());
            ASSERT_NE(file, nullptr);
            names.push_back(file->name());
            // Children take the rows directly below their parent, in branch order. Browse Folders
            // is at row 1, so its three folders are reported as 2, 3 and 4.
            reported.push_back(row + 1 + static_cast<int>(i));
            EXPECT_EQ(source->nodeAtRow(row + 1 + static_cast<int>(i)), child);
            EXPECT_EQ(file->level(), node->level() + 1);
            EXPECT_EQ(file->ms(), kServerName);
            EXPECT_EQ(file->fullName(), node->fullName() + "/" + file->name());
            EXPECT_TRUE(file->isDirectory());
            EXPECT_EQ(file->imageName(), "Folder64.png");
        }
        EXPECT_EQ(names, walk.rows);
        // Exactly one notification is expected per expansion. For Season 1 it is a notification
        // with an empty list of rows, not the absence of one.
        EXPECT_EQ(delegate.inserted, std::vector<std::vector<int>> { reported });
        // Items do not become rows; they go to the separate array, which each expansion replaces.
        EXPECT_EQ(itemNames(*source), walk.items);
    }

    // An item's record: its listing entry with its details.
    const auto& items = source->getUPnPArray();
    ASSERT_EQ(items.size(), 2u) << "the last expansion was Season 1's";
    const Dictionary& episode = *items[0];
    EXPECT_EQ(episode.at("TYPE").integerValue(), 1);
    EXPECT_EQ(episode.at("Title").stringValue(), "Episode 1");
    EXPECT_EQ(episode.at("duration").integerValue(), 1);
    EXPECT_GT(episode.at("size").integerValue(), 0);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // address begins with the server's.
    EXPECT_EQ(episode.at("URL").stringValue().rfind(kServerAddress, 0), 0u) << episode.at("URL").stringValue();
    EXPECT_EQ(episode.at("url"), episode.at("URL"));

    // Collapsing the folder row takes its expanded descendants with it.
    int folders = rowOfPath(*source, kServerName, { bf });
    // Before this there are nine rows and Movies and Season 1 are expanded below Browse Folders;
    // afterwards the five rows of the first walk are left.
    source->collapseBranchAtIndex(folders);
    EXPECT_EQ(
        rowTexts(*source), (std::vector<std::string> { kServerName, "  " + bf, "  Music", "  Pictures", "  Video" }));
    // The branches of Browse Folders, Movies and Season 1 are dropped, not just hidden; the root
    // and the server are the containers still expanded.
    EXPECT_EQ(source->branchCount(), 2u);
    EXPECT_EQ(itemNames(*source), (std::vector<std::string> { "Episode 1", "Episode 10" }))
        << "the items still describe the container expanded last";
}

// Rows that change while an expansion waits for its server (a nested loop serving a report,
// a resignation, a tap): the new rows go below the expanded row wherever it is by then.
TEST_F(UPnPSourceTest, ExpansionFindsItsRowAgainAfterTheRowsChangedMeanwhile)
{
    start_upnp_thread();
    ASSERT_TRUE(serverRowAppears());
    const std::string bf = "Browse Folders";
    // The change in meanwhile happens in the middle of expanding Video; rows is the final table
    // and inserted the row numbers reported for Video's folders.
    struct Case {
        const char* what;
        std::function<void(RecordingSource&)> meanwhile;
        std::vector<std::string> rows;
        std::vector<std::vector<int>> inserted;
    };
    // Each case starts with eight rows and Video at row 7. Collapsing row 1 removes rows 2 to 4,
    // so Video moves to 4 and its folders land at 5, 6 and 7. "Late" is appended at row 8 and then
    // pushed down to 11 by the folders at 8, 9 and 10. Once the rows are cleared there is no place
    // left for the result, so nothing is inserted. Row 5 in the last case is the server's own
    // Music folder.
    const Case cases[] = {
        { "a folder above collapses", [](RecordingSource& s) { s.collapseBranchAtIndex(1); },
            { kServerName, "  " + bf, "  Music", "  Pictures", "  Video", "    All Video", "    Folders",
                "    Recently Added" },
            { { 5, 6, 7 } } },
        { "another server is found", [](RecordingSource& s) { s._msAdded("Late"); },
            { kServerName, "  " + bf, "    Movies", "    Music", "    Odd", "  Music", "  Pictures", "  Video",
                "    All Video", "    Folders", "    Recently Added", "Late" },
            { { 8, 9, 10 } } },
        { "the rows are cleared", [](RecordingSource& s) { s.refreshUPnP2(); }, {}, {} },
        { "a second expansion is refused", [](RecordingSource& s) { s.expandBranchAtIndex(5); },
            { kServerName, "  " + bf, "    Movies", "    Music", "    Odd", "  Music", "  Pictures", "  Video",
                "    All Video", "    Folders", "    Recently Added" },
            { { 8, 9, 10 } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Restores the same starting rows for every case. The control point keeps running, so the
        // server row is put back by hand instead of waiting for a discovery.
        source->refreshUPnP2();
        source->_msAdded(kServerName);
        ASSERT_TRUE(expand({}));
        ASSERT_TRUE(expand({ bf }));
        // The two preparing expansions have reported rows too; clearing leaves just those of the
        // expansion under test.
        delegate.inserted.clear();
        // The hook runs inside runCommand, after the ls has been carried out but before the
        // expansion has placed its rows, which is the moment when a row number taken earlier can
        // have gone out of date.
        source->afterCommand = [&](const Command& command) {
            if (command.first == "ls\n")
                c.meanwhile(*source);
        };
        ASSERT_TRUE(expand({ "Video" }));
        // Without this the hook would also fire on the ls commands of the next case's preparation,
        // and it refers to this pass's c.
        source->afterCommand = nullptr;
        EXPECT_EQ(rowTexts(*source), c.rows);
        EXPECT_EQ(delegate.inserted, c.inserted);
        // Video holds three folders and no items, so no info command follows. The list was cleared
        // when this expansion began, so anything a nested one sent would add to the three.
        EXPECT_EQ(source->commands.size(), 3u) << "setms, cd Video, ls; nothing from a nested expansion";
    }
}

TEST_F(UPnPSourceTest, RefreshForgetsEveryRowAndANewControlPointFindsTheServerAgain)
{
    start_upnp_thread();
    ASSERT_TRUE(serverRowAppears());
    ASSERT_TRUE(expand({}));
    ASSERT_TRUE(expand({
        "Browse Folders",
    }));

    // Unlike refreshUPnP2, which clears the rows and leaves the control point alone, this also
    // replaces the control point.
    source->refreshUPnP();
    EXPECT_TRUE(source->mergedRootBranch().empty());
    EXPECT_TRUE(source->mediaServers().empty());
    EXPECT_EQ(source->branchCount(), 0u);

    ASSERT_TRUE(serverRowAppears());
    // The name was forgotten with the rows, so the second discovery counts as an addition again.
    EXPECT_EQ(delegate.added, (std::vector<std::string> { kServerName, kServerName }));
    ASSERT_TRUE(expand({}));
    // The server row and its four top folders.
    EXPECT_EQ(rowTexts(*source).size(), 5u) << "the new control point serves the walk";
}

// True once the control point's own table holds `name`, without serving the main queue.
bool controlPointKnows(const std::string& name)
{
    // Asking for a name that no server has makes the control point print its table of servers to
    // stdout, which is captured here. With no control point running nothing is printed and the
    // answer is false.
    testing::internal::CaptureStdout();
    upnp_command("setms\n", "\x01 no such server");
    std::string listing = testing::internal::GetCapturedStdout();
    // The tab before and the " (" after the name make this a match of the whole name, so a server
    // whose name merely contains it does not count.
    return listing.find("\t" + name + " (") != std::string::npos;
}

// True when the process has no stat entry or is a zombie, which has exited but still waits to be
// reaped by its parent.
bool processGone(const std::string& pidFile)
{
    std::string pid = testsupport::readFile(pidFile);
    std::string stat = testsupport::readFile("/proc/" + std::to_string(std::atoi(pid.c_str())) + "/stat");
    // The command name in stat stands in parentheses and may itself contain ")", so the last one
    // marks its end. The state letter follows, as in "1234 (name) Z 1"; the test for npos must
    // come first, since compare throws on a position past the end.
    size_t close = stat.rfind(')');
    return close == std::string::npos || stat.compare(close, 4, ") Z ") == 0;
}

TEST_F(UPnPSourceTest, ReportLeftWaitingByTheStoppedControlPointIsServedAndDropped)
{
    start_upnp_thread();
    // The main queue is not served here, so the report of the server waits for it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!controlPointKnows(kServerName) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(controlPointKnows(kServerName));
    // The control point knows the server while the table does not, which proves that the report is
    // still pending.
    ASSERT_FALSE(hasServerRow(kServerName));
    // The server goes away: a row for it now would be a stale one.
    peer->stopOne(0);
    // The peer's directories count from 1, so server 0 keeps its files in peer1.
    std::string pidFile = temp / "state/peer1/peer.pid";
    deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits for the process to end, so that the control point started by the refresh cannot
    // discover the server anew and make a legitimate row.
    while (!processGone(pidFile) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(processGone(pidFile));

    // The stopping control point waits for its report; the refresh serves it.
    source->refreshUPnP();
    // Success here means using up the whole 3 seconds, serving the main queue throughout, without
    // a row appearing.
    EXPECT_FALSE(RunLoop::main().runUntil([&] { return hasServerRow(kServerName); }, 3.0));
    EXPECT_TRUE(upnp_is_running()) << "the refresh started a new control point";
    // The delegate hears nothing either: the late report released the thread that was waiting on
    // it but had no other effect.
    EXPECT_TRUE(delegate.added.empty());
}

// Names a server chooses freely: printf directives in its own name and in a container's
// title. (minidlna cuts titles to 255 bytes and puts "_" for "/" in every name, so the longer
// names and the "/" are left to the tests without a server.)
class UPnPHostileTitlesTest : public ServerFixture {
protected:
    // Were this name used as a format string, %s would read an argument that was not passed and %n
    // would write through one.
    static inline const std::string kServer = "Den Lab %s%n";

    std::vector<upnptest::DlnaServer> servers(const std::string& media) override
    {
        return { { kServer, 8200, kServerUuid, media } };
    }

    // SetUp calls this before it starts the server, so the file is already there when the server
    // first reads its media.
    void addMedia(const std::string& media) override
    {
        std::string made
            = testsupport::generatedMedia("upnpsrc-plain.mp4", "-f lavfi -i testsrc=duration=1:size=160x120:rate=10");
        // A failed assertion returns from this function alone; SetUp checks HasFatalFailure
        // afterwards to stop there.
        ASSERT_FALSE(made.empty());
        std::filesystem::path target = std::filesystem::path(media) / "Odd/%s%n%x/fmt.mp4";
        std::filesystem::create_directories(target.parent_path());
        std::filesystem::copy_file(made, target, std::filesystem::copy_options::overwrite_existing);
    }
};

TEST_F(UPnPHostileTitlesTest, DirectivesInNamesAreText)
{
    start_upnp_thread();
    ASSERT_TRUE(serverRowAppears(kServer));
    const std::string bf = "Browse Folders";
    ASSERT_TRUE(expand({}, kServer));
    ASSERT_TRUE(expand({ bf }, kServer));

    struct Case {
        std::vector<std::string> titles;
        Commands commands;
        std::vector<std::string> rows;
        std::vector<std::string> items;
    };
    // The second case needs the row made by the first. "%s%n%x" must come back unchanged both as
    // the row's title and as the argument of cd and ls.
    const Case cases[] = {
        { { bf, "Odd" },
            { { "setms\n", kServer }, { "cd\n", bf }, { "cd\n", "Odd" }, { "ls\n", "Odd" },
                { "info\n", "AC_DC live" } },
            { "%s%n%x" }, { "AC_DC live" } },
        { { bf, "Odd", "%s%n%x" },
            { { "setms\n", kServer }, { "cd\n", bf }, { "cd\n", "Odd" }, { "cd\n", "%s%n%x" }, { "ls\n", "%s%n%x" },
                { "info\n", "fmt" } },
            {}, { "fmt" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.titles.back());
        int row = rowOfPath(*source, kServer, c.titles);
        ASSERT_GE(row, 0) << ::testing::PrintToString(rowTexts(*source));
        N4FileRef node = source->nodeAtRow(row);
        ASSERT_TRUE(expand(c.titles, kServer));
        EXPECT_EQ(source->commands, c.commands);
        ASSERT_NE(source->branchOf(node), nullptr);
        std::vector<std::string> names;
        for (const auto& child : *source->branchOf(node))
            names.push_back(child->name());
        EXPECT_EQ(names, c.rows);
        EXPECT_EQ(itemNames(*source), c.items);
    }
    ASSERT_EQ(source->getUPnPArray().size(), 1u);
    EXPECT_EQ((*source->getUPnPArray()[0])["Title"].stringValue(), "fmt");
    EXPECT_EQ((*source->getUPnPArray()[0])["url"].stringValue().rfind(kServerAddress, 0), 0u);
}

// Three servers with the same media, told apart by port and UUID; two of them share a name.
class UPnPTwinServersTest : public ServerFixture {
protected:
    std::vector<upnptest::DlnaServer> servers(const std::string& media) override
    {
        return { { "Twin", 8200, "4d696e69-444c-164e-9d41-00000000b101", media },
            { "Twin", 8201, "4d696e69-444c-164e-9d41-00000000b102", media },
            { "Solo", 8202, "4d696e69-444c-164e-9d41-00000000b103", media } };
    }
};

TEST_F(UPnPTwinServersTest, ServersOfOneNameShareOneRow)
{
    start_upnp_thread();
    // One twin is enough to satisfy this, so it does not show that the other has been found.
    ASSERT_TRUE(serverRowAppears("Twin"));
    ASSERT_TRUE(serverRowAppears("Solo"));
    // Every server is in the control point's table, so each report has been handed over.
    ASSERT_TRUE(RunLoop::main().runUntil(
        [] {
            // The entries are numbered, so "3)" followed by a tab appears once three servers are
            // known. Polling inside runUntil keeps the main queue served between tries, so reports
            // are taken in meanwhile.
            testing::internal::CaptureStdout();
            upnp_command("setms\n", "\x01 no such server");
            std::string listing = testing::internal::GetCapturedStdout();
            return listing.find("3)\t") != std::string::npos;
        },
        kDiscoverySeconds));
    // The condition is never true, so the loop runs for the full half second and serves a report
    // that was handed over last.
    RunLoop::main().runUntil([] { return false; }, 0.5);

    std::vector<std::string> names = source->mediaServers();
    // Discovery order is not fixed, so the names are sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { "Solo", "Twin" }));
    EXPECT_EQ(std::count(delegate.added.begin(), delegate.added.end(), "Twin"), 1);
    EXPECT_EQ(source->mergedRootBranch().size(), 2u);

    ASSERT_TRUE(expand({}, "Twin"));
    EXPECT_EQ(source->commands, (Commands { { "setms\n", "Twin" }, { "ls\n", "Twin" } }));
    // The rows of Twin and Solo plus one set of four top folders; answers from both twins would
    // have given ten.
    EXPECT_EQ(source->mergedRootBranch().size(), 6u) << "one of the twins answered";
}

} // namespace
