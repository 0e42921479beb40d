#include "library/MediaNames.h"

#include "library/ImageAsset.h"
#include "shell/FileTypes.h"

#include "platform/foundation/FileManager.h"

#include <algorithm>
#include <cctype>

std::string lowered_url_extension(const std::string& url)
{
    std::string path = url.substr(0, url.find_first_of("?#"));
    auto scheme = path.find("://");
    if (scheme != std::string::npos) {
        auto slash = path.find('/', scheme + 3);
        path = slash == std::string::npos ? std::string() : path.substr(slash);
    }
    return foundation::lowercasePathExtension(path);
}

std::string server_item_extension(const UPnPMediaItem& entry)
{
    std::string ext = lowered_url_extension(upnp_entry_text(entry, "url"));
    if (ImageAsset::isPictureType(ext) || is_playable_extension(ext))
        return ext;
    return foundation::lowercasePathExtension(upnp_entry_text(entry, "NAME"));
}

std::string upnp_entry_text(const UPnPMediaItem& entry, const char* key)
{
    if (!entry)
        return {};
    auto it = entry->find(key);
    return it == entry->end() ? std::string() : it->second.stringValue();
}
