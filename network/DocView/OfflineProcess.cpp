#include "network/DocView/OfflineProcess.h"

#include "platform/foundation/ProgramSearch.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// What the child reports through its pipe: first whether it got a network of its own, then,
// only when the program could not be run, the errno of that.
constexpr char kOwnNetwork = 'n';
constexpr char kSharedNetwork = 's';

// Everything the child needs, made before the fork: after it, the child may only make calls
// that are safe in a copy of a threaded process (no allocation, no locks).
struct Prepared {
    std::string program;
    std::vector<std::string> args;
    std::vector<char*> argv;
    std::string log;
    std::string uidMap;
    std::string gidMap;
};

bool writeProcFile(const char* path, const std::string& text)
{
    int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written;
}

// Moves the calling (child) process into a network namespace of its own; false when the
// kernel allows none.
bool leaveTheNetwork(const Prepared& prepared)
{
    if (::unshare(CLONE_NEWNET) == 0)
        return true;
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
        return false;
    // The program keeps its own ids inside; without the maps it would run as nobody. It has no
    // network either way.
    if (writeProcFile("/proc/self/setgroups", "deny"))
        (void)(writeProcFile("/proc/self/uid_map", prepared.uidMap)
            && writeProcFile("/proc/self/gid_map", prepared.gidMap));
    return true;
}

[[noreturn]] void runChild(const Prepared& prepared, int report)
{
    ::setpgid(0, 0);
    int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    int out = ::open(prepared.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (in < 0 || out < 0 || ::dup2(in, STDIN_FILENO) < 0 || ::dup2(out, STDOUT_FILENO) < 0
        || ::dup2(out, STDERR_FILENO) < 0) {
        int error = errno;
        (void)!::write(report, &kSharedNetwork, 1);
        (void)!::write(report, &error, sizeof error);
        ::_exit(127);
    }
    const char network = leaveTheNetwork(prepared) ? kOwnNetwork : kSharedNetwork;
    (void)!::write(report, &network, 1);
    ::execve(prepared.program.c_str(), prepared.argv.data(), environ);
    int error = errno;
    (void)!::write(report, &error, sizeof error);
    ::_exit(127);
}

// Reads exactly `size` bytes unless the pipe ends first; the count read.
std::size_t readReport(int fd, void* into, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::read(fd, static_cast<char*>(into) + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

} // namespace

OfflineProcess start_offline_process(const std::vector<std::string>& argv, const std::string& logPath)
{
    OfflineProcess process;
    if (argv.empty()) {
        process.error = EINVAL;
        return process;
    }
    // A name with a slash is a path; any other is looked up as a shell would.
    std::string program
        = argv.front().find('/') != std::string::npos ? argv.front() : foundation::findProgramOnPath(argv.front());
    if (program.empty()) {
        process.error = ENOENT;
        return process;
    }
    Prepared prepared { program, argv, {}, logPath, {}, {} };
    for (auto& arg : prepared.args)
        prepared.argv.push_back(arg.data());
    prepared.argv.push_back(nullptr);
    prepared.uidMap = std::to_string(::getuid()) + " " + std::to_string(::getuid()) + " 1";
    prepared.gidMap = std::to_string(::getgid()) + " " + std::to_string(::getgid()) + " 1";

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        process.error = errno;
        return process;
    }
    pid_t pid = ::fork();
    if (pid == 0)
        runChild(prepared, report[1]);
    ::close(report[1]);
    if (pid < 0) {
        process.error = errno;
        ::close(report[0]);
        return process;
    }
    // Either side may set the group first; the other then finds it made.
    ::setpgid(pid, pid);
    char network = kSharedNetwork;
    int error = 0;
    readReport(report[0], &network, 1);
    bool failed = readReport(report[0], &error, sizeof error) == sizeof error;
    ::close(report[0]);
    if (failed) {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) { }
        process.error = error;
        return process;
    }
    process.pid = pid;
    process.ownNetwork = network == kOwnNetwork;
    return process;
}
