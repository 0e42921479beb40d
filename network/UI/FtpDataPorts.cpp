/*
 * Sets up the data channel of an FTP session, either by listening for the client or by connecting
 * to it. Both ways end in becameDataConnection, which wraps the socket and starts a transfer that
 * was waiting for it. A channel is in one of three stages, held in dataListener_,
 * connectingSocket_ and dataConnection_, and a new setup first drops whatever is there.
 * dataGeneration_ rises with every drop, so that handlers of an abandoned attempt recognise
 * themselves as outdated. One deadline, dataSetup_, covers the time until a connection exists.
 */
#include "network/UI/FtpArguments.h"
#include "network/UI/FtpConnection.h"
#include "network/UI/FtpReplies.h"
#include "network/UI/FtpServer.h"
#include "network/UI/PlainAddress.h"
#include "platform/foundation/SystemLog.h"

#include <algorithm>
#include <cstdlib>
#include <sys/time.h>

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

// nrand48 yields a non-negative number; the remainder lies in 0 to 64511, so the port lies in 1024
// to 65535. A draw of 64511 gives 65535, and 64512 wraps to 1024. The state is seeded afresh from
// the clock at every call, so a retry normally draws another port.
uint16_t FtpConnection::choosePasvDataPort()
{
    struct timeval now;
    gettimeofday(&now, nullptr);
    auto seconds = static_cast<uint64_t>(now.tv_sec);
    // The same generator and seed as seed48 + lrand48, kept in our own state so that servers
    // on other threads do not share it.
    unsigned short state[3] = {
        static_cast<unsigned short>((seconds >> 16) & 0xffff),
        static_cast<unsigned short>(seconds & 0xffff),
        static_cast<unsigned short>(static_cast<uint64_t>(now.tv_usec) & 0xffff),
    };
    long draw = nrand48(state);
    return static_cast<uint16_t>(draw % 64512 + 1024);
}

bool FtpConnection::hasDataChannel() const
{
    return dataListener_ || connectingSocket_ || dataConnection_;
}

void FtpConnection::dropDataConnection()
{
    // Closing a socket cannot recall a handler that is already queued. Such a handler compares the
    // generation it captured with this one and returns.
    ++dataGeneration_;
    error_code ignored;
    dataSetup_.stop();
    if (dataListener_) {
        dataListener_->close(ignored);
        dataListener_.reset();
    }
    if (connectingSocket_) {
        connectingSocket_->close(ignored);
        connectingSocket_.reset();
    }
    if (dataConnection_) {
        dataConnection_->closeConnection();
        dataConnection_.reset();
    }
    // closeConnection drops a transfer without a report, so the client is told here. A transfer
    // still waiting for its connection gets the same answer, and with neither there is no reply at
    // all.
    if (transferActive_ || queuedTransfer_) {
        transferActive_ = false;
        queuedTransfer_.reset();
        currentUpload_.reset();
        sendMessage(ftp::reply::kTransferAborted);
    }
}

void FtpConnection::openPassiveSocket(bool extended)
{
    dropDataConnection();
    transferMode_ = extended ? 1 : 0;
    if (!localAddress_.is_v4() && !extended) {
        // The reply of PASV can only name an IPv4 address.
        sendMessage(ftp::reply::kCannotOpenData);
        return;
    }
    // The acceptor is reused for all attempts, which is why a failed one closes it: opening an
    // acceptor that is still open is an error.
    auto listener = std::make_unique<tcp::acceptor>(connectionSocket_.get_executor());
    bool listening = false;
    for (int attempt = 0; attempt < kPassivePortAttempts && !listening; ++attempt) {
        error_code error;
        uint16_t port = choosePasvDataPort();
        tcp::endpoint endpoint(localAddress_, port);
        listener->open(endpoint.protocol(), error);
        // Earlier transfers on this port may linger in TIME_WAIT; that must not keep it taken.
        if (!error)
            listener->set_option(tcp::acceptor::reuse_address(true), error);
        if (!error)
            listener->bind(endpoint, error);
        if (!error)
            listener->listen(1, error);
        if (error) {
            foundation::NSLog("-- %s", error.message().c_str());
            listener->close(error);
            continue;
        }
        listening = true;
        dataPort_ = port;
    }
    if (!listening) {
        sendMessage(ftp::reply::kCannotOpenData);
        return;
    }
    // The socket is already listening when the reply names the port, so a client that connects at
    // once waits in the backlog until acceptPassive takes it.
    dataListener_ = std::move(listener);
    watchDataSetup();
    // The extended reply names just the port; the client uses the address it already talks to.
    if (extended) {
        sendMessage("229 Entering Extended Passive Mode (|||" + std::to_string(dataPort_) + "|)");
    } else {
        std::string address = localAddress_.to_string();
        std::replace(address.begin(), address.end(), '.', ',');
        sendMessage("227 Entering Passive Mode (" + address + "," + std::to_string(dataPort_ >> 8) + ","
            + std::to_string(dataPort_ & 0xff) + ")");
    }
    acceptPassive();
}

// One connection is taken, and only from the address the commands come from; others are
// turned away and the listener keeps waiting.
void FtpConnection::acceptPassive()
{
    unsigned generation = dataGeneration_;
    dataListener_->async_accept([self = shared_from_this(), generation](const error_code& error, tcp::socket socket) {
        // The listener is tested as well as the generation, because abandonPassiveListener resets
        // it without raising the generation. Its cancelled accept would otherwise get past this
        // line and use a null listener.
        if (self->closing_ || generation != self->dataGeneration_ || !self->dataListener_)
            return;
        if (error) {
            foundation::NSLog("-- %s", error.message().c_str());
            self->abandonPassiveListener();
            return;
        }
        error_code peerError;
        auto peer = socket.remote_endpoint(peerError);
        if (peerError || plainAddress(peer.address()) != self->peerAddress_) {
            foundation::NSLog("FTP: refused a data connection from another address");
            socket.close(peerError);
            // The setup deadline keeps running from the start of listening, so refused connections
            // do not prolong the wait.
            self->acceptPassive();
            return;
        }
        error_code ignored;
        // Closed before the socket is handed on: one passive command yields one data connection.
        self->dataListener_->close(ignored);
        self->dataListener_.reset();
        self->becameDataConnection(std::move(socket));
    });
}

void FtpConnection::abandonPassiveListener()
{
    // No data connection will come: a transfer waiting for one is told so, and its file goes.
    dataSetup_.stop();
    error_code ignored;
    dataListener_->close(ignored);
    dataListener_.reset();
    // Without a queued transfer the client gets no message, since the passive command itself has
    // been answered already.
    if (queuedTransfer_) {
        queuedTransfer_.reset();
        currentUpload_.reset();
        sendMessage(ftp::reply::kCannotOpenData);
    }
}

// The deadline holds a weak pointer, so it does not keep a finished session alive. In the passive
// case it gives up the listener; in the active case it merely closes the socket, which makes the
// pending connect fail.
void FtpConnection::watchDataSetup()
{
    dataSetup_.start(server_.limits().dataConnectTimeout, [weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self || self->closing_)
            return;
        foundation::NSLog("FTP: no data connection came within %lld ms",
            static_cast<long long>(self->server_.limits().dataConnectTimeout.count()));
        if (self->dataListener_) {
            self->abandonPassiveListener();
        } else if (self->connectingSocket_) {
            // The connect's own handler answers and serves the next command.
            error_code ignored;
            self->connectingSocket_->close(ignored);
        }
    });
}

// Takes nothing but the port from the client's argument and connects to peerAddress_, the address
// the commands come from. Without a port it answers and leaves an existing data connection
// untouched.
void FtpConnection::openActiveSocket(std::optional<uint16_t> port, int mode, const std::string& successReply)
{
    if (!port) {
        sendMessage(ftp::reply::kMissingArgument);
        return;
    }
    transferMode_ = mode;
    dropDataConnection();
    dataPort_ = *port;
    connectingSocket_ = std::make_unique<tcp::socket>(connectionSocket_.get_executor());
    // Read after dropDataConnection, which has just raised it; an earlier value would make this
    // connect look outdated.
    unsigned generation = dataGeneration_;
    // The next command waits for the outcome, so its reply follows this one.
    paused_ = true;
    watchDataSetup();
    connectingSocket_->async_connect(tcp::endpoint(peerAddress_, *port),
        [self = shared_from_this(), generation, successReply](const error_code& error) {
            if (self->closing_ || generation != self->dataGeneration_)
                return;
            self->paused_ = false;
            // Moving the socket out empties the member, so after a failure hasDataChannel no
            // longer counts this attempt.
            auto socket = std::move(self->connectingSocket_);
            if (error) {
                foundation::NSLog("-- %s", error.message().c_str());
                self->sendMessage(ftp::reply::kCannotOpenData);
            } else {
                self->becameDataConnection(std::move(*socket));
                self->sendMessage(successReply);
            }
            self->pump();
        });
}

// Common end of the passive and active ways. The setup deadline stops here, and from now on the
// data timeout given to the connection limits how long a transfer may stand still.
void FtpConnection::becameDataConnection(tcp::socket socket)
{
    dataSetup_.stop();
    dataConnection_ = std::make_shared<FtpDataConnection>(std::move(socket), server_.limits().dataTimeout);
    startPendingTransfer();
}

void FtpConnection::doPasvArguments(const std::vector<std::string>&)
{
    openPassiveSocket(false);
}

void FtpConnection::doEpsvArguments(const std::vector<std::string>&)
{
    openPassiveSocket(true);
}

// The active commands differ in how the port is parsed, in the reply and in the mode number: 2
// here, 4 for EPRT and 3 for LPRT, beside 0 and 1 set by openPassiveSocket.
void FtpConnection::doPortArguments(const std::vector<std::string>& words)
{
    openActiveSocket(ftp::portOfPortArgument(words), 2, "200 PORT command successful.");
}

void FtpConnection::doEprtArguments(const std::vector<std::string>& words)
{
    openActiveSocket(ftp::portOfEprtArgument(words), 4, "200 EPRT command successful.");
}

void FtpConnection::doLprtArguments(const std::vector<std::string>& words)
{
    openActiveSocket(ftp::portOfLprtArgument(words), 3,
        "228 Entering Long Passive Mode \t(af, hal, h1, h2, h3,..., pal, p1, p2...)");
}
