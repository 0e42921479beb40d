#include "player/ui/ZVMovieViewController.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "player/ui/ControlUIView.h"
#include "player/ui/PlayerLayouts.h"
#include "player/ui/RootLayerView.h"
#include "shell/app.h"

namespace {

// A touch on a button, slider or selector belongs to that control, as on the device: it is
// not a tap on the movie.
bool onControl(const ui::Touch& touch)
{
    for (ui::View* v = touch.view(); v; v = v->superview())
        if (dynamic_cast<ui::Control*>(v))
            return true;
    return false;
}

} // namespace

ZVMovieViewController::ZVMovieViewController()
{
    setWantsFullScreenLayout(true);
    current_movie_controller = this;
}

ZVMovieViewController::~ZVMovieViewController()
{
    if (current_movie_controller == this)
        current_movie_controller = nullptr;
    // The movie view may outlive the screen (the detail screen keeps it): its taps must not
    // reach this screen any more.
    if (isViewLoaded()) {
        for (const auto& recognizer : { singleTap_, doubleTap_ })
            if (recognizer)
                view()->removeGestureRecognizer(recognizer.get());
    }
}

void ZVMovieViewController::loadView()
{
    setView(buildDispView(*this));
}

void ZVMovieViewController::viewDidLoad()
{
    doubleTap_ = std::make_shared<ui::TapGestureRecognizer>([this](ui::GestureRecognizer& r) { doubleTap(r); });
    doubleTap_->setNumberOfTapsRequired(2);
    singleTap_
        = std::make_shared<ui::TapGestureRecognizer>([this](ui::GestureRecognizer& r) { toggleHUDVisibility(r); });
    singleTap_->requireGestureRecognizerToFail(doubleTap_.get());
    for (const auto& recognizer : { doubleTap_, singleTap_ }) {
        // The controls under a tap keep their touches; the tap is judged when it fires, and by
        // then the screen may have moved away under it, so where it began is noted now.
        recognizer->setCancelsTouchesInView(false);
        recognizer->shouldReceiveTouch = [this](ui::GestureRecognizer&, const ui::Touch& touch) {
            tapOnControl_ = onControl(touch);
            return true;
        };
        view()->addGestureRecognizer(recognizer);
    }
    hudVisibility_ = true;
}

void ZVMovieViewController::viewWillAppear(bool)
{
    if (ui::Application* application = ui::Application::sharedApplication()) {
        application->setStatusBarStyle(kStatusBarStyleBlackTranslucent);
        // The device neither dims nor locks during playback.
        application->setIdleTimerDisabled(true);
    }
}

void ZVMovieViewController::viewWillDisappear(bool)
{
    if (ui::Application* application = ui::Application::sharedApplication()) {
        application->setIdleTimerDisabled(false);
        application->setStatusBarHidden(false, false);
    }
}

bool ZVMovieViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation)
{
    return ui::isLandscape(orientation);
}

bool ZVMovieViewController::outsideHUD(const ui::GestureRecognizer& recognizer) const
{
    if (!HUDView_)
        return true;
    if (tapOnControl_ || closing_)
        return false;
    ui::Point p = recognizer.locationInView(HUDView_.get());
    return p.x < 0 || p.y < 0;
}

void ZVMovieViewController::toggleHUDVisibility(ui::GestureRecognizer& recognizer)
{
    if (outsideHUD(recognizer))
        setHudVisibility(!hudVisibility_);
}

void ZVMovieViewController::doubleTap(ui::GestureRecognizer& recognizer)
{
    if (outsideHUD(recognizer) && rootView_)
        rootView_->toggleScreen();
}

void ZVMovieViewController::setHudVisibility(bool visible)
{
    const bool changed = visible != hudVisibility_;
    auto apply = [&] {
        const float alpha = visible ? 1.0f : 0.0f;
        if (HUDView_)
            HUDView_->setAlpha(alpha);
        if (topView_)
            topView_->setAlpha(alpha);
        if (HUDControl_) {
            if (!visible)
                HUDControl_->setAlpha(0);
            else if (rootView_ && rootView_->willShowControl())
                HUDControl_->setAlpha(kHUDControlShownAlpha);
        }
    };
    if (changed) {
        ui::View::beginAnimations();
        apply();
        ui::View::commitAnimations();
    } else {
        apply();
    }
    if (ui::Application* application = ui::Application::sharedApplication())
        application->setStatusBarHidden(!visible, true);
    hudVisibility_ = visible;
}

void ZVMovieViewController::dismiss(const void* sender)
{
    // The presenter may let go of this screen below, while the movie view that asked is still
    // on the stack: the screen lives until the main loop's next turn.
    std::shared_ptr<ui::ViewController> self = weak_from_this().lock();
    closing_ = true;
    current_movie_controller = nullptr;
    if (ui::NavigationController* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
    else
        dismissThis(sender);
    // On the phone the split container and the detail pane sit under the closed screen.
    if (ui::currentIdiom() != ui::UserInterfaceIdiom::Pad && app_delegate) {
        if (MGSplitViewController* split = app_delegate->splitViewController())
            split->layoutSubviews();
        if (auto detail = app_delegate->detailViewController())
            detail->configureView();
    }
    if (self)
        foundation::RunLoop::main().post([self] {});
}

void ZVMovieViewController::dismissThis(const void*)
{
    closing_ = true;
    if (current_movie_controller == this)
        current_movie_controller = nullptr;
    // A copy: the block may release this screen.
    if (std::function<void()> block = dismissingBlock_)
        block();
}
