#include "shell/URLSchemeOpener.h"

#include "platform/foundation/LoggableURL.h"
#include "platform/foundation/StringEncoding.h"

#include "platform/foundation/SystemLog.h"
#include "shell/AppGlobals.h"
#include "shell/DropboxRedirect.h"
#include "shell/FileOpeners.h"
#include "shell/PathTable.h"
#include "shell/SavedList.h"
#include "shell/Settings.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kAppScheme = "zvp://";
constexpr std::string_view kFileScheme = "file:";
// Both spellings of a file URL on this machine; what follows is the absolute path.
constexpr std::string_view kLocalhostFilePrefix = "file://localhost";
constexpr std::string_view kEmptyHostFilePrefix = "file://";
constexpr const char* kUntitled = "Untitled";
// Protocols the player may open for an outside caller; local-file ones (file:, concat:,
// playlists of local files) stay out.
constexpr std::string_view kNetworkSchemes[] = { "http", "https", "rtsp", "rtmp", "mms", "smb" };
constexpr size_t kLogURLMaxBytes = 200;

bool isControl(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
}

bool hasControl(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return isControl(static_cast<unsigned char>(c)); });
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size()
        && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) { return a == asciiLower(b); });
}

std::optional<OpenedItem> refused(std::string* reason, const char* why)
{
    if (reason)
        *reason = why;
    return std::nullopt;
}

// The path with links resolved, without a trailing separator; nothing when it cannot be
// resolved, so a check never falls back to the unresolved text.
std::optional<fs::path> resolved(const fs::path& path)
{
    std::error_code error;
    fs::path result = fs::weakly_canonical(path, error);
    if (error)
        return std::nullopt;
    if (!result.has_filename() && result.has_parent_path() && result != result.root_path())
        result = result.parent_path();
    return result;
}

enum class Within { No, Yes, Unknown };

// Whether `target` is `folder` itself (when that counts) or lies below it, compared by whole
// components after resolving links.
Within isWithin(const fs::path& target, const char* folder, bool folderItself)
{
    if (!folder || !*folder)
        return Within::No;
    const std::optional<fs::path> base = resolved(folder), item = resolved(target);
    if (!base || !item)
        return Within::Unknown;
    auto [b, i] = std::mismatch(base->begin(), base->end(), item->begin(), item->end());
    if (b != base->end())
        return Within::No;
    return folderItself || i != item->end() ? Within::Yes : Within::No;
}

std::optional<OpenedItem> localItem(std::string_view encoded, std::string* reason)
{
    std::optional<std::string> path = foundation::percentDecoded(encoded);
    if (!path)
        return refused(reason, "a malformed percent escape");
    if (hasControl(*path))
        return refused(reason, "a control character in the path");
    if (path->empty() || path->front() != '/')
        return refused(reason, "not an absolute path");
    for (const fs::path& component : fs::path(*path))
        if (component == "." || component == "..")
            return refused(reason, "a dot component in the path");
    std::string location = fs::path(*path).lexically_normal().string();
    if (location.size() >= CURRENT_MEDIA_PATH_SIZE)
        return refused(reason, "a path too long to play");
    const Within documents = isWithin(location, documents_dir, false);
    const Within locked = is_private_folder_locked() ? isWithin(location, private_dir, true) : Within::No;
    if (documents == Within::Unknown || locked == Within::Unknown)
        return refused(reason, "a path that cannot be resolved");
    if (documents == Within::No)
        return refused(reason, "a path outside Documents");
    if (locked == Within::Yes)
        return refused(reason, "a path in the locked private folder");
    return OpenedItem { OpenedItem::Kind::LocalFile, std::move(location) };
}

std::optional<OpenedItem> networkItem(std::string_view url, std::string* reason)
{
    const size_t separator = url.find("://");
    if (separator == std::string_view::npos)
        return refused(reason, "neither a path nor a network URL");
    std::string scheme(url.substr(0, separator));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), asciiLower);
    if (std::find(std::begin(kNetworkSchemes), std::end(kNetworkSchemes), scheme) == std::end(kNetworkSchemes))
        return refused(reason, "a scheme that is not allowed");
    const std::string_view rest = url.substr(separator + 3);
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    const size_t at = authority.rfind('@');
    if (authority.substr(at == std::string_view::npos ? 0 : at + 1).empty())
        return refused(reason, "a network URL without a host");
    if (url.find(' ') != std::string_view::npos)
        return refused(reason, "a space in a network URL");
    if (url.size() >= CURRENT_MEDIA_PATH_SIZE)
        return refused(reason, "a URL too long to play");
    return OpenedItem { OpenedItem::Kind::Stream, std::string(url) };
}

// What every URL must pass before anyone looks at it: null, or why it fails.
const char* implausible(const std::string& url)
{
    if (url.empty())
        return "an empty URL";
    if (url.size() > OUTSIDE_URL_MAX_BYTES)
        return "an over-long URL";
    if (hasControl(url))
        return "a control character in the URL";
    return nullptr;
}

} // namespace

std::optional<OpenedItem> item_for_outside_url(const std::string& url, std::string* reason)
{
    if (const char* why = implausible(url))
        return refused(reason, why);
    std::string_view rest = url;
    if (startsWithNoCase(rest, kAppScheme)) {
        rest.remove_prefix(kAppScheme.size());
        if (!rest.empty() && rest.front() == '/')
            return localItem(rest, reason);
    } else if (!startsWithNoCase(rest, kFileScheme)) {
        return refused(reason, "neither a zvp nor a file URL");
    }
    if (startsWithNoCase(rest, kFileScheme)) {
        for (std::string_view prefix : { kLocalhostFilePrefix, kEmptyHostFilePrefix }) {
            if (startsWithNoCase(rest, prefix) && rest.size() > prefix.size() && rest[prefix.size()] == '/')
                return localItem(rest.substr(prefix.size()), reason);
        }
        return refused(reason, "a file URL that names no local path");
    }
    return networkItem(rest, reason);
}

std::string url_for_log(const std::string& url)
{
    std::string text = foundation::loggableURL(url);
    for (char& c : text)
        if (isControl(static_cast<unsigned char>(c)))
            c = '?';
    if (text.size() > kLogURLMaxBytes)
        text = text.substr(0, kLogURLMaxBytes) + "...";
    return text;
}

bool handle_open_url(const std::string& url)
{
    foundation::NSLog("handleOpenURL: %s", url_for_log(url).c_str());
    if (const char* why = implausible(url)) {
        foundation::NSLog("handleOpenURL: refused: %s", why);
        return false;
    }
    if (auto redirect = registered_dropbox_redirect(); redirect && redirect->handleOpenURL(url)) {
        if (redirect->isLinked())
            redirect->notifyLoginDropboxLinked();
        return true;
    }
    std::string reason;
    std::optional<OpenedItem> item = item_for_outside_url(url, &reason);
    if (!item) {
        foundation::NSLog("handleOpenURL: refused: %s", reason.c_str());
        return false;
    }
    if (!set_current_media_path(item->location.c_str()))
        return false;
    const bool stream = item->kind == OpenedItem::Kind::Stream;
    if (item->location.size() > SAVED_LINE_MAX_BYTES)
        foundation::NSLog("handleOpenURL: too long for the %s; not recorded", stream ? "streaming list" : "playlist");
    else if (stream)
        add_streaming_url(kUntitled, item->location.c_str());
    else
        add_playlist_item(kUntitled, item->location.c_str());

    auto openers = registered_file_openers();
    if (!openers) {
        foundation::NSLog("handleOpenURL: no player is registered to open it");
        return false;
    }
    openers->playVideoFromFrom2(item->location, 0, 0);
    return true;
}
