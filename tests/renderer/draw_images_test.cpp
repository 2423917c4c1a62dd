// DrawImages: the image table, quads, uploads and display filters.
#include "render_test_utils.h"
#include "renderer/draw_images.h"
#include "tests/support/gui/gl_environment.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using bitmap::ColorPixel;
using renderer::DrawImages;
using renderer::Filter;
using renderer_test::pixel_canvas;
using renderer_test::top_down;

template <typename E, typename Fn>
std::string message_of(Fn&& fn)
{
    try
    {
        fn();
    }
    catch (const E& e)
    {
        return e.what();
    }
    return "no exception";
}

TEST(DrawImages, IdsReuseFreedSlotsAndRejectBadIds)
{
    DrawImages images({0, 0}, nullptr);
    ASSERT_TRUE(images.initialized());
    EXPECT_EQ(images.create_new_image(), 1u);
    images.clear_all();
    EXPECT_EQ(images.create_new_image(), 1u);
    EXPECT_EQ(images.create_new_image(), 2u);
    EXPECT_EQ(images.create_new_image(), 3u);
    images.delete_image(2);
    EXPECT_FALSE(images.is_valid_id(2));
    EXPECT_EQ(images.create_new_image(), 2u);
    EXPECT_TRUE(images.is_valid_id(2));
    EXPECT_FALSE(images.is_valid_id(0));
    EXPECT_FALSE(images.is_valid_id(9));

    const bitmap::Image<ColorPixel> image(4, 2, ColorPixel{1, 2, 3, 255});
    EXPECT_EQ(images.upload(0, image, DrawImages::ORIGIN, 1.f), 0u);
    EXPECT_EQ(message_of<std::invalid_argument>([&] { images.upload(7, image, DrawImages::ORIGIN, 1.f); }), "Invalid image id");
    EXPECT_EQ(message_of<std::runtime_error>([&] { images.upload(1, bitmap::Image<ColorPixel>(), DrawImages::ORIGIN, 1.f); }),
              "Image with width == 0");
    EXPECT_EQ(message_of<std::out_of_range>([&] { images.delete_image(0); }), "Out of range image id");
    EXPECT_EQ(message_of<std::out_of_range>([&] { images.delete_image(4); }), "Out of range image id");
    EXPECT_EQ(
        message_of<std::out_of_range>([&] { images.render(4, pixel_canvas(4, 4), renderer::CanvasHalf::Whole, Filter::None, nullptr); }),
        "image id out of range");
}

TEST(DrawImages, QuadExtentsFollowOriginScaleAndStride)
{
    DrawImages images({0, 0}, nullptr);
    const bitmap::Image<ColorPixel> image(4, 2, ColorPixel{});
    struct Case
    {
        float scale;
        float x0, x1, y0, y1;
    };
    for (const Case& c : {Case{1.f, -0.5f, 3.5f, -0.5f, 1.5f}, Case{0.5f, -0.25f, 1.75f, -0.25f, 0.75f}})
    {
        const unsigned id = images.upload(image, DrawImages::ORIGIN, c.scale);
        const auto v = images.image_vertices(id);
        // Strip order: (x0, y0) (x1, y0) (x0, y1) (x1, y1), each x y z u v.
        EXPECT_FLOAT_EQ(v[0], c.x0);
        EXPECT_FLOAT_EQ(v[1], c.y0);
        EXPECT_FLOAT_EQ(v[5], c.x1);
        EXPECT_FLOAT_EQ(v[16], c.y1);
        EXPECT_FLOAT_EQ(v[18], 1.f);
        EXPECT_FLOAT_EQ(v[19], 1.f);
    }
    const bitmap::Component component(5, 3, 8u);
    const unsigned id = images.upload(component, DrawImages::ORIGIN, 1.f);
    const auto v = images.image_vertices(id);
    EXPECT_FLOAT_EQ(v[5] - v[0], 5.f);  // quad 5 units wide
    EXPECT_FLOAT_EQ(v[8], 0.625f);      // u = width / stride: the padding never shows
    EXPECT_FLOAT_EQ(v[18], 0.625f);
}

/// A 2 x 1 component (texels 0.2 and 0.7) drawn 1 pixel per texel... magnified 8 times.
struct FilterFixture : ::testing::Test
{
    static constexpr int W = 16, H = 8;
    test::TestFramebuffer fb{W, H};
    DrawImages images{{0, fb.id()}, nullptr};
    unsigned id = 0;
    void SetUp() override
    {
        ASSERT_TRUE(images.initialized());
        bitmap::Component c(2, 1, 8u);
        c.pixel(0, 0) = 0.2f;
        c.pixel(1, 0) = 0.7f;
        id = images.upload(c, DrawImages::ORIGIN, 1.f);
        images.update_framebuffer_size(W, H);
    }
    bitmap::Image<ColorPixel> draw(Filter filter, const renderer::FilterParams* params)
    {
        fb.clear(0, 0, 0, 0);
        // The quad spans x -0.5..1.5, y -0.5..0.5: show exactly that box.
        shapes::BoundingBox2d<float> view;
        view.add(-0.5f, -0.5f).add(1.5f, 0.5f);
        shapes::BoundingBox2d<float> screen;
        screen.add(0.f, 0.f).add(static_cast<float>(W), static_cast<float>(H));
        images.render(id, renderer::Canvas<float>::reframe_in_screen_space(view, screen, true), renderer::CanvasHalf::Whole, filter,
                      params);
        return fb.read();
    }
};

TEST_F(FilterFixture, GrayscaleAndThresholdOnKnownTexels)
{
    auto out = draw(Filter::Grayscale, nullptr);
    EXPECT_NEAR(top_down(out, 2, 4).r, 51, 1);
    EXPECT_NEAR(top_down(out, 2, 4).b, 51, 1);
    EXPECT_NEAR(top_down(out, 12, 4).g, 178, 1);

    renderer::FilterParams p;
    p.threshold = 0.5f;
    p.color_0 = {1.f, 0.f, 0.f, 1.f};
    p.color_1 = {0.f, 0.f, 1.f, 1.f};
    struct Case
    {
        bool gt;
        ColorPixel low, high;  // colours of the 0.2 texel and the 0.7 texel
    };
    for (const Case& c : {Case{false, {0, 0, 255, 255}, {255, 0, 0, 255}}, Case{true, {255, 0, 0, 255}, {0, 0, 255, 255}}})
    {
        p.threshold_gt = c.gt;
        out = draw(Filter::Threshold, &p);
        EXPECT_EQ(top_down(out, 2, 4), c.low) << c.gt;
        EXPECT_EQ(top_down(out, 12, 4), c.high) << c.gt;
    }
}

TEST_F(FilterFixture, StripesHaveBandsOfTheGapsAndMoveWithTime)
{
    renderer::FilterParams p;
    p.threshold = 0.5f;
    p.threshold_gt = true;  // the test holds on the 0.7 texel (right half) only
    p.color_0 = {1.f, 0.f, 0.f, 1.f};
    p.color_1 = {0.f, 1.f, 0.f, 1.f};
    p.gap_0 = 4.f;
    p.gap_1 = 4.f;
    p.ramp = 0.f;
    p.time_frac = 0.5f;
    const auto still = draw(Filter::ThresholdStripes, &p);
    test::save_image_png(still, "filter_stripes", true);
    // Left half: masked out (alpha 0). Right half: columns 8..15, fragment x = column + 0.5:
    // x mod 8 > 4 is color_1, so columns 8..11 are red and 12..15 green.
    EXPECT_EQ(top_down(still, 3, 2).a, 0);
    for (int x = 8; x < 16; x++)
    {
        const ColorPixel expected = (x % 8) < 4 ? ColorPixel{255, 0, 0, 255} : ColorPixel{0, 255, 0, 255};
        EXPECT_EQ(top_down(still, static_cast<std::uint32_t>(x), 2), expected) << x;
    }
    // Animated with time_frac 0.5: shifted by half a period, the bands swap.
    const auto moved = draw(Filter::ThresholdStripesAnimated, &p);
    for (int x = 8; x < 16; x++)
    {
        const ColorPixel expected = (x % 8) < 4 ? ColorPixel{0, 255, 0, 255} : ColorPixel{255, 0, 0, 255};
        EXPECT_EQ(top_down(moved, static_cast<std::uint32_t>(x), 2), expected) << x;
    }
    // A filter beyond 5 draws nothing.
    const auto nothing = draw(static_cast<Filter>(6), &p);
    EXPECT_EQ(test::count_pixels(nothing, ColorPixel{0, 0, 0, 0}), static_cast<std::size_t>(W * H));
}

TEST(DrawImages, ColourImageRowZeroAtSmallestWorldYAndNothingBeforeSize)
{
    test::TestFramebuffer fb(4, 2);
    DrawImages images({0, fb.id()}, nullptr);
    bitmap::Image<ColorPixel> image(4, 2, ColorPixel{0, 0, 255, 255});
    image(1, 0) = ColorPixel{255, 0, 0, 255};
    const unsigned id = images.upload(image, DrawImages::ORIGIN, 1.f);
    shapes::BoundingBox2d<float> view;
    view.add(-0.5f, -0.5f).add(3.5f, 1.5f);
    shapes::BoundingBox2d<float> screen;
    screen.add(0.f, 0.f).add(4.f, 2.f);
    const auto canvas = renderer::Canvas<float>::reframe_in_screen_space(view, screen, true);
    fb.clear(0, 0, 0, 0);
    images.render(id, canvas, renderer::CanvasHalf::Whole, Filter::None, nullptr);  // no size yet: nothing drawn
    EXPECT_EQ(test::count_pixels(fb.read(), ColorPixel{0, 0, 0, 0}), 8u);
    images.update_framebuffer_size(4, 2);
    images.render(id, canvas, renderer::CanvasHalf::Whole, Filter::None, nullptr);
    const auto out = fb.read();
    // y grows downwards on this canvas: image row 0 is the top row of the framebuffer.
    EXPECT_EQ(top_down(out, 1, 0), (ColorPixel{255, 0, 0, 255}));
    EXPECT_EQ(top_down(out, 1, 1), (ColorPixel{0, 0, 255, 255}));
}

TEST(DrawImages, ViewportBackgrounds)
{
    test::TestFramebuffer fb(32, 32);
    DrawImages images({0, fb.id()}, nullptr);
    images.update_framebuffer_size(32, 32);
    images.set_viewport_background_color(0.f, 1.f, 0.f, 1.f);
    images.set_viewport_background_alt_color({0.f, 0.f, 0.f, 1.f});
    images.set_viewport_background_checker_side_log2(3);
    fb.clear(0, 0, 0, 0);
    images.render_viewport_background(pixel_canvas(32, 32), renderer::BackgroundOptions::Uniform);
    EXPECT_EQ(test::count_pixels(fb.read(), ColorPixel{0, 255, 0, 255}), 32u * 32u);
    images.render_viewport_background(pixel_canvas(32, 32), renderer::BackgroundOptions::Checkerboard);
    const auto out = fb.read();  // 8-pixel cells: half of them green
    EXPECT_EQ(test::count_pixels(out, ColorPixel{0, 255, 0, 255}), 32u * 32u / 2);
    EXPECT_EQ(out(0, 0), (ColorPixel{0, 255, 0, 255}));
    EXPECT_EQ(out(8, 0), (ColorPixel{0, 0, 0, 255}));
}

}  // namespace
