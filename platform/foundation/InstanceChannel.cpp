/*
 * Lets one process per container become the primary by holding an exclusive lock on a file beside
 * the socket, and carries newline-separated items to it from later processes. claim() derives the
 * socket path, tries the lock and, in the primary, starts a thread in serve(), which passes each
 * connection to receive(). In a later process claim() returns a channel without listener or
 * thread, and handOver() then connects, writes, closes its sending side and waits for the
 * acknowledgement. The destructor wakes the thread through a pipe and joins it before the
 * descriptors it uses are closed.
 */
#include "platform/foundation/InstanceChannel.h"

#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/StableHash.h"
#include "platform/foundation/SystemLog.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace foundation {

namespace {

// A later process waits this long for the running one to listen (it may be starting).
constexpr int kConnectAttempts = 50;
// With 50 attempts this gives the running instance about 5 seconds to start listening.
constexpr auto kConnectRetry = std::chrono::milliseconds(100);
// How long either side waits for the other while items are handed over.
constexpr int kHandOverTimeoutSeconds = 5;
// The most a hand-over may carry.
constexpr size_t kMaxHandOverBytes = 64 * 1024;
constexpr const char* kAcknowledgement = "OK\n";

// A folder of ours that no one else can enter, or "".
std::string privateFolder(const std::string& path)
{
    struct stat st;
    // lstat looks at the entry itself, so a symbolic link is refused even when it points at a
    // folder. The mask 077 covers the group and other bits: 0700 passes, 0750 does not.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077))
        return {};
    return path;
}

std::string runtimeFolder()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
        std::string folder = privateFolder(runtime);
        if (!folder.empty())
            return folder;
    }
    std::string folder = "/tmp/zvplayer-" + std::to_string(::getuid());
    // An existing entry is fine here because privateFolder() then checks its type, owner and mode.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    return privateFolder(folder);
}

// The container's name among the user's sockets: a hash of its real path.
std::string containerKey(const std::string& home)
{
    char resolved[PATH_MAX];
    // Resolving first gives two spellings of one folder the same key; when that fails, the text as
    // given is hashed.
    std::string path = ::realpath(home.c_str(), resolved) ? resolved : home;
    // 16 hexadecimal digits and the closing NUL.
    char key[17];
    std::snprintf(key, sizeof key, "%016llx", static_cast<unsigned long long>(stableHash64(path)));
    return key;
}

bool fillAddress(const std::string& path, sockaddr_un* address)
{
    *address = {};
    address->sun_family = AF_UNIX;
    // The terminating NUL must fit too, so a path exactly as long as sun_path is refused. An empty
    // path is how socketPath() reports that there is no private folder.
    if (path.empty() || path.size() >= sizeof address->sun_path)
        return false;
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

void setTimeouts(int fd)
{
    // Without these limits a silent peer would block the call for good; in the primary that would
    // also hold up later clients and the join in the destructor.
    timeval timeout { kHandOverTimeoutSeconds, 0 };
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

bool isLine(const std::string& item)
{
    // Read as unsigned so that UTF-8 bytes from 0x80 up pass; as signed values they would be
    // negative and fall below 0x20.
    for (unsigned char c : item)
        if (c < 0x20 || c == 0x7f)
            return false;
    return true;
}

} // namespace

std::string InstanceChannel::socketPath(const std::string& home)
{
    std::string folder = runtimeFolder();
    return folder.empty() ? std::string() : folder + "/zvplayer-" + containerKey(home) + ".sock";
}

std::unique_ptr<InstanceChannel> InstanceChannel::claim(const std::string& home, Receiver receiver)
{
    std::string socket = socketPath(home);
    sockaddr_un address;
    if (!fillAddress(socket, &address)) {
        NSLog("no private runtime folder for the instance socket: this process runs on its own");
        return nullptr;
    }
    std::unique_ptr<InstanceChannel> channel(new InstanceChannel());
    channel->socketPath_ = socket;
    // Swaps the five characters of ".sock" for ".lock", so both files share the container's key.
    std::string lockPath = socket.substr(0, socket.size() - 5) + ".lock";
    channel->lock_
        = std::make_unique<FileDescriptor>(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!channel->lock_->isValid()) {
        NSLog("cannot open the instance lock %s: %s", lockPath.c_str(), std::strerror(errno));
        return nullptr;
    }
    // The lock lives as long as the open descriptor, so the system drops it however the process
    // ends and a leftover lock file blocks no one.
    if (::flock(channel->lock_->get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return channel; // another process runs on this container
        NSLog("cannot lock %s: %s", lockPath.c_str(), std::strerror(errno));
        return nullptr;
    }
    channel->primary_ = true;
    // The lock is held from here on, so the unlink below cannot take the socket of a live
    // instance; bind would fail if the old name were still there.
    channel->receiver_ = std::move(receiver);
    // A socket left by a process that ended without removing it.
    ::unlink(socket.c_str());
    auto listener = std::make_unique<FileDescriptor>(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    int pipeEnds[2];
    // The tests run left to right and the pipe comes last, so its ends are open only when
    // everything succeeded. On failure listener_ stays null and no thread starts, yet the lock is
    // kept.
    if (!listener->isValid() || ::bind(listener->get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener->get(), SOMAXCONN) != 0 || ::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        NSLog("cannot listen on %s: %s; items opened later start no second instance but are not received",
            socket.c_str(), std::strerror(errno));
        return channel;
    }
    channel->listener_ = std::move(listener);
    channel->stopRead_ = std::make_unique<FileDescriptor>(pipeEnds[0]);
    channel->stopWrite_ = std::make_unique<FileDescriptor>(pipeEnds[1]);
    // Started last, because serve() reads listener_ and the pipe without a lock.
    channel->thread_ = std::thread([c = channel.get()] { c->serve(); });
    return channel;
}

InstanceChannel::~InstanceChannel()
{
    // The byte makes the pipe readable and ends the endless poll in serve(). The join also waits
    // for a receiver that is still running, so the channel must not be destroyed from inside the
    // receiver.
    if (thread_.joinable()) {
        char stop = 0;
        (void)!::write(stopWrite_->get(), &stop, 1);
        thread_.join();
    }
    // lock_ is released only after this body, so no successor can have bound the same name yet. A
    // later process has no listener_ and leaves the primary's socket alone.
    if (listener_)
        ::unlink(socketPath_.c_str());
}

void InstanceChannel::serve()
{
    // The process's signals are the application's to take, not this thread's.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    for (;;) {
        pollfd fds[2] = { { listener_->get(), POLLIN, 0 }, { stopRead_->get(), POLLIN, 0 } };
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Checked before the listener, so a stop wins over connections still waiting.
        if (fds[1].revents)
            return;
        if (fds[0].revents & POLLIN) {
            // Clients are served one at a time; the descriptor closes at the end of this block,
            // after receive() has returned.
            FileDescriptor client(::accept4(listener_->get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (client.isValid())
                receive(client.get());
        }
    }
}

void InstanceChannel::receive(int client)
{
    // Only this user's processes may hand items over.
    ucred peer {};
    socklen_t length = sizeof peer;
    if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::getuid()) {
        NSLog("instance socket: a process of another user was refused");
        return;
    }
    setTimeouts(client);
    std::string bytes;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        // The client has shut down its sending side, which marks the end of the message.
        if (n == 0)
            break;
        if (n < 0 && errno == EINTR)
            continue;
        // A timeout lands here as well. The size is tested before appending, so bytes never
        // exceeds 65536, and the client gets no acknowledgement for what was dropped.
        if (n < 0 || bytes.size() + size_t(n) > kMaxHandOverBytes) {
            NSLog("instance socket: an incomplete or oversized hand-over was dropped");
            return;
        }
        bytes.append(buffer, size_t(n));
    }
    std::vector<std::string> items;
    size_t start = 0;
    // Only text ended by a line break counts and blank lines are skipped: "a\n\nb\n" gives "a" and
    // "b", while a tail without a break is ignored.
    for (size_t end; (end = bytes.find('\n', start)) != std::string::npos; start = end + 1)
        if (end > start)
            items.push_back(bytes.substr(start, end - start));
    (void)writeAll(client, kAcknowledgement, std::strlen(kAcknowledgement));
    // The reply has already been sent, so it means that the items were read, not that the receiver
    // has dealt with them. An empty hand-over calls the receiver with an empty list.
    if (receiver_)
        receiver_(std::move(items));
}

bool InstanceChannel::handOver(const std::vector<std::string>& items)
{
    // The whole message is built before connecting, so one unfit item means that nothing is sent.
    std::string message;
    for (const std::string& item : items) {
        if (!isLine(item)) {
            NSLog("an item with a line break or control character cannot be handed over");
            return false;
        }
        message += item + "\n";
    }
    sockaddr_un address;
    if (!fillAddress(socketPath_, &address))
        return false;
    for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
        // Each attempt takes a fresh socket, since one whose connect failed cannot be relied on
        // for another try.
        FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!fd.isValid())
            return false;
        if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            // ENOENT means the socket file is not there yet, ECONNREFUSED that nobody listens on
            // it; other errors will not pass by waiting.
            if (errno != ENOENT && errno != ECONNREFUSED)
                break;
            // The running instance is still starting: it listens in a moment.
            std::this_thread::sleep_for(kConnectRetry);
            continue;
        }
        setTimeouts(fd.get());
        // Closing only the sending side gives receive() its end of input and leaves the way back
        // open for the reply.
        if (!writeAll(fd.get(), message.data(), message.size()) || ::shutdown(fd.get(), SHUT_WR) != 0)
            break;
        char reply[8] = {};
        // Up to 7 bytes are asked for and the acknowledgement has 3, so the call normally returns
        // when the primary closes the connection, after its receiver has run. If the timeout comes
        // first, the 3 bytes that arrived still count.
        ssize_t n = ::recv(fd.get(), reply, sizeof reply - 1, MSG_WAITALL);
        // Once connected there is no further attempt, so the same items are not delivered twice.
        return n == ssize_t(std::strlen(kAcknowledgement)) && std::strcmp(reply, kAcknowledgement) == 0;
    }
    NSLog("the running instance on this container does not answer on %s", socketPath_.c_str());
    return false;
}

} // namespace foundation
