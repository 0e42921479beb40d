/*
 * Makes an item's preview in two steps: a closure that carries copies of all it needs loads or
 * draws the picture, and takePreview stores the result in the item. The closure can run on another
 * thread and its result be handed over later, or createImageSource does both at once. A flag notes
 * that a result was taken, even one without an image, so a failed load is not tried again until
 * forgetPreview clears it. Asking for the pixel size goes the same way and may start the work.
 */
#include "library/ImageAsset.h"

#include "library/MediaNames.h"
#include "library/RemotePicture.h"
#include "platform/foundation/FileManager.h"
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

// The match is exact and the list is lower case, so "JPG" is not found unless the caller lowers it
// first.
bool ImageAsset::isPictureType(const std::string& extension)
{
    const auto& types = fileTypes();
    return std::find(types.begin(), types.end(), extension) != types.end();
}

std::shared_ptr<gfx::Image> ImageAsset::iconForFile(const std::string& path)
{
    bool document = is_doc_extension(foundation::lowercasePathExtension(path));
    return ui::Image::imageNamed(document ? "Document512.png" : "qt.png");
}

namespace {

// Stretches the image over the whole area without keeping its proportions. A null image leaves the
// area blank; null comes back when no context can be made.
std::shared_ptr<gfx::Image> scaledTo(const gfx::Image* image, gfx::Size size, float scale)
{
    auto context = gfx::BitmapContext::create(size, scale);
    if (!context)
        return nullptr;
    if (image)
        context->drawImage(*image, { 0, 0, size.width, size.height });
    return context->image();
}

// A picture drawn into the preview size, its pixel size noted; an unreadable one gives a blank
// preview of size 0x0.
ImageAsset::Preview previewOfPicture(const std::shared_ptr<gfx::Image>& picture, float scale)
{
    ImageAsset::Preview preview;
    preview.picture = true;
    preview.pixelSize = { picture ? picture->pixelWidth() : 0, picture ? picture->pixelHeight() : 0 };
    preview.image = scaledTo(picture.get(), { ImageAsset::kPreviewWidth, ImageAsset::kPreviewHeight }, scale);
    return preview;
}

// Carries only a flag, because the icon depends on the item's path and is looked up in
// takePreview, away from the worker thread.
ImageAsset::Preview iconPreview(bool picture = false)
{
    ImageAsset::Preview preview;
    preview.icon = true;
    preview.picture = picture;
    return preview;
}

// Leaves the pixel size unset, so takePreview keeps the size the item already has. The image may
// be null.
ImageAsset::Preview imagePreview(std::shared_ptr<gfx::Image> image, bool picture = false)
{
    ImageAsset::Preview preview;
    preview.image = std::move(image);
    preview.picture = picture;
    return preview;
}

} // namespace

std::shared_ptr<gfx::Image> ImageAsset::imageWithImageScaledToSize(const gfx::Image* image, gfx::Size size)
{
    return scaledTo(image, size, ui::Screen::mainScreen().scale());
}

std::function<ImageAsset::Preview()> ImageAsset::previewMaker() const
{
    // Read here and copied into the closure, which may run off the main thread and should not ask
    // the screen.
    float scale = ui::Screen::mainScreen().scale();
    if (upnp_) {
        bool picture = isPictureType(typeExtension());
        std::string icon = upnp_entry_text(upnp_, "icon"), url = upnp_entry_text(upnp_, "url");
        return [picture, icon, url, thumb = thumb_, scale] {
            // The first source present decides: icon, thumbnail, the picture itself, then the type
            // icon. A failed fetch of the icon does not fall through to the next.
            if (!icon.empty())
                return imagePreview(fetch_remote_picture(icon), picture);
            if (!thumb.empty())
                return imagePreview(gfx::Image::fromFile(thumb), picture);
            if (picture) {
                auto loaded = fetch_remote_picture(url);
                // A failed fetch gives no image and no size, unlike a local picture that cannot be
                // read, which becomes a blank preview of 0x0.
                return loaded ? previewOfPicture(loaded, scale) : imagePreview(nullptr, true);
            }
            return iconPreview();
        };
    }
    // Any case of the extension: "photo.JPG" is as much a picture as "photo.jpg".
    bool picture = isPictureType(foundation::lowercasePathExtension(path_));
    return [picture, path = path_, thumb = thumb_, scale] {
        // A thumbnail wins over the picture file, and the item then counts as no picture whatever
        // its extension.
        if (!thumb.empty())
            return imagePreview(gfx::Image::fromFile(thumb));
        if (picture)
            return previewOfPicture(gfx::Image::fromFile(path), scale);
        return iconPreview();
    };
}

void ImageAsset::takePreview(Preview preview)
{
    imageSourceMade_ = true;
    isPic_ = preview.picture;
    // A picture of 1920 by 1080 pixels gets "1920x1080" in the codec field. Without a size, the
    // earlier values stay.
    if (preview.pixelSize) {
        std::tie(picW_, picH_) = *preview.pixelSize;
        vcodec_ = std::to_string(picW_) + "x" + std::to_string(picH_);
    }
    imageSource_ = preview.icon ? iconForFile(path_) : std::move(preview.image);
}

void ImageAsset::forgetPreview()
{
    // Only the image and the flag go; the pixel size and the picture mark remain until the next
    // preview is taken.
    imageSourceMade_ = false;
    imageSource_.reset();
    setPreviewImage(nullptr);
}

bool ImageAsset::createImageSource()
{
    // On the first call this reads the file or the network on the calling thread. The result can
    // still be false later, when the preview taken had no image.
    if (!imageSourceMade_)
        takePreview(previewMaker()());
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
    // The thumbnail is the preview source from now on: a preview still being made for the item
    // does not replace it.
    imageSourceMade_ = true;
    // The image may be null if the file cannot be read; the true below only says that the
    // thumbnail is now the source.
    imageSource_ = gfx::Image::fromFile(thumb_);
    setPreviewImage(imageSource_);
    return true;
}

int ImageAsset::pixelsWide()
{
    // The size stays 0 when the preview came from a thumbnail or an icon, as only drawing from the
    // picture itself records it.
    createImageSource();
    return picW_;
}

int ImageAsset::pixelsHigh()
{
    createImageSource();
    return picH_;
}
