/*
 * Builds the movie screen's view tree in code and registers the screen under its layout name. The
 * root view gets the message and hint labels, a top layer and the control bar; the finished
 * controls are then handed as outlets to the bar, the root and the owning controller. Control
 * events are routed to the bar's actions, so the views here make no playback decisions. The awake
 * calls come last because they rely on the outlets being in place.
 */
#include "player/ui/PlayerLayouts.h"

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Slider.h"
#include "player/ui/ControlUIView.h"
#include "player/ui/OsdText.h"
#include "player/ui/RootLayerView.h"
#include "player/ui/ZVMovieViewController.h"

#include <algorithm>

namespace {

// The arrangement, in points.
constexpr float kBarHeight = 100;
constexpr float kTopHeight = 50;
constexpr float kButtonSide = 40;
constexpr float kMargin = 10;
// Measured from one button's left edge to the next, so buttons 40 wide have gaps of 20.
constexpr float kButtonSpacing = 60;
constexpr float kRowHeight = 30;
constexpr float kTimeLabelWidth = 70;
constexpr float kVolumeSliderWidth = 150;
constexpr float kLayerAlpha = 0.6f;
constexpr float kTimeFontSize = 15;
constexpr float kOsdWidth = 420;
constexpr float kOsdHeight = 60;
// Leaves 10 points between the top layer, which ends at 50, and the message.
constexpr float kOsdTop = 60;
constexpr float kOsdFontSize = 36;
constexpr float kHintWidth = 120;
constexpr float kHintHeight = 24;
// The engine takes the volume in percent.
constexpr float kVolumeMaximum = 100;

std::shared_ptr<ui::Button> button(ui::Rect frame, const char* image, unsigned mask)
{
    auto b = std::make_shared<ui::Button>(frame);
    b->setImage(ui::Image::imageNamed(image));
    b->setShowsTouchWhenHighlighted(true);
    b->setAutoresizingMask(mask);
    return b;
}

std::shared_ptr<ui::Label> timeLabel(ui::Rect frame, gfx::TextAlignment alignment, unsigned mask)
{
    auto label = std::make_shared<ui::Label>(frame);
    label->setBackgroundColor(ui::Color::clear());
    label->setTextColor(ui::Color::white());
    label->setFont(gfx::Font::systemFont(kTimeFontSize));
    label->setTextAlignment(alignment);
    label->setAutoresizingMask(mask);
    return label;
}

// The action `run` for `events` of `control`, the sender handed on.
template <typename Fn> void connect(ui::Control& control, unsigned events, Fn run)
{
    // The handler keeps its own copy of `run`, so the lambda passed in may be a temporary;
    // whatever pointer it captured must still be valid when the event fires.
    control.addTarget(
        &control, [run](ui::Control& sender, const ui::Event*) { run(&sender); }, events);
}

} // namespace

void register_player_layouts()
{
    // Has to run before the layout is asked for by this name. Each request makes a new controller.
    ui::registerLayout("DispView", [] { return std::make_shared<ZVMovieViewController>(); });
}

// Lays out the screen for `owner` and returns the root view, with the owner's outlets already set.
std::shared_ptr<RootLayerView> buildDispView(ZVMovieViewController& owner)
{
    // Landscape whichever way round the screen reports itself.
    ui::Rect screen = ui::Screen::mainScreen().bounds();
    // A screen reported as 768 by 1024 gives W = 1024 and H = 768, and all frames below are
    // computed from these two.
    const float W = std::max(screen.width(), screen.height());
    const float H = std::min(screen.width(), screen.height());
    using namespace ui;
    // The names tell which edge a view stays at: the margin that may grow is the opposite one, and
    // `middle` lets both grow.
    const unsigned left = ViewAutoresizingFlexibleRightMargin;
    const unsigned right = ViewAutoresizingFlexibleLeftMargin;
    const unsigned middle = ViewAutoresizingFlexibleLeftMargin | ViewAutoresizingFlexibleRightMargin;

    auto root = std::make_shared<RootLayerView>(Rect { 0, 0, W, H });
    root->setBackgroundColor(Color::black());
    root->setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleHeight);
    root->buildOutlets();

    // The on-screen message, over the picture and outside the control layers.
    auto osd = std::make_shared<OsdText>(Rect { kMargin * 2, kOsdTop, kOsdWidth, kOsdHeight });
    osd->setTextColor(Color::white());
    osd->setShadowColor(Color::black());
    osd->setShadowOffset({ 1, 1 });
    osd->setFont(gfx::Font::boldSystemFont(kOsdFontSize));
    // Touches on the message go to what lies beneath it instead of being swallowed by the label.
    osd->setUserInteractionEnabled(false);
    osd->setAutoresizingMask(left | ViewAutoresizingFlexibleBottomMargin);
    root->addSubview(osd);

    // With H = 768 the hint starts at 634 and ends at 658, 10 points above the bar. The flexible
    // top margin keeps that distance when the height changes.
    auto hint
        = timeLabel(Rect { (W - kHintWidth) / 2, H - kBarHeight - kHintHeight - kMargin, kHintWidth, kHintHeight },
            gfx::TextAlignment::center, middle | ViewAutoresizingFlexibleTopMargin);
    hint->setUserInteractionEnabled(false);
    root->addSubview(hint);

    // The top layer: stop and the volume on the left, the scaling mode and the external screen
    // on the right.
    auto top = std::make_shared<View>(Rect { 0, 0, W, kTopHeight });
    top->setBackgroundColor(Color::black().withAlpha(kLayerAlpha));
    top->setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleBottomMargin);
    const float topY = (kTopHeight - kButtonSide) / 2;
    auto stop = button({ kMargin, topY, kButtonSide, kButtonSide }, "stop.png", left);
    auto volume = button({ 2 * kMargin + kButtonSide, topY, kButtonSide, kButtonSide }, "vol_mid.png", left);
    // Starts at 110, after two buttons and three margins, and ends at 260. Being 30 high in a
    // layer of 50, it sits 10 from the top, while the buttons sit at 5.
    auto volumeSlider = std::make_shared<Slider>(
        Rect { 3 * kMargin + 2 * kButtonSide, (kTopHeight - kRowHeight) / 2, kVolumeSliderWidth, kRowHeight });
    volumeSlider->setMinimumValue(0);
    // The range has to be in place before the bar applies the saved volume; the registered default
    // of 50 is then the middle of the slider.
    volumeSlider->setMaximumValue(kVolumeMaximum);
    volumeSlider->setAutoresizingMask(left);
    auto fill = button({ W - kMargin - kButtonSide, topY, kButtonSide, kButtonSide }, "normal.png", right);
    // Sits left of the fill button, at W - 100 against W - 50.
    auto tvout = button({ W - 2 * (kMargin + kButtonSide), topY, kButtonSide, kButtonSide }, "tvout.png", right);
    tvout->setImage(Image::imageNamed("tvout_on.png"), ControlStateSelected);
    // Hidden at first; the bar, which watches the screens, decides when to offer it.
    tvout->setHidden(true);
    for (const std::shared_ptr<View>& v :
        std::initializer_list<std::shared_ptr<View>> { stop, volume, volumeSlider, fill, tvout })
        top->addSubview(v);
    root->addSubview(top);

    // The bar: the position row above the playback buttons.
    auto bar = std::make_shared<ControlUIView>(Rect { 0, H - kBarHeight, W, kBarHeight });
    bar->setBackgroundColor(Color::black().withAlpha(kLayerAlpha));
    bar->setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleTopMargin);
    auto timeText = timeLabel({ kMargin, kMargin, kTimeLabelWidth, kRowHeight }, gfx::TextAlignment::right, left);
    auto timeTextAlt = timeLabel(
        { W - kMargin - kTimeLabelWidth, kMargin, kTimeLabelWidth, kRowHeight }, gfx::TextAlignment::left, right);
    // The left label ends at 80 and the right one begins at W - 80, so a start of 90 and a width
    // of W - 180 leave 10 points on either side. At W = 1024 the slider is 844 wide.
    const float sliderX = 2 * kMargin + kTimeLabelWidth;
    auto timeSlider = std::make_shared<Slider>(Rect { sliderX, kMargin, W - 2 * sliderX, kRowHeight });
    timeSlider->setAutoresizingMask(ViewAutoresizingFlexibleWidth);
    // The seek goes out when the thumb is let go.
    timeSlider->setContinuous(false);
    bar->addSubview(timeText);
    bar->addSubview(timeSlider);
    bar->addSubview(timeTextAlt);
    // prev, rew, play/pause, fwd, next around the middle.
    const float rowY = kBarHeight - kMargin - kButtonSide;
    // The index is the button's place from left to right, and the outlets and actions below depend
    // on it: 0 prev, 1 rew, 2 play/pause, 3 fwd, 4 next. A change of order here must be repeated
    // there.
    std::shared_ptr<Button> transport[5];
    const char* images[5] = { "prev.png", "rew.png", "pause.png", "fwd.png", "next.png" };
    for (int i = 0; i < 5; i++) {
        // Index 2 lands in the centre. At W = 1024 the left edges are 372, 432, 492, 552 and 612.
        float x = W / 2 - kButtonSide / 2 + (i - 2) * kButtonSpacing;
        transport[i] = button({ x, rowY, kButtonSide, kButtonSide }, images[i], middle);
        bar->addSubview(transport[i]);
    }
    root->addSubview(bar);

    // Outlets.
    root->setControlUI(bar.get());
    root->setStopButton(stop);
    // A plain pointer back to the root: the root already holds the bar as a subview, and a shared
    // one would close an ownership cycle.
    bar->setDispView(root.get());
    bar->setPlayPauseButton(transport[2]);
    bar->setVolumeButton(volume);
    bar->setFillScreenButton(fill);
    bar->setTvoutButton(tvout);
    bar->setStopButton(stop);
    bar->setNextEPButton(transport[4]);
    bar->setPrevEPButton(transport[0]);
    bar->setFwdEPButton(transport[3]);
    bar->setRewEPButton(transport[1]);
    bar->setVolumeSlider(volumeSlider);
    bar->setTimeSlider(timeSlider);
    bar->setTimeText(timeText);
    bar->setTimeTextAlt(timeTextAlt);
    // The hint and the message are subviews of the root, not of the bar, yet the bar writes them.
    // They can therefore show while the bar is hidden.
    bar->setHintTime(hint);
    bar->setOsd(osd);
    // The bar is handed over twice, here as the view to show and hide and below as the control
    // interface.
    owner.setHUDView(bar);
    owner.setTopView(top);
    owner.setHUDControl(root->controlView());
    owner.setRootView(root);
    owner.setStopButton(stop);
    owner.setControlUI(bar);

    // Actions.
    ControlUIView* b = bar.get();
    // The handlers hold the bar by plain pointer, since a shared one stored in the bar's own
    // buttons would keep it alive for good. Stop, volume, scaling and external screen sit in the
    // top layer, so the bar must live as long as those controls can fire.
    connect(*stop, ControlEventTouchUpInside, [b](const void* s) { b->stopPlay(s); });
    connect(*transport[2], ControlEventTouchUpInside, [b](const void* s) { b->togglePlayPause(s); });
    connect(*transport[1], ControlEventTouchUpInside, [b](const void* s) { b->rewClick(s); });
    connect(*transport[3], ControlEventTouchUpInside, [b](const void* s) { b->fwdClick(s); });
    connect(*transport[0], ControlEventTouchUpInside, [b](const void* s) { b->playPrev(s); });
    connect(*transport[4], ControlEventTouchUpInside, [b](const void* s) { b->playNext(s); });
    connect(*volume, ControlEventTouchUpInside, [b](const void* s) { b->toggleMute(s); });
    connect(*volumeSlider, ControlEventValueChanged, [b](const void* s) { b->setVolume(s); });
    // Fires when the thumb is released, as the slider is not continuous, so a drag leads to one
    // seek.
    connect(*timeSlider, ControlEventValueChanged, [b](const void* s) { b->seekEnd(s); });
    connect(*tvout, ControlEventTouchUpInside, [b](const void* s) { b->toggleTVOut(s); });
    connect(*fill, ControlEventTouchUpInside, [b](const void* s) { b->toggleFillScreen(s); });

    // Created from the layout: each view sets itself up.
    root->awakeFromNib();
    // Needs every outlet set above, because it styles the sliders, applies the volume and starts
    // the position poll.
    bar->awakeFromNib();
    return root;
}
