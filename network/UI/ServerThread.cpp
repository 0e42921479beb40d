/*
 * Blocks SIGPIPE inside the new thread before the callable runs, leaving the caller's signal mask
 * untouched.
 */
#include "network/UI/ServerThread.h"

#include <csignal>
#include <pthread.h>

std::thread startServerThread(std::function<void()> run)
{
    return std::thread([run = std::move(run)] {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        run();
    });
}
