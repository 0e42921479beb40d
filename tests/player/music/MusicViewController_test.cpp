// The music screen over the real music player: a library of ffmpeg-made songs, sound into a
// fakesink, the screen driven headless through its controls and the system's events.

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SystemLog.h"
#include "platform/media/AudioSession.h"
#include "platform/ui/Application.h"
#include "player/music/EAGLView3.h"
#include "player/music/MusicScreen.h"
#include "player/music/MusicViewController.h"
#include "shell/AppGlobals.h"
#include "shell/PathTable.h"
#include "tests/player/music/MusicFixtures.h"
#include "tests/support/UiHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

using media::MusicPlaybackState;

// What the player does on its own thread, in real time: a generous limit, returned from as soon
// as it has happened.
constexpr double kPlayLimit = 60;
// The first song's length: 26:00; the others last 25:00.
const double kFirstSongSeconds = musicfixtures::kSongs[0].lasting.seconds;

// Fixture for the music screen on two clocks: the interface's timers move only when the harness
// advances them, while the player runs in real time. Waits for playback therefore use
// advanceUntil, which serves both. SetUp prepares the folder and a presenting controller; a test
// then calls open() before it uses player() or the other helpers, since these go through the
// screen.
class MusicScreenTest : public ::testing::Test {
protected:
    explicit MusicScreenTest(ui::UserInterfaceIdiom idiom = ui::UserInterfaceIdiom::Pad)
        : harness(testsupport::UiHarness::Options { .idiom = idiom, .manualClock = true })
    {
    }

    void SetUp() override
    {
        std::snprintf(visualizer_dir, sizeof visualizer_dir, "%s", testsupport::bundleDir().c_str());
        // The sink is chosen before a test opens the screen, so the player sends its sound to the
        // fakesink.
        musicfixtures::setUpGStreamer();
        // The first song still plays when the checks come, however slow the set-up.
        musicfixtures::fillMusicFolder(library.path(), true, musicfixtures::SongLength::lasting);
        // fillMusicFolder returns no result; it leaves early, before setting the music folder,
        // when a file could not be made. A recorded failure is what tells this here.
        if (HasFailure())
            GTEST_SKIP() << "the music files could not be made";
        presenter = std::make_shared<ui::ViewController>();
        harness.setRootViewController(presenter);
    }

    void TearDown() override
    {
        // There is no screen when SetUp skipped the test. The player is stopped here because the
        // library folder is a member and still exists at this point.
        if (screen)
            screen->musicPlayer().stop();
    }

    // Opens the screen and waits for the library query to finish.
    void open()
    {
        // The screen is kept in the fixture as a shared pointer, so tests can still inspect it and
        // its player after it has been dismissed.
        screen = show_music_screen(*presenter);
        ASSERT_NE(screen, nullptr);
        harness.settle();
        ASSERT_TRUE(harness.runUntil([&] { return screen->libraryQueryFinished(); }, 10));
    }

    media::MusicPlayerController& player() { return screen->musicPlayer(); }

    std::string nowPlayingFile()
    {
        auto item = player().nowPlayingItem();
        // Takes what follows the last slash, so "/music/01-alpha.mp3" gives "01-alpha.mp3".
        // Without a slash, npos + 1 wraps to 0 and the whole path is returned. No item gives an
        // empty string.
        return item ? item->path.substr(item->path.rfind('/') + 1) : "";
    }

    void tapCentreOf(ui::View& v)
    {
        // The tap needs window coordinates, so the view's own frame would not do. An origin of 100
        // and a width of 40 give x = 120.
        const ui::Rect r = v.frameInWindow();
        harness.tap(ui::Point { r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2 });
    }

    // True once the time label has left "0:00" and the playing flag is set. Tests that compare a
    // later time text call this first, so that a stopped display differs from one that never
    // started.
    bool timeRuns()
    {
        return harness.advanceUntil(
            [&] { return screen->time()->text() != "0:00" && music_playing_flag == 1; }, kPlayLimit);
    }

    // Members are destroyed in reverse order: the screen goes first, then its presenter, the music
    // folder and last the harness they run in.
    testsupport::UiHarness harness;
    testsupport::TempDir library;
    std::shared_ptr<ui::ViewController> presenter;
    std::shared_ptr<MusicViewController> screen;
};

TEST_F(MusicScreenTest, OpensAndPlaysTheFirstSong)
{
    open();
    EXPECT_EQ(presenter->presentedViewController(), screen.get());
    EXPECT_FALSE(screen->activityIndicator()->isAnimating());
    ASSERT_TRUE(screen->musicCollections().has_value());
    // Four songs and the movie: the collection holds the movie too, though the screen does not
    // play it.
    EXPECT_EQ(screen->musicCollections()->count(), 5u);
    EXPECT_EQ(screen->index(), 0);
    EXPECT_EQ(nowPlayingFile(), "01-alpha.mp3");
    EXPECT_EQ(player().playbackState(), MusicPlaybackState::playing);
    EXPECT_EQ(player().shuffleMode(), media::MusicShuffleModeOff);
    EXPECT_EQ(player().repeatMode(), media::MusicRepeatModeNone);
    EXPECT_EQ(screen->playPauseImageName(), "pause.png");
    EXPECT_EQ(screen->titleLabel()->text(), "Alpha");
    EXPECT_EQ(screen->artistLabel()->text(), "Ann");
    EXPECT_EQ(screen->albumLabel()->text(), "First");
    EXPECT_EQ(screen->duration()->text(), "26:00");
    // The length was 26 * 60 = 1560 s when the file was made; the tolerance allows for a small
    // difference in the encoded file.
    EXPECT_NEAR(screen->seekSlider()->maximumValue(), kFirstSongSeconds, 0.15);
    EXPECT_FALSE(screen->seekSlider()->isContinuous());
    EXPECT_EQ(media::AudioSession::sharedInstance().category(), media::AudioSessionCategoryAmbient);
    EXPECT_EQ(ui::Application::sharedApplication()->statusBarStyle(), 1);
    EXPECT_TRUE(screen->isReceivingRemoteControlEvents());

    // Within the update interval the time runs and the visualiser hears music.
    ASSERT_TRUE(timeRuns());
    EXPECT_GT(screen->seekSlider()->value(), 0.0f);
    // The visualiser is null where its OpenGL context cannot be made. The rest of the screen must
    // work without it, so these checks are conditional.
    if (auto* vis = screen->glViewVis()) {
        EXPECT_EQ(vis->player(), music_player_marker);
        EXPECT_TRUE(vis->isAnimating());
        EXPECT_EQ(vis->animationInterval(), 0.1);
    }
}

TEST_F(MusicScreenTest, TheVisualiserMovesInTheWindowWhileTheMusicPlays)
{
    open();
    ASSERT_TRUE(timeRuns());
    EAGLView3* vis = screen->glViewVis();
    if (!vis)
        GTEST_SKIP() << "no OpenGL 3.3 context can be made here";
    // The window's own picture of the visualiser (reading it does not draw the window), on a grid.
    auto picture = [&] {
        // Samples one point in each 16 by 16 cell, starting at its middle (8, 24, 40 and so on),
        // and keeps the sum of the three colour components. A picture 96 pixels wide gives six
        // points a row.
        std::vector<float> grid;
        auto image = harness.window().pictureOfRect(vis->frameInWindow());
        // An empty grid means no picture yet. It has no lit points, and 0 > 0 is false, so the
        // first wait below goes on.
        if (!image)
            return grid;
        for (int y = 8; y < image->pixelHeight(); y += 16)
            for (int x = 8; x < image->pixelWidth(); x += 16) {
                gfx::Color c = image->pixelAt(x, y);
                grid.push_back(c.red + c.green + c.blue);
            }
        return grid;
    };
    auto lit = [](const std::vector<float>& grid) {
        return std::count_if(grid.begin(), grid.end(), [](float v) { return v > 0.3f; });
    };
    std::vector<float> first;
    ASSERT_TRUE(harness.advanceUntil(
        [&] {
            // The last picture taken by this wait stays in `first` as the reference for the next
            // one. With 100 points, at least 11 must be lit for the picture to count as drawn.
            first = picture();
            return lit(first) > long(first.size() / 10);
        },
        kPlayLimit))
        << "the window shows no visualiser";
    // Compares the sums exactly, so a change at a single sampled point is enough.
    EXPECT_TRUE(harness.advanceUntil([&] { return picture() != first; }, kPlayLimit)) << "the visualiser stands still";
}

TEST_F(MusicScreenTest, ThePlayButtonPausesAndResumes)
{
    open();
    // Playback must be under way first, so that the flag is 1 before the tap and the paused time
    // is not "0:00".
    ASSERT_TRUE(timeRuns());
    tapCentreOf(*screen->playPauseButton());
    EXPECT_EQ(player().playbackState(), MusicPlaybackState::paused);
    EXPECT_EQ(screen->playPauseImageName(), "play.png");
    EXPECT_EQ(music_playing_flag, 0);
    const std::string pausedAt = screen->time()->text();
    // Two intervals and one extra frame make sure the time update would have fallen due while the
    // player is paused.
    harness.advance(2 * MusicViewController::kUpdateInterval + testsupport::UiHarness::kFrameSeconds);
    EXPECT_EQ(music_playing_flag, 0) << "a time update while paused set the flag";
    EXPECT_EQ(screen->time()->text(), pausedAt);

    tapCentreOf(*screen->playPauseButton());
    EXPECT_EQ(player().playbackState(), MusicPlaybackState::playing);
    EXPECT_EQ(screen->playPauseImageName(), "pause.png");
    // Checked without advancing the clock: the button itself sets the flag, not the next time
    // update.
    EXPECT_EQ(music_playing_flag, 1);

    // A pause from outside the screen leaves the flag alone.
    player().pause();
    // Long enough for a time update to run, which must not clear the flag although the player is
    // paused.
    harness.advance(MusicViewController::kUpdateInterval + testsupport::UiHarness::kFrameSeconds);
    EXPECT_EQ(music_playing_flag, 1);
}

TEST_F(MusicScreenTest, TheVolumeControlSetsThePlayersLevel)
{
    open();
    ui::Slider& vol = *screen->vol();
    EXPECT_EQ(vol.value(), player().volume());
    // In window coordinates, as the drag needs them. The drag ends 40 points left of the slider,
    // so the value has to stop at the minimum instead of going below it.
    const ui::Rect r = vol.frameInWindow();
    // Dragged from the right end to the left end, then to the middle.
    harness.drag(ui::Point { r.origin.x + r.size.width - 4, r.origin.y + r.size.height / 2 },
        ui::Point { r.origin.x - 40, r.origin.y + r.size.height / 2 });
    EXPECT_EQ(vol.value(), 0.0f);
    EXPECT_EQ(player().volume(), 0.0f);
    // The value is set by code, so the control events that a finger would cause are sent by hand
    // to make the screen pass the level on.
    vol.setValue(0.4f);
    vol.sendActionsForControlEvents(ui::ControlEventValueChanged | ui::ControlEventTouchUpInside);
    EXPECT_FLOAT_EQ(player().volume(), 0.4f);
    EXPECT_EQ(player().playbackState(), MusicPlaybackState::playing);
}

TEST_F(MusicScreenTest, NextAndPreviousFollowTheScreensOwnIndex)
{
    open();
    // Keeps the screen's index and the player's item apart, since the two may differ: at the movie
    // the index is 4 while the player still holds the song of index 3.
    struct Step {
        void (MusicViewController::*action)();
        int index;
        const char* playing; // the system player's item afterwards
        MusicPlaybackState state;
        const char* title;
    };
    // The steps run in order on one screen, each starting from the index the last one left. The
    // first goes from 0 to 1, and the final one starts at 4, the last of five items.
    const Step steps[] = {
        { &MusicViewController::nextSong, 1, "02-beta.ogg", MusicPlaybackState::playing, "Beta" },
        { &MusicViewController::previousSong, 0, "01-alpha.mp3", MusicPlaybackState::playing, "Alpha" },
        { &MusicViewController::nextSong, 1, "02-beta.ogg", MusicPlaybackState::playing, "Beta" },
        { &MusicViewController::nextSong, 2, "03-gamma.flac", MusicPlaybackState::playing, "Gamma" },
        { &MusicViewController::nextSong, 3, "04-untagged.m4a", MusicPlaybackState::playing, "Unknown title" },
        // The movie is not an audio item: it is skipped silently and the player stays paused.
        { &MusicViewController::nextSong, 4, "04-untagged.m4a", MusicPlaybackState::paused, "Unknown title" },
        // Past the last: paused, back to 0, nothing started.
        { &MusicViewController::nextSong, 0, "04-untagged.m4a", MusicPlaybackState::paused, "Unknown title" },
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.index);
        (*screen.*s.action)();
        EXPECT_EQ(screen->index(), s.index);
        EXPECT_EQ(nowPlayingFile(), s.playing);
        EXPECT_EQ(player().playbackState(), s.state);
        EXPECT_EQ(screen->titleLabel()->text(), s.title);
    }
    // Still the texts of the untagged song, the last one started; the movie and the wrap to 0 did
    // not touch the labels.
    EXPECT_EQ(screen->artistLabel()->text(), "Unknown artist");
    EXPECT_EQ(screen->albumLabel()->text(), "Unknown album");
    // Running past the last item took the level source away, which also stopped the animation.
    if (auto* vis = screen->glViewVis()) {
        EXPECT_FALSE(vis->isAnimating());
        EXPECT_EQ(vis->player(), 0u);
    }
    // Play resumes the system player's item, not item 0, and the visualiser stays still.
    screen->playButtonPressed();
    EXPECT_EQ(player().playbackState(), MusicPlaybackState::playing);
    EXPECT_EQ(nowPlayingFile(), "04-untagged.m4a");
    if (auto* vis = screen->glViewVis())
        EXPECT_FALSE(vis->isAnimating());

    // Previous before the first also stops the visualiser and starts nothing.
    screen->previousSong();
    // The index was already 0 after the wrap, so going back stays at 0 instead of becoming -1, and
    // the song just resumed is paused.
    EXPECT_EQ(screen->index(), 0);
    EXPECT_EQ(player().playbackState(), MusicPlaybackState::paused);
}

TEST_F(MusicScreenTest, LabelsFollowThePlayerButTheDurationStays)
{
    open();
    // Near the first song's end, so the player moves on to the next by itself.
    screen->seekSlider()->setValue(static_cast<float>(kFirstSongSeconds - 0.3));
    // Called directly because setting the slider by code is not a user's move. It seeks the player
    // and updates the time label at once.
    screen->progressSliderMoved();
    // 1560 - 0.3 = 1559.7 s, shown as 25 minutes and 59 seconds with the fraction dropped.
    EXPECT_EQ(screen->time()->text(), "25:59");
    ASSERT_TRUE(harness.advanceUntil([&] { return nowPlayingFile() == "02-beta.ogg"; }, kPlayLimit));
    EXPECT_EQ(screen->titleLabel()->text(), "Beta");
    EXPECT_EQ(screen->artistLabel()->text(), "Bob");
    // The player moved on by itself, so the screen's own index, the duration and the slider's
    // range still belong to the first song. The next song is 25:00 long, which makes a changed
    // duration visible.
    EXPECT_EQ(screen->index(), 0);
    EXPECT_EQ(screen->duration()->text(), "26:00");
    EXPECT_NEAR(screen->seekSlider()->maximumValue(), kFirstSongSeconds, 0.15);
}

TEST_F(MusicScreenTest, RemoteControlEvents)
{
    open();
    struct Case {
        int subtype;
        MusicPlaybackState state;
        int index;
        const char* logged;
    };
    // The cases run in order on one screen, each state following from the one before. Playback
    // begins as playing, so the first toggle pauses, the pause event resumes and the play event
    // pauses again. Stop changes nothing, and the next track then starts playing from that pause.
    const Case cases[] = {
        { RemoteControlTogglePlayPause, MusicPlaybackState::paused, 0, "UIEventSubtypeRemoteControlTogglePlayPause" },
        { RemoteControlPause, MusicPlaybackState::playing, 0, "UIEventSubtypeRemoteControlPause" }, // a toggle
        { RemoteControlPlay, MusicPlaybackState::paused, 0, "UIEventSubtypeRemoteControlPlay" }, // a toggle
        { RemoteControlStop, MusicPlaybackState::paused, 0, "UIEventSubtypeRemoteControlStop" }, // nothing
        { RemoteControlNextTrack, MusicPlaybackState::playing, 1, "UIEventSubtypeRemoteControlNextTrack" },
        { RemoteControlPreviousTrack, MusicPlaybackState::playing, 0, "UIEventSubtypeRemoteControlPreviousTrack" },
        { 999, MusicPlaybackState::playing, 0, nullptr },
    };
    std::vector<std::string> log;
    // The sink writes into the local `log`, so it is replaced at the end of the test, before that
    // vector is gone.
    foundation::setSystemLogSink([&](const std::string& line) { log.push_back(line); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subtype);
        // Emptied for each event, so that log[0] is the general line of this event and log[1] the
        // line naming its kind.
        log.clear();
        screen->remoteControlReceivedWithEvent(
            RemoteControlEvent { RemoteControlEvent::kTypeRemoteControl, c.subtype });
        EXPECT_EQ(player().playbackState(), c.state);
        EXPECT_EQ(screen->index(), c.index);
        ASSERT_GE(log.size(), 1u);
        EXPECT_NE(log[0].find("UIEventTypeRemoteControl: 2 - " + std::to_string(c.subtype)), std::string::npos);
        // The unknown subtype 999 has no name to look for; it must still give the general line and
        // leave state and index as they were.
        if (c.logged) {
            ASSERT_EQ(log.size(), 2u);
            EXPECT_NE(log[1].find(c.logged), std::string::npos);
        }
    }
    foundation::setSystemLogSink({});
}

TEST_F(MusicScreenTest, PullingTheHeadphonesFreezesTheTimeDisplay)
{
    open();
    // The time has to be past "0:00" so that the frozen text is a real playing position.
    ASSERT_TRUE(timeRuns());
    auto& center = foundation::NotificationCenter::defaultCenter();
    // Another reason changes nothing.
    center.postNotification(AudioSessionRouteChangeNotification, nullptr, { { kAudioRouteChangeReasonKey, 1 } });
    EXPECT_NE(screen->updateTimer(), nullptr);
    center.postNotification(AudioSessionRouteChangeNotification, nullptr, { { kAudioRouteChangeReasonKey, 2 } });
    // The timer is gone, not just paused. The label changes through its updates, so the text stays
    // as it is while the player goes on.
    EXPECT_EQ(screen->updateTimer(), nullptr);
    EXPECT_EQ(screen->playPauseImageName(), "play.png");
    // The player itself goes on; the display stands still for good.
    EXPECT_EQ(player().playbackState(), MusicPlaybackState::playing);
    const std::string frozen = screen->time()->text();
    harness.advance(2 * MusicViewController::kUpdateInterval + testsupport::UiHarness::kFrameSeconds);
    EXPECT_EQ(screen->time()->text(), frozen);
}

TEST_F(MusicScreenTest, TheApplicationGoingToTheBackgroundQuietsTheVisualiser)
{
    open();
    auto& center = foundation::NotificationCenter::defaultCenter();
    center.postNotification(ApplicationWillResignActiveNotification);
    EXPECT_TRUE(screen->inBackground());
    // The screen's own state and the global flag are checked together: the visualiser reads only
    // the global to decide whether to draw.
    EXPECT_EQ(music_in_background, 1);
    center.postNotification(ApplicationWillEnterForegroundNotification);
    EXPECT_FALSE(screen->inBackground());
    EXPECT_EQ(music_in_background, 0);
}

TEST_F(MusicScreenTest, ThePickerReplacesTheQueue)
{
    open();
    screen->showMediaPicker();
    harness.settle();
    auto* picker = screen->mediaPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->prompt(), "Select songs to play");
    EXPECT_TRUE(picker->allowsPickingMultipleItems());
    // The picker offers the whole library, the movie included.
    ASSERT_EQ(picker->items().size(), 5u);

    // Done with nothing ticked keeps what plays.
    picker->done();
    harness.settle();
    EXPECT_EQ(screen->musicCollections()->count(), 5u);
    EXPECT_EQ(nowPlayingFile(), "01-alpha.mp3");

    // Moves the index to 1, so that the index of 0 expected after picking proves it was reset.
    screen->nextSong();
    screen->showMediaPicker();
    harness.settle();
    // Fetched again, since the picker from the first round has been closed.
    picker = screen->mediaPicker();
    // Rows count from 0 in library order. Row 2 is ticked before row 1, yet 02-beta.ogg of row 1
    // plays first: the new queue follows the library, not the order of ticking.
    picker->toggleRow(2);
    picker->toggleRow(1);
    picker->toggleRow(3);
    picker->toggleRow(3); // unticked again
    picker->done();
    harness.settle();
    EXPECT_EQ(screen->mediaPicker(), nullptr);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    EXPECT_EQ(screen->index(), 0);
    ASSERT_EQ(screen->musicCollections()->count(), 2u);
    EXPECT_EQ(nowPlayingFile(), "02-beta.ogg");
    EXPECT_EQ(screen->titleLabel()->text(), "Beta");
    // Starting a picked queue sets the duration anew, unlike the player moving on by itself.
    EXPECT_EQ(screen->duration()->text(), "25:00");

    // Cancelling must keep the picked queue of two, not bring back the five items of the library.
    screen->showMediaPicker();
    harness.settle();
    screen->mediaPicker()->cancel();
    harness.settle();
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    EXPECT_EQ(screen->musicCollections()->count(), 2u);
}

TEST_F(MusicScreenTest, ShuffleReordersTheQueueOnly)
{
    open();
    screen->nextSong();
    // A copy, not a reference, because the shuffle reorders the screen's collection and the old
    // order is needed for comparison.
    const auto before = screen->musicCollections()->items();
    std::set<media::MediaItemPtr> seen(before.begin(), before.end());
    bool reordered = false;
    // A shuffle may by chance give the old order again: five items have 120 orders. Up to ten
    // tries make a false failure very unlikely, and the loop ends at the first new order.
    for (int i = 0; i < 10 && !reordered; ++i) {
        screen->shuffleSong();
        const auto& after = screen->musicCollections()->items();
        // Sets ignore the order, so this checks that the same items are there after each shuffle.
        ASSERT_EQ(std::set<media::MediaItemPtr>(after.begin(), after.end()), seen);
        reordered = after != before;
    }
    EXPECT_TRUE(reordered) << "ten shuffles of five songs kept their order";
    // The index and the playing song stay, though position 1 of the shuffled queue may now hold
    // another item.
    EXPECT_EQ(screen->index(), 1);
    EXPECT_EQ(nowPlayingFile(), "02-beta.ogg");
}

TEST_F(MusicScreenTest, DoneStopsTheMusicAndCloses)
{
    open();
    ASSERT_TRUE(timeRuns());
    tapCentreOf(*screen->doneButton());
    harness.settle();
    EXPECT_EQ(presenter->presentedViewController(), nullptr);
    // The player is reached through the dismissed screen, which the fixture still holds.
    EXPECT_EQ(player().playbackState(), MusicPlaybackState::stopped);
    EXPECT_EQ(screen->updateTimer(), nullptr);
    EXPECT_FALSE(screen->isReceivingRemoteControlEvents());
    EXPECT_FALSE(ui::Application::sharedApplication()->isStatusBarHidden());
    if (screen->glViewVis()) {
        EXPECT_FALSE(screen->glViewVis()->isAnimating());
        // Stopping the animation also releases the projectM instance, so the global must be null
        // again.
        EXPECT_EQ(visualizer_engine, nullptr);
    }
    // The category stays ambient for the rest of the run.
    EXPECT_EQ(media::AudioSession::sharedInstance().category(), media::AudioSessionCategoryAmbient);
}

TEST_F(MusicScreenTest, AnEmptyLibraryStartsNothing)
{
    testsupport::TempDir empty;
    // Replaces the folder filled by SetUp. It has to come before open(), which starts the library
    // query.
    media::setMusicFolder(empty.path());
    open();
    // Finding nothing leaves the optional unset instead of holding an empty collection, so each
    // action below has to cope with having no queue.
    EXPECT_FALSE(screen->musicCollections().has_value());
    EXPECT_FALSE(screen->activityIndicator()->isAnimating());
    for (auto action : { &MusicViewController::playButtonPressed, &MusicViewController::nextSong,
             &MusicViewController::previousSong, &MusicViewController::progressSliderMoved })
        (*screen.*action)();
    // Lets a time update fall due, to show that nothing starts later either.
    harness.advance(MusicViewController::kUpdateInterval + testsupport::UiHarness::kFrameSeconds);
    EXPECT_EQ(player().playbackState(), MusicPlaybackState::stopped);
    EXPECT_EQ(player().nowPlayingItem(), nullptr);
    EXPECT_EQ(screen->time()->text(), "0:00");
    EXPECT_EQ(screen->index(), 0);
    // No observer was registered: the background flag is left alone.
    foundation::NotificationCenter::defaultCenter().postNotification(ApplicationWillResignActiveNotification);
    EXPECT_FALSE(screen->inBackground());
}

// Runs the same fixture with the phone idiom, which has to be given to the harness when it is
// constructed.
class MusicScreenPhoneTest : public MusicScreenTest {
protected:
    MusicScreenPhoneTest()
        : MusicScreenTest(ui::UserInterfaceIdiom::Phone)
    {
    }
};

TEST_F(MusicScreenPhoneTest, FillsTheLandscapeScreenWithACentredSquarePicture)
{
    // The globals hold the portrait size. The landscape view swaps them to 480 by 320, and the
    // square takes the shorter side, 320, leaving (480 - 320) / 2 = 80 on the left.
    screen_width = 320;
    screen_height = 480;
    // The frames the screen sets when its view loads (presenting it fits it to the window).
    screen = MusicViewController::initWithNibName();
    ASSERT_NE(screen, nullptr);
    // Asking for the view loads it, which sets the frames. The screen is not presented here, so
    // they are not yet fitted to the window.
    screen->view();
    EXPECT_TRUE(ui::Application::sharedApplication()->isStatusBarHidden());
    const ui::Rect frame = screen->view()->frame();
    EXPECT_EQ(frame.size.width, 480);
    EXPECT_EQ(frame.size.height, 320);
    const ui::Rect square = screen->glview()->frame();
    EXPECT_EQ(square.origin.x, 80);
    EXPECT_EQ(square.origin.y, 0);
    EXPECT_EQ(square.size.width, 320);
    EXPECT_EQ(square.size.height, 320);
    // The drawing buffer follows the square's side but is capped at kMaximumRenderSize.
    if (auto* vis = screen->glViewVis())
        EXPECT_EQ(vis->backingHeight(), std::min(320, EAGLView3::kMaximumRenderSize));
    EXPECT_FALSE(screen->shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation::portrait));
    EXPECT_TRUE(screen->shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation::landscapeRight));
}

} // namespace
