#pragma once
// Reachability of the network, as the device's reachability service answers for the IPv4
// zero address: reachable while the interface playing the Wi-Fi (see InterfaceAddresses.h)
// is up with an IPv4 address; a connection is required while it has no carrier.

#include <sys/socket.h>

#include <cstdint>
#include <memory>

namespace net {

enum ReachabilityFlags : uint32_t {
    kReachabilityFlagsTransientConnection = 1u << 0,
    kReachabilityFlagsReachable = 1u << 1,
    kReachabilityFlagsConnectionRequired = 1u << 2,
    kReachabilityFlagsIsDirect = 1u << 17,
};

class Reachability {
public:
    // Only the IPv4 zero address (the network as a whole) can be asked about: null for any other.
    static std::unique_ptr<Reachability> createWithAddress(const sockaddr* address);

    // False when the interface list cannot be read.
    [[nodiscard]] bool getFlags(uint32_t* flags) const;

private:
    Reachability() = default;
};

} // namespace net
