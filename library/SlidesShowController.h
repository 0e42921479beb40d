#pragma once
// The full-screen slideshow over the detail screen's collection: it starts on the item the user
// opened and every few seconds shows the next picture, wrapping around, with the transition the
// user chose. A head-up display at the bottom holds the transition button, the interval slider
// and the close button; a tap above or left of it switches between that view and the picture
// alone on black.

#include "library/AssetCollection.h"
#include "library/ImageAsset.h"
#include "library/SlideshowView.h"
#include "library/TransitionSelectorDelegate.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "shell/SGPopoverControllerDelegate.h"
#include "shell/SGPopoverModalOptionControllerDelegate.h"

#include <functional>
#include <memory>

class SGPopoverController;
namespace ui {
class NavigationController;
}

// What the slideshow asks of the detail screen when it closes. The detail screen implements it;
// the slideshow reaches it through `detail_screen`.
class SlideshowHost {
public:
    virtual ~SlideshowHost() = default;
    virtual void slideStopped() = 0;
};

class SlidesShowController : public ui::ViewController,
                             public TransitionSelectorDelegate,
                             public ui::PopoverControllerDelegate,
                             public SGPopoverModalOptionControllerDelegate,
                             public SGPopoverControllerDelegate {
public:
    static constexpr const char* kLayoutName = "SlidesShow";
    static constexpr double kInitialInterval = 2.0;
    // The slider's range, in seconds; 0 holds the slideshow.
    static constexpr float kMinimumInterval = 0;
    static constexpr float kMaximumInterval = 10;
    static constexpr ui::Size kTransitionMenuSize { 200, 176 };
    static constexpr int kTransitionCaptionSlot = 78;
    static constexpr int kSecondsCaptionSlot = 79;
    static constexpr int kCloseTitleSlot = 35;

    // initWithAssetCollection:SelectedAsset: the screen from the "SlidesShow" layout; null when
    // that layout is not registered.
    static std::shared_ptr<SlidesShowController> initWithAssetCollectionSelectedAsset(
        std::shared_ptr<AssetCollection> collection, std::shared_ptr<ImageAsset> asset);

    ~SlidesShowController() override;

    const std::function<void()>& dismissingBlock() const { return dismissingBlock_; }
    void setDismissingBlock(std::function<void()> block) { dismissingBlock_ = std::move(block); }

    double slideshowInterval() const { return slideshowInterval_; }
    // A new interval restarts the timer with it; 0 (or less) holds the slideshow.
    void setSlideshowInterval(double seconds);
    bool hudVisibility() const { return hudVisibility_; }
    void setHudVisibility(bool visible);

    void startSlideshowTimer();
    void stopSlideshowTimer();
    // The next picture after the one shown, skipping other items and wrapping at the end.
    void advanceSlideshow();
    // Shows `asset` when it is a picture (an empty view when it cannot be read); false, and
    // nothing changes, for anything else.
    bool tryDisplayPic(const std::shared_ptr<ImageAsset>& asset);
    // On the phone: the HUD centred at the bottom of the screen.
    void repositionControlUI();

    // Actions of the layout.
    void sliderChanged(ui::Slider& slider);
    void dismiss();
    void toggleHUDVisibility(ui::GestureRecognizer& recognizer);
    void toggleSlidesStyleEvent(ui::View* sender, const ui::Event* event);
    void configureArrowDirectionOptionEvent(ui::View* sender, const ui::Event* event);

    // Transition menus: the tablet's popover, then the phone's option menu.
    void slidesShowViewControllerDidUpdateStyle(TransitionSelector& menu, int style) override;
    void popoverControllerDidDismissPopover(ui::PopoverController& popover) override;
    void sgPopoverModalOptionControllerOptionSelected(SGPopoverModalOptionController& menu, int option) override;
    void popoverControllerDidDismissPopover2(SGPopoverController& popover) override;

    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) override
    {
        return ui::isLandscape(orientation);
    }

    // Layout outlets.
    SlideshowView* slideshowView() const { return slideshowView_.get(); }
    ui::View* HUDView() const { return hudView_.get(); }
    ui::View* topView() const { return topView_.get(); }
    ui::TextField* sec() const { return sec_.get(); }
    ui::Label* tran() const { return tran_.get(); }
    ui::Label* seco() const { return seco_.get(); }
    ui::Button* trnsBtn() const { return trnsBtn_.get(); }
    ui::Slider* intervalSlider() const { return slider_.get(); }
    ui::Button* closeButton() const { return closeBtn_.get(); }
    ui::View* adPlaceView() const { return adPlaceView_.get(); }

    const std::shared_ptr<AssetCollection>& assetCollection() const { return assetCollection_; }
    const std::shared_ptr<ImageAsset>& slideshowCurrentAsset() const { return slideshowCurrentAsset_; }
    const foundation::Timer* slideshowTimer() const { return slideshowTimer_.get(); }
    ui::Rect rcBeforeFullScrn() const { return rcBeforeFullScrn_; }
    ui::PopoverController* sorterPopoverController() const { return sorterPopoverController_.get(); }
    SGPopoverController* systemPopover() const { return systemPopover_.get(); }

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    void dismissThis();
    void setTransition(int style);
    void closeSorterPopover();
    void closeSystemPopover();

    // Held for as long as the screen shows: the detail screen may replace its own collection.
    std::shared_ptr<AssetCollection> assetCollection_;
    // The item the screen was opened on, where advancing starts until a picture showed.
    std::shared_ptr<ImageAsset> selectedAsset_;
    std::shared_ptr<ImageAsset> slideshowCurrentAsset_;
    double slideshowInterval_ = 0;
    std::shared_ptr<foundation::Timer> slideshowTimer_;
    bool hudVisibility_ = true;
    ui::Rect rcBeforeFullScrn_;
    std::weak_ptr<ui::NavigationController> navigationController_;
    std::shared_ptr<ui::PopoverController> sorterPopoverController_;
    std::shared_ptr<TransitionSelector> sorter_;
    std::shared_ptr<SGPopoverController> systemPopover_;
    std::function<void()> dismissingBlock_;

    std::shared_ptr<SlideshowView> slideshowView_;
    std::shared_ptr<ui::View> hudView_, topView_, adPlaceView_;
    std::shared_ptr<ui::TextField> sec_;
    std::shared_ptr<ui::Label> tran_, seco_;
    std::shared_ptr<ui::Button> trnsBtn_, closeBtn_;
    std::shared_ptr<ui::Slider> slider_;
    std::shared_ptr<ui::TapGestureRecognizer> tapRecognizer_;
};

// Registers the "SlidesShow" layout.
void register_slideshow_layouts();

// showSlideshowWindow: opens the slideshow over `collection` at `asset`, presented from `from`
// (the detail screen on the tablet, the split container on the phone); closing it dismisses it
// from there. Null when the layout is not registered.
std::shared_ptr<SlidesShowController> show_slideshow(
    ui::ViewController& from, std::shared_ptr<AssetCollection> collection, std::shared_ptr<ImageAsset> asset);
