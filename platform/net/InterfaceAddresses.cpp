/*
 * Lists the system's interface addresses and renames one interface to the fixed Wi-Fi name. The
 * choice falls first to the override set in the process, then to the environment variable, then to
 * the first suitable entry in the list. Only the override is shared state, and a mutex guards it.
 */
#include "platform/net/InterfaceAddresses.h"

#include <ifaddrs.h>
#include <net/if.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace net {

namespace {

std::mutex overrideMutex;
std::optional<std::string> overrideName; // guarded by overrideMutex

} // namespace

void setWifiInterfaceOverride(std::optional<std::string> systemName)
{
    std::lock_guard lock(overrideMutex);
    overrideName = std::move(systemName);
}

std::optional<std::string> wifiInterfaceOverride()
{
    {
        std::lock_guard lock(overrideMutex);
        // Tests presence, not content: an empty string set as override still beats the
        // environment, and then no interface is renamed.
        if (overrideName)
            return overrideName;
    }
    const char* fromEnvironment = std::getenv(kWifiInterfaceEnvironment);
    if (fromEnvironment && *fromEnvironment)
        return std::string(fromEnvironment);
    return std::nullopt;
}

std::string wifiInterfaceSystemName(const std::vector<InterfaceAddress>& list)
{
    if (auto chosen = wifiInterfaceOverride())
        return *chosen;
    for (const InterfaceAddress& entry : list)
        if (entry.family == AF_INET && (entry.flags & IFF_UP) && !(entry.flags & IFF_LOOPBACK))
            return entry.systemName;
    return {};
}

std::optional<std::vector<InterfaceAddress>> getInterfaceAddresses()
{
    struct ifaddrs* head = nullptr;
    if (::getifaddrs(&head) != 0)
        return std::nullopt;
    std::vector<InterfaceAddress> list;
    for (struct ifaddrs* entry = head; entry; entry = entry->ifa_next) {
        InterfaceAddress item;
        item.systemName = entry->ifa_name ? entry->ifa_name : "";
        item.name = item.systemName;
        item.flags = entry->ifa_flags;
        // An entry may come without an address; it stays in the list as AF_UNSPEC.
        if (entry->ifa_addr) {
            item.family = entry->ifa_addr->sa_family;
            // Other families keep their family number but leave the address zeroed.
            size_t size = item.family == AF_INET ? sizeof(sockaddr_in)
                : item.family == AF_INET6        ? sizeof(sockaddr_in6)
                                                 : 0;
            if (size)
                std::memcpy(&item.address, entry->ifa_addr, size);
        }
        list.push_back(std::move(item));
    }
    ::freeifaddrs(head);

    // Renaming needs a second pass because the choice depends on the whole list. With "wlan0"
    // chosen, each wlan0 entry becomes "en0" and a real en0 becomes "en0(system)".
    std::string wifi = wifiInterfaceSystemName(list);
    for (InterfaceAddress& item : list) {
        if (!wifi.empty() && item.systemName == wifi)
            item.name = kWifiInterfaceName;
        else if (item.name == kWifiInterfaceName)
            // A system interface that happens to be called en0 but does not play the Wi-Fi.
            item.name = item.systemName + "(system)";
    }
    return list;
}

} // namespace net
