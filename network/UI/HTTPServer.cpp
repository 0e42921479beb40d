#include "network/UI/HTTPServer.h"

#include "network/UI/UploadConnection.h"
#include "platform/foundation/SystemLog.h"

#include <httplib.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Downloads are read and sent in blocks of this size.
constexpr size_t kSendBlockSize = 256 * 1024;
constexpr std::chrono::seconds kStartTimeout { 5 };

void applyResponse(const UploadResponse& from, httplib::Response& to, std::shared_ptr<std::atomic<bool>> stopping)
{
    to.status = from.status;
    if (!from.location.empty())
        to.set_header("Location", from.location);
    if (!from.contentType.empty())
        to.set_header("X-Content-Type-Options", "nosniff");
    if (from.file) {
        auto file = from.file;
        auto buffer = std::make_shared<std::vector<char>>(kSendBlockSize);
        to.set_content_provider(static_cast<size_t>(from.fileSize), from.contentType,
            [file, buffer, stopping](size_t offset, size_t length, httplib::DataSink& sink) {
                if (stopping->load())
                    return false;
                ssize_t n;
                do
                    n = ::pread(
                        file->get(), buffer->data(), std::min(length, buffer->size()), static_cast<off_t>(offset));
                while (n < 0 && errno == EINTR);
                // A file cut short while it is sent ends the connection rather than the length promised.
                if (n <= 0)
                    return false;
                return sink.write(buffer->data(), static_cast<size_t>(n));
            });
    } else if (!from.body.empty() || !from.contentType.empty()) {
        to.set_content(from.body, from.contentType.empty() ? "text/plain" : from.contentType);
    }
}

} // namespace

HTTPServer::HTTPServer() = default;

HTTPServer::~HTTPServer()
{
    stop();
}

bool HTTPServer::start(std::string* error)
{
    std::lock_guard lock(mutex_);
    auto fail = [error](const std::string& text) {
        if (error)
            *error = text;
        return false;
    };
    if (server_)
        return fail("the server is already running");
    struct stat status { };
    if (documentRoot_.empty() || ::stat(documentRoot_.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return fail("the document root " + documentRoot_ + " is not a folder");

    auto server = std::make_unique<httplib::Server>();
    // Address reuse only: a second server on a port in use must fail to start, not share it.
    server->set_socket_options([](int socket) {
        int yes = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    auto stopping = std::make_shared<std::atomic<bool>>(false);
    const std::string root = documentRoot_;

    // Everything but an upload is answered here, before the library's own routing.
    server->set_pre_routing_handler([root, stopping](const httplib::Request& request, httplib::Response& response) {
        if (request.method == "POST" && request.path == UploadConnection::kUploadPath)
            return httplib::Server::HandlerResponse::Unhandled;
        UploadConnection connection(root);
        applyResponse(connection.httpResponseForMethodURI(request.method, request.path), response, stopping);
        return httplib::Server::HandlerResponse::Handled;
    });
    // An upload request without a body.
    server->Post(
        UploadConnection::kUploadPath, [root, stopping](const httplib::Request& request, httplib::Response& response) {
            UploadConnection connection(root);
            applyResponse(connection.httpResponseForMethodURI(request.method, request.path), response, stopping);
        });
    server->Post(UploadConnection::kUploadPath,
        [root, stopping](
            const httplib::Request& request, httplib::Response& response, const httplib::ContentReader& reader) {
            UploadConnection connection(root);
            connection.setCancelFlag([stopping] { return stopping->load(); });
            connection.prepareForBodyWithSize(request.get_header_value<uint64_t>("Content-Length"));
            bool complete = false;
            if (UploadConnection::expectsRequestBodyFromMethodAtPath(
                    request.method, request.path, request.get_header_value("Content-Type"))) {
                complete = reader(
                    [&connection](const httplib::MultipartFormData& part) {
                        connection.processEndOfPartWithHeader();
                        connection.processStartOfPartWithHeader(part.filename, !part.filename.empty());
                        return true;
                    },
                    [&connection](
                        const char* data, size_t length) { return connection.processContentWithHeader(data, length); });
                if (complete)
                    connection.processEndOfPartWithHeader();
                else
                    connection.abandonBody();
            } else {
                // Not an upload form: the body is read and dropped so that the connection stays in step.
                reader([stopping](const char*, size_t) { return !stopping->load(); });
            }
            applyResponse(connection.uploadReply(complete), response, stopping);
        });

    int bound = -1;
    errno = 0;
    if (port_ == 0)
        bound = server->bind_to_any_port(interface_);
    else if (server->bind_to_port(interface_, port_))
        bound = port_;
    if (bound <= 0) {
        const int code = errno;
        return fail("cannot listen on " + interface_ + " port " + std::to_string(port_)
            + (code ? ": " + std::string(std::strerror(code)) : std::string()));
    }

    listeningPort_ = static_cast<uint16_t>(bound);
    stopping_ = stopping;
    server_ = std::move(server);
    running_ = true;
    thread_ = std::thread([server = server_.get()] { server->listen_after_bind(); });
    // A stop that came before the listening loop began would go unseen by it.
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (!server_->is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void HTTPServer::stop()
{
    std::lock_guard lock(mutex_);
    if (!server_)
        return;
    stopping_->store(true);
    server_->stop();
    if (thread_.joinable())
        thread_.join();
    server_.reset();
    running_ = false;
    listeningPort_ = 0;
}
