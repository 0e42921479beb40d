#pragma once
// One FTP data transfer on a connected data socket: a listing or a stored file going out, an
// uploaded file coming in. Files are streamed in bounded pieces (sendfile where the kernel
// offers it), so a 4 GiB file needs no more memory than a small one. Lives on the server's
// thread; nothing here is touched from any other.

#include "network/UI/ClockDeadline.h"
#include "network/UI/StreamedText.h"
#include "platform/foundation/FileDescriptor.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/thread_pool.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ReplacingFile;

class FtpDataConnection : public std::enable_shared_from_this<FtpDataConnection> {
public:
    // Informational, as the log on closing reports it.
    enum ConnectionState { kClientSending = 0, kServerSending = 1, kIdle = 2, kDataReceived = 3 };
    enum class Result {
        Complete, // every byte went out, or the peer ended an upload
        PeerAborted, // the peer reset or closed the connection before the end
        LocalError, // reading or writing the file failed
        Stalled, // nothing moved for the data timeout
        DiskFull, // an upload would have left less than the disk reserve free
    };
    using Completion = std::function<void(Result)>;

    // Bytes handed to the kernel per turn, and the upload buffer: the bound on memory per transfer.
    static constexpr size_t kChunkSize = 256 * 1024;
    // Bytes of a listing made per step.
    static constexpr size_t kTextPieceSize = 64 * 1024;

    // A transfer on which nothing moves for `stallTimeout` (toolkit clock) ends as Stalled.
    FtpDataConnection(boost::asio::ip::tcp::socket socket, std::chrono::milliseconds stallTimeout);
    ~FtpDataConnection();
    FtpDataConnection(const FtpDataConnection&) = delete;
    FtpDataConnection& operator=(const FtpDataConnection&) = delete;

    // Sends `text` a piece at a time, each made on one of `makers` once the socket has taken the
    // last, then closes the connection and reports.
    void writeText(std::shared_ptr<StreamedText> text, boost::asio::thread_pool& makers, Completion done);
    // Sends `size` bytes of `file` from its start, then closes the connection and reports.
    void writeFile(foundation::FileDescriptor file, uint64_t size, Completion done);
    // Writes whatever arrives into `file` until the peer ends the connection, then reports.
    // The file stays with the caller, who keeps it until the report.
    void readIntoFile(ReplacingFile& file, Completion done);

    // Disconnects at once; a transfer under way is dropped without a report.
    void closeConnection();

    int connectionState() const { return connectionState_; }
    void setConnectionState(int state) { connectionState_ = state; }
    uint64_t bytesTransferred() const { return bytes_; }

private:
    void makeTextPiece();
    void sendNextFilePiece();
    void sendFileByCopy();
    void receiveNextPiece();
    // Starts the stall timeout; every piece that moves sets it back.
    void watchForStall();
    void moved(size_t bytes);
    void finish(Result result);

    boost::asio::ip::tcp::socket dataSocket_;
    const std::chrono::milliseconds stallTimeout_;
    ClockDeadline stall_;
    int connectionState_ = kIdle;
    Completion done_;
    std::shared_ptr<StreamedText> source_;
    boost::asio::thread_pool* makers_ = nullptr;
    std::string text_; // the piece of `source_` being sent
    foundation::FileDescriptor file_;
    ReplacingFile* target_ = nullptr;
    uint64_t fileSize_ = 0;
    uint64_t bytes_ = 0;
    std::vector<char> buffer_;
};
