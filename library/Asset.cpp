/*
 * Turns an item's stored playback record into a resume percentage, display texts and a thumbnail
 * path. Both constructors fill path_ first, because getInfo looks the record up by it in the one
 * store that all assets share. For a server item getInfo returns before that lookup.
 */
#include "library/Asset.h"

#include "library/FileInfoStore.h"
#include "library/MediaNames.h"
#include "library/SearchFilter.h"
#include "platform/foundation/FileManager.h"

#include <cstdio>

namespace {

const FileInfoStore* playback_records = nullptr;

} // namespace

Asset::Asset(std::string path)
    : path_(std::move(path))
    , name_(foundation::lastPathComponent(path_))
{
    getInfo();
}

Asset::Asset(std::string path, UPnPMediaItem upnp)
    : path_(std::move(path))
    , name_(foundation::lastPathComponent(path_))
    , upnp_(std::move(upnp))
{
    getInfo();
}

std::string Asset::filename() const
{
    return foundation::lastPathComponent(path_);
}

const std::string& Asset::foldedName() const
{
    if (!foldedName_)
        foldedName_ = folded_for_search(name_);
    return *foldedName_;
}

std::string Asset::typeExtension() const
{
    return upnp_ ? server_item_extension(upnp_) : foundation::lowercasePathExtension(path_);
}

std::string Asset::timeText(int seconds)
{
    // The precision pads the digits: 599 gives "9:59", 600 gives "10:00" and 6000 gives "100:00".
    const char* format = seconds < 600 ? "%0.1d:%0.2d" : seconds < 6000 ? "%0.2d:%0.2d" : "%0.3d:%0.2d";
    char text[32];
    std::snprintf(text, sizeof text, format, seconds / 60, seconds % 60);
    return text;
}

void Asset::getInfo()
{
    lastPlayPosition_ = 0;
    time_.clear();
    acodec_.clear();
    vcodec_.clear();
    if (upnp_)
        return;
    thumb_.clear();
    const foundation::Dictionary* found = playback_records ? playback_records->recordFor(path_) : nullptr;
    if (!found)
        return;
    auto field = [found](const char* key) -> const foundation::Value& {
        // The lambda returns a reference, so the value for a missing key has to outlive the call.
        static const foundation::Value none;
        auto entry = found->find(key);
        return entry == found->end() ? none : entry->second;
    };
    thumb_ = field("thumb").stringValue();
    acodec_ = field("acodec").stringValue();
    vcodec_ = field("vcodec").stringValue();
    int pos = static_cast<int>(field("pos").integerValue());
    int dur = static_cast<int>(field("dur").integerValue());
    lastPlayPosition2_ = pos;
    // The product is taken in 64 bits so it cannot overflow; 90 of 600 seconds gives 15, and a
    // zero duration gives 0 instead of a division by zero.
    lastPlayPosition_ = dur > 0 ? static_cast<int>(static_cast<int64_t>(pos) * 100 / dur) : 0;
    time_ = timeText(pos) + "/" + timeText(dur);
}

void Asset::setPlaybackRecords(const FileInfoStore* store)
{
    playback_records = store;
}

void Asset::forgetPlaybackRecords(const FileInfoStore* store)
{
    // A store that goes after another was set must not switch the newer one off.
    if (playback_records == store)
        playback_records = nullptr;
}
