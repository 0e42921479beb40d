#pragma once
// Client addresses as the transfer servers count and compare them.

#include <boost/asio/ip/address.hpp>

// An IPv4 client reached through an IPv6 socket ("::ffff:10.0.0.2") as its plain IPv4
// address, so that it counts and compares as the same client whichever socket it came by.
boost::asio::ip::address plainAddress(const boost::asio::ip::address& address);
