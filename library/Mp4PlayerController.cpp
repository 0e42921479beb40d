/*
 * Plays one movie in a system player laid into this screen's view and runs a single finish
 * sequence however the playback ends. Loading the view saves the status bar's state, builds the
 * player, subscribes to its notifications and starts it. The player's finish notification and
 * endPlayback both lead to finish, which a flag lets through once. That sequence hands over the
 * record, restores the status bar, dismisses the screen and only then tells the host.
 */
#include "library/Mp4PlayerController.h"

#include "library/DetailViewController.h"
#include "platform/foundation/SystemLog.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "shell/AppGlobals.h"
#include "shell/Settings.h"
#include "shell/app.h"

#include <cstdio>

namespace {

// The record's picture label: codec name and the natural size in whole points.
std::string videoLabel(const std::string& codec, ui::Size size)
{
    // Without a codec name there is no label at all, not even the size. A codec "h264" at 1280 by
    // 720 gives "h264 1280x720"; snprintf cuts the text after 127 characters.
    if (codec.empty())
        return {};
    char text[128];
    std::snprintf(
        text, sizeof text, "%s %dx%d", codec.c_str(), static_cast<int>(size.width), static_cast<int>(size.height));
    return text;
}

} // namespace

Mp4PlayerController::Mp4PlayerController(std::string url, int startAt)
    : url_(std::move(url))
    , startAt_(startAt)
{
}

Mp4PlayerController::~Mp4PlayerController()
{
    // Observers are added only after the player is set, so a null player means there are none to
    // remove. Their callbacks capture this and must not outlive it.
    if (movieControl_)
        foundation::NotificationCenter::defaultCenter().removeObserver(this);
    if (auto* application = ui::Application::sharedApplication()) {
        application->setStatusBarHidden(false, true);
        application->setStatusBarStyle(0);
    }
}

void Mp4PlayerController::viewDidLoad()
{
    ui::Application* application = ui::Application::sharedApplication();
    savedOrientation_ = application->statusBarOrientation();
    savedStatusBarStyle_ = application->statusBarStyle();

    bool stream = url_.find("://") != std::string::npos;
    playerViewController_ = std::make_shared<media::MoviePlayerViewController>(
        stream ? url_ : media::MoviePlayerController::fileURLWithPath(url_));
    // Points at the player the view controller hands out. It stays null until here, which the
    // destructor and endPlayback test.
    movieControl_ = &playerViewController_->moviePlayer();
    if (stream)
        movieControl_->setMovieSourceType(media::MovieSourceType::streaming);

    // No wireless output on this system.
    foundation::NSLog("no setAllowsAirPlay");

    // A resume time of 90 starts the movie at 90, or at 0 when playing from the beginning is
    // enabled; a resume time of 0 leaves the player's initial time alone.
    if (startAt_ > 0)
        movieControl_->setInitialPlaybackTime(is_play_from_beginning_enabled() ? 0 : startAt_);
    movieControl_->setControlStyle(media::MovieControlStyle::fullscreen);

    auto& center = foundation::NotificationCenter::defaultCenter();
    // Subscribed before play(), so that an early end or error is not missed.
    center.addObserver(
        this, media::MoviePlayerPlaybackDidFinishNotification,
        [this](const foundation::Notification& n) { moviePlayBackDidFinish(n); }, movieControl_);
    center.addObserver(
        this, media::MoviePlayerPlaybackStateDidChangeNotification,
        [this](const foundation::Notification&) { playbackStateChanged(); }, movieControl_);

    movieControl_->play();

    setWantsFullScreenLayout(true);
    view()->setBackgroundColor(ui::Color::black());
    application->setStatusBarHidden(true, true);
    auto playerView = playerViewController_->view();
    playerView->setFrame(view()->bounds());
    playerView->setAutoresizingMask(ui::ViewAutoresizingFlexibleWidth | ui::ViewAutoresizingFlexibleHeight);
    view()->addSubview(playerView);
}

void Mp4PlayerController::moviePlayBackDidFinish(const foundation::Notification& notification)
{
    // A notification that carries no reason is taken as reason 0.
    auto found = notification.userInfo.find(media::MoviePlayerPlaybackDidFinishReasonUserInfoKey);
    finish(
        static_cast<media::MovieFinishReason>(found == notification.userInfo.end() ? 0 : found->second.integerValue()),
        true);
}

void Mp4PlayerController::endPlayback()
{
    if (!movieControl_)
        return;
    // Paused first, so the time finish reads is the one the movie stopped at.
    movieControl_->pause();
    finish(media::MovieFinishReason::userExited, false);
}

void Mp4PlayerController::finish(media::MovieFinishReason reason, bool animated)
{
    // The Done button after the end, or a late error, finishes nothing more.
    if (finished_)
        return;
    // Set before the steps below, so a second finish arriving while they run returns at once.
    finished_ = true;
    // Kept until this returns: the dismissal below may drop the presenter's reference.
    auto self = shared_from_this();

    bool failed = reason == media::MovieFinishReason::playbackError;
    // A movie that could not be played keeps its earlier record and picture, and so does one
    // that has not opened yet: its time would be the start, not where it was to resume.
    if (!failed && detail_screen && movieControl_->duration() > 0) {
        // One reading of the time serves both the picture and "pos", so the two agree. The casts
        // drop fractions: a stop at 83.7 seconds is recorded as 83.
        double t = movieControl_->currentPlaybackTime();
        auto thumbnail = movieControl_->thumbnailImageAtTime(t, media::MovieTimeOption::exact);
        foundation::Dictionary record {
            { "vcodec", videoLabel(movieControl_->videoCodecName(), movieControl_->naturalSize()) },
            { "acodec", movieControl_->audioCodecName() },
            { "dur", static_cast<int>(movieControl_->duration()) },
            { "pos", static_cast<int>(t) },
        };
        detail_screen->writeSnapshotToFileImg(std::move(record), thumbnail.get());
    }

    ui::Application* application = ui::Application::sharedApplication();
    application->setStatusBarHidden(false, false);
    application->setStatusBarOrientation(savedOrientation_);
    application->setStatusBarStyle(savedStatusBarStyle_);

    if (auto* presenter = presentingViewController())
        presenter->dismissViewControllerAnimated(animated);

    // Told after the dismissal has been asked for, because the host may go on to start another
    // item.
    if (auto* host = dynamic_cast<Mp4PlaybackHost*>(detail_screen))
        host->playStopped();

    if (ui::currentIdiom() != ui::UserInterfaceIdiom::Pad && app_delegate) {
        if (auto* split = app_delegate->splitViewController())
            split->layoutSubviews();
        if (auto detail = app_delegate->detailViewController())
            detail->configureView();
    }

    if (failed) {
        foundation::NSLog("Mp4PlayerController: cannot play the movie");
        auto alert = std::make_shared<ui::AlertView>(kMp4UnplayableTitle, kMp4UnplayableMessage, nullptr, "OK");
        alert->show();
    }
}
