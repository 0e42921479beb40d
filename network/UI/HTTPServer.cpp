/*
 * Owns the running server as one Instance, made by start() and destroyed by stop(), both under the
 * mutex. start() binds the port and fills in the context before it launches the loop thread, so
 * the loop reads that data without a lock. From then on connections belong to the loop, which is
 * why stop() posts their closing there and then joins the workers and the thread before it frees
 * the Instance.
 */
#include "network/UI/HTTPServer.h"

#include "network/UI/GatedListener.h"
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

// Sent whole to a client that finds every place taken.
constexpr const char* kServerFull
    = "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

// The names a browser on the network may know this device by: its host name, and the same
// under ".local" as Bonjour announces it.
std::vector<std::string> ownHostNames()
{
    char name[HOST_NAME_MAX + 1] = {};
    // One byte less than the zeroed array, so that a name cut short still ends in a zero.
    if (::gethostname(name, sizeof name - 1) != 0 || !name[0])
        return {};
    return { name, std::string(name) + ".local" };
}

} // namespace

// The listener is built from the context's loop and gate, so context has to be declared first and
// is destroyed after it. The callback keeps this, so an Instance must stay at one address.
struct HTTPServer::Instance {
    Instance(const HttpLimits& limits, const std::string& root)
        : context(limits, root)
        , listener(context.io, context.gate, "HTTP", kServerFull,
              [this](tcp::socket socket, ConnectionGate::Id id, const std::string& address) {
                  auto connection = std::make_shared<HttpConnection>(std::move(socket), context, id, address);
                  // The map does not own the connection: its pending handlers keep it alive, and
                  // close() takes the entry out.
                  context.connections[id] = connection;
                  connection->start();
                  return [weak = std::weak_ptr<HttpConnection>(connection)] {
                      if (auto connection = weak.lock())
                          connection->makeRoom();
                  };
              })
    {
    }
    HttpServerContext context;
    GatedListener listener;
    // Keeps run() from returning while no handler is pending.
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
    std::string listenError;
    if (!instance->listener.listen(interface_, port_, &listenError))
        return fail(listenError);

    // Read back from the socket, since a port_ of 0 leaves the choice to the system.
    instance->context.port = instance->listener.port();
    instance->context.ownNames = ownHostNames();
    listeningPort_ = instance->context.port;
    instance->listener.acceptNext();
    Instance* raw = instance.get();
    instance->thread = startServerThread([raw] { raw->context.io.run(); });
    instance_ = std::move(instance);
    running_ = true;
    return true;
}

// Must not be called on the loop's own thread, whose end it waits for.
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
            // Looked up afresh in each round, because close() erases the entry and invalidates the
            // iterator.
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
