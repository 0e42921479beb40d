#pragma once
// Extensions as the library compares them, and the texts of a media server's entries.

#include "library/UPnPMediaItem.h"

#include <string>

// The type of a media server's item, one rule for every place that opens or admits it: the
// address's extension when it names a picture or a playable type, else the title's ("NAME"),
// for servers that give the type in only one of them. Lower case; empty when neither has one.
std::string server_item_extension(const UPnPMediaItem& entry);
// The text of an entry's key ("NAME", "url", "icon" ...); empty when it has none.
std::string upnp_entry_text(const UPnPMediaItem& entry, const char* key);
