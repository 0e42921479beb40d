#pragma once
// The device's Wi-Fi address and whether the network can be reached, for the Wi-Fi transfer
// screen.

#include <string>

class NetworkController {
public:
    static constexpr const char* kNoAddress = "error";

    // The IPv4 address of the Wi-Fi interface ("en0") in dotted notation; the last one when it
    // has several; "error" when it has none or the interface list cannot be read.
    static std::string localWifiIPAddress();
    // Whether the network is reachable without first establishing a connection.
    static bool connectedToNetwork();
};
