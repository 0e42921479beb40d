/*
 * Formats a message and hands it either to an installed sink or to syslog and standard error, not
 * to both. The sink is shared between threads behind one mutex and copied out before it is called,
 * so replacing it does not disturb a call in progress.
 */
#include "platform/foundation/SystemLog.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <syslog.h>
#include <unistd.h>
#include <vector>

namespace foundation {

namespace {

std::mutex& sinkMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Guarded by sinkMutex().
std::function<void(const std::string&)>& sink()
{
    static std::function<void(const std::string&)> value;
    return value;
}

std::string formatLine(const char* format, va_list arguments)
{
    // The first vsnprintf uses up the list it is given, so it gets a copy and leaves arguments for
    // a second pass. A length of 511 still fits in small with its terminator; 512 needs the larger
    // buffer.
    va_list copy;
    va_copy(copy, arguments);
    char small[512];
    int length = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (length < 0)
        return {};
    if (static_cast<size_t>(length) < sizeof small)
        return std::string(small, static_cast<size_t>(length));
    std::vector<char> large(static_cast<size_t>(length) + 1);
    std::vsnprintf(large.data(), large.size(), format, arguments);
    return std::string(large.data(), static_cast<size_t>(length));
}

} // namespace

void NSLog(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::string line = formatLine(format, arguments);
    va_end(arguments);
    while (!line.empty() && line.back() == '\n')
        line.pop_back();

    std::function<void(const std::string&)> watcher;
    {
        std::lock_guard lock(sinkMutex());
        watcher = sink();
    }
    // Called outside the lock so that a sink may log in turn.
    if (watcher) {
        watcher(line);
        return;
    }
    static std::once_flag opened;
    std::call_once(opened, [] { openlog("zvplayer", LOG_PID, LOG_USER); });
    // Passed as an argument, so percent signs in the finished line are not read as conversions.
    syslog(LOG_INFO, "%s", line.c_str());
    std::fprintf(stderr, "zvplayer[%d]: %s\n", static_cast<int>(getpid()), line.c_str());
}

void setSystemLogSink(std::function<void(const std::string&)> sink_)
{
    std::lock_guard lock(sinkMutex());
    sink() = std::move(sink_);
}

} // namespace foundation
