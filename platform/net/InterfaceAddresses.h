#pragma once
// The interface address list (getifaddrs) as the device reports it: the interface that plays
// the Wi-Fi appears under the name "en0". By default that is the first interface that is up,
// is not loopback and has an IPv4 address; ZV_WIFI_INTERFACE or setWifiInterfaceOverride
// names another one.

#include <netinet/in.h>
#include <sys/socket.h>

#include <optional>
#include <string>
#include <vector>

namespace net {

inline constexpr const char* kWifiInterfaceName = "en0";
// The environment variable that names the interface playing the Wi-Fi.
inline constexpr const char* kWifiInterfaceEnvironment = "ZV_WIFI_INTERFACE";

struct InterfaceAddress {
    std::string name; // "en0" for the interface that plays the Wi-Fi
    std::string systemName; // the interface's own name
    unsigned flags = 0; // IFF_UP, IFF_RUNNING, IFF_LOOPBACK, ...
    sa_family_t family = AF_UNSPEC; // of the address; AF_UNSPEC for an entry without one
    sockaddr_storage address {};
};

// The list in the system's order; nothing when it cannot be read.
std::optional<std::vector<InterfaceAddress>> getInterfaceAddresses();

// The system name of the interface that plays the Wi-Fi, or empty when there is none.
std::string wifiInterfaceSystemName(const std::vector<InterfaceAddress>& list);

// Names the interface that plays the Wi-Fi (over the environment); nothing restores the default.
void setWifiInterfaceOverride(std::optional<std::string> systemName);
std::optional<std::string> wifiInterfaceOverride();

} // namespace net
