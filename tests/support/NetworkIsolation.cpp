#include "tests/support/NetworkIsolation.h"

#include "platform/net/InterfaceAddresses.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace testsupport {

namespace {

// A bus address that can never be reached: /dev/null is no folder.
constexpr const char* kNoBus = "unix:path=/dev/null/no-bus";
// The two ends of the namespace's Wi-Fi, each with an address of a range kept for examples.
constexpr const char* kWifiEnds[] = { "zvwifi0", "zvwifi1" };
constexpr const char* kWifiAddresses[] = { "198.51.100.1/24", "198.51.100.2/24" };
constexpr auto kCarrierLimit = std::chrono::seconds(10);
constexpr auto kCarrierPoll = std::chrono::milliseconds(10);

// A namespace is the calling thread's: one made while other threads run would leave them outside.
bool onlyThread()
{
    std::error_code error;
    std::filesystem::directory_iterator tasks("/proc/self/task", error);
    return !error && std::distance(tasks, std::filesystem::directory_iterator()) == 1;
}

// The flags of an interface, or 0 when it cannot be read.
short flagsOf(const char* name)
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    ifreq request {};
    std::strncpy(request.ifr_name, name, IFNAMSIZ - 1);
    short flags = ioctl(fd, SIOCGIFFLAGS, &request) == 0 ? request.ifr_flags : 0;
    close(fd);
    return flags;
}

bool bringLoopbackUp()
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    ifreq request {};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags |= IFF_UP;
    up = up && ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    close(fd);
    return up;
}

// A Wi-Fi that leads nowhere: a veth pair with both ends here, so a test sees a machine with a
// network, as most are, and what goes out on it comes back in. IPv4 only: a tentative IPv6
// address would fail the binds of the first seconds.
bool addDeadEndWifi()
{
    std::string command
        = std::string("ip link add ") + kWifiEnds[0] + " type veth peer name " + kWifiEnds[1] + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return false;
    for (int end = 0; end < 2; ++end) {
        std::ofstream(std::string("/proc/sys/net/ipv6/conf/") + kWifiEnds[end] + "/disable_ipv6") << "1";
        command = std::string("{ ip addr add ") + kWifiAddresses[end] + " dev " + kWifiEnds[end] + " && ip link set "
            + kWifiEnds[end] + " up; } >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            return false;
    }
    // Reachable once it has a carrier.
    auto deadline = std::chrono::steady_clock::now() + kCarrierLimit;
    while (!(flagsOf(kWifiEnds[0]) & IFF_RUNNING) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(kCarrierPoll);
    return flagsOf(kWifiEnds[0]) & IFF_RUNNING;
}

} // namespace

void keepOffTheMachinesNetwork()
{
    setenv("DBUS_SYSTEM_BUS_ADDRESS", kNoBus, 1);
    // Nor the user's session: no test may reach the desktop's keyring or its other services.
    setenv("DBUS_SESSION_BUS_ADDRESS", kNoBus, 1);
    if (onlyThread() && unshare(CLONE_NEWNET) == 0) {
        if (!bringLoopbackUp()) {
            std::fprintf(stderr, "cannot bring up loopback in the test's own network\n");
            std::abort();
        }
        if (addDeadEndWifi())
            return;
    }
    setenv(net::kWifiInterfaceEnvironment, "lo", 1);
}

} // namespace testsupport
