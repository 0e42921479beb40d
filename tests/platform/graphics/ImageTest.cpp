/*
 * Checks loading, refusing, encoding and stretching of images. Picture files are generated or
 * written as the tests run. Pixel values are compared with tolerances, because lossy formats and
 * translucent pixels do not come back exactly.
 */
#include "platform/graphics/Image.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace gfx;
using testsupport::generatedMedia;

namespace {

TEST(Image, LoadsEveryPictureFormat)
{
    struct Case {
        const char* name;
        float tolerance; // jpeg is lossy
    };
    const Case cases[] = { { "red.png", 0.02f }, { "red.jpg", 0.08f }, { "red.bmp", 0.02f }, { "red.tiff", 0.02f },
        { "red.gif", 0.05f } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Generates a single 24 by 16 frame of one colour. The file name's ending differs from
        // case to case while the arguments stay the same.
        std::string path
            = generatedMedia(std::string("gfx-") + c.name, "-f lavfi -i color=c=0xff2000:s=24x16 -frames:v 1");
        ASSERT_FALSE(path.empty());
        auto image = Image::fromFile(path);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelWidth(), 24);
        EXPECT_EQ(image->pixelHeight(), 16);
        Color p = image->pixelAt(12, 8);
        EXPECT_NEAR(p.red, 1, c.tolerance);
        EXPECT_NEAR(p.green, 0x20 / 255.0, c.tolerance);
        EXPECT_NEAR(p.blue, 0, c.tolerance);
        EXPECT_NEAR(p.alpha, 1, 0.01);

        // Loads the same bytes from memory, now at scale 2, so 24 by 16 pixels become 12 by 8
        // points.
        auto fromBytes = Image::fromData(
            [&] {
                std::string bytes = testsupport::readFile(path);
                return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
            }(),
            2);
        ASSERT_TRUE(fromBytes);
        EXPECT_EQ(fromBytes->size(), (Size { 12, 8 })) << "a scale-2 image is half as large in points";
    }
}

TEST(Image, RefusesWhatIsNotAPicture)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "fake.png", "not a picture at all");
    testsupport::writeFile(dir / "empty.png", "");
    for (std::string path : { dir / "missing.png", dir / "fake.png", dir / "empty.png" })
        EXPECT_FALSE(Image::fromFile(path)) << path;
    EXPECT_FALSE(Image::fromData({}));
    // The first bytes are those of a real PNG, so recognising the signature is not enough: the
    // decoder's failure must lead to null as well.
    EXPECT_FALSE(Image::fromData({ 0x89, 'P', 'N', 'G', 0, 1, 2 })) << "a cut PNG header";
    std::uint8_t pixel[4] = { 1, 2, 3, 4 };
    EXPECT_FALSE(Image::fromPixels(pixel, 0, 1, 4, PixelFormat::RGBA8));
    // Two RGBA pixels need 8 bytes a row and the stride is 4. Accepting it would mean reading past
    // the end of the buffer.
    EXPECT_FALSE(Image::fromPixels(pixel, 2, 1, 4, PixelFormat::RGBA8)) << "rows shorter than the width";
    EXPECT_FALSE(Image::fromPixels(nullptr, 1, 1, 4, PixelFormat::RGBA8));
}

TEST(Image, KeepsTranslucentPixelsThroughAPngRoundTrip)
{
    // Straight RGBA: opaque red, half-transparent green, transparent, and a faint blue.
    const std::uint8_t px[] = { 255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 0, 0, 0, 0, 255, 26 };
    struct Case {
        PixelFormat format;
        std::vector<std::uint8_t> expected;
    };
    // Both cases read the same bytes. RGBX ignores the fourth one and the pixel becomes opaque, so
    // its expected alpha is 255 throughout.
    const Case cases[] = {
        { PixelFormat::RGBA8, { 255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 0, 0, 0, 0, 255, 26 } },
        { PixelFormat::RGBX8, { 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255 } },
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        auto image = Image::fromPixels(px, 2, 2, 8, c.format);
        ASSERT_TRUE(image);
        ASSERT_TRUE(image->writePNG(dir / "out.png"));
        auto back = Image::fromFile(dir / "out.png");
        ASSERT_TRUE(back);
        auto got = back->rgbaPixels();
        ASSERT_EQ(got.size(), c.expected.size());
        // The index i - i % 4 + 3 finds the alpha of the pixel that byte i belongs to: byte 14
        // leads to byte 15, which is 26. Premultiplied by so low an alpha, a colour has just 27
        // levels, about 10 apart, hence the tolerance of 12 below an alpha of 64.
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.expected[i], c.expected[i - i % 4 + 3] < 64 ? 12 : 2) << "byte " << i;
        auto encoded = image->pngData();
        ASSERT_GT(encoded.size(), 8u);
        EXPECT_EQ(encoded[1], 'P');
        EXPECT_TRUE(Image::fromData(encoded));
    }
    std::uint8_t one[4] = { 9, 9, 9, 255 };
    // The folder is not created on the way; the failure is reported through the return value.
    EXPECT_FALSE(Image::fromPixels(one, 1, 1, 4, PixelFormat::RGBA8)->writePNG(dir / "no-such-folder/out.png"));
}

TEST(Image, StretchableSharesPixelsAndKeepsScale)
{
    std::vector<std::uint8_t> px(20 * 10 * 4, 255);
    auto image = Image::fromPixels(px.data(), 20, 10, 80, PixelFormat::RGBA8, 2);
    ASSERT_TRUE(image);
    EXPECT_FALSE(image->isStretchable());
    auto s = image->stretchable(4, 0);
    EXPECT_TRUE(s->isStretchable());
    EXPECT_EQ(s->leftCapWidth(), 4);
    EXPECT_EQ(s->topCapHeight(), 0);
    EXPECT_EQ(s->size(), image->size());
    // The stretchable image is a new object over the same surface, so no pixels are copied. Its id
    // is different all the same, which lets the two be told apart.
    EXPECT_EQ(s->surface(), image->surface());
    EXPECT_NE(s->uniqueId(), image->uniqueId());
    // Negative caps count as none. The result is still an image, just not a stretchable one.
    EXPECT_EQ(image->stretchable(-3, -1)->isStretchable(), false);
}

} // namespace
