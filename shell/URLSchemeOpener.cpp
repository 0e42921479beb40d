#include "shell/URLSchemeOpener.h"

#include "platform/foundation/AsciiCase.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/LoggableURL.h"
#include "platform/foundation/PathConfinement.h"
#include "platform/foundation/StringEncoding.h"
#include "platform/foundation/SystemLog.h"
#include "shell/AppGlobals.h"
#include "shell/DropboxRedirect.h"
#include "shell/FileOpeners.h"
#include "shell/MessageAlert.h"
#include "shell/PathTable.h"
#include "shell/SavedList.h"
#include "shell/Settings.h"

#include <algorithm>
#include <filesystem>
#include <map>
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
// Protocols of the streams the player opens; local-file ones (file:, concat:, playlists of
// local files) stay out.
constexpr std::string_view kStreamSchemes[]
    = { "http", "https", "rtsp", "rtsps", "rtmp", "rtmps", "rtmpt", "rtmpe", "mms", "mmsh", "mmst" };
// Shares, which an outside caller may name but a web page may not.
constexpr std::string_view kShareScheme = "smb";
constexpr size_t kLogURLMaxBytes = 200;
// How much of the item the refusal's alert names.
constexpr size_t kAlertItemMaxBytes = 120;

// What the user reads about a refusal (English, the keys of the translations).
constexpr const char* kInvalidAddress = "The address is not valid.";
constexpr const char* kAddressTooLong = "The address is too long.";
constexpr const char* kKindNotOpened = "This kind of address cannot be opened.";
constexpr const char* kLinksOpenDocumentsOnly = "A link opens only files in Documents.";
constexpr const char* kPrivateFolderLocked = "The private folder is locked.";
constexpr const char* kNotAFile = "This is not a file that can be played.";

bool isControl(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
}

bool hasControl(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return isControl(static_cast<unsigned char>(c)); });
}

std::string localized(const char* text)
{
    return foundation::Bundle::mainBundle().localizedString(text);
}

std::optional<OpenedItem> refused(OpenRefusal* refusal, const char* why, const char* message)
{
    if (refusal)
        *refusal = { why, localized(message) };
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
    if (!foundation::isPathInside(item->string(), base->string()))
        return Within::No;
    return folderItself || *item != *base ? Within::Yes : Within::No;
}

// Who names a local path: the user who handed the file over, or a link that anybody may have
// written.
enum class Origin { HandedOver, Link };

// Something other than a file is there (a folder, a device, a pipe the player would wait on);
// nothing there at all is for the player to report.
bool isSomethingElseThanAFile(const std::string& path)
{
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    return fs::exists(status) && !fs::is_regular_file(status);
}

std::optional<OpenedItem> localItem(std::string_view encoded, Origin origin, OpenRefusal* refusal)
{
    std::optional<std::string> path = foundation::percentDecoded(encoded);
    if (!path)
        return refused(refusal, "a malformed percent escape", kInvalidAddress);
    if (hasControl(*path))
        return refused(refusal, "a control character in the path", kInvalidAddress);
    if (path->empty() || path->front() != '/')
        return refused(refusal, "not an absolute path", kInvalidAddress);
    for (const fs::path& component : fs::path(*path))
        if (component == "." || component == "..")
            return refused(refusal, "a dot component in the path", kInvalidAddress);
    std::string location = fs::path(*path).lexically_normal().string();
    if (location.size() >= CURRENT_MEDIA_PATH_SIZE)
        return refused(refusal, "a path too long to play", kAddressTooLong);
    const Within documents = origin == Origin::Link ? isWithin(location, documents_dir, false) : Within::Yes;
    const Within locked = is_private_folder_locked() ? isWithin(location, private_dir, true) : Within::No;
    if (documents == Within::Unknown || locked == Within::Unknown)
        return refused(refusal, "a path that cannot be resolved", kInvalidAddress);
    if (documents == Within::No)
        return refused(refusal, "a path outside Documents", kLinksOpenDocumentsOnly);
    if (locked == Within::Yes)
        return refused(refusal, "a path in the locked private folder", kPrivateFolderLocked);
    if (isSomethingElseThanAFile(location))
        return refused(refusal, "not a regular file", kNotAFile);
    return OpenedItem { OpenedItem::Kind::LocalFile, std::move(location) };
}

std::string schemeOf(std::string_view url)
{
    return foundation::asciiLowercase(url.substr(0, url.find("://")));
}

std::optional<OpenedItem> networkItem(std::string_view url, OpenRefusal* refusal)
{
    const size_t separator = url.find("://");
    if (separator == std::string_view::npos)
        return refused(refusal, "neither a path nor a network URL", kInvalidAddress);
    const std::string scheme = schemeOf(url);
    if (!is_stream_scheme(scheme) && scheme != kShareScheme)
        return refused(refusal, "a scheme that is not allowed", kKindNotOpened);
    const std::string_view rest = url.substr(separator + 3);
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    const size_t at = authority.rfind('@');
    if (authority.substr(at == std::string_view::npos ? 0 : at + 1).empty())
        return refused(refusal, "a network URL without a host", kInvalidAddress);
    if (url.find(' ') != std::string_view::npos)
        return refused(refusal, "a space in a network URL", kInvalidAddress);
    if (url.size() >= CURRENT_MEDIA_PATH_SIZE)
        return refused(refusal, "a URL too long to play", kAddressTooLong);
    return OpenedItem { OpenedItem::Kind::Stream, std::string(url) };
}

// Whether the URL passes what every URL must before anyone looks at it; when not, why.
bool plausible(const std::string& url, OpenRefusal* refusal)
{
    if (url.empty())
        refused(refusal, "an empty URL", kInvalidAddress);
    else if (url.size() > OUTSIDE_URL_MAX_BYTES)
        refused(refusal, "an over-long URL", kAddressTooLong);
    else if (hasControl(url))
        refused(refusal, "a control character in the URL", kInvalidAddress);
    else
        return true;
    return false;
}

// The file URL's path after its empty or "localhost" host, or nothing when it names none.
std::optional<std::string_view> fileURLPath(std::string_view url)
{
    for (std::string_view prefix : { kLocalhostFilePrefix, kEmptyHostFilePrefix })
        if (foundation::startsWithIgnoringASCIICase(url, prefix) && url.size() > prefix.size()
            && url[prefix.size()] == '/')
            return url.substr(prefix.size());
    return std::nullopt;
}

std::map<std::string, StreamPreparer>& preparers()
{
    static std::map<std::string, StreamPreparer> registered;
    return registered;
}

// `text` with control characters (and every byte of text that is not UTF-8) replaced, cut at
// a character's start to `maxBytes`.
std::string printable(std::string text, size_t maxBytes)
{
    const bool utf8 = foundation::isValidUTF8(text);
    for (char& c : text)
        if (isControl(static_cast<unsigned char>(c)) || (!utf8 && static_cast<unsigned char>(c) >= 0x80))
            c = '?';
    if (text.size() <= maxBytes)
        return text;
    size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut) + "...";
}

// The item as the refusal's alert names it: without the application's scheme or a file URL's
// prefix, escapes decoded where they give text, secrets, query and control characters left out,
// and cut to a few lines.
std::string itemLabel(const std::string& url)
{
    std::string_view rest = url;
    if (foundation::startsWithIgnoringASCIICase(rest, kAppScheme))
        rest.remove_prefix(kAppScheme.size());
    std::optional<std::string_view> path = fileURLPath(rest);
    if (!path && !rest.empty() && rest.front() == '/')
        path = rest;
    std::string label;
    if (path) {
        std::optional<std::string> decoded = foundation::percentDecoded(*path);
        label = decoded && foundation::isValidUTF8(*decoded) ? *decoded : std::string(*path);
    } else {
        label = foundation::loggableURL(std::string(rest));
    }
    return printable(std::move(label), kAlertItemMaxBytes);
}

} // namespace

bool is_stream_scheme(std::string_view scheme)
{
    return std::find(std::begin(kStreamSchemes), std::end(kStreamSchemes), scheme) != std::end(kStreamSchemes);
}

std::optional<OpenedItem> item_for_outside_url(const std::string& url, OpenRefusal* refusal)
{
    if (!plausible(url, refusal))
        return std::nullopt;
    std::string_view rest = url;
    const bool link = foundation::startsWithIgnoringASCIICase(rest, kAppScheme);
    if (link) {
        rest.remove_prefix(kAppScheme.size());
        if (!rest.empty() && rest.front() == '/')
            return localItem(rest, Origin::Link, refusal);
    } else if (!foundation::startsWithIgnoringASCIICase(rest, kFileScheme)) {
        return refused(refusal, "neither a zvp nor a file URL", kKindNotOpened);
    }
    if (foundation::startsWithIgnoringASCIICase(rest, kFileScheme)) {
        if (std::optional<std::string_view> path = fileURLPath(rest))
            return localItem(*path, link ? Origin::Link : Origin::HandedOver, refusal);
        return refused(refusal, "a file URL that names no local path", kKindNotOpened);
    }
    return networkItem(rest, refusal);
}

void register_stream_preparer(const std::string& scheme, StreamPreparer preparer)
{
    if (preparer)
        preparers()[scheme] = std::move(preparer);
    else
        preparers().erase(scheme);
}

std::optional<OpenRefusal> prepare_stream(const std::string& url)
{
    auto preparer = preparers().find(schemeOf(url));
    if (preparer == preparers().end())
        return std::nullopt;
    return preparer->second(url);
}

OpenRefusal kind_not_opened(const std::string& reason)
{
    return { reason, localized(kKindNotOpened) };
}

void show_open_refusal(const OpenRefusal& refusal, const std::string& url)
{
    show_message_alert(localized(OPEN_REFUSED_TITLE), refusal.message + "\n\n" + itemLabel(url));
}

std::string url_for_log(const std::string& url)
{
    return printable(foundation::loggableURL(url), kLogURLMaxBytes);
}

bool handle_open_url(const std::string& url)
{
    foundation::NSLog("handleOpenURL: %s", url_for_log(url).c_str());
    OpenRefusal refusal;
    if (!plausible(url, &refusal)) {
        foundation::NSLog("handleOpenURL: refused: %s", refusal.reason.c_str());
        show_open_refusal(refusal, url);
        return false;
    }
    if (auto redirect = registered_dropbox_redirect(); redirect && redirect->handleOpenURL(url)) {
        if (redirect->isLinked())
            redirect->notifyLoginDropboxLinked();
        return true;
    }
    std::optional<OpenedItem> item = item_for_outside_url(url, &refusal);
    if (item && item->kind == OpenedItem::Kind::Stream)
        if (std::optional<OpenRefusal> unprepared = prepare_stream(item->location)) {
            refusal = std::move(*unprepared);
            item.reset();
        }
    if (!item) {
        foundation::NSLog("handleOpenURL: refused: %s", refusal.reason.c_str());
        show_open_refusal(refusal, url);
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
