// Timed animations: model values change at once, the layer moves through values in between,
// completions report whether the animation ran to its end.

#include "platform/ui/Animator.h"
#include "platform/ui/LayerAnimation.h"
#include "platform/ui/Transition.h"
#include "tests/support/UiHarness.h"

#include <gtest/gtest.h>

using namespace ui;
using testsupport::near;
using testsupport::UiHarness;

// Follows one linear second by hand-moved time, and looks just before and just after its end to
// pin down when the completion comes.
TEST(Animation, ModelChangesAtOnceWhileTheLayerMovesAndCompletionRunsAtTheEnd)
{
    UiHarness ui(UiHarness::Options { .manualClock = true });
    auto v = std::make_shared<View>(Rect(0, 0, 100, 100));
    v->setBackgroundColor(Color::white());
    ui.rootView().addSubview(v);
    std::vector<bool> completions;
    View::animateWithDuration(
        1.0, 0, AnimationOptionCurveLinear,
        [&] {
            v->setAlpha(0);
            v->setFrame({ 200, 0, 100, 100 });
        },
        [&](bool finished) { completions.push_back(finished); });
    // Read before any time has passed: the view already reports the final values.
    EXPECT_EQ(v->alpha(), 0);
    EXPECT_EQ(v->frame().x(), 200);
    // Half way, both move together.
    ui.advance(0.5);
    EXPECT_NEAR(v->layer().opacity(), 0.5f, 0.05f);
    // The layer's position is the view's centre, so it goes from 50 to 250 and stands at 150 half
    // way. At 200 points a second the tolerance of 5 allows for 0.025 seconds.
    EXPECT_NEAR(v->layer().position().x, 150, 5);
    EXPECT_TRUE(completions.empty());
    ui.advance(0.5 - UiHarness::kFrameSeconds);
    EXPECT_TRUE(completions.empty()) << "a frame before the end";
    // Brings the total from one frame short of the second to one frame past it.
    ui.advance(2 * UiHarness::kFrameSeconds);
    ASSERT_FALSE(completions.empty());
    // Compares the whole list, so a completion that ran twice would fail as well.
    EXPECT_EQ(completions, std::vector<bool> { true });
    EXPECT_EQ(v->layer().opacity(), 0);
    EXPECT_EQ(v->layer().position().x, 250);
}

TEST(Animation, APlainChangeEndsTheRunningAnimationUnfinished)
{
    UiHarness ui(UiHarness::Options { .manualClock = true });
    auto v = std::make_shared<View>(Rect(0, 0, 100, 100));
    ui.rootView().addSubview(v);
    std::vector<std::string> stops;
    // The begin and commit form: changes made between the two calls are animated with the settings
    // given here, and the name comes back in the stop handler.
    View::beginAnimations("slide");
    View::setAnimationDuration(0.3);
    View::setAnimationCurve(AnimationCurve::easeInOut);
    View::setAnimationDidStopHandler(
        [&](const std::string& name, bool finished) { stops.push_back(name + (finished ? " finished" : " cut")); });
    v->setCenter({ 400, 50 });
    View::commitAnimations();
    ui.advance(0.05);
    EXPECT_TRUE(stops.empty());
    // Made outside any animation while the slide has run 0.05 of its 0.3 seconds. The layer must
    // jump there at once and not carry on towards 400.
    v->setCenter({ 10, 10 });
    EXPECT_EQ(v->layer().position(), (Point { 10, 10 }));
    // Told on the next frame.
    ui.advance(UiHarness::kFrameSeconds);
    EXPECT_EQ(stops, std::vector<std::string> { "slide cut" });

    // Without animations enabled, the completion still comes, finished.
    bool done = false;
    View::performWithoutAnimation([&] {
        View::animateWithDuration(
            1.0, [&] { v->setAlpha(0.5f); }, [&](bool f) { done = f; });
    });
    // Checked before time moves: the one-second duration is ignored and the value applies
    // immediately.
    EXPECT_EQ(v->layer().opacity(), 0.5f);
    // A single frame is enough for the completion, which must not wait out the second. It passes
    // true, since done takes the value it is given.
    ui.advance(UiHarness::kFrameSeconds);
    EXPECT_TRUE(done);
}

TEST(Animation, TransformsTurnThroughTheAnglesBetween)
{
    UiHarness ui(UiHarness::Options { .manualClock = true });
    auto v = std::make_shared<View>(Rect(100, 100, 100, 50));
    ui.rootView().addSubview(v);
    View::animateWithDuration(
        1.0, 0, AnimationOptionCurveLinear, [&] { v->setTransform(AffineTransform::rotation(float(M_PI / 2))); });
    // Half way, half the angle.
    ui.advance(0.5);
    // For a rotation a is the cosine and b the sine, so atan2 gives the angle and hypot the scale.
    // Mixing the matrices straight would give a = b = 0.5 half way: the right angle of 45 degrees,
    // but a scale of about 0.71. That is why both are checked.
    gfx::AffineTransform t = v->layer().transform().affine();
    EXPECT_NEAR(std::atan2(t.b, t.a), M_PI / 4, 0.03);
    // On the way, a rotation keeps its scale (no shrinking through a straight mix of matrices).
    EXPECT_NEAR(std::hypot(t.a, t.b), 1.0f, 0.01f);
    ui.settle();
    EXPECT_NEAR(std::atan2(v->layer().transform().affine().b, v->layer().transform().affine().a), M_PI / 2, 1e-3);
}

// Runs three transitions in turn on the same view, each starting from the colour the last one
// ended with, and samples the picture a quarter of the way in.
TEST(Animation, TransitionsShowTheOldPictureGivingWayToTheNew)
{
    UiHarness ui(UiHarness::Options { .manualClock = true });
    ui.rootView().setBackgroundColor(Color::black());
    auto v = std::make_shared<View>(Rect(0, 0, 200, 200));
    v->setBackgroundColor(Color(1, 0, 0));
    ui.rootView().addSubview(v);
    // Gets the red view drawn first, so that the first transition has an old picture to show.
    ui.settle();
    struct Case {
        TransitionType type;
        // Where the new colour shows a quarter of the way in, and where the old one still does.
        int newX, oldX;
    };
    // From the left: the new content shows first at the left side (moving in, pushing, or
    // uncovered as the old picture slides off to the right).
    Case cases[] = {
        { TransitionType::moveIn, 20, 180 },
        { TransitionType::push, 20, 180 },
        { TransitionType::reveal, 20, 180 },
    };
    // Flipped at the top of each round, so the first goes from the red drawn above to blue, and
    // the colours alternate from there.
    bool red = true;
    for (auto& c : cases) {
        red = !red;
        Color next = red ? Color(1, 0, 0) : Color(0, 0, 1);
        // Set before the transition is added, yet column 180 must still show the former colour:
        // the old picture is of what was there before this change.
        v->setBackgroundColor(next);
        bool stopped = false;
        Transition t;
        t.type = c.type;
        t.subtype = TransitionSubtype::fromLeft;
        t.duration = 2.0;
        t.curve = AnimationCurve::linear;
        t.didStop = [&](bool) { stopped = true; };
        addTransition(*v, t);
        // 0.5 of 2 seconds on a linear curve, which is the quarter the columns above were chosen
        // for.
        ui.advance(0.5);
        int w, h;
        auto pixels = ui.window().readPixels(&w, &h);
        // Picks a pixel in row 100, at four bytes each with red at 0 and blue at 2.
        auto at = [&](int x) { return &pixels[(100 * w + x) * 4]; };
        int nr = red ? 255 : 0, nb = red ? 0 : 255;

        EXPECT_NEAR(at(c.newX)[0], nr, 3) << int(c.type);
        EXPECT_NEAR(at(c.newX)[2], nb, 3) << int(c.type);
        // The two colours are opposite in red, so the old one has 255 where the new one has 0, and
        // the other way round.
        EXPECT_NEAR(at(c.oldX)[0], 255 - nr, 3) << int(c.type);
        ui.advance(1.5 - UiHarness::kFrameSeconds);
        EXPECT_FALSE(stopped) << int(c.type);
        ui.advance(2 * UiHarness::kFrameSeconds);
        // An assert, because didStop refers to this round's local variable and must not be called
        // after the round has ended.
        ASSERT_TRUE(stopped) << int(c.type);
        ui.settle();
        EXPECT_TRUE(near(ui.pixel(100, 100), nr, 0, nb)) << int(c.type);
        // The old picture is gone from the layer tree.
        EXPECT_EQ(ui.rootView().layer().sublayers().size(), 1u);
    }
}

// These animations are put on the layer itself, under a key, and leave the model value alone; when
// one stops, the layer goes back to that value and does not stay at toValue.
TEST(LayerAnimations, RunByKeyReplaceEachOtherAndReturnToTheModelValue)
{
    UiHarness ui(UiHarness::Options { .manualClock = true });
    auto v = std::make_shared<View>(Rect(0, 0, 100, 100));
    ui.rootView().addSubview(v);
    gfx::Layer& layer = v->layer();
    std::vector<std::string> stops;
    BasicAnimation turn;
    turn.keyPath = "transform";
    turn.toValue = gfx::Transform3D::rotationZ(float(M_PI / 2));
    turn.duration = 0.4;
    turn.curve = AnimationCurve::easeOut;
    turn.didStop = [&](bool finished) { stops.push_back(finished ? "turn finished" : "turn cut"); };
    ASSERT_TRUE(addAnimation(layer, turn, "rotate"));
    EXPECT_TRUE(hasAnimation(layer, "rotate"));
    ui.advance(turn.duration / 2);
    ASSERT_FALSE(layer.transform().isIdentity());
    gfx::AffineTransform mid = layer.transform().affine();
    EXPECT_NEAR(std::hypot(mid.a, mid.b), 1, 0.01) << "a quarter turn keeps its size on the way";
    // Just the direction is checked: on an ease-out curve half the time is not half the angle.
    EXPECT_GT(std::atan2(mid.b, mid.a), 0);
    // The same key replaces the running animation, which stops unfinished.
    BasicAnimation fade;
    // Another property under the same key "rotate": the key decides what gets replaced, not the
    // key path.
    fade.keyPath = "opacity";
    fade.toValue = 0.0f;
    fade.duration = 0.2;
    fade.didStop = [&](bool finished) { stops.push_back(finished ? "fade finished" : "fade cut"); };
    ASSERT_TRUE(addAnimation(layer, fade, "rotate"));
    // The turn is undone as soon as it is replaced, before another frame runs.
    EXPECT_TRUE(layer.transform().isIdentity()) << "back to the model value";
    // The fade counts its 0.2 seconds from when it was added, not from the start of the turn it
    // replaced.
    ui.advance(fade.duration - UiHarness::kFrameSeconds);
    EXPECT_EQ(stops, (std::vector<std::string> { "turn cut" })) << "the fade ended early";
    ui.advance(2 * UiHarness::kFrameSeconds);
    EXPECT_EQ(stops, (std::vector<std::string> { "turn cut", "fade finished" }));
    // The fade ran down to 0, but the model was never changed from 1.
    EXPECT_EQ(layer.opacity(), 1) << "the model value shows after the animation";
    EXPECT_FALSE(hasAnimation(layer, "rotate"));

    // A value whose type does not fit the property and a key path that does not exist are both
    // refused by the return value.
    BasicAnimation wrong;
    wrong.keyPath = "opacity";
    wrong.toValue = Point { 1, 2 };
    EXPECT_FALSE(addAnimation(layer, wrong, "x"));
    wrong.keyPath = "bogus";
    wrong.toValue = 1.0f;
    EXPECT_FALSE(addAnimation(layer, wrong, "x"));
}

// The old picture is a sibling of the view's layer and not part of it, so removing the view does
// not by itself take the picture away.
TEST(LayerAnimations, AViewGoingAwayMidTransitionTakesTheOldPictureWithIt)
{
    UiHarness ui;
    auto v = std::make_shared<View>(Rect(0, 0, 100, 100));
    v->setBackgroundColor(Color(1, 0, 0));
    ui.rootView().addSubview(v);
    ui.settle();
    Transition t;
    t.type = TransitionType::push;
    t.duration = 1;
    addTransition(*v, t);
    // The view's own layer and the old picture beside it.
    EXPECT_EQ(ui.rootView().layer().sublayers().size(), 2u);
    v->removeFromSuperview();
    v.reset();
    // Both must be gone at once, without waiting for a frame or for the transition's end.
    EXPECT_EQ(ui.rootView().layer().sublayers().size(), 0u);
    // Lets frames run once more after the view is destroyed, when the cut transition must no
    // longer reach for it.
    ui.settle();
}

TEST(Animation, CrossDissolveAndFlipShowTheOldContentGivingWayToTheNew)
{
    UiHarness ui(UiHarness::Options { .manualClock = true });
    ui.window().setBackgroundColor(Color::black());
    auto v = std::make_shared<View>(Rect(0, 0, 200, 200));
    v->setBackgroundColor(Color(1, 0, 0));
    ui.rootView().addSubview(v);
    ui.settle();
    // Looks the layer up by name each time and keeps no pointer, since the transition removes it
    // at its end; nullptr then means it is gone.
    auto overlay = [&]() -> gfx::Layer* {
        for (auto& l : ui.rootView().layer().sublayers())
            if (l->name() == "transition")
                return l.get();
        return nullptr;
    };
    bool done = false;
    View::transitionWithView(
        v.get(), 2.0, AnimationOptionTransitionCrossDissolve | AnimationOptionCurveLinear,
        [&] { v->setBackgroundColor(Color(0, 0, 1)); }, [&](bool f) { done = f; });
    ASSERT_NE(overlay(), nullptr);
    ui.advance(1.0);
    // The colours are measured against the opacity read here and not against an assumed half. At
    // 0.5, red and blue are both expected near 128.
    float a = overlay()->opacity();
    EXPECT_GT(a, 0.3f);
    EXPECT_LT(a, 0.7f);
    int w, h;
    auto pixels = ui.window().readPixels(&w, &h);
    const uint8_t* p = &pixels[(100 * w + 100) * 4];
    // Old red fading over the new blue.
    EXPECT_NEAR(p[0], 255 * a, 40);
    EXPECT_NEAR(p[2], 255 * (1 - a), 40);
    ui.advance(1.0 + 2 * UiHarness::kFrameSeconds);
    ASSERT_TRUE(done);
    EXPECT_EQ(overlay(), nullptr);

    // A flip turns the old face away first: half way through, the view's own layer shows again.
    done = false;
    View::transitionWithView(
        v.get(), 1.0, AnimationOptionTransitionFlipFromLeft, [&] { v->setBackgroundColor(Color(0, 1, 0)); },
        [&](bool f) { done = f; });
    ASSERT_NE(overlay(), nullptr);
    EXPECT_TRUE(v->layer().isHidden()) << "the new face waits for the old to turn away";
    // Stops one frame short of half of the flip's single second; the advance after it lands one
    // frame beyond, where the two faces must have changed places.
    ui.advance(0.5 - UiHarness::kFrameSeconds);
    EXPECT_TRUE(v->layer().isHidden()) << "a frame before half way";
    ui.advance(2 * UiHarness::kFrameSeconds);
    EXPECT_FALSE(v->layer().isHidden());
    EXPECT_TRUE(overlay()->isHidden());
    ui.advance(0.5);
    ASSERT_TRUE(done);
    ui.settle();
    // The flip turns the view's own layer, so the turn must be fully undone at the end.
    EXPECT_TRUE(v->layer().transform().isIdentity());
    EXPECT_TRUE(near(ui.pixel(100, 100), 0, 255, 0));
}
