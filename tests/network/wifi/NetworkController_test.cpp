// The Wi-Fi address and the reachability answer, read from real interfaces in a network
// namespace that each case makes for itself.

#include "network/UI/NetworkController.h"
#include "platform/foundation/SystemLog.h"
#include "platform/net/InterfaceAddresses.h"
#include "platform/net/NetService.h"
#include "platform/net/Reachability.h"
#include "tests/network/wifi/WifiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using wifitest::addWifiPair;
using wifitest::enterFreshNetworkNamespace;
using wifitest::ip;

// One row of the table below: the links to build in a fresh namespace, the override to set, and
// the two answers expected from NetworkController once the links have settled.
struct InterfaceCase {
    const char* name;
    // ip commands after loopback is up; "pair" adds the veth pair with kWifiAddress.
    std::vector<std::string> setUp;
    // Passed on as it stands in every round, so std::nullopt also clears the override that an
    // earlier row set.
    std::optional<std::string> override;
    // The dotted IPv4 address as text, or the word "error" when the chosen interface gives none.
    const char* address;
    bool connected;
};

const std::vector<InterfaceCase> kInterfaceCases = {
    { "loopback only", {}, std::nullopt, "error", false },
    { "wifi up with a carrier", { "pair" }, std::nullopt, "10.77.0.1", true },
    { "wifi without a carrier needs a connection", { "pair", "link set wz1 down" }, std::nullopt, "10.77.0.1", false },
    { "the last of several addresses wins", { "pair", "addr add 10.77.0.9/24 dev wz0" }, std::nullopt, "10.77.0.9",
        true },
    { "a wifi interface that is down is none", { "pair", "link set wz0 down" }, std::nullopt, "error", false },
    { "an IPv6-only interface is none",
        { "link add wz0 type veth peer name wz1", "link set wz1 up", "link set wz0 up", "addr add fd00::1/64 dev wz0" },
        std::nullopt, "error", false },
    { "the override names loopback", { "pair" }, std::string("lo"), "127.0.0.1", true },
    { "the override names a missing interface", { "pair" }, std::string("nosuch0"), "error", false },
};

class NetworkControllerTest : public ::testing::Test {
protected:
    // The override and the environment variable belong to the whole process, so both are cleared
    // here, also after a failed assertion, or they would choose the interface for the next test.
    void TearDown() override
    {
        net::setWifiInterfaceOverride(std::nullopt);
        unsetenv(net::kWifiInterfaceEnvironment);
    }
};

TEST_F(NetworkControllerTest, AddressAndReachabilityFollowTheInterfaces)
{
    for (const InterfaceCase& c : kInterfaceCases) {
        SCOPED_TRACE(c.name);
        // A new namespace for each row drops the interfaces of the row before; otherwise a second
        // "pair" would meet a wz0 that already exists.
        if (auto reason = enterFreshNetworkNamespace())
            GTEST_SKIP() << *reason;
        for (const std::string& step : c.setUp)
            ASSERT_TRUE(step == "pair" ? addWifiPair() : ip({ step }));
        // The kernel reports a carrier change some time after the ip command returns, so reading
        // at once could still see the old state. The loopback row, which makes no pair, has to
        // pass this wait too.
        ASSERT_TRUE(wifitest::waitForSettledLink(wifitest::kWifiEnd));
        net::setWifiInterfaceOverride(c.override);
        EXPECT_EQ(NetworkController::localWifiIPAddress(), c.address);
        EXPECT_EQ(NetworkController::connectedToNetwork(), c.connected);
    }
}

TEST_F(NetworkControllerTest, TheInterfacePlayingWifiIsListedAsEn0Only)
{
    if (auto reason = enterFreshNetworkNamespace())
        GTEST_SKIP() << *reason;
    ASSERT_TRUE(addWifiPair());
    auto list = net::getInterfaceAddresses();
    ASSERT_TRUE(list);
    // An interface has several entries in the list, one for the link and one for each address, so
    // the entries are counted instead of expected once.
    int en0 = 0, loopback = 0;
    for (const net::InterfaceAddress& entry : *list) {
        if (entry.name == "en0") {
            ++en0;
            // The entry shows the name en0 to callers, while systemName keeps the name the kernel
            // knows.
            EXPECT_EQ(entry.systemName, "wz0");
        }
        if (entry.systemName == "lo") {
            ++loopback;
            EXPECT_EQ(entry.name, "lo");
        }
        // The other end of the pair is also a veth, yet it must keep its own name; being
        // Ethernet-like is not enough to become en0.
        if (entry.systemName == "wz1") {
            EXPECT_EQ(entry.name, "wz1");
        }
    }
    // The link entry and the IPv4 address at least.
    EXPECT_GE(en0, 2);
    EXPECT_GE(loopback, 2);
}

TEST_F(NetworkControllerTest, TheEnvironmentNamesTheWifiInterfaceUnlessTheOverrideDoes)
{
    // The last argument makes setenv replace a value that the caller's environment may already
    // hold.
    setenv(net::kWifiInterfaceEnvironment, "lo", 1);
    EXPECT_EQ(NetworkController::localWifiIPAddress(), "127.0.0.1");
    EXPECT_TRUE(NetworkController::connectedToNetwork());
    // The variable still names lo here, so the change to "error" shows that the override is asked
    // first.
    net::setWifiInterfaceOverride("nosuch0");
    EXPECT_EQ(NetworkController::localWifiIPAddress(), "error");
    EXPECT_FALSE(NetworkController::connectedToNetwork());
}

TEST_F(NetworkControllerTest, ReachabilityIsAskedOnlyAboutTheZeroAddress)
{
    sockaddr_in zero {};
    zero.sin_family = AF_INET;
    sockaddr_in host = zero;
    host.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sockaddr_in6 ipv6 {};
    // This address is all zero as well, so its refusal comes from the family and not from the
    // address.
    ipv6.sin6_family = AF_INET6;
    EXPECT_NE(net::Reachability::createWithAddress(reinterpret_cast<sockaddr*>(&zero)), nullptr);
    EXPECT_EQ(net::Reachability::createWithAddress(reinterpret_cast<sockaddr*>(&host)), nullptr);
    EXPECT_EQ(net::Reachability::createWithAddress(reinterpret_cast<sockaddr*>(&ipv6)), nullptr);
    EXPECT_EQ(net::Reachability::createWithAddress(nullptr), nullptr);
}

TEST(NetServiceTest, WithoutADaemonTheServiceIsOnlyLogged)
{
    // A bus address where nothing listens: no daemon answers, whatever runs on this machine.
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/wifi-tests-bus", 1);
    std::vector<std::string> log;
    // The sink holds a reference to the local log, so it has to be taken out before the log goes
    // out of scope.
    foundation::setSystemLogSink([&log](const std::string& line) { log.push_back(line); });
    net::NetService service("", "_http._tcp.", "", 8123);
    std::string error;
    EXPECT_FALSE(service.publish(&error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(service.isPublished());
    // Stopping a service that was never published must stay silent: the count below still allows
    // just the line from publish.
    service.stop();
    foundation::setSystemLogSink({});
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("_http._tcp. not announced on port 8123"), std::string::npos) << log[0];
    EXPECT_NE(log[0].find(error), std::string::npos) << log[0];
}

} // namespace
