#include "network/UI/HTTPServer.h"

#include "network/UI/HttpConnection.h"
#include "network/UI/ServerThread.h"
#include "platform/foundation/SystemLog.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

namespace {

// Out of descriptors, most likely: accepting is tried again after this pause rather than spun.
constexpr std::chrono::milliseconds kAcceptRetryDelay { 100 };

std::string addressText(const asio::ip::address& address)
{
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6()).to_string();
    return address.to_string();
}

// The names a browser on the network may know this device by: its host name, and the same
// under ".local" as Bonjour announces it.
std::vector<std::string> ownHostNames()
{
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || !name[0])
        return {};
    return { name, std::string(name) + ".local" };
}

} // namespace

// The listening side of a running server: accepts within the gate's limits.
class HttpListener {
public:
    HttpListener(HttpServerContext& server)
        : server_(server)
        , acceptor_(server.io)
        , retry_(server.io)
    {
    }
    tcp::acceptor& acceptor() { return acceptor_; }

    void acceptNext()
    {
        acceptor_.async_accept([this](const error_code& error, tcp::socket socket) {
            if (error == asio::error::operation_aborted || !acceptor_.is_open())
                return;
            if (error) {
                foundation::NSLog("HTTP: accept failed: %s", error.message().c_str());
                retry_.expires_after(kAcceptRetryDelay);
                retry_.async_wait([this](const error_code& waitError) {
                    if (!waitError)
                        acceptNext();
                });
                return;
            }
            admit(std::move(socket));
            acceptNext();
        });
    }

    void close()
    {
        error_code ignored;
        acceptor_.close(ignored);
        retry_.cancel();
    }

private:
    void admit(tcp::socket socket)
    {
        error_code error;
        const tcp::endpoint peer = socket.remote_endpoint(error);
        if (error)
            return;
        auto slot = std::make_shared<std::weak_ptr<HttpConnection>>();
        const std::string address = addressText(peer.address());
        std::optional<ConnectionGate::Id> id = server_.gate.admit(address, [slot] {
            if (auto connection = slot->lock())
                connection->makeRoom();
        });
        if (!id) {
            static const char busy[]
                = "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            socket.non_blocking(true, error);
            socket.write_some(asio::buffer(busy, sizeof busy - 1), error);
            socket.close(error);
            return;
        }
        auto connection = std::make_shared<HttpConnection>(std::move(socket), server_, *id, address);
        *slot = connection;
        server_.connections[*id] = connection;
        connection->start();
    }

    HttpServerContext& server_;
    tcp::acceptor acceptor_;
    asio::steady_timer retry_;
};

struct HTTPServer::Instance {
    Instance(const HttpLimits& limits, const std::string& root)
        : context(limits, root)
        , listener(context)
    {
    }
    HttpServerContext context;
    HttpListener listener;
    asio::executor_work_guard<asio::io_context::executor_type> work { context.io.get_executor() };
    std::thread thread;
};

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
    if (instance_)
        return fail("the server is already running");
    struct stat status { };
    if (documentRoot_.empty() || ::stat(documentRoot_.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return fail("the document root " + documentRoot_ + " is not a folder");

    auto instance = std::make_unique<Instance>(limits_, documentRoot_);
    error_code code;
    const asio::ip::address address = asio::ip::make_address(interface_, code);
    if (code)
        return fail("bad listening address " + interface_);
    const tcp::endpoint endpoint(address, port_);
    tcp::acceptor& acceptor = instance->listener.acceptor();
    acceptor.open(endpoint.protocol(), code);
    // Address reuse only: a second server on a port in use must fail to start, not share it.
    if (!code)
        acceptor.set_option(tcp::acceptor::reuse_address(true), code);
    if (!code)
        acceptor.bind(endpoint, code);
    if (!code)
        acceptor.listen(asio::socket_base::max_listen_connections, code);
    if (code)
        return fail("cannot listen on " + interface_ + " port " + std::to_string(port_) + ": " + code.message());

    instance->context.port = acceptor.local_endpoint().port();
    instance->context.ownNames = ownHostNames();
    listeningPort_ = instance->context.port;
    instance->listener.acceptNext();
    Instance* raw = instance.get();
    instance->thread = startServerThread([raw] { raw->context.io.run(); });
    instance_ = std::move(instance);
    running_ = true;
    return true;
}

void HTTPServer::stop()
{
    std::lock_guard lock(mutex_);
    if (!instance_)
        return;
    Instance& instance = *instance_;
    asio::post(instance.context.io, [&instance] {
        instance.listener.close();
        // Closing removes each connection from the map.
        while (!instance.context.connections.empty()) {
            auto first = instance.context.connections.begin();
            if (auto connection = first->second.lock())
                connection->close();
            else
                instance.context.connections.erase(first);
        }
        instance.work.reset();
    });
    // Pages being built finish first; what they post back finds its connection closed.
    instance.context.workers.join();
    instance.thread.join();
    instance_.reset();
    running_ = false;
    listeningPort_ = 0;
}
