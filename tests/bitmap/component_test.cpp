/*
 * Tests Component, a float plane whose rows are padded to a stride and whose first pixel sits at
 * an aligned offset inside a larger buffer, along with its RGB and RGBA bundles. The tests cover
 * layout, moves, bounds-checked accessors and their error text, out-of-frame reads, byte
 * discretization, in-place fill, clamp and crop, copying and equality. An in-place crop keeps the
 * old buffer and stride, so the short last row of a cropped view is checked separately. The
 * background level travels with a component and takes part in equality.
 */
#include "bitmap/component.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace bitmap {
namespace {

using OOF = Component::OutOfFrameBehavior;

/// A w x h component whose pixel (x, y) is x + 100 y.
Component ramp(std::uint32_t w, std::uint32_t h)
{
    // Each value encodes its coordinates, so after a crop the new (0, 0) must read x + 100 y of
    // the corner.
    Component c(w, h);
    for (std::uint32_t y = 0; y < h; y++)
        for (std::uint32_t x = 0; x < w; x++) c.pixel(x, y) = static_cast<float>(x + 100 * y);
    return c;
}

// Returns the message of a std::out_of_range thrown by f, or a marker when nothing is thrown;
// other exceptions pass through.
template <typename F>
std::string thrown_out_of_range(F&& f)
{
    try { f(); }
    catch (const std::out_of_range& e) { return e.what(); }
    return "(nothing thrown)";
}

TEST(Component, LayoutIsPaddedAndAligned)
{
    // Rows are padded to a multiple of 8 floats, so width 5 gives stride 8. The buffer holds 3 * 8
    // floats plus 7 spare ones, which lets the offset put the first pixel on a 32-byte boundary.
    // Pixel (4, 2) then lies at offset + 2 * 8 + 4.
    Component c(5, 3);
    EXPECT_EQ(c.stride(), 8u);
    EXPECT_EQ(c.buffer_length(), 31u);
    EXPECT_LE(c.offset(), 7u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(c.buffer() + c.offset()) % 32u, 0u);
    EXPECT_EQ(&c.pixel(4, 2), c.buffer() + c.offset() + 20);
    EXPECT_EQ(Component(16, 1).stride(), 16u);
    // An unsigned third argument sets the stride, whereas a float third argument is a fill value.
    EXPECT_EQ(Component(5, 3, 12u).stride(), 12u);
}

TEST(Component, ValueConstructorFillsPaddingAndBackground)
{
    // The fill value reaches the padding too and becomes the background level.
    const Component c(3, 2, 0.25f);
    EXPECT_EQ(c.get_background_level(), 0.25f);
    for (std::size_t i = 0; i < c.buffer_length(); i++) ASSERT_EQ(c.buffer()[i], 0.25f);
}

TEST(Component, MoveLeavesAnEmptySource)
{
    Component a(4, 4, 1.f);
    Component b(std::move(a));
    EXPECT_EQ(a.width(), 0u);
    EXPECT_EQ(a.stride(), 0u);
    EXPECT_EQ(a.height(), 0u);
    EXPECT_EQ(a.offset(), 0u);
    EXPECT_EQ(a.buffer(), nullptr);
    EXPECT_EQ(b.width(), 4u);
    EXPECT_EQ(b.get_background_level(), 1.f);
}

TEST(Component, AccessorsThrowWithTheSize)
{
    Component c(10, 4);
    EXPECT_EQ(thrown_out_of_range([&] { c.row(4); }), "Out of range pixel row(4) on monochrome component with size 10x4");
    EXPECT_EQ(thrown_out_of_range([&] { c.pixel(10, 0); }), "Out of range pixel(10, 0) on monochrome component with size 10x4");
    EXPECT_EQ(thrown_out_of_range([&] { c.discretized_pixel(0, 7); }), "Out of range pixel(0, 7) on monochrome component with size 10x4");
}

TEST(Component, PixelSlowReadsOutsideTheFrame)
{
    Component c = ramp(10, 10);
    c.set_background_level(0.5f);
    // Nearest clamps each coordinate into the frame: (12, -3) reads (9, 0). An empty plane has
    // nothing to clamp to, so both behaviours give the background level.
    EXPECT_EQ(c.pixel_slow(-1, 5, OOF::Nearest), 500.f);
    EXPECT_EQ(c.pixel_slow(12, -3, OOF::Nearest), 9.f);
    EXPECT_EQ(c.pixel_slow(-1, 5, OOF::Background), 0.5f);
    EXPECT_EQ(c.pixel_slow(3, 4, OOF::Background), 403.f);
    Component empty;
    empty.set_background_level(0.75f);
    EXPECT_EQ(empty.pixel_slow(0, 0, OOF::Nearest), 0.75f);
    EXPECT_EQ(empty.pixel_slow(0, 0, OOF::Background), 0.75f);
}

TEST(Component, DiscretizedPixelRoundsHalfAwayAndClamps)
{
    Component c(4, 1);
    c.pixel(0, 0) = 0.5f;
    c.pixel(1, 0) = -0.2f;
    c.pixel(2, 0) = 1.3f;
    c.pixel(3, 0) = std::numeric_limits<float>::quiet_NaN();
    // 0.5 * 255 = 127.5 rounds to 128. Out-of-range values clamp, and NaN gives 0.
    EXPECT_EQ(c.discretized_pixel(0, 0), 128);
    EXPECT_EQ(c.discretized_pixel(1, 0), 0);
    EXPECT_EQ(c.discretized_pixel(2, 0), 255);
    EXPECT_EQ(c.discretized_pixel(3, 0), 0);
}

TEST(Component, FillAndClampCoverThePadding)
{
    Component c(3, 2);
    c.set_background_level(2.f);
    // fill() with no argument writes the background level, and clamp covers the padding as well.
    // Neither changes the level.
    c.fill();
    c.clamp(-1.f, 1.5f);
    for (std::size_t i = 0; i < c.buffer_length(); i++) ASSERT_EQ(c.buffer()[i], 1.5f);
    c.fill(-4.f);
    c.clamp(-1.f, 1.5f);
    EXPECT_EQ(c.pixel(2, 1), -1.f);
    EXPECT_EQ(c.get_background_level(), 2.f);
}

TEST(Component, CropInPlace)
{
    struct Case { std::uint32_t x, y, w, h; std::uint32_t out_w, out_h; };
    const Case cases[] = {
        {2, 1, 0, 0, 1, 1},        // a zero size wraps and gives one pixel
        {8, 8, 100, 100, 2, 2},    // clipped to the frame
        {0, 0, 10, 10, 10, 10},
        {3, 9, 4, 1, 4, 1},
        {5, 0, 0xFFFFFFFFu, 3, 1, 3},  // x + width - 1 wraps below x
    };
    for (const Case& t : cases)
    {
        // Crop keeps the stride (16) and the background level of the 10-wide plane.
        Component c = ramp(10, 10);
        c.set_background_level(0.3f);
        c.crop(t.x, t.y, t.w, t.h);
        EXPECT_EQ(c.width(), t.out_w) << t.x << "," << t.y;
        EXPECT_EQ(c.height(), t.out_h) << t.x << "," << t.y;
        EXPECT_EQ(c.pixel(0, 0), static_cast<float>(t.x + 100 * t.y));
        EXPECT_EQ(c.stride(), 16u);
        EXPECT_EQ(c.get_background_level(), 0.3f);
    }
}

TEST(Component, CropErrors)
{
    // The corner must lie inside the frame, so x = 10 on width 10 throws. A plane of zero width
    // cannot be cropped at all.
    Component c = ramp(10, 10);
    EXPECT_EQ(thrown_out_of_range([&] { c.crop(10, 0, 1, 1); }),
              "Out of range crop top left corner (10, 0) on monochrome component with size 10x10");
    Component empty(0, 4);
    EXPECT_EQ(thrown_out_of_range([&] { empty.crop(0, 0, 1, 1); }), "Attempt to crop an empty monochrome component");
}

TEST(Component, CopyOfACroppedComponentStaysInsideTheBuffer)
{
    // The last row of a component cropped at x > 0 has fewer than `stride` floats left.
    Component c = ramp(10, 10);
    c.crop(8, 8, 2, 2);
    EXPECT_LT(c.row_extent(), c.stride());
    EXPECT_GE(c.row_extent(), c.width());
    // copy() allocates full rows, so its extent equals its stride.
    const Component d = c.copy();
    EXPECT_EQ(d, c);
    EXPECT_EQ(d.pixel(1, 1), 909.f);
    EXPECT_EQ(d.row_extent(), d.stride());
}

TEST(Component, EqualityIgnoresStrideAndPadding)
{
    Component a = ramp(5, 3);
    // b has a wider stride and padding of -9, yet equals a once the pixels match.
    Component b(5, 3, 24u);
    b.fill(-9.f);
    for (std::uint32_t y = 0; y < 3; y++)
        for (std::uint32_t x = 0; x < 5; x++) b.pixel(x, y) = a.pixel(x, y);
    EXPECT_EQ(a, b);
    b.set_background_level(1.f);
    EXPECT_NE(a, b);
    b.set_background_level(0.f);
    // NaN never equals itself, so NaN at the same place still makes the planes unequal.
    b.pixel(4, 2) = std::numeric_limits<float>::quiet_NaN();
    a.pixel(4, 2) = std::numeric_limits<float>::quiet_NaN();
    EXPECT_NE(a, b);
    EXPECT_NE(ramp(5, 3), ramp(3, 5));
}

TEST(RGBAComponents, AlphaFlags)
{
    const RGBAComponents opaque(3, 2, RGBAComponents::AlphaOpaque);
    const RGBAComponents transparent(3, 2, RGBAComponents::AlphaTransparent);
    EXPECT_EQ(opaque.alpha.pixel(2, 1), 1.f);
    EXPECT_EQ(transparent.alpha.pixel(2, 1), 0.f);

    RGBComponents rgb(3, 2);
    rgb.red.fill(0.5f);
    // The moved-in planes empty the source. The new alpha plane takes their layout (stride 8 for
    // width 3).
    const RGBAComponents taken(std::move(rgb), RGBAComponents::AlphaOpaque | RGBAComponents::AlphaTransparent);
    EXPECT_EQ(rgb.red.width(), 0u);
    EXPECT_EQ(taken.red.pixel(1, 1), 0.5f);
    EXPECT_EQ(taken.alpha.width(), 3u);
    EXPECT_EQ(taken.alpha.stride(), 8u);
    EXPECT_EQ(taken.alpha.pixel(0, 0), 1.f);  // AlphaOpaque wins
    const RGBAComponents copy = taken.copy();
    EXPECT_EQ(copy.red, taken.red);
    EXPECT_EQ(copy.alpha, taken.alpha);
}

}  // namespace
}  // namespace bitmap
