/*
 * Keeps one entry per admitted connection and gives a newcomer the slot of an older one when a cap
 * is reached. admit() has evictOne() pick the victim: longestIdle() is asked first,
 * slowestStalled() only when nothing is idle. entries_ and perAddress_ describe the same
 * connections, so admit() and leave() change both together.
 */
#include "network/UI/ConnectionGate.h"

ConnectionGate::ConnectionGate(size_t maxConnections, size_t maxPerAddress)
    : maxConnections_(maxConnections)
    , maxPerAddress_(maxPerAddress)
{
}

std::optional<ConnectionGate::Id> ConnectionGate::admit(const std::string& address, Evict evict)
{
    if (maxConnections_ == 0 || maxPerAddress_ == 0)
        return std::nullopt;
    // An address at its cap gives up one of its own connections. That lowers the total too: at 10
    // of 10 the eviction leaves 9, and the next check passes without a second victim.
    if (countFrom(address) >= maxPerAddress_ && !evictOne(&address))
        return std::nullopt;
    if (entries_.size() >= maxConnections_ && !evictOne(nullptr))
        return std::nullopt;
    const Id id = nextId_++;
    entries_.emplace(id, Entry { address, std::move(evict), nextIdleOrder_++, nullptr });
    ++perAddress_[address];
    return id;
}

void ConnectionGate::setIdle(Id id, bool idle)
{
    auto it = entries_.find(id);
    if (it == entries_.end())
        return;
    it->second.pace = nullptr;
    if (!idle)
        it->second.idleSince = 0;
    else if (it->second.idleSince == 0)
        it->second.idleSince = nextIdleOrder_++;
}

void ConnectionGate::setPreemptible(Id id, Pace pace)
{
    auto it = entries_.find(id);
    if (it != entries_.end())
        it->second.pace = std::move(pace);
}

void ConnectionGate::leave(Id id)
{
    auto it = entries_.find(id);
    if (it == entries_.end())
        return;
    auto count = perAddress_.find(it->second.address);
    if (count != perAddress_.end() && --count->second == 0)
        perAddress_.erase(count);
    entries_.erase(it);
}

size_t ConnectionGate::countFrom(const std::string& address) const
{
    auto it = perAddress_.find(address);
    return it == perAddress_.end() ? 0 : it->second;
}

bool ConnectionGate::evictOne(const std::string* address)
{
    auto victim = longestIdle(address);
    if (victim == entries_.end())
        victim = slowestStalled(address);
    if (victim == entries_.end())
        return false;
    // The slot is free from now on, whenever the connection gets round to closing.
    Evict evict = std::move(victim->second.evict);
    // Leaving before evict() runs lets admit() count the slot as free at once; the connection's
    // own leave() later finds no entry and does nothing.
    leave(victim->first);
    if (evict)
        evict();
    return true;
}

ConnectionGate::Entries::iterator ConnectionGate::longestIdle(const std::string* address)
{
    auto victim = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        const Entry& entry = it->second;
        if (entry.idleSince == 0 || (address && entry.address != *address))
            continue;
        if (victim == entries_.end() || entry.idleSince < victim->second.idleSince)
            victim = it;
    }
    return victim;
}

ConnectionGate::Entries::iterator ConnectionGate::slowestStalled(const std::string* address)
{
    auto victim = entries_.end();
    double slowest = 0;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        const Entry& entry = it->second;
        if (!entry.pace || (address && entry.address != *address))
            continue;
        const std::optional<double> pace = entry.pace();
        // No pace means still moving, so the entry is passed over. Of paces 900, none and 200 the
        // last wins; equal paces keep the lower id.
        if (pace && (victim == entries_.end() || *pace < slowest)) {
            victim = it;
            slowest = *pace;
        }
    }
    return victim;
}
