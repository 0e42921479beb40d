/*
 * Drives the system music player from a song collection and an index into it. show_music_screen
 * creates the screen through a registered layout. loadView makes the widgets; viewDidLoad then
 * attaches the player, starts the update timer and has a worker thread query the songs, whose
 * result is posted back to the main run loop. Until a collection exists, play, Next, Previous,
 * shuffle and seeking return at once. The first song, a step to another one and picked songs go
 * through startPlay, which queues musicCollections_ and selects the item at index_. The visualiser
 * learns of playback through two global flags and its player source.
 */
#include "player/music/MusicViewController.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SystemLog.h"
#include "platform/media/AudioSession.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "player/music/MusicScreen.h"
#include "shell/AppGlobals.h"
#include "shell/app.h"

#include <algorithm>
#include <random>

// startPlay and a pause from the play button clear this flag. It is raised by the play button when
// it starts playback and by each timer tick that finds the player playing.
int music_playing_flag = 0;
int music_in_background = 0;

namespace {

constexpr const char* kLayoutName = "Music";
constexpr const char* kPlayImage = "play.png";
constexpr const char* kPauseImage = "pause.png";
constexpr const char* kPickerPrompt = "Select songs to play";
constexpr int kStatusBarBlackTranslucent = 1;
// The left 9 points of a track picture keep their shape when the slider stretches it, so its end
// is not distorted.
constexpr int kTrackLeftCap = 9;
constexpr float kTimeFontSize = 15;
// Must hold the lowest row of controls that loadView places: buttons at 76 with a height of 32 end
// at 108.
constexpr float kControlsHeight = 110;

// The fraction is cut off, not rounded, and minutes run on past an hour: 200.9 gives "3:20" and
// 3725 gives "62:05".
std::string formatTime(double seconds)
{
    const int whole = static_cast<int>(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d", whole / 60, whole % 60);
    return text;
}

// The short and the long side of the screen in points: the globals the application delegate
// publishes, or the main screen's when no delegate has published them.
ui::Size landscapeScreen()
{
    // The result has the long side as its width. The globals are swapped as they stand, which
    // takes them as portrait: 320 by 480 gives 480 by 320. The fallback below sorts the sides, so
    // there the orientation of the main screen does not matter.
    if (screen_width > 0 && screen_height > 0)
        return { static_cast<float>(screen_height), static_cast<float>(screen_width) };
    const ui::Size s = ui::Screen::mainScreen().bounds().size;
    return { std::max(s.width, s.height), std::min(s.width, s.height) };
}

// Registers the factory once per run, however many screens are opened. It must build with
// make_shared: the screen later calls weak_from_this(), which gives an empty pointer for an object
// no shared_ptr owns, and its button handlers would then do nothing.
void registerMusicLayout()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    ui::registerLayout(kLayoutName, [] { return std::make_shared<MusicViewController>(); });
}

std::shared_ptr<ui::Label> makeLabel(ui::Rect frame, float size, bool bold)
{
    auto label = std::make_shared<ui::Label>(frame);
    label->setFont(bold ? gfx::Font::boldSystemFont(size) : gfx::Font::systemFont(size));
    label->setTextColor(ui::Color::white());
    label->setBackgroundColor(ui::Color::clear());
    label->setOpaque(false);
    return label;
}

// An empty title leaves the button without text, for the play/pause button, which shows a picture
// instead.
std::shared_ptr<ui::Button> makeButton(ui::Rect frame, const std::string& title)
{
    auto button = std::make_shared<ui::Button>(frame, ui::ButtonType::custom);
    if (!title.empty()) {
        button->setTitle(title);
        button->setTitleColor(ui::Color::white());
    }
    return button;
}

} // namespace

std::shared_ptr<MusicViewController> MusicViewController::initWithNibName(const std::string& nibName)
{
    registerMusicLayout();
    // Null when the layout yields nothing or a controller of another type, so callers have to
    // check before presenting.
    return std::dynamic_pointer_cast<MusicViewController>(ui::loadLayout(nibName));
}

std::shared_ptr<MusicViewController> show_music_screen(ui::ViewController& from)
{
    auto screen = MusicViewController::initWithNibName(kLayoutName);
    if (screen)
        from.presentModalViewController(screen, true);
    return screen;
}

MusicViewController::MusicViewController() = default;

// The join comes first because destroying a std::thread that is still joinable ends the program;
// closing the screen during the library query therefore waits for that query. The observers
// capture a plain `this` and have to be removed before the object goes. musicPlayer_ is null if
// viewDidLoad never ran, and the end call for notifications is made only if the begin call was.
MusicViewController::~MusicViewController()
{
    if (worker_.joinable())
        worker_.join();
    auto& center = foundation::NotificationCenter::defaultCenter();
    center.removeObserver(this);
    if (musicPlayer_) {
        if (observingPlayer_)
            musicPlayer_->endGeneratingPlaybackNotifications();
        musicPlayer_->pause();
    }
    if (updateTimer_)
        updateTimer_->invalidate();
}

void MusicViewController::loadView()
{
    // The "Music" layout: the visualiser's host, and the controls over the bottom of it.
    const ui::Size screen = landscapeScreen();
    const float w = screen.width, h = screen.height;
    auto root = std::make_shared<ui::View>(ui::Rect(0, 0, w, h));
    root->setBackgroundColor(ui::Color::black());
    // A square as high as the screen, centred across it: on 480 by 320 it starts at x = 80 and is
    // 320 wide.
    glview_ = std::make_shared<ui::View>(ui::Rect((w - h) / 2, 0, h, h));
    glview_->setBackgroundColor(ui::Color::black());
    root->addSubview(glview_);

    auto bar = std::make_shared<ui::View>(ui::Rect(0, h - kControlsHeight, w, kControlsHeight));
    bar->setBackgroundColor(ui::Color(0, 0, 0, 0.6f));
    bar->setOpaque(false);
    root->addSubview(bar);
    titleLabel_ = makeLabel(ui::Rect(20, 4, w - 40, 22), 17, true);
    titleLabel_->setTextAlignment(gfx::TextAlignment::center);
    artistLabel_ = makeLabel(ui::Rect(20, 26, w / 2 - 30, 20), 14, false);
    artistLabel_->setTextAlignment(gfx::TextAlignment::right);
    albumLabel_ = makeLabel(ui::Rect(w / 2 + 10, 26, w / 2 - 30, 20), 14, false);
    time_ = makeLabel(ui::Rect(20, 50, 60, 24), kTimeFontSize, false);
    time_->setTextAlignment(gfx::TextAlignment::right);
    // The row is symmetric. At a width of 480 the elapsed time ends at 80, the slider runs from 90
    // to 390 and the duration begins at 400, so a change to one frame needs the others moved too.
    seekSlider_ = std::make_shared<ui::Slider>(ui::Rect(90, 50, w - 180, 24));
    duration_ = makeLabel(ui::Rect(w - 80, 50, 60, 24), kTimeFontSize, false);
    playPauseButton_ = makeButton(ui::Rect(w / 2 - 20, 76, 40, 32), "");
    previousButton_ = makeButton(ui::Rect(w / 2 - 110, 76, 70, 32), "Prev");
    nextButton_ = makeButton(ui::Rect(w / 2 + 40, 76, 70, 32), "Next");
    shuffleButton_ = makeButton(ui::Rect(20, 76, 80, 32), "Shuffle");
    pickButton_ = makeButton(ui::Rect(110, 76, 80, 32), "Songs");
    vol_ = std::make_shared<ui::Slider>(ui::Rect(w - 200, 80, 180, 24));
    for (const std::shared_ptr<ui::View>& v :
        std::initializer_list<std::shared_ptr<ui::View>> { titleLabel_, artistLabel_, albumLabel_, time_, seekSlider_,
            duration_, playPauseButton_, previousButton_, nextButton_, shuffleButton_, pickButton_, vol_ })
        bar->addSubview(v);
    // Done belongs to the root, not to the bar, and is added last, so it lies above the picture.
    doneButton_ = makeButton(ui::Rect(10, 10, 70, 32), "Done");
    root->addSubview(doneButton_);
    setView(root);

    // The further actions the layout wires.
    auto weakSelf = [this] { return std::weak_ptr<ui::ViewController>(weak_from_this()); };
    // The handlers sit in controls that this screen owns; a shared pointer in them would form a
    // cycle and the screen would never be destroyed. The weak one is locked for each event and
    // keeps the screen alive while the action runs.
    auto wire = [&](ui::Control& control, unsigned events, void (MusicViewController::*action)()) {
        control.addTarget(
            [weak = weakSelf(), action](ui::Control&, const ui::Event*) {
                if (auto self = std::static_pointer_cast<MusicViewController>(weak.lock()))
                    ((*self).*action)();
            },
            events);
    };
    wire(*nextButton_, ui::ControlEventTouchUpInside, &MusicViewController::nextSong);
    wire(*previousButton_, ui::ControlEventTouchUpInside, &MusicViewController::previousSong);
    wire(*shuffleButton_, ui::ControlEventTouchUpInside, &MusicViewController::shuffleSong);
    wire(*pickButton_, ui::ControlEventTouchUpInside, &MusicViewController::showMediaPicker);
    wire(*seekSlider_, ui::ControlEventValueChanged, &MusicViewController::progressSliderMoved);
    // The volume control sets the player's output level by itself, as the system's does.
    vol_->setValue(1.0f);
    vol_->addTarget(
        [this](ui::Control&, const ui::Event*) {
            // The player is attached in viewDidLoad, after this handler is installed, so it may
            // still be null here.
            if (musicPlayer_)
                musicPlayer_->setVolume(vol_->value());
        },
        ui::ControlEventValueChanged);
}

void MusicViewController::viewDidLoad()
{
    auto* application = ui::Application::sharedApplication();
    const ui::Size screen = landscapeScreen();
    // Status bar, and on the phone the landscape frame with a centred square picture.
    if (application)
        application->setStatusBarStyle(kStatusBarBlackTranslucent);
    if (ui::currentIdiom() != ui::UserInterfaceIdiom::Pad) {
        if (application)
            application->setStatusBarHidden(true, false);
        // Sides are cut to whole points and the halving is an integer division, so the square
        // starts on a whole point: 568 by 320 puts it at x = 124.
        const int longSide = static_cast<int>(screen.width), shortSide = static_cast<int>(screen.height);
        view()->setFrame(ui::Rect(0, 0, longSide, shortSide));
        glview_->setFrame(ui::Rect((longSide - shortSide) / 2, 0, shortSide, shortSide));
    }

    // A borrowed pointer to the system's player, never freed here. It has to be set before the
    // query is started and the buttons are wired, since the methods they lead to use it without a
    // null check.
    musicPlayer_ = &media::MusicPlayerController::iPodMusicPlayer();
    musicPlayer_->setShuffleMode(media::MusicShuffleModeOff);
    musicPlayer_->setRepeatMode(media::MusicRepeatModeNone);
    isiPod_ = true;

    const float side = screen.height;
    // Null when no GL context can be made. Playback works without the picture, so each use of
    // glViewVis_ is guarded.
    glViewVis_ = EAGLView3::initWithFrame(ui::Rect(0, 0, side, side));
    if (glViewVis_)
        glview_->addSubview(glViewVis_);

    seekSlider_->setBackgroundColor(ui::Color::clear());
    if (auto track = ui::Image::imageNamed("bluetrack.png"))
        seekSlider_->setMinimumTrackImage(track->stretchable(kTrackLeftCap, 0));
    if (auto track = ui::Image::imageNamed("whitetrack.png"))
        seekSlider_->setMaximumTrackImage(track->stretchable(kTrackLeftCap, 0));
    seekSlider_->setThumbImage(ui::Image::imageNamed("whiteslide.png"));
    seekSlider_->setMinimumValue(0);
    // A placeholder range until a song starts; updateViewForPlayerInfo then makes the maximum the
    // song's length, and slider values are seconds from there on.
    seekSlider_->setMaximumValue(1.0f);
    seekSlider_->setValue(0);
    // The slider reports its value when the drag ends, so one drag causes one seek instead of a
    // stream of them.
    seekSlider_->setContinuous(false);
    time_->setFont(gfx::Font::boldSystemFont(kTimeFontSize));
    time_->setTextColor(ui::Color::white());
    time_->setText("0:00");
    duration_->setFont(gfx::Font::boldSystemFont(kTimeFontSize));
    duration_->setText("0:00");

    if (glViewVis_) {
        // Set before the start, so the animation begins at 0.2 seconds a frame instead of the
        // view's default of 0.1.
        glViewVis_->setAnimationInterval(kVisualizerStartInterval);
        glViewVis_->startAnimation();
    }
    musicCollections_.reset();
    index_ = 0;

    // The ambient category is never set back: later playback keeps it for the rest of the run.
    (void)media::AudioSession::sharedInstance().setCategory(media::AudioSessionCategoryAmbient);
    foundation::NotificationCenter::defaultCenter().addObserver(this, AudioSessionRouteChangeNotification,
        [this](const foundation::Notification& n) { audio_route_changed(n.userInfo); });
    remoteControlEvents_ = true;

    activity_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::whiteLarge);
    activity_->setHidesWhenStopped(true);
    // Uses the bounds after the phone branch above has set the frame; centred earlier, the spinner
    // could be off the middle.
    activity_->setCenter(ui::Point { view()->bounds().size.width / 2, view()->bounds().size.height / 2 });
    view()->addSubview(activity_);
    activity_->startAnimating();
    startTheBackgroundJob();

    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto action = [weak](void (MusicViewController::*method)()) {
        return [weak, method](ui::Control&, const ui::Event*) {
            if (auto self = std::static_pointer_cast<MusicViewController>(weak.lock()))
                ((*self).*method)();
        };
    };
    playPauseButton_->addTarget(action(&MusicViewController::playButtonPressed), ui::ControlEventTouchUpInside);
    doneButton_->addTarget(action(&MusicViewController::dismissController), ui::ControlEventTouchUpInside);
    vol_->addTarget([](ui::Control&, const ui::Event*) {}, ui::ControlEventTouchUpInside);
    // The timer holds the screen weakly too, so a running timer does not keep a closed screen
    // alive.
    updateTimer_ = foundation::Timer::scheduledTimer(kUpdateInterval, true, [weak](foundation::Timer&) {
        if (auto self = std::static_pointer_cast<MusicViewController>(weak.lock()))
            self->updateCurrentTime();
    });
    if (glViewVis_)
        glViewVis_->setPlayer(music_player_marker);
}

void MusicViewController::startTheBackgroundJob()
{
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The worker touches no member: it fetches the songs into a local and hands them to the main
    // run loop, where widgets and player may be used. That is why no lock is needed.
    worker_ = std::thread([weak] {
        auto items = media::MediaQuery::songsQuery().items();
        // `mutable` lets the handler move the list out of its capture; in a const handler
        // std::move would quietly copy it.
        foundation::RunLoop::main().post([weak, items = std::move(items)]() mutable {
            // Empty if the screen was destroyed before the main loop got to this block; the result
            // is then dropped.
            auto self = std::static_pointer_cast<MusicViewController>(weak.lock());
            if (!self)
                return;
            self->queryFinished_ = true;
            if (!items.empty()) {
                // The collection must be in place before startPlay, which reads it, and the
                // observers are registered first so that they are there for the first song. An
                // empty library skips all of this and leaves musicCollections_ unset.
                self->musicCollections_ = media::MediaItemCollection(std::move(items));
                self->registerMediaPlayerNotifications();
                self->registerForBackgroundNotifications();
                self->startPlay();
            }
            // Outside the branch, so the spinner also stops when the library holds no songs.
            self->activity_->stopAnimating();
        });
    });
}

void MusicViewController::registerMediaPlayerNotifications()
{
    auto& center = foundation::NotificationCenter::defaultCenter();
    // Passing musicPlayer_ as the object limits the observers to notifications from this player.
    center.addObserver(
        this, media::MusicPlayerControllerNowPlayingItemDidChangeNotification,
        [this](const foundation::Notification&) { handle_NowPlayingItemChanged(); }, musicPlayer_);
    center.addObserver(
        this, media::MusicPlayerControllerPlaybackStateDidChangeNotification,
        [this](const foundation::Notification&) { handle_PlaybackStateChanged(); }, musicPlayer_);
    center.addObserver(
        this, media::MusicPlayerControllerVolumeDidChangeNotification, [](const foundation::Notification&) {},
        musicPlayer_);
    musicPlayer_->beginGeneratingPlaybackNotifications();
    // Tells the destructor that the begin call above needs its matching end call.
    observingPlayer_ = true;
}

void MusicViewController::registerForBackgroundNotifications()
{
    auto& center = foundation::NotificationCenter::defaultCenter();
    center.addObserver(this, ApplicationWillResignActiveNotification,
        [this](const foundation::Notification&) { setInBackgroundFlag(); });
    center.addObserver(this, ApplicationWillEnterForegroundNotification,
        [this](const foundation::Notification&) { clearInBackgroundFlag(); });
}

// Begins the song at index_. The playing flag drops to 0 first and rises again once a timer tick
// sees the player playing, so a song that is refused here leaves it at 0.
void MusicViewController::startPlay()
{
    music_playing_flag = 0;
    if (!musicCollections_ || index_ < 0 || index_ >= static_cast<int>(musicCollections_->count()))
        return;
    const media::MediaItemPtr item = musicCollections_->items()[index_];
    // Types above the audio range are not started and the player is left as it was. After Next or
    // Previous that means paused with index_ already moved, so another press goes on from this
    // item.
    if (item->mediaType > media::MediaTypeAnyAudio)
        return;
    ipodduration_ = static_cast<float>(item->playbackDuration);
    isiPod_ = true;
    // Read before the calls below change the state. Next and Previous pause first, so a step
    // between songs normally takes the second play() as well.
    const media::MusicPlaybackState before = musicPlayer_->playbackState();
    musicPlayer_->setQueueWithItemCollection(*musicCollections_);
    // The whole collection is queued, so the item has to be selected for playback to begin at
    // index_ and not at the head of the queue.
    musicPlayer_->setNowPlayingItem(item);
    musicPlayer_->play();
    if (before == media::MusicPlaybackState::stopped || before == media::MusicPlaybackState::paused)
        musicPlayer_->play();
    // Called directly because the notifications are registered only when the library query found
    // songs; with an empty library, picked songs get their labels from here.
    handle_NowPlayingItemChanged();
    updateViewForPlayerInfo();
    setPlayPauseImage(kPauseImage);
}

void MusicViewController::updateViewForPlayerInfo()
{
    duration_->setText(formatTime(ipodduration_));
    // A song of 200 seconds gives a slider from 0 to 200 and the text "3:20".
    seekSlider_->setMaximumValue(ipodduration_);
}

void MusicViewController::setPlayPauseImage(const std::string& name)
{
    // The name is kept beside the picture because playPauseImageName() reports it.
    playPauseImage_ = name;
    playPauseButton_->setImage(ui::Image::imageNamed(name));
}

// With no current item all three labels show their unknown text; with an item, only the fields it
// lacks do. An empty string counts as present and is shown as it is.
void MusicViewController::handle_NowPlayingItemChanged()
{
    const media::MediaItemPtr item = musicPlayer_->nowPlayingItem();
    auto show = [](ui::Label& label, const std::optional<std::string>& value, const char* unknown) {
        label.setText(value ? *value : unknown);
    };
    show(*titleLabel_, item ? item->title : std::nullopt, "Unknown title");
    show(*artistLabel_, item ? item->artist : std::nullopt, "Unknown artist");
    show(*albumLabel_, item ? item->albumTitle : std::nullopt, "Unknown album");
}

void MusicViewController::handle_PlaybackStateChanged()
{
    if (musicPlayer_->playbackState() == media::MusicPlaybackState::stopped)
        musicPlayer_->stop();
}

void MusicViewController::updateCurrentTime()
{
    updateCurrentTimeForPlayer();
}

void MusicViewController::updateCurrentTimeForPlayer()
{
    // While the player is paused or stopped, the time and the slider keep their last values.
    if (musicPlayer_->playbackState() != media::MusicPlaybackState::playing)
        return;
    const double now = musicPlayer_->currentPlaybackTime();
    time_->setText(formatTime(now));
    seekSlider_->setValue(static_cast<float>(now));
    music_playing_flag = 1;
}

void MusicViewController::playButtonPressed()
{
    if (!musicCollections_)
        return;
    // The player's own state decides, not the picture or the flag, so the button stays right when
    // playback was changed elsewhere.
    if (musicPlayer_->playbackState() == media::MusicPlaybackState::playing) {
        setPlayPauseImage(kPlayImage);
        musicPlayer_->pause();
        music_playing_flag = 0;
    } else {
        setPlayPauseImage(kPauseImage);
        musicPlayer_->play();
        music_playing_flag = 1;
    }
}

void MusicViewController::playPause()
{
    if (musicPlayer_->playbackState() == media::MusicPlaybackState::playing)
        musicPlayer_->pause();
    else
        musicPlayer_->play();
}

void MusicViewController::clearVisualizerSource()
{
    if (glViewVis_)
        glViewVis_->setPlayer(0);
}

// Pauses, then starts the following song. With three songs, index 1 goes to 2 and plays; from
// index 2 the index returns to 0, the visualiser loses its level source and nothing is started.
void MusicViewController::nextSong()
{
    if (!musicCollections_)
        return;
    musicPlayer_->pause();
    const int count = static_cast<int>(musicCollections_->count());
    if (count == 0)
        return;
    if (index_ >= count - 1) {
        index_ = 0;
        clearVisualizerSource();
        return;
    }
    ++index_;
    startPlay();
}

void MusicViewController::previousSong()
{
    if (!musicCollections_)
        return;
    musicPlayer_->pause();
    if (musicCollections_->count() == 0)
        return;
    // At index 0 there is nothing before, so the music stays paused and the index is unchanged.
    if (index_ > 0) {
        --index_;
        startPlay();
        return;
    }
    clearVisualizerSource();
}

// Draws a random item from those left until none remain, so each song appears exactly once in the
// new order. The erase shifts the rest, which makes the cost grow with the square of the count.
// Neither the player's queue nor index_ is touched: the current song plays on, and the new order
// counts from the next startPlay.
void MusicViewController::shuffleSong()
{
    if (!musicCollections_)
        return;
    std::vector<media::MediaItemPtr> left = musicCollections_->items();
    std::vector<media::MediaItemPtr> shuffled;
    std::mt19937 random { std::random_device {}() };
    while (!left.empty()) {
        const size_t pick = random() % left.size();
        shuffled.push_back(left[pick]);
        left.erase(left.begin() + static_cast<long>(pick));
    }
    musicCollections_ = media::MediaItemCollection(std::move(shuffled));
}

void MusicViewController::showMediaPicker()
{
    // Any media type can be picked, and startPlay refuses what is not audio. The member keeps the
    // picker reachable through mediaPicker() until one of the two answers below clears it.
    picker_ = std::make_shared<media::MediaPickerController>(media::MediaTypeAny);
    picker_->setDelegate(this);
    picker_->setAllowsPickingMultipleItems(true);
    picker_->setPrompt(kPickerPrompt);
    presentModalViewController(std::make_shared<ui::NavigationController>(picker_), true);
}

void MusicViewController::mediaPickerDidPickMediaItems(
    media::MediaPickerController&, const media::MediaItemCollection& collection)
{
    // Done with nothing ticked: starting item 0 of an empty collection would read past it.
    if (collection.count() > 0) {
        // The old index could lie beyond the end of a shorter new collection, so it is reset
        // before startPlay uses it.
        index_ = 0;
        musicCollections_ = collection;
        startPlay();
    }
    dismissModalViewControllerAnimated(true);
    picker_ = nullptr;
}

void MusicViewController::mediaPickerDidCancel(media::MediaPickerController&)
{
    dismissModalViewControllerAnimated(true);
    picker_ = nullptr;
}

void MusicViewController::progressSliderMoved()
{
    if (!musicCollections_)
        return;
    musicPlayer_->setCurrentPlaybackTime(seekSlider_->value());
    // Read back from the player, so the label and slider show the position it really took, even if
    // that differs from the one asked for.
    const double now = musicPlayer_->currentPlaybackTime();
    time_->setText(formatTime(now));
    seekSlider_->setValue(static_cast<float>(now));
}

void MusicViewController::remoteControlReceivedWithEvent(const RemoteControlEvent& event)
{
    foundation::NSLog("UIEventTypeRemoteControl: %d - %d", event.type, event.subtype);
    // The subtype alone decides; the event type is only logged. Play, Pause and the toggle share
    // playButtonPressed, which goes by the player's state.
    switch (event.subtype) {
    case RemoteControlTogglePlayPause:
        foundation::NSLog("UIEventSubtypeRemoteControlTogglePlayPause");
        playButtonPressed();
        break;
    case RemoteControlPlay:
        foundation::NSLog("UIEventSubtypeRemoteControlPlay");
        playButtonPressed();
        break;
    case RemoteControlPause:
        foundation::NSLog("UIEventSubtypeRemoteControlPause");
        playButtonPressed();
        break;
    case RemoteControlStop:
        foundation::NSLog("UIEventSubtypeRemoteControlStop");
        break;
    case RemoteControlNextTrack:
        foundation::NSLog("UIEventSubtypeRemoteControlNextTrack");
        nextSong();
        break;
    case RemoteControlPreviousTrack:
        foundation::NSLog("UIEventSubtypeRemoteControlPreviousTrack");
        previousSong();
        break;
    default:
        break;
    }
}

void MusicViewController::audio_route_changed(const foundation::Dictionary& change)
{
    auto it = change.find(kAudioRouteChangeReasonKey);
    // A change without a reason is ignored, as are reasons other than the loss of the output in
    // use, such as a new device being connected.
    if (it == change.end())
        return;
    if (it->second.integerValue() == kAudioRouteChangeReasonOldDeviceUnavailable)
        pausePlaybackForPlayer();
}

void MusicViewController::pausePlaybackForPlayer()
{
    setPlayPauseImage(kPlayImage);
    if (updateTimer_) {
        updateTimer_->invalidate();
        updateTimer_ = nullptr;
    }
}

void MusicViewController::setInBackgroundFlag()
{
    inBackground_ = true;
    music_in_background = 1;
}

void MusicViewController::clearInBackgroundFlag()
{
    inBackground_ = false;
    music_in_background = 0;
}

void MusicViewController::viewDidAppear(bool animated)
{
    ui::ViewController::viewDidAppear(animated);
    (void)becomeFirstResponder();
    if (app_delegate)
        app_delegate->showTut(1);
}

// Done is wired after the player is attached, so musicPlayer_ is set here. The wired action holds
// a shared pointer for the whole call, so the members stay valid below even if the dismissal drops
// the presenter's reference.
void MusicViewController::dismissController()
{
    auto* application = ui::Application::sharedApplication();
    if (application)
        application->setStatusBarHidden(false, false);
    remoteControlEvents_ = false;
    (void)resignFirstResponder();
    clearVisualizerSource();
    musicPlayer_->stop();
    if (updateTimer_) {
        updateTimer_->invalidate();
        // Cleared as well as invalidated, so the destructor does not invalidate it a second time.
        updateTimer_ = nullptr;
    }
    dismissViewControllerAnimated(true);
    // Off the Pad, the views beneath are laid out again after the status bar has been brought back
    // and the dismissal requested. Either controller may be null.
    if (ui::currentIdiom() != ui::UserInterfaceIdiom::Pad && app_delegate) {
        if (auto* split = app_delegate->splitViewController())
            split->layoutSubviews();
        if (auto detail = app_delegate->detailViewController())
            detail->configureView();
    }
}
