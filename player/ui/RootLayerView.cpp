/*
 * Turns playback notifications and controller callbacks into what the movie screen shows.
 * Construction subscribes to the started and stopped notifications and publishes the view through
 * movie_view_instance; once the outlets exist, from the layout or from buildOutlets, awakeFromNib
 * styles and wires them. A start loads the track tables and fills the selectors, whose changes go
 * back to the engine as track ids. Pictures pass from the controller to dispLayer_, and subtitle
 * lines from shared globals to three labels. A stop makes the renderer let go of the engine's
 * buffers, then the control bar's answer decides whether the screen stays or closes.
 */
#include "player/ui/RootLayerView.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StringEncoding.h"
#include "platform/foundation/SystemLog.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SegmentedControl.h"
#include "player/subtitles/StyledText.h"
#include "player/subtitles/SubtitleCharset.h"
#include "player/ui/ControlView.h"
#include "player/ui/MovieControlBar.h"
#include "player/ui/MovieScreen.h"
#include "player/ui/PlaybackFailureAlert.h"
#include "player/ui/SubText.h"
#include "player/video/TVOutManager.h"
#include "shell/AppGlobals.h"
#include "shell/Settings.h"
#include "shell/UIStrings.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

// Not owning: the movie screen sets it when constructed and clears it when dismissed or destroyed,
// so it is tested before use.
MovieScreen* current_movie_controller = nullptr;

namespace {

bool isPhone()
{
    // A device that cannot tell its idiom counts as a phone.
    return ui::currentIdiom() != ui::UserInterfaceIdiom::Pad;
}

// The default arrangement of buildOutlets, in points.
constexpr float kSubtitleLineHeight = 44;
// Measured from the bottom of the lowest subtitle line to the bottom of the view.
constexpr float kSubtitleBottomMargin = 140;
constexpr float kSubtitleSideMargin = 20;
constexpr float kSubtitleTabletFontSize = 28;
constexpr float kPanelWidth = 440;
constexpr float kPanelRowHeight = 50;
constexpr float kPanelTop = 70;
constexpr float kPanelInset = 10;
constexpr float kCaptionWidth = 120;
constexpr float kSelectorHeight = 30;
constexpr float kArtworkSize = 256;

} // namespace

RootLayerView::RootLayerView(ui::Rect frame)
    : ui::View(frame)
    , notifCenter_(foundation::NotificationCenter::defaultCenter())
    , dispLayer_(DisplayLayer::create())
{
    // The handlers hold a bare pointer to this view, which is why the destructor has to remove the
    // observers.
    observePlayback();
    // Only a count of 1 is logged, with seconds turned into milliseconds. The controller is told
    // whatever the count, but only while it still displays through this view.
    dispLayer_->setPictureShownHandler([this](int shown) {
        if (shown == 1)
            foundation::NSLog("video: first picture shown %.0f ms after the playback was asked for",
                seconds_since_play_request() * 1000);
        if (CoreController* controller = core_controller_instance.load();
            controller && controller->dispDelegate() == this)
            controller->pictureOnScreen();
    });
    movie_view_instance = this;
    // The two sizes are swapped to get landscape: a 320 by 480 screen gives a frame 480 wide and
    // 320 high. With a size still at zero the frame passed in stays.
    if (isPhone() && screen_width > 0 && screen_height > 0)
        setFrame({ 0, 0, float(screen_height), float(screen_width) });

    act_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::whiteLarge);
    act_->setHidesWhenStopped(true);
    // Taken from the bounds, so this has to follow the frame change above. The four flexible
    // margins then keep the spinner in the middle as the view resizes.
    act_->setCenter({ bounds().width() / 2, bounds().height() / 2 });
    act_->setAutoresizingMask(ui::ViewAutoresizingFlexibleLeftMargin | ui::ViewAutoresizingFlexibleRightMargin
        | ui::ViewAutoresizingFlexibleTopMargin | ui::ViewAutoresizingFlexibleBottomMargin);
    addSubview(act_);
    // Turns until playBackStarted stops it, which also hides it.
    act_->startAnimating();
}

RootLayerView::~RootLayerView()
{
    notifCenter_.removeObserver(this);
    // Another movie view may have taken the global since; its entry must stay.
    if (movie_view_instance == this)
        movie_view_instance = nullptr;
    // A controller still pointing here would call into a freed view.
    if (CoreController* controller = core_controller_instance.load()) {
        if (controller->dispDelegate() == this)
            controller->setDispDelegate(nullptr);
    }
    dispLayer_->stop();
    dispLayer_->layer()->removeFromSuperlayer();
}

void RootLayerView::observePlayback()
{
    notifCenter_.addObserver(
        this, ZvPlaylayStartedNotification, [this](const foundation::Notification& note) { playBackStarted(&note); });
    notifCenter_.addObserver(
        this, ZvPlaylayStoppedNotification, [this](const foundation::Notification& note) { playBackStopped(&note); });
}

// Works from the bounds at the time of the call and leaves later size changes to the resizing
// masks. It has to run before awakeFromNib, which skips outlets that are still null and saves the
// panel's frames.
void RootLayerView::buildOutlets()
{
    const float w = bounds().width(), h = bounds().height();
    const unsigned flexibleSides = ui::ViewAutoresizingFlexibleLeftMargin | ui::ViewAutoresizingFlexibleRightMargin;

    for (int i = 0; i < kSubtitleLabels; i++) {
        // Lines stack upward from the bottom margin. In a view 768 high the tops are 496, 540 and
        // 584, and the last line ends at 628, 140 above the bottom.
        float y = h - kSubtitleBottomMargin - (kSubtitleLabels - i) * kSubtitleLineHeight;
        auto label = std::make_shared<SubText>(
            ui::Rect { kSubtitleSideMargin, y, w - 2 * kSubtitleSideMargin, kSubtitleLineHeight });
        label->setTextAlignment(gfx::TextAlignment::center);
        label->setTextColor(ui::Color::white());
        label->setShadowColor(ui::Color::black());
        label->setShadowOffset({ 1, 1 });
        label->setFont(gfx::Font::boldSystemFont(kSubtitleTabletFontSize));
        // Taps on the text go through to what lies beneath it.
        label->setUserInteractionEnabled(false);
        label->setAutoresizingMask(ui::ViewAutoresizingFlexibleWidth | ui::ViewAutoresizingFlexibleTopMargin);
        addSubview(label);
        subs_[i] = label;
    }

    auto panel = std::make_shared<ControlView>(
        ui::Rect { (w - kPanelWidth) / 2, kPanelTop, kPanelWidth, 2 * kPanelRowHeight });
    panel->setAutoresizingMask(flexibleSides);
    // Builds one caption and selector pair and stores both in the outlets passed by reference. The
    // selector starts at x = 140 and takes the remaining width less the inset, 290 points.
    auto row = [&](float y, std::shared_ptr<ui::Label>& caption, std::shared_ptr<ui::SegmentedControl>& selector) {
        caption = std::make_shared<ui::Label>(ui::Rect { kPanelInset, y, kCaptionWidth, kSelectorHeight });
        caption->setTextColor(ui::Color::white());
        caption->setBackgroundColor(ui::Color::clear());
        panel->addSubview(caption);
        float x = 2 * kPanelInset + kCaptionWidth;
        selector = std::make_shared<ui::SegmentedControl>();
        selector->setFrame({ x, y, kPanelWidth - x - kPanelInset, kSelectorHeight });
        panel->addSubview(selector);
    };
    // Centres a 30-point selector in a 50-point row, so the rows sit at y = 10 and y = 60. Rows
    // exactly half a panel apart are what lets reposizeControlUI move one into the other's place.
    const float rowInset = (kPanelRowHeight - kSelectorHeight) / 2;
    row(rowInset, lang_, segmented_[0]);
    row(kPanelRowHeight + rowInset, sub_, segmented_[1]);
    panel->setSegmentedControl1(segmented_[0]);
    panel->setSegmentedControl2(segmented_[1]);
    addSubview(panel);
    controlView_ = panel;

    auto artwork = std::make_shared<ui::ImageView>(
        ui::Rect { (w - kArtworkSize) / 2, (h - kArtworkSize) / 2, kArtworkSize, kArtworkSize });
    artwork->setContentMode(ui::ContentMode::scaleAspectFit);
    std::string path = foundation::Bundle::mainBundle().pathForResource("audioartwork", "png");
    // Without the resource the view stays in place with no image.
    if (!path.empty())
        artwork->setImage(gfx::Image::fromFile(path));
    artwork->setAutoresizingMask(
        flexibleSides | ui::ViewAutoresizingFlexibleTopMargin | ui::ViewAutoresizingFlexibleBottomMargin);
    // Below the first subtitle label, and so below all three, which keeps text readable over the
    // artwork.
    insertSubviewBelow(artwork, subs_[0].get());
    musicView_ = artwork;
}

void RootLayerView::awakeFromNib()
{
    if (controlView_) {
        controlView_->setBackgroundColor(ui::Color::black());
        gfx::Layer& panel = controlView_->layer();
        panel.setCornerRadius(kTrackPanelCornerRadius);
        panel.setBorderColor(ui::Color::gray(0.667f));
        panel.setBorderWidth(kTrackPanelBorderWidth);
        // Invisible until a playback turns out to offer a choice of tracks.
        controlView_->setAlpha(0);
        // These frames must be taken while the panel is still as laid out: reposizeControlUI
        // changes them during playback, and restoreTrackPanel returns to what is saved here.
        panelFrame_ = controlView_->frame();
        if (sub_)
            subCaptionFrame_ = sub_->frame();
        if (segmented_[1])
            subSelectorFrame_ = segmented_[1]->frame();
        panelSaved_ = true;
    }
    if (musicView_)
        musicView_->setHidden(true);
    if (isPhone()) {
        // Moves a label vertically by its centre. The top line goes up 10 points and the bottom
        // one down 10, while the middle line stays.
        auto shift = [](const std::shared_ptr<SubText>& label, float dy) {
            if (!label)
                return;
            ui::Point c = label->center();
            label->setCenter({ c.x, c.y + dy });
        };
        shift(subs_[0], -kPhoneSubtitleSpread);
        shift(subs_[2], kPhoneSubtitleSpread);
        if (musicView_ && screen_width > 0 && screen_height > 0)
            musicView_->setCenter({ screen_height / 2.0f, screen_width / 2.0f });
    }
    if (lang_)
        lang_->setText(uiStrings[kAudioCaptionString]);
    if (sub_)
        sub_->setText(uiStrings[kSubtitleCaptionString]);
    if (segmented_[0]) {
        // Removed first so that a repeated call does not leave two handlers selecting the track
        // twice.
        segmented_[0]->removeTarget(this);
        segmented_[0]->addTarget(
            this, [this](ui::Control& c, const ui::Event*) { audioChanChanged(static_cast<ui::SegmentedControl&>(c)); },
            ui::ControlEventValueChanged);
    }
    if (segmented_[1]) {
        segmented_[1]->removeTarget(this);
        segmented_[1]->addTarget(
            this, [this](ui::Control& c, const ui::Event*) { subChanChanged(static_cast<ui::SegmentedControl&>(c)); },
            ui::ControlEventValueChanged);
    }
}

void RootLayerView::setupLayers()
{
    ui::View::performWithoutAnimation([this] {
        gfx::Layer& own = layer();
        own.setDoubleSided(false);
        const std::shared_ptr<gfx::Layer>& video = dispLayer_->layer();
        video->removeFromSuperlayer();
        // Index 0 is the backmost place, so the labels, the panel and the spinner draw over the
        // picture.
        own.insertSublayer(video, 0);
    });
    sizeRenderer();
    if (auto button = stopButton_.lock())
        button->setAlpha(1.0f);
}

void RootLayerView::sizeRenderer()
{
    // The renderer draws in landscape whichever way round the view's frame is given.
    ui::Rect frame = this->frame();
    // The longer side becomes the width: 768 by 1024 and 1024 by 768 both give a 1024 by 768 layer
    // centred at (512, 384).
    float width = std::max(frame.width(), frame.height());
    float height = std::min(frame.width(), frame.height());
    const std::shared_ptr<gfx::Layer>& video = dispLayer_->layer();
    ui::View::performWithoutAnimation([&] {
        video->setBounds({ 0, 0, width, height });
        video->setPosition({ width / 2, height / 2 });
    });
}

void RootLayerView::layoutSubviews()
{
    sizeRenderer();
}

int RootLayerView::coreControllerStartWithFormatBufferTotal(
    CoreController*, CoreDisplayFormat format, void** buffers, unsigned total)
{
    // The layer gets its current size before the renderer starts with the new format. The
    // renderer's result goes back to the controller unchanged.
    sizeRenderer();
    return dispLayer_->startWithFormatBufferTotal(format, buffers, total);
}

void RootLayerView::coreControllerDraw(CoreController* controller, unsigned index)
{
    // Filled only when the controller has a decoded picture; otherwise the renderer gets null and
    // just the buffer index. It lives on this stack frame, so the pointer is good for the length
    // of the call.
    CorePicturePlanes decoded;
    dispLayer_->draw(index, controller && controller->drawnPicture(&decoded) ? &decoded : nullptr,
        controller ? controller->drawnSubtitle() : nullptr);
}

bool RootLayerView::coreControllerShowsLater(CoreController*)
{
    // Only a picture the window will draw is waited for.
    return window() && !isHidden() && dispLayer_->drawsToWindow();
}

std::shared_ptr<CorePicturePreparer> RootLayerView::coreControllerPreparer(CoreController*)
{
    // The renderer itself does the preparing. The caller shares ownership, so it can outlast this
    // view.
    return dispLayer_;
}

void RootLayerView::coreControllerStop(CoreController*)
{
    dispLayer_->stop();
}

// Decodes and places all the lines before touching a label, so a failure halfway leaves the
// display as it was, and an unchanged text costs no redraw.
void RootLayerView::render_sub()
{
    // Lines beyond the third are dropped; a count of zero or less clears the display.
    const int count = std::min(subtitle_line_count, kSubtitleLabels);
    if (count <= 0) {
        clear_sub();
        return;
    }
    SubtitleEncoding encoding
        = subtitle_text_encoding == SubtitleEncoding::unknown ? SubtitleEncoding::UTF8 : subtitle_text_encoding;
    std::vector<gfx::AttributedText> lines;
    for (int i = 0; i < count; i++) {
        const char* raw = subtitle_lines[i] ? subtitle_lines[i] : "";
        std::optional<std::string> text = subtitle_line_to_utf8(raw, encoding);
        // Text that does not decode leaves the lines shown so far.
        if (!text)
            return;
        lines.push_back(styledTextRuns(*text));
    }
    // One line sits in the middle label, two in the lower two, three in all three.
    const int first = count == 3 ? 0 : 1;
    // Entries left empty stand for labels that must show nothing.
    gfx::AttributedText wanted[kSubtitleLabels];
    for (int i = 0; i < count; i++)
        wanted[first + i] = lines[i];
    bool same = true;
    for (int i = 0; i < kSubtitleLabels; i++) {
        // Labels outside the placement must be empty too, or a stale line would stay up.
        if (subs_[i] && subs_[i]->attributedText() != wanted[i])
            same = false;
    }
    if (same)
        return;
    // All labels are emptied first because the second loop skips empty entries: going from three
    // lines to one would otherwise leave the outer two standing.
    for (int i = kSubtitleLabels - 1; i >= 0; i--)
        if (subs_[i])
            subs_[i]->setStringValue(gfx::AttributedText());
    for (int i = 0; i < kSubtitleLabels; i++)
        if (subs_[i] && !wanted[i].empty())
            subs_[i]->setStringValue(wanted[i]);
}

void RootLayerView::clear_sub()
{
    // An empty text is passed rather than nullopt, which would keep the current line.
    for (int i = kSubtitleLabels - 1; i >= 0; i--)
        if (subs_[i])
            subs_[i]->setStringValue(gfx::AttributedText());
}

// Undoes what the previous item did to the panel and leaves it invisible. Without it, two items in
// a row with a single audio track would shrink the panel from 100 to 50 and then to 25.
void RootLayerView::restoreTrackPanel()
{
    if (!controlView_)
        return;
    if (panelSaved_) {
        controlView_->setFrame(panelFrame_);
        if (sub_)
            sub_->setFrame(subCaptionFrame_);
        if (segmented_[1])
            segmented_[1]->setFrame(subSelectorFrame_);
    }
    // A row removed for the previous item comes back.
    const std::shared_ptr<ui::View> rows[] = { lang_, segmented_[0], sub_, segmented_[1] };
    for (const auto& view : rows)
        if (view && view->superview() != controlView_.get())
            controlView_->addSubview(view);
    controlView_->setAlpha(0);
}

void RootLayerView::fillSelector(ui::SegmentedControl& selector, int count, const char (*names)[PLAYER_TRACK_NAME_SIZE])
{
    for (int i = 0; i < count; i++) {
        // The length is bounded by the slot, so a name that fills it without a terminator is not
        // read past its end.
        std::string_view name(names[i], strnlen(names[i], PLAYER_TRACK_NAME_SIZE));
        // An empty name, or one that is not UTF-8, shows as the track's index.
        std::string title = !name.empty() && foundation::isValidUTF8(name) ? std::string(name) : std::to_string(i);
        // Segment i stands for entry i of the track tables; the change handlers rely on this to
        // find the id. The caller empties the selector beforehand.
        selector.insertSegmentWithTitle(title, i);
    }
    selector.setSelectedSegmentIndex(0);
}

void RootLayerView::playBackStarted(const foundation::Notification* notification)
{
    if (musicView_)
        musicView_->setHidden(player_audio_only.load() != 1);
    subtitles_shown_flag = is_subtitles_enabled() ? 1 : 0;
    act_->stopAnimating();
    layer().setContents(nullptr);
    if (controlUI_)
        controlUI_->playBackStarted(notification);

    std::memset(audiochan_names_, 0, sizeof audiochan_names_);
    std::memset(subchan_names_, 0, sizeof subchan_names_);
    // A negative result becomes 0 and one above the table size is cut to it, so the counts stay
    // valid as loop limits and index bounds.
    audiochans_
        = std::clamp(player_list_tracks(PLAYER_TRACK_AUDIO, audiochan_id_, audiochan_names_), 0, PLAYER_MAX_TRACKS);
    subchans_
        = std::clamp(player_list_tracks(PLAYER_TRACK_SUBTITLE, subchan_id_, subchan_names_), 0, PLAYER_MAX_TRACKS);
    for (int i = 0; i < PLAYER_MAX_TRACKS; i++) {
        // The names are handed out as C strings, so each slot must end in a terminator.
        audiochan_names_[i][PLAYER_TRACK_NAME_SIZE - 1] = '\0';
        subchan_names_[i][PLAYER_TRACK_NAME_SIZE - 1] = '\0';
    }

    // Each item starts from the panel as the layout made it.
    restoreTrackPanel();
    // Nothing to choose from: the panel stays invisible, as restoreTrackPanel left it.
    if (audiochans_ < 2 && subchans_ < 2)
        return;
    if (!controlView_)
        return;
    controlView_->setAlpha(kTrackPanelShownAlpha);
    for (auto& selector : segmented_)
        if (selector)
            selector->removeAllSegments();
    // With one audio track and three subtitle tracks, the audio row goes and the subtitle row
    // takes its place. The check above rules out both rows going, so the panel is halved at most
    // once per start.
    if (audiochans_ < 2) {
        if (lang_)
            lang_->removeFromSuperview();
        if (segmented_[0])
            segmented_[0]->removeFromSuperview();
        reposizeControlUI(0);
    } else if (segmented_[0]) {
        fillSelector(*segmented_[0], audiochans_, audiochan_names_);
    }
    if (subchans_ < 2) {
        if (sub_)
            sub_->removeFromSuperview();
        if (segmented_[1])
            segmented_[1]->removeFromSuperview();
        reposizeControlUI(1);
    } else if (segmented_[1]) {
        fillSelector(*segmented_[1], subchans_, subchan_names_);
    }
}

void RootLayerView::reposizeControlUI(int removedRow)
{
    if (!controlView_)
        return;
    ui::Rect frame = controlView_->frame();
    const float half = frame.height() / 2;
    if (removedRow == 0) {
        // Only the subtitle row has to move: in the default arrangement its selector goes from y =
        // 60 to y = 10. When that row is the one removed, the audio row is already at the top and
        // just the height changes.
        for (ui::View* view : { static_cast<ui::View*>(sub_.get()), static_cast<ui::View*>(segmented_[1].get()) }) {
            if (!view)
                continue;
            ui::Point c = view->center();
            view->setCenter({ c.x, c.y - half });
        }
    }
    controlView_->setFrame({ frame.x(), frame.y(), frame.width(), half });
}

void RootLayerView::audioChanChanged(ui::SegmentedControl& selector)
{
    int i = selector.selectedSegmentIndex();
    // The range check also turns away a negative index, which means no segment is selected.
    if (i >= 0 && i < audiochans_)
        player_select_track(PLAYER_TRACK_AUDIO, audiochan_id_[i]);
}

void RootLayerView::subChanChanged(ui::SegmentedControl& selector)
{
    int i = selector.selectedSegmentIndex();
    if (i >= 0 && i < subchans_)
        player_select_track(PLAYER_TRACK_SUBTITLE, subchan_id_[i]);
}

void RootLayerView::playBackStopped(const foundation::Notification* notification)
{
    // A late Stopped of the playback this view replaces arrives while the controller still
    // shows that playback's view: it is not this view's.
    CoreController* controller = core_controller_instance.load();
    if (controller && controller->dispDelegate() != this)
        return;
    // Done while the stopped item is still the current one, since the bar's playBackStopped below
    // may start another.
    if (controlUI_)
        controlUI_->keepPlaybackRecord();
    // The engine frees its picture buffer as the playback ends: the renderer lets go of it
    // before anything (a next item's format among them) can reach it again.
    dispLayer_->stop();
    clear_sub();
    // Named before the control bar may start the next item.
    const PlaybackFailure failure = notification ? playback_failure(*notification) : PlaybackFailure::none;
    const std::string item = controller ? controller->mediaPath() : std::string();
    // True means the playback is over and the screen closes; without a control bar there is
    // nothing to continue with, so it counts as over. On false the view stays for the next item
    // and only the old picture is wiped.
    bool over = controlUI_ ? controlUI_->playBackStopped(notification) : true;
    if (!over)
        dispLayer_->clearScreen();
    else
        playeBackFinalized();
    // Over the screen the user is back on, or over the next item's.
    show_playback_failure_alert(failure, item);
}

void RootLayerView::playeBackFinalized()
{
    // Goes first, so that later playback notifications do not reach a view whose screen is
    // closing.
    notifCenter_.removeObserver(this);
    // The movie is over: its window on the external screen goes with it.
    if (TVOutManager::running())
        TVOutManager::sharedInstance().stopTVOut();
    // Dismissing clears this pointer, so a second call finds null and does not close again.
    if (current_movie_controller)
        current_movie_controller->dismiss(this);
}

int RootLayerView::toggleFillScreen()
{
    int mode = dispLayer_->fillScreen();
    // A mode that is neither fit nor fill goes back to fit, which closes the cycle.
    int next = mode == DisplayScalingFit ? DisplayScalingFill
        : mode == DisplayScalingFill     ? DisplayScalingStretch
                                         : DisplayScalingFit;
    dispLayer_->setFillScreen(next);
    dispLayer_->display();
    return next;
}

void RootLayerView::toggleScreen()
{
    if (controlUI_)
        controlUI_->toggleFillScreen(nullptr);
}

void RootLayerView::toggleTVOut(bool on)
{
    dispLayer_->toggleTVOut(on);
}

std::shared_ptr<gfx::Image> RootLayerView::snapshot()
{
    return dispLayer_->snapshot();
}
