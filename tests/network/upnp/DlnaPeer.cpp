/*
 * Runs real media peers for the tests by handing their settings to a start script, then moves the
 * calling thread into the network namespace that the script names. The constructor either finishes
 * both steps or records why it failed, and after a failed start or entry it calls the stop script
 * itself. The destructor takes the thread back first and then stops the peers, so an object has to
 * be created and destroyed on the same thread. The other methods find a peer by the numbered
 * folder it has under the state folder.
 */
#include "DlnaPeer.h"

#include "tests/support/TestSupport.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace upnptest {

namespace fs = std::filesystem;

DlnaPeer::DlnaPeer(const std::string& stateFolder, const std::vector<DlnaServer>& servers)
    : state_(stateFolder)
{
    if (getuid() != 0) {
        failure_ = "network namespaces need root";
        cannotRunHere_ = true;
        return;
    }
    // The process ID differs between test programs running at the same time, which gives the
    // script something unique to work with.
    std::string tag = std::to_string(getpid());
    std::string command
        = "sh '" + testsupport::sourceDir() + "/tests/network/upnp/start-dlna.sh' '" + state_ + "' " + tag;
    // Each server becomes one shell word in single quotes, with its fields joined by "|", so no
    // field may contain a single quote.
    for (const auto& server : servers)
        command += std::string(" '") + (server.renderer ? "renderer|" : "server|") + server.friendlyName + "|"
            + std::to_string(server.port) + "|" + server.uuid + "|" + server.mediaFolder + "'";
    std::string output;
    // The script's exit status for a machine that lacks what the peers need; any other non-zero
    // status is a real failure.
    constexpr int kCannotRunHere = 2;
    if (int status = testsupport::run(command + " 2>&1", &output); status != 0) {
        failure_ = "media server did not start: " + output;
        cannotRunHere_ = status == kCannotRunHere;
        // A start that failed halfway may have left some peers running, and the destructor stops
        // nothing once a failure is set.
        testsupport::run("sh '" + testsupport::sourceDir() + "/tests/network/upnp/stop-dlna.sh' '" + state_ + "'");
        return;
    }
    // The script's output has to begin with the namespace and then the interface, separated by
    // white space.
    std::istringstream words(output);
    words >> namespace_ >> interface_;
    // A namespace belongs to a thread and not to the process, so the way back is taken from this
    // thread's own entry.
    originalNamespace_ = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    int target = open(("/run/netns/" + namespace_).c_str(), O_RDONLY | O_CLOEXEC);
    if (originalNamespace_ < 0 || target < 0 || setns(target, CLONE_NEWNET) != 0) {
        failure_ = "cannot enter the namespace " + namespace_;
        if (target >= 0)
            close(target);
        testsupport::run("sh '" + testsupport::sourceDir() + "/tests/network/upnp/stop-dlna.sh' '" + state_ + "'");
        return;
    }
    // The thread stays in the namespace without the descriptor.
    close(target);
}

DlnaPeer::~DlnaPeer()
{
    if (originalNamespace_ >= 0) {
        (void)setns(originalNamespace_, CLONE_NEWNET);
        close(originalNamespace_);
    }
    if (ok())
        testsupport::run("sh '" + testsupport::sourceDir() + "/tests/network/upnp/stop-dlna.sh' '" + state_ + "'");
}

void DlnaPeer::stopOne(size_t index) const
{
    std::string pid = testsupport::readFile(state_ + "/peer" + std::to_string(index + 1) + "/peer.pid");
    // Text that is no number gives 0, and kill with 0 would signal the test's own process group.
    if (int number = std::atoi(pid.c_str()); number > 0)
        kill(number, SIGTERM);
}

std::string DlnaPeer::logOf(size_t index) const
{
    std::string folder = state_ + "/peer" + std::to_string(index + 1) + "/log/";
    return testsupport::readFile(folder + (fs::exists(folder + "renderer.log") ? "renderer.log" : "minidlna.log"));
}

int DlnaPeer::runInClientNamespace(const std::string& command, std::string* output) const
{
    return testsupport::run("ip netns exec " + namespace_ + " " + command, output);
}

std::string makeMediaTree(const std::string& folder)
{
    struct Fixture {
        const char* name;
        const char* arguments;
        const char* target;
    } fixtures[] = {
        { "upnp-clip.mp4", "-f lavfi -i testsrc=duration=2:size=160x120:rate=10 -metadata title='Clip One'",
            "Movies/clip.mp4" },
        { "upnp-plain.mp4", "-f lavfi -i testsrc=duration=1:size=160x120:rate=10", "Movies/Season 1/Episode 1.mp4" },
        { "upnp-plain.mp4", "-f lavfi -i testsrc=duration=1:size=160x120:rate=10", "Movies/Season 1/Episode 10.mp4" },
        { "upnp-tone30.mp3", "-f lavfi -i sine=frequency=440:duration=30", "Music/tone.mp3" },
        { "upnp-slash.mp4", "-f lavfi -i testsrc=duration=1:size=160x120:rate=10 -metadata title='AC/DC live'",
            "Odd/slash.mp4" },
    };
    // Both episodes come from the same untagged clip, so only their file names can tell them
    // apart.
    for (const auto& fixture : fixtures) {
        std::string source = testsupport::generatedMedia(fixture.name, fixture.arguments);
        if (source.empty())
            return {};
        fs::path target = fs::path(folder) / fixture.target;
        fs::create_directories(target.parent_path());
        fs::copy_file(source, target, fs::copy_options::overwrite_existing);
    }
    // minidlna runs as root here, but the folders must be readable all the same.
    fs::permissions(folder,
        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read
            | fs::perms::others_exec);
    return folder;
}

} // namespace upnptest
