#pragma once
// A service announced on the local network (Bonjour) through the Avahi daemon. Announcing is
// a courtesy: without the client library or a running daemon the service is simply not
// announced and a line goes to the system log; the caller's server runs all the same.

#include <cstdint>
#include <memory>
#include <string>

namespace net {

class NetService {
public:
    // `type` as "_http._tcp." (the trailing dot is optional); an empty `name` takes the host's.
    NetService(std::string domain, std::string type, std::string name, uint16_t port);
    // Withdraws the announcement.
    ~NetService();
    NetService(const NetService&) = delete;
    NetService& operator=(const NetService&) = delete;

    // Asks the daemon to announce the service; false, with `error` set and a log line, when
    // there is no client library or no daemon. The daemon answers later; see isPublished().
    bool publish(std::string* error = nullptr);
    void stop();
    // True once the daemon confirmed the announcement.
    bool isPublished() const;

    const std::string& type() const { return type_; }
    const std::string& name() const { return name_; }
    uint16_t port() const { return port_; }

private:
    struct Announcement; // the connection to the daemon
    std::string domain_, type_, name_;
    uint16_t port_;
    std::unique_ptr<Announcement> announcement_;
};

} // namespace net
