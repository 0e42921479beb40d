// The movie player screen inside the real application with its detail screen, headless, on
// ffmpeg-made H.264/AAC movies: where playback starts, the pictures in the window, the record
// and thumbnail handed over at the finish, an unplayable file, and a stream from a loopback
// HTTP server.

#include "library/DetailViewController.h"
#include "library/LibraryLayouts.h"
#include "library/Mp4PlayerController.h"
#include "platform/foundation/SystemLog.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/media/MoviePlayerControls.h"
#include "platform/ui/AlertView.h"
#include "shell/PathTable.h"
#include "shell/Settings.h"
#include "shell/app.h"
#include "tests/platform/media/MovieClips.h"
#include "tests/support/UiHarness.h"

#include <SDL2/SDL.h>

#include <httplib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <thread>

namespace {

using foundation::Dictionary;
using testsupport::UiHarness;
namespace fs = std::filesystem;

// Pictures of a playing movie arrive within this many seconds on a busy machine.
constexpr double kStartTimeout = 15;

// The detail screen, counting the calls this screen makes into it at the finish.
class RecordingDetail : public DetailViewController, public Mp4PlaybackHost {
public:
    void playStopped() override
    {
        ++stops;
        configuresAtStop = configures;
    }
    void configureView() override
    {
        ++configures;
        DetailViewController::configureView();
    }
    int stops = 0;
    int configures = 0;
    int configuresAtStop = 0;
};

// The application, launched headless with the recording detail screen.
struct App {
    // `stoppedClock`: the toolkit's clock moves only when the test moves it.
    explicit App(ui::UserInterfaceIdiom idiom = ui::UserInterfaceIdiom::Pad, bool stoppedClock = false)
        : harness([idiom, stoppedClock] {
            UiHarness::Options options;
            options.idiom = idiom;
            options.manualClock = stoppedClock;
            options.applicationClass = "app";
            options.beforeLaunch = [] {
                ASSERT_TRUE(fill_path_table());
                create_layout_folders();
                foundation::UserDefaults::standardUserDefaults().setBool("showtoast1", true);
                register_app_class();
                register_library_layouts();
                ui::registerLayout("DetailView", [] { return std::make_shared<RecordingDetail>(); });
            };
            return options;
        }())
    {
        movieclips::setUpGStreamer();
        detail = dynamic_cast<RecordingDetail*>(detail_screen);
    }

    // A copy of a movie in the media folder.
    std::string inMedia(const std::string& fixture, const std::string& name)
    {
        std::string path = std::string(media_dir) + "/" + name;
        fs::copy_file(fixture, path, fs::copy_options::overwrite_existing);
        return path;
    }

    // Presents the screen as the detail screen does and waits for pictures.
    std::shared_ptr<Mp4PlayerController> play(const std::string& url, int startAt, bool waitForPictures = true)
    {
        detail->setLastPlayedPath(url);
        auto screen = std::make_shared<Mp4PlayerController>(url, startAt);
        detail->presentViewController(screen, false);
        if (!waitForPictures)
            return screen;
        EXPECT_TRUE(
            harness.runUntil([&] { return movieclips::showsPicturesPlaying(screen->movieControl()); }, kStartTimeout));
        return screen;
    }

    void tapDone(Mp4PlayerController& screen)
    {
        // The main loop serves window events only when its queue is empty, and a playing movie
        // keeps it busy redrawing on a loaded machine: the tap goes to a paused movie.
        screen.movieControl()->pause();
        harness.runUntil(
            [&] { return screen.movieControl()->playbackState() == media::MoviePlaybackState::paused; }, kStartTimeout);
        // Where the button is once the status bar's fade has ended.
        harness.settle();
        ui::Rect done = screen.movieControl()->doneButton()->frameInWindow();
        harness.tap({ done.origin.x + done.size.width / 2, done.origin.y + done.size.height / 2 });
    }

    bool closed(double timeout = kStartTimeout)
    {
        return harness.settleUntil([&] { return !detail->presentedViewController() && detail->stops > 0; }, timeout);
    }

    UiHarness::Pixel centre()
    {
        ui::Rect b = harness.window().bounds();
        return harness.pixel(static_cast<int>(b.size.width / 2), static_cast<int>(b.size.height / 2));
    }

    // The detail screen's record of `path`, or null.
    const Dictionary* record(const std::string& path)
    {
        for (auto& r : detail->getFileInfo())
            if (r["path"].stringValue() == path)
                return r.dictionary();
        return nullptr;
    }

    UiHarness harness;
    RecordingDetail* detail = nullptr;
};

bool isRed(const UiHarness::Pixel& p)
{
    return p.r > 200 && p.g < 50 && p.b < 50;
}
bool isBlue(const UiHarness::Pixel& p)
{
    return p.b > 200 && p.r < 50 && p.g < 50;
}

TEST(Mp4PlayerControllerTest, StartsAtTheResumeTimeUnlessSetToPlayFromTheBeginning)
{
    std::string clip = movieclips::redBlueMp4();
    ASSERT_FALSE(clip.empty());
    struct Case {
        int startAt;
        bool fromBeginning;
        double initialTime; // what the screen sets on the player
        bool blue; // the pictures turn blue at 30 s
    };
    const Case cases[] = {
        { 40, false, 40, true },
        { 40, true, 0, false },
        { 0, false, 0, false },
    };
    App app;
    ASSERT_TRUE(app.detail);
    std::string path = app.inMedia(clip, "resume.mp4");
    std::vector<std::string> log;
    foundation::setSystemLogSink([&](const std::string& line) { log.push_back(line); });
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.startAt << (c.fromBeginning ? " from the beginning" : ""));
        foundation::UserDefaults::standardUserDefaults().setBool(kPlayFromBeginningEnabled, c.fromBeginning);
        int stops = app.detail->stops;
        auto screen = app.play(path, c.startAt);
        ASSERT_TRUE(screen->movieControl());
        EXPECT_EQ(screen->movieControl()->initialPlaybackTime(), c.initialTime);
        EXPECT_EQ(screen->movieControl()->movieSourceType(), media::MovieSourceType::unknown);
        double t = screen->movieControl()->currentPlaybackTime();
        EXPECT_GE(t, c.initialTime);
        EXPECT_LT(t, c.initialTime + 5);
        auto p = app.centre();
        EXPECT_TRUE(c.blue ? isBlue(p) : isRed(p)) << p.r << "," << p.g << "," << p.b;
        EXPECT_TRUE(ui::Application::sharedApplication()->isStatusBarHidden());
        app.tapDone(*screen);
        ASSERT_TRUE(app.harness.runUntil([&] { return app.detail->stops > stops; }, kStartTimeout));
        ASSERT_TRUE(app.closed());
    }
    foundation::setSystemLogSink({});
    EXPECT_EQ(std::count(log.begin(), log.end(), "no setAllowsAirPlay"), 3);
}

TEST(Mp4PlayerControllerTest, DoneHandsOverTheRecordInWholeSecondsAndClosesWithoutRelayoutOnTheTablet)
{
    std::string clip = movieclips::redBlueMp4();
    ASSERT_FALSE(clip.empty());
    App app;
    ASSERT_TRUE(app.detail);
    std::string path = app.inMedia(clip, "done.mp4");
    auto screen = app.play(path, 0);
    auto* player = screen->movieControl();
    ASSERT_TRUE(player);
    player->pause();
    player->setCurrentPlaybackTime(12.7);
    ASSERT_TRUE(
        app.harness.runUntil([&] { return std::abs(player->currentPlaybackTime() - 12.7) < 0.05; }, kStartTimeout));
    // What the seek still posts comes from the pipeline's thread, on real time: the shortest wait
    // that lets it land before the layouts are counted.
    app.harness.runFor(0.3);
    int configures = app.detail->configures;
    app.tapDone(*screen);
    ASSERT_TRUE(app.closed());

    const Dictionary* r = app.record(path);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->at("vcodec").stringValue(), "H.264 320x240");
    EXPECT_EQ(r->at("acodec").stringValue(), "AAC");
    EXPECT_EQ(r->at("dur").integerValue(), 60);
    EXPECT_EQ(r->at("pos").integerValue(), 12);
    auto thumb = gfx::Image::fromFile(r->at("thumb").stringValue());
    ASSERT_TRUE(thumb);
    gfx::Color c = thumb->pixelAt(thumb->pixelWidth() / 2, thumb->pixelHeight() / 2);
    EXPECT_GT(c.red, 0.8f);
    EXPECT_LT(c.blue, 0.2f);

    EXPECT_EQ(app.detail->stops, 1);
    EXPECT_EQ(app.detail->configures, configures) << "the tablet lays nothing out again";
    EXPECT_FALSE(ui::Application::sharedApplication()->isStatusBarHidden());
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
}

TEST(Mp4PlayerControllerTest, EndOfTheMovieHandsOverTheLastPictureAndLaysOutAgainOnThePhone)
{
    std::string clip = movieclips::shortMov();
    ASSERT_FALSE(clip.empty());
    App app(ui::UserInterfaceIdiom::Phone);
    ASSERT_TRUE(app.detail);
    std::string path = app.inMedia(clip, "short.mov");
    auto screen = app.play(path, 0, false);
    ASSERT_TRUE(app.closed());
    EXPECT_EQ(app.detail->stops, 1);
    EXPECT_GT(app.detail->configures, app.detail->configuresAtStop) << "configureView follows playStopped";

    const Dictionary* r = app.record(path);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->at("vcodec").stringValue(), "H.264 320x240");
    EXPECT_EQ(r->at("dur").integerValue(), 2);
    EXPECT_EQ(r->at("pos").integerValue(), 2);
    auto thumb = gfx::Image::fromFile(r->at("thumb").stringValue());
    ASSERT_TRUE(thumb);
    EXPECT_GT(thumb->pixelAt(thumb->pixelWidth() / 2, thumb->pixelHeight() / 2).blue, 0.8f);
}

TEST(Mp4PlayerControllerTest, AMovieWatchedToTheEndStartsAgainWithItsControls)
{
    std::string clip = movieclips::shortMov();
    ASSERT_FALSE(clip.empty());
    App app;
    ASSERT_TRUE(app.detail);
    foundation::UserDefaults::standardUserDefaults().setBool(kPlayFromBeginningEnabled, false);
    std::string path = app.inMedia(clip, "again.mov");
    // The record of a playback that ran to the end: its position is its duration.
    auto first = app.play(path, 0, false);
    ASSERT_TRUE(app.closed());
    const Dictionary* r = app.record(path);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->at("pos").integerValue(), r->at("dur").integerValue());

    // Played again from there, it starts from the beginning with its controls, and stays.
    auto again = app.play(path, int(r->at("pos").integerValue()));
    auto* player = again->movieControl();
    ASSERT_TRUE(player);
    EXPECT_LT(player->currentPlaybackTime(), 1);
    EXPECT_TRUE(isRed(app.centre()));
    ASSERT_TRUE(player->controls());
    EXPECT_TRUE(player->controls()->isShown());
    EXPECT_FALSE(player->doneButton()->isHidden());
    app.tapDone(*again);
    ASSERT_TRUE(app.closed());
    EXPECT_EQ(app.detail->stops, 2);
    r = app.record(path);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->at("vcodec").stringValue(), "H.264 320x240");
    EXPECT_LT(r->at("pos").integerValue(), 2);
}

TEST(Mp4PlayerControllerTest, UnplayableFileKeepsTheEarlierRecordAndTellsTheUser)
{
    std::string clip = movieclips::truncatedMp4();
    ASSERT_FALSE(clip.empty());
    App app(ui::UserInterfaceIdiom::Pad, true);
    ASSERT_TRUE(app.detail);
    std::string path = app.inMedia(clip, "broken.mp4");
    // A stop recorded when the file was still whole.
    app.detail->setLastPlayedPath(path);
    app.detail->writeSnapshotToFileImg(
        Dictionary { { "vcodec", "H.264 320x240" }, { "acodec", "AAC" }, { "dur", 60 }, { "pos", 30 } }, nullptr);

    auto screen = app.play(path, 30, false);
    // The player may never hear of the cut-off index: the open limit ends it then.
    app.harness.advance(media::MoviePlayerController::kOpenTimeLimit);
    ASSERT_TRUE(app.closed());
    EXPECT_EQ(app.detail->stops, 1);
    const Dictionary* r = app.record(path);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->at("pos").integerValue(), 30);
    EXPECT_EQ(r->at("dur").integerValue(), 60);
    auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->message(), kMp4UnplayableMessage);
}

// The lock closing the movie, or the application ending under it, keeps where it stood as the
// Done button does; before the movie opened there is no place yet, and the earlier record stays.
TEST(Mp4PlayerControllerTest, TheLockAndTheApplicationsEndKeepWhereTheMovieStood)
{
    std::string clip = movieclips::redBlueMp4();
    ASSERT_FALSE(clip.empty());
    constexpr int kEarlier = 40;
    struct Case {
        const char* what;
        bool opened; // the movie shows its pictures at 12.7 s when it is closed
        std::function<void(App&)> end;
        int position; // kept in the record
    };
    const Case cases[] = {
        { "the lock", true, [](App&) { set_private_folder_locked(true); }, 12 },
        { "the window closing", true,
            [](App& app) { testsupport::sendWindowEvent(app.harness.window().windowID(), SDL_WINDOWEVENT_CLOSE); },
            12 },
        { "the lock while the movie opens", false, [](App&) { set_private_folder_locked(true); }, kEarlier },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        App app;
        ASSERT_TRUE(app.detail);
        auto& defaults = foundation::UserDefaults::standardUserDefaults();
        defaults.setBool(kPGEnbled, false);
        defaults.setBool(kPlayMp4Enabled, true);
        defaults.setBool(kPlayFromBeginningEnabled, false);
        fs::create_directories(std::string(media_dir) + "/PG");
        std::string path = app.inMedia(clip, "PG/movie.mp4");
        app.detail->setLastPlayedPath(path);
        app.detail->writeSnapshotToFileImg(
            Dictionary { { "vcodec", "H.264 320x240" }, { "acodec", "AAC" }, { "dur", 60 }, { "pos", kEarlier } },
            nullptr);

        app.detail->playVideoFromFrom2(path, 0, c.opened ? 0 : kEarlier);
        auto* screen = dynamic_cast<Mp4PlayerController*>(app.detail->presentedViewController());
        ASSERT_TRUE(screen);
        if (c.opened) {
            auto* player = screen->movieControl();
            ASSERT_TRUE(app.harness.runUntil([&] { return player->displayedFrameCount() > 0; }, kStartTimeout));
            player->pause();
            player->setCurrentPlaybackTime(12.7);
            ASSERT_TRUE(app.harness.runUntil(
                [&] { return std::abs(player->currentPlaybackTime() - 12.7) < 0.05; }, kStartTimeout));
        }
        c.end(app);
        EXPECT_EQ(app.detail->presentedViewController(), nullptr) << "closed at once";
        EXPECT_EQ(app.detail->stops, 1);
        const Dictionary* r = app.record(path);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->at("pos").integerValue(), c.position);
        EXPECT_EQ(r->at("dur").integerValue(), 60);
        set_private_folder_locked(false);
    }
}

TEST(Mp4PlayerControllerTest, StreamFromALoopbackHttpServerPlaysFromTheResumeTime)
{
    std::string clip = movieclips::redBlueMp4();
    ASSERT_FALSE(clip.empty());
    testsupport::TempDir served;
    fs::copy_file(clip, served / "clip.mp4");
    httplib::Server server;
    ASSERT_TRUE(server.set_mount_point("/", served.path())) << "the HTTP server cannot serve the folder";
    // Bound and listening from here: connections wait in its backlog until it accepts them.
    int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0) << "no loopback port for the HTTP server";
    std::thread serving([&] { server.listen_after_bind(); });

    App app;
    ASSERT_TRUE(app.detail);
    std::string url = "http://127.0.0.1:" + std::to_string(port) + "/clip.mp4";
    foundation::UserDefaults::standardUserDefaults().setBool(kPlayFromBeginningEnabled, false);
    auto screen = app.play(url, 31);
    auto* player = screen->movieControl();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->movieSourceType(), media::MovieSourceType::streaming);
    EXPECT_EQ(player->contentURL(), url);
    double t = player->currentPlaybackTime();
    EXPECT_GE(t, 31);
    auto p = app.centre();
    EXPECT_TRUE(isBlue(p)) << p.r << "," << p.g << "," << p.b;
    EXPECT_TRUE(app.harness.runUntil([&] { return player->currentPlaybackTime() > t + 0.3; }, kStartTimeout));
    app.tapDone(*screen);
    EXPECT_TRUE(app.closed());
    EXPECT_EQ(app.detail->stops, 1);
    EXPECT_FALSE(app.record(url)) << "streams keep no record";

    screen.reset();
    server.stop();
    serving.join();
}

} // namespace
