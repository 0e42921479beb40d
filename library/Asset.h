#pragma once
// One media item of a collection: a local file or a media server's entry, with its playback
// record turned into resume values and display texts, and its preview picture.

#include "library/UPnPMediaItem.h"
#include "platform/graphics/Image.h"

#include <memory>
#include <optional>
#include <string>

class FileInfoStore;

class Asset {
public:
    // initWithURL: a local file.
    explicit Asset(std::string path);
    // initWithUPnP:UPnP: a media server's entry; its path is the entry's title.
    Asset(std::string path, UPnPMediaItem upnp);
    virtual ~Asset() = default;

    // (Re)reads the file's playback record.
    void getInfo();
    // Where every asset finds its playback record (the library screen's store, which outlives
    // the assets it is set for); null: no records.
    static void setPlaybackRecords(const FileInfoStore* store);
    // Stops using `store`, when it is the one set.
    static void forgetPlaybackRecords(const FileInfoStore* store);

    const std::string& path() const { return path_; }
    // The last component of the path.
    std::string filename() const;
    const std::string& name() const { return name_; }
    void setName(std::string name)
    {
        name_ = std::move(name);
        foldedName_.reset();
    }
    // The name without case and accents, as the search compares it: folded once per name, not
    // once per keystroke.
    const std::string& foldedName() const;
    const UPnPMediaItem& upnp() const { return upnp_; }
    // The lower-case extension that decides how the item opens: the file's own, or a server
    // item's by server_item_extension.
    std::string typeExtension() const;

    // Resume position in whole percent and in seconds.
    int pos() const { return lastPlayPosition_; }
    int pos2() const { return lastPlayPosition2_; }
    const std::string& time() const { return time_; }
    const std::string& acodec() const { return acodec_; }
    const std::string& vcodec() const { return vcodec_; }
    // The record's thumbnail path; empty without one.
    const std::string& thumb() const { return thumb_; }
    bool isPic() const { return isPic_; }

    const std::shared_ptr<gfx::Image>& previewImage() const { return previewImage_; }
    void setPreviewImage(std::shared_ptr<gfx::Image> image) { previewImage_ = std::move(image); }
    bool includedInSlideshow() const { return includedInSlideshow_; }
    void setIncludedInSlideshow(bool included) { includedInSlideshow_ = included; }

    // Makes the preview; the base item has none.
    virtual bool loadPreviewImage() { return false; }

    // "m:ss" under ten minutes, "mm:ss" under a hundred, "mmm:ss" from there.
    static std::string timeText(int seconds);

protected:
    std::string path_;
    std::string name_;
    UPnPMediaItem upnp_;
    std::string time_, acodec_, vcodec_, thumb_;
    int lastPlayPosition_ = 0;
    int lastPlayPosition2_ = 0;
    bool isPic_ = false;
    bool includedInSlideshow_ = false;
    std::shared_ptr<gfx::Image> previewImage_;

private:
    mutable std::optional<std::string> foldedName_;
};
