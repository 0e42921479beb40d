#pragma once
// The listening socket of a transfer server: accepts connections within the limits of the
// server's ConnectionGate, answers a newcomer that finds no room with the server's "full"
// reply and closes it, and after a failed accept (out of descriptors, most likely) tries again
// after a pause rather than spin. Lives on the thread of its io_context.

#include "network/UI/ConnectionGate.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

class GatedListener {
public:
    static constexpr std::chrono::milliseconds kAcceptRetryDelay { 100 };

    // Serves an admitted socket from the client `address` (IPv4 clients as plain IPv4) under
    // the gate's `id`, and returns what closes that connection when the gate needs its place.
    using Admit = std::function<ConnectionGate::Evict(
        boost::asio::ip::tcp::socket socket, ConnectionGate::Id id, const std::string& address)>;

    // `name` starts the log lines ("FTP", "HTTP"); `fullReply` is sent whole to a client
    // turned away.
    GatedListener(
        boost::asio::io_context& io, ConnectionGate& gate, std::string name, std::string fullReply, Admit admit);
    GatedListener(const GatedListener&) = delete;
    GatedListener& operator=(const GatedListener&) = delete;

    // Listens on `port` (0: a free one) of `address`, a second server on a port in use failing
    // rather than sharing it; false with `error` set.
    [[nodiscard]] bool listen(const std::string& address, uint16_t port, std::string* error);
    uint16_t port() const;
    // Accepts until close().
    void acceptNext();
    void close();

private:
    void admit(boost::asio::ip::tcp::socket socket);

    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::steady_timer retry_;
    ConnectionGate& gate_;
    const std::string name_;
    const std::string fullReply_;
    const Admit admit_;
};
