// Which interface the UPnP library starts on when none is named for it.

#include "DlnaPeer.h"

#include "network/upnp/UPnPThread.h"
#include "platform/net/InterfaceAddresses.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <upnp/upnp.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

namespace {

constexpr const char* kMissingInterface = "zvnosuch0";
constexpr auto kStartLimit = std::chrono::seconds(30);

// The status of a start as the control point's thread reports it.
class StartReport : public UPnPServerObserver {
public:
    void msAdded(const std::string&) override { }
    void controlPointStarted(int status) override
    {
        std::lock_guard lock(mutex_);
        status_ = status;
        reported_.notify_all();
    }
    std::optional<int> wait()
    {
        std::unique_lock lock(mutex_);
        reported_.wait_for(lock, kStartLimit, [&] { return status_.has_value(); });
        return std::exchange(status_, std::nullopt);
    }

private:
    std::mutex mutex_;
    std::condition_variable reported_;
    std::optional<int> status_;
};

// Starts a control point as an activation of the application does, and stops it again.
std::optional<int> startStatus()
{
    StartReport report;
    upnp_set_server_observer(&report);
    std::optional<int> status;
    if (upnp_start_thread() == 0)
        status = report.wait();
    upnp_request_stop();
    upnp_join_thread();
    upnp_set_server_observer(nullptr);
    return status;
}

class UPnPInterfaceChoice : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One usable link and no server: "any interface" would start on it.
        peer = std::make_unique<upnptest::DlnaPeer>(temp / "state", std::vector<upnptest::DlnaServer> {});
        if (!peer->ok() && peer->cannotRunHere())
            GTEST_SKIP() << peer->failure();
        ASSERT_TRUE(peer->ok()) << peer->failure();
    }
    void TearDown() override
    {
        upnp_set_interface("");
        net::setWifiInterfaceOverride(std::nullopt);
        peer.reset();
    }

    testsupport::TempDir temp;
    std::unique_ptr<upnptest::DlnaPeer> peer;
};

// Without a name of its own the library takes the interface named to play the Wi-Fi, not the
// first usable one: with the Wi-Fi missing it finds no network though a link is up.
TEST_F(UPnPInterfaceChoice, WithoutANameOfItsOwnItFollowsTheWifi)
{
    upnp_set_interface("");
    net::setWifiInterfaceOverride(kMissingInterface);
    EXPECT_EQ(startStatus(), UPNP_E_INVALID_INTERFACE);
}

} // namespace
