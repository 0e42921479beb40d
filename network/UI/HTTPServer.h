#pragma once
// The embedded HTTP server of the Wi-Fi transfer screen: serves a document root through an
// UploadConnection per request and takes uploads into its media folder. One event loop on a
// thread of the server's own serves every connection, each within the limits below, so no
// client can take the memory, the time or the connections that the others need; directory
// pages are built on worker threads. Nothing here touches the user interface.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

// What one client may take. The defaults serve a user's browser; tests set small ones.
struct HttpLimits {
    static constexpr size_t kMaxHeadBytes = 16 * 1024;
    static constexpr size_t kMaxHeaderCount = 100;
    static constexpr std::chrono::milliseconds kHeadTimeout { 30'000 };
    static constexpr std::chrono::milliseconds kIdleTimeout { 60'000 };
    static constexpr size_t kMaxConnections = 256;
    static constexpr size_t kMaxConnectionsPerAddress = 32;
    static constexpr size_t kMinUploadRate = 4096;
    static constexpr std::chrono::milliseconds kUploadGrace { 30'000 };
    static constexpr std::chrono::milliseconds kUploadStall { 1'000 };
    static constexpr size_t kMaxUploadsPerAddress = 8;

    // The request line and the headers together.
    size_t maxHeadBytes = kMaxHeadBytes;
    size_t maxHeaderCount = kMaxHeaderCount;
    // From the moment the server waits for a request until its headers have all arrived.
    std::chrono::milliseconds headTimeout = kHeadTimeout;
    // Longest time without a byte moving while a body or a reply is under way.
    std::chrono::milliseconds idleTimeout = kIdleTimeout;
    size_t maxConnections = kMaxConnections;
    size_t maxConnectionsPerAddress = kMaxConnectionsPerAddress;
    // An upload may take uploadGrace, and a second more for every minUploadRate bytes of body
    // that have arrived: a client that stays below that pace is cut off, however often it sends.
    size_t minUploadRate = kMinUploadRate;
    std::chrono::milliseconds uploadGrace = kUploadGrace;
    // When every place is taken and none is idle, an upload that has brought nothing for this
    // long makes room for a new client, the slowest first.
    std::chrono::milliseconds uploadStall = kUploadStall;
    // Fewer than the places, so that one client cannot hold them all with uploads.
    size_t maxUploadsPerAddress = kMaxUploadsPerAddress;
};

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
    // Taken at start().
    const HttpLimits& limits() const { return limits_; }
    void setLimits(const HttpLimits& limits) { limits_ = limits; }

    // Starts listening; false with `error` set when the document root is not a folder or the
    // port cannot be taken.
    [[nodiscard]] bool start(std::string* error = nullptr);
    // Closes the listener and every connection (an upload under way is discarded) and waits
    // for the server's threads to end.
    void stop();
    bool isRunning() const { return running_.load(); }
    uint16_t listeningPort() const { return listeningPort_.load(); }

private:
    std::mutex mutex_; // serialises start and stop
    std::string type_ = kDefaultType;
    uint16_t port_ = kDefaultPort;
    std::string documentRoot_;
    std::string interface_ = "0.0.0.0";
    HttpLimits limits_;

    struct Instance;
    std::unique_ptr<Instance> instance_; // while running
    std::atomic<bool> running_ { false };
    std::atomic<uint16_t> listeningPort_ { 0 };
};
