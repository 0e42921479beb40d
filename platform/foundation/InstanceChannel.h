#pragma once
// One running application per container. The first process that starts on a container holds its
// lock and listens on a socket of the user's; a later process on the same container hands the
// items it was asked to open to that one and ends, so two processes never write the same
// settings, lists and keychain.

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace foundation {

class FileDescriptor;

class InstanceChannel {
public:
    // Items handed over by a later process; called on the channel's own thread.
    using Receiver = std::function<void(std::vector<std::string> items)>;

    // Claims the container at `home`: the first claimant listens (and gets `receiver` called),
    // a later one is told where to hand over. Null when the channel cannot be set up at all (the
    // reason is logged; the process then runs on its own).
    static std::unique_ptr<InstanceChannel> claim(const std::string& home, Receiver receiver);
    ~InstanceChannel();
    InstanceChannel(const InstanceChannel&) = delete;
    InstanceChannel& operator=(const InstanceChannel&) = delete;

    // Whether this process is the container's running instance.
    bool isPrimary() const { return primary_; }
    // A later process: hands `items` (one line each, no control characters) to the running
    // instance; true once it has taken them.
    [[nodiscard]] bool handOver(const std::vector<std::string>& items);

    // The socket's path for the container at `home` (in $XDG_RUNTIME_DIR, else a folder of the
    // user's under the system's temporary folder).
    static std::string socketPath(const std::string& home);

private:
    InstanceChannel() = default;
    void serve();
    void receive(int client);

    bool primary_ = false;
    std::string socketPath_;
    std::unique_ptr<FileDescriptor> lock_;
    std::unique_ptr<FileDescriptor> listener_;
    std::unique_ptr<FileDescriptor> stopRead_, stopWrite_;
    Receiver receiver_;
    std::thread thread_;
};

} // namespace foundation
