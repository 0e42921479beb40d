#pragma once
// The embedded HTTP server of the Wi-Fi transfer screen: serves a document root through an
// UploadConnection per request and takes uploads into its media folder. Connections are
// served on a pool of threads of the server's own, each connection on one thread at a time;
// nothing here touches the user interface.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

class HTTPServer {
public:
    static constexpr uint16_t kDefaultPort = 8000;
    static constexpr const char* kDefaultType = "_http._tcp.";

    HTTPServer();
    // Stops.
    ~HTTPServer();
    HTTPServer(const HTTPServer&) = delete;
    HTTPServer& operator=(const HTTPServer&) = delete;

    // The service type the server is announced under.
    const std::string& type() const { return type_; }
    void setType(const std::string& type) { type_ = type; }
    // 0 takes a free port (see listeningPort()).
    uint16_t port() const { return port_; }
    void setPort(uint16_t port) { port_ = port; }
    const std::string& documentRoot() const { return documentRoot_; }
    void setDocumentRoot(const std::string& root) { documentRoot_ = root; }
    // The address to listen on; every interface by default.
    const std::string& interface() const { return interface_; }
    void setInterface(const std::string& address) { interface_ = address; }

    // Starts listening; false with `error` set when the document root is not a folder or the
    // port cannot be taken.
    [[nodiscard]] bool start(std::string* error = nullptr);
    // Closes the listener, ends transfers in progress at their next block and waits for every
    // connection to end. Never from a request of this server.
    void stop();
    bool isRunning() const { return running_.load(); }
    uint16_t listeningPort() const { return listeningPort_.load(); }

private:
    std::mutex mutex_; // serialises start and stop
    std::string type_ = kDefaultType;
    uint16_t port_ = kDefaultPort;
    std::string documentRoot_;
    std::string interface_ = "0.0.0.0";

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    // Shared with the request handlers, which may outlive a stop by one block.
    std::shared_ptr<std::atomic<bool>> stopping_;
    std::atomic<bool> running_ { false };
    std::atomic<uint16_t> listeningPort_ { 0 };
};
