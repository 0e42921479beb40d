/*
 * Runs a real FTP server inside the test process and talks to it over loopback sockets.
 * Environment prepares the process-wide state and has to exist before a server starts;
 * ServerFixture then starts one per test and collects its log lines. A Client sends command lines
 * through its Socket and reads the replies back in order, so a reply left unread is taken for the
 * answer to the next command. Data connections are separate Sockets, opened by the client in the
 * passive modes or accepted by a Listener in the active ones.
 */
#pragma once
// What the FTP tests share: a container in a temporary folder with the media folder, a login
// in an in-memory keychain, the server on a free loopback port, and a small blocking client
// that speaks the control protocol line by line.

#include "network/UI/FtpLoginSettings.h"
#include "network/UI/FtpServer.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/SystemLog.h"
#include "platform/security/Keychain.h"
#include "shell/PathTable.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace ftptest {

constexpr const char* kUser = "test";
// The space is deliberate test data: the argument of PASS must be the whole rest of the line, not
// just its first word.
constexpr const char* kPassword = "s3cret pass";

// Counts notices in an atomic, because the server reports changes from another thread than the one
// on which the test reads the number.
class CountingDelegate : public FtpServerDelegate {
public:
    void didReceiveFileListChanged() override { ++changes; }
    std::atomic<int> changes { 0 };
};

// A connected TCP socket with a receive time-out, closed with its owner.
class Socket {
public:
    Socket() = default;
    explicit Socket(int fd)
        : fd_(fd)
    {
    }
    ~Socket() { close(); }
    // The source gives up its descriptor, so only one destructor closes it. Declaring the moves
    // also rules out copies.
    Socket(Socket&& other) noexcept
        : fd_(other.fd_)
    {
        other.fd_ = -1;
    }
    Socket& operator=(Socket&& other) noexcept
    {
        // Closes the connection held so far, which would otherwise leak.
        close();
        fd_ = other.fd_;
        other.fd_ = -1;
        return *this;
    }
    // Lent for direct system calls; the Socket remains the owner and closes it.
    int fd() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        // Makes a second close() harmless. The destructor calls it again after an explicit close,
        // when the same number may already belong to another socket of this process, such as one
        // of the server's.
        fd_ = -1;
    }
    // Closes with a reset rather than an orderly end.
    void reset()
    {
        // Lingering switched on with zero seconds makes close() discard unsent data and send a
        // reset.
        struct linger hard {
            1, 0
        };
        setsockopt(fd_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        close();
    }
    void sendAll(const std::string& bytes) const
    {
        size_t sent = 0;
        while (sent < bytes.size()) {
            // send() may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed
            // peer into an error instead of a SIGPIPE that would end the test program. The error
            // is not reported; tests see the outcome in the server's replies.
            ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += static_cast<size_t>(n);
        }
    }
    // Everything until the peer ends the connection (or the time-out).
    std::string readAll() const
    {
        std::string data;
        char buffer[65536];
        while (true) {
            ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            // End, reset and time-out all return what has arrived so far, so only the reply on the
            // control connection tells whether a transfer was complete.
            if (n <= 0)
                return data;
            data.append(buffer, static_cast<size_t>(n));
        }
    }

    // Returns an invalid Socket when the connection fails, which some tests expect. `from` sets
    // the client's own address.
    static Socket connectTo(uint16_t port, const char* address = "127.0.0.1", const char* from = nullptr)
    {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        struct timeval timeout {
            5, 0
        };
        // Five seconds without data end a read, so a silent server fails a test instead of hanging
        // it.
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        if (from) {
            sockaddr_in local {};
            local.sin_family = AF_INET;
            inet_pton(AF_INET, from, &local.sin_addr);
            // The port in `local` is 0, so the system picks one and only the address is fixed.
            if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
                ::close(fd);
                return Socket();
            }
        }
        sockaddr_in peer {};
        peer.sin_family = AF_INET;
        peer.sin_port = htons(port);
        inet_pton(AF_INET, address, &peer.sin_addr);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
            ::close(fd);
            return Socket();
        }
        return Socket(fd);
    }

private:
    int fd_ = -1;
};

// A listening socket on a free loopback port, for the active modes.
class Listener {
public:
    Listener()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 4);
        socklen_t length = sizeof address;
        // The address was bound with port 0, so the port the system chose can be asked for only
        // after bind().
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~Listener() { ::close(fd_); }
    uint16_t port() const { return port_; }
    // The next connection, or an invalid socket after `seconds`.
    Socket accept(int seconds = 5) const
    {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(fd_, &set);
        struct timeval timeout {
            seconds, 0
        };
        // accept4() would block without limit, so select() waits first and returns 0 when the time
        // is up.
        if (select(fd_ + 1, &set, nullptr, nullptr, &timeout) <= 0)
            return Socket();
        int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        struct timeval receive {
            5, 0
        };
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &receive, sizeof receive);
        return Socket(fd);
    }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

// The control connection as a client sees it.
class Client {
public:
    // Connects but does not read the greeting; the caller must do that before the first command().
    // A failed connection shows in connected().
    explicit Client(uint16_t port)
        : socket_(Socket::connectTo(port))
    {
    }
    bool connected() const { return socket_.valid(); }
    const Socket& socket() const { return socket_; }
    void close() { socket_.close(); }

    // One line without its CR LF; empty when the connection ended or timed out.
    std::string readLine()
    {
        while (true) {
            size_t end = buffer_.find("\r\n");
            if (end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 2);
                return line;
            }
            char chunk[4096];
            ssize_t n = ::recv(socket_.fd(), chunk, sizeof chunk, 0);
            if (n <= 0)
                return "";
            buffer_.append(chunk, static_cast<size_t>(n));
        }
    }
    // A whole reply: the lines of a multi-line reply joined with "\n".
    std::string readReply()
    {
        std::string first = readLine();
        // A "-" after the code opens a multi-line reply. For FEAT, "211-Features supported" and "
        // UTF8" are collected until "211 End", which has the same code followed by a space.
        if (first.size() < 4 || first[3] != '-')
            return first;
        std::string reply = first;
        std::string code = first.substr(0, 3);
        while (true) {
            std::string line = readLine();
            if (line.empty())
                return reply;
            reply += "\n" + line;
            if (line.size() >= 4 && line.compare(0, 3, code) == 0 && line[3] == ' ')
                return reply;
        }
    }
    void send(const std::string& line) { socket_.sendAll(line + "\r\n"); }
    // Takes one reply only. Transfer commands send a second one at the end, which the caller must
    // fetch with readReply().
    std::string command(const std::string& line)
    {
        send(line);
        return readReply();
    }
    // Judged by the reply to PASS alone, as USER does not reveal whether the name is right.
    bool login(const std::string& user = kUser, const std::string& password = kPassword)
    {
        command("USER " + user);
        return command("PASS " + password).rfind("230 ", 0) == 0;
    }
    // PASV: the port it names, 0 when the reply is not a 227.
    uint16_t passivePort()
    {
        std::string reply = command("PASV");
        unsigned h1, h2, h3, h4, p1, p2;
        size_t open = reply.find('(');
        // All six numbers must parse, but only the last two are used: 19,137 gives 19 * 256 + 137
        // = 5001.
        if (reply.rfind("227 ", 0) != 0 || open == std::string::npos
            || sscanf(reply.c_str() + open, "(%u,%u,%u,%u,%u,%u)", &h1, &h2, &h3, &h4, &p1, &p2) != 6)
            return 0;
        return static_cast<uint16_t>(p1 * 256 + p2);
    }
    // PASV, then the data connection to the port it names.
    Socket passive()
    {
        uint16_t port = passivePort();
        return port ? Socket::connectTo(port) : Socket();
    }

private:
    Socket socket_;
    std::string buffer_;
};

// Process-wide set-up of one test: container, path table, keychain, login.
class Environment {
public:
    // The order matters: the memory keychain is in place before setLogin() stores anything.
    // Failures are thrown because GoogleTest's ASSERT macros cannot be used in a constructor.
    explicit Environment(bool withLogin = true, const std::string& bundle = resourcesDir())
    {
        setenv("ZV_BUNDLE_DIR", bundle.c_str(), 1);
        foundation::Container::initializeWithHome(home_.path());
        if (!fill_path_table())
            throw std::runtime_error("path table does not fit");
        create_layout_folders();
        security::Keychain::setShared(security::Keychain::makeMemoryKeychain());
        if (withLogin && !FtpLoginSettings::setLogin(kUser, kPassword))
            throw std::runtime_error("cannot store the FTP login");
    }
    static std::string testsDir() { return testsupport::sourceDir() + "/tests/network/ftp"; }
    static std::string resourcesDir() { return testsupport::sourceDir() + "/shell/resources"; }
    std::string media() const { return media_dir; }
    std::string home() const { return home_.path(); }

private:
    testsupport::TempDir home_;
};

class ServerFixture : public ::testing::Test {
protected:
    // The default limits, with failed logins answered after milliseconds rather than seconds.
    static FtpLimits quickLimits()
    {
        FtpLimits limits;
        limits.firstLoginDelay = std::chrono::milliseconds(5);
        limits.longestLoginDelay = std::chrono::milliseconds(20);
        return limits;
    }
    void SetUp() override
    {
        // Installed before the server starts, so lines from the start are caught too. It refers to
        // this object and may be called from the server's thread, hence the lock.
        foundation::setSystemLogSink([this](const std::string& line) {
            std::lock_guard lock(logMutex);
            log += line + "\n";
        });
        std::string error;
        server = FtpServer::initWithPortWithDirNotifyObject(
            0, environment.media(), &delegate, &error, "127.0.0.1", quickLimits());
        ASSERT_TRUE(server) << error;
    }
    void TearDown() override
    {
        // The server goes first, while the sink it may still log to exists; then the sink is
        // removed, before the mutex and the string it uses are destroyed.
        server.reset();
        foundation::setSystemLogSink({});
    }
    std::string media(const std::string& name = "") const
    {
        return name.empty() ? environment.media() : environment.media() + "/" + name;
    }
    // The greeting and the login replies are already read, so the next reply belongs to the
    // caller's first command.
    Client loggedInClient()
    {
        Client client(server->portNumber());
        EXPECT_EQ(client.readReply(), "220 Tarnwell server ready.");
        EXPECT_TRUE(client.login());
        return client;
    }
    std::string logText()
    {
        // Returns a copy made under the lock, as the server may be adding lines meanwhile.
        std::lock_guard lock(logMutex);
        return log;
    }

    // Members are destroyed in reverse order: the environment and the delegate outlive the server,
    // but logMutex and log do not, which is why TearDown resets the server itself.
    Environment environment;
    CountingDelegate delegate;
    std::unique_ptr<FtpServer> server;
    std::mutex logMutex;
    std::string log;
};

} // namespace ftptest
