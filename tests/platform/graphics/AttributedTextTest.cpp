/*
 * Draws styled text into a bitmap in memory and measures the ink instead of comparing stored
 * pictures. The same two words are drawn with different traits on the first one; the ink is split
 * at the gap between the words, and slant, weight and underline are judged for each word against
 * the plain drawing. Further cases check how runs join, and that text which looks like markup is
 * measured as ordinary characters, with Pango itself giving the reference width.
 */
#include "platform/graphics/Context.h"
#include "tests/support/TextInk.h"

#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace gfx;

namespace {

constexpr int kWidth = 240;
constexpr int kHeight = 40;
constexpr float kFontSize = 24;

// "Hello" with `traits`, then " world" plain, black on white; the opaque pixels.
std::vector<uint32_t> drawHelloWorld(const AttributedText& text)
{
    // The context draws over these pixels, so they have to start as opaque white. A row is 240 * 4
    // = 960 bytes.
    std::vector<uint32_t> pixels(kWidth * kHeight, 0xffffffffu);
    auto ctx = BitmapContext::createOver(pixels.data(), kWidth, kHeight, kWidth * 4, BitmapFormat::rgbx32);
    EXPECT_TRUE(ctx);
    ctx->setFillColor(Color(0, 0, 0));
    ctx->drawText(text, Rect(4, 4, kWidth - 8, kHeight - 8),
        TextStyle { Font::systemFont(kFontSize), TextAlignment::left, LineBreakMode::clip, 1 });
    return pixels;
}

testsupport::InkMap inkOf(const std::vector<uint32_t>& pixels)
{
    return testsupport::InkMap(reinterpret_cast<const uint8_t*>(pixels.data()), kWidth * 4, 0, 0, kWidth, kHeight,
        { 0, 0, 0 }, { 255, 255, 255 });
}

AttributedText helloWorld(TextTraits first)
{
    // The space belongs to the second, plain run, so an underline on the first word must stop at
    // its last letter.
    AttributedText text;
    text.append("Hello", first);
    text.append(" world", {});
    return text;
}

TEST(AttributedText, RunsJoinWhenTheirTraitsMatch)
{
    AttributedText text;
    text.append("a", { .italic = true });
    // An empty piece leaves no run, whatever its traits, so the italic "a" and "b" around it still
    // meet and join as "ab".
    text.append("", { .bold = true });
    text.append("b", { .italic = true });
    text.append("c", {});
    EXPECT_EQ(text.string(), "abc");
    EXPECT_EQ(text.runs(), (std::vector<TextRun> { { "ab", { .italic = true } }, { "c", {} } }));
    EXPECT_FALSE(text.isPlain());
    EXPECT_TRUE(AttributedText("abc").isPlain());
    EXPECT_TRUE(AttributedText("").runs().empty());
}

TEST(AttributedText, EachRunIsDrawnWithItsTraitsAndOnlyIt)
{
    const auto plainPixels = drawHelloWorld(helloWorld({}));
    const testsupport::InkMap plain = inkOf(plainPixels);
    // The space is the widest gap without ink, so each half is the range of columns of one word.
    const auto [plainHello, plainWorld] = plain.splitAtWidestGap();
    ASSERT_GT(plainHello.second, plainHello.first);
    // Plain text draws exactly as a plain string does.
    EXPECT_EQ(drawHelloWorld(AttributedText("Hello world")), plainPixels);
    // Shows that upright letters stay within 0.04, the limit used below for words that must not
    // slant.
    EXPECT_NEAR(plain.slant(plainHello.first, plainHello.second), 0, 0.04);

    struct Case {
        const char* name;
        TextTraits traits;
        bool slanted, heavier, underlined;
    } cases[] = {
        { "italic", { .italic = true }, true, false, false },
        { "bold", { .bold = true }, false, true, false },
        { "underline", { .underline = true }, false, false, true },
        { "all three", { .bold = true, .italic = true, .underline = true }, true, true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::InkMap ink = inkOf(drawHelloWorld(helloWorld(c.traits)));
        const auto [hello, world] = ink.splitAtWidestGap();
        ASSERT_GT(hello.second, hello.first);
        const int helloWidth = hello.second - hello.first;

        const double slant = ink.slant(hello.first, hello.second);
        if (c.slanted)
            EXPECT_GT(slant, 0.12);
        else
            EXPECT_NEAR(slant, 0, 0.04);
        // Ink relative to the plain word: bold must add more than a fifth. An underline adds ink
        // of its own, so the weight of a word that is underlined but not bold is not judged.
        const double heavier = ink.total(hello.first, hello.second) / plain.total(plainHello.first, plainHello.second);
        if (c.heavier)
            EXPECT_GT(heavier, 1.2);
        else if (!c.underlined)
            EXPECT_NEAR(heavier, 1, 0.1);
        // An underline is one unbroken row of ink nearly as wide as the word. For a word 60 pixels
        // wide the run must reach 54 with it and stay under 30 without it.
        const int run = ink.longestRowRun(hello.first, hello.second);
        if (c.underlined)
            EXPECT_GE(run, helloWidth * 0.9);
        else
            EXPECT_LT(run, helloWidth * 0.5);

        // The plain word after the run keeps the font as it is.
        EXPECT_NEAR(ink.slant(world.first, world.second), 0, 0.04);
        EXPECT_NEAR(ink.total(world.first, world.second) / plain.total(plainWorld.first, plainWorld.second), 1, 0.1);
        EXPECT_LT(ink.longestRowRun(world.first, world.second), (world.second - world.first) * 0.5);
    }
}

// The width pango gives `text` laid out as plain characters.
float plainWidth(const std::string& text, const Font& font)
{
    // One pixel is enough, as the layout is measured and not drawn.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(surface);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* d = pango_font_description_from_string(Font::systemFamily);
    // An absolute size is in device units, not scaled by the screen's resolution: 24 becomes 24 *
    // 1024 Pango units.
    pango_font_description_set_absolute_size(d, font.pointSize() * PANGO_SCALE);
    // The layout keeps its own copy, so the description can be freed once the measuring is done.
    pango_layout_set_font_description(layout, d);
    pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    pango_font_description_free(d);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return static_cast<float>(width);
}

TEST(AttributedText, CharactersThatLookLikeMarkupStayText)
{
    const Font font = Font::systemFont(kFontSize);
    for (const std::string text : { "<b>x</b>", "a & b", "<span foreground=\"red\">x</span>", "&lt;i&gt;", "</i>" }) {
        SCOPED_TRACE(text);
        AttributedText styled;
        // The cut falls inside the markup: "<b>x</b>" becomes "<b" and ">x</b>", so special
        // characters stand on both sides of a run boundary.
        styled.append(text.substr(0, 2), { .italic = true });
        styled.append(text.substr(2), { .underline = true });
        EXPECT_EQ(styled.string(), text);
        // Read as markup these would lose characters (or all of them, when malformed); hinting
        // alone moves the width a little.
        const float width = plainWidth(text, font);
        // For a plain width of 100 pixels this accepts 94 to 106, whereas dropped tags would
        // shorten the line by far more.
        EXPECT_NEAR(textWidth(styled, font), width, width * 0.06);
        EXPECT_NEAR(textWidth(AttributedText(text), font), width, width * 0.06);
    }
}

} // namespace
