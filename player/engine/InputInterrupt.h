#pragma once
// Waiting on a server while the engine may ask to stop: the library's interrupt callback, polled
// by the inputs that do their own network I/O.

extern "C" {
#include <libavformat/avio.h>
}

#include <functional>

// How often a wait looks at the interrupt callback, in milliseconds.
constexpr int INPUT_INTERRUPT_POLL_MS = 50;

// Whether `interrupt` (may be null) asks the input to give up.
bool input_interrupted(const AVIOInterruptCB* interrupt);

// Runs `job` on a thread of its own and waits for it while `interrupt` lets it: true once the job
// has run, false when the interrupt asked to stop first. An abandoned job goes on alone, so it
// must own everything it touches; `abandoned` then runs on its thread once it has ended (to
// release what it opened). Without an interrupt the job runs on the calling thread.
bool run_abandonable(std::function<void()> job, const AVIOInterruptCB* interrupt, std::function<void()> abandoned = {});

// Runs `job` on a thread of its own without waiting for it.
void run_detached(std::function<void()> job);
