#pragma once
// The application bundle: the `resources` folder installed beside the binary.

#include "platform/foundation/Value.h"

#include <string>

namespace foundation {

class Bundle {
public:
    static Bundle& mainBundle();
    // A bundle rooted at `path` (tests, and sub-bundles such as the popover images).
    explicit Bundle(std::string path);

    const std::string& bundlePath() const { return path_; }
    // "<bundle>/<name>.<type>" (or "<bundle>/<directory>/<name>.<type>") when it exists,
    // else the empty string. An empty `type` means the name is complete.
    std::string pathForResource(const std::string& name, const std::string& type,
                                const std::string& directory = "") const;
    // The text of `key` in the bundle's Localizable.strings for the preferred language,
    // else `key` itself.
    std::string localizedString(const std::string& key) const;
    // The bundle's Info.plist ("CFBundleURLTypes", ...); empty when it is missing or unreadable.
    Dictionary infoDictionary() const;

private:
    std::string path_;
};

} // namespace foundation
