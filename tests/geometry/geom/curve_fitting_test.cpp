/*
 * Tests for geom::CurveFitting, driven by a stub contour algorithm that skips reconstruction from
 * the point cloud and returns hand-built curves over a fixed vertex list. Polygon helpers append
 * each outline to one shared vertex list and build its edge path with offset indices. The stub is
 * then wrapped in geom::Algos, and the initial parameters turn off the source image so that no
 * bitmap is needed. Each test builds a CurveFitting once and calls fit with Params, and optionally
 * a Quality record and intermediate steps. It then checks the resulting cubic Bezier paths, the
 * counters and the log lines written by the constructor.
 */
#include "geometry/geom/curve_fitting.h"

#include "tests/support/log_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

using I = unsigned;
using V = shapes::Vect2d<double>;
using Cloud = shapes::PointCloud<V>;
using Mesh = shapes::DelaunayDualMesh2d<double, I>;
using Cbp = shapes::CubicBezierPath<V>;
using Params = geom::CurveFittingParameters<double>;
using Quality = geom::CurveFittingQuality<double>;

using test::LogRecorder;

// ---------------------------------------------------------------------------------------------
// A contour algorithm that returns prepared curves, to drive the fit on hand-made outlines.
// ---------------------------------------------------------------------------------------------

class PreparedContour final : public crust::Interface<double>
{
public:
    // color_based defaults to true; ConstructionReports passes false to get the incompatibility
    // message when an image is supplied.
    PreparedContour(std::vector<V> vertices, stdutils::NestedSet<crust::Output<double, I>::Curve> curves, bool color_based = true)
        : m_vertices(std::move(vertices)), m_curves(std::move(curves)), m_color_based(color_based)
    {}
    unsigned id() const override { return 99; }
    bool support_skeleton() const override { return true; }
    bool color_based() const override { return m_color_based; }
    // Both arguments are ignored, because run builds its own mesh from the stored vertices.
    void setup(delaunay::Interface<double, unsigned>*, crust::FaceColorFn<double>) override {}
    // The cloud and the intermediate steps are ignored: every call returns the same mesh and
    // curves, so repeated fits see identical input.
    crust::Output<double, I> run(const Cloud&, crust::IntermediateSteps<double, I>*) const override
    {
        crust::Output<double, I> out;
        shapes::Triangles<V, I> tri;
        tri.vertices = m_vertices;
        // A single face over the first three vertices; all of m_vertices go into the triangle set,
        // and the curves refer to them by index.
        tri.faces = {{0, 1, 2}};
        out.geometry = Mesh(tri);
        // The curves are returned with their nesting as given, so a test can set ends to build
        // groups.
        out.curves = m_curves;
        return out;
    }

private:
    std::vector<V> m_vertices;
    stdutils::NestedSet<crust::Output<double, I>::Curve> m_curves;
    bool m_color_based;
};

/// Appends the polygon's vertices and returns the curve through them.
crust::Output<double, I>::Curve polygon_curve(std::vector<V>& vertices, const std::vector<V>& polygon, bool closed)
{
    crust::Output<double, I>::Curve curve;
    curve.path.closed = closed;
    // Offset of this polygon in the shared list; for example, after a 3-vertex open curve and a
    // 7-gon, the next polygon starts at 10.
    const I base = static_cast<I>(vertices.size());
    vertices.insert(vertices.end(), polygon.begin(), polygon.end());
    const I n = static_cast<I>(polygon.size());
    // A closed curve gets n edges, the last wrapping through (k + 1) % n back to base; an open one
    // gets n - 1 edges. The third field is the edge's position k along the curve.
    for (I k = 0; k < (closed ? n : n - 1); k++) { curve.path.elts.push_back({{base + k, base + (k + 1) % n, k}, false}); }
    return curve;
}

// Vertices run counter-clockwise from angle 0, so vertex 0 is (centre.x + radius, centre.y).
std::vector<V> regular_polygon(int n, double radius, V centre = V(0, 0))
{
    std::vector<V> v;
    for (int k = 0; k < n; k++) {
        const double a = 2 * std::numbers::pi * k / n;
        v.emplace_back(centre.x + radius * std::cos(a), centre.y + radius * std::sin(a));
    }
    return v;
}

// The Algos takes ownership of the stub through a unique_ptr, so it is returned by move.
geom::Algos<double, I> prepared(std::vector<V> vertices, stdutils::NestedSet<crust::Output<double, I>::Curve> curves, bool color_based = true)
{
    geom::Algos<double, I> algos;
    algos.contour = std::make_unique<PreparedContour>(std::move(vertices), std::move(curves), color_based);
    return algos;
}

/// The prepared contour of one closed polygon.
geom::Algos<double, I> one_closed_polygon(const std::vector<V>& polygon)
{
    std::vector<V> vertices;
    stdutils::NestedSet<crust::Output<double, I>::Curve> curves;
    curves.push_back(polygon_curve(vertices, polygon, true));
    return prepared(std::move(vertices), std::move(curves));
}

// With the source image colour left on and no image given, the constructor logs the missing-image
// message seen in ConstructionReports; turning it off lets every other test pass a null image.
geom::CurveFittingInitialParameters<double> without_image()
{
    geom::CurveFittingInitialParameters<double> init;
    init.use_source_image_color = false;
    init.add_border_vertices = false;
    return init;
}

// Three points, because a one-point cloud gives a null fitting whose fit returns an empty result;
// the stub never reads the cloud itself.
const Cloud some_cloud{{V(0, 0), V(1, 0), V(0, 1)}};

TEST(CurveFitting, ConstructionReports)
{
    // The default algos with a null image drive the first two reports.
    const auto algos = geom::get_geometry_algos_for_curve_fitting(nullptr);
    {
        LogRecorder log;
        // A one-point cloud logs at level 2, and fit returns nothing even though the resolution
        // length is set.
        geom::CurveFitting<double> cf(Cloud{{V(1, 2)}}, algos, nullptr, {}, &log.fn);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0], std::make_pair(2, std::string("Null curve fitting on a point cloud of size 1")));
        Params p;
        p.resolution_length = 1;
        EXPECT_TRUE(cf.fit(p, nullptr, nullptr).empty());
    }
    {
        LogRecorder log;
        geom::CurveFitting<double> cf(some_cloud, algos, nullptr, {}, &log.fn);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0], std::make_pair(1, std::string("A source image required by the curve fitting algorithm but not provided")));
    }
    {
        LogRecorder log;
        // A 4x4 component image is present but the stub is not colour based, so the image colour
        // cannot be used.
        const bitmap::ImageBundle<double, bitmap::Component> image(bitmap::Component(4, 4, 1.0f), {}, nullptr);
        const auto not_color = prepared({V(0, 0), V(1, 0), V(0, 1)}, {}, false);
        geom::CurveFitting<double> cf(some_cloud, not_color, &image, {}, &log.fn);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0], std::make_pair(1, std::string("The contour algorithm is incompatible with use_source_image_color=true")));
    }
    // hbwrt is clamped to [0, 1] with one level-2 log line; NaN fails both comparisons and ends up
    // at 0.
    for (const auto& [hbwrt, text] : {std::make_pair(1.5, "Clamped hbwrt to 1"), std::make_pair(-0.5, "Clamped hbwrt to 0"),
                                      std::make_pair(std::numeric_limits<double>::quiet_NaN(), "Clamped hbwrt to 0")}) {
        LogRecorder log;
        auto init = without_image();
        init.hbwrt = hbwrt;
        geom::CurveFitting<double> cf(some_cloud, prepared({V(0, 0), V(1, 0), V(0, 1)}, {}), nullptr, init, &log.fn);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0], std::make_pair(2, std::string(text)));
    }
}

TEST(CurveFitting, DerivedSpacingAndWindow)
{
    struct Case
    {
        bool adaptive;
        double r;
        int spacing;
        unsigned window;
    };
    // The expected spacing is ceil(2 r) when adaptive, with 4 used when that is below 5, and 4
    // when not adaptive or NaN. The expected window is round(0.75 r), at least 1 and held at 10
    // for r = 100 (75).
    const Case cases[] = {
        {true, 10.0, 20, 8},   // 0.75 x 10 = 7.5 rounds to 8
        {true, 100.0, 200, 10},
        {true, 1.0, 4, 1},     // 2 is below 5: 4
        {true, 2.4, 5, 2},     // ceil(4.8) = 5; 1.8 rounds to 2
        {true, 0.5, 4, 1},     // 0.375 rounds to 0: 1
        {false, 10.0, 4, 8},
        {true, std::numeric_limits<double>::quiet_NaN(), 4, 1},
    };
    for (const auto& c : cases) {
        // The adaptive flag only changes the spacing: at r = 10 the window is 8 either way.
        EXPECT_EQ(geom::details::compute_min_cp_spacing(c.adaptive, 2.0f, c.r), c.spacing) << c.r;
        EXPECT_EQ(geom::details::compute_tangent_half_window(1.5f, c.r), c.window) << c.r;
    }
}

TEST(MergeCbps, JoinsEndToEnd)
{
    const V a(0, 0), b(3, 0), c(3, 3);
    const Cbp ab{false, {a, V(1, 0), V(2, 0), b}};
    const Cbp bc{false, {b, V(3, 1), V(3, 2), c}};
    const Cbp ca{false, {c, V(2, 2), V(1, 1), a}};
    const std::vector<Cbp> loop{ab, bc, ca};
    // ca ends where ab starts, so the merge is closed. It holds 3 points per segment (9), with
    // each shared endpoint kept once and the closing point not repeated.
    const Cbp closed = shapes::merge_cbps(loop.begin(), loop.end());
    EXPECT_TRUE(closed.closed);
    EXPECT_EQ(closed.control_points.size(), 9u);
    EXPECT_EQ(closed.control_points.front(), a);

    const std::vector<Cbp> two{ab, bc};
    // An open merge keeps its final endpoint: 4 + 3 = 7 points, ending at c.
    const Cbp open = shapes::merge_cbps(two.begin(), two.end());
    EXPECT_FALSE(open.closed);
    EXPECT_EQ(open.control_points.size(), 7u);
    EXPECT_EQ(open.control_points.back(), c);

    const std::vector<Cbp> none;
    // An empty range gives a closed path with no points.
    EXPECT_TRUE(shapes::merge_cbps(none.begin(), none.end()).closed);
    // A one-point piece and an empty piece also give a closed, empty path.
    const std::vector<Cbp> points{Cbp{false, {a}}, Cbp{}};
    const Cbp single = shapes::merge_cbps(points.begin(), points.end());
    EXPECT_TRUE(single.closed);
    EXPECT_TRUE(single.control_points.empty());
}

TEST(CurveFitting, SkippedCurvesAndNesting)
{
    // Curve 0: open. Curve 1: closed, 7 vertices (too short for a spacing of 4). Curve 2: a
    // closed 12-gon nested in curve 1: it moves up to the root.
    std::vector<V> vertices;
    stdutils::NestedSet<crust::Output<double, I>::Curve> curves;
    curves.push_back(polygon_curve(vertices, {V(100, 0), V(101, 0), V(102, 1)}, false));
    curves.push_back(polygon_curve(vertices, regular_polygon(7, 30.0), true));
    curves.push_back(polygon_curve(vertices, regular_polygon(12, 10.0), true));
    curves.ends = {1, 3, 3};
    // A resolution length of 100 with fixed spacing gives a minimum spacing of 4, so the 7-gon is
    // too short while the 12-gon fits with control points at 0 and 6.
    geom::CurveFitting<double> cf(some_cloud, prepared(vertices, curves), nullptr, without_image(), nullptr);

    Params p;
    p.resolution_length = 100.0;
    p.adaptive_spacing = false;
    Quality q;
    geom::CurveFittingIntermediateSteps<double, I> steps;
    const auto result = cf.fit(p, &q, &steps);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result.ends, (std::vector<std::size_t>{1}));
    EXPECT_TRUE(result.elements[0].closed);
    EXPECT_EQ(result.elements[0].control_points.size(), 6u);  // two segments between 0 and 6
    // The 12-gon's vertices start at 3 + 7 = 10, so its control points at positions 0 and 6 are
    // vertices 10 and 16. The second one opens the second segment, at point index 3.
    EXPECT_EQ(result.elements[0].control_points[0], vertices[10]);
    EXPECT_EQ(result.elements[0].control_points[3], vertices[16]);

    EXPECT_EQ(q.skipped_curves.count(geom::SkippedCurve::IsOpen), 1u);
    EXPECT_EQ(q.skipped_curves.count(geom::SkippedCurve::TooShort), 1u);
    EXPECT_EQ(q.skipped_curves.total, 2u);
    EXPECT_EQ(q.nb_groups, 1u);
    EXPECT_EQ(q.nb_curves, 1u);
    EXPECT_EQ(q.nb_vertices, 12u);
    EXPECT_EQ(q.nb_segments, 2u);
    EXPECT_EQ(q.min_cp_spacing, 4);
    // The path counts include skipped curves: the 7-gon and the 12-gon are closed, and curve 0 is
    // open.
    EXPECT_EQ(q.nb_closed_paths, 2u);
    EXPECT_EQ(q.nb_open_paths, 1u);
    // One RMSE sample per fitted segment.
    EXPECT_EQ(q.rmse.count(), 2u);
    EXPECT_EQ(q.bezier_types.total, 2u);
    EXPECT_EQ(q.rmse_histogram.total, 2u);
    ASSERT_EQ(steps.curves.size(), 1u);
    EXPECT_EQ(steps.curves[0].control_points.size(), 2u);
    // The first control point is kind 0 and the second, placed at the middle, is kind 2.
    EXPECT_EQ(steps.curves[0].control_points[0].kind, 0);
    EXPECT_EQ(steps.curves[0].control_points[1].kind, 2);
    EXPECT_EQ(steps.curves[0].nb_passes.count(), 2u);

    std::ostringstream names;
    // SkippedCurve streams its enumerator name.
    names << geom::SkippedCurve::IsOpen << ' ' << geom::SkippedCurve::TooShort << ' ' << geom::SkippedCurve::TooFewCPs;
    EXPECT_EQ(names.str(), "IsOpen TooShort TooFewCPs");
}

// Many curves of very different sizes, some skipped, are fitted on several threads: the result,
// the quality record and the intermediate steps come in curve order, as a sequential walk
// would give them, and the first failing curve in that order decides the exception.
TEST(CurveFitting, CurvesAreAssembledInCurveOrder)
{
    std::vector<V> vertices;
    stdutils::NestedSet<crust::Output<double, I>::Curve> curves;
    std::vector<I> first_vertex;  // of each curve expected in the result
    for (int k = 0; k < 60; k++) {
        const I base = static_cast<I>(vertices.size());
        // k % 7 == 3 holds for 9 of the 60 values of k, so 51 curves are expected in the result.
        if (k % 7 == 3) {
            // Centres 50 apart and radii of at most 20 keep the curves disjoint.
            curves.push_back(polygon_curve(vertices, regular_polygon(5, 3.0, V(k * 50.0, 0)), true));  // too short
            continue;
        }
        // Sizes from 12 to 300 vertices, wobbly so that sections split a varying number of times.
        std::vector<V> polygon = regular_polygon(12 + (k * 37) % 289, 20.0, V(k * 50.0, 0));
        // The y offset sin(0.7 i (k % 5 + 1)) gives each curve one of five wobble frequencies.
        for (std::size_t i = 0; i < polygon.size(); i++) { polygon[i] = polygon[i] + V(0, std::sin(0.7 * double(i * (k % 5 + 1)))); }
        curves.push_back(polygon_curve(vertices, polygon, true));
        first_vertex.push_back(base);
    }
    geom::CurveFitting<double> cf(some_cloud, prepared(vertices, curves), nullptr, without_image(), nullptr);
    Params p;
    // Fixed spacing at this resolution is 4, so each 5-gon is skipped as too short.
    p.resolution_length = 0.5;
    p.adaptive_spacing = false;
    Quality q;
    geom::CurveFittingIntermediateSteps<double, I> steps;
    const auto result = cf.fit(p, &q, &steps);

    ASSERT_EQ(result.size(), first_vertex.size());
    ASSERT_EQ(steps.curves.size(), first_vertex.size());
    Quality expected;
    // Each curve's own quality is summed in result order to rebuild the total that a sequential
    // walk would give.
    for (std::size_t k = 0; k < result.size(); k++) {
        EXPECT_EQ(result.elements[k].control_points.front(), vertices[first_vertex[k]]) << "element " << k;
        EXPECT_EQ(steps.curves[k].control_points.front().position, vertices[first_vertex[k]]) << "curve record " << k;
        expected.accumulate(steps.curves[k].quality);
    }
    // Floating-point sums in curve order, to the last bit.
    EXPECT_EQ(q.rmse.sum, expected.rmse.sum);
    EXPECT_EQ(q.rmse.sum_of_squares, expected.rmse.sum_of_squares);
    EXPECT_EQ(q.nb_splits, expected.nb_splits);
    EXPECT_GT(q.nb_splits, 0u);
    EXPECT_EQ(q.nb_segments, expected.nb_segments);
    EXPECT_EQ(q.skipped_curves.count(geom::SkippedCurve::TooShort), 60u - first_vertex.size());

    // Run after run, the same bytes.
    const auto again = cf.fit(p, nullptr, nullptr);
    ASSERT_EQ(again.size(), result.size());
    for (std::size_t k = 0; k < result.size(); k++) { EXPECT_EQ(again.elements[k].control_points, result.elements[k].control_points); }

    // Every curve fails without a resolution length; the sequential walk stops at the first.
    geom::CurveFittingIntermediateSteps<double, I> failed_steps;
    EXPECT_THROW(cf.fit(Params{}, nullptr, &failed_steps), std::invalid_argument);
    // Only the first curve's record is kept before the exception; no later curve adds one.
    EXPECT_EQ(failed_steps.curves.size(), 1u);
}

TEST(CurveFitting, FailedSectionsAreSplitAtTheirMiddle)
{
    // A 24-gon with control points at 0 and 12. A tiny resolution length fails every section:
    // both halves (12 positions apart) are split at 6 and 18, whose sections (6 apart) are
    // accepted as unresolved. A large one accepts both halves at once.
    geom::CurveFitting<double> cf(some_cloud, one_closed_polygon(regular_polygon(24, 10.0)), nullptr, without_image(), nullptr);
    struct Case
    {
        double resolution_length;
        std::size_t splits, unresolved, segments;
    };
    // At 0.001, two splits give four sections, all unresolved. At 100, the two initial halves pass
    // and no split happens.
    for (const Case c : {Case{0.001, 2, 4, 4}, Case{100.0, 0, 0, 2}}) {
        Params p;
        p.resolution_length = c.resolution_length;
        p.adaptive_spacing = false;
        Quality q;
        const auto result = cf.fit(p, &q, nullptr);
        ASSERT_EQ(result.size(), 1u);
        EXPECT_TRUE(result.elements[0].closed);
        EXPECT_EQ(q.nb_splits, c.splits) << c.resolution_length;
        EXPECT_EQ(q.nb_unresolved_sections, c.unresolved) << c.resolution_length;
        EXPECT_EQ(q.nb_segments, c.segments) << c.resolution_length;
        // A closed path stores 3 points per segment, its start point being shared with the
        // previous segment's end.
        EXPECT_EQ(result.elements[0].control_points.size(), 3 * c.segments);
    }
}

TEST(CurveFitting, CornersAndStraightRuns)
{
    // A square of side 10 with 10 vertices per side, starting at a corner. The control points
    // 0 and 20 are split at 10 and 30: every side becomes a straight segment between corners.
    std::vector<V> square;
    // Each side stops one step before its end corner, so the 40 vertices hold no duplicates and
    // the corners sit at positions 0, 10, 20 and 30.
    for (int k = 0; k < 10; k++) { square.emplace_back(k, 0); }
    for (int k = 0; k < 10; k++) { square.emplace_back(10, k); }
    for (int k = 0; k < 10; k++) { square.emplace_back(10 - k, 10); }
    for (int k = 0; k < 10; k++) { square.emplace_back(0, 10 - k); }
    geom::CurveFitting<double> cf(some_cloud, one_closed_polygon(square), nullptr, without_image(), nullptr);

    Params p;
    p.resolution_length = 1.0;
    p.adaptive_spacing = false;
    // With corners enabled, every side is a straight segment whose inner control points lie at the
    // thirds of the chord between the corners.
    p.enable_corners = true;
    Quality q;
    geom::CurveFittingIntermediateSteps<double, I> steps;
    const auto result = cf.fit(p, &q, &steps);
    ASSERT_EQ(result.size(), 1u);
    const Cbp& path = result.elements[0];
    EXPECT_TRUE(path.closed);
    ASSERT_EQ(path.control_points.size(), 12u);
    const std::vector<V> corners{V(0, 0), V(10, 0), V(10, 10), V(0, 10)};
    for (std::size_t k = 0; k < 4; k++) {
        const V a = corners[k];
        const V b = corners[(k + 1) % 4];
        EXPECT_EQ(path.control_points[3 * k], a);
        EXPECT_EQ(path.control_points[3 * k + 1], a + (b - a) * (1.0 / 3.0));
        EXPECT_EQ(path.control_points[3 * k + 2], a + (b - a) * (2.0 / 3.0));
    }
    EXPECT_EQ(q.nb_straight_segments, 4u);
    EXPECT_EQ(q.nb_corners, 4u);
    EXPECT_EQ(q.nb_splits, 2u);
    ASSERT_EQ(steps.curves.size(), 1u);
    for (const auto& cp : steps.curves[0].control_points) {
        EXPECT_TRUE(cp.is_corner);
        // Corner tangents are unit vectors.
        EXPECT_EQ(cp.tangent_in.norm(), 1.0);
    }
    // At the corner (10, 0) the incoming tangent runs along the bottom side and the outgoing one
    // up the right side.
    EXPECT_EQ(steps.curves[0].control_points[1].tangent_in, V(1, 0));
    EXPECT_EQ(steps.curves[0].control_points[1].tangent_out, V(0, 1));
}

TEST(CurveFitting, NeighbouringSegmentsMerge)
{
    // A 96-gon of radius 20 with two bumps, at 42 and 54, and optionally a zigzag of +-0.1 on
    // its radius. The walk splits both halves around the bumps: control points 0 24 36 48 60 72.
    // The merge pass joins 60-72-0 and 0-24-36 (around the walk's first control point, whose
    // quarters are smooth) where one cubic fits as well as the two; on the exact polygon the
    // two fit it better than one by more than 10 %, which only the loose merges accept. The
    // merged path stays within the largest error threshold of every vertex.
    struct Case
    {
        double zigzag;
        int mode;  // 0: no merge pass, 1: default merges, 2: loose merges
        std::size_t segments, merges;
        std::vector<unsigned> control_points;
    };
    const std::vector<unsigned> walk{0, 24, 36, 48, 60, 72}, merged{0, 36, 48, 60};
    for (const Case& c : {Case{0.1, 0, 6, 0, walk}, Case{0.1, 1, 4, 2, merged}, Case{0.0, 1, 6, 0, walk}, Case{0.0, 2, 4, 2, merged}}) {
        SCOPED_TRACE(::testing::Message() << "zigzag " << c.zigzag << ", mode " << c.mode);
        std::vector<V> polygon = regular_polygon(96, 20.0);
        // Odd vertices are pushed out and even ones pulled in; a factor of 1 ± zigzag / 20 on
        // radius 20 moves each by exactly zigzag.
        for (int i = 0; i < 96; i++) { polygon[i] = polygon[i] * (1 + c.zigzag / 20 * (i % 2 ? 1 : -1)); }
        for (int b : {42, 54}) {
            // Each bump moves its vertex out by 10 % (radius 22) and the two vertices on each side
            // by 5 % (radius 21), covering indices 40 to 44 and 52 to 56.
            for (int i = b - 2; i <= b + 2; i++) { polygon[i] = polygon[i] * (i == b ? 1.1 : 1.05); }
        }
        geom::CurveFitting<double> cf(some_cloud, one_closed_polygon(polygon), nullptr, without_image(), nullptr);
        Params p;
        p.resolution_length = 1.0;
        p.adaptive_spacing = false;
        // A merge tolerance of 0 disables the merge pass.
        if (c.mode == 0) { p.merge_tolerance = 0.0; }
        if (c.mode == 2) { geom::set_loose_merges(p, true); }
        Quality q;
        geom::CurveFittingIntermediateSteps<double, I> steps;
        const auto result = cf.fit(p, &q, &steps);
        ASSERT_EQ(result.size(), 1u);
        const Cbp& path = result.elements[0];
        EXPECT_TRUE(path.closed);
        EXPECT_EQ(q.nb_segments, c.segments);
        EXPECT_EQ(q.nb_merges, c.merges);
        // Merging follows the walk, so the split count is 4 in every mode.
        EXPECT_EQ(q.nb_splits, 4u);
        ASSERT_EQ(steps.curves.size(), 1u);
        std::vector<unsigned> indices;
        for (const auto& cp : steps.curves[0].control_points) { indices.push_back(cp.index.index); }
        EXPECT_EQ(indices, c.control_points);
        ASSERT_EQ(path.control_points.size(), 3 * c.segments);
        for (std::size_t k = 0; k < c.segments; k++) {
            // Each segment starts at its control point's vertex.
            EXPECT_EQ(path.control_points[3 * k], polygon[c.control_points[k]]);
        }
        // Brute-force distance from each polygon vertex to the fitted path. Each cubic is sampled
        // at 401 values of t in Bernstein form, and the last segment's end wraps to point 0
        // through the modulo.
        double worst = 0.0;
        for (const V& v : polygon) {
            double nearest = std::numeric_limits<double>::infinity();
            for (std::size_t k = 0; k < c.segments; k++) {
                const std::array<V, 4> cp{path.control_points[3 * k], path.control_points[3 * k + 1], path.control_points[3 * k + 2],
                                          path.control_points[(3 * k + 3) % path.control_points.size()]};
                for (int s = 0; s <= 400; s++) {
                    const double t = s / 400.0, u = 1 - t;
                    const V point = cp[0] * (u * u * u) + cp[1] * (3 * u * u * t) + cp[2] * (3 * u * t * t) + cp[3] * (t * t * t);
                    nearest = std::min(nearest, (point - v).norm());
                }
            }
            worst = std::max(worst, nearest);
        }
        // The bound is the largest error threshold scaled by the resolution length.
        EXPECT_LT(worst, p.max_error_threshold * p.resolution_length);
    }
}

TEST(CurveFitting, ResolutionLengthMustBeSet)
{
    geom::CurveFitting<double> cf(some_cloud, one_closed_polygon(regular_polygon(24, 10.0)), nullptr, without_image(), nullptr);
    // A default Params leaves the resolution length at 0, which fit rejects with
    // std::invalid_argument.
    Params p;  // resolution_length 0
    EXPECT_THROW(cf.fit(p, nullptr, nullptr), std::invalid_argument);
}

}  // namespace
