/*
 * Supplies libmms with select, read, write and connect functions that share one interrupt pointer
 * as their data. Sockets are opened non-blocking, so a transfer that cannot proceed returns at
 * once and the waiting happens in wait_ready(). That function polls in short slices and looks at
 * the interrupt before each one.
 */
#include "player/engine/MmsSocketIO.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const AVIOInterruptCB* interruptOf(void* data)
{
    return static_cast<const AVIOInterruptCB*>(data);
}

// Waits until `fd` is ready for `events`, polling the interrupt: 1 ready, 0 when `timeoutMs`
// (negative: none) passed, -1 on an error or an interrupt.
int wait_ready(const AVIOInterruptCB* interrupt, int fd, short events, int timeoutMs)
{
    int waited = 0;
    for (;;) {
        if (input_interrupted(interrupt)) {
            // io_select() recognises an interrupt by this errno and reports it as aborted instead
            // of as an error.
            errno = EINTR;
            return -1;
        }
        // With a limit the last slice is cut to what remains: 120 ms is polled as 50, 50 and 20. A
        // limit of 0 gives one poll that does not wait.
        int slice = INPUT_INTERRUPT_POLL_MS;
        if (timeoutMs >= 0 && timeoutMs - waited < slice)
            slice = timeoutMs - waited;
        pollfd p { fd, events, 0 };
        int n = ::poll(&p, 1, slice);
        // An error flag fails the wait only when the wanted event is not reported too, so data
        // that arrived before the error can still be read.
        if (n > 0)
            return (p.revents & (POLLERR | POLLNVAL)) && !(p.revents & events) ? -1 : 1;
        if (n < 0 && errno != EINTR)
            return -1;
        waited += slice;
        if (timeoutMs >= 0 && waited >= timeoutMs)
            return 0;
    }
}

int io_select(void* data, int fd, int state, int timeoutMs)
{
    short events = state == MMS_IO_READ_READY ? POLLIN : POLLOUT;
    int ready = wait_ready(interruptOf(data), fd, events, timeoutMs);
    if (ready > 0)
        return MMS_IO_STATUS_READY;
    if (ready == 0)
        return MMS_IO_STATUS_TIMEOUT;
    return errno == EINTR ? MMS_IO_STATUS_ABORTED : MMS_IO_STATUS_ERROR;
}

// Reads `num` bytes unless the peer closes first: what was read, or -1 with nothing read.
mms_off_t io_read(void* data, int fd, char* buffer, mms_off_t num)
{
    mms_off_t done = 0;
    while (done < num) {
        // The socket is tried first and waited on only when it has nothing. That wait has no time
        // limit: it ends on readiness, an error or the interrupt.
        ssize_t n = ::recv(fd, buffer + done, size_t(num - done), 0);
        if (n > 0) {
            done += n;
            continue;
        }
        if (n == 0)
            break;
        // Bytes already read are handed over even when a failure follows them; -1 goes out only
        // while done is 0.
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return done ? done : -1;
        if (wait_ready(interruptOf(data), fd, POLLIN, -1) < 0)
            return done ? done : -1;
    }
    return done;
}

mms_off_t io_write(void* data, int fd, char* buffer, mms_off_t num)
{
    mms_off_t done = 0;
    while (done < num) {
        // MSG_NOSIGNAL makes a closed peer show up as EPIPE here instead of raising SIGPIPE, which
        // by default ends the process.
        ssize_t n = ::send(fd, buffer + done, size_t(num - done), MSG_NOSIGNAL);
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return done ? done : -1;
        if (wait_ready(interruptOf(data), fd, POLLOUT, -1) < 0)
            return done ? done : -1;
    }
    return done;
}

// A non-blocking socket connected to `host`:`port`, or -1.
int io_connect(void* data, const char* host, int port)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // The service is a port in digits, so no service name is looked up.
    hints.ai_flags = AI_NUMERICSERV;
    char service[16];
    std::snprintf(service, sizeof service, "%d", port);
    addrinfo* found = nullptr;
    if (::getaddrinfo(host, service, &hints, &found) != 0)
        return -1;
    int fd = -1;
    // Addresses are tried in the order found. A failed one is closed and fd set back to -1, so the
    // loop ends with a connected socket or with -1.
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0)
            break;
        int error = 0;
        socklen_t length = sizeof error;
        // Writable only means that the attempt is over; SO_ERROR tells whether it succeeded.
        if (errno == EINPROGRESS && wait_ready(interruptOf(data), fd, POLLOUT, -1) > 0
            && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
            break;
        ::close(fd);
        fd = -1;
        // An interrupt also ends the search, or the remaining addresses would still be tried.
        if (input_interrupted(interruptOf(data)))
            break;
    }
    ::freeaddrinfo(found);
    return fd;
}

} // namespace

mms_io_t mms_socket_io(const AVIOInterruptCB* interrupt)
{
    // The table takes a plain void pointer; interruptOf() restores the const and nothing writes
    // through it. A null interrupt is accepted, and the waits then simply cannot be cut short.
    void* data = const_cast<AVIOInterruptCB*>(interrupt);
    mms_io_t io {};
    io.select = io_select;
    io.select_data = data;
    io.read = io_read;
    io.read_data = data;
    io.write = io_write;
    io.write_data = data;
    io.connect = io_connect;
    io.connect_data = data;
    return io;
}
