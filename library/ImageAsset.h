#pragma once
// The item every collection holds: an asset that makes its preview from its thumbnail, from
// the picture itself, or from a file-type icon.

#include "library/Asset.h"

#include <array>
#include <string>

class ImageAsset : public Asset {
public:
    using Asset::Asset;

    // The picture types ("jpg", "png", "tiff", "jpeg", "bmp").
    static const std::array<const char*, 5>& fileTypes();
    static bool isPictureType(const std::string& extension);
    static constexpr float kPreviewWidth = 150;
    static constexpr float kPreviewHeight = 100;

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
    // A picture drawn into the preview size, its pixel size noted.
    std::shared_ptr<gfx::Image> previewOfPicture(const std::shared_ptr<gfx::Image>& picture);
    std::shared_ptr<gfx::Image> upnpPreview();
    std::shared_ptr<gfx::Image> localPreview();

    std::shared_ptr<gfx::Image> imageSource_;
    bool imageSourceMade_ = false;
    int picW_ = 0, picH_ = 0;
};
