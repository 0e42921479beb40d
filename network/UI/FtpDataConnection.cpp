/*
 * Carries one transfer over a connected data socket. writeText, writeFile or readIntoFile stores
 * the completion in done_, starts the stall deadline and begins a chain of asynchronous steps, in
 * which a new piece starts after the last one has moved. Progress passes through moved, which
 * counts the bytes and sets the deadline back; outcomes pass through finish, which releases
 * everything and reports once. A non-empty done_ means a transfer is running, so handlers that
 * arrive late test it and do nothing. closeConnection empties it first and thereby ends a transfer
 * silently.
 */
#include "network/UI/FtpDataConnection.h"

#include "network/UI/ReplacingFile.h"
#include "platform/foundation/SystemLog.h"

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>

#include <cerrno>
#include <sys/sendfile.h>
#include <unistd.h>

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

namespace {

// sendfile touches both the file and the socket, and errno alone tells which side failed. These
// four values belong to the socket; the caller reports the others as a local error.
bool isPeerGone(int error)
{
    return error == EPIPE || error == ECONNRESET || error == ENOTCONN || error == ESHUTDOWN;
}

} // namespace

// stall_ takes its executor from dataSocket_, so dataSocket_ has to stay declared before it in the
// class: members are built in declaration order.
FtpDataConnection::FtpDataConnection(tcp::socket socket, std::chrono::milliseconds stallTimeout)
    : dataSocket_(std::move(socket))
    , stallTimeout_(stallTimeout)
    , stall_(dataSocket_.get_executor())
{
}

FtpDataConnection::~FtpDataConnection()
{
    error_code ignored;
    dataSocket_.close(ignored);
}

void FtpDataConnection::writeText(std::shared_ptr<StreamedText> text, asio::thread_pool& makers, Completion done)
{
    connectionState_ = kServerSending;
    done_ = std::move(done);
    source_ = std::move(text);
    makers_ = &makers;
    watchForStall();
    makeTextPiece();
}

// One round trip per piece: the text is made on the pool, then sent from the socket's executor,
// and the write handler asks for the next piece. At most one piece is therefore in memory. The
// pool task holds its own copy of the source pointer, because finish or closeConnection may reset
// source_ meanwhile.
void FtpDataConnection::makeTextPiece()
{
    asio::post(*makers_, [self = shared_from_this(), source = source_] {
        auto piece = std::make_shared<std::string>();
        const bool more = source->appendNext(*piece, kTextPieceSize);
        // Back to the socket's executor before done_, text_ or the socket is touched; the pool
        // thread works on nothing but the source and its own string.
        asio::post(self->dataSocket_.get_executor(), [self, piece, more] {
            if (!self->done_)
                return;
            // async_write does not copy the bytes, so they have to live in a member until its
            // handler runs.
            self->text_ = std::move(*piece);
            asio::async_write(
                self->dataSocket_, asio::buffer(self->text_), [self, more](const error_code& error, size_t written) {
                    if (!self->done_)
                        return;
                    self->moved(written);
                    if (error)
                        self->finish(Result::PeerAborted);
                    else if (more)
                        self->makeTextPiece();
                    else
                        self->finish(Result::Complete);
                });
        });
    });
}

void FtpDataConnection::writeFile(foundation::FileDescriptor file, uint64_t size, Completion done)
{
    connectionState_ = kServerSending;
    done_ = std::move(done);
    file_ = std::move(file);
    fileSize_ = size;
    watchForStall();
    error_code error;
    // Without this sendfile could block the whole thread on a full socket buffer instead of
    // returning EAGAIN.
    dataSocket_.native_non_blocking(true, error);
    if (error) {
        finish(Result::PeerAborted);
        return;
    }
    sendNextFilePiece();
}

// sendfile moves the bytes from the page cache to the socket without a user-space copy; it
// sends what the socket buffer takes, and the rest waits until the socket is writable again.
void FtpDataConnection::sendNextFilePiece()
{
    if (!done_)
        return;
    size_t sentThisTurn = 0;
    while (bytes_ < fileSize_) {
        // sendfile gets a copy of the position and leaves the descriptor's own offset alone, so
        // bytes_ is the one record of how far the file has gone. A 600 KiB file is asked for as
        // 256, 256 and 88 KiB if the socket takes each request whole; after a short send the next
        // request starts where it stopped.
        off_t offset = static_cast<off_t>(bytes_);
        size_t want = static_cast<size_t>(std::min<uint64_t>(fileSize_ - bytes_, kChunkSize));
        ssize_t n = ::sendfile(dataSocket_.native_handle(), file_.get(), &offset, want);
        if (n > 0) {
            moved(static_cast<size_t>(n));
            sentThisTurn += static_cast<size_t>(n);
            // Other connections get their turn between large pieces.
            if (sentThisTurn >= 4 * kChunkSize && bytes_ < fileSize_) {
                asio::post(dataSocket_.get_executor(), [self = shared_from_this()] { self->sendNextFilePiece(); });
                return;
            }
            continue;
        }
        if (n == 0) {
            // The file became shorter than it was when the transfer began.
            finish(Result::LocalError);
            return;
        }
        if (errno == EINTR)
            continue;
        // The socket buffer is full. If the socket is closed during the wait, the handler gets an
        // error, and finish ignores it when the transfer has already ended.
        if (errno == EAGAIN) {
            dataSocket_.async_wait(tcp::socket::wait_write, [self = shared_from_this()](const error_code& error) {
                if (error)
                    self->finish(Result::PeerAborted);
                else
                    self->sendNextFilePiece();
            });
            return;
        }
        // Falling back is limited to the very start, where these errors mean that sendfile does
        // not work for this file or system. Once bytes have moved, the same errors count as a
        // failure.
        if ((errno == EINVAL || errno == ENOSYS) && bytes_ == 0) {
            sendFileByCopy();
            return;
        }
        finish(isPeerGone(errno) ? Result::PeerAborted : Result::LocalError);
        return;
    }
    finish(Result::Complete);
}

// For files that sendfile cannot read: one bounded buffer, read and written in turn.
void FtpDataConnection::sendFileByCopy()
{
    if (!done_)
        return;
    if (bytes_ >= fileSize_) {
        finish(Result::Complete);
        return;
    }
    buffer_.resize(kChunkSize);
    size_t want = static_cast<size_t>(std::min<uint64_t>(fileSize_ - bytes_, buffer_.size()));
    ssize_t n;
    do {
        n = ::pread(file_.get(), buffer_.data(), want, static_cast<off_t>(bytes_));
    } while (n < 0 && errno == EINTR);
    // Zero means the file ended before fileSize_ bytes were read, which is as much a failure here
    // as a read error.
    if (n <= 0) {
        finish(Result::LocalError);
        return;
    }
    asio::async_write(dataSocket_, asio::buffer(buffer_.data(), static_cast<size_t>(n)),
        [self = shared_from_this()](const error_code& error, size_t written) {
            if (!self->done_)
                return;
            // Counted before the error is looked at, since a failed write may still have sent part
            // of the piece.
            self->moved(written);
            if (error)
                self->finish(Result::PeerAborted);
            else
                self->sendFileByCopy();
        });
}

void FtpDataConnection::readIntoFile(ReplacingFile& file, Completion done)
{
    connectionState_ = kClientSending;
    done_ = std::move(done);
    target_ = &file;
    buffer_.resize(kChunkSize);
    watchForStall();
    receiveNextPiece();
}

// Reads and file writes alternate: the next read starts after the received bytes were written, so
// the one buffer can be reused.
void FtpDataConnection::receiveNextPiece()
{
    dataSocket_.async_read_some(
        asio::buffer(buffer_), [self = shared_from_this()](const error_code& error, size_t received) {
            if (!self->done_)
                return;
            if (received > 0) {
                self->connectionState_ = kDataReceived;
                if (!self->target_->write(self->buffer_.data(), received)) {
                    const bool full = errno == ENOSPC || errno == EDQUOT;
                    foundation::NSLog("FDC: writing the received data failed (errno %d)", errno);
                    self->finish(full ? Result::DiskFull : Result::LocalError);
                    return;
                }
                self->moved(received);
            }
            // The upload carries no length of its own; the peer closing its side marks the end of
            // the file, so end of stream is success here.
            if (error == asio::error::eof) {
                self->finish(Result::Complete);
                return;
            }
            if (error) {
                self->finish(Result::PeerAborted);
                return;
            }
            self->receiveNextPiece();
        });
}

void FtpDataConnection::watchForStall()
{
    // The callback holds a plain this, so a waiting deadline does not by itself keep the
    // connection alive.
    stall_.start(stallTimeout_, [this] {
        foundation::NSLog("FDC: nothing moved on the data connection for %lld s",
            static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(stallTimeout_).count()));
        finish(Result::Stalled);
    });
}

void FtpDataConnection::moved(size_t bytes)
{
    bytes_ += bytes;
    if (bytes > 0)
        stall_.moveOn();
}

// Single exit of a transfer that reports. The first call wins: a stall and a failing write may
// both arrive here, and the second finds done_ empty. The report comes last, when socket, file and
// buffers are already released, so the callback sees an idle connection.
void FtpDataConnection::finish(Result result)
{
    if (!done_)
        return;
    // The report may release the last owner; this call still has work to do.
    auto keepAlive = shared_from_this();
    Completion done = std::move(done_);
    // A moved-from std::function has no specified state, so it is emptied explicitly for the tests
    // of done_.
    done_ = nullptr;
    stall_.stop();
    target_ = nullptr;
    int state = connectionState_;
    connectionState_ = kIdle;
    if (result != Result::Complete)
        foundation::NSLog("FDC:willDisconnect (state %d)", state);
    // A sender closes gracefully so the peer reads every byte before the end of the stream.
    error_code ignored;
    dataSocket_.shutdown(tcp::socket::shutdown_both, ignored);
    dataSocket_.close(ignored);
    file_.close();
    buffer_.clear();
    buffer_.shrink_to_fit();
    source_.reset();
    text_.clear();
    if (done)
        done(result);
}

void FtpDataConnection::closeConnection()
{
    // Emptied before the socket closes: handlers of the cancelled operations still run later and
    // must find no transfer to report.
    done_ = nullptr;
    stall_.stop();
    target_ = nullptr;
    connectionState_ = kIdle;
    error_code ignored;
    dataSocket_.close(ignored);
    file_.close();
    source_.reset();
}
