// The slideshow screen in the real application, headless: it plays a folder of generated
// pictures on its timer, advances over pictures only and wraps, holds on the slider's 0, hides
// and shows its HUD on taps, changes the transition from the menus of both idioms, closes back
// to the detail screen, and shows a media server's pictures from a loopback HTTP server.

#include "library/AssetCollection.h"
#include "library/DetailViewController.h"
#include "library/LibraryLayouts.h"
#include "library/SlidesShowController.h"
#include "library/TransitionSelector.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Context.h"
#include "platform/ui/Animator.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Transition.h"
#include "shell/PathTable.h"
#include "shell/SGPopoverController.h"
#include "shell/SGPopoverModalOptionController.h"
#include "shell/UIStrings.h"
#include "shell/app.h"
#include "tests/support/UiHarness.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

using testsupport::near;
using testsupport::TempDir;
using testsupport::UiHarness;

// The detail screen, counting what the slideshow tells it when it closes.
class RecordingDetail : public DetailViewController, public SlideshowHost {
public:
    void slideStopped() override { ++stops; }
    void configureView() override
    {
        ++configures;
        DetailViewController::configureView();
    }
    int stops = 0;
    int configures = 0;
};

// The folder tree has no part in a slideshow: an empty master pane keeps it out.
class EmptyMaster : public MasterPane {
public:
    void setDetailViewController(DetailPane*) override { }
    void setSplitController(MGSplitViewController*) override { }
    void refreshUPnP2() override { }
};

struct Rgb {
    int r, g, b;
};
// One colour per picture, so the window tells which one shows.
const Rgb kPalette[]
    = { { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 }, { 255, 255, 0 }, { 0, 255, 255 }, { 255, 0, 255 } };

std::shared_ptr<gfx::Image> solid(Rgb c)
{
    auto context = gfx::BitmapContext::create({ 240, 240 });
    context->setFillColor(gfx::Color(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f));
    context->fillRect({ 0, 0, 240, 240 });
    return context->image();
}

std::string pngBytes(Rgb c)
{
    TempDir dir;
    EXPECT_TRUE(solid(c).get()->writePNG(dir / "p.png"));
    return testsupport::readFile(dir / "p.png");
}

struct App {
    explicit App(ui::UserInterfaceIdiom idiom = ui::UserInterfaceIdiom::Pad)
        : harness([idiom] {
            UiHarness::Options options;
            options.idiom = idiom;
            options.applicationClass = "app";
            // The show's timer, its transitions and the taps' timing run on the test's time.
            options.manualClock = true;
            options.beforeLaunch = [] {
                ASSERT_TRUE(fill_path_table());
                create_layout_folders();
                // The swipe hint has been seen: it would lie over the screen and take the taps.
                foundation::UserDefaults::standardUserDefaults().setBool("showtoast1", true);
                register_app_class();
                register_library_layouts();
                register_slideshow_layouts();
                ui::registerLayout("MasterView", [] { return std::make_shared<EmptyMaster>(); });
                ui::registerLayout("DetailView", [] { return std::make_shared<RecordingDetail>(); });
            };
            return options;
        }())
    {
        detail = dynamic_cast<RecordingDetail*>(detail_screen);
    }

    // Opens the slideshow as the detail screen does: from itself on the tablet, from the split
    // container on the phone.
    std::shared_ptr<SlidesShowController> open(
        std::shared_ptr<AssetCollection> collection, std::shared_ptr<ImageAsset> asset)
    {
        ui::ViewController& from = ui::currentIdiom() == ui::UserInterfaceIdiom::Pad
            ? static_cast<ui::ViewController&>(*detail)
            : *app_delegate->splitViewController();
        auto screen = show_slideshow(from, std::move(collection), std::move(asset));
        harness.settle();
        return screen;
    }

    // Local items in this order, named by kind: 'P' a picture (coloured by its index), 'm' a
    // movie, 'd' a document.
    std::shared_ptr<AssetCollection> collectionOf(const std::string& kinds)
    {
        auto collection = std::make_shared<AssetCollection>(folder.path());
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            std::string name = "item" + std::to_string(i);
            if (kinds[i] == 'P') {
                name += ".png";
                testsupport::writeFile(folder / name, pngBytes(kPalette[i % std::size(kPalette)]));
            } else {
                name += kinds[i] == 'm' ? ".mp4" : ".txt";
                testsupport::writeFile(folder / name, "not a picture");
            }
            collection->addAsset(std::make_shared<ImageAsset>(folder / name));
        }
        return collection;
    }

    static ui::Point centreOf(const ui::View* view)
    {
        ui::Rect r = view->frameInWindow();
        return { r.midX(), r.midY() };
    }

    // The window at the centre of the picture area.
    UiHarness::Pixel pictureCentre(SlidesShowController& screen)
    {
        ui::Point p = centreOf(screen.slideshowView());
        return harness.pixel(int(p.x), int(p.y));
    }

    // Moves the interval slider as the user does.
    static void slide(SlidesShowController& screen, float value)
    {
        screen.intervalSlider()->setValue(value);
        screen.intervalSlider()->sendActionsForControlEvents(ui::ControlEventValueChanged);
    }

    UiHarness harness;
    RecordingDetail* detail = nullptr;
    TempDir folder;
};

// The index of the item shown in `assets`, or -1 for none.
int shownIndex(const SlidesShowController& screen, const std::vector<std::shared_ptr<ImageAsset>>& assets)
{
    auto it = std::find(assets.begin(), assets.end(), screen.slideshowCurrentAsset());
    return it == assets.end() ? -1 : int(it - assets.begin());
}

TEST(SlideshowTimerTest, PlaysAScannedFolderOfPicturesInTurnOnTheTimerAndWraps)
{
    App app;
    // A scanned folder: three pictures and a movie, in name order.
    testsupport::writeFile(app.folder / "a.png", pngBytes(kPalette[0]));
    testsupport::writeFile(app.folder / "b.mp4", "not a picture");
    testsupport::writeFile(app.folder / "c.png", pngBytes(kPalette[1]));
    testsupport::writeFile(app.folder / "d.png", pngBytes(kPalette[2]));
    auto collection = std::make_shared<AssetCollection>(app.folder.path());
    collection->setSort({ { "name" } });
    collection->startRefresh();
    auto assets = collection->assets();
    ASSERT_EQ(assets.size(), 4u);

    auto screen = app.open(collection, assets[0]);
    ASSERT_TRUE(screen);
    ASSERT_EQ(app.detail->presentedViewController(), screen.get());
    EXPECT_EQ(screen->slideshowCurrentAsset(), assets[0]);
    EXPECT_TRUE(near(app.pictureCentre(*screen), 255, 0, 0));
    ASSERT_NE(screen->slideshowTimer(), nullptr);
    EXPECT_EQ(screen->slideshowTimer()->timeInterval(), SlidesShowController::kInitialInterval);
    EXPECT_EQ(screen->sec()->text(), "2.0");
    EXPECT_EQ(screen->tran()->text(), uiStrings[SlidesShowController::kTransitionCaptionSlot]);
    EXPECT_EQ(screen->seco()->text(), uiStrings[SlidesShowController::kSecondsCaptionSlot]);
    EXPECT_TRUE(screen->adPlaceView()->isHidden());

    // A quicker interval; the timer alone moves the show on, past the movie and round again.
    App::slide(*screen, 0.4f);
    // Every frame is looked at, so no picture can be missed.
    std::vector<int> shown { shownIndex(*screen, assets) };
    for (double t = 0; t < 6 && shown.size() < 5; t += UiHarness::kFrameSeconds) {
        app.harness.advance(UiHarness::kFrameSeconds);
        int i = shownIndex(*screen, assets);
        if (shown.back() != i)
            shown.push_back(i);
    }
    EXPECT_EQ(shown, (std::vector<int> { 0, 2, 3, 0, 2 }));

    // Held on 0, the window settles on the picture shown.
    App::slide(*screen, 0);
    EXPECT_EQ(screen->slideshowTimer(), nullptr);
    app.harness.settle(3);
    int last = shownIndex(*screen, assets);
    ASSERT_EQ(last, 2);
    EXPECT_TRUE(near(app.pictureCentre(*screen), 0, 255, 0));
    app.harness.advance(SlidesShowController::kInitialInterval + 0.6);
    EXPECT_EQ(shownIndex(*screen, assets), last);
}

TEST(SlideshowAdvanceTest, TicksShowTheNextPictureSkippingOtherItemsAndWrapping)
{
    struct Case {
        const char* what;
        const char* kinds;
        int start; // -1: opened on no item
        int shownAtOpen;
        std::vector<int> ticks; // the item shown after each tick, -1 for none
        bool timerAfterTicks;
    };
    const Case cases[] = {
        { "pictures at 0, 2 and 5 of 6, from 2", "PmPdmP", 2, 2, { 5, 0, 2, 5 }, true },
        { "opened on a movie: empty until the next picture after it", "PmmPdP", 1, -1, { 3, 5, 0 }, true },
        { "opened on the last item: wraps to the first picture", "PmPm", 3, -1, { 0, 2, 0 }, true },
        { "one picture: the first tick holds the show", "P", 0, 0, { 0, 0 }, false },
        { "one picture among others stays", "mPd", 1, 1, { 1, 1 }, true },
        { "no picture at all: nothing ever shows", "mdm", 0, -1, { -1, -1 }, true },
        { "opened on no item: from the first picture", "mPP", -1, -1, { 1, 2, 1 }, true },
        { "an empty collection", "", -1, -1, { -1, -1 }, true },
    };
    App app;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto collection = app.collectionOf(c.kinds);
        auto assets = collection->assets();
        // The screen as its layout makes it; no presentation is needed to advance.
        auto screen = SlidesShowController::initWithAssetCollectionSelectedAsset(
            collection, c.start >= 0 ? assets[std::size_t(c.start)] : nullptr);
        ASSERT_TRUE(screen);
        ASSERT_TRUE(screen->view());
        EXPECT_EQ(shownIndex(*screen, assets), c.shownAtOpen);
        EXPECT_EQ(screen->slideshowView()->currentImageView() != nullptr, c.shownAtOpen >= 0);
        std::vector<int> seen;
        for (std::size_t i = 0; i < c.ticks.size(); ++i) {
            screen->advanceSlideshow();
            seen.push_back(shownIndex(*screen, assets));
        }
        EXPECT_EQ(seen, c.ticks);
        EXPECT_EQ(screen->slideshowView()->currentImageView() != nullptr, c.ticks.back() >= 0);
        EXPECT_EQ(screen->slideshowTimer() != nullptr, c.timerAfterTicks);
    }
}

TEST(SlideshowAdvanceTest, ALargeFilteredSortedFolderIsArrangedOnceNotOnEveryStep)
{
    constexpr int kItems = 10000;
    constexpr int kSteps = 20;
    App app;
    // Pictures and clips alternate, added in reverse name order; the sort puts them right.
    std::vector<std::shared_ptr<ImageAsset>> items;
    for (int i = kItems; i-- > 0;) {
        char name[32];
        std::snprintf(name, sizeof name, "item%05d.%s", i, i % 2 ? "png" : "mp4");
        items.push_back(std::make_shared<ImageAsset>(app.folder / name));
    }
    auto collection = std::make_shared<AssetCollection>(app.folder.path());
    collection->appendAssets(std::move(items));
    collection->setSort({ { "name" } });
    // A search that keeps everything, counting the names it looks at.
    auto looked = std::make_shared<int>(0);
    collection->setFilterPredicate([looked](const Asset&) {
        ++*looked;
        return true;
    });
    const auto assets = collection->assets();
    ASSERT_EQ(assets.size(), std::size_t(kItems));
    ASSERT_EQ(assets[1]->filename(), "item00001.png");

    auto screen = SlidesShowController::initWithAssetCollectionSelectedAsset(collection, assets[1]);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(screen->view());
    for (int step = 1; step <= kSteps; ++step) {
        screen->advanceSlideshow();
        ASSERT_EQ(shownIndex(*screen, assets), 1 + 2 * step);
    }
    EXPECT_EQ(*looked, kItems);
}

TEST(SlideshowTimerTest, TheSliderHoldsOnZeroAndRestartsWithItsValue)
{
    App app;
    auto collection = app.collectionOf("PP");
    auto screen = app.open(collection, collection->assets()[0]);
    ASSERT_TRUE(screen);
    ui::Slider* slider = screen->intervalSlider();
    EXPECT_EQ(slider->value(), float(SlidesShowController::kInitialInterval));

    // A tap on the track's far left end moves it to 0.
    ui::Rect track = slider->frameInWindow();
    app.harness.tap({ track.minX() + 1, track.midY() });
    EXPECT_EQ(slider->value(), 0);
    EXPECT_EQ(screen->slideshowInterval(), 0);
    EXPECT_EQ(screen->slideshowTimer(), nullptr);
    EXPECT_EQ(screen->sec()->text(), "0.0");

    App::slide(*screen, 3.5f);
    ASSERT_NE(screen->slideshowTimer(), nullptr);
    EXPECT_EQ(screen->slideshowTimer()->timeInterval(), 3.5);
    EXPECT_EQ(screen->sec()->text(), "3.5");
    // The same value again keeps the running timer.
    const foundation::Timer* timer = screen->slideshowTimer();
    App::slide(*screen, 3.5f);
    EXPECT_EQ(screen->slideshowTimer(), timer);

    // Tapping the track's far right end gives the longest interval.
    app.harness.tap({ track.maxX() - 1, track.midY() });
    EXPECT_EQ(screen->slideshowInterval(), SlidesShowController::kMaximumInterval);
    EXPECT_EQ(screen->sec()->text(), "10.0");
}

TEST(SlideshowHudTest, TapsAboveOrLeftOfTheHudSwitchTheFullScreenViewAndTapsOnItDoNot)
{
    App app;
    auto collection = app.collectionOf("P");
    auto screen = app.open(collection, collection->assets()[0]);
    ASSERT_TRUE(screen);
    ui::Application& application = app.harness.application();
    ui::View& root = *screen->view();
    ui::Rect laidOut = screen->rcBeforeFullScrn();
    EXPECT_EQ(screen->slideshowView()->frame(), laidOut);
    // The HUD is centred at the bottom.
    ui::Rect hud = screen->HUDView()->frameInWindow();
    EXPECT_EQ(hud.maxY(), root.bounds().height());
    EXPECT_EQ(hud.midX(), root.bounds().midX());

    auto expectHud = [&](bool shown, const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(screen->hudVisibility(), shown);
        EXPECT_EQ(screen->HUDView()->alpha(), shown ? 1 : 0);
        EXPECT_EQ(application.isStatusBarHidden(), !shown);
        EXPECT_EQ(screen->slideshowView()->frame(), shown ? laidOut : root.bounds());
        // A corner of the screen: light gray around the picture area, or the picture view's black.
        UiHarness::Pixel corner = app.harness.pixel(int(laidOut.minX() / 2), int(root.bounds().height() / 2));
        int expected = shown ? 170 : 0;
        EXPECT_TRUE(near(corner, expected, expected, expected)) << corner.r << " " << corner.g << " " << corner.b;
        // The picture stays in the middle.
        EXPECT_TRUE(near(app.pictureCentre(*screen), 255, 0, 0));
    };
    expectHud(true, "at open");

    struct Tap {
        const char* where;
        ui::Point at;
        bool toggles;
    };
    const Tap taps[] = {
        { "above the HUD", { hud.midX(), hud.minY() - 200 }, true },
        { "on the HUD between its controls", { hud.midX() + 60, hud.minY() + 25 }, false },
        { "right of the HUD", { hud.maxX() + 40, hud.midY() }, false },
        { "left of the HUD", { hud.minX() - 40, hud.midY() }, true },
        { "on the top bar", { hud.midX(), 20 }, true },
    };
    bool shown = true;
    for (const Tap& t : taps) {
        app.harness.tap(t.at);
        // A single tap is known once no second one can follow.
        app.harness.advance(ui::TapGestureRecognizer::kMaximumTapInterval + 2 * UiHarness::kFrameSeconds);
        shown = t.toggles ? !shown : shown;
        expectHud(shown, t.where);
    }
}

TEST(SlideshowTransitionTest, TabletMenuChangesTheStyleAndTheNextPictureUsesIt)
{
    App app;
    auto collection = app.collectionOf("PP");
    auto screen = app.open(collection, collection->assets()[0]);
    ASSERT_TRUE(screen);
    // Held: only the test moves the show on.
    App::slide(*screen, 0);
    ui::Button* button = screen->trnsBtn();
    EXPECT_EQ(button->currentTitle(), slideshow_transition_label(0));
    EXPECT_EQ(button->currentTitle(), uiStrings[82] + "1");

    app.harness.tap(App::centreOf(button));
    app.harness.settle();
    ui::PopoverController* popover = screen->sorterPopoverController();
    ASSERT_NE(popover, nullptr);
    ASSERT_TRUE(popover->isPopoverVisible());
    EXPECT_EQ(popover->popoverContentSize(), SlidesShowController::kTransitionMenuSize);
    auto* menu = dynamic_cast<TransitionSelector*>(popover->contentViewController());
    ASSERT_NE(menu, nullptr);
    ui::TableView* table = menu->tableView();
    EXPECT_EQ(table->cellForRowAtIndexPath({ 0, 0 })->accessoryType(), ui::TableViewCellAccessoryType::checkmark);

    // The third row: the push transition.
    app.harness.tap(App::centreOf(table->cellForRowAtIndexPath({ 0, 2 })));
    app.harness.advance(TransitionSelector::kReportDelay + 2 * UiHarness::kFrameSeconds);
    ASSERT_EQ(screen->slideshowView()->transitionStyle(), 2);
    app.harness.settle();
    EXPECT_EQ(button->currentTitle(), uiStrings[82] + "3");
    EXPECT_FALSE(popover->isPopoverVisible());

    screen->advanceSlideshow();
    EXPECT_EQ(screen->slideshowCurrentAsset(), collection->assets()[1]);
    EXPECT_TRUE(ui::Animator::shared().isAnimating(screen->slideshowView(), ui::kLayerTransitionKey));
    app.harness.settle(3);
    EXPECT_TRUE(near(app.pictureCentre(*screen), 0, 255, 0));

    // Opened again, the menu checks the style in use.
    app.harness.tap(App::centreOf(button));
    app.harness.settle();
    ASSERT_NE(screen->sorterPopoverController(), nullptr);
    auto* again = dynamic_cast<TransitionSelector*>(screen->sorterPopoverController()->contentViewController());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->imageTransitionType(), 2);
}

TEST(SlideshowTransitionTest, PhoneMenuOpensOnceChangesTheStyleAndClosesOnATapOutside)
{
    App app(ui::UserInterfaceIdiom::Phone);
    auto collection = app.collectionOf("PP");
    auto screen = app.open(collection, collection->assets()[0]);
    ASSERT_TRUE(screen);
    ASSERT_EQ(app_delegate->splitViewController()->presentedViewController(), screen.get());
    // The HUD sits at the bottom of the phone's screen.
    ui::Rect hud = screen->HUDView()->frameInWindow();
    EXPECT_EQ(hud.maxY(), screen->view()->bounds().height());
    ui::Button* button = screen->trnsBtn();

    app.harness.tap(App::centreOf(button));
    app.harness.settle();
    SGPopoverController* popover = screen->systemPopover();
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->isPopoverVisible());
    auto* menu = dynamic_cast<SGPopoverModalOptionController*>(popover->contentViewController().get());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->mode(), 2);
    EXPECT_EQ(menu->numOptions(), 4u);

    app.harness.tap(App::centreOf(menu->tableView()->cellForRowAtIndexPath({ 0, 3 })));
    app.harness.settle();
    EXPECT_EQ(screen->systemPopover(), nullptr);
    EXPECT_EQ(screen->slideshowView()->transitionStyle(), 3);
    EXPECT_EQ(button->currentTitle(), uiStrings[82] + "4");

    // A tap outside closes the menu and forgets it, so the button opens a new one.
    app.harness.tap(App::centreOf(button));
    app.harness.settle();
    ASSERT_NE(screen->systemPopover(), nullptr);
    app.harness.tap({ 10, 10 });
    app.harness.settle();
    EXPECT_EQ(screen->systemPopover(), nullptr);
    EXPECT_EQ(screen->slideshowView()->transitionStyle(), 3);
    app.harness.tap(App::centreOf(button));
    app.harness.settle();
    EXPECT_NE(screen->systemPopover(), nullptr);
}

class SlideshowCloseTest : public ::testing::TestWithParam<ui::UserInterfaceIdiom> { };

TEST_P(SlideshowCloseTest, CloseStopsTheShowDismissesItAndTellsTheDetailScreen)
{
    bool phone = GetParam() == ui::UserInterfaceIdiom::Phone;
    App app(GetParam());
    auto collection = app.collectionOf("PmP");
    auto screen = app.open(collection, collection->assets()[0]);
    ASSERT_TRUE(screen);
    ui::ViewController* presenter = phone ? static_cast<ui::ViewController*>(app_delegate->splitViewController())
                                          : static_cast<ui::ViewController*>(app.detail);
    ASSERT_EQ(presenter->presentedViewController(), screen.get());
    EXPECT_EQ(app.harness.application().statusBarStyle(), 1);
    int configures = app.detail->configures;
    std::weak_ptr<SlidesShowController> weak = screen;
    SlidesShowController* raw = screen.get();
    screen.reset();

    app.harness.tap(App::centreOf(raw->closeButton()));
    app.harness.settle();
    EXPECT_EQ(presenter->presentedViewController(), nullptr);
    EXPECT_EQ(app.detail->stops, 1);
    // On the phone: once as the show closes, once as the interface turns back upright (the
    // landscape-only show had turned it).
    EXPECT_EQ(app.detail->configures, configures + (phone ? 2 : 0));
    EXPECT_EQ(ui::isLandscape(app.harness.application().statusBarOrientation()), !phone);
    EXPECT_EQ(app.harness.application().statusBarStyle(), 0);
    EXPECT_FALSE(app.harness.application().isStatusBarHidden());
    // Nothing keeps the closed screen, and no timer fires into it.
    EXPECT_TRUE(weak.expired());
    app.harness.advance(SlidesShowController::kInitialInterval + 0.2);
}

INSTANTIATE_TEST_SUITE_P(Idioms, SlideshowCloseTest,
    ::testing::Values(ui::UserInterfaceIdiom::Pad, ui::UserInterfaceIdiom::Phone),
    [](const ::testing::TestParamInfo<ui::UserInterfaceIdiom>& info) {
        return info.param == ui::UserInterfaceIdiom::Pad ? "Tablet" : "Phone";
    });

TEST(SlideshowCloseTest, InANavigationControllerItHidesTheBarAndPopsItselfOnClose)
{
    App app;
    auto collection = app.collectionOf("P");
    auto root = std::make_shared<ui::ViewController>();
    auto navigation = std::make_shared<ui::NavigationController>(root);
    app.detail->presentViewController(navigation, false);
    app.harness.settle();
    ASSERT_FALSE(navigation->isNavigationBarHidden());

    auto screen = SlidesShowController::initWithAssetCollectionSelectedAsset(collection, collection->assets()[0]);
    ASSERT_TRUE(screen);
    navigation->pushViewController(screen, false);
    app.harness.settle();
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    EXPECT_EQ(navigation->topViewController(), screen.get());

    app.harness.tap(App::centreOf(screen->closeButton()));
    app.harness.settle();
    EXPECT_EQ(navigation->topViewController(), root.get());
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    EXPECT_EQ(app.detail->stops, 1);
    EXPECT_EQ(screen->slideshowTimer(), nullptr);
}

// A loopback HTTP server standing in for a media server's picture addresses.
class PictureServer {
public:
    PictureServer()
    {
        server_.Get(R"(/(\w+)\.png)", [this](const httplib::Request& request, httplib::Response& response) {
            ++requests_;
            std::string name = request.matches[1];
            if (name == "red")
                response.set_content(pngBytes(kPalette[0]), "image/png");
            else if (name == "blue")
                response.set_content(pngBytes(kPalette[2]), "image/png");
            else if (name == "text")
                response.set_content("not a picture", "image/png");
            else
                response.status = 404;
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ > 0)
            thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~PictureServer()
    {
        server_.stop();
        if (thread_.joinable())
            thread_.join();
    }
    bool running() const { return port_ > 0; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int requests() const { return requests_; }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = -1;
    std::atomic<int> requests_ { 0 };
};

UPnPMediaItem serverEntry(const std::string& name, const std::string& url)
{
    return std::make_shared<foundation::Dictionary>(
        foundation::Dictionary { { "NAME", name }, { "TYPE", 1 }, { "url", url } });
}

TEST(SlideshowServerTest, ServerPicturesAreFetchedAndOnesThatCannotBeStillCountAsShown)
{
    PictureServer server;
    ASSERT_TRUE(server.running()) << "no loopback HTTP server could start";
    App app;
    TempDir local;
    ASSERT_TRUE(solid(kPalette[1])->writePNG(local / "green.png"));
    auto collection = std::make_shared<AssetCollection>(std::vector<UPnPMediaItem> {
        serverEntry("red.png", server.url("/red.png")),
        serverEntry("song.mp3", server.url("/song.mp3")),
        serverEntry("gone.png", server.url("/gone.png")),
        serverEntry("text.png", server.url("/text.png")),
        // Only http and https addresses are fetched, never a local file.
        serverEntry("green.png", "file://" + local / "green.png"),
        serverEntry("blue.png", server.url("/blue.png")),
    });
    collection->startRefresh();
    auto assets = collection->assets();
    ASSERT_EQ(assets.size(), 6u);

    auto screen = app.open(collection, assets[0]);
    ASSERT_TRUE(screen);
    App::slide(*screen, 0);
    EXPECT_EQ(shownIndex(*screen, assets), 0);
    EXPECT_TRUE(near(app.pictureCentre(*screen), 255, 0, 0));

    struct Tick {
        int shown;
        bool picture;
    };
    const Tick ticks[] = { { 2, false }, { 3, false }, { 4, false }, { 5, true }, { 0, true } };
    for (const Tick& t : ticks) {
        SCOPED_TRACE(t.shown);
        screen->advanceSlideshow();
        EXPECT_EQ(shownIndex(*screen, assets), t.shown);
        EXPECT_EQ(screen->slideshowView()->currentImageView() != nullptr, t.picture);
    }
    app.harness.settle(3);
    EXPECT_TRUE(near(app.pictureCentre(*screen), 255, 0, 0));
    EXPECT_GE(server.requests(), 5);
}

TEST(SlideshowServerTest, AServerThatNeverAnswersIsGivenUpAndTheViewStaysEmpty)
{
    // Accepts connections into its backlog and never answers.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 4) != 0
        || getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0)
            close(fd);
        FAIL() << "no loopback socket";
    }
    std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/still.png";

    App app;
    auto collection = app.collectionOf("P");
    auto stalled = std::make_shared<ImageAsset>("still.png", serverEntry("still.png", url));
    collection->addAsset(stalled);
    auto screen = app.open(collection, collection->assets()[0]);
    ASSERT_TRUE(screen);
    App::slide(*screen, 0);
    EXPECT_TRUE(screen->tryDisplayPic(stalled));
    EXPECT_EQ(screen->slideshowCurrentAsset(), stalled);
    EXPECT_EQ(screen->slideshowView()->currentImageView(), nullptr);
    close(fd);
}

} // namespace
