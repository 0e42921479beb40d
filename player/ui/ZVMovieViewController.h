#pragma once
// The movie screen: the full-screen screen in which the engine's playback is shown. Its view,
// from the layout "DispView", is the movie view with the control bar and the control layers.
// The screen shows and hides the control layers on a single tap, changes the scaling mode on a
// double tap, keeps the device awake while it is up, and closes when the movie view says the
// playback is over. Landscape only. Main thread only.

#include "platform/ui/ViewController.h"
#include "player/ui/MovieScreen.h"

#include <functional>
#include <memory>

namespace ui {
class Button;
class GestureRecognizer;
class TapGestureRecognizer;
}

class ControlUIView;
class RootLayerView;

// The status bar over the movie.
inline constexpr int kStatusBarStyleBlackTranslucent = 1;
// The track panel's opacity while the control layers show.
inline constexpr float kHUDControlShownAlpha = 0.5f;
// Orientation masks: one bit per orientation number.
inline constexpr unsigned kInterfaceOrientationMaskLandscape = (1u << unsigned(ui::InterfaceOrientation::landscapeLeft))
    | (1u << unsigned(ui::InterfaceOrientation::landscapeRight));

class ZVMovieViewController : public ui::ViewController, public MovieScreen {
public:
    // Asks for a full-screen layout and becomes current_movie_controller. The view is made
    // from the layout "DispView" when first used.
    ZVMovieViewController();
    ~ZVMovieViewController() override;

    // Layout outlets.
    const std::shared_ptr<ui::View>& HUDView() const { return HUDView_; }
    void setHUDView(std::shared_ptr<ui::View> view) { HUDView_ = std::move(view); }
    const std::shared_ptr<ui::View>& topView() const { return topView_; }
    void setTopView(std::shared_ptr<ui::View> view) { topView_ = std::move(view); }
    const std::shared_ptr<ui::View>& HUDControl() const { return HUDControl_; }
    void setHUDControl(std::shared_ptr<ui::View> view) { HUDControl_ = std::move(view); }
    const std::shared_ptr<RootLayerView>& rootView() const { return rootView_; }
    void setRootView(std::shared_ptr<RootLayerView> view) { rootView_ = std::move(view); }
    const std::shared_ptr<ui::Button>& stopButton() const { return stopButton_; }
    void setStopButton(std::shared_ptr<ui::Button> button) { stopButton_ = std::move(button); }
    const std::shared_ptr<ControlUIView>& controlUI() const { return controlUI_; }
    void setControlUI(std::shared_ptr<ControlUIView> bar) { controlUI_ = std::move(bar); }

    bool hudVisibility() const { return hudVisibility_; }
    // Shows or hides the control layers (animated when it changes) and the status bar.
    void setHudVisibility(bool visible);
    void toggleHUDVisibility(ui::GestureRecognizer& recognizer);
    void doubleTap(ui::GestureRecognizer& recognizer);

    // Closes the screen; sent by the movie view when the playback is over.
    void dismiss(const void* sender) override;
    void dismissThis(const void* sender);
    // Run when the screen goes away outside a navigation controller; set by the presenter.
    const std::function<void()>& dismissingBlock() const { return dismissingBlock_; }
    void setDismissingBlock(std::function<void()> block) { dismissingBlock_ = std::move(block); }

    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) override;
    unsigned supportedInterfaceOrientations() const { return kInterfaceOrientationMaskLandscape; }

    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    // Whether a tap at the recognizer's place lies left of or above the main control layer (and
    // not on a control, while the screen is up).
    bool outsideHUD(const ui::GestureRecognizer& recognizer) const;

    std::shared_ptr<ui::View> HUDView_;
    std::shared_ptr<ui::View> topView_;
    std::shared_ptr<ui::View> HUDControl_;
    std::shared_ptr<RootLayerView> rootView_;
    std::shared_ptr<ui::Button> stopButton_;
    std::shared_ptr<ControlUIView> controlUI_;
    std::shared_ptr<ui::TapGestureRecognizer> singleTap_;
    std::shared_ptr<ui::TapGestureRecognizer> doubleTap_;
    bool hudVisibility_ = false;
    // Whether the last touch began on a control; whether the screen is going away.
    bool tapOnControl_ = false;
    bool closing_ = false;
    std::function<void()> dismissingBlock_;
};
