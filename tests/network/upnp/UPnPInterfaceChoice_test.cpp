// Which interface the UPnP library starts on when none is named for it.

#include "DlnaPeer.h"

#include "network/upnp/UPnPThread.h"
#include "platform/net/InterfaceAddresses.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <upnp/upnp.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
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

enum class Wifi { NotNamed, Missing, ThePeersLink };

struct Case {
    const char* name;
    Wifi wifi;
    int status;
};

// Each case starts the library once, in a process of its own: it is not made to start again
// and again in one process.
class UPnPInterfaceChoice : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        // One usable link and no server: "any interface" would start on it.
        peer = std::make_unique<upnptest::DlnaPeer>(temp / "state", std::vector<upnptest::DlnaServer> {});
        if (!peer->ok() && peer->cannotRunHere())
            GTEST_SKIP() << peer->failure();
        ASSERT_TRUE(peer->ok()) << peer->failure();
        // The case names the Wi-Fi itself, whatever this process was started with.
        if (const char* fromEnvironment = std::getenv(net::kWifiInterfaceEnvironment))
            startedWith = fromEnvironment;
        unsetenv(net::kWifiInterfaceEnvironment);
    }
    void TearDown() override
    {
        upnp_set_interface("");
        net::setWifiInterfaceOverride(std::nullopt);
        if (startedWith)
            setenv(net::kWifiInterfaceEnvironment, startedWith->c_str(), 1);
        peer.reset();
    }

    testsupport::TempDir temp;
    std::unique_ptr<upnptest::DlnaPeer> peer;
    std::optional<std::string> startedWith;
};

// Without a name of its own the library takes the interface named to play the Wi-Fi, not the
// first usable one; with no Wi-Fi named (a user's machine) it takes the first usable one.
TEST_P(UPnPInterfaceChoice, WithoutANameOfItsOwnItFollowsTheWifi)
{
    upnp_set_interface("");
    switch (GetParam().wifi) {
    case Wifi::NotNamed:
        net::setWifiInterfaceOverride(std::nullopt);
        break;
    case Wifi::Missing:
        net::setWifiInterfaceOverride(kMissingInterface);
        break;
    case Wifi::ThePeersLink:
        net::setWifiInterfaceOverride(peer->interfaceName());
        break;
    }
    EXPECT_EQ(startStatus(), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(Wifi, UPnPInterfaceChoice,
    ::testing::Values(
        // Nothing named: the first usable link, as on a user's machine.
        Case { "not_named", Wifi::NotNamed, UPNP_E_SUCCESS },
        // No network, though a link is up.
        Case { "missing", Wifi::Missing, UPNP_E_INVALID_INTERFACE },
        Case { "the_peers_link", Wifi::ThePeersLink, UPNP_E_SUCCESS }),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
