#pragma once
// The standard user defaults: a dictionary persisted as an XML plist in the container's
// Library/Preferences, with registered defaults beneath it. Safe for use from any thread.

#include "platform/foundation/Value.h"

#include <mutex>
#include <string>

namespace foundation {

class UserDefaults {
public:
    // The defaults of the container (Container::preferencesDirectory()/zvplayer.plist).
    static UserDefaults& standardUserDefaults();

    // Defaults kept in `plistPath`; tests use their own.
    explicit UserDefaults(std::string plistPath);

    Value objectForKey(const std::string& key) const;
    // An absent key reads NO, 0, 0.0 or the empty string.
    bool boolForKey(const std::string& key) const;
    int64_t integerForKey(const std::string& key) const;
    double doubleForKey(const std::string& key) const;
    float floatForKey(const std::string& key) const { return static_cast<float>(doubleForKey(key)); }
    std::string stringForKey(const std::string& key) const;
    bool hasKey(const std::string& key) const;

    // Each change is written to the file at once (atomically).
    void setObject(const std::string& key, const Value& value);
    void setBool(const std::string& key, bool value) { setObject(key, Value(value)); }
    void setInteger(const std::string& key, int64_t value) { setObject(key, Value(value)); }
    void setDouble(const std::string& key, double value) { setObject(key, Value(value)); }
    void setFloat(const std::string& key, float value) { setObject(key, Value(static_cast<double>(value))); }
    void setString(const std::string& key, const std::string& value) { setObject(key, Value(value)); }
    void removeObjectForKey(const std::string& key);

    // Values read where the persistent domain has no entry; never written to the file.
    void registerDefaults(const Dictionary& defaults);
    // Writes the persistent domain; false when the file could not be written.
    bool synchronize();

private:
    // Reads the persistent domain of another file from now on; the registered defaults stay.
    void moveTo(const std::string& plistPath);
    Value lookup(const std::string& key) const;
    std::string path_;
    mutable std::mutex mutex_; // guards values_ and registered_
    Dictionary values_;
    Dictionary registered_;
};

} // namespace foundation
