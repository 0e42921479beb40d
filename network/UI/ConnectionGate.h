#pragma once
// Admission of network connections for the transfer servers: a cap on all connections, a
// cap per client address, and room kept for newcomers by closing the connection that has
// waited longest without doing anything useful (no login yet, no request under way).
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
    // Busy connections (logged in, a request under way) are never closed to make room.
    void setIdle(Id id, bool idle);
    void leave(Id id);

    size_t count() const { return entries_.size(); }
    size_t countFrom(const std::string& address) const;

private:
    struct Entry {
        std::string address;
        Evict evict;
        uint64_t idleSince = 0; // 0 while busy; otherwise an order of becoming idle
    };
    // Closes the longest-idle connection (of `address` only, when given); false when none is idle.
    bool evictOne(const std::string* address);

    size_t maxConnections_;
    size_t maxPerAddress_;
    Id nextId_ = 1;
    uint64_t nextIdleOrder_ = 1;
    std::map<Id, Entry> entries_;
    std::map<std::string, size_t> perAddress_;
};
