#pragma once
// A program run with no network to reach: in a network namespace of its own, whose only
// interface is a loopback that is down. The namespace comes from the kernel as root, or inside
// a user namespace of its own (the program keeps its ids) where those are allowed; where neither
// is, the program shares the machine's network and the caller must rely on other means. Its
// standard input is /dev/null, its output and errors go to a log file, and it leads a process
// group of its own, so that ending the group ends everything it started.

#include <string>
#include <sys/types.h>
#include <vector>

struct OfflineProcess {
    // -1 when the program did not start.
    pid_t pid = -1;
    // errno of the failure when it did not start (ENOENT: no such program on PATH).
    int error = 0;
    // Whether it runs with no network (false: the kernel gave it no namespace).
    bool ownNetwork = false;
};

// Starts `argv` (argv[0] looked up on PATH unless it holds a slash). The caller reaps the pid.
[[nodiscard]] OfflineProcess start_offline_process(const std::vector<std::string>& argv, const std::string& logPath);
