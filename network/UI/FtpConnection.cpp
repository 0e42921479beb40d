/*
 * Runs the control connection as a loop of asynchronous reads and writes. start() greets the
 * client and calls pump(), which serves the complete lines in inbuf_ and starts a read when none
 * is left; the read's handler calls pump() again. Replies queue in replies_ and go out one at a
 * time through writeNextReply(), which restarts pump() when a full queue drains. closing_, paused_
 * and closeAfterReplies_ decide whether handlers carry on, wait or close the connection.
 */
#include "network/UI/FtpConnection.h"

#include "network/UI/FtpServer.h"
#include "network/UI/PlainAddress.h"
#include "platform/foundation/SystemLog.h"

#include <boost/asio/write.hpp>

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

namespace {

constexpr size_t kReadPiece = 4096;

} // namespace

FtpConnection::FtpConnection(tcp::socket socket, FtpServer& server, ConnectionGate::Id gateId)
    : connectionSocket_(std::move(socket))
    , server_(server)
    , gateId_(gateId)
    , session_(connectionSocket_.get_executor())
    , dataSetup_(connectionSocket_.get_executor())
{
    error_code error;
    auto remote = connectionSocket_.remote_endpoint(error);
    if (!error)
        peerAddress_ = plainAddress(remote.address());
    auto local = connectionSocket_.local_endpoint(error);
    if (!error)
        localAddress_ = plainAddress(local.address());
    currentDir_ = server_.baseDir();
}

FtpConnection::~FtpConnection()
{
    closeAll();
}

void FtpConnection::start()
{
    sendMessage("220 Tarnwell server ready.");
    // A connection that never logs in must not hold its place for ever.
    session_.start(server_.limits().loginTimeout, [weak = weak_from_this()] {
        // The weak pointer keeps the connection's own timer from holding it alive; a connection
        // already gone is simply skipped.
        auto self = weak.lock();
        if (!self || self->closing_ || self->loggedIn_)
            return;
        foundation::NSLog("FTP: a connection that did not log in was closed");
        self->closeAfterReply("421 Login timed out.");
    });
    pump();
}

void FtpConnection::watchIdle()
{
    session_.start(server_.limits().idleTimeout, [weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self || self->closing_)
            return;
        if (self->closeAfterReplies_) {
            // Its last reply has not gone out in all that time: the client no longer reads.
            self->server_.closeConnection(self);
            return;
        }
        // The timer starts over for a whole idle timeout, so a session is not closed right after a
        // long transfer ends.
        if (self->transferActive_ || self->queuedTransfer_ || self->paused_) {
            self->watchIdle();
            return;
        }
        foundation::NSLog("FTP: closed a session idle for %lld ms",
            static_cast<long long>(self->server_.limits().idleTimeout.count()));
        // A reply still being written after the idle timeout would hold up the 421 behind it, so
        // the connection closes without one.
        if (self->writing_)
            self->server_.closeConnection(self);
        else
            self->closeAfterReply("421 Timeout.");
    });
}

void FtpConnection::closeAfterReply(const std::string& reply)
{
    // The reply is queued before the flag is set; when the queue runs empty, writeNextReply() sees
    // the flag and closes.
    sendMessage(reply);
    closeAfterReplies_ = true;
    paused_ = true; // nothing after this is served
    if (!writing_)
        server_.closeConnection(shared_from_this());
}

void FtpConnection::closeAll()
{
    // Set first, so that read and write handlers that run after the sockets close return at once.
    // The destructor comes here too, where shared_from_this() cannot be used.
    closing_ = true;
    dropDataConnection();
    error_code ignored;
    connectionSocket_.close(ignored);
    session_.stop();
    currentUpload_.reset();
    replies_.clear();
}

void FtpConnection::pump()
{
    while (!closing_ && !paused_) {
        // A client that sends without reading its replies waits until they have gone out.
        if (replies_.size() >= kMaxPendingReplies)
            return;
        size_t end = inbuf_.find("\r\n");
        if (end == std::string::npos) {
            // pump() is also called when replies drain, while a read may still be waiting; the
            // check keeps it to one read at a time, as they share readBuffer_.
            if (!reading_)
                startRead();
            return;
        }
        std::string line = inbuf_.substr(0, end);
        inbuf_.erase(0, end + 2);
        // What stands before this CR LF is the tail of a line already answered with 500, so it is
        // dropped and normal service resumes.
        if (discardingLongLine_) {
            discardingLongLine_ = false;
            continue;
        }
        processDataRead(line);
    }
}

void FtpConnection::startRead()
{
    reading_ = true;
    readBuffer_.resize(kReadPiece);
    // Holding self keeps the connection and readBuffer_ alive until the handler has run.
    connectionSocket_.async_read_some(
        asio::buffer(readBuffer_), [self = shared_from_this()](const error_code& error, size_t received) {
            self->reading_ = false;
            if (self->closing_)
                return;
            if (error) {
                // The peer stopped sending: whatever it left without CR LF is not a command.
                // Replies still on their way go out first, unless the connection itself broke.
                if (error == asio::error::eof && self->writing_) {
                    self->paused_ = true;
                    self->closeAfterReplies_ = true;
                } else {
                    self->server_.closeConnection(self);
                }
                return;
            }
            self->inbuf_.append(self->readBuffer_.data(), received);
            // A line longer than the limit is answered once and skipped up to its end.
            if (self->inbuf_.size() > kMaxLineLength && self->inbuf_.find("\r\n") == std::string::npos) {
                // Later pieces of the same long line arrive with the flag already set and get no
                // second reply.
                if (!self->discardingLongLine_)
                    self->sendMessage("500 Command line too long.");
                self->discardingLongLine_ = true;
                // Keep a trailing CR: it may start the line's CR LF.
                bool trailingCR = self->inbuf_.back() == '\r';
                // If the next read begins with "\n", the kept "\r" completes the pair, and pump()
                // discards the empty rest and ends the skipping.
                self->inbuf_.assign(trailingCR ? "\r" : "");
            }
            self->pump();
        });
}

void FtpConnection::sendMessage(const std::string& reply)
{
    if (closing_)
        return;
    // Adding to the end of a deque leaves its other elements in place, so the reply that
    // async_write() is reading stays valid.
    replies_.push_back(reply + "\r\n");
    if (!writing_)
        writeNextReply();
}

void FtpConnection::writeNextReply()
{
    if (replies_.empty()) {
        writing_ = false;
        if (closeAfterReplies_)
            server_.closeConnection(shared_from_this());
        return;
    }
    writing_ = true;
    asio::async_write(connectionSocket_, asio::buffer(replies_.front()),
        [self = shared_from_this()](const error_code& error, size_t) {
            if (self->closing_)
                return;
            if (error) {
                self->server_.closeConnection(self);
                return;
            }
            // Removed only now because the write used the string's own memory.
            self->replies_.pop_front();
            self->writeNextReply();
            // True just when the queue falls from 64 to 63, the point below which pump() serves
            // commands again; at other lengths it was not stopped by the queue.
            if (self->replies_.size() + 1 == kMaxPendingReplies)
                self->pump();
        });
}
