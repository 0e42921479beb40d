#pragma once
// Serves GLib's default main context from our run loop, so an engine written against GLib (the
// web engine) runs its sources on the main thread. A watcher thread polls the context's file
// descriptors and posts one dispatch turn to the main queue when any is ready or a GLib timeout
// is due; the main thread owns the context for as long as the pump lives. Main thread only.

#include <memory>

namespace net {

class GLibPump {
public:
    GLibPump();
    ~GLibPump();
    GLibPump(const GLibPump&) = delete;
    GLibPump& operator=(const GLibPump&) = delete;

    // Runs what GLib has ready now; call after handing the engine work from outside a GLib
    // callback, since sources added on the owning thread do not wake a poll.
    void kick();

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace net
