/*
 * Unwraps IPv4-mapped IPv6 addresses; plain IPv4 and other IPv6 addresses pass through unchanged.
 */
#include "network/UI/PlainAddress.h"

namespace ip = boost::asio::ip;

ip::address plainAddress(const ip::address& address)
{
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return ip::make_address_v4(ip::v4_mapped, address.to_v6());
    return address;
}
