/*
 * Tests the pixel types and basic image behaviour. ColorPixel is laid out as bytes r, g, b, a.
 * to_color_pixel scales floats by 255, truncates, clamps to 0..255 and turns NaN into 0, while
 * to_color_data divides by 255. Image::copy is deep, a moved-from image is empty, and
 * all_pixels_gray ignores alpha.
 */
#include "bitmap/image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace bitmap {
namespace {

TEST(ColorPixel, IsAPlainRgba8Quadruple)
{
    const ColorPixel p{1, 2, 3, 4};
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&p);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 2);
    EXPECT_EQ(bytes[2], 3);
    EXPECT_EQ(bytes[3], 4);
}

TEST(ToColorPixel, TruncatesAndClamps)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 0.5 * 255 = 127.5 truncates to 127; 1.2 clamps to 255 and -1 clamps to 0.
    EXPECT_EQ(to_color_pixel({0.5f, 1.2f, -1.f, 1.f}), (ColorPixel{127, 255, 0, 255}));
    // 0.999 * 255 = 254.7 gives 254, and 0.0039 * 255 = 0.99 gives 0.
    EXPECT_EQ(to_color_pixel({nan, 0.999f, 0.f, 0.0039f}), (ColorPixel{0, 254, 0, 0}));
}

TEST(ToColorData, DividesBy255)
{
    const auto c = to_color_data(ColorPixel{0, 51, 255, 128});
    EXPECT_FLOAT_EQ(c[0], 0.f);
    EXPECT_FLOAT_EQ(c[1], 0.2f);
    EXPECT_FLOAT_EQ(c[2], 1.f);
    EXPECT_FLOAT_EQ(c[3], 128.f / 255.f);
}

TEST(Image, CopyIsDeepAndMoveEmptiesTheSource)
{
    Image<ColorPixel> a(3, 2, ColorPixel{1, 2, 3, 4});
    a(2, 1) = ColorPixel{9, 9, 9, 9};
    Image<ColorPixel> b = a.copy();
    a(2, 1) = ColorPixel{};
    EXPECT_EQ(b(2, 1), (ColorPixel{9, 9, 9, 9}));
    EXPECT_EQ(b(0, 0), (ColorPixel{1, 2, 3, 4}));

    Image<ColorPixel> c(std::move(b));
    EXPECT_EQ(b.width(), 0u);
    EXPECT_EQ(b.buffer_length(), 0u);
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(c.buffer_length(), 6u);
    EXPECT_EQ(b.copy().buffer_length(), 0u);  // copying an empty image is fine
}

TEST(Image, AllPixelsGray)
{
    Image<ColorPixel> img(2, 2, ColorPixel{7, 7, 7, 0});
    EXPECT_TRUE(all_pixels_gray(img));
    img(1, 1).b = 8;
    EXPECT_FALSE(all_pixels_gray(img));
    // An empty image counts as all gray.
    EXPECT_TRUE(all_pixels_gray(Image<ColorPixel>()));
}

}  // namespace
}  // namespace bitmap
