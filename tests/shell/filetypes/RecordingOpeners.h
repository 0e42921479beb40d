#pragma once
// A stand-in for the detail screen's openers that records what each one received.

#include "shell/FileOpeners.h"

#include <ostream>
#include <string>
#include <vector>

namespace filetypestest {

struct OpenerCall {
    std::string opener; // "doc", "video" or "pic"
    std::string path;
    int percent = 0;
    int seconds = 0;
    bool operator==(const OpenerCall&) const = default;
};

class RecordingOpeners : public FileOpeners {
public:
    void playDocFrom(const std::string& path, const void*) override { calls.push_back({ "doc", path }); }
    void playVideoFromFrom2(const std::string& path, int percent, int seconds) override
    {
        calls.push_back({ "video", path, percent, seconds });
    }
    void playPicFrom(const std::string& path, const void*) override { calls.push_back({ "pic", path }); }

    std::vector<OpenerCall> calls;
};

// What the player receives for an item it plays from the beginning.
inline std::vector<OpenerCall> playedFromStart(const std::string& path)
{
    return { OpenerCall { "video", path, 0, 0 } };
}

inline std::ostream& operator<<(std::ostream& out, const OpenerCall& call)
{
    return out << call.opener << "(" << call.path << ", " << call.percent << ", " << call.seconds << ")";
}

} // namespace filetypestest
