#pragma once
// The FTP server over the media folder: accepts control connections and serves each with an
// FtpConnection. Its sockets and its file work run on an Asio io_context on a thread of the
// server's own; the server never touches a view.

#include "platform/foundation/Value.h"

#include <asio.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class FtpConnection;

// Told after a change of the files (a store, a deletion, a rename). Called on the server's
// thread: an implementation that updates a view hands the work to the main queue.
class FtpServerDelegate {
public:
    virtual ~FtpServerDelegate() = default;
    virtual void didReceiveFileListChanged() { }
};

class FtpServer {
public:
    static constexpr uint16_t kDefaultPort = 2100;
    // Control connections served at once; one more is told to come back later.
    static constexpr size_t kMaxConnections = 200;
    static constexpr std::chrono::milliseconds kAcceptRetryDelay { 100 };

    // Listens on `port` (0: a free port, see portNumber()) of `listenAddress` and serves `dir`
    // with links resolved. Nothing, with `error` set, when the folder does not exist or the
    // port cannot be taken.
    [[nodiscard]] static std::unique_ptr<FtpServer> initWithPortWithDirNotifyObject(uint16_t port,
        const std::string& dir, FtpServerDelegate* notifyObject, std::string* error = nullptr,
        const std::string& listenAddress = "0.0.0.0");
    // Stops; never from the server's own thread.
    ~FtpServer();
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    // Closes the listener and every connection and joins the server's thread. Called from the
    // server's own thread (a delegate callback) it stops without joining; the server must then
    // be destroyed from another thread.
    void stopFtpServer();

    uint16_t portNumber() const { return portNumber_; }
    const std::string& baseDir() const { return baseDir_; }
    // The command table: lower-case command word -> handler name ("doUser:").
    const foundation::Dictionary& commands() const { return commands_; }
    size_t connectionCount() const { return connectionCount_.load(); }

    // The ls -l style listing of `folder`: "total N" CR LF, then one LF-ended line per entry,
    // composed (NFC) UTF-8.
    static std::string createList(const std::string& folder);

    // Server thread only.
    void closeConnection(const std::shared_ptr<FtpConnection>& connection);
    void didReceiveFileListChanged();

private:
    FtpServer() = default;
    void acceptNext();

    asio::io_context io_;
    asio::executor_work_guard<asio::io_context::executor_type> work_ { io_.get_executor() };
    asio::ip::tcp::acceptor listenSocket_ { io_ };
    asio::steady_timer acceptRetry_ { io_ };
    std::thread thread_;
    std::atomic<bool> stopped_ { false };

    // Set before the thread starts, read-only afterwards.
    uint16_t portNumber_ = 0;
    std::string baseDir_;
    foundation::Dictionary commands_;
    FtpServerDelegate* notificationObject_ = nullptr;

    // Server thread only.
    std::vector<std::shared_ptr<FtpConnection>> connections_;
    std::atomic<size_t> connectionCount_ { 0 };
};
