#pragma once
// What many tests need: temporary folders, the build and source folders, running tools.

#include <atomic>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace testsupport {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The CMake build folder and the source tree of this build.
std::string buildDir();
std::string sourceDir();
// The bundle the build copied beside the binary.
std::string bundleDir();

// A loopback TCP port that nothing listens on right now, or -1.
int freeLoopbackPort();

// Raises this process's limit of open descriptors to at least `wanted`; false when the hard
// limit is lower.
bool raiseDescriptorLimit(unsigned long wanted);
// A peer on a loopback port that accepts every connection and never answers: the server of a
// stream that hangs. Connections stay open until it is destroyed.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    // The port, or -1 when it could not listen.
    int port() const { return port_; }
    // Connections accepted so far.
    int accepted() const { return accepted_; }

private:
    int fd_ = -1;
    int port_ = -1;
    int stop_[2] = { -1, -1 };
    std::atomic<int> accepted_ { 0 };
    std::vector<int> clients_;
    std::thread thread_;
};

// A peer the test runs as a child process, with pipes for its standard input and output; it
// says it is ready by printing a line. It ends with this object: its input closed, SIGTERM,
// then waited for.
class PeerProcess {
public:
    // The longest a peer may take to say it is ready, on a loaded machine.
    static constexpr double kStartLimitSeconds = 60;
    // `argv[0]` is looked up on PATH.
    explicit PeerProcess(std::vector<std::string> argv);
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;
    // The next line the peer prints, without its end; empty when the peer ended, or the start
    // limit passed, before it printed one.
    std::string readLine();
    // Writes `bytes` to the peer's input and closes it, for a peer that reads until the end.
    bool finishInput(const std::string& bytes);

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string buffered_;
};

// The real application's binary, and the environment its process tests run it in: headless, in
// English, without audio, with the desktop's data folder (where it registers itself) at
// `dataHome`, and its leaks checked at exit as a test process's are.
std::string applicationPath();
std::string applicationEnvironment(const std::string& dataHome);

// Gives back the font map pango keeps for the whole process, so the leak check at exit has less
// to look through; for the end of a test run.
void releaseLibraryCaches();

// Whether an executable is on PATH.
bool haveTool(const std::string& name);
// Runs a shell command; returns its exit status and, when `output` is given, its standard output.
int run(const std::string& command, std::string* output = nullptr);

std::string readFile(const std::string& path);
// Creates the missing parent folders too.
void writeFile(const std::string& path, const std::string& bytes);

// A media file made once per build by the ffmpeg tool: `name` in the build's fixture folder,
// made with `ffmpeg -y <arguments> <path>` when missing. Skips the calling test when ffmpeg
// is missing or fails.
std::string generatedMedia(const std::string& name, const std::string& ffmpegArguments);

} // namespace testsupport
