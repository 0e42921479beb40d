/*
 * Decides which addresses may reach the registered player and hands them over. Both play calls end
 * in hand_to_player and differ in what comes first. play_link checks only that the scheme is a
 * stream scheme and logs a refusal; play_listed_link also wants a playable form, admits smb
 * shares, runs prepare_stream and shows the user why a link was refused.
 */
#include "network/browser/LinkPlayer.h"

#include "platform/foundation/AsciiCase.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/LoggableURL.h"
#include "platform/foundation/SystemLog.h"
#include "shell/FileTypes.h"
#include "shell/URLSchemeOpener.h"

#include <algorithm>

namespace {

// Held weakly, so registering does not prolong the player's life; once its owner drops it, lock()
// gives null and hand_to_player returns false.
std::weak_ptr<LinkPlayer> link_player;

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
    const std::string extension = foundation::lowercaseURLPathExtension(url);
    return extension == "m3u8" || (!extension.empty() && is_playable_extension(extension));
}

bool is_allowed_stream_url(const std::string& url)
{
    return is_stream_scheme(scheme_of_clean_url(url));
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
    // Both tests come before prepare_stream, so nothing is readied for a link that would be
    // refused anyway.
    if (!is_playable_link(url) || (!is_allowed_stream_url(url) && !is_share_url(url)))
        return refuse(kind_not_opened("not a stream the player takes"), url);
    if (std::optional<OpenRefusal> refusal = prepare_stream(url))
        return refuse(*refusal, url);
    return hand_to_player(url, on);
}
