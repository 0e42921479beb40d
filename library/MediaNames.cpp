/*
 * Looks up texts in a media server's entry and picks the item's extension from them; a null entry
 * reads as one without texts.
 */
#include "library/MediaNames.h"

#include "library/ImageAsset.h"
#include "shell/FileTypes.h"

#include "platform/foundation/FileManager.h"

#include <algorithm>
#include <cctype>

std::string server_item_extension(const UPnPMediaItem& entry)
{
    std::string ext = foundation::lowercaseURLPathExtension(upnp_entry_text(entry, "url"));
    if (ImageAsset::isPictureType(ext) || is_playable_extension(ext))
        return ext;
    return foundation::lowercasePathExtension(upnp_entry_text(entry, "NAME"));
}

std::string upnp_entry_text(const UPnPMediaItem& entry, const char* key)
{
    if (!entry)
        return {};
    // find leaves the entry unchanged when the key is missing.
    auto it = entry->find(key);
    return it == entry->end() ? std::string() : it->second.stringValue();
}
