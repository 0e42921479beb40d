/*
 * Runs an accept loop as Asio callbacks on one io_context: listen() has to succeed before
 * acceptNext(), and a finished accept passes its socket to admit() before starting the next, so
 * one accept is pending at a time. admit() asks the gate for a place under the peer's address,
 * then gives socket and id to the owner's callback or turns the client away. The callbacks hold a
 * plain this, so the listener must outlive them; close() ends both the accept and the retry wait.
 */
#include "network/UI/GatedListener.h"

#include "network/UI/PlainAddress.h"
#include "platform/foundation/SystemLog.h"

#include <boost/asio/write.hpp>

#include <memory>
#include <optional>

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

GatedListener::GatedListener(
    asio::io_context& io, ConnectionGate& gate, std::string name, std::string fullReply, Admit admit)
    : acceptor_(io)
    , retry_(io)
    , gate_(gate)
    , name_(std::move(name))
    , fullReply_(std::move(fullReply))
    , admit_(std::move(admit))
{
}

bool GatedListener::listen(const std::string& address, uint16_t port, std::string* error)
{
    auto fail = [&](const std::string& text) {
        if (error)
            *error = text;
        return false;
    };
    error_code code;
    const asio::ip::address ip = asio::ip::make_address(address, code);
    if (code)
        return fail("bad listening address " + address);
    const tcp::endpoint endpoint(ip, port);
    // Each step runs only if the one before it succeeded, so code still holds the first failure
    // when the message is built.
    acceptor_.open(endpoint.protocol(), code);
    // Address reuse only, so that connections of an earlier run in TIME_WAIT do not keep the port.
    if (!code)
        acceptor_.set_option(tcp::acceptor::reuse_address(true), code);
    if (!code)
        acceptor_.bind(endpoint, code);
    if (!code)
        acceptor_.listen(asio::socket_base::max_listen_connections, code);
    if (code) {
        error_code ignored;
        acceptor_.close(ignored);
        return fail("cannot listen on " + address + " port " + std::to_string(port) + ": " + code.message());
    }
    return true;
}

uint16_t GatedListener::port() const
{
    // Without a bound socket the endpoint is a default one, and the port reads 0.
    error_code ignored;
    return acceptor_.local_endpoint(ignored).port();
}

void GatedListener::acceptNext()
{
    acceptor_.async_accept([this](const error_code& error, tcp::socket socket) {
        if (error == asio::error::operation_aborted || !acceptor_.is_open())
            return;
        if (error) {
            foundation::NSLog("%s: accept failed: %s", name_.c_str(), error.message().c_str());
            retry_.expires_after(kAcceptRetryDelay);
            // A wait that had expired just before close() cancelled it still arrives without an
            // error, hence the second test.
            retry_.async_wait([this](const error_code& waitError) {
                if (!waitError && acceptor_.is_open())
                    acceptNext();
            });
            return;
        }
        admit(std::move(socket));
        acceptNext();
    });
}

void GatedListener::close()
{
    error_code ignored;
    acceptor_.close(ignored);
    retry_.cancel();
}

void GatedListener::admit(tcp::socket socket)
{
    error_code error;
    // Fails when the client has already gone; the socket then closes on leaving scope, before a
    // place is taken.
    const tcp::endpoint peer = socket.remote_endpoint(error);
    if (error)
        return;
    const std::string address = plainAddress(peer.address()).to_string();
    // The gate may need the connection's place before the connection exists to say how.
    auto evict = std::make_shared<ConnectionGate::Evict>();
    std::optional<ConnectionGate::Id> id = gate_.admit(address, [evict] {
        if (*evict)
            (*evict)();
    });
    if (!id) {
        // Whatever the socket buffer takes at once: a client turned away gets no more of our time.
        socket.non_blocking(true, error);
        socket.write_some(asio::buffer(fullReply_), error);
        socket.close(error);
        return;
    }
    *evict = admit_(std::move(socket), *id, address);
}
