// Draw2DShapes, ShapeRenderer and RenderToTexture on OpenGL: rebuild rules shown by counters,
// covered pixels of thick outlines, offscreen renders of the bird.
#include "render_test_utils.h"
#include "renderer/draw_2d_shapes.h"
#include "renderer/embedded_assets.h"
#include "renderer/graphics_hub.h"
#include "renderer/render_to_texture.h"
#include "renderer/shape_renderer.h"
#include "tests/support/gui/gl_environment.h"
#include "tests/support/log_recorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace renderer;
using bitmap::ColorPixel;
using V = shapes::Vect2d<double>;
using Shape = shapes::AllShapes<double>;
using Path = shapes::PointPath<V>;

// Same mapping as renderer_test::pixel_canvas in double precision: world x 0..w and y 0..h onto w
// x h pixels, one unit per pixel, y growing down when flip_y is set.
Canvas<double> pixel_canvas_d(int w, int h, bool flip_y = true)
{
    shapes::BoundingBox2d<double> box;
    box.add(0.0, 0.0).add(static_cast<double>(w), static_cast<double>(h));
    return Canvas<double>::reframe_in_screen_space(box, box, flip_y);
}

// The fourth setting, a length resolution of 0.0, is not positive: the constructor replaces it
// with 1.0, logs one ERR line, and still initializes.
TEST(Draw2DShapes, NonPositiveResolutionIsForcedToOneWithOneError)
{
    test::LogRecorder log;
    Draw2DShapes<double> shapes({0, 0, 0, 0.0}, &log.fn);
    EXPECT_TRUE(shapes.initialized());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], std::make_pair(int{stdutils::io::Severity::ERR}, std::string("CBP length resolution forced to 1.0")));
}

TEST(Draw2DShapes, GeometryIsRebuiltOnlyWhenCommandsOrViewChange)
{
    constexpr int W = 100, H = 100;
    test::TestFramebuffer fb(W, H);
    Draw2DShapes<double> shapes({0, fb.id(), 0, 1.5}, nullptr);
    ASSERT_TRUE(shapes.update_framebuffer_size(W, H));
    const std::vector<Shape> geometry{shapes::CubicBezierPath<V>{true, {V(20, 50), V(20, 10), V(80, 10), V(80, 50), V(80, 90), V(20, 90)}},
                                      Path{true, {V(10, 10), V(30, 10), V(30, 30)}}};
    // The command holds a span over ptrs, which point into geometry, so both vectors must outlive
    // every render below.
    std::vector<const Shape*> ptrs{&geometry[0], &geometry[1]};
    std::vector<DrawCommand<double>> commands(1);
    commands[0].shapes = stdutils::Span<const Shape* const>(ptrs.data(), ptrs.size());
    DrawOptions options;
    auto canvas = pixel_canvas_d(W, H);

    struct Counters
    {
        unsigned cbps_builds, main_builds, cbps_uploads, main_uploads;
        bool operator==(const Counters&) const = default;
    };
    // Reads the Bézier and main geometry build counts from the render stats and the upload counts
    // of the two Draw2D objects, in that order.
    const auto counters = [&] {
        const auto s = shapes.render_stats();
        return Counters{s.cbps_geometry_builds, s.main_geometry_builds, shapes.draw_2d_cbps().upload_count(),
                        shapes.draw_2d_main().upload_count()};
    };
    const auto render = [&](bool changed) {
        fb.clear(1, 1, 1, 1);
        // The second argument tells the renderer whether the commands changed; with false it
        // rebuilds only what a canvas change requires.
        shapes.render(commands, changed, canvas, options);
        return fb.read();
    };
    render(true);
    EXPECT_EQ(counters(), (Counters{1, 1, 1, 1}));
    render(false);
    EXPECT_EQ(counters(), (Counters{1, 1, 1, 1}));  // nothing changed: nothing sampled, thickened or uploaded

    // Options only: the calls change (the lines turn red), the geometry does not.
    commands[0].line_color = {1.f, 0.f, 0.f, 1.f};
    // The colour changed while render is told nothing changed: the draw calls pick up the new
    // colour from the command, but no geometry is rebuilt or uploaded.
    const auto red = render(false);
    EXPECT_EQ(counters(), (Counters{1, 1, 1, 1}));
    EXPECT_GT(test::count_pixels(red, ColorPixel{255, 0, 0, 255}), 100u);

    // A new canvas resamples the Bézier paths only.
    canvas = pixel_canvas_d(W, H, false);
    // Flipping y gives a new canvas: the Bézier list, sampled in screen space, is rebuilt and
    // uploaded (cbps counters 1 -> 2) while the main list is kept.
    render(false);
    EXPECT_EQ(counters(), (Counters{2, 1, 2, 1}));
    // A changed command rebuilds both.
    render(true);
    EXPECT_EQ(counters(), (Counters{3, 2, 3, 2}));
}

// A 6-pixel stroke spreads 3 pixels on each side of the square's sides at 20 and 100, so the band
// covers 17..23 along each side.
TEST(Draw2DShapes, ThickOutlineCoversItsArea)
{
    constexpr int W = 120, H = 120;
    test::TestFramebuffer fb(W, H);
    Draw2DShapes<double> shapes({0, fb.id(), 0, 1.5}, nullptr);
    ASSERT_TRUE(shapes.update_framebuffer_size(W, H));
    const std::vector<Shape> geometry{Path{true, {V(20, 20), V(100, 20), V(100, 100), V(20, 100)}}};
    std::vector<const Shape*> ptrs{&geometry[0]};
    std::vector<DrawCommand<double>> commands(1);
    commands[0].shapes = stdutils::Span<const Shape* const>(ptrs.data(), ptrs.size());
    commands[0].stroke_width = 6.f;
    struct Case
    {
        LineJoin join;
        double expected;  // covered pixels
    };
    // One 80 x 6 quad per side of the 80 x 80 square: 4 * 480 pixels, less the 4 inner 3 x 3
    // corners that two quads cover; the outer 3 x 3 notches stay empty with Plain, and a bevel
    // triangle fills half of each.
    for (const Case& c : {Case{LineJoin::Plain, 4 * 480 - 4 * 9.0}, Case{LineJoin::Bevel, 4 * 480 - 4 * 9 + 4 * 4.5}})
    {
        // Expected counts: Plain 4 * 480 - 36 = 1884 pixels, Bevel adds four half notches of 4.5
        // for 1902; the 1% tolerance (about 19 pixels) leaves room for rasterization at the band
        // ends.
        DrawOptions options;
        options.path_line_join = c.join;
        fb.clear(0, 0, 0, 0);
        shapes.render(commands, true, pixel_canvas_d(W, H), options);
        const auto out = fb.read();
        if (c.join == LineJoin::Bevel) { test::save_image_png(out, "thick_outline_bevel", true); }
        // Only exact opaque black counts: with no antialiasing the stroke pixels are expected to
        // be fully covered in the command's default colour.
        const double covered = static_cast<double>(test::count_pixels(out, ColorPixel{0, 0, 0, 255}));
        EXPECT_NEAR(covered, c.expected, 0.01 * c.expected) << static_cast<int>(c.join);
        // (60, 60) is the centre of the square; (60, 20) lies on its top side, inside the 17..23
        // band.
        EXPECT_EQ(renderer_test::top_down(out, 60, 60).a, 0);    // the inside stays empty
        EXPECT_EQ(renderer_test::top_down(out, 60, 20).a, 255);  // on the contour
    }
}

// Each stored command carries a version; the renderer rebuilds its Bézier geometry only when one
// of those versions differs from the previous render.
TEST(ShapeRenderer, CommandVersionsDecideTheRebuild)
{
    test::TestFramebuffer fb(64, 64);
    ShapeRenderer background(0, fb.id(), {0, 1.5}, DrawOptions{}, nullptr, "background", nullptr);
    ASSERT_TRUE(background.initialized());
    EXPECT_EQ(background.name(), "background");
    // draw_commands_add returns the index of the first command it adds (0); draw_commands_get
    // returns the command and version pointers, and an index past the end gives a null command.
    EXPECT_EQ(background.draw_commands_add(standard_draw_command(), 2), 0u);
    EXPECT_EQ(background.draw_commands_size(), 2u);
    EXPECT_EQ(*background.draw_commands_get(1).second, 0u);
    EXPECT_EQ(background.draw_commands_get(2).first, nullptr);
    ASSERT_TRUE(background.update_framebuffer_size(64, 64));

    GraphicsHub hub;
    const unsigned asset = hub.add_geometric_asset();
    GraphicsHub::BezierPaths paths;
    paths.push_back(shapes::CubicBezierPath<V>{true, {V(10, 30), V(10, 10), V(50, 10), V(50, 30), V(50, 50), V(10, 50)}});
    hub.update_geometry(asset, paths);

    const auto builds = [&] { return background.render_stats().cbps_geometry_builds; };
    const auto canvas = pixel_canvas_d(64, 64);
    // The first render builds once; first keeps that count as the baseline.
    background.render(canvas, renderer::RenderLayers::Shapes);
    const auto first = builds();
    background.render(canvas, renderer::RenderLayers::Shapes);
    EXPECT_EQ(builds(), first);  // versions 0 and 0: reused

    auto [cmd, version] = background.draw_commands_get(0);
    // populate_shapes writes the hub's version (1 after one update_geometry) through the
    // renderer's version pointer, so the next render sees a changed version.
    hub.populate_shapes(asset, *cmd, version);
    EXPECT_EQ(*version, 1u);
    background.render(canvas, renderer::RenderLayers::Shapes);
    EXPECT_EQ(builds(), first + 1);  // a version changed: rebuilt
    background.render(canvas, renderer::RenderLayers::Shapes);
    EXPECT_EQ(builds(), first + 1);

    // Background types: Clear fills the framebuffer with the uniform colour.
    background.background_set_type(BackgroundType::Clear);
    background.background_uniform_color({0.f, 1.f, 0.f, 1.f});
    // Only the Background layer is rendered, so every one of the 64 * 64 pixels must carry the
    // uniform green.
    background.render(canvas, renderer::RenderLayers::Background);
    EXPECT_EQ(test::count_pixels(fb.read(), ColorPixel{0, 255, 0, 255}), 64u * 64u);

    // A renderer sharing the resources of "background".
    ShapeRenderer viewport(0, fb.id(), {0, 1.5}, DrawOptions{}, nullptr, "viewport", &background);
    EXPECT_TRUE(viewport.initialized());
    EXPECT_EQ(viewport.draw_shapes_cptr()->draw_2d_main().owner_id(), background.draw_shapes_cptr()->draw_2d_main().id());
    ASSERT_TRUE(viewport.update_framebuffer_size(64, 64));
    viewport.draw_commands_add(standard_draw_command(), 1);
    auto [vcmd, vversion] = viewport.draw_commands_get(0);
    hub.populate_shapes(asset, *vcmd, vversion);
    // With fill_cbps the closed loop spanning about 10..50 on both axes is filled, so pixel (30,
    // 30) counted from the top is opaque black.
    viewport.draw_options().fill_cbps = true;
    viewport.render(canvas, renderer::RenderLayers::Shapes);
    EXPECT_EQ(renderer_test::top_down(fb.read(), 30, 30), (ColorPixel{0, 0, 0, 255}));

    // Clearing the assets resets the command to no shapes and its version to 0.
    viewport.clear_all_assets();
    EXPECT_EQ(*viewport.draw_commands_get(0).second, 0u);
    EXPECT_EQ(viewport.draw_commands_get(0).first->shapes.size(), 0u);

    EXPECT_FALSE(ShapeRenderer().initialized());
    EXPECT_EQ(ShapeRenderer().name(), "uninitialized");
}

/// The bird filled black on white, as the export does it.
bitmap::Image<ColorPixel> render_bird(int scale, unsigned msaa, unsigned ssaa)
{
    const auto& bird = embedded_assets::get(2);
    const auto& box = bird.bounding_box;
    // The bird box is quartered before scaling: x_max 712.888 gives ceil 713, then 713 / 4 = 178
    // in integer division, so widths 178, 356 and 712; y_max 563.749 gives heights 141, 282 and
    // 564.
    const int w = static_cast<int>(std::ceil(box.x_max)) / 4 * scale;
    const int h = static_cast<int>(std::ceil(box.y_max)) / 4 * scale;
    renderer::RenderToTexture rtt(w, h, 0, {msaa, ssaa, 0.75}, {1.f, 1.f, 1.f, 1.f}, nullptr);
    EXPECT_TRUE(rtt.initialized());
    GraphicsHub hub;
    const unsigned asset = hub.add_geometric_asset();
    hub.update_geometry(asset, bird.cubic_bezier_paths);
    rtt.draw_options().fill_cbps = true;
    rtt.draw_options().show_points = false;
    shapes::BoundingBox2d<double> world;
    world.add(0.0, 0.0).add(std::ceil(box.x_max), std::ceil(box.y_max));
    // render calls the lambda to fill the draw command with the bird's paths from the hub and
    // returns the image; the world box starts at 0, matching the quartered size.
    return rtt.render(world, [&](DrawCommand<double>& cmd) { hub.populate_shapes(asset, cmd, nullptr); });
}

struct ExportCase
{
    unsigned msaa;
    unsigned ssaa;
};

class BirdExport : public ::testing::TestWithParam<ExportCase>
{};

// Renders the bird at 1x, 2x and 4x for one antialiasing setting and compares the ink fraction of
// each scale with the 1x value.
TEST_P(BirdExport, ScalesAndAntialiasingKeepTheDrawing)
{
    const auto [msaa, ssaa] = GetParam();
    double ink_1x = 0;
    for (int scale : {1, 2, 4})
    {
        const auto image = render_bird(scale, msaa, ssaa);
        ASSERT_FALSE(image.empty());
        test::save_image_png(image, "bird_" + std::to_string(scale) + "x_msaa" + std::to_string(msaa) + "_ssaa" + std::to_string(ssaa),
                             false);
        // Ink coverage (1 - red / 255) is a fraction of the image that barely depends on the scale
        // (the one-pixel outline weighs a little more at 1x).
        double ink = 0;
        std::size_t partial = 0;
        for (const auto& p : image)
        {
            ink += 1.0 - p.r / 255.0;
            // A partial pixel is neither white background nor black ink: red strictly between 10
            // and 245.
            partial += (p.r > 10 && p.r < 245) ? 1 : 0;
        }
        ink /= static_cast<double>(image.width()) * image.height();
        if (scale == 1) { ink_1x = ink; }
        EXPECT_NEAR(ink, ink_1x, 0.04 * ink_1x) << scale;
        EXPECT_GT(ink, 0.25);
        EXPECT_LT(ink, 0.6);
        // Without MSAA or SSAA (0, 1) every pixel is black or white; otherwise more than 200
        // partial pixels per unit of scale are required, since the edges grow longer with the
        // scale.
        if (msaa == 0 && ssaa == 1) { EXPECT_EQ(partial, 0u) << scale; }
        else { EXPECT_GT(partial, 200u * static_cast<unsigned>(scale)) << scale; }
        // The eye (a hole in the head) and the wing are white; the body under the wing is black.
        const auto at = [&](double x, double y) {
            // Maps a world point with the same / 4 * scale as the image size, truncating: (553,
            // 69) at 2x gives pixel (276, 34); rows are not flipped, so row 0 holds world y 0.
            return image(static_cast<std::uint32_t>(x / 4 * scale), static_cast<std::uint32_t>(y / 4 * scale));
        };
        EXPECT_EQ(at(553, 69).r, 255) << scale;
        EXPECT_EQ(at(371, 226).r, 255) << scale;
        EXPECT_EQ(at(371, 380).r, 0) << scale;
    }
}

// Three settings: no antialiasing, SSAA 2 alone, and MSAA 4 with SSAA 2; the name generator gives
// names such as msaa4_ssaa2.
INSTANTIATE_TEST_SUITE_P(ExportTable, BirdExport, ::testing::Values(ExportCase{0, 1}, ExportCase{0, 2}, ExportCase{4, 2}),
                         [](const auto& info) {
                             return "msaa" + std::to_string(info.param.msaa) + "_ssaa" + std::to_string(info.param.ssaa);
                         });

// canvas_for keeps the box's aspect: the height limits the zoom to 100 / 100 = 1, and the 100
// spare pixels of width split evenly give the offset of 50.
TEST(RenderToTexture, FirstRowShowsTheSmallestWorldYAndTheBoxIsCentred)
{
    // A 200 x 100 output of the box 0..100 x 0..100: zoom 1, the box centred at corner x 50.
    renderer::RenderToTexture rtt(200, 100, 0, {0, 1, 0.75}, {1.f, 1.f, 1.f, 1.f}, nullptr);
    ASSERT_TRUE(rtt.initialized());
    shapes::BoundingBox2d<double> world;
    world.add(0.0, 0.0).add(100.0, 100.0);
    const auto canvas = RenderToTexture::canvas_for(world, 200, 100);
    EXPECT_DOUBLE_EQ(canvas.scale, 1.0);
    EXPECT_DOUBLE_EQ(canvas.screen_offset.x, 50.0);
    EXPECT_DOUBLE_EQ(canvas.screen_offset.y, 0.0);

    // A filled band along the smallest world y (0..10) over the whole box.
    const std::vector<Shape> geometry{Path{true, {V(0, 0), V(100, 0), V(100, 10), V(0, 10)}}};
    std::vector<const Shape*> ptrs{&geometry[0]};
    // Only the fill is drawn (draw_outline is off), so the band edges fall on whole pixels: rows
    // 0..9 and columns 50..149.
    rtt.draw_options().fill_paths = true;
    const auto image = rtt.render(world, [&](DrawCommand<double>& cmd) {
        cmd.shapes = stdutils::Span<const Shape* const>(ptrs.data(), ptrs.size());
        cmd.fill_color = {1.f, 0.f, 0.f, 1.f};
        cmd.draw_outline = false;
    });
    ASSERT_EQ(image.width(), 200u);
    ASSERT_EQ(image.height(), 100u);
    test::save_image_png(image, "render_to_texture_band", false);
    const ColorPixel red{255, 0, 0, 255}, white{255, 255, 255, 255};
    // Rows 0..9 red and row 10 white: the returned image holds world y 0..10 in its first ten
    // rows.
    EXPECT_EQ(image(100, 0), red);  // first rows: world y 0..10
    EXPECT_EQ(image(100, 9), red);
    EXPECT_EQ(image(100, 10), white);
    EXPECT_EQ(image(100, 99), white);
    // Columns 49 and 150 lie just outside the centred box, which covers columns 50..149.
    EXPECT_EQ(image(49, 5), white);  // left of the box
    EXPECT_EQ(image(50, 5), red);
    EXPECT_EQ(image(149, 5), red);
    EXPECT_EQ(image(150, 5), white);  // right of the box
}

// A zero width makes texture creation fail: the object still constructs but is not initialized,
// logs the failure, and a later render logs again and returns an empty image.
TEST(RenderToTexture, FailuresAreLoggedAndGiveEmptyImages)
{
    test::LogRecorder log;
    renderer::RenderToTexture bad(0, 10, 0, {0, 1, 0.75}, {1.f, 1.f, 1.f, 1.f}, &log.fn);
    EXPECT_FALSE(bad.initialized());
    EXPECT_EQ(log.lines.back().second, "Render to texture: Failed to initialize the texture");
    shapes::BoundingBox2d<double> world;
    world.add(0.0, 0.0).add(1.0, 1.0);
    EXPECT_TRUE(bad.render(world, nullptr).empty());
    EXPECT_EQ(log.lines.back().second, "Render to texture: The texture is not properly initialized");
}

}  // namespace
