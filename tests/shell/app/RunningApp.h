#pragma once
// The real application as a process of the test's: started in the background with its output in
// a log file, waited on by what it logs, signalled and reaped.

#include "tests/support/TestSupport.h"

#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace apptest {

class RunningApp {
public:
    // `arguments` are shell words after the binary; `dataHome` is the desktop's data folder.
    RunningApp(const std::string& dataHome, const std::string& arguments, const std::string& log)
        : log_(log)
    {
        pid_ = fork();
        if (pid_ == 0) {
            std::string command = testsupport::applicationEnvironment(dataHome) + "exec "
                + testsupport::applicationPath() + " " + arguments + " >'" + log + "' 2>&1";
            execl("/bin/sh", "sh", "-c", command.c_str(), nullptr);
            _exit(127);
        }
    }
    ~RunningApp()
    {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    std::string log() const { return testsupport::readFile(log_); }
    // Polls until `ready` holds or the process ended; a guard against a hang, not a measure.
    bool waitFor(const std::function<bool()>& ready, double seconds = 60)
    {
        for (auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
             std::chrono::steady_clock::now() < end;) {
            if (ready())
                return true;
            if (reap(false))
                return ready();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return ready();
    }
    bool waitForLog(const std::string& text, double seconds = 60)
    {
        return waitFor([&] { return log().find(text) != std::string::npos; }, seconds);
    }
    void signal(int sig) { kill(pid_, sig); }
    pid_t pid() const { return pid_; }
    // Waits for the end; false when it did not end in `seconds` (it is then killed).
    bool waitExit(double seconds = 60)
    {
        waitFor([] { return false; }, seconds);
        if (reap(false))
            return true;
        kill(pid_, SIGKILL);
        reap(true);
        return false;
    }
    int status() const { return status_; }

private:
    bool reap(bool block)
    {
        if (exited_)
            return true;
        if (waitpid(pid_, &status_, block ? 0 : WNOHANG) == pid_)
            exited_ = true;
        return exited_;
    }
    std::string log_;
    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = 0;
};

} // namespace apptest
