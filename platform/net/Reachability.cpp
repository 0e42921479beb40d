/*
 * Answers for the network as a whole by scanning the interface list at each call; the object
 * itself holds no state.
 */
#include "platform/net/Reachability.h"

#include "platform/net/InterfaceAddresses.h"

#include <net/if.h>
#include <netinet/in.h>

namespace net {

std::unique_ptr<Reachability> Reachability::createWithAddress(const sockaddr* address)
{
    // The family must be checked before the cast below reads the address as IPv4.
    if (!address || address->sa_family != AF_INET)
        return nullptr;
    const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(address);
    if (ipv4->sin_addr.s_addr != htonl(INADDR_ANY))
        return nullptr;
    return std::unique_ptr<Reachability>(new Reachability());
}

bool Reachability::getFlags(uint32_t* flags) const
{
    auto list = getInterfaceAddresses();
    if (!list || !flags)
        return false;
    uint32_t found = 0;
    for (const InterfaceAddress& entry : *list) {
        if (entry.name != kWifiInterfaceName || entry.family != AF_INET || !(entry.flags & IFF_UP))
            continue;
        // Up without carrier gives Reachable, IsDirect and ConnectionRequired, 0x20006. With no
        // matching entry the result is 0 and the call still succeeds.
        found |= kReachabilityFlagsReachable | kReachabilityFlagsIsDirect;
        if (!(entry.flags & IFF_RUNNING))
            found |= kReachabilityFlagsConnectionRequired;
    }
    *flags = found;
    return true;
}

} // namespace net
