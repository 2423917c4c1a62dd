/*
 * Tests conversion() and filter(), which turn byte images into float Components and back, and
 * which blur, differentiate, resize, crop, pad, measure distances and upscale those planes. Small
 * hand-made planes check exact values and edge rules. Large random planes are checked bit for bit
 * against plain reference loops and against the same filter run on row bands cut from the plane.
 * Most cases also check the background level a filter gives its result. Alpha handling on byte
 * images comes last: undoing premultiplication and blending onto a solid colour.
 */
#include "bitmap/filters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <cstring>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace bitmap {
namespace {

using OOF = Component::OutOfFrameBehavior;

// The first row's length sets the width, so every row must be at least that long. The filled
// padding exposes any filter that reads past the width.
Component from_rows(const std::vector<std::vector<float>>& rows, float background = 0.f)
{
    Component c(static_cast<std::uint32_t>(rows.empty() ? 0 : rows[0].size()), static_cast<std::uint32_t>(rows.size()));
    c.fill(-123.f);  // padding that must never show
    c.set_background_level(background);
    for (std::uint32_t y = 0; y < c.height(); y++)
        for (std::uint32_t x = 0; x < c.width(); x++) c.pixel(x, y) = rows[y][x];
    return c;
}

// A fixed seed draws the same values on every run, which keeps the exact comparisons repeatable.
Component random_component(std::uint32_t w, std::uint32_t h, unsigned seed, float lo = 0.f, float hi = 1.f)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(lo, hi);
    Component c(w, h);
    for (std::uint32_t y = 0; y < h; y++)
        for (std::uint32_t x = 0; x < w; x++) c.pixel(x, y) = dist(gen);
    return c;
}

// Sizes must match exactly; each pixel is compared within tol, and a mismatch reports its
// coordinates.
void expect_near(const Component& c, const std::vector<std::vector<float>>& rows, float tol = 1e-6f)
{
    ASSERT_EQ(c.height(), rows.size());
    for (std::uint32_t y = 0; y < c.height(); y++)
    {
        ASSERT_EQ(c.width(), rows[y].size());
        for (std::uint32_t x = 0; x < c.width(); x++) EXPECT_NEAR(c.pixel(x, y), rows[y][x], tol) << "at (" << x << ", " << y << ")";
    }
}

// Conversions

TEST(Conversion, BytesSurviveTheRoundTripThroughFloats)
{
    // Red runs 0..255 and green 255..0, so every byte value is tried in those channels.
    Image<ColorPixel> img(256, 1);
    for (unsigned i = 0; i < 256; i++) img(i, 0) = ColorPixel{std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i / 2), std::uint8_t(i ^ 0x55)};
    const RGBAComponents rgba = conversion().to_rgba_components(img);
    // A byte b maps to b / 255, so 51 becomes 0.2.
    EXPECT_FLOAT_EQ(rgba.red.pixel(51, 0), 0.2f);
    EXPECT_EQ(rgba.red.get_background_level(), 0.f);
    const Image<ColorPixel> back = conversion().to_color_image(rgba);
    for (unsigned i = 0; i < 256; i++) ASSERT_EQ(back(i, 0), img(i, 0)) << i;
    // Planes without alpha come back opaque.
    const Image<ColorPixel> opaque = conversion().to_color_image(conversion().to_rgb_components(img));
    EXPECT_EQ(opaque(7, 0), (ColorPixel{7, 248, 3, 255}));
}

TEST(Conversion, FloatsToBytesTruncateAndClamp)
{
    const Component c = from_rows({{0.5f, 1.2f, -1.f, 0.999f, NAN}});
    const Image<ColorPixel> color = conversion().to_color_image(c);
    const Image<BWPixel> gray = conversion().to_grayscale_image(c);
    // Floats become bytes by truncating value * 255 and clamping. So 0.5 gives 127.5 and then 127,
    // 0.999 gives 254, and NaN gives 0. This differs from Component::discretized_pixel, which
    // rounds 0.5 to 128.
    const std::uint8_t expected[] = {127, 255, 0, 254, 0};
    for (unsigned x = 0; x < 5; x++)
    {
        EXPECT_EQ(color(x, 0), (ColorPixel{expected[x], expected[x], expected[x], 255}));
        EXPECT_EQ(gray(x, 0).v, expected[x]);
    }
    Image<BWPixel> bw(2, 1);
    bw(0, 0).v = 0;
    bw(1, 0).v = 255;
    expect_near(conversion().to_component(bw), {{0.f, 1.f}});
}

TEST(Conversion, GrayscalePolicies)
{
    // The pixel is red 1, green 0.2 and blue 0, so Avg gives 0.4 and Max gives 1. Its alpha of 0
    // plays no part in the gray value.
    Image<ColorPixel> img(1, 1, ColorPixel{255, 51, 0, 0});
    struct Case { ToGrayscalePolicy policy; float expected; const char* name; };
    const Case cases[] = {
        {ToGrayscalePolicy::Avg, (1.f + 0.2f) / 3.f, "avg"},
        {ToGrayscalePolicy::CieY, 0.2125f + 0.7154f * 0.2f, "cie_y"},
        {ToGrayscalePolicy::Max, 1.f, "max"},
    };
    const RGBAComponents rgba = conversion().to_rgba_components(img);
    for (const Case& t : cases)
    {
        std::ostringstream name;
        name << t.policy;
        EXPECT_EQ(name.str(), t.name);
        const Component g = conversion().to_grayscale(img, t.policy);
        EXPECT_NEAR(g.pixel(0, 0), t.expected, 1e-6f) << t.name;
        EXPECT_EQ(g.get_background_level(), 0.f);
        // The image and RGBA overloads must agree exactly.
        EXPECT_EQ(conversion().to_grayscale(rgba, t.policy), g) << t.name;
    }
    std::ostringstream unknown;
    // Policies print as lower-case names and an out-of-range value prints "unknown". to_grayscale
    // then returns an empty plane instead of throwing.
    unknown << static_cast<ToGrayscalePolicy>(7) << ' ' << ResizePolicy::NN;
    EXPECT_EQ(unknown.str(), "unknown nn");
    EXPECT_TRUE(conversion().to_grayscale(img, static_cast<ToGrayscalePolicy>(7)).empty());
}

// Gradients

TEST(Filter, SobelOfAConstantIsZeroEverywhere)
{
    const Component c(6, 5, 0.7f);
    // A constant plane has no gradient anywhere, edges included, and the result keeps the input's
    // background level.
    const Component s = filter().sobel(c);
    for (std::uint32_t y = 0; y < 5; y++)
        for (std::uint32_t x = 0; x < 6; x++) ASSERT_NEAR(s.pixel(x, y), 0.f, 1e-6f);
    EXPECT_EQ(s.get_background_level(), 0.7f);
}

TEST(Filter, SobelOfAVerticalStep)
{
    const std::vector<float> row = {0, 0, 0, 1, 1, 1};
    // The two columns on either side of the step get magnitude 1. Columns away from the step,
    // including both edges, get 0.
    const Component s = filter().sobel(from_rows({row, row, row, row}));
    expect_near(s, {{0, 0, 1, 1, 0, 0}, {0, 0, 1, 1, 0, 0}, {0, 0, 1, 1, 0, 0}, {0, 0, 1, 1, 0, 0}});
}

TEST(Filter, SobelIntermediatesAreNegatedNormalisedDerivatives)
{
    // A horizontal ramp of slope 0.1: gx = in[x-1] - in[x+1] halved = -0.1 inside, 0 on the edge columns.
    const std::vector<float> row = {0.f, 0.1f, 0.2f, 0.3f, 0.4f};
    // With the sample step of 0.1, half the difference across two samples is 0.1, so gx is -0.1
    // inside. Columns are constant down the plane, so gy is 0. The input background of 0.6 does
    // not reach either result.
    const auto [gx, gy] = filter().sobel_intermediates(from_rows({row, row, row}, 0.6f));
    expect_near(gx, {{0, -0.1f, -0.1f, -0.1f, 0}, {0, -0.1f, -0.1f, -0.1f, 0}, {0, -0.1f, -0.1f, -0.1f, 0}});
    expect_near(gy, {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}});
    EXPECT_EQ(gx.get_background_level(), 0.f);
    EXPECT_EQ(gy.get_background_level(), 0.f);
}

// Blurs

TEST(Filter, ThreeTapBlursOfAnImpulse)
{
    // An impulse on the left edge column: edge factor 1 keeps it through the horizontal pass,
    // and the edge rows take the (zero) first-pass values unchanged.
    const Component impulse = from_rows({{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}, 0.25f);
    // Column 1 gets t from the horizontal pass and row 2 gets t from the vertical pass, so (1, 2)
    // holds t * t.
    const float t = 1.f / 3.f;
    const Component avg = filter().avg_3x3(impulse);
    expect_near(avg, {{0, 0, 0, 0}, {t, t * t, 0, 0}, {t, t * t, 0, 0}, {0, 0, 0, 0}});
    EXPECT_EQ(avg.get_background_level(), 0.25f);
    // The (1, 2, 1) / 4 taps put 0.25 next to the impulse across and 0.5 at its centre down, so
    // (1, 1) = 0.5 * 0.25 and (1, 2) = 0.25 * 0.25.
    expect_near(filter().linear_blur_3x3(impulse), {{0, 0, 0, 0}, {0.5f, 0.125f, 0, 0}, {0.25f, 0.0625f, 0, 0}, {0, 0, 0, 0}});

    // Sigma 1: g(1) / g(0) = exp(-1/2).
    const float side = std::exp(-0.5f) / (1.f + 2.f * std::exp(-0.5f));
    // Dividing by 1 + 2 exp(-1/2) makes the three taps sum to 1.
    const float centre = 1.f / (1.f + 2.f * std::exp(-0.5f));
    const Component g3 = filter().gaussian_blur_3x3(impulse, 1.f);
    EXPECT_NEAR(g3.pixel(0, 1), centre, 1e-6f);
    EXPECT_NEAR(g3.pixel(1, 1), centre * side, 1e-6f);
    EXPECT_NEAR(g3.pixel(1, 2), side * side, 1e-6f);
    // On this plane the 5x5 Gaussian at sigma 1 must give exactly the 3x3 result.
    EXPECT_EQ(filter().gaussian_blur_5x5(impulse, 1.f), g3);
    EXPECT_EQ(filter().gaussian_blur_3x3(impulse, 0.f), impulse);  // no blur at sigma 0
}

TEST(Filter, LinearBlur5x5)
{
    Component c(7, 6, 0.f);
    // On a 7 x 6 plane the horizontal pass copies columns 0..1 and 5..6, and the vertical pass
    // copies rows 0..1 and 4..5. The impulse therefore spreads only over columns 2..4 of rows
    // 2..3.
    c.pixel(3, 3) = 9.f;
    const Component b = filter().linear_blur_5x5(c);
    const float k[] = {1, 2, 3, 2, 1};
    for (std::uint32_t y = 1; y < 6; y++)
        for (std::uint32_t x = 1; x < 6; x++)
        {
            // The impulse spreads as k(x) k(y) / 81, except on the outer two rows and columns
            // of each side, which are copied.
            const bool copied = x < 2 || x > 4 || y < 2 || y > 3;
            // At (3, 3) this is 9 * 3 * 3 / 81 = 1; at (2, 2) it is 9 * 2 * 2 / 81 = 4/9.
            const float expected = copied ? (x == 3 && y == 3 ? 9.f : 0.f) : 9.f * k[x - 1] * k[y - 1] / 81.f;
            EXPECT_NEAR(b.pixel(x, y), expected, 1e-5f) << x << "," << y;
        }

    // Narrower than 5: rows pass through, columns still blur.
    Component narrow(4, 5, 0.f);
    narrow.pixel(1, 2) = 9.f;
    const Component nb = filter().linear_blur_5x5(narrow);
    // Width 4 skips the horizontal pass, so only the vertical centre tap applies: 9 * 3 / 9 = 3.
    EXPECT_NEAR(nb.pixel(1, 2), 3.f, 1e-6f);
    EXPECT_NEAR(nb.pixel(0, 2), 0.f, 1e-6f);
    EXPECT_NEAR(nb.pixel(1, 0), 9.f * 0.f, 1e-6f);  // row 0 copied
}

TEST(Filter, BorderAverage)
{
    struct Case { std::vector<std::vector<float>> rows; float expected; };
    // The border is the top and bottom rows plus the first and last pixels of the rows between
    // them, so each corner counts once. In the 3 x 4 case that is 10 pixels summing to 4 + 8, and
    // the 9 is ignored.
    const Case cases[] = {
        {{{1, 2, 3}}, 2.f},                                  // one row counts twice
        {{{1, 1}, {3, 3}}, 2.f},
        {{{1, 1, 1}, {1, 100, 1}, {1, 1, 1}}, 1.f},          // the inside is ignored
        {{{0, 0, 0}, {4, 9, 8}, {0, 0, 0}, {0, 0, 0}}, 12.f / 10.f},
    };
    for (const Case& t : cases) EXPECT_NEAR(filter().border_avg(from_rows(t.rows)), t.expected, 1e-6f);
    // Compensated summation: 8000 border pixels of 0.1 average to 0.1 closely.
    EXPECT_NEAR(filter().border_avg(Component(2000, 2002, 0.1f)), 0.1f, 1e-7f);
}

// Resizing, margins and crops

TEST(Filter, HalfResize)
{
    const Component c = from_rows({{1, 2, 3, 4, 5}, {5, 6, 7, 8, 9}, {9, 9, 9, 9, 9}}, 0.5f);
    // Halving floors the size, so 5 x 3 becomes 2 x 1 and the last column and row are dropped. Avg
    // takes the mean of each 2 x 2 block, e.g. (1 + 2 + 5 + 6) / 4 = 3.5. NN takes each block's
    // top-left pixel.
    const Component avg = filter().half_resize(c, ResizePolicy::Avg);
    expect_near(avg, {{3.5f, 5.5f}});
    EXPECT_EQ(avg.get_background_level(), 0.5f);
    expect_near(filter().half_resize(c, ResizePolicy::NN), {{1, 3}});
}

TEST(Filter, AddMargin)
{
    const Component c = from_rows({{1, 2}, {3, 4}}, 0.5f);
    // The value form fills the margin with the value and also makes it the result's background
    // level. Nearest repeats the edge pixels, and Background uses the input's level.
    const Component v = filter().add_margin(c, 1, 7.f);
    expect_near(v, {{7, 7, 7, 7}, {7, 1, 2, 7}, {7, 3, 4, 7}, {7, 7, 7, 7}});
    EXPECT_EQ(v.get_background_level(), 7.f);
    expect_near(filter().add_margin(c, 1, OOF::Nearest), {{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}});
    const Component b = filter().add_margin(c, 1, OOF::Background);
    expect_near(b, {{.5f, .5f, .5f, .5f}, {.5f, 1, 2, .5f}, {.5f, 3, 4, .5f}, {.5f, .5f, .5f, .5f}});
    EXPECT_EQ(b.get_background_level(), 0.5f);
}

TEST(Filter, CopyingCrop)
{
    Component c = from_rows({{1, 2, 3}, {4, 5, 6}}, 0.5f);
    // The copying crop clips to the frame like the in-place one, but a zero width gives an empty
    // plane rather than one pixel.
    expect_near(filter().crop(c, 1, 0, 2, 2), {{2, 3}, {5, 6}});
    expect_near(filter().crop(c, 2, 1, 1, 1), {{6}});  // the last column and row are reachable
    expect_near(filter().crop(c, 0, 0, 100, 100), {{1, 2, 3}, {4, 5, 6}});
    expect_near(filter().crop(c, 1, 1, 0xFFFFFFFFu, 1), {{5, 6}});
    EXPECT_TRUE(filter().crop(c, 1, 1, 0, 1).empty());
    EXPECT_EQ(filter().crop(c, 1, 0, 2, 2).get_background_level(), 0.5f);
    try { filter().crop(c, 3, 0, 1, 1); FAIL(); }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ(e.what(), "Out of range crop top left corner (3, 0) on monochrome component with size 3x2");
    }
    // The empty-source message carries a "Filter: " prefix that the in-place crop's message lacks.
    try { filter().crop(Component(), 0, 0, 1, 1); FAIL(); }
    catch (const std::out_of_range& e) { EXPECT_STREQ(e.what(), "Filter: Attempt to crop an empty monochrome component"); }
}

TEST(Filter, Resample)
{
    const Component c = from_rows({{1, 2}}, 0.5f);
    // Scatter puts each pixel at the top-left of its factor x factor block and fills the rest with
    // the background level. Replicate repeats the pixel over the whole block.
    expect_near(filter().resample(c, 2, UpsamplingPolicy::Scatter), {{1, .5f, 2, .5f}, {.5f, .5f, .5f, .5f}});
    expect_near(filter().resample(c, 3, UpsamplingPolicy::Replicate), {{1, 1, 1, 2, 2, 2}, {1, 1, 1, 2, 2, 2}, {1, 1, 1, 2, 2, 2}});
    EXPECT_EQ(filter().resample(c, 2, UpsamplingPolicy::Replicate).get_background_level(), 0.5f);
    // An unknown policy gives an empty plane, and so does factor 0, which still keeps the
    // background level.
    EXPECT_TRUE(filter().resample(c, 2, static_cast<UpsamplingPolicy>(5)).empty());
    for (const auto policy : {UpsamplingPolicy::Scatter, UpsamplingPolicy::Replicate})
    {
        const Component none = filter().resample(c, 0, policy);
        EXPECT_TRUE(none.empty());
        EXPECT_EQ(none.get_background_level(), 0.5f);
    }
}

// Distances

TEST(Filter, Distances)
{
    const Component c = from_rows({{0.2f, 0.9f}});
    // Each pixel becomes |value - 0.5|, and the result's background level is set to 1.
    const Component d = filter().abs_distance(c, 0.5f);
    expect_near(d, {{0.3f, 0.4f}});
    EXPECT_EQ(d.get_background_level(), 1.f);

    RGBComponents rgb(3, 1);
    const float pixels[3][3] = {{1, 0, 0}, {0, 0, 0}, {0.2f, 0.4f, 0.6f}};
    for (unsigned x = 0; x < 3; x++)
    {
        rgb.red.pixel(x, 0) = pixels[x][0];
        rgb.green.pixel(x, 0) = pixels[x][1];
        rgb.blue.pixel(x, 0) = pixels[x][2];
    }
    // The distance is the root of the mean of the three squared channel differences, so pure red
    // against black gives sqrt(1/3). norm2_sq_distance leaves out the root.
    const Component n = filter().norm2_distance(rgb, {0, 0, 0, 1});
    expect_near(n, {{std::sqrt(1.f / 3.f), 0.f, std::sqrt((0.04f + 0.16f + 0.36f) / 3.f)}});
    EXPECT_EQ(n.get_background_level(), 1.f);
    expect_near(filter().norm2_sq_distance(rgb, {1, 1, 1, 0}), {{2.f / 3.f, 1.f, (0.64f + 0.36f + 0.16f) / 3.f}});
    EXPECT_NEAR(filter().norm2_distance(rgb, {1, 1, 1, 1}).pixel(1, 0), 1.f, 1e-7f);  // black against white
}

// 2x upscaling

/// The interpolation spelled out step by step on the twice-as-large scattered plane.
Component reference_upscale_2x(const Component& c)
{
    // k, the weight of the samples three positions away, is set from an exact bit pattern rather
    // than a decimal literal, so its float value is fixed bit for bit.
    float k;
    const std::uint32_t bits = 0xBD7FFFFEu;
    std::memcpy(&k, &bits, sizeof(k));
    // Two replicated pixels on each side give the four-tap sums neighbours at the edges. Zeroing
    // the background leaves 0 in the scattered gaps until they are interpolated.
    Component m = filter().add_margin(c, 2, OOF::Nearest);
    m.set_background_level(0.f);
    Component r = filter().resample(m, 2, UpsamplingPolicy::Scatter);
    const std::uint32_t w = r.width(), h = r.height();
    // On even rows the original samples sit at even x. Each odd x from 3 while x + 3 < w is filled
    // from the samples 1 and 3 positions either side.
    for (std::uint32_t y = 0; y < h; y += 2)
        for (std::uint32_t x = 3; x + 4 <= w; x += 2)
            r.pixel(x, y) = 0.5625f * (r.pixel(x - 1, y) + r.pixel(x + 1, y)) + k * (r.pixel(x - 3, y) + r.pixel(x + 3, y));
    // Odd rows are then filled at every x from 3, using the even rows 1 and 3 above and below. The
    // first pass has already completed those rows; in the other order they would still hold zeros.
    for (std::uint32_t y = 3; y + 3 < h; y += 2)
        for (std::uint32_t x = 3; x + 4 <= w; x++)
            r.pixel(x, y) = 0.5625f * (r.pixel(x, y - 1) + r.pixel(x, y + 1)) + k * (r.pixel(x, y - 3) + r.pixel(x, y + 3));
    // The crop at (4, 4) removes the two-pixel margin, doubled by the scatter.
    r.clamp(0.f, 1.f);
    r.crop(4, 4, 2 * c.width(), 2 * c.height());
    return r;
}

TEST(Filter, Upscale2xMatchesTheStepByStepInterpolation)
{
    // The sizes include 1 x 1 and odd dimensions. Each seed comes from the size, so every case
    // draws different values.
    for (const auto& [w, h] : {std::pair{1u, 1u}, {2u, 1u}, {1u, 3u}, {7u, 5u}, {16u, 9u}})
    {
        // Values beyond 0..1 exercise the final clamp.
        const Component c = random_component(w, h, w * 31 + h, -0.2f, 1.2f);
        const Component up = filter().upscale_2x(c);
        EXPECT_EQ(up, reference_upscale_2x(c)) << w << "x" << h;
        EXPECT_EQ(up.get_background_level(), 0.f);
    }
}

// Planes large enough to be filtered in row bands on several threads: every row comes out as
// when the same rows are filtered as a small plane, which runs in one piece. `halo` rows at the
// cut edges of a piece differ from the large plane (the filter sees the piece's own edge there).
void expect_same_as_small_pieces(const Component& big, const std::function<Component(const Component&)>& f, std::uint32_t halo, const char* name)
{
    const Component whole = f(big);
    const std::uint32_t h = big.height();
    constexpr std::uint32_t piece = 48;
    // Pieces of 48 rows start every 48 - 2 halo rows, so neighbouring pieces overlap by 2 halo
    // rows. The rows checked in one piece, [k + halo, k + 48 - halo), join up with the next
    // piece's. With halo 2 the pieces start at 0, 44, 88 and so on.
    for (std::uint32_t k = 0; k < h; k += piece - 2 * halo)
    {
        // The last piece may be shorter than 48 rows.
        const std::uint32_t rows = std::min(piece, h - k);
        const Component part = f(filter().crop(big, 0, k, big.width(), rows));
        // At the top and bottom of the plane the piece edge is also the plane edge, so no halo is
        // skipped there.
        const std::uint32_t first = k == 0 ? 0 : halo;
        const std::uint32_t end = k + rows == h ? rows : rows - halo;
        for (std::uint32_t y = first; y < end; y++)
        {
            for (std::uint32_t x = 0; x < whole.width(); x++)
            {
                ASSERT_EQ(whole.pixel(x, k + y), part.pixel(x, y)) << name << " at (" << x << ", " << k + y << ")";
            }
        }
    }
}

/// The 5x5 blur computed plainly: a full horizontal pass, then the vertical pass, with the
/// filter's kernel (1, 2, 3, 2, 1) / 9 in single precision and its edge rules.
Component reference_linear_blur_5x5(const Component& c)
{
    const float k[] = {0.11111111f, 0.22222222f, 0.33333334f, 0.22222222f, 0.11111111f};
    const std::uint32_t w = c.width(), h = c.height();
    // The whole horizontal result is stored before any vertical sum, and each sum adds its terms
    // in a fixed order, so the values are fixed bit for bit.
    std::vector<float> tmp(std::size_t(w) * h);
    for (std::uint32_t y = 0; y < h; y++)
        for (std::uint32_t x = 0; x < w; x++)
        {
            // Columns within 2 of either side, and every column of a plane narrower than 5, copy
            // the input unchanged.
            const bool edge = w < 5 || x < 2 || x + 2 >= w;
            tmp[std::size_t(y) * w + x] = edge ? c.pixel(x, y)
                                               : k[0] * c.pixel(x - 2, y) + k[1] * c.pixel(x - 1, y) + k[2] * c.pixel(x, y) + k[3] * c.pixel(x + 1, y) + k[4] * c.pixel(x + 2, y);
        }
    Component out(w, h);
    const auto t = [&](std::uint32_t x, std::uint32_t y) { return tmp[std::size_t(y) * w + x]; };
    for (std::uint32_t y = 0; y < h; y++)
        for (std::uint32_t x = 0; x < w; x++)
        {
            // Rows within 2 of the top or bottom, and every row when the height is below 5, keep
            // the horizontal-pass value.
            const bool edge = h < 5 || y < 2 || y + 2 >= h;
            out.pixel(x, y) = edge ? t(x, y) : k[0] * t(x, y - 2) + k[1] * t(x, y - 1) + k[2] * t(x, y) + k[3] * t(x, y + 1) + k[4] * t(x, y + 2);
        }
    return out;
}

TEST(Filter, LargePlanesInRowBands)
{
    const Component big = random_component(700, 1000, 5, -0.2f, 1.2f);
    EXPECT_EQ(filter().linear_blur_5x5(big), reference_linear_blur_5x5(big));
    // The small sizes are narrower than 5, shorter than 5, or just at 5, and each must also match
    // the reference exactly.
    for (const auto& [w, h] : {std::pair{3u, 9u}, {9u, 3u}, {6u, 5u}, {40u, 7u}})
    {
        const Component small = random_component(w, h, w + h);
        EXPECT_EQ(filter().linear_blur_5x5(small), reference_linear_blur_5x5(small)) << w << "x" << h;
    }
    // The 5-tap blur reaches 2 rows each way, hence halo 2. abs_distance works pixel by pixel and
    // needs none.
    expect_same_as_small_pieces(big, [](const Component& c) { return filter().linear_blur_5x5(c); }, 2, "linear_blur_5x5");
    expect_same_as_small_pieces(big, [](const Component& c) { return filter().abs_distance(c, 0.3f); }, 0, "abs_distance");
    // The 4-pixel margin of 0.7 must surround an unchanged copy of every row of the plane.
    const Component framed = filter().add_margin(big, 4, 0.7f);
    for (std::uint32_t y = 0; y < framed.height(); y++)
    {
        for (std::uint32_t x = 0; x < framed.width(); x++)
        {
            const bool inside = x >= 4 && y >= 4 && x - 4 < big.width() && y - 4 < big.height();
            ASSERT_EQ(framed.pixel(x, y), inside ? big.pixel(x - 4, y - 4) : 0.7f) << "add_margin at (" << x << ", " << y << ")";
        }
    }
    const Component up = filter().upscale_2x(big);
    EXPECT_EQ(up, reference_upscale_2x(big));

    RGBComponents rgb(700, 1000);
    rgb.red = random_component(700, 1000, 6);
    rgb.green = random_component(700, 1000, 7);
    rgb.blue = big.copy();
    // Cuts the same band of rows out of all three planes.
    const auto pieces = [&](std::uint32_t k, std::uint32_t rows) {
        RGBComponents p(700, rows);
        p.red = filter().crop(rgb.red, 0, k, 700, rows);
        p.green = filter().crop(rgb.green, 0, k, 700, rows);
        p.blue = filter().crop(rgb.blue, 0, k, 700, rows);
        return p;
    };
    const std::array<float, 4> colour{0.2f, 0.4f, 0.6f, 1.f};
    const Component dist = filter().norm2_distance(rgb, colour);
    const Component gray = conversion().to_grayscale(rgb, ToGrayscalePolicy::Avg);
    // Colour distance and gray conversion work pixel by pixel, so every 100-row band must match
    // the whole plane exactly.
    for (std::uint32_t k = 0; k < 1000; k += 100)
    {
        const RGBComponents p = pieces(k, 100);
        const Component d = filter().norm2_distance(p, colour);
        const Component g = conversion().to_grayscale(p, ToGrayscalePolicy::Avg);
        for (std::uint32_t y = 0; y < 100; y++)
        {
            for (std::uint32_t x = 0; x < 700; x++)
            {
                ASSERT_EQ(dist.pixel(x, k + y), d.pixel(x, y)) << "norm2_distance at (" << x << ", " << k + y << ")";
                ASSERT_EQ(gray.pixel(x, k + y), g.pixel(x, y)) << "to_grayscale at (" << x << ", " << k + y << ")";
            }
        }
    }

    // Bytes to floats and back, and the blend, pixel by pixel.
    Image<ColorPixel> img(700, 1000);
    std::mt19937 gen(8);
    for (ColorPixel& px : img) { px = ColorPixel{std::uint8_t(gen()), std::uint8_t(gen()), std::uint8_t(gen()), std::uint8_t(gen())}; }
    // to_rgb_components drops alpha, so the round trip comes back opaque. Blending the whole image
    // in place must match blending each row on its own.
    const RGBComponents planes = conversion().to_rgb_components(img);
    const Image<ColorPixel> back = conversion().to_color_image(planes);
    Image<ColorPixel> blended = img.copy();
    blend_with_solid_color_background(blended, ColorPixel{10, 200, 30, 255});
    for (std::uint32_t y = 0; y < 1000; y++)
    {
        Image<ColorPixel> row(700, 1);  // one row: blended in one piece
        std::copy(img.row(y), img.row(y) + 700, row.row(0));
        blend_with_solid_color_background(row, ColorPixel{10, 200, 30, 255});
        for (std::uint32_t x = 0; x < 700; x++)
        {
            const ColorPixel px = img(x, y);
            ASSERT_EQ(planes.green.pixel(x, y), static_cast<float>(px.g) / 255.f) << x << ", " << y;
            ASSERT_EQ(back(x, y), (ColorPixel{px.r, px.g, px.b, 255})) << x << ", " << y;
            ASSERT_EQ(blended(x, y), row(x, 0)) << x << ", " << y;
        }
    }
}

TEST(Filter, Upscale2xKnownValues)
{
    // The replicated margin makes every neighbour of a 1 x 1 plane equal, so all four outputs keep
    // its value. The input background of 0.9 plays no part.
    const Component one = filter().upscale_2x(from_rows({{0.3f}}, 0.9f));
    expect_near(one, {{0.3f, 0.3f}, {0.3f, 0.3f}}, 1e-6f);
    const Component step = filter().upscale_2x(from_rows({{0.f, 1.f}}));
    // The midpoint between 0 and 1 is 0.5, and the original samples stay at even x. Column 0 is 0
    // in every row, so the odd row interpolates 0 there.
    EXPECT_FLOAT_EQ(step.pixel(1, 0), 0.5f);
    EXPECT_EQ(step.pixel(0, 1), 0.f);
    EXPECT_EQ(step.pixel(2, 0), 1.f);

    RGBAComponents rgba(3, 2, RGBAComponents::AlphaOpaque);
    rgba.red.fill(0.25f);
    rgba.green.fill(0.5f);
    rgba.blue.fill(0.75f);
    // The RGBA overload doubles each of the four planes, so 3 x 2 becomes 6 x 4 and a constant
    // plane stays constant.
    const RGBAComponents up = filter().upscale_2x(rgba);
    EXPECT_EQ(up.width(), 6u);
    EXPECT_EQ(up.alpha.height(), 4u);
    EXPECT_NEAR(up.blue.pixel(5, 3), 0.75f, 1e-6f);
}

TEST(Filter, PlanesCroppedInPlaceAreSafeInputs)
{
    // A crop that leaves the last row short of a whole stride: every filter must stay inside
    // the buffer (checked by the sanitizer build) and give the same values as an uncropped copy.
    Component big = random_component(21, 9, 5);
    // Cropping the 21 x 9 plane (stride 24) at (10, 2) leaves an 11 x 7 view. After the first
    // pixel of its last row there are fewer than 24 floats of buffer left.
    big.crop(10, 2, 100, 100);
    // A copying crop of the whole view gives the same pixels in a fresh buffer with full rows.
    const Component same = filter().crop(big, 0, 0, big.width(), big.height());
    ASSERT_LT(big.row_extent(), big.stride());
    EXPECT_EQ(filter().linear_blur_5x5(big), filter().linear_blur_5x5(same));
    EXPECT_EQ(filter().sobel(big), filter().sobel(same));
    EXPECT_EQ(filter().abs_distance(big, 0.5f), filter().abs_distance(same, 0.5f));
    EXPECT_EQ(filter().upscale_2x(big), filter().upscale_2x(same));
    EXPECT_EQ(filter().half_resize(big, ResizePolicy::Avg), filter().half_resize(same, ResizePolicy::Avg));
    RGBComponents rgb;
    rgb.red = big.copy();
    rgb.green = big.copy();
    // The blue plane is moved in last, after the copies for red and green have been taken.
    rgb.blue = std::move(big);
    // With three equal channels v in 0..1 against black, sqrt(3 v^2 / 3) = v, and Max gray is v as
    // well.
    EXPECT_FLOAT_EQ(filter().norm2_distance(rgb, {0, 0, 0, 1}).pixel(3, 3), same.pixel(3, 3));
    EXPECT_EQ(conversion().to_grayscale(rgb, ToGrayscalePolicy::Max), same);
}

// Alpha

TEST(Alpha, PremultipliedToStraight)
{
    Image<ColorPixel> img(4, 1);
    img(0, 0) = ColorPixel{64, 0, 0, 128};
    img(1, 0) = ColorPixel{9, 8, 7, 0};
    img(2, 0) = ColorPixel{200, 100, 50, 100};  // colour above alpha clamps to 255
    img(3, 0) = ColorPixel{1, 2, 254, 255};
    // Straight colour is premultiplied colour * 255 / alpha, truncated and clamped. So 64 * 255 /
    // 128 = 127.5 gives 127, and 50 * 255 / 100 gives 127 too. Alpha 0 leaves the pixel as it is,
    // and alpha 255 changes nothing.
    const Image<ColorPixel> straight = filter().premultiplied_alpha_to_straight_alpha(img);
    EXPECT_EQ(straight(0, 0), (ColorPixel{127, 0, 0, 128}));
    EXPECT_EQ(straight(1, 0), (ColorPixel{9, 8, 7, 0}));
    EXPECT_EQ(straight(2, 0), (ColorPixel{255, 255, 127, 100}));
    EXPECT_EQ(straight(3, 0), (ColorPixel{1, 2, 254, 255}));
    EXPECT_EQ(img(0, 0), (ColorPixel{64, 0, 0, 128}));  // the copying form leaves the input
}

TEST(Alpha, BlendWithSolidColorBackground)
{
    Image<ColorPixel> img(3, 1);
    img(0, 0) = ColorPixel{0, 0, 0, 128};
    img(1, 0) = ColorPixel{10, 20, 30, 255};
    img(2, 0) = ColorPixel{10, 20, 30, 0};
    // Against white, alpha 128 gives w = 129 and (127 * 255) >> 8 = 126. Alpha 255 gives w = 256
    // and keeps the colour, and alpha 0 gives the background. Every result is opaque whatever the
    // background's own alpha.
    blend_with_solid_color_background(img, ColorPixel{255, 255, 255, 0});
    EXPECT_EQ(img(0, 0), (ColorPixel{126, 126, 126, 255}));
    EXPECT_EQ(img(1, 0), (ColorPixel{10, 20, 30, 255}));
    EXPECT_EQ(img(2, 0), (ColorPixel{255, 255, 255, 255}));

    // Every alpha, against the formula: c' = (w c + (256 - w) bg) >> 8 with w = a + (a >> 7).
    Image<ColorPixel> all(256, 1);
    for (unsigned a = 0; a < 256; a++) { all(a, 0) = ColorPixel{200, 3, 77, static_cast<std::uint8_t>(a)}; }
    // The background's alpha of 9 enters nothing; only its colour is mixed in.
    const ColorPixel bg{17, 250, 128, 9};
    blend_with_solid_color_background(all, bg);
    for (unsigned a = 0; a < 256; a++) {
        const unsigned w = a + (a >> 7);
        const auto mix = [w](unsigned c, unsigned b) { return static_cast<std::uint8_t>((w * c + (256 - w) * b) >> 8); };
        EXPECT_EQ(all(a, 0), (ColorPixel{mix(200, bg.r), mix(3, bg.g), mix(77, bg.b), 255})) << "alpha " << a;
    }
}

}  // namespace
}  // namespace bitmap
