#pragma once
// The thread that runs a transfer server's event loop.

#include <functional>
#include <thread>

// Starts `run` on a new thread on which SIGPIPE is blocked: sendfile has no MSG_NOSIGNAL, and
// a client that vanishes mid-transfer must give EPIPE, not end the process.
std::thread startServerThread(std::function<void()> run);
