// A control point that cannot start says why in the application's window when the user looks at
// the media servers, instead of leaving their pane empty without a word, and says it once, not at
// every activation; the local files' pane is left in peace.

#include "library/LibraryLaunchers.h"
#include "library/N4AccordionViewController.h"
#include "library/UPnPDatasourceFactory.h"
#include "network/upnp/UPnPThread.h"
#include "platform/foundation/SystemLog.h"
#include "platform/ui/AlertView.h"
#include "shell/app.h"
#include "tests/network/upnp/DlnaPeer.h"
#include "tests/support/LibraryApp.h"
#include "tests/support/UiHarness.h"

#include <gtest/gtest.h>

#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using testsupport::UiHarness;

constexpr const char* kMissingInterface = "zvnosuch0";

std::vector<std::string> visibleMessages()
{
    std::vector<std::string> messages;
    for (const auto& alert : ui::AlertView::visibleAlerts())
        messages.push_back(alert->title() + ": " + alert->message());
    return messages;
}

class UPnPStartFailureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A namespace of the test's own with one link and no server: nothing leaves it.
        peer = std::make_unique<upnptest::DlnaPeer>(temp / "state", std::vector<upnptest::DlnaServer> {});
        if (!peer->ok() && peer->cannotRunHere())
            GTEST_SKIP() << peer->failure();
        ASSERT_TRUE(peer->ok()) << peer->failure();
        upnp_set_interface(peer->interfaceName());
    }
    void TearDown() override
    {
        foundation::setSystemLogSink({});
        harness.reset();
        upnp_request_stop();
        upnp_join_thread();
        upnp_set_interface("");
        if (ssdpHolder >= 0)
            close(ssdpHolder);
        peer.reset();
    }

    // Another program holds the SSDP port without sharing it: the library cannot bind its own.
    void holdSsdpPort()
    {
        ssdpHolder = socket(AF_INET, SOCK_DGRAM, 0);
        ASSERT_GE(ssdpHolder, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(1900);
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        ASSERT_EQ(bind(ssdpHolder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }

    void launch()
    {
        harness = std::make_unique<UiHarness>(
            testsupport::onStoppedClock(testsupport::libraryAppOptions(ui::UserInterfaceIdiom::Pad, [] {
                // The folder tree makes its media-server source as the application has it make it.
                LibraryLaunchers launchers;
                launchers.upnpSource = make_upnp_datasource;
                set_library_launchers(std::move(launchers));
            })));
    }

    // Serves the main loop until an alert shows; the control point starts on its own thread.
    bool alertShows()
    {
        return harness->settleUntil(
            [] { return !ui::AlertView::visibleAlerts().empty(); }, UiHarness::kLoadedMachineSeconds);
    }

    // The tree shows the media servers (true) or the local files.
    void showServers(bool servers)
    {
        auto pane = std::dynamic_pointer_cast<N4AccordionViewController>(app_delegate->rootViewController());
        ASSERT_TRUE(pane);
        pane->doOp(servers ? N4AccordionViewController::upnp : N4AccordionViewController::local);
        harness->settle();
    }

    void reactivate()
    {
        harness->application().resignActive();
        harness->application().becomeActive();
    }

    // How many control points have logged that they could not start (they log on their thread).
    int failedStarts()
    {
        std::lock_guard lock(logMutex);
        return failedStarts_;
    }
    void countFailedStarts()
    {
        foundation::setSystemLogSink([this](const std::string& line) {
            std::lock_guard lock(logMutex);
            failedStarts_ += line.rfind("UPnP: cannot start on", 0) == 0;
        });
    }

    testsupport::TempDir temp;
    std::unique_ptr<upnptest::DlnaPeer> peer;
    std::unique_ptr<UiHarness> harness;
    int ssdpHolder = -1;
    std::mutex logMutex;
    int failedStarts_ = 0;
};

TEST_F(UPnPStartFailureTest, AControlPointThatCannotStartSaysWhyOnce)
{
    holdSsdpPort();
    countFailedStarts();
    launch();
    // The launch's activation started the control point, which could not bind; the local files
    // show, and the report of the start goes to the main queue after its log line.
    ASSERT_TRUE(harness->runUntil([&] { return failedStarts() == 1; }, UiHarness::kLoadedMachineSeconds));
    harness->settle();
    EXPECT_TRUE(visibleMessages().empty()) << "nothing to say over the local files";
    showServers(true);
    ASSERT_TRUE(alertShows());
    EXPECT_EQ(
        visibleMessages(), std::vector<std::string> { "UPnP: The network port is taken or the network is not ready." });
    ui::Button* ok = ui::AlertView::visibleAlerts().front()->buttonAtIndex(0);
    ui::Rect frame = ok->frameInWindow();
    harness->tap({ frame.midX(), frame.midY() });
    harness->settle();
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());

    // The next activation fails the same way and keeps quiet; one without any usable network
    // says so. Control points start one after the other and report to the main queue in that
    // order, so when the second alert shows, the quiet start has reported before it.
    reactivate();
    ASSERT_TRUE(harness->runUntil([&] { return failedStarts() == 2; }, UiHarness::kLoadedMachineSeconds));
    showServers(false);
    upnp_set_interface(kMissingInterface);
    reactivate();
    ASSERT_TRUE(harness->runUntil([&] { return failedStarts() == 3; }, UiHarness::kLoadedMachineSeconds));
    harness->settle();
    EXPECT_TRUE(visibleMessages().empty());
    showServers(true);
    ASSERT_TRUE(alertShows());
    EXPECT_EQ(visibleMessages(), std::vector<std::string> { "UPnP: There is no network connection." });
}

} // namespace
