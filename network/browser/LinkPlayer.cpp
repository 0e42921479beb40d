#include "network/browser/LinkPlayer.h"

#include "platform/foundation/LoggableURL.h"
#include "platform/foundation/SystemLog.h"
#include "shell/FileTypes.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string_view>

namespace {

std::weak_ptr<LinkPlayer> link_player;

constexpr std::string_view kStreamSchemes[]
    = { "http", "https", "rtsp", "rtsps", "rtmp", "rtmps", "rtmpt", "rtmpe", "mms", "mmsh", "mmst" };

std::string lowercase(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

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
    const std::string lower = lowercase(url);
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
    const auto separator = url.find("://");
    if (separator == std::string::npos || separator + 3 >= url.size())
        return false;
    const std::string scheme = lowercase(url.substr(0, separator));
    if (std::find(std::begin(kStreamSchemes), std::end(kStreamSchemes), scheme) == std::end(kStreamSchemes))
        return false;
    return std::none_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
}

bool play_link(const std::string& url, ui::ViewController* on)
{
    if (!is_allowed_stream_url(url)) {
        foundation::NSLog("Refused to play %s: not a network stream", foundation::loggableURL(url).c_str());
        return false;
    }
    auto player = registered_link_player();
    if (!player) {
        foundation::NSLog("No player for %s", foundation::loggableURL(url).c_str());
        return false;
    }
    player->playVideo2FromFrom2On(url, 0, 0, on);
    return true;
}
