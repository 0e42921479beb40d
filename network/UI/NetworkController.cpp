/*
 * Answers two questions about the device's network: its IPv4 address on the Wi-Fi interface, and
 * whether a network can be reached now. Each call asks the system afresh, and a failed query gives
 * kNoAddress or false.
 */
#include "network/UI/NetworkController.h"

#include "platform/net/InterfaceAddresses.h"
#include "platform/net/Reachability.h"

#include <arpa/inet.h>

std::string NetworkController::localWifiIPAddress()
{
    std::string address = kNoAddress;
    auto list = net::getInterfaceAddresses();
    if (!list)
        return address;
    for (const net::InterfaceAddress& entry : *list) {
        // The family test must come before the cast below, which reads the address as a
        // sockaddr_in. With several matches the last one is returned.
        if (entry.family != AF_INET || entry.name != net::kWifiInterfaceName)
            continue;
        const auto& ipv4 = reinterpret_cast<const sockaddr_in&>(entry.address);
        char text[INET_ADDRSTRLEN];
        if (::inet_ntop(AF_INET, &ipv4.sin_addr, text, sizeof text))
            address = text;
    }
    return address;
}

bool NetworkController::connectedToNetwork()
{
    sockaddr_in zeroAddress {};
    zeroAddress.sin_family = AF_INET;
    auto reachability = net::Reachability::createWithAddress(reinterpret_cast<const sockaddr*>(&zeroAddress));
    uint32_t flags = 0;
    if (!reachability || !reachability->getFlags(&flags))
        return false;
    bool reachable = flags & net::kReachabilityFlagsReachable;
    bool needsConnection = flags & net::kReachabilityFlagsConnectionRequired;
    // A network that is reachable only after a connection is set up counts as not connected.
    return reachable && !needsConnection;
}
