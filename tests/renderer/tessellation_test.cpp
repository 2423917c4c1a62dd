// Shape tessellation without OpenGL: thick contours, buffer writers, canvas conversion and the
// two draw lists (rebuild and reuse).
#include "renderer/tessellation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace renderer;
using V = shapes::Vect2d<double>;
using Path = shapes::PointPath<V>;
using Shape = shapes::AllShapes<double>;
using buffers::Range;

std::size_t count_calls(const DrawList& list, DrawCmd cmd)
{
    std::size_t n = 0;
    for (const auto& c : list.draw_calls) { n += c.cmd == cmd ? 1 : 0; }
    return n;
}

std::size_t nb_indices(const DrawList& list, DrawCmd cmd)
{
    std::size_t n = 0;
    for (const auto& c : list.draw_calls) { n += c.cmd == cmd ? c.index_range[1] - c.index_range[0] : 0; }
    return n;
}

const Path square_ccw{true, {V(0, 0), V(10, 0), V(10, 10), V(0, 10)}};

TEST(PathThickness, SegmentsSidesAndBevels)
{
    // Two-vertex open path: one segment, offsets of half the width along the left normal.
    const auto t = path_with_thickness(Path{false, {V(0, 0), V(4, 0)}}, 2.0, LineJoin::Bevel);
    ASSERT_EQ(t.side_a.size(), 2u);
    EXPECT_EQ(t.side_a[0], V(0, 1));
    EXPECT_EQ(t.side_a[1], V(4, 1));
    EXPECT_EQ(t.side_b[1], V(4, -1));
    EXPECT_EQ(t.bevel_dirs, (std::vector<BevelDir>{0, 0}));
    buffers::IndexBuffer indices;
    Range cursor, range;
    buffers::write_indices_for_contour_thickness(indices, t, cursor, range);
    EXPECT_EQ(range.count, 6u);  // one quad
    EXPECT_EQ(cursor.count, 4u);
    Range path_cursor, t_cursor, bevels;
    buffers::write_indices_for_contour_bevel_triangles(indices, t, 2, path_cursor, t_cursor, bevels);
    EXPECT_EQ(bevels.count, 0u);

    // Closed square: 4 quads, 4 bevels of one sign; the opposite orientation flips the sign.
    struct Case
    {
        Path path;
        BevelDir sign;
    };
    Path square_cw = square_ccw;
    std::reverse(square_cw.vertices.begin(), square_cw.vertices.end());
    for (const auto& c : {Case{square_ccw, -1}, Case{square_cw, 1}})
    {
        const auto sq = path_with_thickness(c.path, 1.0, LineJoin::Bevel);
        EXPECT_EQ(sq.side_a.size(), 8u);
        EXPECT_EQ(sq.bevel_dirs, std::vector<BevelDir>(4, c.sign));
        buffers::IndexBuffer buf;
        Range cur, quads, pc, tc, bev;
        buffers::write_indices_for_contour_thickness(buf, sq, cur, quads);
        buffers::write_indices_for_contour_bevel_triangles(buf, sq, 4, pc, tc, bev);
        EXPECT_EQ(quads.count, 24u);
        EXPECT_EQ(bev.count, 12u);
        // Each bevel joins the end of the incoming segment to the start of the outgoing one
        // around the path vertex (path vertices 0..3 come first in this buffer's numbering).
        const std::size_t path_vertex = buf[24 + 1];
        EXPECT_EQ(path_vertex, 0u);
    }
    // Plain and Hairline joins give the same quads and no bevel.
    for (LineJoin join : {LineJoin::Plain, LineJoin::Hairline})
    {
        EXPECT_EQ(path_with_thickness(square_ccw, 1.0, join).bevel_dirs, std::vector<BevelDir>(4, 0));
    }
    // A degenerate segment keeps an unscaled (zero) offset instead of dividing by zero.
    const auto zero = path_with_thickness(Path{false, {V(1, 1), V(1, 1)}}, 2.0, LineJoin::Plain);
    EXPECT_EQ(zero.side_a[0], V(1, 1));
}

TEST(BufferWriters, IndexCountsOfKnownShapes)
{
    struct Case
    {
        const char* name;
        Path path;
        std::size_t lines;
        std::size_t fill;
    };
    const Case cases[] = {
        {"open 1", Path{false, {V(0, 0)}}, 0, 0},
        {"open 3", Path{false, {V(0, 0), V(1, 0), V(1, 1)}}, 4, 0},
        {"closed 1", Path{true, {V(0, 0)}}, 0, 0},
        {"closed 2", Path{true, {V(0, 0), V(1, 0)}}, 4, 0},
        {"closed 3", Path{true, {V(0, 0), V(1, 0), V(1, 1)}}, 6, 9},
        {"closed 4", square_ccw, 8, 12},
    };
    for (const auto& c : cases)
    {
        buffers::IndexBuffer buf;
        Range cursor{5, 2}, lines, fill;  // the shape's first vertex is 7
        buffers::write_indices_for_lines(buf, c.path, cursor, lines);
        EXPECT_EQ(lines.count, c.lines) << c.name;
        EXPECT_EQ(cursor.count, 2 + c.path.vertices.size()) << c.name;
        if (c.lines > 0) { EXPECT_EQ(buf[0], 7u) << c.name; }
        Range cursor2{5, 2};
        buffers::write_indices_for_evenodd_fill(buf, c.path, cursor2, fill);
        EXPECT_EQ(fill.count, c.fill) << c.name;
    }
    // Square fan: (0, i, i + 1 mod 4) from the shape's first vertex.
    buffers::IndexBuffer fan;
    Range cursor, fill;
    buffers::write_indices_for_evenodd_fill(fan, square_ccw, cursor, fill);
    EXPECT_EQ(fan.vector(), (std::vector<unsigned>{0, 0, 1, 0, 1, 2, 0, 2, 3, 0, 3, 0}));

    // Meshes and edge sets.
    const shapes::Triangles<V, unsigned> mesh{{V(0, 0), V(1, 0), V(0, 1), V(1, 1)}, {{0, 1, 2}, {1, 3, 2}}};
    buffers::IndexBuffer buf;
    Range c1, faces, c2, sides;
    buffers::write_indices_for_faces(buf, mesh, c1, faces);
    buffers::write_indices_for_lines(buf, mesh, c2, sides);
    EXPECT_EQ(faces.count, 6u);
    EXPECT_EQ(sides.count, 12u);
    // Edges and faces that point past the vertex list are not drawn (the GPU would read
    // another shape's vertices, or past the buffer).
    const shapes::Triangles<V, unsigned> broken{{V(0, 0), V(1, 0), V(0, 1)}, {{0, 1, 2}, {0, 1, 3}}};
    Range c5, broken_faces;
    buffers::IndexBuffer scratch;
    buffers::write_indices_for_faces(scratch, broken, c5, broken_faces);
    EXPECT_EQ(broken_faces.count, 3u);
    const shapes::Edges<V, unsigned> edges{{V(0, 0), V(1, 0), V(2, 0)}, {{0, 2}, {1, 3}}};
    Range c3, lines;
    buffers::write_indices_for_lines(buf, edges, c3, lines);
    EXPECT_EQ(lines.count, 2u);
    EXPECT_EQ(buf[buf.size() - 1], 2u);
    EXPECT_EQ(edges_with_thickness(edges, 1.0).side_a.size(), 2u);

    // A locked buffer is walked over: counts, no data, and the pass end checks the size.
    buf.lock();
    Range c4{0, 0}, again{0, 0};
    buffers::write_indices_for_faces(buf, mesh, c4, again);
    EXPECT_EQ(again.count, 6u);
    EXPECT_NO_THROW(buffers::end_pass(buf, again));
    Range too_far{buf.size() - 1, 2};
    try
    {
        buffers::end_pass(buf, too_far);
        ADD_FAILURE() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "buffer size exceeded");
    }
}

/// Whether p lies inside the triangle (a, b, c), for points never on a side.
bool in_triangle(const V& p, const V& a, const V& b, const V& c)
{
    const auto side = [](const V& u, const V& v, const V& w) { return (v.x - u.x) * (w.y - u.y) - (v.y - u.y) * (w.x - u.x); };
    const double d1 = side(a, b, p), d2 = side(b, c, p), d3 = side(c, a, p);
    return (d1 > 0 && d2 > 0 && d3 > 0) || (d1 < 0 && d2 < 0 && d3 < 0);
}

/// The even-odd rule by ray crossing.
bool in_polygon(const V& p, const std::vector<V>& poly)
{
    bool inside = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
    {
        if ((poly[i].y > p.y) != (poly[j].y > p.y)
            && p.x < (poly[j].x - poly[i].x) * (p.y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x)
        {
            inside = !inside;
        }
    }
    return inside;
}

TEST(BufferWriters, EvenOddFillCoversThePolygonOddTimes)
{
    // Long closed paths are filled by a hierarchy of short fans: every point must be covered an
    // odd number of times exactly inside the polygon (even-odd rule), as with one plain fan.
    struct Case
    {
        const char* name;
        std::size_t n;
        double wobble;  // radial wobble: a star-like, self-intersecting outline when large
        std::size_t indices;
    };
    const Case cases[] = {
        {"16 vertices, plain fan", 16, 0.2, 48},
        {"17 vertices", 17, 0.2, 3 * (17 - 2) + 0},
        {"wavy circle, 1000 vertices", 1000, 0.2, 3 * (1000 - 63) + 3 * (63 - 4) + 3 * 4},
        {"self-intersecting, 4099 vertices", 4099, 3.0, 0},
    };
    for (const Case& c : cases)
    {
        std::vector<V> poly;
        for (std::size_t i = 0; i < c.n; i++)
        {
            const double t = 2 * M_PI * double(i) / double(c.n);
            const double r = 40.0 * (1.0 + c.wobble * std::sin(37.0 * t));
            poly.emplace_back(r * std::cos(t), r * std::sin(t));
        }
        buffers::IndexBuffer buf;
        Range cursor, fill;
        buffers::write_indices_for_evenodd_fill(buf, Path{true, poly}, cursor, fill);
        ASSERT_EQ(buf.size(), fill.count) << c.name;
        if (c.indices > 0) { EXPECT_EQ(fill.count, c.indices) << c.name; }
        for (std::size_t k = 0; k < buf.size(); k++) { ASSERT_LT(buf[k], c.n) << c.name; }
        // Sample points on an irrational grid, so that none lies on a side.
        std::size_t mismatches = 0;
        for (double y = -130.0 + 0.3183; y < 130.0; y += 2.1113)
        {
            for (double x = -130.0 + 0.1415; x < 130.0; x += 1.9271)
            {
                const V p(x, y);
                bool odd = false;
                for (std::size_t k = 0; k + 2 < buf.size(); k += 3)
                {
                    if (in_triangle(p, poly[buf[k]], poly[buf[k + 1]], poly[buf[k + 2]])) { odd = !odd; }
                }
                mismatches += odd != in_polygon(p, poly) ? 1 : 0;
            }
        }
        EXPECT_EQ(mismatches, 0u) << c.name;
    }
}

TEST(CanvasConversion, DegenerateRangesAndCentring)
{
    struct Case
    {
        double x_min, x_max;
        float out_min, out_max;
    };
    const Case cases[] = {
        {5, 3, 0.f, 1.1920929e-7f},              // reversed
        {0.5, 0.5, 0.5f, 0.5f + 1.1920929e-7f},  // zero width near 0
        {10, 10, 10.f, 10.f * 1.0000001f},       // zero width, positive
        {-10, -10, -10.f * 1.0000001f, -10.f},   // zero width, negative
    };
    for (const auto& c : cases)
    {
        Canvas<double> canvas;
        canvas.screen_size = {100, 100};
        canvas.view.x_min = c.x_min;
        canvas.view.x_max = c.x_max;
        canvas.view.y_min = 0;
        canvas.view.y_max = 1;
        const auto f = convert_canvas(canvas);
        EXPECT_FLOAT_EQ(f.view.x_min, c.out_min) << c.x_min;
        EXPECT_FLOAT_EQ(f.view.x_max, c.out_max) << c.x_min;
    }
    // A 100 x 100 box in 200 x 100 pixels: zoom 1, centred horizontally at corner x 50.
    Canvas<double> canvas;
    canvas.screen_origin = {0, 0};
    canvas.screen_size = {200, 100};
    canvas.view.add(0.0, 0.0).add(100.0, 100.0);
    canvas.flip_y = false;
    const auto f = convert_canvas(canvas);
    EXPECT_FLOAT_EQ(f.scale, 1.f);
    EXPECT_FLOAT_EQ(f.screen_offset.x, 50.f);
    EXPECT_FLOAT_EQ(f.screen_offset.y, 0.f);
    EXPECT_FALSE(f.flip_y);
}

/// Commands over shapes owned by the fixture; the canvas maps world = pixels on 200 x 200.
struct BuildFixture : ::testing::Test
{
    std::vector<Shape> shapes;
    std::vector<const Shape*> ptrs;
    std::vector<DrawCommand<double>> commands;
    DrawOptions options;
    Canvas<double> canvas;
    ShapeTessellator tess{1.0};
    DrawList main_list, cbps_list;

    void SetUp() override
    {
        shapes::BoundingBox2d<double> view;
        view.add(0.0, 0.0).add(200.0, 200.0);
        canvas = Canvas<double>::reframe_in_screen_space(view, view, true);
    }
    void set_shapes(std::vector<Shape> s)
    {
        shapes = std::move(s);
        ptrs.clear();
        for (const auto& x : shapes) { ptrs.push_back(&x); }
        commands.assign(1, DrawCommand<double>{});
        commands[0].shapes = stdutils::Span<const Shape* const>(ptrs.data(), ptrs.size());
    }
    void build(bool reuse)
    {
        tess.build_cbps(cbps_list, commands, reuse, convert_canvas(canvas), canvas, options);
        tess.build_main(main_list, commands, reuse, canvas, options);
    }
};

TEST_F(BuildFixture, HairlinesThickContoursAndFills)
{
    set_shapes({Path{square_ccw}, Path{false, {V(0, 0), V(5, 5), V(9, 0)}}});
    options.fill_paths = true;
    build(false);
    // Stroke width 0: hairlines whatever the join; the open path gets no fill.
    EXPECT_EQ(count_calls(main_list, DrawCmd::Lines), 1u);
    EXPECT_EQ(nb_indices(main_list, DrawCmd::Lines), 8u + 4u);
    EXPECT_EQ(count_calls(main_list, DrawCmd::Triangles), 0u);
    ASSERT_EQ(count_calls(main_list, DrawCmd::Triangles_EvenOdd), 1u);
    EXPECT_EQ(nb_indices(main_list, DrawCmd::Triangles_EvenOdd), 12u);
    const auto& fill = main_list.draw_calls[0];
    EXPECT_EQ(fill.screen_box, (std::array<float, 4>{-1.f, 11.f, -1.f, 11.f}));  // rounded outwards, grown by 1
    EXPECT_TRUE(main_list.vertices.is_locked());

    struct Case
    {
        LineJoin join;
        std::size_t lines, triangle_calls, bevel_indices;
    };
    // Width 2: Hairline still draws lines; Plain draws quads; Bevel quads and bevels (square: 4
    // corners; open path: 1 turn).
    for (const Case& c : {Case{LineJoin::Hairline, 1, 0, 0}, Case{LineJoin::Plain, 0, 1, 0}, Case{LineJoin::Bevel, 0, 2, 15}})
    {
        options.path_line_join = c.join;
        commands[0].stroke_width = 2.f;
        build(false);
        EXPECT_EQ(count_calls(main_list, DrawCmd::Lines), c.lines) << static_cast<int>(c.join);
        EXPECT_EQ(count_calls(main_list, DrawCmd::Triangles), c.triangle_calls) << static_cast<int>(c.join);
        if (c.triangle_calls > 0) { EXPECT_EQ(nb_indices(main_list, DrawCmd::Triangles), 6u * (4 + 2) + c.bevel_indices); }
    }
}

TEST_F(BuildFixture, ReuseKeepsGeometryAndRebuildsCalls)
{
    set_shapes({Path{square_ccw}, shapes::PointCloud<V>{{V(1, 1), V(2, 2)}}});
    commands[0].show_points = true;
    build(false);
    const unsigned version = main_list.version;
    const auto nb_vertices = main_list.vertices.size();
    const auto builds = tess.stats().main_geometry_builds;
    ASSERT_EQ(count_calls(main_list, DrawCmd::SquarePoints), 1u);
    EXPECT_EQ(nb_indices(main_list, DrawCmd::SquarePoints), 6u);

    // Options and colours only: same data and version, new calls.
    commands[0].line_color = {0.f, 1.f, 0.f, 1.f};
    commands[0].point_shape = 1;
    options.point_outline = true;
    build(true);
    EXPECT_EQ(main_list.version, version);
    EXPECT_EQ(main_list.vertices.size(), nb_vertices);
    EXPECT_EQ(tess.stats().main_geometry_builds, builds);
    ASSERT_EQ(count_calls(main_list, DrawCmd::RoundPoints), 1u);
    for (const auto& c : main_list.draw_calls)
    {
        if (c.cmd == DrawCmd::Lines) { EXPECT_EQ(c.color, commands[0].line_color); }
        if (c.cmd == DrawCmd::RoundPoints) { EXPECT_EQ(c.outline_size, 1.f); }
    }
    // Reusing over geometry that no longer matches (one more path) is refused.
    set_shapes({Path{square_ccw}, shapes::PointCloud<V>{{V(1, 1), V(2, 2)}}, Path{square_ccw}});
    try
    {
        build(true);
        ADD_FAILURE() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "buffer size exceeded");
    }
}

TEST_F(BuildFixture, BezierPathsGoToTheirOwnListAndThreeDShapesAreIgnored)
{
    // A closed two-segment Bézier "circle" of radius 50 around (100, 100), a closed square and
    // 3D shapes, which produce nothing.
    const double k = 4.0 / 3.0 * 50.0;
    shapes::CubicBezierPath<V> circle{true, {V(50, 100), V(50, 100 - k), V(150, 100 - k), V(150, 100), V(150, 100 + k), V(50, 100 + k)}};
    set_shapes({circle, Path{square_ccw}, shapes::PointPath<shapes::Vect3d<double>>{true, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}},
                shapes::PointCloud<shapes::Vect3d<double>>{{{5, 5, 5}}}});
    options.fill_cbps = true;
    commands[0].show_points = true;
    build(false);
    EXPECT_EQ(count_calls(cbps_list, DrawCmd::Triangles_EvenOdd), 1u);
    EXPECT_EQ(count_calls(cbps_list, DrawCmd::Lines), 1u);
    ASSERT_EQ(count_calls(cbps_list, DrawCmd::SquarePoints), 1u);
    EXPECT_EQ(nb_indices(cbps_list, DrawCmd::SquarePoints), 2u);  // the two nodes
    const auto& stats = tess.stats();
    EXPECT_EQ(stats.nb_cbps, 1u);
    EXPECT_EQ(stats.nb_cbp_nodes, 2u);
    EXPECT_GT(stats.nb_cbp_samples, 16u);  // sampled at 1 pixel on a 100-pixel circle
    // The main list holds the square only: 4 vertices, its 2 x 8 contour points, its hairline.
    EXPECT_EQ(main_list.vertices.size(), 4u + 16u);
    EXPECT_EQ(nb_indices(main_list, DrawCmd::Lines), 8u);
    EXPECT_EQ(stats.nb_point_paths, 1u);

    // draw_cbps false: the Bézier list is empty, the other shapes are still drawn.
    commands[0].draw_cbps = false;
    build(false);
    EXPECT_TRUE(cbps_list.draw_calls.empty());
    EXPECT_EQ(nb_indices(main_list, DrawCmd::Lines), 8u);

    // Zooming in on the circle (a new canvas) samples it more finely; zooming on an empty corner
    // culls it (one point per segment outside the view).
    commands[0].draw_cbps = true;
    build(false);
    const auto coarse = tess.stats().nb_cbp_samples;
    shapes::BoundingBox2d<double> zoomed;
    zoomed.add(50.0, 50.0).add(150.0, 150.0);
    shapes::BoundingBox2d<double> screen;
    screen.add(0.0, 0.0).add(200.0, 200.0);
    canvas = Canvas<double>::reframe_in_screen_space(zoomed, screen, true);
    build(false);
    EXPECT_GT(tess.stats().nb_cbp_samples, coarse);
    shapes::BoundingBox2d<double> corner;
    corner.add(0.0, 0.0).add(20.0, 20.0);
    canvas = Canvas<double>::reframe_in_screen_space(corner, screen, true);
    build(false);
    EXPECT_EQ(tess.stats().nb_cbp_samples, 2u);
}

}  // namespace
