#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/SystemLog.h"

namespace foundation {

namespace {

constexpr const char* defaultsFileName = "zvplayer.plist";
// The preferences hold settings and the lock's master code: the owner's alone.
constexpr unsigned defaultsFileMode = 0600;

Dictionary load(const std::string& path)
{
    auto value = PropertyList::readFile(path);
    if (value && value->dictionary())
        return *value->dictionary();
    return {};
}

} // namespace

UserDefaults& UserDefaults::standardUserDefaults()
{
    // Made on first use, so the container's home set at start-up is the one read; a container
    // started again in another home (each test has its own) reads the defaults kept there.
    std::string path = Container::preferencesDirectory() + "/" + defaultsFileName;
    static UserDefaults defaults(path);
    defaults.moveTo(path);
    return defaults;
}

void UserDefaults::moveTo(const std::string& plistPath)
{
    std::lock_guard lock(mutex_);
    if (plistPath == path_)
        return;
    path_ = plistPath;
    values_ = load(path_);
}

UserDefaults::UserDefaults(std::string plistPath)
    : path_(std::move(plistPath))
    , values_(load(path_))
{
    if (!FileManager::defaultManager().restrictToOwner(path_))
        NSLog("Cannot make the user defaults %s private", path_.c_str());
}

Value UserDefaults::lookup(const std::string& key) const
{
    auto stored = values_.find(key);
    if (stored != values_.end())
        return stored->second;
    auto registered = registered_.find(key);
    if (registered != registered_.end())
        return registered->second;
    return {};
}

Value UserDefaults::objectForKey(const std::string& key) const
{
    std::lock_guard lock(mutex_);
    return lookup(key);
}

bool UserDefaults::boolForKey(const std::string& key) const
{
    return objectForKey(key).boolValue();
}
int64_t UserDefaults::integerForKey(const std::string& key) const
{
    return objectForKey(key).integerValue();
}
double UserDefaults::doubleForKey(const std::string& key) const
{
    return objectForKey(key).doubleValue();
}

std::string UserDefaults::stringForKey(const std::string& key) const
{
    Value value = objectForKey(key);
    // Numbers read as their text, as the platform does; other kinds have no string.
    if (value.isString() || value.isNumber())
        return value.stringValue();
    return {};
}

bool UserDefaults::hasKey(const std::string& key) const
{
    std::lock_guard lock(mutex_);
    return !lookup(key).isNull();
}

void UserDefaults::setObject(const std::string& key, const Value& value)
{
    std::lock_guard lock(mutex_);
    // Setting nothing removes the key.
    if (value.isNull())
        values_.erase(key);
    else
        values_[key] = value;
    if (!PropertyList::writeFile(path_, Value(values_), defaultsFileMode))
        NSLog("Cannot write the user defaults to %s", path_.c_str());
}

void UserDefaults::removeObjectForKey(const std::string& key)
{
    setObject(key, Value());
}

void UserDefaults::registerDefaults(const Dictionary& defaults)
{
    std::lock_guard lock(mutex_);
    for (const auto& [key, value] : defaults)
        registered_[key] = value;
}

bool UserDefaults::synchronize()
{
    std::lock_guard lock(mutex_);
    return PropertyList::writeFile(path_, Value(values_), defaultsFileMode);
}

} // namespace foundation
