// The control point's thread and its glue: calls without a thread, a thread serving commands
// against a real media server, stopping and restarting, and stop requests that come early.

#include "DlnaPeer.h"

#include "network/upnp/UPnPThread.h"
#include "platform/foundation/RunLoop.h"
#include "shell/LifecycleHooks.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

using namespace upnptest;
using foundation::RunLoop;

constexpr double kDiscoverySeconds = 10.0;
constexpr auto kPollStep = std::chrono::milliseconds(100);

// Takes each server in on the main thread and holds the library's thread until then, as the
// folder tree does.
class MainThreadObserver : public UPnPServerObserver {
public:
    void msAdded(const std::string& friendlyName) override
    {
        RunLoop::main().postSync([&] { names.push_back(friendlyName); });
    }
    // Touched on the main thread only.
    std::vector<std::string> names;
};

std::string captured(const std::function<void()>& body)
{
    testing::internal::CaptureStdout();
    body();
    return testing::internal::GetCapturedStdout();
}

// Polls as the data source does before it starts a new thread; true once nothing runs.
bool waitUntilStopped(std::chrono::seconds limit)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (upnp_is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(kPollStep);
    return !upnp_is_running();
}

TEST(UPnPGlueWithoutThread, CallsDoNothingAndReturnNone)
{
    EXPECT_FALSE(upnp_is_running());
    EXPECT_EQ(captured([] {
        upnp_command("help\n", "");
        upnp_command("setms\n", "");
        upnp_command(nullptr, nullptr);
    }),
        "");
    EXPECT_FALSE(upnp_browse_results());
    EXPECT_FALSE(upnp_info_result());
    upnp_request_stop();
    upnp_join_thread();
}

class UPnPThreadWithServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string media = makeMediaTree(temp / "media");
        ASSERT_FALSE(media.empty()) << "the media fixtures could not be made";
        peer = std::make_unique<DlnaPeer>(temp / "state",
            std::vector<DlnaServer> { { "PeerDLNA", 8200, "4d696e69-444c-164e-9d41-0000000000c1", media } });
        if (!peer->ok() && peer->cannotRunHere())
            GTEST_SKIP() << peer->failure();
        ASSERT_TRUE(peer->ok()) << peer->failure();
        upnp_set_interface(peer->interfaceName());
        upnp_set_server_observer(&observer);
    }

    void TearDown() override
    {
        upnp_request_stop();
        upnp_join_thread();
        upnp_set_server_observer(nullptr);
        peer.reset();
    }

    bool serverFound()
    {
        return RunLoop::main().runUntil(
            [&] { return std::find(observer.names.begin(), observer.names.end(), "PeerDLNA") != observer.names.end(); },
            kDiscoverySeconds);
    }

    testsupport::TempDir temp;
    std::unique_ptr<DlnaPeer> peer;
    MainThreadObserver observer;
};

TEST_F(UPnPThreadWithServer, ServesCommandsUntilStopped)
{
    ASSERT_EQ(upnp_start_thread(), 0);
    ASSERT_TRUE(serverFound());
    EXPECT_TRUE(upnp_is_running());

    // The data source's walk: select, enter each folder, list, then ask for each item.
    upnp_command("setms\n", "PeerDLNA");
    upnp_command("cd\n", "Browse Folders");
    upnp_command("cd\n", "Movies");
    upnp_command("ls\n", "Movies");
    auto listing = upnp_browse_results();
    ASSERT_TRUE(listing);
    std::vector<std::string> names;
    for (const auto& entry : *listing)
        names.push_back(entry["NAME"].stringValue());
    EXPECT_EQ(names.size(), 2u);
    EXPECT_NE(std::find(names.begin(), names.end(), "Clip One"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "Season 1"), names.end());
    upnp_command("info\n", "Clip One");
    auto info = upnp_info_result();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->at("Title").stringValue(), "Clip One");
    EXPECT_EQ(info->at("duration").integerValue(), 2);

    upnp_request_stop();
    EXPECT_TRUE(waitUntilStopped(std::chrono::seconds(10)));
    EXPECT_EQ(captured([] { upnp_command("ls\n", ""); }), "");
    EXPECT_FALSE(upnp_browse_results());
    EXPECT_FALSE(upnp_info_result());
}

TEST_F(UPnPThreadWithServer, RestartAfterStopStartsFresh)
{
    ASSERT_EQ(upnp_start_thread(), 0);
    ASSERT_TRUE(serverFound());
    upnp_command("setms\n", "PeerDLNA");
    upnp_command("cd\n", "Browse Folders");
    upnp_command("ls\n", "");
    EXPECT_EQ(upnp_browse_results().value().size(), 3u);

    // The shell's resign sequence; the join serves the main queue, so a hand-off still
    // pending on it cannot hold the stop up.
    upnp_request_stop();
    upnp_join_thread();
    EXPECT_FALSE(upnp_is_running());

    observer.names.clear();
    ASSERT_EQ(upnp_start_thread(), 0);
    ASSERT_TRUE(serverFound()) << "the new thread searches again";
    EXPECT_EQ(captured([] {
        upnp_command("pwd\n", "");
        upnp_command("getms\n", "");
    }),
        "0/\nNo server selected, select one with setms\n");
    EXPECT_EQ(upnp_browse_results(), foundation::Array {});
    EXPECT_FALSE(upnp_info_result());
}

// A namespace of the test's own with only a loopback interface: the library cannot start,
// and nothing can leave the machine.
class UPnPThreadWithoutNetwork : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (getuid() != 0 || unshare(CLONE_NEWNET) != 0)
            GTEST_SKIP() << "cannot make a network namespace (needs root)";
        upnp_set_interface("");
    }
    void TearDown() override
    {
        upnp_request_stop();
        upnp_join_thread();
    }
};

TEST_F(UPnPThreadWithoutNetwork, StopRequestsAreNeverLost)
{
    // Asked to stop before it has begun: it must not start serving afterwards.
    ASSERT_EQ(upnp_start_thread(), 0);
    upnp_request_stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(upnp_is_running());
    upnp_join_thread();

    // A second start while the first still runs waits for it; one stop ends both.
    ASSERT_EQ(upnp_start_thread(), 0);
    ASSERT_EQ(upnp_start_thread(), 0);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!upnp_is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(upnp_is_running());
    upnp_request_stop();
    upnp_join_thread();
    EXPECT_FALSE(upnp_is_running());
}

TEST_F(UPnPThreadWithoutNetwork, TheBodyRunsOnAThreadOfTheCallersOwn)
{
    std::thread thread(upnp_thread_main, nullptr);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!upnp_is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(upnp_is_running());
    upnp_request_stop();
    thread.join();
    EXPECT_FALSE(upnp_is_running());
}

TEST_F(UPnPThreadWithoutNetwork, ServesWithoutServersWhenTheLibraryCannotStart)
{
    ASSERT_EQ(upnp_start_thread(), 0);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!upnp_is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(upnp_is_running());
    EXPECT_EQ(captured([] {
        upnp_command("setms\n", "");
        upnp_command("ls\n", "");
    }),
        "Select one of the following:\nNone available\nNo server selected, select one with setms\n");
    EXPECT_EQ(upnp_browse_results(), foundation::Array {});
    upnp_request_stop();
    EXPECT_TRUE(waitUntilStopped(std::chrono::seconds(5)));
}

} // namespace
