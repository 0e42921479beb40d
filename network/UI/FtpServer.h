#pragma once
// The FTP server over the media folder: accepts control connections and serves each with an
// FtpConnection. Its sockets and its file work run on an Asio io_context on a thread of the
// server's own; the server never touches a view.

#include "network/UI/ConnectionGate.h"
#include "network/UI/GatedListener.h"
#include "network/UI/LoginThrottle.h"
#include "network/UI/StreamedText.h"
#include "platform/foundation/Value.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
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

// What clients may take. The defaults serve a user's FTP client; tests set small ones.
struct FtpLimits {
    static constexpr size_t kMaxConnections = 200;
    static constexpr size_t kMaxConnectionsPerAddress = 16;
    static constexpr std::chrono::milliseconds kLoginTimeout { 30'000 };
    static constexpr int kMaxLoginFailures = 3;
    static constexpr std::chrono::milliseconds kIdleTimeout { 300'000 };
    static constexpr std::chrono::milliseconds kDataTimeout { 300'000 };
    static constexpr std::chrono::milliseconds kDataConnectTimeout { 60'000 };

    // Control connections at once, in all and from one address; a connection not yet logged
    // in makes room for a newcomer when everything is taken.
    size_t maxConnections = kMaxConnections;
    size_t maxConnectionsPerAddress = kMaxConnectionsPerAddress;
    // A connection that has not logged in by then is closed. Timeouts run on the toolkit's clock.
    std::chrono::milliseconds loginTimeout = kLoginTimeout;
    // Failed logins after which a connection is closed.
    int maxLoginFailures = kMaxLoginFailures;
    // A logged-in session with no command and no transfer for this long is closed.
    std::chrono::milliseconds idleTimeout = kIdleTimeout;
    // A transfer whose data connection moves nothing for this long is aborted.
    std::chrono::milliseconds dataTimeout = kDataTimeout;
    // A data port the client has not connected to by then (or an active connection not made)
    // is given up, and a transfer waiting for it is refused.
    std::chrono::milliseconds dataConnectTimeout = kDataConnectTimeout;
    // The wait before a failed login is answered, doubling per failure of the address.
    std::chrono::milliseconds firstLoginDelay = LoginThrottle::kFirstDelay;
    std::chrono::milliseconds longestLoginDelay = LoginThrottle::kLongestDelay;
};

class FtpServer {
public:
    static constexpr uint16_t kDefaultPort = 2100;
    // Threads for the file work that may take long (listings, deletions of whole folders).
    static constexpr int kWorkerThreads = 2;

    // Listens on `port` (0: a free port, see portNumber()) of `listenAddress` and serves `dir`
    // with links resolved. Nothing, with `error` set, when the folder does not exist or the
    // port cannot be taken.
    [[nodiscard]] static std::unique_ptr<FtpServer> initWithPortWithDirNotifyObject(uint16_t port,
        const std::string& dir, FtpServerDelegate* notifyObject, std::string* error = nullptr,
        const std::string& listenAddress = "0.0.0.0", const FtpLimits& limits = FtpLimits());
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
    const FtpLimits& limits() const { return limits_; }

    // The ls -l style listing of `folder`: "total N" CR LF, then one LF-ended line per entry,
    // composed (NFC) UTF-8; made a piece at a time as the folder is read. Counting the names
    // for the first line reads the folder once, so this may take long.
    static std::unique_ptr<StreamedText> listingOf(const std::string& folder);
    // The same listing whole.
    static std::string createList(const std::string& folder);

    // Server thread only.
    void closeConnection(const std::shared_ptr<FtpConnection>& connection);
    void didReceiveFileListChanged();
    ConnectionGate& gate() { return gate_; }
    // The threads that do the file work, listings included.
    boost::asio::thread_pool& workers() { return workers_; }
    LoginThrottle& loginThrottle() { return loginThrottle_; }
    // Runs `work` on a worker thread, then `done` with its result on the server's thread.
    template <typename Result> void offLoop(std::function<Result()> work, std::function<void(Result)> done)
    {
        boost::asio::post(workers_, [this, work = std::move(work), done = std::move(done)]() mutable {
            auto result = std::make_shared<Result>(work());
            boost::asio::post(io_, [done = std::move(done), result] { done(std::move(*result)); });
        });
    }

private:
    explicit FtpServer(const FtpLimits& limits);
    ConnectionGate::Evict admit(boost::asio::ip::tcp::socket socket, ConnectionGate::Id id);

    boost::asio::io_context io_;
    boost::asio::thread_pool workers_ { kWorkerThreads };
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_ { io_.get_executor() };
    std::thread thread_;
    std::atomic<bool> stopped_ { false };

    // Set before the thread starts, read-only afterwards.
    uint16_t portNumber_ = 0;
    std::string baseDir_;
    foundation::Dictionary commands_;
    FtpServerDelegate* notificationObject_ = nullptr;
    const FtpLimits limits_;

    // Server thread only.
    std::vector<std::shared_ptr<FtpConnection>> connections_;
    ConnectionGate gate_;
    GatedListener listener_;
    LoginThrottle loginThrottle_;
    std::atomic<size_t> connectionCount_ { 0 };
};
