#pragma once
// Media servers (minidlna) and renderers (gmediarender) in a network namespace of their own,
// joined by a veth pair to a second namespace that the calling thread enters for the life of the peer, so the control
// point and the threads it starts reach the servers and nothing else.

#include <string>
#include <vector>

namespace upnptest {

struct DlnaServer {
    std::string friendlyName;
    int port;
    std::string uuid;
    // Empty for a renderer.
    std::string mediaFolder;
    bool renderer = false;
};

class DlnaPeer {
public:
    // Starts the servers and enters the control point's namespace; on failure `failure()`
    // says why and nothing is left running.
    DlnaPeer(const std::string& stateFolder, const std::vector<DlnaServer>& servers);
    ~DlnaPeer();
    DlnaPeer(const DlnaPeer&) = delete;
    DlnaPeer& operator=(const DlnaPeer&) = delete;

    bool ok() const { return failure_.empty(); }
    const std::string& failure() const { return failure_; }
    // The failure is that the peers cannot run on this machine at all (a tool missing, no root).
    bool cannotRunHere() const { return cannotRunHere_; }
    // The control point's interface inside its namespace.
    const std::string& interfaceName() const { return interface_; }
    // Ends the peer at `index` (in the order given) as a user would, with SIGTERM.
    void stopOne(size_t index) const;
    // The log of the peer at `index`.
    std::string logOf(size_t index) const;
    // Runs a shell command inside the control point's namespace.
    int runInClientNamespace(const std::string& command, std::string* output = nullptr) const;

private:
    std::string state_;
    std::string namespace_;
    std::string interface_;
    std::string failure_;
    bool cannotRunHere_ = false;
    int originalNamespace_ = -1;
};

// A small media tree, made once per test from ffmpeg fixtures:
//   Movies/clip.mp4 (title tag "Clip One"), Movies/Season 1/Episode 1.mp4, Episode 10.mp4,
//   Music/tone.mp3 (30 s), Odd/slash.mp4 (title tag "AC/DC live").
// Empty when a fixture could not be made.
std::string makeMediaTree(const std::string& folder);

} // namespace upnptest
