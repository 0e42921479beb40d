// Where a playback stood is kept in Files.dict however it ends: the movie screen's Done, Next and
// Previous in grid mode, the end of the file, the lock and the window closing; and an end before
// the resumed picture showed keeps the earlier record. The real application with its grid, movie
// screen, engine and records, headless, on the toolkit's and the engine's clocks, which move only
// when the test moves them.

#include "library/DetailViewController.h"
#include "library/N4File.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Button.h"
#include "player/engine/EngineGlobals.h"
#include "player/engine/PlayerCommands.h"
#include "player/ui/ControlUIView.h"
#include "player/ui/RootLayerView.h"
#include "player/ui/ZVMovieViewController.h"
#include "shell/PathTable.h"
#include "shell/Settings.h"
#include "tests/support/EngineClock.h"
#include "tests/support/LibraryApp.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

namespace {

using testsupport::UiHarness;
namespace fs = std::filesystem;

// Five pictures a second for 30 s, without sound: the position is the engine's clock.
constexpr int kRate = 5;
constexpr int kClipSeconds = 30;
// A picture's duration and a microsecond: the engine's times are never a rounding short.
constexpr int64_t kPictureStep = 1'000'000 / kRate + 1;
constexpr int kStopAt = 8;
constexpr double kWait = UiHarness::kLoadedMachineSeconds;

std::string clip()
{
    return testsupport::generatedMedia("records-30.mkv",
        "-f lavfi -i testsrc=s=160x120:r=" + std::to_string(kRate) + ":d=" + std::to_string(kClipSeconds)
            + " -c:v libx264 -pix_fmt yuv420p -g " + std::to_string(kRate));
}

// Whether the running playback still waits for the picture of its start or of a seek to be seen.
bool pictureAwaited()
{
    std::lock_guard lock(player_lock());
    VideoState* is = current_video_state;
    return is && is->awaiting_picture;
}

// The application with the clip in a private folder (unlocked), shown in the grid.
struct Player {
    explicit Player(const std::string& media)
        : harness(testsupport::onStoppedClock(testsupport::libraryAppOptions(ui::UserInterfaceIdiom::Pad, [&] {
            foundation::UserDefaults::standardUserDefaults().setBool(kPGEnbled, false);
            foundation::UserDefaults::standardUserDefaults().setBool(kPlayFromBeginningEnabled, false);
            fs::create_directories(std::string(media_dir) + "/PG");
            fs::copy_file(media, std::string(media_dir) + "/PG/clip.mkv");
        })))
    {
        detail = dynamic_cast<DetailViewController*>(detail_screen);
        path = detail->upnpPath() + "/PG/clip.mkv";
    }
    void showFolder()
    {
        detail->folderChanged(N4File("PG", detail->upnpPath()));
        harness.settle();
    }
    // A double tap on the clip's cell, as the user opens it (with its resume point).
    void openFromTheGrid()
    {
        for (const auto& node : detail->assetCollectionView()->nodes())
            if (node->asset()->filename() == "clip.mkv")
                node->rootView()->doubleTap();
    }
    DisplayLayer& display() { return *detail->rootView()->dispLayer(); }
    ControlUIView& bar()
    {
        return *dynamic_cast<ZVMovieViewController&>(*detail->presentedViewController()).controlUI();
    }
    // The first picture is on screen and the engine knows it: its clock runs from there.
    bool showing()
    {
        return harness.settleUntil(
            [&] {
                return player_ui_state == kPlayerUIPlaying && detail->rootView() && display().picturesShown() > 0
                    && !pictureAwaited();
            },
            kWait);
    }
    // Moves the engine's clock on picture by picture, each one shown before the next step.
    bool playFor(int seconds)
    {
        for (int n = 0; n < seconds * kRate; n++) {
            const int shown = display().picturesShown();
            engineClock.advance(kPictureStep);
            if (!harness.runUntil([&] { return display().picturesShown() > shown; }, kWait))
                return false;
        }
        return true;
    }
    void tap(const ui::View& view)
    {
        ui::Rect r = view.frameInWindow();
        harness.tap({ r.midX(), r.midY() });
    }
    bool over()
    {
        return harness.settleUntil(
            [&] { return !detail->coreControl()->isPlaying() && !detail->presentedViewController(); }, kWait);
    }
    // The clip's record as Files.dict on disk holds it; Files.dict must be a list of records.
    std::optional<foundation::Dictionary> record()
    {
        std::optional<foundation::Value> records
            = foundation::PropertyList::readFile(detail->savePath() + "/Files.dict");
        EXPECT_TRUE(records && records->array()) << "Files.dict is not a list";
        if (!records || !records->array())
            return std::nullopt;
        std::optional<foundation::Dictionary> found;
        for (const auto& r : *records->array()) {
            EXPECT_TRUE(r.dictionary()) << "Files.dict holds something that is not a record";
            if (r.dictionary() && r["path"].stringValue() == path) {
                EXPECT_FALSE(found) << "two records of one file";
                found = *r.dictionary();
            }
        }
        return found;
    }

    testsupport::EngineClock engineClock;
    UiHarness harness;
    DetailViewController* detail = nullptr;
    std::string path;
};

TEST(PlaybackRecordsTest, EveryWayAPlaybackEndsKeepsWhereItStood)
{
    const std::string media = clip();
    ASSERT_FALSE(media.empty());
    struct Case {
        const char* what;
        std::function<void(Player&)> end;
        int position; // kept in the record
        bool terminates; // the application ends with the playback
    };
    const Case cases[] = {
        { "Done", [](Player& p) { p.tap(*p.bar().stopButton()); }, kStopAt, false },
        { "Next in grid mode", [](Player& p) { p.tap(*p.bar().nextEPButton()); }, kStopAt, false },
        { "Previous in grid mode", [](Player& p) { p.tap(*p.bar().prevEPButton()); }, kStopAt, false },
        { "the end of the file",
            [](Player& p) {
                p.harness.runUntil(
                    [&] {
                        p.engineClock.advance(kPictureStep);
                        return !p.detail->coreControl()->isPlaying();
                    },
                    kWait);
            },
            kClipSeconds, false },
        { "the lock", [](Player&) { set_private_folder_locked(true); }, kStopAt, false },
        { "the window closing",
            [](Player& p) { testsupport::sendWindowEvent(p.harness.window().windowID(), SDL_WINDOWEVENT_CLOSE); },
            kStopAt, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Player player(media);
        player.showFolder();
        player.openFromTheGrid();
        ASSERT_TRUE(player.showing()) << "the clip does not play";
        ASSERT_TRUE(player.playFor(kStopAt));
        ASSERT_EQ(cmd_position(), kStopAt);
        ASSERT_FALSE(player.record()) << "nothing is stored while it plays";

        c.end(player);
        if (c.terminates)
            EXPECT_TRUE(player.harness.application().isTerminated());
        else
            ASSERT_TRUE(player.over()) << "the movie screen did not close";
        EXPECT_FALSE(player.detail->coreControl()->isPlaying());

        std::optional<foundation::Dictionary> record = player.record();
        ASSERT_TRUE(record) << "no record of the clip";
        EXPECT_EQ(record->at("pos").integerValue(), c.position);
        EXPECT_EQ(record->at("dur").integerValue(), kClipSeconds);
        EXPECT_EQ(record->at("vcodec").stringValue(), "H264 160x120 ");
        EXPECT_TRUE(fs::is_regular_file(record->at("thumb").stringValue())) << "no thumbnail of where it stood";
    }
}

// The application ends right after the clip opened at its resume point, whether or not the
// resumed picture showed by then: the record keeps the resume place, never the start.
TEST(PlaybackRecordsTest, AnEndRightAfterAResumedOpenKeepsTheResumePlace)
{
    const std::string media = clip();
    ASSERT_FALSE(media.empty());
    constexpr int kEarlier = 20;
    Player player(media);
    player.detail->setLastPlayedPath(player.path);
    player.detail->writeSnapshotToFileImg(
        { { "acodec", "" }, { "vcodec", "H264 160x120 " }, { "dur", kClipSeconds }, { "pos", kEarlier } }, nullptr);
    player.showFolder();
    player.openFromTheGrid();
    ASSERT_TRUE(player.detail->coreControl()->isPlaying());
    player.harness.application().terminate();
    EXPECT_FALSE(player.detail->coreControl()->isPlaying());

    std::optional<foundation::Dictionary> record = player.record();
    ASSERT_TRUE(record);
    // The resume goes by whole percent of the duration, which may land up to a second short.
    EXPECT_NEAR(record->at("pos").integerValue(), kEarlier, 1);
    EXPECT_EQ(record->at("dur").integerValue(), kClipSeconds);
}

} // namespace
