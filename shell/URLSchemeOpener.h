#pragma once
// Items that other programs open through the "zvp://" scheme or as file URLs: the URL is
// checked, recorded in the saved lists and handed to the player; a refused one is named on
// screen with the reason. Main thread only.
//
// Accepted, and nothing else:
//   zvp://SCHEME://...          a network URL of an allowed scheme, kept as written
//   file:///PATH,               a local file the user handed over (command line, the desktop's
//   file://localhost/PATH       "Open with"): played where it is, wherever it is
//   zvp:///PATH,                a local file that a link names (a web page may have written
//   zvp://file://localhost/PATH it): only inside Documents
// Every local path: not in the private folder while it is locked, percent escapes decoded, no
// "." or ".." component, no control character, links resolved before the confinement checks,
// and, when something is there, a regular file (a folder, device or pipe is no movie).

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Longest outside URL looked at; the item it names must also fit current_media_path.
constexpr size_t OUTSIDE_URL_MAX_BYTES = 4096;

struct OpenedItem {
    enum class Kind { LocalFile, Stream };
    Kind kind;
    // The decoded absolute path, or the network URL.
    std::string location;
};

// Why an outside URL was not opened: `reason` for the log, `message` for the user in their
// language.
struct OpenRefusal {
    std::string reason;
    std::string message;
};

// Whether the player opens network streams of `scheme` (in lower case); shares (smb) have
// rules of their own.
bool is_stream_scheme(std::string_view scheme);

// The item an outside URL names, or nothing with the refusal in `refusal`.
std::optional<OpenedItem> item_for_outside_url(const std::string& url, OpenRefusal* refusal = nullptr);

// What the player needs before it can open a network URL of one scheme, made ready by the layer
// that owns it (an smb:// URL needs the SMB client and the saved server's credentials): nothing
// when the URL may be played, else why not.
using StreamPreparer = std::function<std::optional<OpenRefusal>(const std::string& url)>;
// `scheme` in lower case; an empty preparer removes the scheme's.
void register_stream_preparer(const std::string& scheme, StreamPreparer preparer);

// Has the scheme's preparer, if it has one, make `url` ready to play: nothing when it may be
// played, else why not.
std::optional<OpenRefusal> prepare_stream(const std::string& url);

// An address of a kind the player does not open, in the user's language; `reason` for the log.
OpenRefusal kind_not_opened(const std::string& reason);

// Shows the refusal, with the item it names, in an alert over the key window.
void show_open_refusal(const OpenRefusal& refusal, const std::string& url);

// The URL as the log may show it: no user info, no query or fragment, control characters
// replaced, cut to a readable length.
std::string url_for_log(const std::string& url);

// The whole URL entry: offers the URL to a registered Dropbox redirect first (true when that
// took it); otherwise checks it, has its scheme's preparer make it ready, copies the item into
// current_media_path, records it titled "Untitled" in the playlist (a path) or the streaming
// list (a URL), and hands it to the player from the beginning. True when the item went to a
// player. A refused item is logged and shown in an alert over the key window.
bool handle_open_url(const std::string& url);

// The alert's title for a refused item (English, the key of its translations).
constexpr const char* OPEN_REFUSED_TITLE = "Cannot Open";
