#pragma once
// The item every collection holds: an asset that makes its preview from its thumbnail, from
// the picture itself, or from a file-type icon.

#include "library/Asset.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>

class ImageAsset : public Asset {
public:
    using Asset::Asset;

    // The picture types ("jpg", "png", "tiff", "jpeg", "bmp").
    static const std::array<const char*, 5>& fileTypes();
    static bool isPictureType(const std::string& extension);
    static constexpr float kPreviewWidth = 150;
    static constexpr float kPreviewHeight = 100;

    // A preview as made away from the item: a picture, or the item's type icon.
    struct Preview {
        std::shared_ptr<gfx::Image> image;
        bool icon = false;
        bool picture = false;
        // The picture's own size, when the preview was drawn from it.
        std::optional<std::pair<int, int>> pixelSize;
    };
    // What makes the item's preview, to run on any thread: it reads the files or the network,
    // never the item. Taken on the main thread.
    std::function<Preview()> previewMaker() const;
    // Takes a made preview (main thread): it becomes the item's preview source.
    void takePreview(Preview preview);
    // Lets go of the preview; the next createImageSource makes it again.
    void forgetPreview();
    bool hasPreviewSource() const { return imageSourceMade_; }

    // Makes the preview once; true when there is one.
    bool createImageSource();
    bool loadPreviewImage() override;
    // After the playback record changed: the preview becomes the thumbnail's picture; false
    // (preview unchanged) for a server's entry or without a thumbnail.
    bool reloadPreviewImage();
    // "Document512.png" for a document, "qt.png" for anything else.
    static std::shared_ptr<gfx::Image> iconForFile(const std::string& path);
    static std::shared_ptr<gfx::Image> imageWithImageScaledToSize(const gfx::Image* image, gfx::Size size);

    // The picture's size in pixels (after the preview was made).
    int pixelsWide();
    int pixelsHigh();

private:
    std::shared_ptr<gfx::Image> imageSource_;
    bool imageSourceMade_ = false;
    int picW_ = 0, picH_ = 0;
};
