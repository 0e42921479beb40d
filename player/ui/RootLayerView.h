#pragma once
// The movie view: the root view of the movie screen. It hosts the video renderer and receives
// the playback controller's display calls, shows the subtitle lines handed over by the subtitle
// reader and the engine, offers the audio and subtitle track selectors, shows artwork for media
// without video, and closes the screen when the control bar says the playback is over.
//
// Main thread only. The engine reaches it through the controller's main-thread calls and
// through render_sub / clear_sub performed on the main thread while the engine thread waits.

#include "platform/ui/View.h"
#include "player/engine/CoreController.h"
#include "player/engine/PlayerEngine.h"
#include "player/subtitles/SubtitleTiming.h"
#include "player/video/DisplayLayer.h"

#include <memory>
#include <string>

namespace foundation {
struct Notification;
class NotificationCenter;
}

namespace ui {
class ActivityIndicatorView;
class ImageView;
class Label;
class SegmentedControl;
}

class MovieControlBar;
class SubText;

// Interface-string slots of the two selector captions.
inline constexpr int kAudioCaptionString = 74;
inline constexpr int kSubtitleCaptionString = 38;
// The track panel's look.
inline constexpr float kTrackPanelCornerRadius = 10;
inline constexpr float kTrackPanelBorderWidth = 2;
inline constexpr float kTrackPanelShownAlpha = 0.5f;
// How far the outer subtitle lines move apart on the phone, in points.
inline constexpr float kPhoneSubtitleSpread = 10;
// Subtitle labels: sub4, sub5, sub6 from top to bottom.
inline constexpr int kSubtitleLabels = 3;

class RootLayerView : public ui::View, public CoreDisplayDelegate, public SubtitleDisplay {
public:
    // Creation from the layout: the renderer, the playback observers, movie_view_instance and
    // the spinner.
    explicit RootLayerView(ui::Rect frame = {});
    ~RootLayerView() override;

    // Layout outlets. The control bar is a sibling in the layout and is not owned.
    MovieControlBar* controlUI() const { return controlUI_; }
    void setControlUI(MovieControlBar* bar) { controlUI_ = bar; }
    const std::shared_ptr<ui::View>& controlView() const { return controlView_; }
    void setControlView(std::shared_ptr<ui::View> view) { controlView_ = std::move(view); }
    const std::shared_ptr<ui::ImageView>& musicView() const { return musicView_; }
    void setMusicView(std::shared_ptr<ui::ImageView> view) { musicView_ = std::move(view); }
    const std::shared_ptr<SubText>& sub4() const { return subs_[0]; }
    const std::shared_ptr<SubText>& sub5() const { return subs_[1]; }
    const std::shared_ptr<SubText>& sub6() const { return subs_[2]; }
    void setSub4(std::shared_ptr<SubText> label) { subs_[0] = std::move(label); }
    void setSub5(std::shared_ptr<SubText> label) { subs_[1] = std::move(label); }
    void setSub6(std::shared_ptr<SubText> label) { subs_[2] = std::move(label); }
    const std::shared_ptr<ui::Label>& lang() const { return lang_; }
    void setLang(std::shared_ptr<ui::Label> label) { lang_ = std::move(label); }
    const std::shared_ptr<ui::Label>& sub() const { return sub_; }
    void setSub(std::shared_ptr<ui::Label> label) { sub_ = std::move(label); }
    const std::shared_ptr<ui::SegmentedControl>& SegmentedControl1() const { return segmented_[0]; }
    const std::shared_ptr<ui::SegmentedControl>& SegmentedControl2() const { return segmented_[1]; }
    void setSegmentedControl1(std::shared_ptr<ui::SegmentedControl> control) { segmented_[0] = std::move(control); }
    void setSegmentedControl2(std::shared_ptr<ui::SegmentedControl> control) { segmented_[1] = std::move(control); }
    // The movie screen's stop button, made opaque by setupLayers.
    void setStopButton(const std::shared_ptr<ui::View>& button) { stopButton_ = button; }

    // Makes the view's own outlets in a default arrangement (track panel with captions and
    // selectors, three subtitle lines, artwork view) for a layout that does not place them.
    void buildOutlets();
    // The layout has connected the outlets: styles the track panel, sets the captions, hooks up
    // the selectors.
    void awakeFromNib();
    // Installs the renderer's layer beneath everything else.
    void setupLayers();
    // Keeps the renderer at the view's landscape size.
    void layoutSubviews() override;

    // CoreDisplayDelegate.
    int coreControllerStartWithFormatBufferTotal(
        CoreController* controller, CoreDisplayFormat format, void** buffers, unsigned total) override;
    void coreControllerDraw(CoreController* controller, unsigned index) override;
    bool coreControllerShowsLater(CoreController* controller) override;
    std::shared_ptr<CorePicturePreparer> coreControllerPreparer(CoreController* controller) override;
    void coreControllerStop(CoreController* controller) override;

    // SubtitleDisplay: subtitle_lines in subtitle_text_encoding.
    void render_sub() override;
    void clear_sub() override;

    void playBackStarted(const foundation::Notification* notification);
    void playBackStopped(const foundation::Notification* notification);
    void playeBackFinalized();

    void audioChanChanged(ui::SegmentedControl& selector);
    void subChanChanged(ui::SegmentedControl& selector);

    // Steps the scaling mode fit -> fill -> stretch -> fit; the new mode.
    int toggleFillScreen();
    // The movie screen's double tap: through the control bar, so its button follows.
    void toggleScreen();
    void toggleTVOut(bool on);
    std::shared_ptr<gfx::Image> snapshot();
    // Whether there is a track choice to show with the control layers.
    bool willShowControl() const { return audiochans_ > 1 || subchans_ > 1; }
    // Halves the track panel; 0: the audio row is gone and the subtitle row moves up.
    void reposizeControlUI(int removedRow);

    const std::shared_ptr<DisplayLayer>& dispLayer() const { return dispLayer_; }
    const std::shared_ptr<ui::ActivityIndicatorView>& act() const { return act_; }
    int audiochans() const { return audiochans_; }
    int subchans() const { return subchans_; }
    int audiochanId(int i) const { return audiochan_id_[i]; }
    int subchanId(int i) const { return subchan_id_[i]; }
    const char* audiochanName(int i) const { return audiochan_names_[i]; }
    const char* subchanName(int i) const { return subchan_names_[i]; }

private:
    void sizeRenderer();
    void fillSelector(ui::SegmentedControl& selector, int count, const char (*names)[PLAYER_TRACK_NAME_SIZE]);
    void restoreTrackPanel();
    void observePlayback();

    foundation::NotificationCenter& notifCenter_;
    std::shared_ptr<DisplayLayer> dispLayer_;
    MovieControlBar* controlUI_ = nullptr;
    std::shared_ptr<ui::View> controlView_;
    std::shared_ptr<ui::ImageView> musicView_;
    std::shared_ptr<SubText> subs_[kSubtitleLabels];
    std::shared_ptr<ui::Label> lang_;
    std::shared_ptr<ui::Label> sub_;
    std::shared_ptr<ui::SegmentedControl> segmented_[2];
    std::weak_ptr<ui::View> stopButton_;
    std::shared_ptr<ui::ActivityIndicatorView> act_;

    // The track panel as the layout made it: each playback starts from it again.
    bool panelSaved_ = false;
    ui::Rect panelFrame_;
    ui::Rect subCaptionFrame_;
    ui::Rect subSelectorFrame_;

    char audiochan_names_[PLAYER_MAX_TRACKS][PLAYER_TRACK_NAME_SIZE] = {};
    char subchan_names_[PLAYER_MAX_TRACKS][PLAYER_TRACK_NAME_SIZE] = {};
    int audiochan_id_[PLAYER_MAX_TRACKS] = {};
    int subchan_id_[PLAYER_MAX_TRACKS] = {};
    int audiochans_ = 0;
    int subchans_ = 0;
};
