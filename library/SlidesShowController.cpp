/*
 * Runs a timed slideshow over a collection, under a HUD that sets its speed and transition.
 * show_slideshow makes the screen from its registered layout, hands it the collection and first
 * asset, and presents it. viewDidLoad shows that asset and starts the repeating timer, whose ticks
 * go through advanceSlideshow to tryDisplayPic, which gives the image to slideshowView_ and
 * records the position in slideshowCurrentAsset_. The slider restarts the timer, while both
 * transition menus end in setTransition. register_slideshow_layouts must have run first, and
 * dismiss stops the timer and closes the menus before it leaves the screen.
 */
#include "library/SlidesShowController.h"

#include "library/DetailViewController.h"
#include "library/MediaNames.h"
#include "library/RemotePicture.h"
#include "library/TransitionSelector.h"
#include "platform/foundation/SystemLog.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "shell/AppGlobals.h"
#include "shell/OptionMenuPopover.h"
#include "shell/SGPopoverController.h"
#include "shell/SGPopoverModalOptionController.h"
#include "shell/UIStrings.h"
#include "shell/app.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

// Status bar styles of the application.
constexpr int kStatusBarStyleDefault = 0;
constexpr int kStatusBarStyleBlackTranslucent = 1;

// Layout, in points.
constexpr float kTopBarHeight = 44;
constexpr float kHudHeight = 100;
constexpr float kTabletHudWidth = 640;
constexpr float kPictureMargin = 20;
constexpr float kHudPadding = 10;
constexpr float kRowHeight = 30;
constexpr float kCaptionWidth = 90;
constexpr float kStyleButtonWidth = 150;
constexpr float kCloseButtonWidth = 80;
constexpr float kSecondsFieldWidth = 60;
constexpr float kHudFontSize = 15;

const ui::Color kHudBackground = ui::Color::black().withAlpha(0.7f);
const ui::Color kLightGray = ui::Color::gray(2.0f / 3.0f);

std::string intervalText(double seconds)
{
    char text[32];
    // One decimal: a slider at 3.14 shows 3.1, while the timer runs with the unrounded value.
    std::snprintf(text, sizeof text, "%.1f", seconds);
    return text;
}

std::shared_ptr<ui::Label> caption(ui::Rect frame)
{
    auto label = std::make_shared<ui::Label>(frame);
    label->setBackgroundColor(ui::Color::clear());
    label->setTextColor(ui::Color::white());
    label->setFont(gfx::Font::systemFont(kHudFontSize));
    return label;
}

// Where the screen's view is laid out: the whole window in its current orientation.
ui::Rect screenBounds()
{
    if (ui::Window* window = ui::Window::keyWindow())
        return window->bounds();
    return ui::Screen::mainScreen().bounds();
}

} // namespace

std::shared_ptr<SlidesShowController> SlidesShowController::initWithAssetCollectionSelectedAsset(
    std::shared_ptr<AssetCollection> collection, std::shared_ptr<ImageAsset> asset)
{
    auto screen = std::dynamic_pointer_cast<SlidesShowController>(ui::loadLayout(kLayoutName));
    if (!screen) {
        foundation::NSLog("no layout named %s", kLayoutName);
        return nullptr;
    }
    // viewDidLoad reads selectedAsset_, so these members have to be set before the view is loaded.
    screen->assetCollection_ = std::move(collection);
    screen->selectedAsset_ = std::move(asset);
    screen->setWantsFullScreenLayout(true);
    return screen;
}

SlidesShowController::~SlidesShowController()
{
    // The timer and the menus outlive nothing of this screen.
    stopSlideshowTimer();
    // The menu and its popover were given a plain pointer to this screen, which is taken back here
    // before it dangles.
    if (sorter_)
        sorter_->setSorterDelegate(nullptr);
    if (sorterPopoverController_) {
        sorterPopoverController_->setDelegate(nullptr);
        sorterPopoverController_->dismissPopoverAnimated(false);
    }
    if (systemPopover_)
        systemPopover_->dismissPopoverAnimated(false);
}

void SlidesShowController::loadView()
{
    ui::Rect bounds = screenBounds();
    float w = bounds.width(), h = bounds.height();
    auto root = std::make_shared<ui::View>(ui::Rect { 0, 0, w, h });
    root->setBackgroundColor(kLightGray);
    root->setAutoresizesSubviews(true);

    // In a window of 1024 by 768 the picture gets x 20, y 64, width 984 and height 768 - 44 - 100
    // - 40 = 584; it ends at 648, 20 above the HUD.
    slideshowView_ = std::make_shared<SlideshowView>(ui::Rect { kPictureMargin, kTopBarHeight + kPictureMargin,
        w - 2 * kPictureMargin, h - kTopBarHeight - kHudHeight - 2 * kPictureMargin });
    slideshowView_->setAutoresizingMask(ui::ViewAutoresizingFlexibleWidth | ui::ViewAutoresizingFlexibleHeight);
    root->addSubview(slideshowView_);
    // The view is made in code, not unpacked from a nib, so its set-up hook is called by hand.
    slideshowView_->awakeFromNib();

    topView_ = std::make_shared<ui::View>(ui::Rect { 0, 0, w, kTopBarHeight });
    topView_->setBackgroundColor(kHudBackground);
    topView_->setAutoresizingMask(ui::ViewAutoresizingFlexibleWidth);
    root->addSubview(topView_);
    adPlaceView_ = std::make_shared<ui::View>(ui::Rect { 0, 0, w, kTopBarHeight });
    adPlaceView_->setAutoresizingMask(ui::ViewAutoresizingFlexibleWidth);
    topView_->addSubview(adPlaceView_);

    // At width 1024 the HUD is 640 wide and starts at x 192; a window 320 wide gives it the full
    // 320.
    float hudWidth = std::min(w, kTabletHudWidth);
    hudView_ = std::make_shared<ui::View>(ui::Rect { (w - hudWidth) / 2, h - kHudHeight, hudWidth, kHudHeight });
    hudView_->setBackgroundColor(kHudBackground);
    // Free margins left, right and above keep the HUD's size and hold it centred at the bottom
    // edge when the root is resized.
    hudView_->setAutoresizingMask(ui::ViewAutoresizingFlexibleLeftMargin | ui::ViewAutoresizingFlexibleRightMargin
        | ui::ViewAutoresizingFlexibleTopMargin);
    root->addSubview(hudView_);

    float x = kHudPadding, y1 = kHudPadding, y2 = kHudHeight - kHudPadding - kRowHeight;
    float controlX = x + kCaptionWidth + kHudPadding / 2;
    tran_ = caption({ x, y1, kCaptionWidth, kRowHeight });
    hudView_->addSubview(tran_);
    // On a HUD 320 wide closeX is 230, which leaves the style button min(150, 230 - 10 - 105) =
    // 115; at 640 it gets its full 150.
    float closeX = hudWidth - kHudPadding - kCloseButtonWidth;
    trnsBtn_ = ui::Button::buttonWithType(ui::ButtonType::roundedRect);
    // Narrower on the phone, clear of the close button.
    trnsBtn_->setFrame({ controlX, y1, std::min(kStyleButtonWidth, closeX - kHudPadding - controlX), kRowHeight });
    hudView_->addSubview(trnsBtn_);
    closeBtn_ = ui::Button::buttonWithType(ui::ButtonType::roundedRect);
    closeBtn_->setFrame({ closeX, y1, kCloseButtonWidth, kRowHeight });
    closeBtn_->setTitle(uiStrings[kCloseTitleSlot]);
    closeBtn_->addTarget([this](ui::Control&, const ui::Event*) { dismiss(); }, ui::ControlEventTouchUpInside);
    hudView_->addSubview(closeBtn_);
    // Rounded buttons draw their face only once asked to.
    trnsBtn_->setNeedsDisplay();
    closeBtn_->setNeedsDisplay();

    seco_ = caption({ x, y2, kCaptionWidth, kRowHeight });
    hudView_->addSubview(seco_);
    float fieldX = hudWidth - kHudPadding - kSecondsFieldWidth;
    slider_ = std::make_shared<ui::Slider>(ui::Rect { controlX, y2, fieldX - kHudPadding - controlX, kRowHeight });
    slider_->setMinimumValue(kMinimumInterval);
    slider_->setMaximumValue(kMaximumInterval);
    // Set before the target is added: sliderChanged writes to sec_, which does not exist yet at
    // this point.
    slider_->setValue(static_cast<float>(kInitialInterval));
    slider_->addTarget(
        [this](ui::Control& sender, const ui::Event*) { sliderChanged(static_cast<ui::Slider&>(sender)); },
        ui::ControlEventValueChanged);
    hudView_->addSubview(slider_);
    // Shows the interval; the slider sets it.
    sec_ = std::make_shared<ui::TextField>(ui::Rect { fieldX, y2, kSecondsFieldWidth, kRowHeight });
    sec_->setBorderStyle(ui::TextBorderStyle::roundedRect);
    sec_->setBackgroundColor(ui::Color::white());
    sec_->setText(intervalText(kInitialInterval));
    sec_->setUserInteractionEnabled(false);
    hudView_->addSubview(sec_);

    setView(root);
}

void SlidesShowController::viewDidLoad()
{
    tapRecognizer_ = std::make_shared<ui::TapGestureRecognizer>(
        [this](ui::GestureRecognizer& recognizer) { toggleHUDVisibility(recognizer); });
    tapRecognizer_->setNumberOfTapsRequired(1);
    tapRecognizer_->setNumberOfTouchesRequired(1);
    // The HUD's controls keep their own taps.
    tapRecognizer_->setCancelsTouchesInView(false);
    // The phone's menu lies in this view: taps on it or that close it leave the HUD alone.
    tapRecognizer_->shouldReceiveTouch = [this](ui::GestureRecognizer&, const ui::Touch&) { return !systemPopover_; };
    view()->addGestureRecognizer(tapRecognizer_);

    tran_->setText(uiStrings[kTransitionCaptionSlot]);
    seco_->setText(uiStrings[kSecondsCaptionSlot]);
    hudVisibility_ = true;
    if (selectedAsset_)
        tryDisplayPic(selectedAsset_);
    // slideshowInterval_ is still 0 here, so the new value counts as a change and starts the
    // timer.
    setSlideshowInterval(kInitialInterval);
    // Taken before a tap can enlarge the picture to the whole view; setHudVisibility(true) returns
    // to this frame.
    rcBeforeFullScrn_ = slideshowView_->frame();
    trnsBtn_->addTarget([this](ui::Control& sender, const ui::Event* event) { toggleSlidesStyleEvent(&sender, event); },
        ui::ControlEventTouchUpInside);
    trnsBtn_->setTitle(slideshow_transition_label(0));
    adPlaceView_->setHidden(true);
}

void SlidesShowController::viewWillAppear(bool animated)
{
    // Kept weakly for viewWillDisappear and dismiss, so this screen does not hold the navigation
    // controller alive; it stays empty when there is none.
    if (ui::NavigationController* navigation = navigationController())
        navigationController_ = std::static_pointer_cast<ui::NavigationController>(navigation->shared_from_this());
    if (auto* application = ui::Application::sharedApplication())
        application->setStatusBarStyle(kStatusBarStyleBlackTranslucent);
    if (auto navigation = navigationController_.lock())
        navigation->setNavigationBarHidden(true, animated);
    if (ui::currentIdiom() == ui::UserInterfaceIdiom::Phone)
        repositionControlUI();
}

void SlidesShowController::viewWillDisappear(bool animated)
{
    if (auto* application = ui::Application::sharedApplication()) {
        application->setIdleTimerDisabled(false);
        application->setStatusBarStyle(kStatusBarStyleDefault);
        // Hiding the HUD also hides the status bar, so a screen left in that state has to bring it
        // back.
        application->setStatusBarHidden(false);
    }
    if (auto navigation = navigationController_.lock())
        navigation->setNavigationBarHidden(false, animated);
    navigationController_.reset();
}

void SlidesShowController::repositionControlUI()
{
    // The screen's own size, so the HUD stays on screen in either orientation.
    ui::Rect bounds = view()->bounds();
    ui::Rect hud = hudView_->frame();
    // A HUD of 320 by 100 in a view of 480 by 320 moves to x 80, y 220; its size is kept.
    hudView_->setFrame(
        { (bounds.width() - hud.width()) / 2, bounds.height() - hud.height(), hud.width(), hud.height() });
}

bool SlidesShowController::tryDisplayPic(const std::shared_ptr<ImageAsset>& asset)
{
    if (!asset)
        return false;
    std::string url = asset->upnp() ? upnp_entry_text(asset->upnp(), "url") : std::string();
    // isPic is known once the grid made the item's preview; until then the same rule on the
    // name tells, without fetching a preview first.
    bool picture = asset->isPic() || ImageAsset::isPictureType(asset->typeExtension());
    if (!picture)
        return false;
    std::shared_ptr<gfx::Image> image = asset->upnp() ? fetch_remote_picture(url) : gfx::Image::fromFile(asset->path());
    if (!image)
        foundation::NSLog("slideshow: no picture from %s", asset->name().c_str());
    slideshowView_->transitionToImage(std::move(image));
    // Recorded even when the image is null, so the next step starts after an unreadable picture
    // rather than meeting it again.
    slideshowCurrentAsset_ = asset;
    return true;
}

void SlidesShowController::startSlideshowTimer()
{
    // Keeps one timer at a time, and makes none for 0, the slider's lowest value.
    if (slideshowTimer_ || slideshowInterval_ <= 0)
        return;
    // The screen owns the timer, so a strong pointer in the callback would close a cycle and keep
    // both alive. The lock fails once the screen is gone, and the tick then does nothing.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    slideshowTimer_ = foundation::Timer::scheduledTimer(slideshowInterval_, true, [weak](foundation::Timer&) {
        if (auto self = weak.lock())
            static_cast<SlidesShowController&>(*self).advanceSlideshow();
    });
}

void SlidesShowController::stopSlideshowTimer()
{
    if (!slideshowTimer_)
        return;
    slideshowTimer_->invalidate();
    slideshowTimer_.reset();
}

void SlidesShowController::setSlideshowInterval(double seconds)
{
    // A repeated value leaves the running timer alone, so its current wait is not started over.
    if (seconds == slideshowInterval_)
        return;
    // The old timer must go first, because startSlideshowTimer does nothing while one exists.
    stopSlideshowTimer();
    slideshowInterval_ = seconds;
    if (seconds > 0)
        startSlideshowTimer();
}

void SlidesShowController::sliderChanged(ui::Slider& slider)
{
    setSlideshowInterval(slider.value());
    sec_->setText(intervalText(slider.value()));
}

void SlidesShowController::advanceSlideshow()
{
    if (!assetCollection_)
        return;
    // Arranged once per change of the collection, not on every step.
    const auto& assets = assetCollection_->assets();
    std::size_t n = assets.size();
    // A lone item has no successor, so ticking ends, yet the code goes on: if that item is a
    // picture but not the starting one, it still gets shown. An empty collection keeps the timer,
    // so items added later are picked up.
    if (n == 1)
        stopSlideshowTimer();
    if (n == 0)
        return;
    // Until a picture showed, the item the screen opened on is where the search starts.
    const auto& from = slideshowCurrentAsset_ ? slideshowCurrentAsset_ : selectedAsset_;
    // Compares pointers, not contents: a different object for the same item is not found, and the
    // search then starts from the first item.
    auto found = std::find(assets.begin(), assets.end(), from);
    if (found == assets.end()) {
        // Nothing to start after: every item once, from the first.
        for (const auto& asset : assets)
            if (tryDisplayPic(asset))
                return;
        return;
    }
    std::size_t i = static_cast<std::size_t>(found - assets.begin());
    // With 4 items and i = 2 this tries 3, 0 and 1, then stops at 2, so it ends even when no other
    // item is a picture, and the current one stays on screen.
    for (std::size_t j = (i + 1) % n; j != i; j = (j + 1) % n)
        if (tryDisplayPic(assets[j]))
            return;
}

void SlidesShowController::setHudVisibility(bool visible)
{
    auto* application = ui::Application::sharedApplication();
    if (visible) {
        slideshowView_->setFrameSize(rcBeforeFullScrn_);
        view()->setBackgroundColor(kLightGray);
        hudView_->setAlpha(1);
        if (application)
            application->setStatusBarHidden(false, true);
    } else {
        // The whole screen as it is turned now.
        slideshowView_->setFrameSize(view()->bounds());
        view()->setBackgroundColor(ui::Color::black());
        // Made transparent, not removed: the HUD keeps its frame, which toggleHUDVisibility
        // measures the next tap against.
        hudView_->setAlpha(0);
        if (application)
            application->setStatusBarHidden(true, true);
    }
    hudVisibility_ = visible;
}

void SlidesShowController::toggleHUDVisibility(ui::GestureRecognizer& recognizer)
{
    // In the HUD's own coordinates a negative value means above or left of it. With the HUD at x
    // 192, y 668, a tap at 500, 300 becomes 308, -368 and toggles; one at 300, 700 becomes 108, 32
    // and is left alone.
    ui::Point p = recognizer.locationInView(hudView_.get());
    if (p.x < 0 || p.y < 0)
        setHudVisibility(!hudVisibility_);
}

void SlidesShowController::toggleSlidesStyleEvent(ui::View* sender, const ui::Event* event)
{
    if (ui::currentIdiom() != ui::UserInterfaceIdiom::Pad) {
        configureArrowDirectionOptionEvent(sender, event);
        return;
    }
    if (!sender)
        return;
    closeSorterPopover();
    sorter_ = std::make_shared<TransitionSelector>(slideshowView_->transitionStyle());
    sorter_->setSorterDelegate(this);
    sorterPopoverController_ = std::make_shared<ui::PopoverController>(sorter_);
    sorterPopoverController_->setPopoverContentSize(kTransitionMenuSize);
    sorterPopoverController_->presentPopoverFromRect(
        sender->frame(), sender->superview(), ui::PopoverArrowDirectionAny, true);
    sorterPopoverController_->setDelegate(this);
}

void SlidesShowController::configureArrowDirectionOptionEvent(ui::View*, const ui::Event* event)
{
    // A second menu would overwrite the pointer closeSystemPopover needs for closing the first.
    // The tap recognizer also reads this pointer to know that a menu is open.
    if (systemPopover_)
        return;
    auto self = std::static_pointer_cast<SlidesShowController>(shared_from_this());
    systemPopover_ = present_option_menu_at_touch(*this, event, OptionMenu::transitions, self, self);
}

void SlidesShowController::setTransition(int style)
{
    trnsBtn_->setTitle(slideshow_transition_label(style));
    slideshowView_->setTransitionStyle(style);
}

void SlidesShowController::closeSorterPopover()
{
    if (sorter_)
        sorter_->setSorterDelegate(nullptr);
    sorter_.reset();
    if (!sorterPopoverController_)
        return;
    // Moving empties the member before the dismissal runs, so code reached from it finds no
    // popover here; the local keeps the object alive until the end.
    auto popover = std::move(sorterPopoverController_);
    popover->setDelegate(nullptr);
    popover->dismissPopoverAnimated(true);
}

void SlidesShowController::closeSystemPopover()
{
    if (!systemPopover_)
        return;
    // popoverControllerDidDismissPopover2 calls this method again; with the member already empty,
    // such a nested call returns at once.
    auto popover = std::move(systemPopover_);
    popover->dismissPopoverAnimated(true);
}

void SlidesShowController::slidesShowViewControllerDidUpdateStyle(TransitionSelector&, int style)
{
    // Dismissed but not released: the call comes from the menu that sorter_ owns, and dropping it
    // here could destroy it in the middle of its own call.
    if (sorterPopoverController_)
        sorterPopoverController_->dismissPopoverAnimated(true);
    setTransition(style);
}

void SlidesShowController::popoverControllerDidDismissPopover(ui::PopoverController& popover)
{
    // A late report from an earlier popover must not drop the one now open.
    if (sorterPopoverController_.get() != &popover)
        return;
    sorterPopoverController_.reset();
    if (sorter_)
        sorter_->setSorterDelegate(nullptr);
    sorter_.reset();
}

void SlidesShowController::sgPopoverModalOptionControllerOptionSelected(SGPopoverModalOptionController&, int option)
{
    // The menu closes whatever the choice, even one ignored below. An accepted option is used
    // unchanged as the style number.
    closeSystemPopover();
    // The menu offers the toolkit's styles only.
    if (option < 0 || option >= SLIDESHOW_FIRST_FILTER_STYLE)
        return;
    setTransition(option);
}

void SlidesShowController::popoverControllerDidDismissPopover2(SGPopoverController&)
{
    closeSystemPopover();
}

void SlidesShowController::dismiss()
{
    stopSlideshowTimer();
    // A menu left open would report to a screen that is gone.
    closeSorterPopover();
    closeSystemPopover();
    // Closing may release this screen: keep it until the end.
    auto keep = shared_from_this();
    // A pushed screen is popped, through the pointer kept by viewWillAppear or else the current
    // holder; one without a navigation controller leaves through its block.
    if (auto navigation = navigationController_.lock())
        navigation->popViewControllerAnimated(true);
    else if (ui::NavigationController* holder = navigationController())
        holder->popViewControllerAnimated(true);
    else
        dismissThis();
    if (ui::currentIdiom() == ui::UserInterfaceIdiom::Phone) {
        if (app_delegate && app_delegate->splitViewController())
            app_delegate->splitViewController()->layoutSubviews();
        if (detail_screen)
            detail_screen->configureView();
    }
    // The cast gives null for a missing detail screen as well as for one that is no SlideshowHost;
    // slideStopped is skipped then.
    if (auto* host = dynamic_cast<SlideshowHost*>(detail_screen))
        host->slideStopped();
}

void SlidesShowController::dismissThis()
{
    // Without a block nothing happens, so whoever presents this screen has to set one, as
    // show_slideshow does.
    if (dismissingBlock_) {
        // The block may end this screen's presentation: run a copy.
        auto block = dismissingBlock_;
        block();
    }
}

void register_slideshow_layouts()
{
    // make_shared matters: weak_from_this and shared_from_this, used by the timer, the phone's
    // menu and dismiss, need a shared owner.
    ui::registerLayout(SlidesShowController::kLayoutName, [] { return std::make_shared<SlidesShowController>(); });
}

std::shared_ptr<SlidesShowController> show_slideshow(
    ui::ViewController& from, std::shared_ptr<AssetCollection> collection, std::shared_ptr<ImageAsset> asset)
{
    auto screen = SlidesShowController::initWithAssetCollectionSelectedAsset(std::move(collection), std::move(asset));
    if (!screen)
        return nullptr;
    // The block is stored in the screen, where a strong pointer would keep the presenter alive as
    // long as the screen; once the presenter is gone the block does nothing.
    std::weak_ptr<ui::ViewController> presenter = from.shared_from_this();
    screen->setDismissingBlock([presenter] {
        if (auto p = presenter.lock())
            p->dismissViewControllerAnimated(true);
    });
    from.presentViewController(screen, true);
    return screen;
}
