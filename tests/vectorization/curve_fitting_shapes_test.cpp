// Shapes traced through the whole chain as the pipeline runs it: a smoothed segmentation field
// whose level 0.5 is the shape's outline, its boundary point cloud, the mesh, crust and
// domains, and the fit. The checks are what a user sees: one closed path per boundary, the
// right nesting, curves close to the true outline and a sensible number of segments.

#include "geometry/geom/curve_fitting.h"
#include "vectorization/point_cloud.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

using V = shapes::Vect2d<double>;
using Bundle = bitmap::ImageBundle<double, bitmap::Component>;
/// Signed distance-like function of a shape: negative inside, zero on the outline.
using Sdf = std::function<double(V)>;

double length(V v) { return std::hypot(v.x, v.y); }

Sdf circle(V c, double r)
{
    return [=](V p) { return length(p - c) - r; };
}
Sdf ellipse(V c, double a, double b)
{
    // Not a distance, but the zero set is exact; distances use the gradient below.
    return [=](V p) { return (std::hypot((p.x - c.x) / a, (p.y - c.y) / b) - 1.0) * std::min(a, b); };
}
Sdf rounded_box(V c, V half, double radius)
{
    return [=](V p) {
        const V q(std::abs(p.x - c.x) - half.x + radius, std::abs(p.y - c.y) - half.y + radius);
        return length(V(std::max(q.x, 0.0), std::max(q.y, 0.0))) + std::min(std::max(q.x, q.y), 0.0) - radius;
    };
}
Sdf box(V c, V half) { return rounded_box(c, half, 0.0); }
Sdf triangle(V a, V b, V c)
{
    // Exact distance to a counter-clockwise triangle (y down), signed by the edge tests.
    return [=](V p) {
        const V pts[3] = {a, b, c};
        double d = 1e300;
        bool inside = true;
        for (int i = 0; i < 3; i++) {
            const V e = pts[(i + 1) % 3] - pts[i];
            const V w = p - pts[i];
            const double t = std::clamp(dot(w, e) / e.sq_norm(), 0.0, 1.0);
            d = std::min(d, length(w - e * t));
            if (cross(e, w) < 0) { inside = false; }
        }
        return inside ? -d : d;
    };
}
Sdf unite(Sdf a, Sdf b)
{
    return [=](V p) { return std::min(a(p), b(p)); };
}
Sdf subtract(Sdf a, Sdf b)
{
    return [=](V p) { return std::max(a(p), -b(p)); };
}

/// Distance from p to the outline, to first order: |f| / |grad f|.
double outline_distance(const Sdf& f, V p)
{
    const double h = 1e-4;
    const double gx = (f(V(p.x + h, p.y)) - f(V(p.x - h, p.y))) / (2 * h);
    const double gy = (f(V(p.x, p.y + h)) - f(V(p.x, p.y - h))) / (2 * h);
    const double g = std::hypot(gx, gy);
    return g > 1e-9 ? std::abs(f(p)) / g : std::abs(f(p));
}

/// The segmentation field as the pipeline's preprocessing leaves it: the selected colour below
/// 0.5 (inside), the rest above, a smooth ramp across the outline, background level 1.
Bundle rasterise(const Sdf& f, unsigned width, unsigned height)
{
    bitmap::Component plane(width, height, 1.0f);
    for (unsigned y = 0; y < height; y++) {
        for (unsigned x = 0; x < width; x++) {
            const double v = 0.5 + f(V(x, y)) / 3.0;
            plane.pixel(x, y) = static_cast<float>(std::clamp(v, 0.0, 1.0));
        }
    }
    shapes::ImageCoordinates<double, unsigned> coords;
    coords.size = {double(width), double(height)};
    return Bundle(std::move(plane), coords, nullptr);
}

struct Shape
{
    std::string name;
    Sdf sdf;
    unsigned width, height;
    /// The expected nesting: for each root, its number of children (no deeper levels here).
    std::vector<std::size_t> children_per_root;
    std::size_t max_segments_per_path;
};

struct Traced
{
    shapes::PointCloud<V> cloud;
    geom::CurveFitting<double>::Result result;
    geom::CurveFittingQuality<double> quality;
};

Traced trace(const Shape& shape, double resolution_length, bool corners)
{
    Traced t;
    const Bundle bundle = rasterise(shape.sdf, shape.width, shape.height);
    t.cloud = geom::point_cloud_from_image_boundary_sobel_variant<double>(bundle, geom::BoundaryPointCloudParams{});
    const auto algos = geom::get_geometry_algos_for_curve_fitting(nullptr);
    std::vector<std::string> log_lines;
    const stdutils::io::LogFn log = [&](int code, std::string_view msg) { log_lines.push_back(std::to_string(code) + " " + std::string(msg)); };
    geom::CurveFitting<double> cf(t.cloud, algos, &bundle, geom::CurveFittingInitialParameters<double>{}, &log);
    geom::CurveFittingParameters<double> params;
    params.resolution_length = resolution_length;
    params.enable_corners = corners;
    t.result = cf.fit(params, &t.quality, nullptr);
    for (const auto& line : log_lines) { ADD_FAILURE() << shape.name << ": unexpected log line " << line; }
    return t;
}

const std::vector<Shape>& shapes_to_trace()
{
    static const std::vector<Shape> shapes{
        {"circle", circle(V(60, 60), 40), 120, 120, {0}, 12},
        {"small circle", circle(V(30, 30), 12), 60, 60, {0}, 6},
        {"ellipse", ellipse(V(80, 50), 60, 25), 160, 100, {0}, 10},
        {"rounded rectangle", rounded_box(V(70, 50), V(50, 30), 12), 140, 100, {0}, 16},
        {"square", box(V(50, 50), V(35, 35)), 100, 100, {0}, 16},
        {"annulus", subtract(circle(V(60, 60), 45), circle(V(60, 60), 25)), 120, 120, {1}, 8},
        {"two discs", unite(circle(V(40, 50), 25), circle(V(120, 50), 30)), 160, 100, {0, 0}, 8},
        // Letter-like shapes with holes: a "B" (two counters), an "A" (one), a "P", and an "o"
        // holding a dot (an island in a hole: three levels).
        {"letter B",
         subtract(subtract(rounded_box(V(60, 80), V(40, 60), 15), rounded_box(V(55, 48), V(18, 15), 6)), rounded_box(V(55, 110), V(18, 16), 6)),
         120, 160, {2}, 40},
        {"letter A", subtract(triangle(V(70, 10), V(130, 130), V(10, 130)), triangle(V(70, 55), V(95, 110), V(45, 110))), 140, 140, {1}, 40},
        {"letter P", subtract(unite(box(V(40, 80), V(15, 60)), circle(V(60, 55), 35)), circle(V(60, 55), 15)), 120, 160, {1}, 40},
        {"letter o with dot", unite(subtract(circle(V(60, 60), 45), circle(V(60, 60), 28)), circle(V(60, 60), 12)), 120, 120, {1}, 8},
    };
    return shapes;
}

/// Largest distance from the fitted curves to the outline, sampled densely.
double max_curve_distance(const Sdf& f, const shapes::CubicBezierPath<V>& path)
{
    double worst = 0;
    for (std::size_t k = 0; k < path.nb_segments(); k++) {
        const std::array<V, 4> cp{path.segment_point(k, 0), path.segment_point(k, 1), path.segment_point(k, 2), path.segment_point(k, 3)};
        for (int i = 0; i <= 40; i++) { worst = std::max(worst, outline_distance(f, shapes::cubic_bezier_point(cp, i / 40.0))); }
    }
    return worst;
}

class ShapeTracing : public ::testing::TestWithParam<std::tuple<std::size_t, double, bool>>
{
};

TEST_P(ShapeTracing, ClosedNestedAndClose)
{
    const auto [index, resolution_length, corners] = GetParam();
    const Shape& shape = shapes_to_trace()[index];
    const Traced t = trace(shape, resolution_length, corners);
    SCOPED_TRACE(shape.name + " at resolution " + std::to_string(resolution_length) + (corners ? " with corners" : ""));

    // Nothing skipped: every boundary is closed and long enough.
    EXPECT_EQ(t.quality.skipped_curves.total, 0u);
    EXPECT_EQ(t.quality.nb_open_paths, 0u);

    // One closed path per boundary, nested as expected.
    std::vector<std::size_t> children;
    t.result.for_each_root([&](std::size_t r) {
        std::size_t count = 0;
        t.result.for_each_child(r, [&](std::size_t c) {
            count++;
            EXPECT_EQ(t.result.ends[c], c + 1 + (shape.name == "letter o with dot" ? 1 : 0));
        });
        children.push_back(count);
    });
    EXPECT_EQ(children, shape.children_per_root);
    EXPECT_TRUE(t.result.is_valid());

    // The cloud's own distance to the outline, which no fit can beat.
    double cloud_offset = 0;
    for (const V& p : t.cloud.points) { cloud_offset = std::max(cloud_offset, outline_distance(shape.sdf, p)); }
    EXPECT_LT(cloud_offset, 0.5);

    for (const auto& path : t.result.elements) {
        EXPECT_TRUE(path.closed);
        EXPECT_EQ(path.control_points.size() % 3, 0u);
        EXPECT_GE(path.nb_segments(), 2u);
        EXPECT_LE(path.nb_segments(), shape.max_segments_per_path);
        // Within the section test's max error (0.5 resolution length, measured on the samples)
        // plus the cloud's offset, with a small margin for the curve between samples.
        if (t.quality.nb_unresolved_sections == 0) {
            EXPECT_LE(max_curve_distance(shape.sdf, path), 0.5 * resolution_length + cloud_offset + 0.1 * resolution_length);
        } else {
            EXPECT_LE(max_curve_distance(shape.sdf, path), 1.0 * resolution_length + cloud_offset);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, ShapeTracing,
                         ::testing::Combine(::testing::Range<std::size_t>(0, 11), ::testing::Values(1.0, 2.0), ::testing::Values(false, true)),
                         [](const auto& info) {
                             std::string name = shapes_to_trace()[std::get<0>(info.param)].name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name + "_res" + std::to_string(int(std::get<1>(info.param))) + (std::get<2>(info.param) ? "_corners" : "");
                         });

// The mesh's faces coloured from the mask of the segmented image (a bit per pixel, rows padded to
// whole words: none of these widths is a multiple of 64) give the curves of the image itself.
TEST(ShapeTracing, TheImagesMaskGivesTheCurvesOfTheImage)
{
    const auto algos = geom::get_geometry_algos_for_curve_fitting(nullptr);
    geom::CurveFittingParameters<double> params;
    params.resolution_length = 1.0;
    for (const Shape& shape : shapes_to_trace()) {
        const Bundle bundle = rasterise(shape.sdf, shape.width, shape.height);
        const auto cloud = geom::point_cloud_from_image_boundary_sobel_variant<double>(bundle, geom::BoundaryPointCloudParams{});
        geom::CurveFitting<double> from_image(cloud, algos, &bundle, geom::CurveFittingInitialParameters<double>{}, nullptr);
        const auto expected = from_image.fit(params, nullptr, nullptr);
        geom::CurveFitting<double> from_mask(cloud, algos, geom::level_mask(bundle, 0.5f), geom::CurveFittingInitialParameters<double>{}, nullptr);
        const auto result = from_mask.fit(params, nullptr, nullptr);
        ASSERT_FALSE(expected.elements.empty()) << shape.name;
        ASSERT_EQ(result.size(), expected.size()) << shape.name;
        EXPECT_EQ(result.ends, expected.ends) << shape.name;
        for (std::size_t i = 0; i < result.size(); i++) {
            EXPECT_EQ(result.elements[i].control_points, expected.elements[i].control_points) << shape.name << " path " << i;
        }
    }
}

TEST(ShapeTracing, CircleNeedsFewSegmentsAndRefitsFromTheSameMesh)
{
    const Shape& shape = shapes_to_trace()[0];
    const Bundle bundle = rasterise(shape.sdf, shape.width, shape.height);
    const auto cloud = geom::point_cloud_from_image_boundary_sobel_variant<double>(bundle, geom::BoundaryPointCloudParams{});
    const auto algos = geom::get_geometry_algos_for_curve_fitting(nullptr);
    geom::CurveFitting<double> cf(cloud, algos, &bundle, geom::CurveFittingInitialParameters<double>{}, nullptr);
    std::size_t previous = 0;
    for (double resolution : {4.0, 1.0, 0.5}) {
        geom::CurveFittingParameters<double> params;
        params.resolution_length = resolution;
        geom::CurveFittingQuality<double> q;
        const auto result = cf.fit(params, &q, nullptr);
        ASSERT_EQ(result.size(), 1u);
        // A circle of radius 40 needs a handful of segments, more as the resolution gets finer.
        EXPECT_LE(result.elements[0].nb_segments(), 12u) << resolution;
        EXPECT_GE(result.elements[0].nb_segments(), previous) << resolution;
        previous = result.elements[0].nb_segments();
        EXPECT_EQ(q.nb_curves, 1u);
        EXPECT_EQ(q.nb_groups, 1u);
    }
}

}  // namespace
