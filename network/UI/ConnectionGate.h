#pragma once
// Admission of network connections for the transfer servers: a cap on all connections, a
// cap per client address, and room kept for newcomers by closing the connection that has
// waited longest without doing anything useful (no login yet, no request under way), or else
// the slowest of the busy ones that have stalled.
// Not thread-safe: a server uses its gate from its own thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

class ConnectionGate {
public:
    using Id = uint64_t;
    // Closes the connection; the connection then calls leave(), now or later.
    using Evict = std::function<void()>;

    ConnectionGate(size_t maxConnections, size_t maxPerAddress);

    // A slot for a new connection from `address`, or nothing when the address or the server is
    // full and no idle connection can make room. A new connection starts idle.
    [[nodiscard]] std::optional<Id> admit(const std::string& address, Evict evict);
    // How fast a busy connection that has stalled has moved, in bytes a second; nothing while
    // it keeps moving.
    using Pace = std::function<std::optional<double>()>;

    // Busy connections (logged in, a request under way) are closed to make room only when
    // they said they may be, with setPreemptible().
    void setIdle(Id id, bool idle);
    // Lets a busy connection (an upload) be closed to make room once nothing idle is left and
    // it has stalled, the one of slowest `pace` first; until the next setIdle().
    void setPreemptible(Id id, Pace pace);
    void leave(Id id);

    size_t count() const { return entries_.size(); }
    size_t countFrom(const std::string& address) const;

private:
    struct Entry {
        std::string address;
        Evict evict;
        uint64_t idleSince = 0; // 0 while busy; otherwise an order of becoming idle
        Pace pace; // of a busy connection that may make room
    };
    using Entries = std::map<Id, Entry>;
    // Closes the longest-idle connection (of `address` only, when given), or else the slowest
    // stalled one that may make room; false when there is none.
    bool evictOne(const std::string* address);
    Entries::iterator longestIdle(const std::string* address);
    Entries::iterator slowestStalled(const std::string* address);

    size_t maxConnections_;
    size_t maxPerAddress_;
    Id nextId_ = 1;
    uint64_t nextIdleOrder_ = 1;
    Entries entries_;
    std::map<std::string, size_t> perAddress_;
};
