/*
 * Keeps a list of registrations and calls the matching handlers in the order they were added.
 * postNotification() collects them under the mutex but calls them with it released, so a handler
 * may itself add, remove or post without deadlock.
 */
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>

namespace foundation {

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

void NotificationCenter::addObserver(const void* observer, const std::string& name, Handler handler, const void* object)
{
    std::lock_guard lock(mutex_);
    // The shared pointer keeps a handler alive when it is removed during its own call, and its
    // address identifies the registration when postNotification() checks it again.
    registrations_.push_back({ observer, name, object, std::make_shared<Handler>(std::move(handler)) });
}

void NotificationCenter::removeObserver(const void* observer)
{
    std::lock_guard lock(mutex_);
    std::erase_if(registrations_, [&](const Registration& r) { return r.observer == observer; });
}

void NotificationCenter::removeObserver(const void* observer, const std::string& name)
{
    std::lock_guard lock(mutex_);
    std::erase_if(registrations_, [&](const Registration& r) { return r.observer == observer && r.name == name; });
}

void NotificationCenter::postNotification(const std::string& name, const void* object, Dictionary userInfo)
{
    Notification notification { name, object, std::move(userInfo) };
    // A snapshot, so an observer added by a handler of this post is first called by the next one.
    std::vector<std::shared_ptr<Handler>> handlers;
    {
        std::lock_guard lock(mutex_);
        for (auto& r : registrations_)
            if (r.name == name && (!r.object || r.object == object))
                handlers.push_back(r.handler);
    }
    for (auto& handler : handlers) {
        // An observer removed by an earlier handler of this same post is not called.
        bool stillRegistered;
        {
            std::lock_guard lock(mutex_);
            stillRegistered = std::any_of(registrations_.begin(), registrations_.end(),
                [&](const Registration& r) { return r.handler == handler; });
        }
        if (stillRegistered)
            (*handler)(notification);
    }
}

} // namespace foundation
