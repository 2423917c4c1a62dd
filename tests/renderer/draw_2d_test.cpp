// Draw2D: even-odd fills through the mask, points with rims, backgrounds, sharing of resources.
#include "render_test_utils.h"
#include "renderer/draw_2d.h"
#include "tests/support/gui/gl_environment.h"
#include "tests/support/log_recorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace {

using bitmap::ColorPixel;
using renderer::Draw2D;
using renderer::DrawCmd;
using renderer::DrawList;
using renderer_test::pixel_canvas;
using renderer_test::top_down;

// A cleared framebuffer holds this value, so untouched pixels compare equal to it.
constexpr ColorPixel transparent{0, 0, 0, 0};

/// Appends a closed polygon's vertices and its triangle fan (0, i, i + 1) to the list.
void add_fan(DrawList& list, const std::vector<std::array<float, 2>>& polygon)
{
    // Indices are offset by the vertices already in the list, so several polygons can share one
    // list and one fill call.
    const auto first = static_cast<unsigned>(list.vertices.size());
    const auto n = static_cast<unsigned>(polygon.size());
    for (const auto& p : polygon) { list.vertices.push_back({p[0], p[1], 0.f}); }
    // The fan from vertex 0 contains two degenerate triangles, at i = 0 and i = n - 1, which cover
    // nothing. Under the even-odd rule, the overlapping fan triangles of a concave or
    // self-intersecting polygon cancel in pairs, so the fill is still correct.
    for (unsigned i = 0; i < n; i++)
    {
        list.indices.push_back(first);
        list.indices.push_back(first + i);
        // The modulo wraps i + 1 back to the first vertex, which closes the polygon.
        list.indices.push_back(first + (i + 1) % n);
    }
}

// Places n points evenly around the circle, starting at (cx + r, cy) with the angle increasing.
std::vector<std::array<float, 2>> circle(float cx, float cy, float r, int n)
{
    std::vector<std::array<float, 2>> pts;
    for (int i = 0; i < n; i++)
    {
        const double a = 2 * std::numbers::pi * i / n;
        pts.push_back({cx + r * static_cast<float>(std::cos(a)), cy + r * static_cast<float>(std::sin(a))});
    }
    return pts;
}

/// One even-odd fill call over all indices so far, with its quad and screen box (world = pixels).
void add_fill_call(DrawList& list, float x0, float x1, float y0, float y1, std::array<float, 4> color, std::array<float, 4> screen_box)
{
    DrawList::DrawCall call;
    call.cmd = DrawCmd::Triangles_EvenOdd;
    // The index range covers every index pushed so far, so all fans in the list form a single
    // fill.
    call.index_range = {0, list.indices.size()};
    call.color = color;
    // The call records where its four quad corners begin in evenodd_quads before they are
    // appended.
    call.quad_first_vertex = list.evenodd_quads.size();
    // screen_box is {x min, x max, y min, y max} in pixels. The callers make it one pixel larger
    // than the quad on each side.
    call.screen_box = screen_box;
    // The quad's corners are the fill's bounding box: x0..x1 by y0..y1.
    for (const auto& c : {std::array<float, 3>{x0, y0, 0}, {x0, y1, 0}, {x1, y0, 0}, {x1, y1, 0}}) { list.evenodd_quads.push_back(c); }
    list.draw_calls.push_back(call);
}

// The fixture is parameterized by the multisample count given to Draw2D, and each test gets its
// own 128 x 128 framebuffer.
struct Draw2DFixture : ::testing::TestWithParam<int>
{
    static constexpr int W = 128, H = 128;
    test::TestFramebuffer fb{W, H};
};

TEST_P(Draw2DFixture, EvenOddRingLeavesTheHoleEmptyAndCoversItsArea)
{
    const int samples = GetParam();
    // The settings direct drawing into the test framebuffer with the given sample count, and
    // nullptr passes no log function.
    Draw2D draw({0, fb.id(), samples}, nullptr);
    ASSERT_TRUE(draw.initialized());
    // A size is needed before anything is drawn; the background test shows that nothing appears
    // before the first size.
    ASSERT_TRUE(draw.update_framebuffer_size(W, H));
    auto& list = draw.draw_list();
    list.clear_all();
    // Inside the inner circle both fans overlap, an even count, so the hole stays empty while the
    // ring between the circles is filled.
    add_fan(list, circle(64, 64, 40, 256));
    add_fan(list, circle(64, 64, 20, 128));
    add_fill_call(list, 24, 104, 24, 104, {1.f, 1.f, 1.f, 1.f}, {23, 105, 23, 105});
    fb.clear(0, 0, 0, 0);
    draw.render(pixel_canvas(W, H), renderer::CanvasHalf::Whole);
    const auto out = fb.read();
    test::save_image_png(out, samples ? "evenodd_ring_msaa" : "evenodd_ring", true);

    EXPECT_EQ(top_down(out, 64, 64), transparent);  // the hole
    EXPECT_EQ(top_down(out, 64, 34).a, 255);        // inside the ring
    EXPECT_EQ(top_down(out, 2, 2), transparent);    // outside
    // Alpha is summed as coverage: a full pixel adds 1 and an edge pixel adds its fraction. The
    // total approximates the ring area, pi * (1600 - 400), which is about 3770 pixels, and must
    // fall within 1%.
    double area = 0;
    std::size_t partial = 0;
    for (const auto& p : out)
    {
        area += p.a / 255.0;
        partial += (p.a > 0 && p.a < 255) ? 1 : 0;
    }
    const double expected = std::numbers::pi * (40.0 * 40.0 - 20.0 * 20.0);
    EXPECT_NEAR(area, expected, 0.01 * expected);
    // Without multisampling each pixel is either covered or not, so no partial alpha may appear.
    if (samples > 0)
    {
        EXPECT_GT(partial, 100u);  // antialiased edges
    }
    else { EXPECT_EQ(partial, 0u); }
}

// Every Draw2DFixture test runs twice: once without multisampling and once with 4 samples.
INSTANTIATE_TEST_SUITE_P(Msaa, Draw2DFixture, ::testing::Values(0, 4));

TEST(Draw2D, SelfIntersectingStarFillsByEvenOddRule)
{
    constexpr int W = 100, H = 100;
    test::TestFramebuffer fb(W, H);
    Draw2D draw({0, fb.id(), 0}, nullptr);
    ASSERT_TRUE(draw.update_framebuffer_size(W, H));
    // Pentagram: vertices of a regular pentagon taken every second one.
    std::vector<std::array<float, 2>> star;
    for (int k = 0; k < 5; k++)
    {
        // The first vertex lands at (50, 5), and each following one is 144 degrees further on.
        const double a = -std::numbers::pi / 2 + 2 * std::numbers::pi * (2 * k) / 5;
        star.push_back({50 + 45 * static_cast<float>(std::cos(a)), 50 + 45 * static_cast<float>(std::sin(a))});
    }
    auto& list = draw.draw_list();
    list.clear_all();
    add_fan(list, star);
    add_fill_call(list, 5, 95, 5, 95, {1.f, 0.f, 0.f, 1.f}, {4, 96, 4, 96});
    fb.clear(0, 0, 0, 0);
    draw.render(pixel_canvas(W, H), renderer::CanvasHalf::Whole);
    const auto out = fb.read();
    test::save_image_png(out, "evenodd_star", true);
    EXPECT_EQ(top_down(out, 50, 52), transparent);                   // the central pentagon: covered twice
    EXPECT_EQ(top_down(out, 50, 10), (ColorPixel{255, 0, 0, 255}));  // the top tip
    // The mask holds the result too (bottom row first, like the framebuffer).
    const auto mask = draw.dump_framebuffer_evenodd_fill();
    // Rows are flipped with H - 1 - y so these points match the top-down checks made on the colour
    // output.
    EXPECT_EQ(mask(50, H - 1 - 10).v, 255);
    EXPECT_EQ(mask(50, H - 1 - 52).v, 0);
}

TEST(Draw2D, FillWhoseBoxLiesOutsideTheCanvasIsSkipped)
{
    constexpr int W = 64, H = 64;
    test::TestFramebuffer fb(W, H);
    Draw2D draw({0, fb.id(), 0}, nullptr);
    ASSERT_TRUE(draw.update_framebuffer_size(W, H));
    auto& list = draw.draw_list();
    list.clear_all();
    add_fan(list, {{10, 10}, {50, 10}, {50, 50}, {10, 50}});
    // The geometry is on screen, but the call's box says it is not: nothing is drawn.
    add_fill_call(list, 10, 50, 10, 50, {1.f, 1.f, 1.f, 1.f}, {70, 90, 10, 50});
    fb.clear(0, 0, 0, 0);
    draw.render(pixel_canvas(W, H), renderer::CanvasHalf::Whole);
    // Every pixel is still transparent, so the call was dropped on its screen box alone.
    EXPECT_EQ(test::count_pixels(fb.read(), transparent), static_cast<std::size_t>(W * H));
    // The same call with a box on screen draws the square.
    list.draw_calls.back().screen_box = {9, 51, 9, 51};
    draw.render(pixel_canvas(W, H), renderer::CanvasHalf::Whole);
    // The exact count of 1600 shows that no border row or column is lost or doubled.
    EXPECT_EQ(test::count_pixels(fb.read(), ColorPixel{255, 255, 255, 255}), 40u * 40u);
}

TEST(Draw2D, PointOutlineShowsAsARim)
{
    constexpr int W = 32, H = 32;
    test::TestFramebuffer fb(W, H);
    Draw2D draw({0, fb.id(), 0}, nullptr);
    ASSERT_TRUE(draw.update_framebuffer_size(W, H));
    struct Case
    {
        DrawCmd cmd;
        std::size_t inner_min, inner_max, rim_min, rim_max;
    };
    // Square points: a 6 x 6 rim square under a 4 x 4 one. Round points: discs of diameter 6 and 4.
    for (const Case& c : {Case{DrawCmd::SquarePoints, 16, 16, 20, 20}, Case{DrawCmd::RoundPoints, 8, 16, 12, 24}})
    {
        auto& list = draw.draw_list();
        list.clear_all();
        list.vertices.push_back({16.f, 16.f, 0.f});
        list.indices.push_back(0);
        DrawList::DrawCall call;
        call.cmd = c.cmd;
        call.index_range = {0, 1};
        call.color = {1.f, 0.f, 0.f, 1.f};
        // The point is 4 pixels with an outline of 1 on each side, so the rim is 6 pixels across.
        // For square points the rim shows 6 * 6 - 4 * 4 = 20 pixels.
        call.size = 4.f;
        call.outline_color = {0.f, 0.f, 1.f, 1.f};
        call.outline_size = 1.f;
        list.draw_calls.push_back(call);
        fb.clear(0, 0, 0, 0);
        draw.render(pixel_canvas(W, H), renderer::CanvasHalf::Whole);
        const auto out = fb.read();
        // Rasterised discs vary in shape, so round points get ranges around pi * 2 * 2 (about
        // 12.6) for the core and pi * (9 - 4) (about 15.7) for the rim.
        const auto inner = test::count_pixels(out, ColorPixel{255, 0, 0, 255});
        const auto rim = test::count_pixels(out, ColorPixel{0, 0, 255, 255});
        EXPECT_GE(inner, c.inner_min) << to_string(c.cmd);
        EXPECT_LE(inner, c.inner_max) << to_string(c.cmd);
        EXPECT_GE(rim, c.rim_min) << to_string(c.cmd);
        EXPECT_LE(rim, c.rim_max) << to_string(c.cmd);
    }
}

TEST(Draw2D, BackgroundsAndNothingBeforeTheFirstSize)
{
    constexpr int W = 64, H = 48;
    test::TestFramebuffer fb(W, H);
    Draw2D draw({0, fb.id(), 0}, nullptr);
    draw.set_viewport_background_color(0.f, 0.f, 1.f, 1.f);
    draw.set_viewport_background_alt_color({1.f, 1.f, 0.f, 1.f});
    fb.clear(0, 0, 0, 0);
    // Before the first update_framebuffer_size call, the background draw leaves the framebuffer
    // untouched.
    draw.render_viewport_background(pixel_canvas(W, H), renderer::BackgroundOptions::Uniform);
    EXPECT_EQ(test::count_pixels(fb.read(), transparent), static_cast<std::size_t>(W * H));

    ASSERT_TRUE(draw.update_framebuffer_size(W, H));
    draw.render_viewport_background(pixel_canvas(W, H), renderer::BackgroundOptions::Uniform);
    // A uniform background paints every pixel in the primary colour.
    EXPECT_EQ(test::count_pixels(fb.read(), ColorPixel{0, 0, 255, 255}), static_cast<std::size_t>(W * H));

    // Checkerboard of 16-pixel cells from the lower left corner.
    draw.render_viewport_background(pixel_canvas(W, H), renderer::BackgroundOptions::Checkerboard);
    const auto out = fb.read();  // bottom row first: out(x, y) is cell (x >> 4, y >> 4)
    test::save_image_png(out, "checkerboard", true);
    for (std::uint32_t y = 0; y < H; y++)
    {
        for (std::uint32_t x = 0; x < W; x++)
        {
            // When the sum of the cell indices is even, the primary colour is expected. The
            // lower-left cell (0, 0) is blue and its neighbour (1, 0) is yellow.
            const bool even = (((x >> 4) + (y >> 4)) & 1u) == 0;
            ASSERT_EQ(out(x, y), even ? (ColorPixel{0, 0, 255, 255}) : (ColorPixel{255, 255, 0, 255})) << x << "," << y;
        }
    }
}

TEST(Draw2D, MsaaRequestAboveTheMaximumIsClampedWithOneWarning)
{
    test::LogRecorder log;
    // The framebuffer id is 0 and 64 samples are requested, which is more than the maximum. The
    // count is reduced to the maximum, and a single warning names this object's id and the new
    // value.
    Draw2D draw({0, 0, 64}, &log.fn);
    EXPECT_TRUE(draw.initialized());
    EXPECT_EQ(draw.framebuffer_msaa_samples(), 4);  // llvmpipe's maximum
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].first, stdutils::io::Severity::WARN);
    EXPECT_EQ(log.lines[0].second, "renderer::Draw2D{" + std::to_string(draw.id()) + "} MSAA samples clamped to max value (4)");
}

TEST(Draw2D, SharingObjectsUseTheOwnersResourcesAndLeaveThemAlive)
{
    constexpr int W = 64, H = 64;
    test::TestFramebuffer fb(W, H);
    Draw2D owner({0, fb.id(), 4}, nullptr);
    ASSERT_TRUE(owner.initialized());
    {
        // The sharer is built from another Draw2D. Its own framebuffer id is 0, yet it draws into
        // fb below, so both target and resources come from the owner.
        Draw2D sharer({0, 0, 0}, owner);
        EXPECT_TRUE(sharer.initialized());
        EXPECT_EQ(sharer.owner_id(), owner.id());
        EXPECT_EQ(sharer.framebuffer_msaa_samples(), 4);  // copied from the owner, settings ignored
        // Resizing before the owner has the size is refused.
        try
        {
            // The call must throw std::logic_error while the owner has no size yet. If it returns,
            // the test fails.
            sharer.update_framebuffer_size(W, H);
            ADD_FAILURE() << "no exception";
        }
        catch (const std::logic_error& e)
        {
            EXPECT_STREQ(e.what(), "Draw2D: Must call update_framebuffer_size on the resources owner first");
        }
        // Order matters: the owner's size is set first, and only then the sharer's.
        ASSERT_TRUE(owner.update_framebuffer_size(W, H));
        ASSERT_TRUE(sharer.update_framebuffer_size(W, H));
        // A sharer of a sharer has the same owner.
        Draw2D second({0, 0, 0}, sharer);
        EXPECT_EQ(second.owner_id(), owner.id());

        auto& list = sharer.draw_list();
        list.clear_all();
        add_fan(list, {{8, 8}, {40, 8}, {40, 40}, {8, 40}});
        add_fill_call(list, 8, 40, 8, 40, {0.f, 1.f, 0.f, 1.f}, {7, 41, 7, 41});
        fb.clear(0, 0, 0, 0);
        sharer.render(pixel_canvas(W, H), renderer::CanvasHalf::Whole);
        // The fill from 8 to 40 on both axes covers 32 * 32 = 1024 pixels.
        EXPECT_EQ(test::count_pixels(fb.read(), ColorPixel{0, 255, 0, 255}), 32u * 32u);
    }
    // The sharers are gone; the owner's programs and masks still work.
    auto& list = owner.draw_list();
    list.clear_all();
    add_fan(list, {{0, 0}, {16, 0}, {16, 16}, {0, 16}});
    add_fill_call(list, 0, 16, 0, 16, {1.f, 0.f, 0.f, 1.f}, {0, 17, 0, 17});
    fb.clear(0, 0, 0, 0);
    owner.render(pixel_canvas(W, H), renderer::CanvasHalf::Whole);
    // The fill covers 16 * 16 = 256 pixels at the canvas corner, with nothing clipped.
    EXPECT_EQ(test::count_pixels(fb.read(), ColorPixel{255, 0, 0, 255}), 16u * 16u);
}

TEST(Draw2D, UnchangedListVersionUploadsNothing)
{
    test::TestFramebuffer fb(16, 16);
    Draw2D draw({0, fb.id(), 0}, nullptr);
    ASSERT_TRUE(draw.update_framebuffer_size(16, 16));
    // clear_all raises the version once. The second render sees the same version and uploads
    // nothing, so the count stays at 1.
    draw.draw_list().clear_all();
    draw.render(pixel_canvas(16, 16), renderer::CanvasHalf::Whole);
    draw.render(pixel_canvas(16, 16), renderer::CanvasHalf::Whole);
    EXPECT_EQ(draw.upload_count(), 1u);
    // Another clear_all raises the version again, so the next render uploads once more.
    draw.draw_list().clear_all();
    draw.render(pixel_canvas(16, 16), renderer::CanvasHalf::Whole);
    EXPECT_EQ(draw.upload_count(), 2u);
}

}  // namespace
