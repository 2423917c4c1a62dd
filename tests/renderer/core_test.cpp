/*
 * Tests the renderer's CPU-side pieces. These are the orthographic projection matrix, the canvas
 * that fits a world view into a screen rectangle, the canvas's left and right halves, the draw
 * list's clearing and versioning, the sort order of draw calls, and path style options. Matrices
 * are checked by applying them to points with the local helper.
 */
#include "renderer/canvas.h"
#include "renderer/draw_command.h"
#include "renderer/draw_list.h"
#include "renderer/gl_math.h"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>

namespace {

using renderer::Canvas;

/// Row-major matrix times (x, y, z, 1): the clip coordinates x and y.
std::array<float, 2> apply(const renderer::Mat4& m, float x, float y) { return {m[0] * x + m[1] * y + m[3], m[4] * x + m[5] * y + m[7]}; }

TEST(OrthProjection, MapsBoxCornersToClipCube)
{
    struct Case
    {
        shapes::BoundingBox2d<float> box;
        bool flip_y;
        std::array<float, 2> world;
        std::array<float, 2> clip;
    };
    const auto box = [](float x0, float x1, float y0, float y1) {
        shapes::BoundingBox2d<float> b;
        b.x_min = x0;
        b.x_max = x1;
        b.y_min = y0;
        b.y_max = y1;
        return b;
    };
    // For the box x 0..100, y 0..50, x' = 2x / 100 - 1 and y' = 2y / 50 - 1, so (50, 25) maps to
    // (0, 0). With flip_y, y' is negated and y 0 goes to +1. Bounds given in reverse order are
    // expected to give the same mapping as the ordered box.
    const Case cases[] = {
        {box(0, 100, 0, 50), false, {0, 0}, {-1, -1}},     {box(0, 100, 0, 50), false, {100, 50}, {1, 1}},
        {box(0, 100, 0, 50), false, {50, 25}, {0, 0}},     {box(0, 100, 0, 50), true, {0, 0}, {-1, 1}},
        {box(0, 100, 0, 50), true, {100, 50}, {1, -1}},    {box(-10, 10, 20, 60), false, {-10, 60}, {-1, 1}},
        {box(10, -10, 60, 20), false, {-10, 60}, {-1, 1}},  // bounds given in reverse order
        {box(-10, 10, 20, 60), true, {10, 20}, {1, 1}},
    };
    for (const auto& c : cases)
    {
        const auto m = renderer::gl_orth_proj_mat(c.box, c.flip_y, 1.f, -1.f);
        const auto clip = apply(m, c.world[0], c.world[1]);
        EXPECT_NEAR(clip[0], c.clip[0], 1e-6f) << c.world[0] << "," << c.world[1] << " flip " << c.flip_y;
        EXPECT_NEAR(clip[1], c.clip[1], 1e-6f) << c.world[0] << "," << c.world[1] << " flip " << c.flip_y;
        // z spans -1..1 whatever the order of the z values: z' = z.
        EXPECT_FLOAT_EQ(m[10], 1.f);
        // In this row-major layout m[11] is the z translation. A zero translation with unit z
        // scale leaves z as it is.
        EXPECT_FLOAT_EQ(m[11], 0.f);
        EXPECT_FLOAT_EQ(m[15], 1.f);
    }
}

// Builds the screen box from a corner and a size and fits the view into it. With flip_y true, y
// grows downwards on the screen.
Canvas<float> make_canvas(float x, float y, float w, float h, shapes::BoundingBox2d<float> view, bool flip_y)
{
    shapes::BoundingBox2d<float> screen;
    screen.add(x, y).add(x + w, y + h);
    return Canvas<float>::reframe_in_screen_space(view, screen, flip_y);
}

TEST(Canvas, WorldMappingAndVisibleBox)
{
    shapes::BoundingBox2d<float> view;
    view.add(0.f, 0.f).add(100.f, 100.f);
    // 200 x 100 pixels: zoom 1, the view centred horizontally (corner x 50).
    const auto down = make_canvas(0, 0, 200, 100, view, true);
    EXPECT_FLOAT_EQ(down.scale, 1.f);
    EXPECT_FLOAT_EQ(down.screen_offset.x, 50.f);
    EXPECT_FLOAT_EQ(down.screen_offset.y, 0.f);
    EXPECT_FLOAT_EQ(down.world_x(50.f), 0.f);
    EXPECT_FLOAT_EQ(down.world_y(10.f), 10.f);
    // world_x(50) is (50 - 50) / 1 = 0. The visible box spans the full 200-pixel width around the
    // 100-wide view, giving -50..150.
    auto vis = down.visible_world_box();
    EXPECT_FLOAT_EQ(vis.x_min, -50.f);
    EXPECT_FLOAT_EQ(vis.x_max, 150.f);
    EXPECT_FLOAT_EQ(vis.y_min, 0.f);
    EXPECT_FLOAT_EQ(vis.y_max, 100.f);

    // The screen is 100 x 400, so the scale is min(100 / 100, 400 / 100) = 1. The 300 pixels left
    // over are split evenly, so the offset is 150.
    const auto up = make_canvas(0, 0, 100, 400, view, false);  // zoom 1, centred vertically
    EXPECT_FLOAT_EQ(up.screen_offset.y, 150.f);
    EXPECT_FLOAT_EQ(up.world_y(150.f), 100.f);  // top of the view: y max when y grows upwards
    // The 400 visible pixels run 150 below the view and 150 above it: -150..250.
    vis = up.visible_world_box();
    EXPECT_FLOAT_EQ(vis.y_min, -150.f);
    EXPECT_FLOAT_EQ(vis.y_max, 250.f);
}

TEST(Canvas, HalvesKeepTheWorldMapping)
{
    shapes::BoundingBox2d<float> view;
    view.add(0.f, 0.f).add(101.f, 50.f);
    // At scale 1 the 101 pixels cannot split evenly: the left half gets 50 and the right half gets
    // 51, starting at 10 + 50 = 60.
    const auto c = make_canvas(10, 5, 101, 50, view, true);
    const auto left = c.get_half_canvas(Canvas<float>::Left);
    const auto right = c.get_half_canvas(Canvas<float>::Right);
    EXPECT_FLOAT_EQ(left.screen_origin.x, 10.f);
    EXPECT_FLOAT_EQ(left.screen_size.x, 50.f);
    EXPECT_FLOAT_EQ(right.screen_origin.x, 60.f);
    EXPECT_FLOAT_EQ(right.screen_size.x, 51.f);
    // The halves meet exactly in world x, with no gap or overlap at the seam.
    EXPECT_FLOAT_EQ(left.visible_world_box().x_max, right.visible_world_box().x_min);
    EXPECT_FLOAT_EQ(right.visible_world_box().x_max, 101.f);
    // An index that is neither Left nor Right gives back the whole canvas unchanged.
    EXPECT_EQ(c.get_half_canvas(7), c);
}

TEST(DrawList, ClearAllBumpsVersionAndClearDrawCallsKeepsData)
{
    renderer::DrawList list;
    list.vertices.push_back({1.f, 2.f, 0.f});
    list.indices.push_back(0);
    list.draw_calls.emplace_back();
    list.vertices.lock();
    list.indices.lock();
    list.evenodd_quads.lock();
    // clear_draw_calls drops only the calls. The vertex data, its lock and the version all stay as
    // they were.
    list.clear_draw_calls();
    EXPECT_TRUE(list.draw_calls.empty());
    EXPECT_EQ(list.vertices.size(), 1u);
    EXPECT_EQ(list.vertices.index(), 0u);
    EXPECT_TRUE(list.vertices.is_locked());
    EXPECT_EQ(list.version, 0u);
    // clear_all empties and unlocks the buffers and raises the version from 0 to 1. Draw2D's
    // upload counting depends on that version.
    list.clear_all();
    EXPECT_EQ(list.version, 1u);
    EXPECT_EQ(list.vertices.size(), 0u);
    EXPECT_FALSE(list.indices.is_locked());
}

TEST(DrawList, StableSortDrawsFillsFirstAndPointsLast)
{
    using renderer::DrawCmd;
    renderer::DrawList list;
    const DrawCmd order[] = {DrawCmd::SquarePoints, DrawCmd::Lines,       DrawCmd::Triangles_EvenOdd,
                             DrawCmd::Lines,        DrawCmd::RoundPoints, DrawCmd::Triangles};
    for (std::size_t i = 0; i < std::size(order); i++)
    {
        renderer::DrawList::DrawCall call;
        call.cmd = order[i];
        call.index_range = {i, i + 1};
        list.draw_calls.push_back(call);
    }
    renderer::stable_sort_draw_commands(list);
    // The sorted order is even-odd fills, plain triangles, lines, round points, then square
    // points. The two Lines calls, from inputs 1 and 3, keep their input order, which is what a
    // stable sort guarantees.
    const std::pair<DrawCmd, std::size_t> expected[] = {
        {DrawCmd::Triangles_EvenOdd, 2}, {DrawCmd::Triangles, 5},   {DrawCmd::Lines, 1}, {DrawCmd::Lines, 3},
        {DrawCmd::RoundPoints, 4},       {DrawCmd::SquarePoints, 0}};
    ASSERT_EQ(list.draw_calls.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); i++)
    {
        EXPECT_EQ(list.draw_calls[i].cmd, expected[i].first) << i;
        EXPECT_EQ(list.draw_calls[i].index_range[0], expected[i].second) << i;
    }
}

}  // namespace

TEST(PathStyle, TextsAndOptions)
{
    struct Case
    {
        renderer::PathStyle style;
        const char* text;
        bool outline, fill;
    };
    // Outline only sets just the outline flag. Filled sets both fill flags without the outline.
    // The combined style sets all three.
    for (const Case& c : {Case{renderer::PathStyle::OutlineOnly, "Outline only", true, false},
                          Case{renderer::PathStyle::FilledWithOutline, "Filled with outline", true, true},
                          Case{renderer::PathStyle::Filled, "Filled", false, true}})
    {
        renderer::DrawOptions o;
        renderer::apply_path_style(o, c.style);
        EXPECT_EQ(renderer::to_string(c.style), c.text);
        EXPECT_EQ(o.draw_outline, c.outline);
        EXPECT_EQ(o.fill_cbps, c.fill);
        EXPECT_EQ(o.fill_paths, c.fill);
    }
}
