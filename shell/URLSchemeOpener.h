#pragma once
// Items that other programs open through the "zvp://" scheme or as file URLs: the URL is
// checked, recorded in the saved lists and handed to the player. Main thread only.
//
// Accepted, and nothing else:
//   zvp://SCHEME://...          a network URL of an allowed scheme, kept as written
//   zvp:///PATH, file:///PATH,  a local file inside Documents (not the private folder while
//   file://localhost/PATH,      it is locked), percent escapes decoded, no "." or ".."
//   zvp://file://localhost/PATH component, no control character, links resolved before the
//                               confinement check

#include <cstddef>
#include <optional>
#include <string>

// Longest outside URL looked at; the item it names must also fit current_media_path.
constexpr size_t OUTSIDE_URL_MAX_BYTES = 4096;

struct OpenedItem {
    enum class Kind { LocalFile, Stream };
    Kind kind;
    // The decoded absolute path, or the network URL.
    std::string location;
};

// The item an outside URL names, or nothing with the reason in `reason`.
std::optional<OpenedItem> item_for_outside_url(const std::string& url, std::string* reason = nullptr);

// The URL as the log may show it: no user info, no query or fragment, control characters
// replaced, cut to a readable length.
std::string url_for_log(const std::string& url);

// The whole URL entry: offers the URL to a registered Dropbox redirect first (true when that
// took it); otherwise checks it, copies the item into current_media_path, records it titled
// "Untitled" in the playlist (a path) or the streaming list (a URL), and hands it to the
// player from the beginning. True when the item went to a player.
bool handle_open_url(const std::string& url);
