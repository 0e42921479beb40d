/*
 * Renders small layer trees through a real OpenGL ES context without a window and checks the
 * pixels that come back, together with the compositor's own frame statistics. The fixture gives
 * each test a new compositor and a black root; a test adds layers, renders, changes something and
 * renders again, because much of what is checked is how little the second frame draws. The
 * statistics show that work was saved, and a comparison with a second compositor drawing from
 * nothing shows that the saving did not alter the picture. Both halves are needed: either one
 * alone could pass while the other is broken.
 */
#include "platform/graphics/Compositor.h"
#include "HeadlessGL.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace gfx;

namespace {

// The window in pixels. Most tests render at scale 1, where a layer's points and the pixels read
// back have the same coordinates.
constexpr int W = 64;
constexpr int H = 48;

// Channels from 0 to 255, held as int so that -1 can mark a read that gave no pixel.
struct RGBA {
    int r, g, b, a;
};

// Builds a layer that is nothing but a background colour, so what it shows depends on the
// compositor and not on any drawing code.
std::shared_ptr<Layer> solid(const Rect& frame, const Color& c)
{
    auto l = Layer::create();
    l->setFrame(frame);
    l->setBackgroundColor(c);
    return l;
}

class CompositorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        // A machine without a usable GL context skips the tests instead of failing them. The
        // context has to exist before the compositor is created, since that is what it draws with.
        if (!gfxtest::HeadlessGL::shared(&error))
            GTEST_SKIP() << "no GL ES 2 context: " << error;
        compositor = Compositor::create(&error);
        ASSERT_TRUE(compositor) << error;
        root = solid(Rect(0, 0, W, H), Color::black());
    }

    void render() { compositor->render(*root, W, H, 1); }

    RGBA pixel(int x, int y)
    {
        auto p = compositor->readPixels(x, y, 1, 1);
        // Records the failure but goes on, so the size is tested again before the bytes are
        // indexed.
        EXPECT_EQ(p.size(), 4u);
        if (p.size() != 4)
            return { -1, -1, -1, -1 };
        return { p[0], p[1], p[2], p[3] };
    }

    // Allows a small difference for each colour, since blending and conversion to 8 bits round.
    // Tests that blend or look at soft edges pass a wider tolerance.
    void expectPixel(int x, int y, RGBA want, int tolerance = 2)
    {
        RGBA got = pixel(x, y);
        EXPECT_NEAR(got.r, want.r, tolerance) << "red at " << x << "," << y;
        EXPECT_NEAR(got.g, want.g, tolerance) << "green at " << x << "," << y;
        EXPECT_NEAR(got.b, want.b, tolerance) << "blue at " << x << "," << y;
    }

    std::unique_ptr<Compositor> compositor;
    // Tests that loop over cases put a new tree here each time, while the compositor and the
    // picture it kept carry over from the case before.
    std::shared_ptr<Layer> root;
};

TEST_F(CompositorTest, ReadsPixelsWithTheTopLeftOrigin)
{
    root->addSublayer(solid(Rect(0, 0, W, 10), Color(1, 0, 0)));
    root->addSublayer(solid(Rect(0, 10, 20, H - 10), Color(0, 0, 1)));
    render();
    // Near the top of the window, where the red strip lies. GL counts rows from the bottom, so a
    // read that was not flipped would find black here.
    expectPixel(30, 2, { 255, 0, 0, 255 });
    expectPixel(5, 30, { 0, 0, 255, 255 });
    expectPixel(40, 40, { 0, 0, 0, 255 });
    auto strip = compositor->readPixels(0, 0, W, 2);
    EXPECT_EQ(strip.size(), size_t(W * 2 * 4));
    // Starts at (62, 46) and asks for 10 by 10, of which 2 by 2 lie inside the window: 16 bytes
    // come back.
    auto cut = compositor->readPixels(W - 2, H - 2, 10, 10);
    EXPECT_EQ(cut.size(), size_t(2 * 2 * 4)) << "the rectangle is cut to the window";
}

TEST_F(CompositorTest, ClipsSublayersOnlyWhenMasking)
{
    struct Case {
        bool masks;
        RGBA outside;
    };
    for (Case c : { Case { true, { 0, 0, 0, 255 } }, Case { false, { 0, 255, 0, 255 } } }) {
        SCOPED_TRACE(c.masks);
        root = solid(Rect(0, 0, W, H), Color::black());
        auto parent = solid(Rect(10, 10, 20, 20), Color(1, 0, 0));
        parent->setMasksToBounds(c.masks);
        // Reaches 10 points past the parent's right edge.
        parent->addSublayer(solid(Rect(10, 5, 30, 10), Color(0, 1, 0)));
        root->addSublayer(parent);
        render();
        // In the window the parent covers x 10 to 30 and y 10 to 30, and the child x 20 to 50 and
        // y 15 to 25. So (25, 18) is in both, (35, 18) in the child alone and (12, 12) in the
        // parent alone.
        expectPixel(25, 18, { 0, 255, 0, 255 });
        expectPixel(35, 18, c.outside);
        expectPixel(12, 12, { 255, 0, 0, 255 });
    }
}

TEST_F(CompositorTest, MultipliesOpacityDownTheTree)
{
    struct Case {
        float parent, child;
        int expected; // white over black
    };
    for (Case c : { Case { 1, 1, 255 }, Case { 0.5f, 1, 128 }, Case { 0.5f, 0.5f, 64 }, Case { 1, 0.25f, 64 },
             Case { 0, 1, 0 } }) {
        SCOPED_TRACE(testing::Message() << c.parent << " x " << c.child);
        root = solid(Rect(0, 0, W, H), Color::black());
        auto parent = Layer::create();
        parent->setFrame(Rect(0, 0, W, H));
        // The parent has no background, so its opacity can show only through the child. With 0.5
        // on both, white over black gives 0.25 * 255, about 64.
        parent->setOpacity(c.parent);
        auto child = solid(Rect(8, 8, 16, 16), Color::white());
        child->setOpacity(c.child);
        parent->addSublayer(child);
        root->addSublayer(parent);
        render();
        expectPixel(12, 12, { c.expected, c.expected, c.expected, 255 }, 3);
    }
}

TEST_F(CompositorTest, SkipsHiddenLayersAndTheirSublayers)
{
    auto parent = solid(Rect(0, 0, 32, 48), Color(1, 0, 0));
    auto child = solid(Rect(4, 4, 8, 8), Color(0, 1, 0));
    parent->addSublayer(child);
    root->addSublayer(parent);

    render();
    expectPixel(6, 6, { 0, 255, 0, 255 });
    child->setHidden(true);
    render();
    expectPixel(6, 6, { 255, 0, 0, 255 });
    child->setHidden(false);
    // The child's own flag is cleared first, so it can vanish here only because its parent is
    // hidden.
    parent->setHidden(true);
    render();
    expectPixel(6, 6, { 0, 0, 0, 255 });
    expectPixel(20, 20, { 0, 0, 0, 255 });
}

TEST_F(CompositorTest, DrawsAGLLayersOwnFramebufferRightSideUp)
{
    int calls = 0;
    GLTarget seen;
    auto video = Layer::create();
    video->setFrame(Rect(16, 8, 32, 32));
    // Without setOpaque the layer gets a framebuffer of its own, the size of its frame, and the
    // compositor then draws that as a picture. The drawer sees just this target and not the
    // window.
    video->setGLDrawer([&](const GLTarget& t) {
        ++calls;
        seen = t;
        // Asks GL what is bound, to show that the compositor binds the target before the call and
        // the drawer need not.
        GLint bound = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        EXPECT_EQ(unsigned(bound), t.framebuffer);
        // glClear keeps to the scissor box, so the test has to be off for the blue to fill the
        // whole target.
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // GL rows count from the bottom: this is the lower half of the picture.
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, t.pixelWidth, t.pixelHeight / 2);
        glClearColor(1, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    });
    root->addSublayer(video);
    compositor->render(*root, W, H, 1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen.pixelWidth, 32);
    EXPECT_EQ(seen.pixelHeight, 32);
    // The layer covers rows 8 to 40 of the window, so its halves meet at row 24: row 12 is in the
    // upper, blue half and row 36 in the lower, yellow one. A flipped picture would swap them.
    expectPixel(20, 12, { 0, 0, 255, 255 });
    expectPixel(20, 36, { 255, 255, 0, 255 });
    expectPixel(4, 4, { 0, 0, 0, 255 });

    // Moving the layer shows the same frame; only a request draws a new one.
    video->setPosition({ 40, 24 });
    // The position is the layer's centre, so this shifts it 8 points to the right from (32, 24).
    render();
    EXPECT_EQ(calls, 1);
    video->setNeedsDisplay();
    render();
    EXPECT_EQ(calls, 2);
}

TEST_F(CompositorTest, LayersHiddenUnderAnOpaqueLayerAreNotDrawn)
{
    // A cover laid over six red tiles on a black root. `style` changes the cover, and `drawn`
    // tells how many layers the compositor must still draw under and including it.
    struct Case {
        const char* name;
        std::function<void(Layer&)> style;
        int drawn; // when the whole window is redrawn
        bool seeThrough = false;
        Rect frame = Rect(0, 0, W, H);
    };
    // A plain opaque cover hides everything, so it alone is drawn. Rounded and turned covers have
    // an opaque colour too, but leave corners of the window uncovered, so all eight layers are
    // drawn although no tile shows at the sampled point.
    const Case cases[] = {
        { "opaque background", [](Layer&) {}, 1 },
        { "content that says it is opaque",
            [](Layer& l) {
                l.setBackgroundColor(Color::clear());
                l.setOpaque(true);
                l.setDrawer([](Context& ctx, const Rect& b) {
                    ctx.setFillColor(Color(0, 0, 1));
                    ctx.fillRect(b);
                });
            },
            1 },
        // The root, the six tiles and the cover.
        { "translucent background", [](Layer& l) { l.setBackgroundColor(Color(0, 0, 1, 0.5f)); }, 8, true },
        { "faded", [](Layer& l) { l.setOpacity(0.5f); }, 8, true },
        { "rounded", [](Layer& l) { l.setCornerRadius(4); }, 8 },
        { "turned", [](Layer& l) { l.setTransform(Transform3D::rotationZ(0.1f)); }, 8 },
        // Over part of the window, as a screen sliding up: the root above the cover, and the cover.
        { "opaque, over all but the top rows", [](Layer&) {}, 2, false, Rect(0, 8, W, H - 8) },
        { "translucent, over all but the top rows", [](Layer& l) { l.setBackgroundColor(Color(0, 0, 1, 0.5f)); }, 8,
            true, Rect(0, 8, W, H - 8) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        // A compositor of its own for each case keeps the statistics free of anything left over
        // from the case before.
        auto fresh = Compositor::create(&error);
        ASSERT_TRUE(fresh) << error;
        auto base = solid(Rect(0, 0, W, H), Color::black());
        for (int i = 0; i < 6; ++i)
            base->addSublayer(solid(Rect(i * 10 + 2, 10, 8, 8), Color(1, 0, 0)));
        auto cover = solid(c.frame, Color(0, 0, 1));
        c.style(*cover);
        base->addSublayer(cover);
        fresh->render(*base, W, H, 1);
        // The root fills the window, so asking it to draw again damages all of it. The counts are
        // taken from this second frame.
        base->setNeedsDisplay();
        fresh->render(*base, W, H, 1);
        EXPECT_EQ(fresh->lastFrameStats().layersDrawn, c.drawn);
        // The first tile covers x 2 to 10 and y 10 to 18, so this point lies on it. The tile is
        // pure red and the cover pure blue, so the red channel alone tells whether the tile shows.
        auto p = fresh->readPixels(5, 14, 1, 1);
        ASSERT_EQ(p.size(), 4u);
        EXPECT_GT(p[2], 0) << "the cover shows";
        EXPECT_EQ(p[0] > 0, c.seeThrough) << "a tile under it shows through";
        // Covers that start at row 8 leave the root bare above them, and row 4 must still show it
        // in plain black.
        if (c.frame.minY() > 0) {
            auto above = fresh->readPixels(5, 4, 1, 1);
            ASSERT_EQ(above.size(), 4u);
            EXPECT_EQ(above[2], 0) << "the root above the cover";
            EXPECT_EQ(above[3], 255);
        }
    }
}

TEST_F(CompositorTest, AnOpaqueGLLayerDrawsInPlaceOnlyWhereSomethingChanged)
{
    int calls = 0;
    GLTarget seen;
    GLint viewport[4] = {};
    GLint scissor[4] = {};
    auto under = solid(Rect(16, 8, 32, 32), Color(1, 0, 0));
    auto video = Layer::create();
    video->setFrame(Rect(16, 8, 32, 32));
    video->setOpaque(true);
    video->setGLDrawer([&](const GLTarget& t) {
        ++calls;
        seen = t;
        // Keeps the state the compositor set before the call. The viewport places the layer in the
        // window's own framebuffer: its lower edge is at row 40 from the top, so GL sees it start
        // 48 - 40 = 8 rows from the bottom.
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetIntegerv(GL_SCISSOR_BOX, scissor);
        // The scissor test is left as the compositor set it, so this clear repaints just the
        // damaged part. A drawer that turned it off would wipe out neighbouring pixels of the
        // window.
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    });
    auto label = solid(Rect(20, 30, 8, 4), Color(0, 1, 0, 0.5f));
    root->addSublayer(under);
    root->addSublayer(video);
    root->addSublayer(label);
    render();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(seen.inPlace);
    EXPECT_EQ(seen.pixelWidth, 32);
    // GL counts rows from the bottom.
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint> { 16, H - 40, 32, 32 }));
    expectPixel(20, 12, { 0, 0, 255, 255 });
    // The label covers x 20 to 28 and y 30 to 34. Half green over the blue of the layer gives
    // about (0, 128, 128).
    expectPixel(22, 31, { 0, 128, 128, 255 }, 3);
    expectPixel(4, 4, { 0, 0, 0, 255 });

    // A change over it draws it again there only, and nothing under it.
    label->setBackgroundColor(Color(1, 1, 1, 0.5f));
    render();
    EXPECT_EQ(calls, 2);
    // The damage is the label's own rectangle. Its lower edge is at row 34, so the box starts 48 -
    // 34 = 14 rows from the bottom.
    EXPECT_EQ(std::vector<GLint>(scissor, scissor + 4), (std::vector<GLint> { 20, H - 34, 8, 4 }));
    // The opaque layer hides the red one and the root inside the damage, which leaves two to draw.
    EXPECT_EQ(compositor->lastFrameStats().layersDrawn, 2) << "the layer and the label";
    expectPixel(22, 31, { 128, 128, 255, 255 }, 3);
    expectPixel(20, 12, { 0, 0, 255, 255 });

    // Faded, it draws into a framebuffer of its own and shows what lies under it.
    video->setOpacity(0.5f);
    render();
    EXPECT_FALSE(seen.inPlace);
    // Half blue over the red layer with the same frame. Drawn in place it would have replaced the
    // red, so fading has to bring back the separate framebuffer.
    expectPixel(20, 12, { 128, 0, 128, 255 }, 3);
}

TEST_F(CompositorTest, ReRendersBackingStoreOnlyWhenAsked)
{
    int draws = 0;
    // The drawer holds this by reference, so a new colour can reach the screen only when the
    // drawer runs again. That makes a stale backing store visible as the old colour.
    Color fill(1, 0, 0);
    auto view = Layer::create();
    view->setFrame(Rect(0, 0, 20, 20));
    view->setDrawer([&](Context& ctx, const Rect& bounds) {
        ++draws;
        ctx.setFillColor(fill);
        ctx.fillRect(bounds);
    });
    root->addSublayer(view);
    render();
    EXPECT_EQ(draws, 1);
    expectPixel(5, 5, { 255, 0, 0, 255 });

    fill = Color(0, 1, 0);
    view->setPosition({ 30, 20 });
    view->setOpacity(0.99f);
    render();
    render();
    EXPECT_EQ(draws, 1) << "moving or fading a layer keeps its backing store";
    // The layer now covers x 20 to 40 and y 10 to 30. It is still red although `fill` is green,
    // and 0.99 * 255 is about 252.
    expectPixel(25, 15, { 253, 0, 0, 255 }, 3);

    view->setNeedsDisplay();
    render();
    EXPECT_EQ(draws, 2);
    expectPixel(25, 15, { 0, 253, 0, 255 }, 3);

    // The store was made for 20 by 20 pixels, so one for 10 by 10 has to be drawn anew without a
    // call to setNeedsDisplay.
    view->setBounds(Rect(0, 0, 10, 10));
    render();
    EXPECT_EQ(draws, 3) << "a new pixel size draws again";
}

TEST_F(CompositorTest, DrawsTransformsAboutTheAnchorPoint)
{
    // A 40x8 bar turned a quarter turn about its centre becomes an 8x40 bar.
    auto bar = solid(Rect(12, 20, 40, 8), Color(1, 1, 1));
    bar->setAffineTransform(AffineTransform::rotation(float(M_PI / 2)));
    root->addSublayer(bar);
    render();
    // The centre is (32, 24), so the turned bar covers x 28 to 36 and y 4 to 44. The first two
    // points lie near its new ends; the third was covered before the turn and must now be bare.
    expectPixel(32, 8, { 255, 255, 255, 255 });
    expectPixel(32, 40, { 255, 255, 255, 255 });
    expectPixel(16, 24, { 0, 0, 0, 255 });
    // The frame is worked out from the bounds and the transform, so it gives the upright box
    // around the turned bar. The margin allows for a quarter turn that is not exact in float.
    EXPECT_NEAR(bar->frame().width(), 8, 0.01);
    EXPECT_NEAR(bar->frame().height(), 40, 0.01);

    // Scaled by 2 about a top-left anchor.
    auto box = solid(Rect(0, 0, 8, 8), Color(1, 0, 0));
    // The position says where the anchor point lies, so moving the anchor alone would shift the
    // layer. Both are set to keep its corner at the origin; scaled by 2 from there it reaches 16,
    // so (14, 14) is inside and (17, 17) outside.
    box->setAnchorPoint({ 0, 0 });
    box->setPosition({ 0, 0 });
    box->setAffineTransform(AffineTransform::scale(2, 2));
    root->addSublayer(box);
    render();
    expectPixel(14, 14, { 255, 0, 0, 255 });
    expectPixel(17, 17, { 0, 0, 0, 255 });
}

TEST_F(CompositorTest, FlipHidesTheBackOfOneSidedLayers)
{
    // A turn of 0.3 still shows the front. At pi - 0.3 the cosine is negative and the card faces
    // away, so it may be seen only when it is double-sided.
    struct Case {
        float angle;
        bool doubleSided;
        bool visible;
    };
    for (Case c : { Case { 0.3f, false, true }, Case { float(M_PI) - 0.3f, false, false },
             Case { float(M_PI) - 0.3f, true, true } }) {
        SCOPED_TRACE(testing::Message() << c.angle << " double-sided " << c.doubleSided);
        root = solid(Rect(0, 0, W, H), Color::black());
        auto card = solid(Rect(12, 4, 40, 40), Color(0, 1, 0));
        card->setDoubleSided(c.doubleSided);
        card->setTransform(Transform3D::rotationY(c.angle).concat(Transform3D::perspective(500)));
        root->addSublayer(card);
        render();
        // The card's centre lies on the turning axis and stays at (32, 24) at each angle, so a
        // black pixel there means the card was not drawn, not that it moved away.
        expectPixel(32, 24, c.visible ? RGBA { 0, 255, 0, 255 } : RGBA { 0, 0, 0, 255 });
    }
}

TEST_F(CompositorTest, PerspectiveMakesTheNearEdgeTaller)
{
    auto card = solid(Rect(12, 4, 40, 40), Color(1, 1, 1));
    // Turning about y brings one vertical edge towards the viewer.
    card->setTransform(Transform3D::rotationY(0.6f).concat(Transform3D::perspective(60)));
    root->addSublayer(card);
    render();
    // Counts the bright pixels of one column, which is the height of the white card at that x.
    auto columnHeight = [&](int x) {
        int n = 0;
        for (int y = 0; y < H; ++y)
            n += pixel(x, y).r > 128;
        return n;
    };
    // Finds the first and last column that show any of the card. Starting at -1 lets the assertion
    // below catch a card that is not visible at all.
    int left = -1, right = -1;
    for (int x = 0; x < W; ++x)
        if (columnHeight(x) > 0) {
            if (left < 0)
                left = x;
            right = x;
        }
    ASSERT_GE(left, 0);
    // Measured one column in from each edge, since the outermost columns may be covered only in
    // part.
    EXPECT_NE(columnHeight(left + 1), columnHeight(right - 1)) << "both edges equally tall: no perspective";
    // The cosine of 0.6 is about 0.83, so 40 points seen at this angle span about 33 before
    // perspective is applied.
    EXPECT_LT(right - left + 1, 40) << "the turned card is narrower";
}

// The pixels of the compositor's picture (drawn on what it kept) that differ from a fresh one's; -1
// when there is no picture to compare.
int pixelsDifferingFromAFullRedraw(Compositor& compositor, Layer& root)
{
    auto incremental = compositor.readPixels(0, 0, W, H);
    auto fresh = Compositor::create();
    if (!fresh)
        return -1;
    fresh->render(root, W, H, 1);
    auto full = fresh->readPixels(0, 0, W, H);
    // Pictures of different sizes cannot be compared, so this gives -1 as well, and a test that
    // expects 0 fails.
    if (incremental.size() != full.size())
        return -1;
    // Counts bytes, so one wrong pixel can add up to four. A difference of 1 is let through as
    // rounding; callers expect exactly 0.
    int differing = 0;
    for (size_t i = 0; i < full.size(); ++i)
        differing += std::abs(int(full[i]) - int(incremental[i])) > 1;
    return differing;
}

// Each change, drawn incrementally, must give the picture that a full redraw gives.
TEST_F(CompositorTest, DamageRedrawMatchesAFullRedraw)
{
    // Handles to the layers of one scene, so that a change can reach them after they were added to
    // the root.
    struct Scene {
        std::shared_ptr<Layer> a, b, c, inner, wide;
    };
    struct Case {
        const char* name;
        std::function<void(Layer& root, Scene&)> change;
    };
    // Each change touches both where a layer was and where it will be, or alters what it covers.
    // Adding or inserting a layer that is already in the tree moves it, which is how the order is
    // changed here.
    const Case cases[] = {
        { "move",
            [](Layer&, Scene& s) {
                s.a->setPosition({ 40, 30 });
            } },
        { "fade", [](Layer&, Scene& s) { s.b->setOpacity(0.3f); } },
        { "hide parent", [](Layer&, Scene& s) { s.c->setHidden(true); } },
        { "remove", [](Layer&, Scene& s) { s.b->removeFromSuperlayer(); } },
        { "add", [](Layer& r, Scene&) { r.addSublayer(solid(Rect(2, 30, 10, 10), Color(1, 1, 0))); } },
        { "raise to front", [](Layer& r, Scene& s) { r.addSublayer(s.a); } },
        { "insert at the back", [](Layer& r, Scene& s) { r.insertSublayer(s.c, 1); } },
        { "recolour", [](Layer&, Scene& s) { s.inner->setBackgroundColor(Color(1, 0, 1)); } },
        { "turn", [](Layer&, Scene& s) { s.b->setAffineTransform(AffineTransform::rotation(0.5f)); } },
        { "stop masking", [](Layer&, Scene& s) { s.c->setMasksToBounds(false); } },
        { "resize parent", [](Layer&, Scene& s) { s.c->setBounds(Rect(0, 0, 10, 10)); } },
        { "remove content wider than its bounds", [](Layer&, Scene& s) { s.wide->removeFromSuperlayer(); } },
    };
    auto build = [](Layer& r) {
        Scene s;
        s.a = solid(Rect(4, 4, 20, 14), Color(1, 0, 0));
        s.b = solid(Rect(14, 10, 24, 20), Color(0, 0, 1, 0.5f));
        s.c = solid(Rect(30, 6, 24, 24), Color(0, 0.5f, 0));
        s.c->setMasksToBounds(true);
        // In the window this covers x 42 to 72 while its masking parent ends at 54. When masking
        // stops, the part beyond 54 appears, so the damage has to reach past the parent's bounds.
        s.inner = solid(Rect(12, 12, 30, 8), Color(1, 1, 1));
        s.c->addSublayer(s.inner);
        // A 4x1 picture filling a 6x6 layer: it reaches 9 points out on either side.
        std::vector<std::uint8_t> px(4 * 4, 255);
        // The picture is scaled by 6 to 24 by 6 and covers x 11 to 35, while the frame covers just
        // 20 to 26. Removing the layer must repair the wider range, or the ends of the picture
        // would stay on screen.
        s.wide = Layer::create();
        s.wide->setFrame(Rect(20, 38, 6, 6));
        s.wide->setContents(Image::fromPixels(px.data(), 4, 1, 16, PixelFormat::RGBA8));
        s.wide->setContentsGravity(ContentsGravity::resizeAspectFill);
        r.addSublayer(s.a);
        r.addSublayer(s.b);
        r.addSublayer(s.c);
        r.addSublayer(s.wide);
        return s;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root = solid(Rect(0, 0, W, H), Color::black());
        Scene scene = build(*root);
        // This frame leaves the kept picture that the next one repairs; without it the second
        // frame would be a full one.
        render();
        c.change(*root, scene);
        render();
        EXPECT_TRUE(compositor->lastFrameStats().composed);
        // If the whole window were drawn again, the comparison below would hold without testing
        // the damage at all.
        EXPECT_LT(compositor->lastFrameStats().damagedPixels, W * H) << "the change damaged the whole window";
        EXPECT_EQ(pixelsDifferingFromAFullRedraw(*compositor, *root), 0);
    }
}

TEST_F(CompositorTest, DrawsOnlyTheLayersThatMeetTheDamage)
{
    std::vector<std::shared_ptr<Layer>> tiles;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 4; ++j) {
            auto t = solid(Rect(i * 10 + 1, j * 12 + 1, 8, 10), Color(i / 6.0f, j / 4.0f, 0.5f));
            root->addSublayer(t);
            tiles.push_back(t);
        }
    render();
    // The 24 tiles and the root, all drawn as nothing has been kept yet.
    EXPECT_EQ(compositor->lastFrameStats().layersDrawn, 25);

    EXPECT_FALSE(compositor->hasChanges());
    // With no change there is nothing to compose, and the pixel read below must come from the
    // picture kept from the frame before.
    render();
    EXPECT_FALSE(compositor->lastFrameStats().composed) << "nothing changed";
    expectPixel(3, 3, { 0, 0, 128, 255 }); // the picture is kept

    // Tiles are added column by column, four to a column, so number 7 is column 1, row 3. It
    // covers x 11 to 19 and y 37 to 47, which is the 8 by 10 damage expected below and contains
    // the pixel read at (13, 40).
    tiles[7]->setBackgroundColor(Color(1, 1, 1));
    EXPECT_TRUE(compositor->hasChanges());
    render();
    const FrameStats& s = compositor->lastFrameStats();
    EXPECT_EQ(s.damageRects, 1);
    EXPECT_EQ(s.damagedPixels, 8 * 10);
    // The tile alone: opaque, it hides the root where it lies.
    EXPECT_EQ(s.layersDrawn, 1);
    expectPixel(13, 40, { 255, 255, 255, 255 });
}

TEST_F(CompositorTest, RedrawsEverythingAfterTheWindowResizes)
{
    root->addSublayer(solid(Rect(0, 0, 10, 10), Color(1, 0, 0)));
    render();
    compositor->render(*root, W / 2, H / 2, 1);
    // Nothing on the tree changed, so all of this damage comes from the new size. The read that
    // follows asks for the old size and is cut to the new one.
    EXPECT_EQ(compositor->lastFrameStats().damagedPixels, (W / 2) * (H / 2));
    EXPECT_EQ(compositor->readPixels(0, 0, W, H).size(), size_t((W / 2) * (H / 2) * 4));
}

TEST_F(CompositorTest, DrawsContentAtTheWindowScale)
{
    auto view = Layer::create();
    view->setFrame(Rect(0, 0, 16, 12));
    Size drawnIn;
    float contextScale = 0;
    view->setDrawer([&](Context& ctx, const Rect& bounds) {
        drawnIn = bounds.size;
        contextScale = ctx.scale();
        // A hairline one point from the left: two pixels wide at scale 2.
        ctx.setFillColor(Color(1, 1, 1));
        ctx.fillRect(Rect(1, 0, 1, bounds.height()));
    });
    // The window is 64 by 48 pixels, which at scale 2 is 32 by 24 points.
    root->setFrame(Rect(0, 0, W / 2, H / 2));
    root->addSublayer(view);
    compositor->render(*root, W, H, 2);
    // The drawer is given points, not pixels, and the context carries the scale. The line from
    // point 1 to point 2 then fills pixel columns 2 and 3, with 1 and 4 left black beside it.
    EXPECT_EQ(drawnIn, (Size { 16, 12 }));
    EXPECT_EQ(contextScale, 2);
    expectPixel(1, 5, { 0, 0, 0, 255 });
    expectPixel(2, 5, { 255, 255, 255, 255 });
    expectPixel(3, 5, { 255, 255, 255, 255 });
    expectPixel(4, 5, { 0, 0, 0, 255 });
}

TEST_F(CompositorTest, PlacesContentImagesByGravity)
{
    std::vector<std::uint8_t> red(4 * 4 * 4, 0);
    for (size_t i = 0; i < red.size(); i += 4)
        red[i] = red[i + 3] = 255;
    auto image = Image::fromPixels(red.data(), 4, 4, 16, PixelFormat::RGBA8);
    // A point the picture must cover and one it must leave bare, for each way of fitting it.
    struct Case {
        ContentsGravity gravity;
        bool masks;
        Point inside, outside;
    };
    // The view is 40x28 at (4,4); the picture is square.
    for (Case c : { Case { ContentsGravity::resize, false, { 5, 5 }, { 50, 40 } },
             Case { ContentsGravity::center, false, { 24, 18 }, { 5, 5 } },
             Case { ContentsGravity::resizeAspect, false, { 24, 5 }, { 5, 5 } },
             Case { ContentsGravity::resizeAspectFill, false, { 24, 2 }, { 50, 40 } },
             Case { ContentsGravity::resizeAspectFill, true, { 24, 5 }, { 24, 2 } } }) {
        SCOPED_TRACE(testing::Message() << int(c.gravity) << " masks " << c.masks);
        root = solid(Rect(0, 0, W, H), Color::black());
        auto view = Layer::create();
        view->setFrame(Rect(4, 4, 40, 28));
        view->setContents(image);
        view->setContentsGravity(c.gravity);
        view->setMasksToBounds(c.masks);
        root->addSublayer(view);
        render();
        // The view covers x 4 to 44 and y 4 to 32 with its centre at (24, 18). Centred, the
        // picture keeps its 4 by 4 size; fitted, it is 28 by 28 from x 10 to 38; filling, it is 40
        // by 40 from y -2 to 38, so (24, 2) lies above the view and shows unless the view masks.
        expectPixel(int(c.inside.x), int(c.inside.y), { 255, 0, 0, 255 });
        expectPixel(int(c.outside.x), int(c.outside.y), { 0, 0, 0, 255 });
    }
}

TEST_F(CompositorTest, SnapshotsASubtreeWithoutItsOwnPlacement)
{
    auto card = solid(Rect(30, 20, 20, 10), Color(0, 0, 1));
    card->setOpacity(0.5f);
    card->setAffineTransform(AffineTransform::rotation(1));
    card->addSublayer(solid(Rect(10, 0, 10, 10), Color(1, 0, 0)));
    root->addSublayer(card);
    render();

    // The layer's own opacity, turn and position are left out: the image is its 20 by 10 bounds at
    // scale 2, and the blue reads as fully opaque.
    auto image = compositor->snapshot(*card, 2);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 40);
    EXPECT_EQ(image->pixelHeight(), 20);
    EXPECT_EQ(image->size(), (Size { 20, 10 }));
    // Pixels 5 and 35 are points 2.5 and 17.5: the first is on the card's own blue, the second on
    // the red child that starts at point 10.
    Color left = image->pixelAt(5, 10), right = image->pixelAt(35, 10);
    EXPECT_NEAR(left.blue, 1, 0.02);
    EXPECT_NEAR(left.alpha, 1, 0.02);
    EXPECT_NEAR(right.red, 1, 0.02);

    // A snapshot texture shows as another layer's content, the right way up.
    auto texture = compositor->snapshotTexture(*root, 1);
    ASSERT_TRUE(texture);
    auto copy = Layer::create();
    copy->setFrame(Rect(0, 0, W, H));
    copy->setContentsTexture(texture);
    // White behind the copy makes any part that the texture fails to cover differ from the mostly
    // black original. The turned card is not symmetrical, so an upside-down copy would differ too.
    auto other = solid(Rect(0, 0, W, H), Color::white());
    other->addSublayer(copy);
    auto before = compositor->readPixels(0, 0, W, H);
    auto second = Compositor::create();
    second->render(*other, W, H, 1);
    auto after = second->readPixels(0, 0, W, H);
    int differing = 0;
    for (size_t i = 0; i < before.size(); ++i)
        differing += std::abs(int(before[i]) - int(after[i])) > 2;
    EXPECT_EQ(differing, 0);
}

TEST_F(CompositorTest, DrawsRoundedBorderedBackgrounds)
{
    auto field = Layer::create();
    field->setFrame(Rect(8, 8, 40, 30));
    field->setBackgroundColor(Color(0, 0, 1));
    field->setCornerRadius(10);
    field->setBorderWidth(2);
    field->setBorderColor(Color(1, 1, 1));
    root->addSublayer(field);
    render();
    // The corner's circle has its centre at (18, 18) and radius 10. The middle of this pixel is
    // about 12 away, so it is outside; the wide tolerance allows for a softened edge.
    expectPixel(9, 9, { 0, 0, 0, 255 }, 20); // cut corner
    expectPixel(28, 9, { 255, 255, 255, 255 }); // border
    expectPixel(28, 22, { 0, 0, 255, 255 }); // inside
}

TEST_F(CompositorTest, DrawsTheContentImageOfARoundedBackgroundAndFollowsItsChanges)
{
    auto solidImage = [](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        // Filled with 255 first, so alpha stays opaque when the loop sets the three colours.
        std::vector<std::uint8_t> px(4 * 4 * 4, 255);
        for (size_t i = 0; i < px.size(); i += 4) {
            px[i] = r;
            px[i + 1] = g;
            px[i + 2] = b;
        }
        return Image::fromPixels(px.data(), 4, 4, 16, PixelFormat::RGBA8);
    };
    auto badge = Layer::create();
    badge->setFrame(Rect(8, 8, 40, 30));
    badge->setBackgroundColor(Color(1, 0, 0));
    badge->setCornerRadius(10);
    badge->setMasksToBounds(true);
    badge->setContents(solidImage(0, 0, 255));
    badge->setContentsGravity(ContentsGravity::center);
    root->addSublayer(badge);
    render();
    expectPixel(28, 23, { 0, 0, 255, 255 }); // the picture
    expectPixel(14, 23, { 255, 0, 0, 255 }); // the background around it
    expectPixel(9, 9, { 0, 0, 0, 255 }, 20); // cut corner

    // Nothing calls setNeedsDisplay here: new contents, and then a new gravity, must refresh the
    // backing store by themselves.
    badge->setContents(solidImage(0, 255, 0));
    render();
    expectPixel(28, 23, { 0, 255, 0, 255 });
    badge->setContentsGravity(ContentsGravity::resize);
    render();
    // This point showed the background while the 4 by 4 picture was centred. Stretched, the
    // picture covers it, yet the rounded corner must still cut it off.
    expectPixel(14, 23, { 0, 255, 0, 255 });
    expectPixel(9, 9, { 0, 0, 0, 255 }, 20);
}

// A layer whose drawer paints only a green square in the middle of its bounds.
std::shared_ptr<Layer> partlyDrawn(const Rect& frame, int* draws)
{
    auto l = Layer::create();
    l->setFrame(frame);
    // The pointer is copied into the drawer, so the counter it points to must live as long as the
    // layer can still be drawn.
    l->setDrawer([draws](Context& ctx, const Rect& bounds) {
        ++*draws;
        ctx.setFillColor(Color(0, 1, 0));
        ctx.fillRect(Rect(bounds.midX() - 5, bounds.midY() - 5, 10, 10));
    });
    return l;
}

TEST_F(CompositorTest, DrawsTheBackgroundBeneathContentAndFollowsItsChanges)
{
    struct Case {
        const char* name;
        float cornerRadius;
        float borderWidth;
        bool redrawsStoreOnChange; // a rounded background lives in the backing store
    };
    const Case cases[] = {
        { "drawer", 0, 0, false },
        { "drawer and border", 0, 2, false },
        { "rounded drawer", 6, 0, true },
        { "rounded drawer and border", 6, 2, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root = solid(Rect(0, 0, W, H), Color::black());
        int draws = 0;
        // The layer covers 10 to 40 both ways and its green square 20 to 30, so (15, 25) and (25,
        // 35) lie on the background between the square and the edge.
        auto layer = partlyDrawn(Rect(10, 10, 30, 30), &draws);
        layer->setBackgroundColor(Color(1, 0, 0));
        layer->setCornerRadius(c.cornerRadius);
        layer->setBorderWidth(c.borderWidth);
        layer->setBorderColor(Color(1, 1, 1));
        root->addSublayer(layer);
        // The compositor still holds the picture of the previous case; a full redraw starts each
        // case from the same state.
        compositor->setNeedsFullRedraw();
        render();
        expectPixel(25, 25, { 0, 255, 0, 255 }); // the drawing
        expectPixel(15, 25, { 255, 0, 0, 255 }); // background around it
        expectPixel(25, 35, { 255, 0, 0, 255 });
        if (c.borderWidth > 0)
            expectPixel(25, 10, { 255, 255, 255, 255 }); // border over the background
        expectPixel(5, 5, { 0, 0, 0, 255 }); // outside the layer

        int before = draws;
        layer->setBackgroundColor(Color(0, 0, 1));
        render();
        EXPECT_GT(compositor->lastFrameStats().damagedPixels, 0);
        expectPixel(15, 25, { 0, 0, 255, 255 });
        expectPixel(25, 35, { 0, 0, 255, 255 });
        expectPixel(25, 25, { 0, 255, 0, 255 }); // content stays over the new background
        if (c.borderWidth > 0)
            expectPixel(25, 10, { 255, 255, 255, 255 });
        // A square background is drawn apart from the content, so its colour can change without
        // running the drawer. A rounded one shares the store with the content, so the drawer runs
        // exactly once more.
        EXPECT_EQ(draws - before, c.redrawsStoreOnChange ? 1 : 0);

        // The incremental picture matches a full redraw.
        auto damaged = compositor->readPixels(0, 0, W, H);
        // The damaged picture was read before this call, which throws away what was kept. The same
        // compositor draws both, so they are compared for exact equality.
        compositor->setNeedsFullRedraw();
        render();
        EXPECT_EQ(damaged, compositor->readPixels(0, 0, W, H));
    }
}

TEST_F(CompositorTest, BlendsATranslucentBackgroundOnce)
{
    // Half-transparent blue over white: drawn once it is (128, 128, 255); twice, (64, 64, 255).
    root->addSublayer(solid(Rect(0, 0, W, H), Color(1, 1, 1)));
    struct Case {
        const char* name;
        float cornerRadius;
        float borderWidth;
    };
    const Case cases[] = { { "plain", 0, 0 }, { "with border", 0, 1 }, { "rounded", 4, 0 } };
    int draws = 0;
    float x = 2;
    for (const Case& c : cases) {
        auto layer = partlyDrawn(Rect(x, 10, 20, 30), &draws);
        layer->setBackgroundColor(Color(0, 0, 1, 0.5f));
        layer->setCornerRadius(c.cornerRadius);
        layer->setBorderWidth(c.borderWidth);
        root->addSublayer(layer);
        // Layers 20 wide with a gap of 1 start at 2, 23 and 44, and the last ends exactly at the
        // window's edge, 64. None overlaps another, so no background is blended over its
        // neighbour's.
        x += 21;
    }
    render();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].name);
        int left = 2 + 21 * i;
        // The green square covers 5 to 15 from the layer's left and rows 20 to 30. This point is
        // beside it and the next one above it, so both show the background alone.
        expectPixel(left + 3, 25, { 128, 128, 255, 255 }, 3);
        expectPixel(left + 10, 15, { 128, 128, 255, 255 }, 3);
        expectPixel(left + 10, 25, { 0, 255, 0, 255 }); // the opaque drawing covers it
    }
}

TEST_F(CompositorTest, AScrollMovesWhatStillShowsAndDrawsOnlyWhatCameIntoView)
{
    // A clipping scroller holds an opaque content layer with tiles, one of them translucent; a
    // translucent layer that stays in place lies over the scroller's edge.
    struct Scene {
        std::shared_ptr<Layer> scroller, content, tile, overlay;
    };
    struct Case {
        const char* name;
        std::function<void(Scene&)> setUp; // before the first picture
        std::function<void(Scene&)> change;
        bool moves; // the kept pixels are moved rather than drawn again
        int maxDamaged; // pixels drawn besides, when they are
    };
    // Scrolling changes just the origin of the bounds: the scroller stays where it is and its
    // sublayers appear moved the other way.
    auto scrollTo = [](Scene& s, float x, float y) { s.scroller->setBounds(Rect(x, y, 40, 36)); };
    auto nothing = [](Scene&) {};
    // Where the overlay meets the scroller, in its old place and its new one.
    constexpr int overlay = 2 * 10 * 20;
    // Changes besides the scroll are drawn, merged with what came into view.
    constexpr int lessThanAll = 40 * 36 - 1;
    // The overlay covers x 34 to 54 and the scroller ends at 44, so they share 10 by 20 pixels,
    // counted once where the overlay was carried along and once where it belongs. Scrolled down by
    // 7, the limit is 40 * 7 + 400 = 680 pixels. Shifting kept pixels needs a whole number of
    // them, some that stay in view, and opaque content, since what shows through translucent
    // content does not move with it; the last three cases each break one of these.
    const Case cases[] = {
        // First, as the compositor has moved nothing yet: what the pixels moved through is made for
        // the small window, which then grows.
        { "after scrolling in a smaller window",
            [&](Scene& s) {
                // Scrolls once in the small window so that pixels are really moved there, then
                // goes back to the origin to start the frame that follows from the same place as
                // the other cases.
                compositor->render(*root, 24, 24, 1);
                scrollTo(s, 0, 3);
                compositor->render(*root, 24, 24, 1);
                EXPECT_GT(compositor->lastFrameStats().movedPixels, 0);
                scrollTo(s, 0, 0);
            },
            [&](Scene& s) { scrollTo(s, 0, 7); }, true, 40 * 7 + overlay },
        { "down", nothing, [&](Scene& s) { scrollTo(s, 0, 7); }, true, 40 * 7 + overlay },
        { "up", nothing, [&](Scene& s) { scrollTo(s, 0, -5); }, true, 40 * 5 + overlay },
        { "sideways", nothing, [&](Scene& s) { scrollTo(s, 6, 0); }, true, 6 * 36 + overlay },
        { "while a tile changes", nothing,
            [&](Scene& s) {
                scrollTo(s, 0, 4);
                s.tile->setBackgroundColor(Color(1, 1, 0));
            },
            true, lessThanAll },
        { "while the overlay moves", nothing,
            [&](Scene& s) {
                scrollTo(s, 0, 4);
                s.overlay->setPosition({ 20, 30 });
            },
            true, W * H - 1 },
        { "with a background of the scroller's own", [](Scene& s) { s.scroller->setBackgroundColor(Color(0, 1, 0)); },
            [&](Scene& s) { scrollTo(s, 0, 4); }, true, 40 * 4 + overlay },
        { "by part of a pixel", nothing, [&](Scene& s) { scrollTo(s, 0, 2.5f); }, false, 0 },
        { "further than it shows", nothing, [&](Scene& s) { scrollTo(s, 0, 50); }, false, 0 },
        { "over translucent content", [](Scene& s) { s.content->setBackgroundColor(Color(0.2f, 0.3f, 0.4f, 0.5f)); },
            [&](Scene& s) { scrollTo(s, 0, 4); }, false, 0 },
    };
    auto build = [](Layer& r) {
        Scene s;
        s.scroller = Layer::create();
        s.scroller->setFrame(Rect(4, 6, 40, 36));
        s.scroller->setMasksToBounds(true);
        // Reaches past the scroller on every side, so at each offset used here the part in view is
        // covered by content.
        s.content = solid(Rect(-10, -20, 60, 120), Color(0.2f, 0.3f, 0.4f));
        for (int i = 0; i < 8; ++i) {
            auto t = solid(Rect(4 + (i % 2) * 22, 6 + i * 13, 16, 10), Color(i / 8.0f, 1 - i / 8.0f, 0.5f));
            s.content->addSublayer(t);
            if (i == 3)
                s.tile = t;
        }
        // Translucent, but it lies on the opaque content and scrolls with it, so its blended
        // pixels can still be moved.
        s.content->addSublayer(solid(Rect(12, 40, 30, 30), Color(1, 1, 1, 0.5f)));
        s.scroller->addSublayer(s.content);
        s.overlay = solid(Rect(34, 14, 20, 20), Color(1, 0, 0, 0.5f));
        r.addSublayer(s.scroller);
        r.addSublayer(s.overlay);
        return s;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root = solid(Rect(0, 0, W, H), Color::black());
        Scene scene = build(*root);
        c.setUp(scene);
        render();
        c.change(scene);
        render();
        const FrameStats& stats = compositor->lastFrameStats();
        EXPECT_TRUE(stats.composed);
        if (c.moves) {
            EXPECT_GT(stats.movedPixels, 0);
            // Bounds what was drawn besides the move. Without it a compositor that moved pixels
            // and then drew everything again would pass.
            EXPECT_LE(stats.damagedPixels, c.maxDamaged);
        } else {
            EXPECT_EQ(stats.movedPixels, 0);
        }
        // Holds whether pixels were moved or drawn again, so it also catches a move that dragged
        // the overlay's colour along.
        EXPECT_EQ(pixelsDifferingFromAFullRedraw(*compositor, *root), 0);
    }
}

TEST_F(CompositorTest, LayersShowingOneImageShareItsTextureAndLayersThatLeftTheTreeLetGo)
{
    const std::uint8_t red[4 * 4 * 4] = { 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0,
        255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0,
        255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255 };
    auto image = Image::fromPixels(red, 4, 4, 16, PixelFormat::RGBA8);
    ASSERT_TRUE(image);
    std::shared_ptr<Layer> cells[3];
    for (int i = 0; i < 3; ++i) {
        cells[i] = Layer::create();
        cells[i]->setFrame(Rect(4 + i * 20, 10, 16, 16));
        cells[i]->setContents(image);
        root->addSublayer(cells[i]);
    }
    auto fill = [](Color c) {
        // The colour is copied into the returned drawer, which runs long after `fill` has
        // returned.
        return [c](Context& ctx, const Rect& b) {
            ctx.setFillColor(c);
            ctx.fillRect(b);
        };
    };
    render();
    // Three layers show one image, and the texture is counted once: it belongs to the image and
    // not to each layer.
    EXPECT_EQ(compositor->lastFrameStats().backingTextures, 1);
    for (int i = 0; i < 3; ++i)
        expectPixel(12 + i * 20, 18, { 255, 0, 0, 255 });

    // One of them draws content of its own: the others keep showing the image.
    cells[1]->setContents(nullptr);
    cells[1]->setDrawer(fill(Color(0, 1, 0)));
    render();
    // The first frame may touch just the changed cell. Drawing everything again makes the other
    // two use the shared texture, which shows that the green was not drawn into it.
    compositor->setNeedsFullRedraw();
    render();
    // The image's texture and the middle cell's own store.
    EXPECT_EQ(compositor->lastFrameStats().backingTextures, 2);
    expectPixel(12, 18, { 255, 0, 0, 255 });
    expectPixel(32, 18, { 0, 255, 0, 255 });
    expectPixel(52, 18, { 255, 0, 0, 255 });

    // Out of the tree (a cell kept for reuse) a layer holds no texture; back in, it draws its
    // content again though nothing asked for it.
    cells[1]->removeFromSuperlayer();
    render();
    EXPECT_EQ(compositor->lastFrameStats().backingTextures, 1);
    root->addSublayer(cells[1]);
    render();
    expectPixel(32, 18, { 0, 255, 0, 255 });
    EXPECT_EQ(pixelsDifferingFromAFullRedraw(*compositor, *root), 0);
    cells[0]->removeFromSuperlayer();
    cells[2]->removeFromSuperlayer();
    // The middle cell is still in the tree with a store of its own, so one texture remains and the
    // image's has to be gone.
    render();
    EXPECT_EQ(compositor->lastFrameStats().backingTextures, 1) << "the image's texture goes with its last layer";
}

TEST_F(CompositorTest, AFrameThatDrewLittleDrawsTheRowsAScrollBringsNext)
{
    // A clipping scroller the window's size over a column of 20 drawn rows, 10 pixels each.
    constexpr int rows = 20;
    // Counts the runs of each row's drawer, which shows both which rows were drawn and whether any
    // was drawn twice.
    int draws[rows] = {};
    auto scroller = Layer::create();
    scroller->setFrame(Rect(0, 0, W, H));
    scroller->setMasksToBounds(true);
    for (int i = 0; i < rows; ++i) {
        auto row = Layer::create();
        row->setFrame(Rect(0, i * 10.0f, W, 10));
        row->setDrawer([&draws, i](Context& ctx, const Rect& b) {
            ++draws[i];
            ctx.setFillColor(Color(i / float(rows), 1 - i / float(rows), 0.5f));
            ctx.fillRect(b);
        });
        scroller->addSublayer(row);
    }
    // Moving this tiny layer gives a frame that has something to compose but no row to draw.
    auto marker = solid(Rect(0, 0, 2, 2), Color(1, 1, 1));
    root->addSublayer(scroller);
    root->addSublayer(marker);
    auto drawnRows = [&] {
        std::vector<int> drawn;
        for (int i = 0; i < rows; ++i)
            if (draws[i])
                drawn.push_back(i);
        return drawn;
    };

    render();
    // Rows are 10 high and the window 48, so rows 0 to 4 show, the last one in part.
    EXPECT_EQ(compositor->lastFrameStats().backingStoresRendered, 5);
    EXPECT_EQ(compositor->lastFrameStats().backingStoresDrawnAhead, 0) << "a busy frame draws nothing ahead";
    EXPECT_EQ(drawnRows(), (std::vector<int> { 0, 1, 2, 3, 4 }));

    // A quiet frame draws what lies within half a window below, through the scroller's clip.
    marker->setPosition({ 3, 3 });
    render();
    // Half a window is 24, so the reach is down to 48 + 24 = 72. Rows 5, 6 and 7 start at 50, 60
    // and 70, before that limit.
    EXPECT_EQ(compositor->lastFrameStats().backingStoresDrawnAhead, 3);
    EXPECT_EQ(drawnRows(), (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7 }));

    // Scrolled down: the rows coming into view are ready, and the next ones are drawn ahead.
    scroller->setBounds(Rect(0, 30, W, H));
    render();
    // The window now shows 30 to 78, which is rows 3 to 7, all drawn already. The reach moves to
    // 78 + 24 = 102, so rows 8, 9 and 10 follow.
    EXPECT_EQ(compositor->lastFrameStats().backingStoresRendered, 0);
    EXPECT_EQ(compositor->lastFrameStats().backingStoresDrawnAhead, 3);
    EXPECT_EQ(drawnRows(), (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }));
    for (int i = 0; i < rows; ++i)
        EXPECT_LE(draws[i], 1) << "row " << i << " drawn twice";
    EXPECT_EQ(pixelsDifferingFromAFullRedraw(*compositor, *root), 0);
}

TEST_F(CompositorTest, DrawsContentFarLargerThanTheWindowWhereItBelongs)
{
    // 40 x 40,000 points: far more pixels than a backing store holds, so it is drawn at a lower
    // resolution along its height; each half still shows where it lies.
    constexpr float kTall = 40000;
    auto tall = Layer::create();
    tall->setFrame(Rect(10, 0, 40, kTall));
    tall->setDrawer([](Context& ctx, const Rect& b) {
        ctx.setFillColor(Color(1, 0, 0));
        // The two halves differ in colour, so a layer drawn at the wrong height or cut short shows
        // the wrong colour around its middle.
        ctx.fillRect(Rect(b.x(), b.y(), b.width(), b.height() / 2));
        ctx.setFillColor(Color(0, 0, 1));
        ctx.fillRect(Rect(b.x(), b.midY(), b.width(), b.height() / 2));
    });
    root->addSublayer(tall);
    // The middle of the layer in the middle of the window.
    tall->setPosition({ 30, H / 2.0f });
    // The layer's top is now nearly 20,000 points above the window and the colours meet at row 24.
    // The points read lie 8 rows to either side, which leaves room for the blur of a store with
    // fewer rows than the layer.
    render();
    expectPixel(30, H / 2 - 8, { 255, 0, 0, 255 });
    expectPixel(30, H / 2 + 8, { 0, 0, 255, 255 });
    expectPixel(5, H / 2, { 0, 0, 0, 255 });
}

} // namespace
