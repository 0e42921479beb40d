// The application delegate's launch, activation and resignation, driven headless in a
// temporary container with recording panes and hooks.

#include "platform/foundation/Container.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/security/Keychain.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "shell/KeychainNotice.h"
#include "shell/LifecycleHooks.h"
#include "shell/PathTable.h"
#include "shell/SavedList.h"
#include "shell/app.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiHarness.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Runs the application inside the test process and reads its life cycle from one shared list. The
// recording panes and the hook functions below each append a word to `calls`, so the order of the
// entries is the order in which launch, resignation and termination reached them. The fixture
// prepares a temporary container and registers the panes, a test starts the application with
// launch(), and TearDown shuts it down. After launch the tests switch activity directly or send
// SDL window events, then compare the list, the globals and the files on disk.
std::vector<std::string> calls;

class RecordingMaster : public MasterPane {
public:
    RecordingMaster()
    {
        // The entry depends on whether the globals were set when the pane was built, so a launch
        // that creates its panes first shows up in the list as "created early".
        calls.push_back(app_delegate && screen_width > 0 ? "master created after globals" : "master created early");
    }
    void setDetailViewController(DetailPane*) override { calls.push_back("master.setDetailViewController"); }
    void setSplitController(MGSplitViewController*) override { calls.push_back("master.setSplitController"); }
    void refreshUPnP2() override { calls.push_back("refreshUPnP2"); }
};

class RecordingDetail : public DetailPane {
public:
    RecordingDetail() { calls.push_back(app_delegate ? "detail created after globals" : "detail created early"); }
    void setSplitController(MGSplitViewController*) override { calls.push_back("detail.setSplitController"); }
    void willBeInactive() override { calls.push_back("willBeInactive"); }
    void willTerminate() override { calls.push_back("willTerminate"); }
    // Leaves no entry, so the exact lists below say nothing about when it runs.
    void configureView() override { }
};

} // namespace

// The hooks stand outside the unnamed namespace because the application's code can only link to
// functions with external linkage.
int cmd_stop()
{
    calls.push_back("cmd_stop");
    return 0;
}
void stop_playback_and_wait()
{
    calls.push_back("stop_playback_and_wait");
}
void start_upnp_thread()
{
    calls.push_back("start_upnp_thread");
}
void upnp_request_stop()
{
    calls.push_back("upnp_request_stop");
}
void smb_browser_pop_on_resign()
{
    calls.push_back("smb_browser_pop_on_resign");
}

class AppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The list is global and outlives each fixture, so entries of an earlier test would
        // otherwise break the exact comparisons.
        calls.clear();
        // The environment has to be in place before launch, since SDL picks its video driver when
        // video starts; "offscreen" needs no display.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
        setenv("LANGUAGE", "fr", 1);
        setenv("ZV_BUNDLE_DIR", testsupport::bundleDir().c_str(), 1);
        args = { "zvplayer", "--home", home.path() };
        // `argv` points into the strings of `args`, so it is filled only once `args` is complete:
        // growing the vector later could move the strings and leave the pointers dangling.
        for (auto& a : args)
            argv.push_back(a.data());
        foundation::Container::initialize(static_cast<int>(argv.size()), argv.data());
        // The path table is filled here and not left to launch, because tests write to paths such
        // as bookmark_file_path before they launch. A fatal failure here keeps the test body from
        // running.
        ASSERT_TRUE(fill_path_table());
        create_layout_folders();
        register_app_class();
        ui::registerLayout("MasterView", [] { return std::make_shared<RecordingMaster>(); });
        ui::registerLayout("DetailView", [] { return std::make_shared<RecordingDetail>(); });
    }

    void TearDown() override { ui::shutdownApplication(); }

    // Kept apart from SetUp so that a test can first put files into the container.
    ui::Application& launch()
    {
        return ui::launchApplication(static_cast<int>(argv.size()), argv.data(), "app", "app");
    }

    size_t count(const std::string& call) { return std::count(calls.begin(), calls.end(), call); }

    testsupport::TempDir home;
    std::vector<std::string> args;
    std::vector<char*> argv;
};

TEST_F(AppTest, LaunchPublishesGlobalsBeforeThePanesAndActivatesOnce)
{
    // A bookmark already on disk: the activation that follows launch loads it exactly once.
    testsupport::writeFile(bookmark_file_path, "#Radio\r\nhttp://127.0.0.1/radio\r\n");
    ui::Application& application = launch();

    EXPECT_EQ(app_delegate, &application);
    // These globals hold the portrait size, although the window read back in the split container
    // test is 1024 wide and 768 high.
    EXPECT_EQ(screen_width, 768);
    EXPECT_EQ(screen_height, 1024);
    EXPECT_EQ(initial_split_position, 332);
    EXPECT_EQ(application.statusBarStyle(), 1);
    EXPECT_EQ(app_delegate->homePath(), documents_dir);
    EXPECT_EQ(app_in_background, 0);
    EXPECT_TRUE(application.isActive());
    EXPECT_EQ(bookmark_count(), 1);

    std::vector<std::string> expected = {
        "master created after globals",
        "detail created after globals",
        "master.setDetailViewController",
        "detail.setSplitController",
        "master.setSplitController",
        "start_upnp_thread",
    };
    // The whole list is compared, so a second start_upnp_thread, or a resignation during launch,
    // would fail here too.
    EXPECT_EQ(calls, expected);
    // The three list files exist after launch.
    for (const char* path : { playlist_file_path, streaming_file_path, bookmark_file_path })
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
}

TEST_F(AppTest, ActivatingTwiceReplacesTheListsInsteadOfAddingToThem)
{
    testsupport::writeFile(bookmark_file_path, "#Radio\r\nhttp://127.0.0.1/radio\r\n");
    ui::Application& application = launch();
    application.resignActive();
    application.becomeActive();
    application.resignActive();
    application.becomeActive();
    // Each resignation saves the list and each activation loads it again; loading on top of the
    // old entries would give more than the one bookmark.
    EXPECT_EQ(bookmark_count(), 1);
    // One start from the launch and one from each of the two later activations make three.
    EXPECT_EQ(count("start_upnp_thread"), 3u) << ::testing::PrintToString(calls);
}

TEST_F(AppTest, ResignStopsOnlyANetworkItemAndSavesTheLists)
{
    // `stops` is how often cmd_stop must run on resigning: once for the http and smb items, not at
    // all for the local path.
    struct Case {
        const char* lastItem;
        size_t stops;
    };
    ui::Application& application = launch();
    for (Case c : { Case { "http://127.0.0.1:8000/live.m3u8", 1 }, Case { "/home/user/Documents/Media/a.mkv", 0 },
             Case { "smb://127.0.0.1/share/b.avi", 1 } }) {
        // Each round ends resigned, so the next has to activate again; clearing the list
        // afterwards drops what the activation itself recorded.
        application.becomeActive();
        calls.clear();
        ASSERT_TRUE(set_current_media_path(c.lastItem));
        add_bookmark_url("Added", "http://127.0.0.1/added");
        application.resignActive();
        EXPECT_EQ(count("cmd_stop"), c.stops) << c.lastItem;
        EXPECT_EQ(app_in_background, 1);
        std::vector<std::string> order;
        // cmd_stop depends on the item and is counted above. Without it and the UPnP start, the
        // same four steps must remain in the same order for all three items.
        for (auto& call : calls)
            if (call != "cmd_stop" && call != "start_upnp_thread")
                order.push_back(call);
        EXPECT_EQ(order,
            (std::vector<std::string> {
                "willBeInactive", "upnp_request_stop", "smb_browser_pop_on_resign", "refreshUPnP2" }));
        // The bookmark was added in memory only, so finding it on disk shows that resigning saved
        // it. A search, not a full comparison, leaves room for entries saved by earlier rounds.
        EXPECT_NE(
            testsupport::readFile(bookmark_file_path).find("#Added\r\nhttp://127.0.0.1/added\r\n"), std::string::npos);
    }
}

TEST_F(AppTest, WindowShowsTheSplitContainerWithItsTwoPanes)
{
    launch();
    ui::Window* window = app_delegate->window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->rootViewController(), app_delegate->splitViewController());
    int w = 0, h = 0;
    auto pixels = window->readPixels(&w, &h);
    ASSERT_EQ(w, 1024);
    ASSERT_EQ(h, 768);
    // Four bytes per pixel, row after row: x 332, y 300 in a 1024 wide window is pixel 300 * 1024
    // + 332 = 307532, at byte 1230128. The size checks above keep that index inside the buffer.
    auto at = [&](int x, int y) { return &pixels[(static_cast<size_t>(y) * w + x) * 4]; };
    // The divider at the split position is black.
    EXPECT_EQ(at(332, 300)[0], 0);
    EXPECT_EQ(at(332, 300)[1], 0);
}

// An unfocused window is still seen: only hiding or minimising it resigns, showing it again
// activates, and closing it resigns, then ends the playback and terminates.
TEST_F(AppTest, WindowVisibilityNotFocusDrivesTheLifeCycle)
{
    ui::Application& application = launch();
    // No network item was opened: resigning stops nothing.
    ASSERT_TRUE(set_current_media_path(""));
    const uint32_t window = app_delegate->window()->windowID();
    struct Step {
        SDL_WindowEventID event;
        bool active;
    };
    // Each row starts from the state the previous one left, so the order matters: focus gained
    // while minimised must not activate, and only the restore that follows does.
    const Step steps[] = {
        { SDL_WINDOWEVENT_FOCUS_LOST, true },
        { SDL_WINDOWEVENT_MINIMIZED, false },
        { SDL_WINDOWEVENT_FOCUS_GAINED, false },
        { SDL_WINDOWEVENT_RESTORED, true },
        { SDL_WINDOWEVENT_HIDDEN, false },
        { SDL_WINDOWEVENT_SHOWN, true },
        { SDL_WINDOWEVENT_FOCUS_LOST, true },
    };
    for (const Step& step : steps) {
        testsupport::sendWindowEvent(window, step.event);
        EXPECT_EQ(application.isActive(), step.active) << "after window event " << int(step.event);
        EXPECT_EQ(app_in_background, step.active ? 0 : 1) << "after window event " << int(step.event);
    }
    // Once for minimising and once for hiding; the two focus losses add nothing.
    EXPECT_EQ(count("willBeInactive"), 2u);

    calls.clear();
    testsupport::sendWindowEvent(window, SDL_WINDOWEVENT_CLOSE);
    EXPECT_TRUE(application.isTerminated());
    // The window was shown again, so closing resigns first and terminates after. No cmd_stop
    // appears because the media path is empty.
    EXPECT_EQ(calls,
        (std::vector<std::string> { "willBeInactive", "upnp_request_stop", "smb_browser_pop_on_resign", "refreshUPnP2",
            "willTerminate", "stop_playback_and_wait" }));
}

// The external screen's window has a life of its own: its focus is nothing to the application,
// and closing it unplugs that screen without quitting.
TEST_F(AppTest, TheExternalScreensWindowEventsStayWithThatScreen)
{
    ui::Application& application = launch();
    ui::Screen* external = ui::Screen::connectExternalScreen({ 640, 480 });
    auto output = std::make_unique<ui::Window>(ui::Rect {}, external);
    // Dropping the window in the handler is what makes `output` null at the end; `this` serves as
    // the key for removing the observer.
    foundation::NotificationCenter::defaultCenter().addObserver(
        this, ui::ScreenDidDisconnectNotification, [&](const foundation::Notification&) { output.reset(); });
    output->makeKeyAndVisible();
    app_delegate->window()->makeKeyAndVisible();
    // Taken while the window exists, because the close event, sent last, destroys it.
    const uint32_t id = output->windowID();
    calls.clear();
    for (SDL_WindowEventID event :
        { SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_CLOSE })
        testsupport::sendWindowEvent(id, event);
    // The handler refers to the local `output`, so it must be gone before the test body returns.
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
    EXPECT_TRUE(application.isActive());
    EXPECT_FALSE(application.isTerminated());
    EXPECT_TRUE(calls.empty()) << ::testing::PrintToString(calls);
    EXPECT_EQ(ui::Screen::screens().size(), 1u);
    EXPECT_EQ(output, nullptr);
}

TEST_F(AppTest, AnUnreadableKeychainIsKeptAsideAndTheUserIsToldAtLaunch)
{
    const std::string folder = foundation::Container::libraryDirectory() + "/Keychains";
    testsupport::writeFile(folder + "/keychain.plist", "not a keychain");
    // The store of an earlier test belongs to another container.
    security::Keychain::setShared(nullptr);
    launch();
    // True only for a single alert with the notice's title, so a second alert would keep the wait
    // below from succeeding.
    auto shown = [] {
        auto alerts = ui::AlertView::visibleAlerts();
        return alerts.size() == 1 && alerts.front()->title() == kKeychainNoticeTitle;
    };
    // The alert need not be up when launch returns, so the run loop turns until it is or the limit
    // of 5 runs out.
    ASSERT_TRUE(foundation::RunLoop::main().runUntil(shown, 5));

    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A single name means that the file was renamed, not copied, and that no new store was written
    // beside it.
    ASSERT_EQ(names.size(), 1u);
    // rfind with position 0 matches only at the start, so this checks the prefix and leaves the
    // suffix open.
    EXPECT_EQ(names[0].rfind("keychain.plist.unreadable-", 0), 0u) << names[0];
    EXPECT_EQ(testsupport::readFile(folder + "/" + names[0]), "not a keychain");
    EXPECT_NE(ui::AlertView::visibleAlerts().front()->message().find(names[0]), std::string::npos);
    // The shared store belongs to this test's container, which is removed with the fixture, so it
    // must not reach the next test.
    security::Keychain::setShared(nullptr);
}
