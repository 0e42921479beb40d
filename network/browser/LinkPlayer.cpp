#include "network/browser/LinkPlayer.h"

#include "platform/foundation/AsciiCase.h"
#include "platform/foundation/LoggableURL.h"
#include "platform/foundation/SystemLog.h"
#include "shell/FileTypes.h"
#include "shell/URLSchemeOpener.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace {

std::weak_ptr<LinkPlayer> link_player;

constexpr std::string_view kStreamSchemes[]
    = { "http", "https", "rtsp", "rtsps", "rtmp", "rtmps", "rtmpt", "rtmpe", "mms", "mmsh", "mmst" };

// The path of a URL: after the authority, before the query and fragment.
std::string url_path(const std::string& url)
{
    std::string rest = url;
    if (auto scheme = rest.find("://"); scheme != std::string::npos) {
        rest = rest.substr(scheme + 3);
        auto slash = rest.find_first_of("/?#");
        rest = slash == std::string::npos ? std::string() : rest.substr(slash);
    }
    return rest.substr(0, rest.find_first_of("?#"));
}

// The scheme in lower case of a URL that names a place after it and holds no space or control
// character; empty for any other text.
std::string scheme_of_clean_url(const std::string& url)
{
    const auto separator = url.find("://");
    if (separator == std::string::npos || separator + 3 >= url.size()
        || std::any_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; }))
        return {};
    return foundation::asciiLowercase(url.substr(0, separator));
}

} // namespace

void register_link_player(std::weak_ptr<LinkPlayer> player)
{
    link_player = std::move(player);
}

std::shared_ptr<LinkPlayer> registered_link_player()
{
    return link_player.lock();
}

bool is_playable_link(const std::string& url)
{
    const std::string lower = foundation::asciiLowercase(url);
    if (lower.rfind("mms", 0) == 0 || lower.rfind("rtsp", 0) == 0 || lower.ends_with("m3u8"))
        return true;
    const std::string path = url_path(lower);
    if (path.ends_with("m3u8"))
        return true;
    const auto slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    return dot != std::string::npos && dot + 1 < name.size() && is_playable_extension(name.substr(dot + 1));
}

bool is_allowed_stream_url(const std::string& url)
{
    const std::string scheme = scheme_of_clean_url(url);
    return std::find(std::begin(kStreamSchemes), std::end(kStreamSchemes), scheme) != std::end(kStreamSchemes);
}

namespace {

bool hand_to_player(const std::string& url, ui::ViewController* on)
{
    auto player = registered_link_player();
    if (!player) {
        foundation::NSLog("No player for %s", foundation::loggableURL(url).c_str());
        return false;
    }
    player->playVideo2FromFrom2On(url, 0, 0, on);
    return true;
}

bool is_share_url(const std::string& url)
{
    return scheme_of_clean_url(url) == "smb";
}

bool refuse(const OpenRefusal& refusal, const std::string& url)
{
    foundation::NSLog("Refused to play %s: %s", foundation::loggableURL(url).c_str(), refusal.reason.c_str());
    show_open_refusal(refusal, url);
    return false;
}

} // namespace

bool play_link(const std::string& url, ui::ViewController* on)
{
    if (!is_allowed_stream_url(url)) {
        foundation::NSLog("Refused to play %s: not a network stream", foundation::loggableURL(url).c_str());
        return false;
    }
    return hand_to_player(url, on);
}

bool play_listed_link(const std::string& url, ui::ViewController* on)
{
    if (!is_playable_link(url) || (!is_allowed_stream_url(url) && !is_share_url(url)))
        return refuse(kind_not_opened("not a stream the player takes"), url);
    if (std::optional<OpenRefusal> refusal = prepare_stream(url))
        return refuse(*refusal, url);
    return hand_to_player(url, on);
}
