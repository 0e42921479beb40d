#include "tests/support/TestSupport.h"

#include "tests/support/NetworkIsolation.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {

// The software GL driver, kept loaded from start to end of every process the tests run.
constexpr const char* kSoftwareGLDriver = "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so";
// The sanitizer's hook on __tls_get_addr can crash the leak checker's thread tracer at exit
// (now and then, on a loaded machine); its documented remedy.
constexpr const char* kSanitizerOptions = "intercept_tls_get_addr=0";
// What system libraries keep until the process ends, with the reasons.
constexpr const char* kLeakOptions = "suppressions=" ZV_SOURCE_DIR "/tests/support/lsan.supp";

// Every test process runs headless, off the machine's network, knows its build and source
// folders, and finds the bundle the build copied beside the binary.
struct TestEnvironment {
    TestEnvironment()
    {
        keepOffTheMachinesNetwork();
        setenv("ZV_BUILD_DIR", ZV_BUILD_DIR, 0);
        setenv("ZV_SOURCE_DIR", ZV_SOURCE_DIR, 0);
        setenv("ZV_BUNDLE_DIR", ZV_BUILD_DIR "/resources", 0);
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        setenv("GSETTINGS_BACKEND", "memory", 0);
        // The software GL driver draws on the calling thread: with its worker threads still
        // alive at exit, the leak checker's stop-the-world can crash.
        setenv("LP_NUM_THREADS", "0", 0);
        // The software GL driver is unloaded when the last GL context goes, and the leak
        // checker can then no longer tell that the memory it kept was its own: keep it loaded.
        dlopen(kSoftwareGLDriver, RTLD_LAZY | RTLD_NODELETE);
    }
} testEnvironment;
} // namespace

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "zvtest-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string buildDir()
{
    return getenv("ZV_BUILD_DIR");
}

std::string sourceDir()
{
    return getenv("ZV_SOURCE_DIR");
}

std::string bundleDir()
{
    return buildDir() + "/resources";
}

SilentListener::SilentListener()
{
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd_, 16) != 0
        || getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || pipe(stop_) != 0)
        return;
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] {
        for (;;) {
            pollfd fds[2] = { { fd_, POLLIN, 0 }, { stop_[0], POLLIN, 0 } };
            if (poll(fds, 2, -1) < 0 || fds[1].revents)
                return;
            int client = accept(fd_, nullptr, nullptr);
            if (client >= 0) {
                clients_.push_back(client);
                accepted_++;
            }
        }
    });
}

SilentListener::~SilentListener()
{
    if (thread_.joinable()) {
        char stop = 0;
        (void)!write(stop_[1], &stop, 1);
        thread_.join();
    }
    for (int fd : { fd_, stop_[0], stop_[1] })
        if (fd >= 0)
            close(fd);
    for (int client : clients_)
        close(client);
}

PeerProcess::PeerProcess(std::vector<std::string> argv)
{
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0)
        return;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        // A test that crashes takes its peers with it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        dup2(in[0], 0);
        dup2(out[1], 1);
        std::vector<char*> args;
        for (auto& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    output_ = out[0];
}

PeerProcess::~PeerProcess()
{
    for (int fd : { input_, output_ })
        if (fd >= 0)
            close(fd);
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

std::string PeerProcess::readLine()
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kStartLimitSeconds);
    size_t end;
    while ((end = buffered_.find('\n')) == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p { output_, POLLIN, 0 };
        char chunk[256];
        ssize_t n;
        if (output_ < 0 || left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0
            || (n = read(output_, chunk, sizeof chunk)) <= 0)
            return {};
        buffered_.append(chunk, size_t(n));
    }
    std::string line = buffered_.substr(0, end);
    buffered_.erase(0, end + 1);
    return line;
}

bool PeerProcess::finishInput(const std::string& bytes)
{
    if (input_ < 0)
        return false;
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = write(input_, bytes.data() + written, bytes.size() - written);
        if (n <= 0)
            break;
        written += size_t(n);
    }
    close(input_);
    input_ = -1;
    return written == bytes.size();
}

std::string applicationPath()
{
    return buildDir() + "/zvplayer";
}

std::string applicationEnvironment(const std::string& dataHome)
{
    // Leaks are checked as in the test processes, the GL driver loaded from the start so that
    // quitting the video subsystem cannot unload it.
    std::string environment
        = std::string("ASAN_OPTIONS=") + kSanitizerOptions + " LSAN_OPTIONS='" + kLeakOptions + "' ";
    if (access(kSoftwareGLDriver, R_OK) == 0)
        environment += std::string("LD_PRELOAD=") + kSoftwareGLDriver + " ";
    return environment
        + "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy MESA_SHADER_CACHE_DISABLE=true LANGUAGE=en XDG_DATA_HOME='"
        + dataHome + "' ";
}

int freeLoopbackPort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = -1;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0
        && getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    close(fd);
    return port;
}

bool haveTool(const std::string& name)
{
    return run("command -v '" + name + "' >/dev/null 2>&1") == 0;
}

int run(const std::string& command, std::string* output)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        if (output)
            output->append(buffer, n);
    int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string generatedMedia(const std::string& name, const std::string& ffmpegArguments)
{
    std::string dir = buildDir() + "/fixtures";
    std::filesystem::create_directories(dir);
    std::string path = dir + "/" + name;
    if (std::filesystem::exists(path))
        return path;
    if (!haveTool("ffmpeg")) {
        ADD_FAILURE() << "ffmpeg is not installed";
        return "";
    }
    // Made under a unique name and renamed, so test processes running at once never read a half-made file.
    std::string partial
        = path + ".part." + std::to_string(getpid()) + "." + std::filesystem::path(name).extension().string();
    std::string command = "ffmpeg -nostdin -loglevel error -y " + ffmpegArguments + " '" + partial + "' 2>&1";
    std::string output;
    if (run(command, &output) != 0) {
        ADD_FAILURE() << "ffmpeg failed: " << command << "\n" << output;
        std::filesystem::remove(partial);
        return "";
    }
    std::filesystem::rename(partial, path);
    return path;
}

bool raiseDescriptorLimit(unsigned long wanted)
{
    struct rlimit limit { };
    getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur >= wanted)
        return true;
    if (limit.rlim_max < wanted)
        return false;
    limit.rlim_cur = wanted;
    return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

void releaseLibraryCaches()
{
    // Looked up, not linked: most test binaries draw nothing.
    auto call = [](const char* name, auto... args) {
        if (void* f = dlsym(RTLD_DEFAULT, name))
            reinterpret_cast<void (*)(decltype(args)...)>(f)(args...);
    };
    // Only pango's font map: cairo's and fontconfig's static data may still be in use by what a
    // test keeps until exit, and resetting them then aborts.
    call("pango_cairo_font_map_set_default", static_cast<void*>(nullptr));
}

} // namespace testsupport

extern "C" const char* __asan_default_options()
{
    return testsupport::kSanitizerOptions;
}

extern "C" const char* __lsan_default_options()
{
    return testsupport::kLeakOptions;
}
