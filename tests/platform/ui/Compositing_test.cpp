// What the window shows: views drawn by the compositor, checked in the window's pixels.

#include "platform/ui/Label.h"
#include "tests/support/TextInk.h"
#include "tests/support/UiHarness.h"

#include <gtest/gtest.h>

using namespace ui;
using testsupport::near;
using testsupport::UiHarness;

namespace {

// Builds a plain view of one colour for tests that judge drawing by its result: they put views
// into a harness window, change them and read the window's pixels back, so clipping, alpha,
// patterns and text are checked in the composed image. A View subclass counts its drawRect calls
// where the number of redraws matters, and the text tests scan the whole pixel buffer for ink.
// Each test makes its own UiHarness, and reads pixels or settles after a change before it looks at
// the outcome.
std::shared_ptr<View> colored(Rect frame, Color color)
{
    auto v = std::make_shared<View>(frame);
    v->setBackgroundColor(color);
    return v;
}

// Draws a red square at its top-left quarter and counts how often it drew.
class Drawing : public View {
public:
    using View::View;
    int draws = 0;
    // A plain field: changing it asks for no redraw, so the test has to call setNeedsDisplay
    // before the new colour can appear.
    Color color = Color(1, 0, 0);
    void drawRect(gfx::Context& c, Rect) override
    {
        ++draws;
        c.setFillColor(color);
        // Three quarters of the view stay undrawn so its background can be sampled too: in a
        // 200x200 view the square ends at 100,100, and 150,150 shows the background.
        c.fillRect({ 0, 0, bounds().width() / 2, bounds().height() / 2 });
    }
};

} // namespace

TEST(Compositing, ClippingAlphaAndHiddenViewsShowInThePixels)
{
    UiHarness ui;
    View& root = ui.rootView();
    root.setBackgroundColor(Color::black());
    auto clipper = colored({ 100, 100, 100, 100 }, Color(0, 0, 1));
    // The frame is relative to the clipper, so in the window this view covers 150 to 250 both ways
    // while its parent ends at 200. That makes 170 inside both and 230 inside the child alone.
    auto overhang = colored({ 50, 50, 100, 100 }, Color(0, 1, 0));
    clipper->addSubview(overhang);
    auto faint = colored({ 300, 100, 100, 100 }, Color::white());
    // Half of white over the black root is 127.5 per channel, hence the 128 expected below.
    faint->setAlpha(0.5f);
    auto hidden = colored({ 500, 100, 100, 100 }, Color::white());
    hidden->setHidden(true);
    for (auto& v : { clipper, faint, hidden })
        root.addSubview(v);

    struct Case {
        const char* name;
        int x, y, r, g, b;
    };
    Case unclipped[] = {
        { "parent", 120, 120, 0, 0, 255 },
        { "child inside", 170, 170, 0, 255, 0 },
        { "child outside its parent", 230, 230, 0, 255, 0 },
        { "half white over black", 350, 150, 128, 128, 128 },
        { "hidden view", 550, 150, 0, 0, 0 },
    };
    for (auto& c : unclipped)
        EXPECT_TRUE(near(ui.pixel(c.x, c.y), c.r, c.g, c.b, 2)) << c.name;

    // The views are already on screen when these three setters run, so the second table also shows
    // that a composed view picks up a changed clip, hidden flag or alpha.
    clipper->setClipsToBounds(true);
    hidden->setHidden(false);
    faint->setAlpha(1);
    Case changed[] = {
        { "child clipped away", 230, 230, 0, 0, 0 },
        { "child inside the clip", 170, 170, 0, 255, 0 },
        { "opaque again", 350, 150, 255, 255, 255 },
        { "shown again", 550, 150, 255, 255, 255 },
    };
    for (auto& c : changed)
        EXPECT_TRUE(near(ui.pixel(c.x, c.y), c.r, c.g, c.b, 2)) << c.name;
}

TEST(Compositing, DrawRectRendersOnceAndAgainOnlyAfterSetNeedsDisplay)
{
    UiHarness ui;
    ui.window().setBackgroundColor(Color::black());
    auto v = std::make_shared<Drawing>(Rect(0, 0, 200, 200));
    v->setBackgroundColor(Color::white());
    v->setNeedsDisplay();
    ui.rootView().addSubview(v);
    EXPECT_TRUE(near(ui.pixel(50, 50), 255, 0, 0));
    EXPECT_TRUE(near(ui.pixel(150, 150), 255, 255, 255));
    // Two pixel reads have happened by now, so a count of 1 means that the early setNeedsDisplay,
    // the first showing and the second read cost a single draw together.
    int draws = v->draws;
    EXPECT_EQ(draws, 1);
    // Moving the view recomposes without drawing its content again.
    v->setFrame({ 100, 0, 200, 200 });
    // The view moved 100 to the right, so window x 150 is its own x 50, still within the square.
    EXPECT_TRUE(near(ui.pixel(150, 50), 255, 0, 0));
    EXPECT_EQ(v->draws, draws);
    v->color = Color(0, 0, 1);
    v->setNeedsDisplay();
    EXPECT_TRUE(near(ui.pixel(150, 50), 0, 0, 255));
    EXPECT_EQ(v->draws, draws + 1);
    // The background under the drawing follows its colour.
    v->setBackgroundColor(Color(0, 1, 0));
    // Window 250,150 is 150,150 in the view, outside the drawn quarter.
    EXPECT_TRUE(near(ui.pixel(250, 150), 0, 255, 0));
}

TEST(Compositing, BackgroundsShowUnderBordersAndRoundedCorners)
{
    UiHarness ui;
    ui.window().setBackgroundColor(Color::black());
    struct Case {
        const char* name;
        float radius, border;
    };
    for (Case c :
        { Case { "square with a border", 0, 2 }, Case { "rounded", 8, 0 }, Case { "rounded with a border", 8, 2 } }) {
        auto v = std::make_shared<View>(Rect(100, 100, 100, 100));
        v->setBackgroundColor(Color(1, 0, 0));
        v->layer().setCornerRadius(c.radius);
        v->layer().setBorderWidth(c.border);
        v->layer().setBorderColor(Color::white());
        ui.rootView().addSubview(v);
        // The centre is 50 away from every edge, clear of the 2 wide border and the radius of 8,
        // so the background alone decides this pixel.
        EXPECT_TRUE(near(ui.pixel(150, 150), 255, 0, 0)) << c.name;
        v->setBackgroundColor(Color(0, 0, 1));
        EXPECT_TRUE(near(ui.pixel(150, 150), 0, 0, 255)) << c.name << ": after a change";
        // Each case uses the same frame, so the view must go before the next one is added on top
        // of it.
        v->removeFromSuperview();
    }
}

TEST(Compositing, AChangeRedrawsOnlyTheDamagedPartOfTheWindow)
{
    UiHarness ui;
    ui.rootView().setBackgroundColor(Color::white());
    auto small = colored({ 10, 10, 20, 20 }, Color(1, 0, 0));
    ui.rootView().addSubview(small);
    // Gets the first full drawing out of the way; otherwise it would count as damage of the change
    // measured below.
    ui.settle();
    small->setBackgroundColor(Color(0, 1, 0));
    EXPECT_TRUE(near(ui.pixel(20, 20), 0, 255, 0));
    gfx::FrameStats stats = ui.window().lastFrameStats();
    EXPECT_TRUE(stats.composed);
    // The damage is about the small view, far less than the 1024x768 window.
    EXPECT_LE(stats.damagedPixels, 30 * 30);
    // The view itself is 20x20, or 400 pixels, all of which changed colour. The upper limit of 900
    // leaves a margin of 5 on each side.
    EXPECT_GE(stats.damagedPixels, 20 * 20);
}

TEST(Compositing, LabelTextIsDrawnInItsColour)
{
    UiHarness ui;
    auto label = std::make_shared<Label>(Rect(0, 0, 300, 60));
    // Full blocks are nearly solid ink, so counting coloured pixels needs no knowledge of letter
    // shapes.
    label->setText("████");
    label->setFont(gfx::Font::boldSystemFont(40));
    label->setTextColor(Color(1, 0, 0));
    label->setBackgroundColor(Color::white());
    ui.rootView().addSubview(label);
    ui.settle();
    int w, h;
    auto pixels = ui.window().readPixels(&w, &h);
    int red = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 300; ++x) {
            const uint8_t* p = &pixels[(y * w + x) * 4];
            // Strict limits leave out softened edges: half red over white is about 255,128,128 and
            // is not counted.
            red += p[0] > 200 && p[1] < 60 && p[2] < 60;
        }
    EXPECT_GT(red, 1000);
    // An empty label draws nothing but its background.
    label->setText("");
    EXPECT_TRUE(near(ui.pixel(30, 30), 255, 255, 255));
}

TEST(Compositing, LabelDrawsItsStyledRunsUntilGivenPlainText)
{
    UiHarness ui;
    auto label = std::make_shared<Label>(Rect(0, 0, 300, 60));
    label->setFont(gfx::Font::systemFont(28));
    label->setBackgroundColor(Color::white());
    ui.rootView().addSubview(label);
    gfx::AttributedText styled;
    styled.append("Hello", { .italic = true });
    styled.append(" world", {});
    // How far "Hello" leans in the window.
    auto helloSlant = [&] {
        ui.settle();
        int w, h;
        auto pixels = ui.window().readPixels(&w, &h);
        testsupport::InkMap ink(pixels.data(), w * 4, 0, 0, 300, 60, { 0, 0, 0 }, { 255, 255, 255 });
        // The space between the words is the widest gap, so the first range holds the columns of
        // "Hello", the one italic run.
        auto [hello, world] = ink.splitAtWidestGap();
        EXPECT_GT(hello.second, hello.first) << "no words drawn";
        return ink.slant(hello.first, hello.second);
    };

    label->setAttributedText(styled);
    EXPECT_EQ(label->text(), "Hello world");
    EXPECT_GT(helloSlant(), 0.12);
    // The same characters as plain text lose the style.
    label->setText("Hello world");
    EXPECT_TRUE(label->attributedText().isPlain());
    EXPECT_NEAR(helloSlant(), 0, 0.04);

    // A label that shrinks to fit measures its runs as drawn: bold takes more room.
    label->setAdjustsFontSizeToFitWidth(true);
    label->setText("Hello world, wider than this");
    const float plainSize = label->drawnFont().pointSize();
    // Empties the label first, so the same characters set next arrive as a real change and not as
    // text it already has.
    label->setAttributedText(gfx::AttributedText());
    gfx::AttributedText bold;
    bold.append("Hello world, wider than this", { .bold = true });
    label->setAttributedText(bold);
    EXPECT_LT(label->drawnFont().pointSize(), plainSize);
    EXPECT_LE(gfx::textWidth(bold, label->drawnFont()), 300);
}

TEST(Compositing, APatternBackgroundRepeatsItsImageUnderTheContent)
{
    UiHarness ui;
    // A 2x2 checker: red at the top left and bottom right, blue elsewhere.
    const uint8_t checker[] = { 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255, 255, 0, 0, 255 };
    // The 8 is the length of a row in bytes: 2 pixels of 4 bytes.
    auto image = gfx::Image::fromPixels(checker, 2, 2, 8, gfx::PixelFormat::RGBA8);
    ASSERT_NE(image, nullptr);
    auto v = std::make_shared<View>(Rect(10, 10, 40, 40));
    v->setBackgroundPattern(image);
    ui.rootView().addSubview(v);
    struct Case {
        int x, y, r, b;
    };
    // Positions repeat every 2 pixels from the view's corner at 10,10. Window 30,31 is 20,21 in
    // the view, which falls on column 0, row 1 of the checker: blue.
    for (Case c :
        { Case { 10, 10, 255, 0 }, Case { 11, 10, 0, 255 }, Case { 11, 11, 255, 0 }, Case { 30, 31, 0, 255 } }) {
        auto p = ui.pixel(c.x, c.y);
        EXPECT_TRUE(near(p, c.r, 0, c.b)) << c.x << "," << c.y << ": " << p.r << " " << p.g << " " << p.b;
    }
}
