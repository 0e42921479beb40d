#include "library/ImageAsset.h"

#include "library/MediaNames.h"
#include "library/RemotePicture.h"
#include "platform/graphics/Context.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "shell/FileTypes.h"

#include <algorithm>

const std::array<const char*, 5>& ImageAsset::fileTypes()
{
    static const std::array<const char*, 5> types { "jpg", "png", "tiff", "jpeg", "bmp" };
    return types;
}

bool ImageAsset::isPictureType(const std::string& extension)
{
    const auto& types = fileTypes();
    return std::find(types.begin(), types.end(), extension) != types.end();
}

std::shared_ptr<gfx::Image> ImageAsset::iconForFile(const std::string& path)
{
    bool document = is_doc_extension(lowered_extension(path));
    return ui::Image::imageNamed(document ? "Document512.png" : "qt.png");
}

std::shared_ptr<gfx::Image> ImageAsset::imageWithImageScaledToSize(const gfx::Image* image, gfx::Size size)
{
    auto context = gfx::BitmapContext::create(size, ui::Screen::mainScreen().scale());
    if (!context)
        return nullptr;
    if (image)
        context->drawImage(*image, { 0, 0, size.width, size.height });
    return context->image();
}

std::shared_ptr<gfx::Image> ImageAsset::previewOfPicture(const std::shared_ptr<gfx::Image>& picture)
{
    picW_ = picture ? picture->pixelWidth() : 0;
    picH_ = picture ? picture->pixelHeight() : 0;
    vcodec_ = std::to_string(picW_) + "x" + std::to_string(picH_);
    return imageWithImageScaledToSize(picture.get(), { kPreviewWidth, kPreviewHeight });
}

std::shared_ptr<gfx::Image> ImageAsset::upnpPreview()
{
    std::string url = upnp_entry_text(upnp_, "url");
    bool picture = isPictureType(typeExtension());
    isPic_ = picture;
    std::string icon = upnp_entry_text(upnp_, "icon");
    if (!icon.empty())
        return fetch_remote_picture(icon);
    if (!thumb_.empty())
        return gfx::Image::fromFile(thumb_);
    if (picture) {
        auto loaded = fetch_remote_picture(url);
        return loaded ? previewOfPicture(loaded) : nullptr;
    }
    return iconForFile(path_);
}

std::shared_ptr<gfx::Image> ImageAsset::localPreview()
{
    if (!thumb_.empty())
        return gfx::Image::fromFile(thumb_);
    // Any case of the extension: "photo.JPG" is as much a picture as "photo.jpg".
    if (isPictureType(lowered_extension(path_))) {
        isPic_ = true;
        return previewOfPicture(gfx::Image::fromFile(path_));
    }
    return iconForFile(path_);
}

bool ImageAsset::createImageSource()
{
    if (!imageSourceMade_) {
        imageSourceMade_ = true;
        isPic_ = false;
        imageSource_ = upnp_ ? upnpPreview() : localPreview();
    }
    return imageSource_ != nullptr;
}

bool ImageAsset::loadPreviewImage()
{
    if (!createImageSource())
        return false;
    setPreviewImage(imageSource_);
    return true;
}

bool ImageAsset::reloadPreviewImage()
{
    if (upnp_ || thumb_.empty())
        return false;
    setPreviewImage(gfx::Image::fromFile(thumb_));
    return true;
}

int ImageAsset::pixelsWide()
{
    createImageSource();
    return picW_;
}

int ImageAsset::pixelsHigh()
{
    createImageSource();
    return picH_;
}
