/*
 * Shows one picture at a time, fetched from the delegate by index. Swipes and outside callers
 * change the index through setCurrentPhotoIndex, and reload then refreshes picture and title
 * together. Until the view is loaded only the index is stored; viewWillAppear reloads with
 * whatever index is set by then.
 */
#include "platform/ui/PhotoBrowser.h"

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"

namespace ui {

PhotoBrowser::PhotoBrowser(PhotoBrowserDelegate* delegate)
    : delegate_(delegate)
{
    setWantsFullScreenLayout(true);
    navigationItem().setRightBarButtonItem(BarButtonItem::withSystemItem(BarButtonSystemItem::done, [this](BarButtonItem&) {
        if (ViewController* presenter = presentingViewController())
            presenter->dismissViewControllerAnimated(true);
    }));
}

void PhotoBrowser::loadView()
{
    auto view = std::make_shared<View>(Screen::mainScreen().bounds());
    view->setBackgroundColor(Color::black());
    view->setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleHeight);
    imageView_ = std::make_shared<ImageView>(view->bounds());
    imageView_->setContentMode(ContentMode::scaleAspectFit);
    imageView_->setBackgroundColor(Color::black());
    imageView_->setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleHeight);
    view->addSubview(imageView_);
    next_ = std::make_shared<SwipeGestureRecognizer>([this](GestureRecognizer&) { showNextPhoto(); });
    next_->setDirection(SwipeGestureRecognizerDirectionLeft);
    view->addGestureRecognizer(next_);
    previous_ = std::make_shared<SwipeGestureRecognizer>([this](GestureRecognizer&) { showPreviousPhoto(); });
    previous_->setDirection(SwipeGestureRecognizerDirectionRight);
    view->addGestureRecognizer(previous_);
    setView(view);
}

void PhotoBrowser::viewWillAppear(bool)
{
    reload();
}

void PhotoBrowser::setCurrentPhotoIndex(std::size_t index)
{
    index_ = index;
    // imageView_ is created in loadView, so reloading earlier would dereference a null pointer.
    if (isViewLoaded())
        reload();
}

void PhotoBrowser::showNextPhoto()
{
    // Adding to the index instead of subtracting from the count avoids unsigned wraparound when
    // the count is 0.
    if (delegate_ && index_ + 1 < delegate_->numberOfPhotosInPhotoBrowser())
        setCurrentPhotoIndex(index_ + 1);
}

void PhotoBrowser::showPreviousPhoto()
{
    if (index_ > 0)
        setCurrentPhotoIndex(index_ - 1);
}

void PhotoBrowser::reload()
{
    std::size_t count = delegate_ ? delegate_->numberOfPhotosInPhotoBrowser() : 0;
    // Without a delegate count is 0, so this test also keeps the null delegate from being called.
    // An index past the end clears the picture.
    imageView_->setImage(index_ < count ? delegate_->photoBrowserPhotoAtIndex(index_) : nullptr);
    // Index 0 of 3 reads "1 / 3"; a single picture gets no title.
    setTitle(count > 1 ? std::to_string(index_ + 1) + " / " + std::to_string(count) : std::string());
}

} // namespace ui
