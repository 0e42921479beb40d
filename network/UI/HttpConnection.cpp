/*
 * Serves one client socket as a chain of asynchronous steps on the server's loop: a head is read
 * and checked, route() chooses an upload or a response built on a worker, respond() writes it, and
 * requestDone() reads the next head or lingers and closes. Pending handlers share ownership of the
 * connection, while the deadline timer and the server's map hold weak pointers, so a connection
 * with nothing pending is destroyed. Workers post results back rather than change the connection's
 * fields. close() sets closed_, which later steps test before they go on.
 */
#include "network/UI/HttpConnection.h"

#include "network/UI/HttpRequestChecks.h"
#include "network/UI/PlainAddress.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/StringEncoding.h"
#include "platform/foundation/SystemLog.h"

#include <boost/beast/http/read.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <sys/sendfile.h>

namespace asio = boost::asio;
namespace http = boost::beast::http;
using asio::ip::tcp;
using boost::system::error_code;

namespace {

// A refused request's answer gets this long to reach the client before the connection closes.
constexpr std::chrono::milliseconds kLingerTimeout { 2000 };
// Bytes of a file sent in one turn before the other connections get theirs.
constexpr size_t kFileBytesPerTurn = 4 * HttpConnection::kBlockSize;
// How often a deadline is looked at while the toolkit's clock is stopped (by a test).
constexpr std::chrono::milliseconds kStoppedClockPoll { 20 };
// A chunk of size zero and an empty trailer, which end a chunked reply.
constexpr const char* kLastChunk = "0\r\n\r\n";

// Deadlines are kept as seconds on the toolkit's clock, in doubles, so the limits are converted
// here.
double seconds(std::chrono::milliseconds duration)
{
    return std::chrono::duration<double>(duration).count();
}

std::string statusLine(int status)
{
    return "HTTP/1.1 " + std::to_string(status) + " "
        + std::string(http::obsolete_reason(static_cast<http::status>(status))) + "\r\n";
}

// Content-Disposition for a download: a plain ASCII name for old clients and the exact
// UTF-8 name for the others.
std::string attachmentHeader(const std::string& name)
{
    std::string plain;
    // Works on bytes, not characters: "é.txt" in UTF-8 becomes "__.txt". Control characters would
    // break the header line, and a quote or a backslash the quoted name.
    for (unsigned char c : name)
        plain += (c < 0x20 || c >= 0x7f || c == '"' || c == '\\' || c == '%') ? '_' : static_cast<char>(c);
    return "Content-Disposition: attachment; filename=\"" + plain + "\"; filename*=UTF-8''"
        + UploadConnection::percentEncode(name) + "\r\n";
}

} // namespace

// With two workers, at most two responses or page pieces are made at once; further ones queue in
// the pool while the loop goes on serving.
HttpServerContext::HttpServerContext(const HttpLimits& limits, std::string root)
    : workers(2)
    , limits(limits)
    , documentRoot(std::move(root))
    , gate(limits.maxConnections, limits.maxConnectionsPerAddress)
{
}

// The buffer can hold the longest allowed head and one block more. The timer takes the socket's
// executor, so that its handler runs on the same loop as the reads and writes.
HttpConnection::HttpConnection(
    tcp::socket socket, HttpServerContext& server, ConnectionGate::Id id, std::string peerAddress)
    : socket_(std::move(socket))
    , deadline_(socket_.get_executor())
    , server_(server)
    , id_(id)
    , peerAddress_(std::move(peerAddress))
    , buffer_(server.limits.maxHeadBytes + kBlockSize)
{
    error_code error;
    // The address the client reached is one of the names that headRead() accepts in Host. It stays
    // empty if the socket cannot tell.
    tcp::endpoint local = socket_.local_endpoint(error);
    if (!error)
        localAddress_ = plainAddress(local.address()).to_string();
}

HttpConnection::~HttpConnection()
{
    close();
}

// Separate from the constructor because readHead() calls shared_from_this(), which needs a shared
// pointer that already owns the connection.
void HttpConnection::start()
{
    error_code ignored;
    // Each reply goes out at once instead of waiting for the client's acknowledgement.
    socket_.set_option(tcp::no_delay(true), ignored);
    readHead();
}

// Can be reached from a handler, the gate, stop() and the destructor; the flag is set first, so
// that the place in the gate and the upload count are given back once. Closing the socket makes
// pending operations finish with an error, and their handlers then find closed_ set.
void HttpConnection::close()
{
    if (closed_)
        return;
    closed_ = true;
    error_code ignored;
    socket_.close(ignored);
    deadline_.cancel();
    page_.reset();
    releaseUploadPlace();
    server_.gate.leave(id_);
    server_.connections.erase(id_);
}

void HttpConnection::makeRoom()
{
    if (upload_)
        foundation::NSLog("HTTP: closed a stalled upload to make room for a new client");
    close();
}

void HttpConnection::closeAfter(std::chrono::milliseconds timeout)
{
    closeAt(foundation::clockNow() + seconds(timeout));
}

void HttpConnection::closeAt(double deadline)
{
    // Say the timer looks at second 60 and arriving bytes move the deadline to 75: nothing is
    // re-armed, and at 60 deadlinePassed() waits the remaining 15. A deadline that moves earlier
    // than the next look, as for lingering, does re-arm it.
    deadlineAt_ = deadline;
    // A deadline that moves later is checked when the timer looks next, rather than re-arming
    // the timer for every piece that moves.
    if (deadlineArmed_ && checkAt_ <= deadlineAt_)
        return;
    armDeadline();
}

void HttpConnection::armDeadline(double longest)
{
    const double now = foundation::clockNow();
    // A deadline already past gives a wait of 0, so the handler runs on the loop soon rather than
    // from inside this call.
    double wait = std::min(std::max(0.0, deadlineAt_ - now), longest);
    // A stopped clock moves only by hand, and no timer hears of it: look again soon.
    if (foundation::isClockManual())
        wait = std::min(wait, seconds(kStoppedClockPoll));
    checkAt_ = now + wait;
    deadlineArmed_ = true;
    // Setting a new expiry cancels the wait before it, whose handler then leaves at
    // operation_aborted. One that was already queued as expired still runs, which does no harm
    // because deadlinePassed() compares the clock with the current deadline.
    deadline_.expires_after(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(wait)));
    // A weak pointer, so that a waiting timer does not keep a finished connection alive.
    deadline_.async_wait([weak = weak_from_this()](const error_code& error) {
        auto self = weak.lock();
        if (!self || error == asio::error::operation_aborted)
            return;
        self->deadlineArmed_ = false;
        if (!self->closed_)
            self->deadlinePassed();
    });
}

void HttpConnection::deadlinePassed()
{
    if (foundation::clockNow() < deadlineAt_) {
        armDeadline();
        return;
    }
    if (upload_) {
        // Body bytes that arrived while the loop was busy elsewhere came in time: they count
        // once read.
        error_code error;
        // Looks again after a short wait, which lets the pending read take the bytes and
        // bodyArrived() move the deadline.
        if (socket_.available(error) > 0 && !error) {
            armDeadline(seconds(kStoppedClockPoll));
            return;
        }
        // The deadline of an upload is the earlier of pace and idle time; if the pace still had
        // time left, it was the idle time that ran out.
        if (foundation::clockNow() >= paceDeadline())
            foundation::NSLog("HTTP: cut off an upload slower than %zu bytes a second", server_.limits.minUploadRate);
        else
            foundation::NSLog("HTTP: cut off an upload whose client stopped sending");
    }
    if (page_ || file_)
        foundation::NSLog("HTTP: closed a connection whose client stopped reading its reply");
    close();
}

// ---- Request head ----

void HttpConnection::readHead()
{
    if (closed_)
        return;
    // Between requests the connection counts as idle, so the gate may give its place to a
    // newcomer.
    server_.gate.setIdle(id_, true);
    // A parser serves a single message, so each request gets a new one. buffer_ is kept, as it may
    // already hold the start of the next request.
    request_.emplace();
    request_->header_limit(static_cast<std::uint32_t>(server_.limits.maxHeadBytes));
    // Beast's default limit would refuse large uploads; their size is judged in startUpload()
    // instead.
    request_->body_limit(boost::none);
    headOnly_ = false;
    host_.clear();
    // The whole head must arrive in time, however slowly its bytes trickle in.
    closeAfter(server_.limits.headTimeout);
    http::async_read_header(socket_, buffer_, *request_,
        [self = shared_from_this()](const error_code& error, size_t) { self->headRead(error); });
}

void HttpConnection::headRead(const error_code& error)
{
    if (closed_)
        return;
    if (error) {
        // A head that is too long gets 431 and one that does not parse gets 400. A client that
        // left, or a socket error, gets no answer, since nobody would read it.
        if (error == http::error::header_limit || error == http::error::buffer_overflow)
            refuse(431, "Request header fields too large");
        else if (error.category() == error_code(http::error::end_of_stream).category()
            && error != http::error::end_of_stream && error != http::error::partial_message)
            refuse(400, "Bad request");
        else
            close();
        return;
    }
    server_.gate.setIdle(id_, false);
    // Replaces the head's deadline, which would otherwise run on into the reply.
    closeAfter(server_.limits.idleTimeout);
    const auto& request = request_->get();
    if (static_cast<size_t>(std::distance(request.begin(), request.end())) > server_.limits.maxHeaderCount) {
        refuse(431, "Too many header fields");
        return;
    }
    host_ = std::string(request[http::field::host]);
    // Exactly one Host is accepted, and it must name this server. Otherwise a page whose own host
    // name resolves to this device could read replies as if they came from its own site. host_ is
    // also what route() compares Origin with.
    if (request.count(http::field::host) != 1
        || !httpchecks::hostNamesServer(host_, localAddress_, server_.port, server_.ownNames)) {
        foundation::NSLog("HTTP: refused a request for another host");
        refuse(400, "Unknown host");
        return;
    }
    std::string target(request.target());
    if (target.empty() || target[0] != '/') {
        refuse(400, "Bad request");
        return;
    }
    // Cut before decoding, so that an escaped question mark stays in the name: "/a%3Fb?x=1"
    // becomes "/a%3Fb" and then "/a?b". Without a separator the search gives npos and the whole
    // target is kept.
    target = target.substr(0, target.find_first_of("?#"));
    std::optional<std::string> path = foundation::percentDecoded(target);
    if (!path) {
        refuse(400, "Bad request");
        return;
    }
    route(std::string(request.method_string()), *path);
}

void HttpConnection::route(const std::string& method, const std::string& path)
{
    const auto& request = request_->get();
    if (method == "POST" && path == UploadConnection::kUploadPath) {
        // Another site's page must not post files through the user's browser.
        if (!httpchecks::originMayPost(std::string(request[http::field::origin]), host_)
            || request["Sec-Fetch-Site"] == "cross-site") {
            foundation::NSLog("HTTP: refused an upload posted from another site");
            refuse(403, "Uploads come from this server's own page");
            return;
        }
        // A post without a multipart boundary is not an upload and goes on to the general response
        // below.
        if (std::optional<std::string> boundary
            = UploadConnection::multipartBoundary(std::string(request[http::field::content_type]))) {
            auto uploads = server_.uploadsFrom.find(peerAddress_);
            // With the default limit of 8, a ninth upload from one address is refused while eight
            // are under way.
            if (uploads != server_.uploadsFrom.end() && uploads->second >= server_.limits.maxUploadsPerAddress) {
                foundation::NSLog(
                    "HTTP: refused an upload from %s, which has %zu under way", peerAddress_.c_str(), uploads->second);
                refuse(503, "Too many uploads from this address at once; send again when one has finished");
                return;
            }
            startUpload(*boundary);
            return;
        }
    }
    // HEAD gets the headers that GET would, with the length, but respond() leaves out the body.
    headOnly_ = method == "HEAD";
    // A body that nobody reads ends the connection after the reply.
    const bool keepAlive = request.keep_alive() && request_->is_done();
    // The response is built off the loop because it may wait for the disk. The worker uses its own
    // UploadConnection and copies of the arguments. No read is pending meanwhile, so a further
    // request from this client waits its turn.
    asio::post(server_.workers, [self = shared_from_this(), method, path, keepAlive, root = server_.documentRoot] {
        UploadConnection connection(root);
        auto response = std::make_shared<UploadResponse>(connection.httpResponseForMethodURI(method, path));
        asio::post(self->socket_.get_executor(),
            [self, response, keepAlive] { self->respond(std::move(*response), keepAlive); });
    });
}

// ---- Upload body ----

void HttpConnection::startUpload(const std::string& boundary)
{
    upload_ = std::make_unique<UploadConnection>(server_.documentRoot);
    // A chunked body announces no length and counts as 0 here and in the check that follows.
    upload_->prepareForBodyWithSize(request_->content_length().value_or(0));
    // A body announced too large for the disk is refused before a byte of it is read.
    if (auto refusal = upload_->refusalForBodySize(request_->content_length().value_or(0))) {
        // Dropped before the reply, so that a deadline passing later is not logged as a failed
        // upload. No upload place has been counted yet, and the unread body rules out keeping the
        // connection.
        upload_.reset();
        respond(std::move(*refusal), false);
        return;
    }
    reader_ = std::make_unique<MultipartReader>(boundary, *upload_);
    block_.resize(kBlockSize);
    buffer_.reserve(kBlockSize);
    ++server_.uploadsFrom[peerAddress_];
    // Tells releaseUploadPlace() that the count includes this connection.
    holdsUploadPlace_ = true;
    bodyReceived_ = 0;
    bodyStartedAt_ = lastBodyByteAt_ = foundation::clockNow();
    // The gate asks this when it needs a place: a number offers the connection at that pace,
    // nothing means leave it alone. It need not be withdrawn when the upload ends, since
    // stalledPace() then finds no upload_.
    server_.gate.setPreemptible(id_, [weak = weak_from_this()]() -> std::optional<double> {
        auto self = weak.lock();
        return self ? self->stalledPace() : std::nullopt;
    });
    keepPace();
    // Such a client holds its body back until it has this interim reply, so reading starts only
    // once that is written. The text is static because the buffer merely points to it.
    if (request_->get()[http::field::expect] == "100-continue") {
        static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
        asio::async_write(
            socket_, asio::buffer(kContinue), [self = shared_from_this()](const error_code& error, size_t) {
                if (error)
                    self->close();
                else
                    self->readBody();
            });
        return;
    }
    readBody();
}

// Runs once for a body of known length, which readKnownLength() then carries on, but again after
// every read of a chunked one.
void HttpConnection::readBody()
{
    if (closed_)
        return;
    if (!request_->chunked()) {
        // A body of known length is read straight into the block, a large read at a time.
        bodyLeft_ = request_->content_length().value_or(0);
        // Body bytes that came in with the head are used first. With a length of 1000 and 300
        // bytes buffered, 300 are fed and 700 remain to be read; anything buffered beyond the
        // length belongs to the next request and stays.
        const size_t early = static_cast<size_t>(std::min<uint64_t>(bodyLeft_, buffer_.size()));
        if (early > 0) {
            const auto* data = static_cast<const char*>(buffer_.data().data());
            const bool accepted = reader_->feed(data, early);
            // Only after feed(), because data points into this buffer.
            buffer_.consume(early);
            bodyLeft_ -= early;
            bodyArrived(early);
            if (!accepted) {
                bodyRejected();
                return;
            }
        }
        readKnownLength();
        return;
    }
    if (request_->is_done()) {
        finishUpload(true);
        return;
    }
    // Beast moves these two fields as it fills the block, so they are set again before each read.
    request_->get().body().data = block_.data();
    request_->get().body().size = block_.size();
    http::async_read_some(socket_, buffer_, *request_,
        [self = shared_from_this()](const error_code& error, size_t) { self->bodyRead(error); });
}

void HttpConnection::readKnownLength()
{
    if (bodyLeft_ == 0) {
        finishUpload(true);
        return;
    }
    // Never asks for more than the body has left, so the bytes of a following request are not
    // swallowed into the upload.
    const size_t want = static_cast<size_t>(std::min<uint64_t>(bodyLeft_, block_.size()));
    socket_.async_read_some(
        asio::buffer(block_.data(), want), [self = shared_from_this()](const error_code& error, size_t received) {
            if (self->closed_)
                return;
            if (received > 0) {
                self->bodyLeft_ -= received;
                self->bodyArrived(received);
                if (!self->reader_->feed(self->block_.data(), received)) {
                    self->bodyRejected();
                    return;
                }
            }
            if (error) {
                // The client went away or broke the body off: nothing of it is kept.
                self->upload_->abandonBody();
                self->close();
                return;
            }
            self->readKnownLength();
        });
}

void HttpConnection::bodyArrived(size_t bytes)
{
    // A read that brought nothing is no progress and must not move the deadline.
    if (bytes == 0)
        return;
    bodyReceived_ += bytes;
    lastBodyByteAt_ = foundation::clockNow();
    keepPace();
}

void HttpConnection::keepPace()
{
    // The earlier of the two limits counts: recent bytes extend the idle time, but cannot carry an
    // upload past the time its total has earned.
    closeAt(std::min(lastBodyByteAt_ + seconds(server_.limits.idleTimeout), paceDeadline()));
}

double HttpConnection::paceDeadline() const
{
    // With the defaults, 40960 bytes earn 10 seconds on top of the grace of 30, so the upload may
    // run until second 40. A rate of 0 is taken as 1 to avoid dividing by zero.
    const double rate = static_cast<double>(std::max<size_t>(server_.limits.minUploadRate, 1));
    return bodyStartedAt_ + seconds(server_.limits.uploadGrace) + static_cast<double>(bodyReceived_) / rate;
}

std::optional<double> HttpConnection::stalledPace() const
{
    const double now = foundation::clockNow();
    if (!upload_ || now - lastBodyByteAt_ < seconds(server_.limits.uploadStall))
        return std::nullopt;
    // A stall right at the start has brought nothing: the slowest of all.
    const double elapsed = now - bodyStartedAt_;
    // 20480 bytes in 10 seconds give 2048. As the last byte cannot be older than the start,
    // elapsed is at least the stall limit, and the test matters only when that limit is zero.
    return elapsed > 0 ? static_cast<double>(bodyReceived_) / elapsed : 0;
}

void HttpConnection::releaseUploadPlace()
{
    // Both finishUpload() and close() come here, and one connection may pass through both; without
    // the flag the address would be counted down twice.
    if (!holdsUploadPlace_)
        return;
    holdsUploadPlace_ = false;
    auto uploads = server_.uploadsFrom.find(peerAddress_);
    // An address with no upload left is removed, so the map does not grow with every client ever
    // seen.
    if (uploads != server_.uploadsFrom.end() && --uploads->second == 0)
        server_.uploadsFrom.erase(uploads);
}

void HttpConnection::bodyRejected()
{
    foundation::NSLog("HTTP: an upload body is malformed");
    upload_->abandonBody();
    // The rest of the body is still unread, so false also makes the reply close the connection:
    // those bytes would be taken for the next request.
    finishUpload(false);
}

void HttpConnection::bodyRead(const error_code& readError)
{
    if (closed_)
        return;
    // need_buffer means that the block is full, not that the read failed.
    error_code error = readError == http::error::need_buffer ? error_code() : readError;
    // Beast leaves the unused room in size: a block of 1000 with 400 left has received 600.
    const size_t received = block_.size() - request_->get().body().size;
    bodyArrived(received);
    if (received > 0 && !reader_->feed(block_.data(), received)) {
        bodyRejected();
        return;
    }
    if (error) {
        // The client went away or broke the body off: nothing of it is kept.
        upload_->abandonBody();
        close();
        return;
    }
    readBody();
}

void HttpConnection::finishUpload(bool bodyRead)
{
    // Two conditions: the bytes have all come, and the multipart reader has seen its end. A body
    // of the right length that lacks that end is abandoned, yet the connection can stay open
    // because the next request still starts where expected.
    const bool complete = bodyRead && reader_->finished();
    if (!complete)
        upload_->abandonBody();
    // Taken while upload_ still exists; afterwards the upload's state goes before the reply
    // starts, so the deadline and the gate treat the connection as one that is replying.
    UploadResponse response = upload_->uploadReply(complete);
    upload_.reset();
    reader_.reset();
    block_ = {};
    releaseUploadPlace();
    respond(std::move(response), bodyRead && request_->get().keep_alive());
}

// ---- Replies ----

void HttpConnection::refuse(int status, const std::string& text)
{
    UploadResponse response;
    response.status = status;
    response.contentType = "text/plain; charset=UTF-8";
    response.body = text + "\n";
    respond(std::move(response), false);
}

void HttpConnection::respond(UploadResponse response, bool keepAlive)
{
    if (closed_)
        return;
    closeAfter(server_.limits.idleTimeout);
    std::string head;
    std::string extra;
    uint64_t length = response.body.size();
    int status = response.status;
    file_.reset();
    if (response.file) {
        // With If-Range present the Range header is not parsed, because nothing here compares the
        // validator it carries.
        const auto& request = request_->get();
        httpchecks::ByteRange range = request.count(http::field::if_range)
            ? httpchecks::ByteRange()
            : httpchecks::rangeOfRequest(std::string(request[http::field::range]), response.fileSize);
        fileOffset_ = 0;
        fileEnd_ = response.fileSize;
        if (range.kind == httpchecks::RangeKind::Unsatisfiable) {
            // The reply carries no bytes, just the real size, so that the client can ask again.
            status = 416;
            extra += "Content-Range: bytes */" + std::to_string(response.fileSize) + "\r\n";
            fileEnd_ = 0;
        } else if (range.kind == httpchecks::RangeKind::Partial) {
            status = 206;
            extra += "Content-Range: bytes " + std::to_string(range.first) + "-" + std::to_string(range.last) + "/"
                + std::to_string(response.fileSize) + "\r\n";
            // The last byte is inclusive in HTTP, the end here is not: bytes 100-199 give offset
            // 100, end 200 and a length of 100.
            fileOffset_ = range.first;
            fileEnd_ = range.last + 1;
        }
        length = fileEnd_ - fileOffset_;
        extra += "Accept-Ranges: bytes\r\n";
        // An empty file or a HEAD request leaves file_ unset, so the reply counts as inline and
        // ends with its head.
        if (length > 0 && !headOnly_)
            file_ = response.file;
    }
    const auto& request = request_->get();
    page_.reset();
    chunked_ = false;
    // Noted now, because response.page may be moved away below and the headers still depend on it.
    const bool isPage = response.page != nullptr;
    if (isPage) {
        // The page's length is known only once it has been made: HTTP/1.1 clients get it in
        // chunks, older ones up to the end of the connection.
        chunked_ = request.version() >= 11;
        // Without chunks the end of the connection is what marks the end of the page, so it cannot
        // be kept.
        keepAlive = keepAlive && chunked_;
        if (!headOnly_)
            page_ = std::move(response.page);
    }
    head = statusLine(status);
    if (!response.contentType.empty())
        head += "Content-Type: " + response.contentType + "\r\n";
    if (chunked_)
        head += "Transfer-Encoding: chunked\r\n";
    else if (!isPage)
        head += "Content-Length: " + std::to_string(length) + "\r\n";
    if (!response.location.empty())
        head += "Location: " + response.location + "\r\n";
    if (status == 405)
        head += "Allow: GET, HEAD, POST\r\n";
    // Files are downloads, never pages of this server's origin, whatever their type.
    if (!response.downloadName.empty())
        head += attachmentHeader(response.downloadName) + "X-Content-Type-Options: nosniff\r\n";
    head += extra;
    // HTTP/1.1 keeps connections open by default and older versions close them, so only the
    // departure from the default is spelled out.
    if (!keepAlive)
        head += "Connection: close\r\n";
    else if (request.version() < 11)
        head += "Connection: keep-alive\r\n";
    head += "\r\n";
    // Tests response.file rather than file_, which is also empty for a file without bytes to send.
    if (!headOnly_ && !response.file && !isPage)
        head += response.body;
    const Body body = file_ ? Body::File : page_ ? Body::Page : Body::Inline;
    writeHead(std::make_shared<std::string>(std::move(head)), keepAlive, body);
}

void HttpConnection::writeHead(std::shared_ptr<std::string> head, bool keepAlive, Body body)
{
    // The buffer only points to the text, so the handler keeps the shared string alive until the
    // write ends.
    asio::async_write(socket_, asio::buffer(*head),
        [self = shared_from_this(), head, keepAlive, body](const error_code& error, size_t) {
            if (self->closed_)
                return;
            if (error) {
                self->close();
                return;
            }
            self->closeAfter(self->server_.limits.idleTimeout);
            switch (body) {
            case Body::File:
                self->sendFilePiece(keepAlive);
                break;
            case Body::Page:
                self->makePagePiece(keepAlive);
                break;
            case Body::Inline:
                self->requestDone(keepAlive);
                break;
            }
        });
}

void HttpConnection::makePagePiece(bool keepAlive)
{
    // The worker shares ownership of the page, which therefore survives a close() in the meantime.
    // The next piece is not requested until this one is sent, so a slow client holds one piece in
    // memory and two workers never build the same page at once.
    asio::post(server_.workers, [self = shared_from_this(), page = page_, chunked = chunked_, keepAlive] {
        auto piece = std::make_shared<std::string>();
        const bool more = page->appendNext(*piece, kPagePieceSize);
        // An empty piece must not be framed: its size of 0 would end the reply early. A piece of
        // 300 bytes gets "12c" and a line break in front and a line break behind.
        if (chunked && !piece->empty()) {
            char size[24];
            char* end = std::to_chars(size, size + sizeof size, piece->size(), 16).ptr;
            piece->insert(0, std::string(size, end) + "\r\n");
            *piece += "\r\n";
        }
        if (chunked && !more)
            *piece += kLastChunk;
        asio::post(self->socket_.get_executor(), [self, piece, more, keepAlive] {
            if (self->closed_)
                return;
            // The time the piece took to make was not the client's.
            self->closeAfter(self->server_.limits.idleTimeout);
            self->piece_ = std::move(*piece);
            self->pieceSent_ = 0;
            self->pageEnded_ = !more;
            self->sendPagePiece(keepAlive);
        });
    });
}

void HttpConnection::sendPagePiece(bool keepAlive)
{
    // Also true at once for an empty piece, in which case the next is made or the reply ends
    // without a write.
    if (pieceSent_ == piece_.size()) {
        if (!pageEnded_) {
            makePagePiece(keepAlive);
            return;
        }
        page_.reset();
        piece_ = {};
        requestDone(keepAlive);
        return;
    }
    socket_.async_write_some(asio::buffer(piece_.data() + pieceSent_, piece_.size() - pieceSent_),
        [self = shared_from_this(), keepAlive](const error_code& error, size_t written) {
            if (self->closed_)
                return;
            if (error) {
                self->close();
                return;
            }
            // Every byte the client takes is progress: a slow reader is never cut off, one that
            // stops reading is once the idle time passes.
            self->pieceSent_ += written;
            self->closeAfter(self->server_.limits.idleTimeout);
            self->sendPagePiece(keepAlive);
        });
}

// sendfile moves the bytes from the page cache to the socket without a copy; what the socket
// does not take now waits until it is writable again.
void HttpConnection::sendFilePiece(bool keepAlive)
{
    // The posted turn and the wait for a writable socket both come back here without testing
    // closed_ themselves.
    if (closed_)
        return;
    error_code ignored;
    // Makes sendfile return EAGAIN when the socket is full; a blocking call would halt every
    // connection on the loop.
    socket_.native_non_blocking(true, ignored);
    size_t sentThisTurn = 0;
    while (fileOffset_ < fileEnd_) {
        // With an offset of its own, sendfile neither uses nor moves the file's read position.
        off_t offset = static_cast<off_t>(fileOffset_);
        const size_t want = static_cast<size_t>(std::min<uint64_t>(fileEnd_ - fileOffset_, kBlockSize));
        const ssize_t sent = ::sendfile(socket_.native_handle(), file_->get(), &offset, want);
        if (sent > 0) {
            fileOffset_ += static_cast<uint64_t>(sent);
            sentThisTurn += static_cast<size_t>(sent);
            // Going to the back of the loop's queue lets other connections run between turns, even
            // when this client takes data as fast as it comes.
            if (sentThisTurn >= kFileBytesPerTurn && fileOffset_ < fileEnd_) {
                closeAfter(server_.limits.idleTimeout);
                asio::post(
                    socket_.get_executor(), [self = shared_from_this(), keepAlive] { self->sendFilePiece(keepAlive); });
                return;
            }
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && errno == EAGAIN) {
            // The deadline moves only if this turn sent something, so a client that has stopped
            // reading still runs out of time.
            if (sentThisTurn > 0)
                closeAfter(server_.limits.idleTimeout);
            socket_.async_wait(
                tcp::socket::wait_write, [self = shared_from_this(), keepAlive](const error_code& error) {
                    if (error)
                        self->close();
                    else
                        self->sendFilePiece(keepAlive);
                });
            return;
        }
        // The file shrank under us, or the client went away: the promised length cannot be kept.
        if (sent == 0)
            foundation::NSLog("HTTP: a file became shorter while it was sent");
        close();
        return;
    }
    file_.reset();
    requestDone(keepAlive);
}

void HttpConnection::requestDone(bool keepAlive)
{
    if (keepAlive) {
        // A request the client sent early may already be in buffer_, and is then parsed without
        // waiting for the socket.
        readHead();
        return;
    }
    lingerThenClose();
}

// Closing a socket with unread input makes TCP reset the connection, which can destroy the reply
// before the client has read it. So sending is ended first, and what still arrives is read and
// dropped for a short while.
void HttpConnection::lingerThenClose()
{
    // Nothing useful happens here any more: a new client may have the place.
    server_.gate.setIdle(id_, true);
    error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_send, ignored);
    // Set once for the whole linger: discardInput() does not move it, so a client that keeps
    // sending gains no time.
    closeAfter(std::min(kLingerTimeout, server_.limits.idleTimeout));
    lingered_ = 0;
    block_.resize(kLingerBlockSize);
    discardInput();
}

void HttpConnection::discardInput()
{
    socket_.async_read_some(asio::buffer(block_), [self = shared_from_this()](const error_code& error, size_t n) {
        if (self->closed_)
            return;
        self->lingered_ += n;
        // Ends when the client closes its side, when an error occurs, or when more than
        // kLingerBytes have been thrown away.
        if (error || self->lingered_ > kLingerBytes) {
            self->close();
            return;
        }
        self->discardInput();
    });
}
