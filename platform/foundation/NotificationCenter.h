#pragma once
// Notifications delivered synchronously to every observer of a name, on the posting thread.

#include "platform/foundation/Value.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace foundation {

struct Notification {
    std::string name;
    const void* object = nullptr;
    Dictionary userInfo;
};

class NotificationCenter {
public:
    static NotificationCenter& defaultCenter();

    using Handler = std::function<void(const Notification&)>;
    // `observer` is the handle to remove the registration with; `object`, when not null,
    // limits delivery to notifications posted with that object.
    void addObserver(const void* observer, const std::string& name, Handler handler, const void* object = nullptr);
    void removeObserver(const void* observer);
    void removeObserver(const void* observer, const std::string& name);

    void postNotification(const std::string& name, const void* object = nullptr, Dictionary userInfo = {});

private:
    struct Registration {
        const void* observer;
        std::string name;
        const void* object;
        std::shared_ptr<Handler> handler;
    };
    std::mutex mutex_; // guards registrations_
    std::vector<Registration> registrations_;
};

} // namespace foundation
