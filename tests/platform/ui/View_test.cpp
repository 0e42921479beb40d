// Views: geometry in model values, conversions between views, hit-testing and autoresizing.

#include "platform/ui/Animator.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ui;

namespace {

// Checks the geometry, hit-testing, hierarchy and layout of views directly on the objects, with no
// window. Computed points and rectangles go through a comparison with a tolerance of 0.001, since
// rotations and proportional shares leave float rounding, while plain values are compared exactly.
// In the conversion and hit-test tables each row changes the same views and builds on the rows
// before it, so their order matters. The autoresizing table builds a new parent and child for each
// row instead.
bool close(Point a, Point b)
{
    return std::fabs(a.x - b.x) < 1e-3f && std::fabs(a.y - b.y) < 1e-3f;
}

// Compares the origin and both sizes separately, so a rectangle that is in the right place but has
// the wrong size still fails.
bool close(Rect a, Rect b)
{
    return close(a.origin, b.origin) && std::fabs(a.width() - b.width()) < 1e-3f
        && std::fabs(a.height() - b.height()) < 1e-3f;
}

} // namespace

TEST(ViewGeometry, FrameBoundsAndCentreStayConsistentAndReachTheLayer)
{
    auto v = std::make_shared<View>(Rect(10, 20, 100, 50));
    EXPECT_EQ(v->bounds(), Rect(0, 0, 100, 50));
    // The centre is the origin plus half the size: 10 + 50 and 20 + 25.
    EXPECT_EQ(v->center(), (Point { 60, 45 }));
    v->setCenter({ 200, 100 });
    EXPECT_EQ(v->frame(), Rect(150, 75, 100, 50));
    // A new bounds size leaves the centre at (200, 100), so the frame's origin moves to 200 - 20
    // and 100 - 20.
    v->setBounds({ 0, 0, 40, 40 });
    EXPECT_EQ(v->frame(), Rect(180, 80, 40, 40));
    EXPECT_EQ(v->layer().position(), (Point { 200, 100 }));
    EXPECT_EQ(v->layer().bounds(), Rect(0, 0, 40, 40));
    // A quarter turn swaps the frame's sides around the same centre.
    v->setBounds({ 0, 0, 100, 50 });
    // The frame becomes the box around the turned view: 50 wide and 100 high about (200, 100), so
    // it starts at (175, 50). The bounds keep the size from before the turn.
    v->setTransform(AffineTransform::rotation(float(M_PI / 2)));
    EXPECT_TRUE(close(v->frame(), Rect(175, 50, 50, 100))) << v->frame().x() << "," << v->frame().y();
    EXPECT_EQ(v->bounds().size, (Size { 100, 50 }));
}

TEST(ViewGeometry, ConvertsPointsAndRectsThroughOffsetsScrolledBoundsAndTransforms)
{
    auto root = std::make_shared<View>(Rect(0, 0, 500, 500));
    auto a = std::make_shared<View>(Rect(100, 50, 200, 200));
    auto b = std::make_shared<View>(Rect(10, 10, 50, 50));
    root->addSubview(a);
    a->addSubview(b);
    struct Case {
        const char* name;
        std::function<void()> setUp;
        Point inB;
        Point inRoot;
    };
    // The offsets give 100 + 10 and 50 + 10. Scrolling by 30 lifts the child from y 60 to 30.
    // Scaling by 2 about the centre (200, 150) moves the parent's corner to (0, -50), and the
    // child's offset of 10 becomes 20, which gives (20, -30).
    Case cases[] = {
        { "offsets add up", [] {}, { 0, 0 }, { 110, 60 } },
        { "a scrolled bounds origin moves the children",
            [&] {
                a->setBounds({ 0, 30, 200, 200 });
            },
            { 0, 0 }, { 110, 30 } },
        { "a scaled parent scales the child",
            [&] {
                // Undoes the scroll of the previous row, so that the scale alone accounts for the
                // result.
                a->setBounds({ 0, 0, 200, 200 });
                a->setTransform(AffineTransform::scale(2, 2));
            },
            { 0, 0 }, { 20, -30 } },
    };
    for (auto& c : cases) {
        c.setUp();
        // With a null target the result is in the space of the topmost view here, the same as
        // converting to `root`. The next two checks go the other way, from either end.
        EXPECT_TRUE(close(b->convertPointToView(c.inB, nullptr), c.inRoot))
            << c.name << ": " << b->convertPointToView(c.inB, nullptr).x << ","
            << b->convertPointToView(c.inB, nullptr).y;
        EXPECT_TRUE(close(b->convertPointFromView(c.inRoot, root.get()), c.inB)) << c.name;
        EXPECT_TRUE(close(root->convertPointToView(c.inRoot, b.get()), c.inB)) << c.name;
    }
    // An identity transform brings back the plain offsets, so the rectangles below can be checked
    // against (110, 60) again.
    a->setTransform({});
    EXPECT_TRUE(close(b->convertRectToView({ 0, 0, 50, 50 }, root.get()), Rect(110, 60, 50, 50)));
    EXPECT_TRUE(close(root->convertRectToView({ 110, 60, 5, 5 }, b.get()), Rect(0, 0, 5, 5)));
}

TEST(ViewHitTest, SkipsHiddenTransparentAndNonInteractiveViewsWithTheirSubviews)
{
    auto root = std::make_shared<View>(Rect(0, 0, 300, 300));
    auto back = std::make_shared<View>(Rect(0, 0, 300, 300));
    auto front = std::make_shared<View>(Rect(50, 50, 100, 100));
    auto child = std::make_shared<View>(Rect(10, 10, 20, 20));
    root->addSubview(back);
    root->addSubview(front);
    front->addSubview(child);
    struct Case {
        const char* name;
        std::function<void()> change;
        Point at;
        View* expected;
    };
    // The point (65, 65) is (15, 15) in `front` and lies inside `child`, which covers 10 to 30
    // there. When `front` is ruled out its child goes with it, so the hit falls to `back`.
    Case cases[] = {
        { "the deepest view", [] {}, { 65, 65 }, child.get() },
        { "the front view around its child", [] {}, { 100, 100 }, front.get() },
        { "outside the front view", [] {}, { 200, 200 }, back.get() },
        { "hidden front: the back view", [&] { front->setHidden(true); }, { 65, 65 }, back.get() },
        { "alpha below 0.01",
            [&] {
                // The view is shown again so that the low alpha is the one reason left for the
                // miss.
                front->setHidden(false);
                front->setAlpha(0.005f);
            },
            { 65, 65 }, back.get() },
        { "alpha 0.01 still takes touches", [&] { front->setAlpha(0.01f); }, { 65, 65 }, child.get() },
        { "non-interactive front", [&] { front->setUserInteractionEnabled(false); }, { 65, 65 }, back.get() },
        { "non-interactive child passes to its parent",
            [&] {
                // Gives `front` its touches back, so that the child's own switch is tested by
                // itself.
                front->setUserInteractionEnabled(true);
                child->setUserInteractionEnabled(false);
            },
            { 65, 65 }, front.get() },
        { "a child outside its parent's bounds is not hit",
            [&] {
                child->setUserInteractionEnabled(true);
                // The child now covers x 170 to 190 and y 50 to 70 in the root, but `front` ends
                // at x 150. The point (175, 55) is over the child and still goes to `back`.
                child->setFrame({ 120, 0, 20, 20 });
            },
            { 175, 55 }, back.get() },
    };
    for (auto& c : cases) {
        c.change();
        EXPECT_EQ(root->hitTest(c.at, nullptr), c.expected) << c.name;
    }
}

TEST(ViewHierarchy, OrderOfSubviewsIsTheOrderOfTheirLayers)
{
    auto root = std::make_shared<View>(Rect(0, 0, 10, 10));
    auto a = std::make_shared<View>(), b = std::make_shared<View>(), c = std::make_shared<View>();
    a->setTag(1);
    b->setTag(2);
    c->setTag(3);
    root->addSubview(a);
    root->addSubview(b);
    root->insertSubviewBelow(c, a.get());
    // Writes the tags in subview order, then a slash, then the tags in layer order, matching each
    // layer to its view by address. The two halves differ as soon as one list is reordered without
    // the other.
    auto order = [&] {
        std::string s;
        for (auto& v : root->subviews())
            s += std::to_string(v->tag());
        s += "/";
        for (auto& l : root->layer().sublayers())
            for (auto& v : root->subviews())
                if (&v->layer() == l.get())
                    s += std::to_string(v->tag());
        return s;
    };
    EXPECT_EQ(order(), "312/312");
    root->bringSubviewToFront(c.get());
    EXPECT_EQ(order(), "123/123");
    // `a` is already a subview, so this call moves it instead of adding it twice: 1, 2, 3 becomes
    // 2, 1, 3.
    root->insertSubviewAbove(a, b.get());
    EXPECT_EQ(order(), "213/213");
    root->sendSubviewToBack(c.get());
    EXPECT_EQ(order(), "321/321");
    EXPECT_EQ(root->viewWithTag(1), a.get());
    b->removeFromSuperview();
    EXPECT_EQ(order(), "31/31");
    EXPECT_EQ(b->superview(), nullptr);
    // A view cannot become its own ancestor's parent.
    a->addSubview(root);
    // The call is refused, because accepting it would make `root` and `a` each an ancestor of the
    // other.
    EXPECT_EQ(root->superview(), nullptr);
}

TEST(ViewLayout, AutoresizingMasksShareTheChangeAmongFlexibleParts)
{
    struct Case {
        const char* name;
        unsigned mask;
        Rect expected;
    };
    // A 100x100 parent grows to 200x150; the child starts at (10, 20, 30, 40).
    Case cases[] = {
        { "fixed", ViewAutoresizingNone, { 10, 20, 30, 40 } },
        { "flexible width", ViewAutoresizingFlexibleWidth, { 10, 20, 130, 40 } },
        { "flexible left margin", ViewAutoresizingFlexibleLeftMargin, { 110, 20, 30, 40 } },
        { "flexible width and height", ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleHeight,
            { 10, 20, 130, 90 } },
        { "flexible margins share in proportion to their sizes (10 and 60)",
            ViewAutoresizingFlexibleLeftMargin | ViewAutoresizingFlexibleRightMargin, { 24.2857f, 20, 30, 40 } },
        { "flexible top margin", ViewAutoresizingFlexibleTopMargin, { 10, 70, 30, 40 } },
    };
    for (auto& c : cases) {
        auto parent = std::make_shared<View>(Rect(0, 0, 100, 100));
        auto child = std::make_shared<View>(Rect(10, 20, 30, 40));
        child->setAutoresizingMask(c.mask);
        parent->addSubview(child);
        // The child must be added before this resize, because the change from the old size to the
        // new one is what gets shared out.
        parent->setFrame({ 0, 0, 200, 150 });
        EXPECT_TRUE(close(child->frame(), c.expected))
            << c.name << ": " << child->frame().x() << "," << child->frame().y() << " " << child->frame().width() << "x"
            << child->frame().height();
    }
    // A parent that does not autoresize leaves its children alone.
    auto parent = std::make_shared<View>(Rect(0, 0, 100, 100));
    auto child = std::make_shared<View>(Rect(10, 20, 30, 40));
    child->setAutoresizingMask(ViewAutoresizingFlexibleWidth);
    // The child's mask would widen it to 130, so an unchanged frame can be put down to this switch
    // on the parent.
    parent->setAutoresizesSubviews(false);
    parent->addSubview(child);
    parent->setFrame({ 0, 0, 200, 150 });
    EXPECT_EQ(child->frame(), Rect(10, 20, 30, 40));
}

TEST(ViewLayout, LayoutSubviewsRunsOnceAfterResizeAndOnDemand)
{
    struct Counting : View {
        int layouts = 0;
        void layoutSubviews() override { ++layouts; }
    };
    auto v = std::make_shared<Counting>();
    // A new view starts out needing layout, so the first call runs it; the second finds nothing
    // pending.
    v->layoutIfNeeded();
    EXPECT_EQ(v->layouts, 1);
    v->layoutIfNeeded();
    EXPECT_EQ(v->layouts, 1);
    v->setFrame({ 0, 0, 10, 10 });
    // Two resizes before the next layout are merged into one pass, so the count goes from 1 to 2,
    // not 3.
    v->setFrame({ 0, 0, 20, 20 });
    v->layoutIfNeeded();
    EXPECT_EQ(v->layouts, 2);
    // Moving without resizing needs no layout.
    v->setFrame({ 5, 5, 20, 20 });
    v->layoutIfNeeded();
    EXPECT_EQ(v->layouts, 2);
    // Marking the view by hand brings a layout even though its size has not changed.
    v->setNeedsLayout();
    v->layoutIfNeeded();
    EXPECT_EQ(v->layouts, 3);
}
