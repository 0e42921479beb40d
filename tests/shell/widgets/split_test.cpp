// The split container driven headless: geometry per idiom, orientation and side, the bounds of
// the split position, showing and hiding the master, the corner pieces and dragging the divider.

#include "platform/foundation/SystemLog.h"
#include "platform/ui/Animator.h"
#include "shell/MGSplitViewController.h"
#include "tests/support/UiHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::UiHarness;

class Pane : public ui::ViewController {
public:
    explicit Pane(ui::Color color)
        : color_(color)
    {
    }

protected:
    void loadView() override
    {
        auto view = std::make_shared<ui::View>();
        view->setBackgroundColor(color_);
        setView(view);
    }

private:
    ui::Color color_;
};

// Answers with a fixed position (or the proposed one) and records what it hears.
class Watcher : public ui::ViewController, public MGSplitViewControllerDelegate {
public:
    std::optional<float> answer;
    bool answers = false;
    std::vector<float> moves;
    std::optional<float> splitViewControllerConstrainSplitPositionSplitViewSize(
        MGSplitViewController&, float proposed, ui::Size) override
    {
        if (!answers)
            return std::nullopt;
        return answer ? *answer : proposed;
    }
    void splitViewControllerWillMoveSplitToPosition(MGSplitViewController&, float position) override
    {
        moves.push_back(position);
    }
};

// Records the appearance and rotation calls it gets.
class RecordingPane : public Pane {
public:
    using Pane::Pane;
    std::vector<std::string> calls;
    bool autorotates = true;
    void viewWillAppear(bool) override { calls.push_back("willAppear"); }
    void viewDidAppear(bool) override { calls.push_back("didAppear"); }
    void viewWillDisappear(bool) override { calls.push_back("willDisappear"); }
    void viewDidDisappear(bool) override { calls.push_back("didDisappear"); }
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation) override
    {
        calls.push_back("shouldAutorotate");
        return autorotates;
    }
    void willRotateToInterfaceOrientation(ui::InterfaceOrientation, double) override { calls.push_back("willRotate"); }
    void willAnimateRotationToInterfaceOrientation(ui::InterfaceOrientation, double) override
    {
        calls.push_back("willAnimateRotation");
    }
    void didRotateFromInterfaceOrientation(ui::InterfaceOrientation) override { calls.push_back("didRotate"); }
};

constexpr ui::Color kMasterColor { 1, 0, 0, 1 };
constexpr ui::Color kDetailColor { 0, 0, 1, 1 };

struct SplitFixture {
    explicit SplitFixture(ui::UserInterfaceIdiom idiom)
        : harness(UiHarness::Options { idiom, {} })
    {
        split = std::make_shared<MGSplitViewController>(harness.window().bounds());
        master = std::make_shared<Pane>(kMasterColor);
        detail = std::make_shared<Pane>(kDetailColor);
        split->setViewControllers({ master, detail });
        harness.setRootViewController(split);
        harness.settle();
    }
    void rotate(ui::InterfaceOrientation o)
    {
        harness.application().setStatusBarOrientation(o, false);
        harness.settle();
    }
    float masterX() const { return master->view()->frame().x(); }
    float dividerX() const { return split->dividerView()->frame().x(); }
    float detailWidth() const { return detail->view()->frame().width(); }

    UiHarness harness;
    std::shared_ptr<MGSplitViewController> split;
    std::shared_ptr<Pane> master, detail;
};

class SplitGeometryTest : public ::testing::TestWithParam<ui::UserInterfaceIdiom> { };

TEST_P(SplitGeometryTest, PanesSitWhereTheOrientationShownFlagAndSideSay)
{
    const bool tablet = GetParam() == ui::UserInterfaceIdiom::Pad;
    SplitFixture f(GetParam());
    EXPECT_EQ(f.split->getSplitPosition(), tablet ? 332 : 240);

    struct Case {
        bool landscape, shown, masterFirst;
        float masterX, dividerX, detailWidth;
    };
    // Tablet: 1024x768 landscape, 768x1024 portrait, P 332; phone: 480x320 and 320x480, P 240; D 1.
    const std::vector<Case> cases = tablet ? std::vector<Case> {
        { true, true, true, 0, 332, 1024 },
        { true, false, true, -333, -1, 1024 },
        { true, true, false, 692, 691, 691 },
        { true, false, false, 1025, 1024, 1024 },
        { false, true, true, 0, 332, 768 },
        { false, false, true, -333, -1, 768 },
        { false, true, false, 436, 435, 435 },
        { false, false, false, 769, 768, 768 },
    } : std::vector<Case> {
        { true, true, true, 0, 240, 480 },
        { true, false, true, -241, -1, 480 },
        { true, true, false, 240, 239, 239 },
        { true, false, false, 481, 480, 480 },
        { false, true, true, 0, 240, 320 },
        { false, false, true, -241, -1, 320 },
        { false, true, false, 80, 79, 79 },
        { false, false, false, 321, 320, 320 },
    };
    for (const Case& c : cases) {
        f.rotate(c.landscape ? ui::InterfaceOrientation::landscapeLeft : ui::InterfaceOrientation::portrait);
        f.split->setShowsMasterInLandscape(c.landscape ? c.shown : true);
        f.split->setShowsMasterInPortrait(c.landscape ? true : c.shown);
        f.split->setMasterBeforeDetail(c.masterFirst);
        f.split->layoutSubviewsWithAnimation(false);
        f.harness.settle();
        std::string label = std::string(c.landscape ? "landscape" : "portrait") + (c.shown ? " shown" : " hidden")
            + (c.masterFirst ? " master first" : " master last");
        EXPECT_EQ(f.masterX(), c.masterX) << label;
        EXPECT_EQ(f.dividerX(), c.dividerX) << label;
        EXPECT_EQ(f.detailWidth(), c.detailWidth) << label;
        EXPECT_EQ(f.master->view()->frame().width(), tablet ? 332 : 240) << label;
        EXPECT_EQ(f.master->view()->frame().height(), f.harness.window().bounds().height()) << label;
    }
}

INSTANTIATE_TEST_SUITE_P(Idioms, SplitGeometryTest,
    ::testing::Values(ui::UserInterfaceIdiom::Pad, ui::UserInterfaceIdiom::Phone),
    [](const auto& info) { return info.param == ui::UserInterfaceIdiom::Pad ? "Tablet" : "Phone"; });

TEST(SplitPositionTest, OwnBoundsRefuseNarrowPanesAndADelegateIsClampedToTheContainer)
{
    SplitFixture f(ui::UserInterfaceIdiom::Pad); // 1024 x 768, D 1
    struct Case {
        bool vertical;
        float proposed;
        float expected;
    };
    for (Case c : {
             Case { true, 199, 332 }, // below the minimum pane
             Case { true, 200, 200 },
             Case { true, 823, 823 }, // 1024 - (1 + 200)
             Case { true, 824, 823 }, // leaves the detail too narrow
             Case { true, 823, 823 }, // no change
             Case { false, 567, 567 }, // the horizontal split is bounded by the height: 768 - 201
             Case { false, 568, 567 },
         }) {
        f.split->setVertical(c.vertical);
        f.split->setSplitPosition(c.proposed);
        EXPECT_EQ(f.split->splitPosition(), c.expected) << c.proposed << (c.vertical ? " vertical" : " horizontal");
    }
    f.split->setVertical(true);
    f.harness.settle();
    // The layout follows the accepted position.
    EXPECT_EQ(f.dividerX(), 567);
    EXPECT_EQ(f.master->view()->frame().width(), 567);

    auto watcher = std::make_shared<Watcher>();
    watcher->answers = true;
    f.split->setDelegate(watcher);
    struct DelegateCase {
        std::optional<float> answer;
        float proposed, expected;
    };
    for (DelegateCase c : {
             DelegateCase { std::nullopt, 150, 150 }, // the delegate accepts what the container would refuse
             DelegateCase { -50.0f, 300, 0 }, // never a negative master
             DelegateCase { 5000.0f, 300, 1023 }, // never beyond the container less the divider
             DelegateCase { 610.0f, 300, 610 },
         }) {
        watcher->answer = c.answer;
        f.split->setSplitPosition(c.proposed);
        EXPECT_EQ(f.split->splitPosition(), c.expected);
        ASSERT_FALSE(watcher->moves.empty());
        EXPECT_EQ(watcher->moves.back(), c.expected);
    }
}

TEST(SplitPositionTest, DelegateIsHeldWeaklyAndOnlyAConformingObjectIsTaken)
{
    SplitFixture f(ui::UserInterfaceIdiom::Pad);
    EXPECT_FALSE(f.split->setDelegateObject(std::make_shared<Pane>(kMasterColor)));
    EXPECT_EQ(f.split->delegate(), nullptr);
    auto watcher = std::make_shared<Watcher>();
    EXPECT_TRUE(f.split->setDelegateObject(watcher));
    EXPECT_FALSE(f.split->setDelegateObject(std::make_shared<Pane>(kMasterColor)));
    EXPECT_EQ(f.split->delegate(), watcher.get());
    watcher.reset();
    EXPECT_EQ(f.split->delegate(), nullptr);
    // With the delegate gone the container's own bounds apply again.
    f.split->setSplitPosition(150);
    EXPECT_EQ(f.split->splitPosition(), 332);
}

TEST(SplitPositionTest, TooFewPanesAreLoggedAndChangeNothing)
{
    SplitFixture f(ui::UserInterfaceIdiom::Pad);
    std::vector<std::string> log;
    foundation::setSystemLogSink([&](const std::string& line) { log.push_back(line); });
    f.split->setViewControllers({ std::make_shared<Pane>(kMasterColor) });
    foundation::setSystemLogSink({});
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("Error: MGSplitViewController requires 2 view-controllers. (setViewControllers:)"),
        std::string::npos)
        << log[0];
    EXPECT_EQ(f.split->masterViewController(), f.master);
    EXPECT_EQ(f.split->detailViewController(), f.detail);
}

TEST(SplitToggleTest, ToggleSlidesTheMasterOutAndBackAndKeepsTheOtherOrientationsFlag)
{
    SplitFixture f(ui::UserInterfaceIdiom::Pad);
    ASSERT_TRUE(f.split->isLandscape());
    f.split->toggleMasterView();
    // The model is at the end at once; the picture gets there over the animation.
    EXPECT_EQ(f.masterX(), -333);
    EXPECT_TRUE(ui::Animator::shared().hasAnimations());
    EXPECT_NE(f.master->view()->layer().position().x, f.master->view()->center().x);
    ASSERT_TRUE(f.harness.settle());
    EXPECT_FALSE(f.split->showsMasterInLandscape());
    EXPECT_TRUE(f.split->showsMasterInPortrait());
    EXPECT_EQ(f.detailWidth(), 1024);
    // The detail shows where the master was.
    EXPECT_TRUE(testsupport::near(f.harness.pixel(100, 300), 0, 0, 255));

    f.rotate(ui::InterfaceOrientation::portrait);
    EXPECT_EQ(f.masterX(), 0);
    f.rotate(ui::InterfaceOrientation::landscapeLeft);
    EXPECT_EQ(f.masterX(), -333);

    f.split->toggleMasterView();
    ASSERT_TRUE(f.harness.settle());
    EXPECT_EQ(f.masterX(), 0);
    EXPECT_TRUE(testsupport::near(f.harness.pixel(100, 300), 255, 0, 0));
}

TEST(SplitDividerTest, PaneSplitterStyleWidensTheDividerAndSquaresTheCorners)
{
    SplitFixture f(ui::UserInterfaceIdiom::Pad);
    EXPECT_FALSE(f.split->allowsDraggingDivider());
    EXPECT_FALSE(f.split->dividerView()->isUserInteractionEnabled());
    f.split->setDividerStyle(MGSplitViewController::MGSplitViewDividerStylePaneSplitter);
    EXPECT_EQ(f.split->splitWidth(), 25);
    EXPECT_TRUE(f.split->allowsDraggingDivider());
    EXPECT_TRUE(f.split->dividerView()->isUserInteractionEnabled());
    EXPECT_EQ(f.split->dividerView()->frame(), ui::Rect(332, 0, 25, 768));
    EXPECT_EQ(f.split->cornerViews()[0]->cornerRadius(), 0);
    f.split->setDividerStyle(MGSplitViewController::MGSplitViewDividerStyleThin);
    EXPECT_EQ(f.split->splitWidth(), 1);
    EXPECT_FALSE(f.split->allowsDraggingDivider());
    EXPECT_EQ(f.split->cornerViews()[0]->cornerRadius(), 5);
}

TEST(SplitDividerTest, CornerPiecesFollowTheSplit)
{
    SplitFixture f(ui::UserInterfaceIdiom::Pad); // 1024 x 768, P 332, D 1, r 5
    struct Case {
        bool vertical, masterFirst, shown;
        ui::Rect first, second;
        int firstPosition;
    };
    for (const Case& c : {
             Case { true, true, true, { 327, 0, 11, 5 }, { 327, 763, 11, 5 }, 0 },
             Case { true, true, false, { -6, 0, 11, 5 }, { -6, 763, 11, 5 }, 0 },
             Case { true, false, true, { 686, 0, 11, 5 }, { 686, 763, 11, 5 }, 0 },
             Case { false, true, true, { 0, 327, 5, 11 }, { 1019, 327, 5, 11 }, 2 },
             Case { false, false, true, { 0, 430, 5, 11 }, { 1019, 430, 5, 11 }, 2 },
         }) {
        f.split->setVertical(c.vertical);
        f.split->setMasterBeforeDetail(c.masterFirst);
        f.split->setShowsMasterInLandscape(c.shown);
        f.split->layoutSubviewsWithAnimation(false);
        const auto& corners = f.split->cornerViews();
        ASSERT_TRUE(corners[0] && corners[1]);
        EXPECT_EQ(corners[0]->frame(), c.first) << c.vertical << c.masterFirst << c.shown;
        EXPECT_EQ(corners[1]->frame(), c.second) << c.vertical << c.masterFirst << c.shown;
        EXPECT_EQ(corners[0]->cornersPosition(), c.firstPosition);
        EXPECT_EQ(corners[1]->cornersPosition(), c.firstPosition + 1);
        EXPECT_FALSE(corners[0]->isUserInteractionEnabled());
    }
}

TEST(SplitDividerTest, CornerPiecesRoundThePanesBesideTheDivider)
{
    SplitFixture f(ui::UserInterfaceIdiom::Pad); // corners at x 327..338, radius 5, at the top and the bottom
    struct Case {
        int x, y;
        int r, g, b;
    };
    for (Case c : {
             Case { 331, 0, 0, 0, 0 }, // the master's outer corner is cut off
             Case { 328, 3, 255, 0, 0 }, // inside the master's rounding
             Case { 333, 0, 0, 0, 0 }, // the detail's outer corner
             Case { 337, 3, 0, 0, 255 },
             Case { 331, 767, 0, 0, 0 },
             Case { 328, 764, 255, 0, 0 },
             Case { 333, 767, 0, 0, 0 },
             Case { 337, 764, 0, 0, 255 },
             Case { 331, 300, 255, 0, 0 }, // away from the ends nothing is cut
             Case { 333, 300, 0, 0, 255 },
         }) {
        auto p = f.harness.pixel(c.x, c.y);
        EXPECT_TRUE(testsupport::near(p, c.r, c.g, c.b, 10))
            << c.x << "," << c.y << " is " << p.r << " " << p.g << " " << p.b;
    }
}

TEST(SplitDividerTest, DraggingTheDividerMovesTheSplitAndTheDrawing)
{
    SplitFixture f(ui::UserInterfaceIdiom::Pad);
    // The thin divider is drawn black at the split, between the two panes.
    EXPECT_TRUE(testsupport::near(f.harness.pixel(332, 300), 0, 0, 0));
    EXPECT_TRUE(testsupport::near(f.harness.pixel(331, 300), 255, 0, 0));
    EXPECT_TRUE(testsupport::near(f.harness.pixel(333, 300), 0, 0, 255));

    // A thin divider cannot be dragged.
    f.harness.drag({ 332, 300 }, { 432, 300 });
    EXPECT_EQ(f.split->splitPosition(), 332);

    f.split->setDividerStyle(MGSplitViewController::MGSplitViewDividerStylePaneSplitter);
    f.harness.settle();
    f.harness.drag({ 344, 300 }, { 444, 300 });
    EXPECT_EQ(f.split->splitPosition(), 432);
    EXPECT_EQ(f.dividerX(), 432);
    // Master up to the new split, the splitter's light grey across it, the detail after it.
    EXPECT_TRUE(testsupport::near(f.harness.pixel(420, 100), 255, 0, 0));
    auto grey = f.harness.pixel(440, 100);
    EXPECT_GT(grey.r, 200);
    EXPECT_EQ(grey.r, grey.b);
    EXPECT_TRUE(testsupport::near(f.harness.pixel(460, 100), 0, 0, 255));

    // With the master after the detail the same movement narrows it.
    f.split->setMasterBeforeDetail(false); // divider at 1024 - 457 = 567
    f.harness.settle();
    ASSERT_EQ(f.dividerX(), 567);
    f.harness.drag({ 579, 300 }, { 529, 300 });
    EXPECT_EQ(f.split->splitPosition(), 482);
}

TEST(SplitForwardingTest, PanesHearRotationAndAppearanceAndTheDetailDecidesRotation)
{
    UiHarness harness(UiHarness::Options { ui::UserInterfaceIdiom::Pad, {} });
    auto split = std::make_shared<MGSplitViewController>(harness.window().bounds());
    auto master = std::make_shared<RecordingPane>(kMasterColor);
    auto detail = std::make_shared<RecordingPane>(kDetailColor);
    split->setViewControllers({ master, detail });
    master->calls.clear();
    detail->calls.clear();
    harness.setRootViewController(split);
    // The master also hears the appearance of its view being added by the first layout.
    EXPECT_EQ(master->calls, (std::vector<std::string> { "willAppear", "didAppear" }));
    EXPECT_EQ(detail->calls, (std::vector<std::string> { "willAppear", "didAppear" }));

    master->calls.clear();
    detail->calls.clear();
    master->autorotates = false; // asked, but not heeded
    harness.application().setStatusBarOrientation(ui::InterfaceOrientation::portrait, true);
    harness.settle();
    // The last question comes from the device's orientation change, which the container only asks about.
    const std::vector<std::string> rotation { "shouldAutorotate", "willRotate", "willAnimateRotation", "didRotate",
        "shouldAutorotate" };
    EXPECT_EQ(master->calls, rotation);
    EXPECT_EQ(detail->calls, rotation);
    EXPECT_EQ(detail->view()->frame().width(), 768);

    detail->autorotates = false;
    harness.application().setStatusBarOrientation(ui::InterfaceOrientation::landscapeLeft, true);
    harness.settle();
    EXPECT_EQ(harness.application().statusBarOrientation(), ui::InterfaceOrientation::portrait);

    // While the master is not showing only the detail hears disappearance.
    master->calls.clear();
    detail->calls.clear();
    split->setShowing(false);
    split->viewWillDisappear(false);
    EXPECT_TRUE(master->calls.empty());
    EXPECT_EQ(detail->calls, (std::vector<std::string> { "willDisappear" }));
}

} // namespace
