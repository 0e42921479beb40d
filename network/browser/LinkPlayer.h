#pragma once
// What the browser and the bookmark list need of the player: which links it plays, and the
// detail screen's play call. The detail screen sits in a layer below the browser's callers and
// registers itself here, so this folder includes nothing of it.

#include "platform/ui/ViewController.h"

#include <memory>
#include <string>

class LinkPlayer {
public:
    virtual ~LinkPlayer() = default;
    // Plays `url` from `from` percent (or `from2` seconds when set), the movie screen presented
    // over `on`.
    virtual void playVideo2FromFrom2On(const std::string& url, int from, int from2, ui::ViewController* on) = 0;
};

// The player stays with its owner: once it is gone, nothing plays. An empty pointer unregisters.
void register_link_player(std::weak_ptr<LinkPlayer> player);
std::shared_ptr<LinkPlayer> registered_link_player();

// A link the player takes rather than the web view: a stream ("mms..." or "rtsp..."), an HLS
// playlist, or a file whose extension is in the playable list. The test looks at a lower-cased
// copy and at the path without its query, so "clip.MKV" and "list.m3u8?t=1" are playable.
bool is_playable_link(const std::string& url);
// Whether a link from a web page or a bookmark may reach the player: network protocols only,
// never a local file, a share or one of the decoder's own pseudo-protocols.
bool is_allowed_stream_url(const std::string& url);

// Hands `url` to the registered player over `on`, from the beginning. False (with a log line)
// when the URL may not be played or no player is registered.
bool play_link(const std::string& url, ui::ViewController* on);
// Hands a link from the user's own list to the player: a playable network stream, or a file on
// an smb:// share, which its scheme's preparer readies as a tap in the share browser would. A
// link that cannot be played is named in an alert with the reason; false then.
bool play_listed_link(const std::string& url, ui::ViewController* on);
