/*
 * Checks the arithmetic of rectangles and of flat and 3D transforms, then the layer tree built on
 * them. The transform tests fix the convention the rest relies on: in a.concat(b), a acts first.
 * The layer tests build small trees, change one property at a time and check frames, converted
 * points and sublayer order, so their later steps depend on the state left by the earlier ones.
 */
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Layer.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace gfx;

namespace {

// Compares with a small tolerance because the coordinates are floats and pass through sines,
// cosines and divisions.
void expectRect(const Rect& got, const Rect& want)
{
    EXPECT_NEAR(got.x(), want.x(), 1e-4);
    EXPECT_NEAR(got.y(), want.y(), 1e-4);
    EXPECT_NEAR(got.width(), want.width(), 1e-4);
    EXPECT_NEAR(got.height(), want.height(), 1e-4);
}

TEST(Rect, IntersectionUnionAndIntegral)
{
    struct Case {
        Rect a, b, intersection, unionRect;
    };
    // The last case has a gap between the rectangles. The union still spans it, from -5 to 1,
    // which gives a side of 6.
    const Case cases[] = {
        { Rect(0, 0, 10, 10), Rect(5, 5, 10, 10), Rect(5, 5, 5, 5), Rect(0, 0, 15, 15) },
        { Rect(0, 0, 10, 10), Rect(10, 0, 5, 5), Rect(), Rect(0, 0, 15, 10) }, // touching edges share nothing
        { Rect(0, 0, 10, 10), Rect(2, 2, 3, 3), Rect(2, 2, 3, 3), Rect(0, 0, 10, 10) },
        { Rect(), Rect(4, 4, 2, 2), Rect(), Rect(4, 4, 2, 2) }, // the empty rectangle adds nothing
        { Rect(-5, -5, 3, 3), Rect(0, 0, 1, 1), Rect(), Rect(-5, -5, 6, 6) },
    };
    for (const Case& c : cases) {
        expectRect(c.a.intersection(c.b), c.intersection);
        expectRect(c.a.unionWith(c.b), c.unionRect);
        // The yes or no answer must agree with the computed overlap. Rectangles that merely touch
        // give an empty overlap and so do not intersect.
        EXPECT_EQ(c.a.intersects(c.b), !c.intersection.isEmpty());
    }
    // Edges move outwards to whole numbers: 0.5 to 2.5 becomes 0 to 3, and 1.25 to 3.25 becomes 1
    // to 4. Rounding the size alone would give 2 and lose part of the area.
    expectRect(Rect(0.5f, 1.25f, 2, 2).integral(), Rect(0, 1, 3, 3));
    // The low edge goes down to -1. Cutting off the fraction would give 0 and lose the negative
    // half.
    expectRect(Rect(-0.5f, -0.5f, 1, 1).integral(), Rect(-1, -1, 2, 2));
    // The left and top edges belong to the rectangle, the right and bottom ones do not, so a point
    // shared by two neighbours falls in one of them.
    EXPECT_TRUE(Rect(0, 0, 2, 2).contains({ 0, 0 }));
    EXPECT_FALSE(Rect(0, 0, 2, 2).contains({ 2, 1 }));
}

TEST(AffineTransform, ConcatenatesInOrderAndInverts)
{
    const float quarter = float(M_PI / 2);
    struct Case {
        AffineTransform t;
        Point in, out;
    };
    // Order matters: scaling 1 by 2 and then moving by 10 gives 12, while moving first gives (1 +
    // 10) * 2 = 22. In the last case rotated() puts its turn before the existing move: (1, 0)
    // turns to (0, 1) and then moves to (5, 1).
    const Case cases[] = {
        { AffineTransform::translation(3, 4), { 1, 1 }, { 4, 5 } },
        { AffineTransform::scale(2, 3), { 1, 1 }, { 2, 3 } },
        // A quarter turn takes +x to +y (clockwise on a y-down screen).
        { AffineTransform::rotation(quarter), { 1, 0 }, { 0, 1 } },
        // Scale first, then move.
        { AffineTransform::scale(2, 2).concat(AffineTransform::translation(10, 0)), { 1, 1 }, { 12, 2 } },
        // Move first, then scale.
        { AffineTransform::translation(10, 0).concat(AffineTransform::scale(2, 2)), { 1, 1 }, { 22, 2 } },
        { AffineTransform::translation(5, 0).rotated(quarter), { 1, 0 }, { 5, 1 } },
    };
    for (const Case& c : cases) {
        Point p = c.t.apply(c.in);
        EXPECT_NEAR(p.x, c.out.x, 1e-5);
        EXPECT_NEAR(p.y, c.out.y, 1e-5);
        // Going back through the inverse must return the starting point, which tests the inverse
        // without writing out its numbers.
        Point back = c.t.inverted().apply(p);
        EXPECT_NEAR(back.x, c.in.x, 1e-5);
        EXPECT_NEAR(back.y, c.in.y, 1e-5);
    }
    // Scaling x by 0 gives a determinant of 0. There is no error to catch, so a caller that must
    // know has to test for this case itself.
    EXPECT_TRUE(AffineTransform::scale(0, 1).inverted().isIdentity()) << "a singular transform inverts to identity";
    // The result is the upright box around the turned corners. The corner (4, 2) goes to (-2, 4),
    // so the box runs from -2 to 0 across and from 0 to 4 down.
    expectRect(AffineTransform::rotation(quarter).apply(Rect(0, 0, 4, 2)), Rect(-2, 0, 2, 4));
}

TEST(Transform3D, AgreesWithAffineAndAddsPerspective)
{
    AffineTransform a = AffineTransform::rotation(0.3f).concat(AffineTransform::translation(5, -2));
    AffineTransform b = AffineTransform::scale(2, 0.5f);
    // Converting and then concatenating must match concatenating and then converting, so both
    // types have to use the same order.
    Transform3D t = Transform3D::fromAffine(a).concat(Transform3D::fromAffine(b));
    EXPECT_TRUE(t.isAffine());
    AffineTransform ab = a.concat(b);
    for (Point p : { Point { 0, 0 }, Point { 3, 7 }, Point { -2, 1 } }) {
        // The result holds x, y, z and w. While the transform is affine, w stays 1 and x and y can
        // be used without dividing.
        auto h = t.applyHomogeneous(p);
        Point q = ab.apply(p);
        EXPECT_NEAR(h[0], q.x, 1e-4);
        EXPECT_NEAR(h[1], q.y, 1e-4);
        EXPECT_NEAR(h[3], 1, 1e-6);
    }

    // A half turn about y mirrors x; about x mirrors y.
    auto y = Transform3D::rotationY(float(M_PI)).applyHomogeneous({ 3, 2 });
    EXPECT_NEAR(y[0], -3, 1e-5);
    EXPECT_NEAR(y[1], 2, 1e-5);
    auto x = Transform3D::rotationX(float(M_PI)).applyHomogeneous({ 3, 2 });
    EXPECT_NEAR(x[0], 3, 1e-5);
    EXPECT_NEAR(x[1], -2, 1e-5);

    // Turned a quarter about y with perspective, the edge that comes forward grows.
    Transform3D flip = Transform3D::rotationY(0.5f).concat(Transform3D::perspective(100));
    EXPECT_FALSE(flip.isAffine());
    auto near = flip.applyHomogeneous({ -10, 10 });
    auto far = flip.applyHomogeneous({ 10, 10 });
    // The two points differ just in the sign of x, so their heights differ only through w.
    // Dividing by w gives the position on the screen.
    EXPECT_GT(std::fabs(near[1] / near[3]), std::fabs(far[1] / far[3]));
}

TEST(LayerGeometry, FrameFollowsPositionAnchorAndTransform)
{
    auto window = Layer::create();
    window->setFrame(Rect(0, 0, 400, 300));
    auto parent = Layer::create();
    parent->setFrame(Rect(100, 50, 200, 100));
    window->addSublayer(parent);
    auto child = Layer::create();
    // The anchor starts at the middle of the layer, so the position is the frame's centre: 10 + 40
    // / 2 = 30 and 20 + 30 / 2 = 35.
    child->setFrame(Rect(10, 20, 40, 30));
    parent->addSublayer(child);
    EXPECT_EQ(child->position(), (Point { 30, 35 }));
    expectRect(child->frame(), Rect(10, 20, 40, 30));

    child->setAnchorPoint({ 0, 0 });
    expectRect(child->frame(), Rect(30, 35, 40, 30)); // the position stays; the layer moves about it

    // The transform works about the anchor point, now the top left corner. That corner stays at
    // (30, 35) and the size doubles.
    child->setAffineTransform(AffineTransform::scale(2, 2));
    expectRect(child->frame(), Rect(30, 35, 80, 60));

    // A null target converts through all the ancestors. The point (1, 1) is scaled to (2, 2), then
    // the child's position and the parent's origin are added.
    Point inWindow = child->convertPointToLayer({ 1, 1 }, nullptr);
    EXPECT_NEAR(inWindow.x, 100 + 30 + 2, 1e-4);
    EXPECT_NEAR(inWindow.y, 50 + 35 + 2, 1e-4);
    Point inParent = child->convertPointToLayer({ 0, 0 }, parent.get());
    EXPECT_NEAR(inParent.x, 30, 1e-4);
    EXPECT_NEAR(inParent.y, 35, 1e-4);
    // Scrolling the parent's bounds moves its sublayers the other way on the window.
    parent->setBounds(Rect(0, 10, 200, 100));
    Point scrolled = child->convertPointToLayer({ 0, 0 }, window.get());
    EXPECT_NEAR(scrolled.x, 130, 1e-4);
    EXPECT_NEAR(scrolled.y, 75, 1e-4);
    // Converting downwards needs the inverse of the child's scale and of the offsets on the way.
    Point back = window->convertPointToLayer(scrolled, child.get());
    EXPECT_NEAR(back.x, 0, 1e-4);
    EXPECT_NEAR(back.y, 0, 1e-4);
}

TEST(LayerTree, KeepsOrderAndRefusesCycles)
{
    auto root = Layer::create();
    auto a = Layer::create(), b = Layer::create(), c = Layer::create();
    root->addSublayer(a);
    root->addSublayer(b);
    root->insertSublayer(c, 0);
    // Spells out the current order, with later letters being drawn above earlier ones. Layers are
    // told apart by pointer, and a ? marks one that is none of the three.
    auto names = [&] {
        std::string s;
        for (auto& l : root->sublayers())
            s += l == a ? "a" : l == b ? "b" : l == c ? "c" : "?";
        return s;
    };
    EXPECT_EQ(names(), "cab");
    // The layer is in the tree already, so it is moved and not added twice. That also holds for
    // the calls below.
    root->insertSublayerAbove(c, b.get());
    EXPECT_EQ(names(), "abc");
    root->insertSublayerBelow(a, c.get());
    EXPECT_EQ(names(), "bac");
    root->addSublayer(b);
    EXPECT_EQ(names(), "acb");

    // A layer moved under another parent leaves the first one.
    a->addSublayer(b);
    EXPECT_EQ(names(), "ac");
    EXPECT_EQ(b->superlayer(), a.get());
    // An ancestor cannot become its own descendant's sublayer.
    b->addSublayer(root);
    EXPECT_EQ(root->superlayer(), nullptr);
    b->addSublayer(b);
    EXPECT_TRUE(b->sublayers().empty());

    std::weak_ptr<Layer> weak = c;
    c.reset();
    ASSERT_FALSE(weak.expired()) << "the parent keeps its sublayers";
    // The pointer from lock() keeps the layer alive while it removes itself from its parent. It is
    // gone at the end of the statement, and with it the last owner, so the weak pointer has
    // expired on the next line.
    weak.lock()->removeFromSuperlayer();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(names(), "a");
}

} // namespace
