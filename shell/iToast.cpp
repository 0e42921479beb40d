/*
 * Runs the hint through three stages linked by one-shot timers: show puts a tagged overlay in the
 * first window and starts the first timer, hideToast fades it and starts the second, and
 * removeToast takes it down. Each timer's callback holds a shared pointer to the hint, so a shared
 * pointer must own the object before show is called. view_ tells the later stages whether there is
 * an overlay to work on.
 */
#include "shell/iToast.h"

#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"
#include "shell/iToastSettings.h"

#include <cmath>

namespace {
constexpr const char* kPictureName = "swipe.png";
} // namespace

iToast::iToast(std::string text)
    : text_(std::move(text))
{
}

void iToast::show(int)
{
    iToastSettings::getSharedSettings();
    auto picture = ui::Image::imageNamed(kPictureName);

    const auto& windows = ui::Window::allWindows();
    ui::Window* window = windows.empty() ? nullptr : windows.front();
    if (!window)
        return;

    // The window turns with the interface, so the overlay takes the window's bounds and the
    // picture stands upright in every orientation.
    ui::Rect bounds = window->bounds();
    auto overlay = std::make_shared<ui::View>(ui::Rect(0, 0, bounds.width(), bounds.height()));
    overlay->setBackgroundColor(ui::Color::black().withAlpha(kOverlayAlpha));
    overlay->setAutoresizingMask(ui::ViewAutoresizingFlexibleWidth | ui::ViewAutoresizingFlexibleHeight);
    if (picture) {
        auto imageView = std::make_shared<ui::ImageView>(picture);
        imageView->setCenter({ std::floor(bounds.width() / 2), std::floor(bounds.height() / 2) });
        imageView->setAutoresizingMask(ui::ViewAutoresizingFlexibleLeftMargin | ui::ViewAutoresizingFlexibleRightMargin
            | ui::ViewAutoresizingFlexibleTopMargin | ui::ViewAutoresizingFlexibleBottomMargin);
        overlay->addSubview(imageView);
    }

    auto self = shared_from_this();
    hideTimer_
        = foundation::Timer::scheduledTimer(kShownSeconds, false, [self](foundation::Timer&) { self->hideToast(); });

    overlay->setTag(kOverlayTag);
    // This runs before the new overlay is added, so the search by tag finds what earlier hints
    // left and not this one. A faded overlay stays in the window for kRemovalDelaySeconds, so one
    // can still be there.
    while (ui::View* old = window->viewWithTag(kOverlayTag))
        old->removeFromSuperview();
    overlay->setAlpha(0);
    window->addSubview(overlay);
    ui::View::animateWithDuration(kFadeDuration, [&] { overlay->setAlpha(kOverlayAlpha); });
    view_ = overlay;
}

void iToast::hideToast()
{
    // When hideToast is called by hand before the timer fires, this cancels the timer, so the fade
    // is not started a second time.
    if (auto timer = hideTimer_.lock())
        timer->invalidate();
    hideTimer_.reset();
    if (!view_)
        return;
    auto overlay = view_;
    // At alpha 0 the overlay takes no touches, so the wait before removal blocks nothing.
    ui::View::animateWithDuration(kFadeDuration, [&] { overlay->setAlpha(0); });
    auto self = shared_from_this();
    removeTimer_ = foundation::Timer::scheduledTimer(
        kRemovalDelaySeconds, false, [self](foundation::Timer&) { self->removeToast(); });
}

void iToast::removeToast()
{
    if (auto timer = removeTimer_.lock())
        timer->invalidate();
    removeTimer_.reset();
    if (view_)
        view_->removeFromSuperview();
    view_.reset();
}
