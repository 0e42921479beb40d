#include "tests/support/NetworkIsolation.h"

#include "platform/net/InterfaceAddresses.h"

#include <filesystem>
#include <iterator>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace testsupport {

namespace {

// An interface name no machine has.
constexpr const char* kNoInterface = "zvnone0";
// A bus address that can never be reached: /dev/null is no folder.
constexpr const char* kNoBus = "unix:path=/dev/null/no-bus";

// A namespace is the calling thread's: one made while other threads run would leave them outside.
bool onlyThread()
{
    std::error_code error;
    std::filesystem::directory_iterator tasks("/proc/self/task", error);
    return !error && std::distance(tasks, std::filesystem::directory_iterator()) == 1;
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

} // namespace

void keepOffTheMachinesNetwork()
{
    setenv("DBUS_SYSTEM_BUS_ADDRESS", kNoBus, 1);
    if (onlyThread() && unshare(CLONE_NEWNET) == 0) {
        // Without loopback no test could reach its peers.
        if (!bringLoopbackUp()) {
            std::fprintf(stderr, "cannot bring loopback up in the test's network namespace\n");
            std::abort();
        }
        return;
    }
    setenv(net::kWifiInterfaceEnvironment, kNoInterface, 1);
}

} // namespace testsupport
