// The control point against real media servers (minidlna) in a network namespace of the
// test's own: discovery, browsing, item records and the text commands' answers.

#include "DlnaPeer.h"

#include "network/upnp/PLT_MicroMediaController.h"
#include "network/upnp/UPnPCtrlPoint.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using namespace upnptest;
namespace fs = std::filesystem;

// Upper limit for waiting on discovery; the loops that use it poll and go on as soon as the device
// appears.
constexpr auto kDiscoveryTimeout = std::chrono::seconds(10);

// Builds the whole chain for every test: media files, peers, control point, controller and engine,
// and then waits for discovery. Derived fixtures change only the list of servers and inherit the
// rest, the waiting included.
class ControlPointWithServers : public ::testing::Test {
protected:
    // The servers this test runs; one by default.
    virtual std::vector<DlnaServer> servers(const std::string& media)
    {
        // The ID is given without the "uuid:" prefix that the device reports when it is found.
        return { { "PeerDLNA", 8200, "4d696e69-444c-164e-9d41-0000000000a1", media } };
    }

    void SetUp() override
    {
        media = makeMediaTree(temp / "media");
        ASSERT_FALSE(media.empty()) << "the media fixtures could not be made";
        auto wanted = servers(media);
        peer = std::make_unique<DlnaPeer>(temp / "state", wanted);
        // A machine that cannot host the peers skips the test, while a peer that should have
        // started but did not is a failure.
        if (!peer->ok() && peer->cannotRunHere())
            GTEST_SKIP() << peer->failure();
        ASSERT_TRUE(peer->ok()) << peer->failure();
        // Set before the engine is created and started, because the peers can be reached only
        // through this interface.
        UPnPEngine::setInterfaceName(peer->interfaceName());
        ctrlPoint = std::make_shared<UPnPCtrlPoint>("upnp:rootdevice");
        // The callback can arrive on one of the engine's threads while the test reads the list, so
        // both sides take the mutex.
        controller = std::make_unique<PLT_MicroMediaController>(ctrlPoint, [this](const std::string& name) {
            std::lock_guard lock(announcedMutex);
            announced.push_back(name);
        });
        engine = std::make_unique<UPnPEngine>();
        engine->addCtrlPoint(ctrlPoint);
        // Opened before the start so that announcements printed during discovery are kept. Nothing
        // may leave SetUp until the capture is closed, because an open one would break the next
        // capture; that is why the start result is asserted only afterwards.
        testing::internal::CaptureStdout();
        int started = engine->start();
        // Renderers are left out because the wait below looks at the media servers alone; with a
        // renderer in the list the full count would never be reached.
        size_t serverCount = std::count_if(wanted.begin(), wanted.end(), [](const auto& s) { return !s.renderer; });
        auto deadline = std::chrono::steady_clock::now() + kDiscoveryTimeout;
        // A failed start skips the wait, so the error is reported at once and not after the full
        // timeout.
        while (started == 0 && controller->mediaServers().size() < serverCount
            && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        discoveryOutput = testing::internal::GetCapturedStdout();
        ASSERT_EQ(started, 0) << discoveryOutput;
        ASSERT_EQ(controller->mediaServers().size(), serverCount) << "servers not found in time";
    }

    void TearDown() override
    {
        // The engine stops first, so that none of its threads calls into a controller that is
        // already gone. The peer goes last, because its destruction moves this thread out of the
        // namespace. SetUp may have ended early, which leaves the engine null.
        if (engine)
            engine->stop();
        controller.reset();
        ctrlPoint.reset();
        peer.reset();
    }

    std::string run(const std::string& command, const std::string& argument = "")
    {
        testing::internal::CaptureStdout();
        controller->runCommand(command, argument);
        return testing::internal::GetCapturedStdout();
    }

    // Names from the most recent listing, in the server's order; call it after "ls", since it
    // fetches nothing itself.
    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        for (const auto& entry : controller->browseResults())
            result.push_back(entry["NAME"].stringValue());
        return result;
    }

    // The pointer leads into the controller's own results, so use it before the next command
    // replaces them. With equal names the first one is returned, and null means that there is
    // none.
    const foundation::Value* entryNamed(const std::string& name) const
    {
        for (const auto& entry : controller->browseResults())
            if (entry["NAME"].stringValue() == name)
                return &entry;
        return nullptr;
    }

    // setms, then "cd" into each folder of the server's folder view.
    void enter(std::initializer_list<const char*> folders)
    {
        // Choosing the server also resets the position to the root, so the path below does not
        // depend on where the test was before. The output is dropped: a folder that does not exist
        // shows up only in the checks that follow.
        run("setms", "PeerDLNA");
        run("cd", "Browse Folders");
        for (const char* folder : folders)
            run("cd", folder);
    }

    testsupport::TempDir temp;
    std::string media;
    std::unique_ptr<DlnaPeer> peer;
    std::shared_ptr<UPnPCtrlPoint> ctrlPoint;
    std::unique_ptr<PLT_MicroMediaController> controller;
    std::unique_ptr<UPnPEngine> engine;
    std::mutex announcedMutex;
    std::vector<std::string> announced;
    std::string discoveryOutput;
};

TEST_F(ControlPointWithServers, AnnouncesTheServerFound)
{
    // Discovery is still running during the test, so even reading the list needs the lock.
    std::lock_guard lock(announcedMutex);
    EXPECT_EQ(announced, std::vector<std::string> { "PeerDLNA" });
    EXPECT_NE(discoveryOutput.find("\n==============PeerDLNA===============\n\n"), std::string::npos);
    EXPECT_EQ(controller->mediaServers().front()->uuid(), "uuid:4d696e69-444c-164e-9d41-0000000000a1");
    EXPECT_EQ(run("getms"), "No server selected, select one with setms\n") << "finding is not choosing";
    // An empty name takes the first server of the table, which is the only one here.
    run("setms", "");
    EXPECT_EQ(run("getms"), "Current media server: PeerDLNA\n");
}

TEST_F(ControlPointWithServers, BrowsesRootAndSubContainers)
{
    run("setms", "PeerDLNA");
    // The root consists of the four containers checked below; the count comes from the command and
    // the names from the stored results, so both have to agree.
    EXPECT_EQ(run("ls"), "There were 4 results\n");
    EXPECT_EQ(names(), (std::vector<std::string> { "Browse Folders", "Music", "Pictures", "Video" }));
    for (const auto& entry : controller->browseResults()) {
        EXPECT_EQ(entry["TYPE"].integerValue(), 0);
        EXPECT_EQ(entry["URL"].stringValue(), "");
    }

    run("cd", "Browse Folders");
    run("ls");
    EXPECT_EQ(names(), (std::vector<std::string> { "Movies", "Music", "Odd" }));
    run("cd", "Movies");
    run("ls");
    const foundation::Value* season = entryNamed("Season 1");
    const foundation::Value* clip = entryNamed("Clip One");
    // Both pointers are checked together before any use, and the message lists what was found
    // instead.
    ASSERT_TRUE(season && clip) << ::testing::PrintToString(names());
    EXPECT_EQ((*season)["TYPE"].integerValue(), 0);
    EXPECT_EQ((*clip)["TYPE"].integerValue(), 1);
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // prefix. The number after it is assigned by the server and is not fixed.
    EXPECT_EQ((*clip)["URL"].stringValue().rfind("http://10.98.1.1:8200/MediaItems/", 0), 0u);

    // The stack holds the server's object IDs from the root down.
    const auto& stack = controller->directoryStack();
    // The root plus the two folders entered; the lines below index up to 2.
    ASSERT_EQ(stack.size(), 3u);
    // Only the root's ID is known in advance, so the expected path is put together from the stack.
    EXPECT_EQ(run("pwd"), "0/" + stack[1] + "/" + stack[2] + "/\n");
    EXPECT_EQ(stack[1], "64");

    run("cd ..");
    run("ls");
    EXPECT_EQ(names(), (std::vector<std::string> { "Movies", "Music", "Odd" }));
    run("cd ..");
    EXPECT_EQ(run("cd .."), "Already at root\n");
    // "lsx" and "ls\n" list as "ls" does.
    EXPECT_EQ(run("lsx"), "There were 4 results\n");
    // The argument is ignored: with "ls" it neither filters nor fails.
    EXPECT_EQ(run("ls\n", "ignored"), "There were 4 results\n");
    // setms goes back to the root.
    run("cd", "Video");
    // The position is one folder deep at this point, so the "0/" below can come only from the
    // reset.
    run("setms", "PeerDLNA");
    EXPECT_EQ(run("pwd"), "0/\n");
}

TEST_F(ControlPointWithServers, CdToNoContainerStaysWhereItIs)
{
    enter({ "Movies", "Season 1" });
    std::string before = run("pwd");
    // The name exists here but belongs to an item. The choice is offered only among containers,
    // and this folder has none, hence "None available" and not "No match".
    EXPECT_EQ(run("cd", "Episode 1"), "Select one of the following:\nNone available\n");
    EXPECT_EQ(run("pwd"), before);
    run("cd ..");
    std::string output = run("cd", "No such folder");
    EXPECT_NE(output.find("No match"), std::string::npos) << output;
    // Cuts the last folder off the earlier path. For "0/a/b/c/\n" the search starts at "c", before
    // the closing slash, and finds the slash after "b", which leaves "0/a/b/"; the line feed is
    // then put back.
    EXPECT_EQ(run("pwd"), before.substr(0, before.rfind('/', before.size() - 3) + 1) + "\n");
}

TEST_F(ControlPointWithServers, InfoDescribesTheItem)
{
    enter({ "Movies" });
    std::string output = run("info", "Clip One");
    ASSERT_TRUE(controller->infoResult()) << output;
    const foundation::Dictionary& info = *controller->infoResult();
    EXPECT_EQ(info.at("Title").stringValue(), "Clip One");
    // The clip has no artist tag, and an empty creator stays in the record, so the keys after it
    // are still filled.
    EXPECT_EQ(info.at("Creator").stringValue(), "");
    EXPECT_EQ(info.at("duration").integerValue(), 2);
    // Compared with the file on disk, because the encoded size can differ between machines.
    EXPECT_EQ(info.at("size").integerValue(), static_cast<int64_t>(fs::file_size(fs::path(media) / "Movies/clip.mp4")));
    EXPECT_EQ(info.count("icon"), 0u) << "the clip has no picture";
    std::string url = info.at("url").stringValue();
    EXPECT_EQ(url.rfind("http://10.98.1.1:8200/MediaItems/", 0), 0u) << url;

    // Looks for fragments and not for the full text, since the object ID and the number in the
    // address are chosen by the server.
    for (const char* line :
        { "Title: Clip One \n", "OjbectID: ", "Class: object.item.videoItem\n",
            "\tResource[0].uri: http://10.98.1.1:8200/MediaItems/", "\tResource[0].duration: 2\n", "Didl: <DIDL-Lite" })
        EXPECT_NE(output.find(line), std::string::npos) << line << " missing in\n" << output;

    // A failed "info" leaves no result behind.
    output = run("info", "No such item");
    EXPECT_NE(output.find("Couldn't find the track\n"), std::string::npos) << output;
    EXPECT_FALSE(controller->infoResult());

    // The address serves the very file.
    if (!testsupport::haveTool("curl"))
        GTEST_SKIP() << "curl is not installed to fetch " << url;
    std::string fetched;
    // The pipeline's status is that of cmp. If the download fails, curl writes nothing and the
    // comparison with the clip fails as well.
    ASSERT_EQ(peer->runInClientNamespace("curl -sf '" + url + "' | cmp - '" + media + "/Movies/clip.mp4'", &fetched), 0)
        << fetched;
}

TEST_F(ControlPointWithServers, ExactTitlesWinAndHostileTitlesStayOneName)
{
    enter({ "Movies", "Season 1" });
    // "Episode 1" is part of "Episode 10", so a choice by substring alone could return the wrong
    // one. The clips have no title tag, and the server uses the file names.
    for (const char* title : { "Episode 1", "Episode 10" }) {
        run("info", title);
        ASSERT_TRUE(controller->infoResult()) << title;
        EXPECT_EQ(controller->infoResult()->at("Title").stringValue(), title);
    }

    run("setms", "PeerDLNA");
    run("cd", "Browse Folders");
    run("cd", "Odd");
    run("ls");
    EXPECT_EQ(names(), std::vector<std::string> { "AC_DC live" }) << "a \"/\" in a title would split the path";
    // The cleaned name from the listing is also the one that finds the item; the original title
    // with its slash is not needed.
    run("info", "AC_DC live");
    ASSERT_TRUE(controller->infoResult());
    EXPECT_EQ(controller->infoResult()->at("Title").stringValue(), "AC_DC live");
}

class ControlPointWithTwoServers : public ControlPointWithServers {
protected:
    std::vector<DlnaServer> servers(const std::string& media) override
    {
        // Both servers offer the same tree on different ports, so only the name and the ID tell
        // them apart.
        return { { "Media", 8200, "4d696e69-444c-164e-9d41-0000000000b1", media },
            { "Media Center", 8201, "4d696e69-444c-164e-9d41-0000000000b2", media } };
    }
};

TEST_F(ControlPointWithTwoServers, ChoosesServersByName)
{
    const struct {
        const char* argument;
        const char* chosen;
    } cases[] = { { "Center", "Media Center" }, { "Media", "Media" }, { "Media Center", "Media Center" } };
    for (const auto& c : cases) {
        run("setms", c.argument);
        EXPECT_EQ(run("getms"), std::string("Current media server: ") + c.chosen + "\n") << c.argument;
        // Listing after each switch shows that the newly chosen server really answers, not just
        // that its name was stored.
        EXPECT_EQ(run("ls"), "There were 4 results\n");
    }
    // The order of discovery is not fixed, so the expected name is read from the front of the
    // table.
    run("setms", "");
    EXPECT_EQ(run("getms"), "Current media server: " + controller->mediaServers().front()->friendlyName() + "\n");
    // A name that matches nothing clears the earlier choice, so later commands cannot go to a
    // server the user did not mean.
    run("setms", "Nowhere");
    EXPECT_EQ(run("getms"), "No server selected, select one with setms\n");
}

class ControlPointWithRenderer : public ControlPointWithServers {
protected:
    std::vector<DlnaServer> servers(const std::string& media) override
    {
        // The second entry is the renderer: it has no media folder, and its index of 1 is what the
        // log and stop calls below use.
        return { { "PeerDLNA", 8200, "4d696e69-444c-164e-9d41-0000000000d1", media },
            { "PeerTV", 49200, "5d696e69-444c-164e-9d41-0000000000d2", "", true } };
    }

    // SetUp waits for media servers only, so the renderer may still be missing when the test
    // begins; this repeats the selection until the listing shows it or the time is up.
    bool rendererSelected()
    {
        auto deadline = std::chrono::steady_clock::now() + kDiscoveryTimeout;
        while (std::chrono::steady_clock::now() < deadline) {
            // Looks for name and ID together, because they are printed only for an entry that is
            // in the table.
            if (run("setmr", "PeerTV").find("PeerTV (uuid:5d696e69-444c-164e-9d41-0000000000d2)") != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // Waits until the renderer's log holds `text` after its first `from` bytes.
    bool rendererLogged(const std::string& text, size_t from = 0)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The log is read afresh on every round, since the renderer writes it while the test
        // waits.
        while (peer->logOf(1).find(text, from) == std::string::npos && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // One more read after the loop, so that text written just before the deadline still
        // counts.
        return peer->logOf(1).find(text, from) != std::string::npos;
    }
};

TEST_F(ControlPointWithRenderer, DrivesTheRenderer)
{
    // Starts with a video on purpose: the renderer must be chosen and the item found before the
    // format can be what stops the command.
    enter({ "Movies" });
    ASSERT_TRUE(rendererSelected());
    EXPECT_EQ(run("getmr"), "Current media renderer: PeerTV\n");
    EXPECT_EQ(controller->mediaServers().size(), 1u) << "a renderer is no media server";
    // This renderer's sink list has no video/mp4.
    EXPECT_NE(run("open", "Clip One").find("No matching resource\n"), std::string::npos);

    run("setms", "PeerDLNA");
    run("cd", "Browse Folders");
    run("cd", "Music");
    // "tone" is enough to find the audio file, whose format this renderer does accept.
    std::string output = run("open", "tone");
    const std::string issuing = "Issuing SetAVTransportURI with url=";
    size_t at = output.find(issuing);
    ASSERT_NE(at, std::string::npos) << output;
    // The address lies between the prefix and the next blank. The length is the position of that
    // blank minus the position where the address starts.
    std::string url = output.substr(at + issuing.size(), output.find(' ', at + issuing.size()) - at - issuing.size());
    EXPECT_EQ(url.rfind("http://10.98.1.1:8200/MediaItems/", 0), 0u) << url;
    EXPECT_NE(output.find("& didl=<DIDL-Lite"), std::string::npos) << output;
    // The command's output shows only what was sent; the log shows that the renderer received the
    // same address.
    EXPECT_TRUE(rendererLogged(url)) << peer->logOf(1);

    // The order matters: the seek needs a running stream, and "stop" comes last. The expected
    // "0:00:1" after the seek is cut short deliberately, so any position from 10 to 19 seconds
    // matches while playback moves on.
    const struct {
        const char* command;
        const char* logged;
    } actions[] = {
        // A seek takes once the stream plays.
        { "play", "RelativeTimePosition: 0:00:01" },
        { "seek 0:00:15", "RelativeTimePosition: 0:00:1" },
        { "mute", "Set mute to on" },
        { "unmute", "Set mute to off" },
        { "stop", "TransportState: STOPPED" },
    };
    for (const auto& action : actions) {
        // Remembers the length of the log before the command, so that a line left by an earlier
        // step cannot satisfy this one.
        size_t before = peer->logOf(1).size();
        // These commands print nothing when they succeed, so any output here is an error message.
        EXPECT_EQ(run(action.command), "") << action.command;
        EXPECT_TRUE(rendererLogged(action.logged, before)) << action.command << "\n" << peer->logOf(1).substr(before);
    }

    // A renderer that says goodbye is no longer the current one.
    peer->stopOne(1);
    // The goodbye arrives over the network some time after the signal, so the selection is polled
    // until it disappears.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (
        run("getmr") != "No renderer selected, select one with setmr\n" && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Asked again outside the loop, so that a timeout fails with the text that was actually
    // printed.
    EXPECT_EQ(run("getmr"), "No renderer selected, select one with setmr\n");
    // The renderer has also left the table, so it cannot be chosen again by name.
    EXPECT_EQ(run("setmr", "PeerTV"), "Select one of the following:\nNone available\n");
}

} // namespace
