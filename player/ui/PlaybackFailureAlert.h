#pragma once
// Tells the user why a movie could not be played, or stopped before its end: the toolkit's
// alert over the screen they are on, titled with the item's name, with the reason in the
// interface's language.

#include "player/engine/PlaybackFailure.h"

#include <string>

// The reason in English, which is also the key of its translation in the bundle's string
// tables; empty for none.
std::string playback_failure_text(PlaybackFailure failure);
// The name the alert shows for a path or URL: its last component, without a URL's user,
// query or escapes.
std::string played_item_name(const std::string& item);
// Shows the alert for `failure` about `item` (a path or URL); nothing for none.
void show_playback_failure_alert(PlaybackFailure failure, const std::string& item);
