#pragma once
// smbd on a loopback port for a test suite (start-smbd.sh beside this file), with its whole
// state in a temporary folder, and the SMB client library's configuration kept in that folder
// too. Header-only: the share browser's and the engine's tests both start one.

#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace smbpeer {

class SmbDaemon {
public:
    // What start() found: running, not runnable on this machine (a tool missing, no root), or
    // failed to start.
    enum class State { running, cannotRunHere, failed };

    // `extraConf`: more of smb.conf (shares), in place before smbd starts.
    State start(const std::string& extraConf = {})
    {
        // The free port can be taken by another process before smbd binds it: try another.
        constexpr int kAttempts = 3;
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            stop();
            dir_ = std::make_unique<testsupport::TempDir>();
            std::string conf = *dir_ / "extra.conf";
            testsupport::writeFile(conf, extraConf);
            port_ = testsupport::freeLoopbackPort();
            reason_.clear();
            int status = testsupport::run("sh '" + script("start-smbd.sh") + "' '" + dir_->path() + "' "
                    + std::to_string(port_) + " '" + conf + "' 2>&1",
                &reason_);
            if (status == 0) {
                isolateClient(dir_->path() + "/client");
                return State::running;
            }
            if (status == kCannotRunHere)
                return State::cannotRunHere;
        }
        return State::failed;
    }

    // Ends smbd and removes its folder.
    void stop()
    {
        if (dir_)
            testsupport::run("sh '" + script("stop-smbd.sh") + "' '" + dir_->path() + "' >/dev/null 2>&1");
        dir_.reset();
    }
    ~SmbDaemon() { stop(); }

    // Why start() did not give a running smbd.
    const std::string& reason() const { return reason_; }
    const std::string& folder() const { return dir_->path(); }
    int port() const { return port_; }
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

    // The client reads its configuration from $HOME: keep it, and all the client writes, in `home`.
    static void isolateClient(const std::string& home)
    {
        std::filesystem::create_directories(home + "/.smb");
        std::string conf = "[global]\n disable netbios = yes\n client min protocol = SMB2_02\n";
        for (const char* key : { "lock directory", "state directory", "cache directory", "private dir", "ncalrpc dir" })
            conf += std::string(" ") + key + " = " + home + "\n";
        testsupport::writeFile(home + "/.smb/smb.conf", conf);
        setenv("HOME", home.c_str(), 1);
    }

private:
    static constexpr int kCannotRunHere = 2;
    static std::string script(const char* name) { return testsupport::sourceDir() + "/tests/peers/smb/" + name; }

    std::unique_ptr<testsupport::TempDir> dir_;
    int port_ = -1;
    std::string reason_;
};

} // namespace smbpeer
