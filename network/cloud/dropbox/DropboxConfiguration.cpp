/*
 * Tests the Dropbox build settings as plain strings, in a fixed order that stops at the first
 * problem, and reads the URL scheme to test from Info.plist in a separate step.
 */
#include "network/cloud/dropbox/DropboxConfiguration.h"

#include "platform/foundation/Bundle.h"

#include <algorithm>
#include <cctype>

namespace {

bool lettersAndDigits(const std::string& text)
{
    // The unsigned char matters: isalnum is undefined for a negative char, such as a byte of an
    // accented letter. Empty text passes, so the key needs its own empty test, while an empty
    // secret is accepted.
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isalnum(c); });
}

} // namespace

std::optional<std::string> dropbox_configuration_problem(
    const std::string& key, const std::string& secret, const std::string& root, const std::string& firstURLScheme)
{
    if (key.empty() || !lettersAndDigits(key))
        return "Set the Dropbox application key (letters and digits) in the build settings.";
    if (!lettersAndDigits(secret))
        return "Set the Dropbox application secret (letters and digits) in the build settings.";
    if (root.empty())
        return "Set your root to use either App Folder of full Dropbox";
    // The comparison is exact, case included: the key abc123 needs db-abc123.
    if (firstURLScheme != "db-" + key)
        return "Set the first URL scheme of the application's Info.plist to db-" + key + ".";
    return std::nullopt;
}

std::string bundle_first_url_scheme()
{
    foundation::Dictionary info = foundation::Bundle::mainBundle().infoDictionary();
    const auto* types = info["CFBundleURLTypes"].array();
    if (!types || types->empty() || !types->front().dictionary())
        return {};
    auto type = *types->front().dictionary();
    const auto* schemes = type["CFBundleURLSchemes"].array();
    if (!schemes || schemes->empty())
        return {};
    return schemes->front().stringValue();
}
