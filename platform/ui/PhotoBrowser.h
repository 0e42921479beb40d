#pragma once
// The platform's photo browser: one picture at a time over black, fitted to the screen; a
// swipe goes to the next or previous picture, "Done" in the navigation bar closes it. The
// pictures come from a delegate by index.

#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/ViewController.h"

#include <memory>

namespace ui {

class PhotoBrowserDelegate {
public:
    virtual ~PhotoBrowserDelegate() = default;
    virtual std::size_t numberOfPhotosInPhotoBrowser() = 0;
    // Null for an index past the end or a picture that cannot be read.
    virtual std::shared_ptr<gfx::Image> photoBrowserPhotoAtIndex(std::size_t index) = 0;
};

class PhotoBrowser : public ViewController {
public:
    // Not owned: the delegate outlives the browser it opens.
    explicit PhotoBrowser(PhotoBrowserDelegate* delegate);

    std::size_t currentIndex() const { return index_; }
    void setCurrentPhotoIndex(std::size_t index);
    ImageView* imageView() const { return imageView_.get(); }

    void showNextPhoto();
    void showPreviousPhoto();

protected:
    void loadView() override;
    void viewWillAppear(bool animated) override;

private:
    void reload();

    PhotoBrowserDelegate* delegate_;
    std::size_t index_ = 0;
    std::shared_ptr<ImageView> imageView_;
    std::shared_ptr<SwipeGestureRecognizer> next_, previous_;
};

} // namespace ui
