#pragma once
// One client connection of the upload server: reads each request head within its limits,
// checks where it comes from, answers from UploadConnection (pages and files built on a
// worker thread), streams an upload's body through the multipart reader, and closes a
// connection that stalls. Lives on the server's event-loop thread; nothing here is touched
// from any other, except the worker's result, which is posted back.

#include "network/UI/ConnectionGate.h"
#include "network/UI/HTTPServer.h"
#include "network/UI/MultipartReader.h"
#include "network/UI/UploadConnection.h"

#include <boost/asio.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class HttpConnection;

// What the connections of one running server share; event-loop thread only, except `workers`
// and the read-only fields.
struct HttpServerContext {
    HttpServerContext(const HttpLimits& limits, std::string documentRoot);

    boost::asio::io_context io;
    boost::asio::thread_pool workers;
    // Read-only while running.
    const HttpLimits limits;
    const std::string documentRoot;
    uint16_t port = 0;
    std::vector<std::string> ownNames; // the names a Host header may give besides an address
    // Event-loop thread only.
    ConnectionGate gate;
    std::map<ConnectionGate::Id, std::weak_ptr<HttpConnection>> connections;
    std::map<std::string, size_t> uploadsFrom; // uploads under way per client address
};

class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
public:
    // Bytes read and written per step of a body or a file.
    static constexpr size_t kBlockSize = 256 * 1024;
    // Bytes of a directory page made per step: what one connection holds of a page at a time.
    static constexpr size_t kPagePieceSize = 32 * 1024;
    // What is read and dropped after a refused request before the connection closes, so that
    // the client sees the answer rather than a reset.
    static constexpr size_t kLingerBytes = 1024 * 1024;
    static constexpr size_t kLingerBlockSize = 64 * 1024;

    HttpConnection(
        boost::asio::ip::tcp::socket socket, HttpServerContext& server, ConnectionGate::Id id, std::string peerAddress);
    ~HttpConnection();
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    void start();
    // Closes at once; a request under way is dropped. Idempotent.
    void close();
    // Closes to give the connection's place to a new client.
    void makeRoom();

private:
    using Request = boost::beast::http::request_parser<boost::beast::http::buffer_body>;

    void readHead();
    void headRead(const boost::system::error_code& error);
    void route(const std::string& method, const std::string& path);
    void startUpload(const std::string& boundary);
    void readBody();
    void bodyRead(const boost::system::error_code& error);
    void readKnownLength();
    // Counts body bytes that arrived and moves the upload's deadline on.
    void bodyArrived(size_t bytes);
    // The upload must bring its next byte within the idle time and keep its least pace.
    void keepPace();
    double paceDeadline() const;
    // Bytes a second of an upload that has brought nothing for a while; nothing while it moves.
    std::optional<double> stalledPace() const;
    void bodyRejected();
    void finishUpload(bool complete);
    void releaseUploadPlace();

    // Sends a reply to the request whose head was read; the connection stays open for the
    // next request only with `keepAlive`.
    void respond(UploadResponse response, bool keepAlive);
    void refuse(int status, const std::string& text);
    enum class Body { Inline, File, Page };
    void writeHead(std::shared_ptr<std::string> head, bool keepAlive, Body body);
    void sendFilePiece(bool keepAlive);
    // A page goes out a piece at a time: the next is made on a worker thread once the socket
    // has taken the last, so that a slow reader holds one piece, not the page.
    void makePagePiece(bool keepAlive);
    void sendPagePiece(bool keepAlive);
    void requestDone(bool keepAlive);
    void lingerThenClose();
    void discardInput();

    // Closes the connection when `timeout` passes on the toolkit's clock before the next call.
    void closeAfter(std::chrono::milliseconds timeout);
    // The same at a time of the toolkit's clock, in seconds.
    void closeAt(double deadline);
    // Looks at the deadline when it is due, or after `longest` seconds if that is sooner.
    void armDeadline(double longest = std::numeric_limits<double>::infinity());
    void deadlinePassed();

    boost::asio::ip::tcp::socket socket_;
    boost::asio::steady_timer deadline_;
    double deadlineAt_ = 0; // toolkit clock, seconds
    double checkAt_ = 0; // when the armed timer looks at the deadline next
    bool deadlineArmed_ = false;
    HttpServerContext& server_;
    const ConnectionGate::Id id_;
    const std::string peerAddress_;
    std::string localAddress_;
    bool closed_ = false;

    boost::beast::flat_buffer buffer_;
    std::optional<Request> request_;
    bool headOnly_ = false; // HEAD: the reply's head without its body
    std::string host_;

    // Upload under way.
    std::unique_ptr<UploadConnection> upload_;
    std::unique_ptr<MultipartReader> reader_;
    std::vector<char> block_; // body blocks; input dropped while lingering
    uint64_t bodyLeft_ = 0; // of a body of known length
    uint64_t bodyReceived_ = 0;
    double bodyStartedAt_ = 0; // toolkit clock, seconds
    double lastBodyByteAt_ = 0;
    bool holdsUploadPlace_ = false; // counted in the server's uploadsFrom
    size_t lingered_ = 0;

    // Page being sent: the piece under way, framed as an HTTP/1.1 chunk when `chunked_`.
    std::shared_ptr<StreamedText> page_;
    bool chunked_ = false;
    bool pageEnded_ = false; // the piece under way is the last
    std::string piece_;
    size_t pieceSent_ = 0;

    // File being sent.
    std::shared_ptr<foundation::FileDescriptor> file_;
    uint64_t fileOffset_ = 0;
    uint64_t fileEnd_ = 0;
};
