#include "geometry/geom/mesh_crust_and_domains.h"

#include "geometry/geom/border_vertices.h"

#include "tests/support/log_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

using I = unsigned;
using V = shapes::Vect2d<double>;
using Cloud = shapes::PointCloud<V>;
using Mesh = shapes::DelaunayDualMesh2d<double, I>;

using test::LogRecorder;

/// Points on a circle, about `spacing` apart.
void add_circle(Cloud& cloud, V centre, double radius, double spacing = 1.0)
{
    const int n = static_cast<int>(std::round(2 * std::numbers::pi * radius / spacing));
    for (int k = 0; k < n; k++) {
        const double a = 2 * std::numbers::pi * k / n;
        cloud.points.emplace_back(centre.x + radius * std::cos(a), centre.y + radius * std::sin(a));
    }
}

/// Face colours from a predicate on the circumcentre (1 = outside the shape, as the background).
template <typename Inside>
crust::FaceColorFn<double> color_by(Inside inside)
{
    return [inside](Mesh& mesh) -> unsigned char {
        for (auto& fd : mesh.face_data) { fd.color = (!fd.is_degenerate && inside(fd.circumcenter)) ? 0 : 1; }
        return 1;
    };
}

TEST(BorderVertices, AroundTheCloud)
{
    const auto b = geom::additional_border_vertices(Cloud{{V(0, 0), V(3, 4)}});
    EXPECT_EQ(b.diagonal, 5.0);
    EXPECT_EQ(b.vertices, (std::vector<V>{V(11.5, 12), V(11.5, -8), V(-8.5, 12), V(-8.5, -8)}));
    const auto empty = geom::additional_border_vertices(Cloud{});
    EXPECT_EQ(empty.diagonal, 1.0);
    EXPECT_EQ(empty.vertices, (std::vector<V>{V(2, 2), V(2, -2), V(-2, 2), V(-2, -2)}));
}

TEST(PopulateFaceColor, PixelUnderTheCircumcentre)
{
    // Right triangles whose circumcentre is the middle of their hypotenuse.
    const auto triangle_around = [](V c) { return std::array<V, 3>{V(c.x - 1, c.y - 1), V(c.x + 1, c.y - 1), V(c.x - 1, c.y + 1)}; };
    struct Case
    {
        const char* name;
        double scale;
        V origin;
    };
    for (const Case c : {Case{"unit scale", 1.0, V(0, 0)}, Case{"scaled and shifted", 2.0, V(1, 1)}}) {
        // Pixel positions of the circumcentres, mapped to world positions.
        const auto world = [&](V px) { return V((px.x - c.origin.x) * c.scale, (px.y - c.origin.y) * c.scale); };
        const std::vector<V> centres{world(V(1.5, 0.5)), world(V(-0.4, -0.4)), world(V(3.5, 3.5)), world(V(3.6, 1)), world(V(10, 10))};
        shapes::Triangles<V, I> tri;
        for (const V& centre : centres) {
            const auto t = triangle_around(centre);
            const I base = static_cast<I>(tri.vertices.size());
            tri.vertices.insert(tri.vertices.end(), t.begin(), t.end());
            tri.faces.push_back({base, base + 1, base + 2});
        }
        // A degenerate face (three collinear points).
        tri.vertices.insert(tri.vertices.end(), {world(V(1, 1)), world(V(2, 1)), world(V(3, 1))});
        const I base = static_cast<I>(tri.vertices.size()) - 3;
        tri.faces.push_back({base, base + 1, base + 2});
        Mesh mesh(tri);

        bitmap::Component plane(4, 4, 0.8f);  // background level 0.8 too
        plane.pixel(2, 1) = 0.2f;             // (1.5, 0.5) rounds half away from zero to (2, 1)
        plane.pixel(0, 0) = 0.5f;             // (-0.4, -0.4) is inside the image, read at (0, 0)
        plane.pixel(3, 3) = 0.1f;             // (3.5, 3.5) is on the image's corner, clamped to (3, 3)
        shapes::ImageCoordinates<double, unsigned> coords;
        coords.size = {4, 4};
        coords.origin = {c.origin.x, c.origin.y};
        coords.scale = c.scale;
        const bitmap::ImageBundle<double, bitmap::Component> bundle(std::move(plane), coords, nullptr);

        EXPECT_EQ(geom::populate_face_color(mesh, bundle, 0.5f), 1) << c.name;
        std::vector<int> colors;
        for (const auto& fd : mesh.face_data) { colors.push_back(fd.color); }
        // (3.6, 1) lies outside the image (past 3.5): background; so do (10, 10) and the degenerate face.
        EXPECT_EQ(colors, (std::vector<int>{0, 1, 0, 1, 1, 1})) << c.name;

        // The same colours from the image's mask at the level.
        for (auto& fd : mesh.face_data) { fd.color = 7; }
        EXPECT_EQ(geom::populate_face_color(mesh, geom::level_mask(bundle, 0.5f)), 1) << c.name;
        colors.clear();
        for (const auto& fd : mesh.face_data) { colors.push_back(fd.color); }
        EXPECT_EQ(colors, (std::vector<int>{0, 1, 0, 1, 1, 1})) << c.name;
    }
}

TEST(MeshCrustAndDomains, DiscWithBorderVertices)
{
    Cloud cloud;
    add_circle(cloud, V(0, 0), 20.0);
    const auto algos = geom::get_geometry_algos_for_curve_fitting(nullptr);
    const auto inside = [](V p) { return p.norm() < 20.0; };
    const auto mcd = geom::mesh_crust_and_domains<double, I>(cloud, algos, {0.444, 4.0, true}, color_by(inside), nullptr);

    EXPECT_EQ(mcd.nb_input_points, cloud.points.size());
    EXPECT_EQ(mcd.nb_points_with_border, cloud.points.size() + 4);
    EXPECT_EQ(mcd.mesh.vertices.size(), cloud.points.size() + 4);
    EXPECT_EQ(mcd.diagonal, geom::additional_border_vertices(cloud).diagonal);
    EXPECT_NEAR(mcd.diagonal, 40 * std::sqrt(2.0), 0.01);
    ASSERT_EQ(mcd.paths.size(), 1u);
    EXPECT_EQ(mcd.nb_closed_paths, 1u);
    EXPECT_EQ(mcd.nb_open_paths, 0u);
    EXPECT_EQ(mcd.paths.elements[0].path.elts.size(), cloud.points.size());
    EXPECT_EQ(mcd.paths.elements[0].domains, (std::vector<I>{0, 1}));

    // Every edge of the curve is a chord of the circle between neighbouring samples.
    const double chord = 2 * 20.0 * std::sin(std::numbers::pi / cloud.points.size());
    EXPECT_EQ(mcd.samples_distance.count(), cloud.points.size());
    EXPECT_NEAR(mcd.samples_distance.sum / mcd.samples_distance.count(), chord, 1e-9);
    EXPECT_NEAR(mcd.min_area, 4.0 * chord * chord, 1e-9);

    ASSERT_EQ(mcd.domains.size(), 2u);
    EXPECT_TRUE(mcd.domains[0].is_outer);
    EXPECT_FALSE(mcd.domains[1].is_outer);
    // The inner domain covers the inscribed polygon.
    const double n = static_cast<double>(cloud.points.size());
    EXPECT_NEAR(mcd.domains[1].area, 0.5 * n * 400.0 * std::sin(2 * std::numbers::pi / n), 1e-6);
    for (const auto& d : mcd.domains) {
        ASSERT_FALSE(d.nodes.empty());
        ASSERT_FALSE(d.branches.empty());
        EXPECT_EQ(d.branches.back().first, d.nodes.size());
        EXPECT_EQ(d.branches.back().weight, 0.0);
        for (std::size_t j = 1; j + 1 < d.branches.size(); j++) { EXPECT_GE(d.branches[j - 1].weight, d.branches[j].weight); }
        for (const auto& node : d.nodes) {
            for (I nb : node.neighbours) { EXPECT_TRUE(nb == graphs::null_index<I> || nb < d.nodes.size()); }
        }
    }
}

TEST(MeshCrustAndDomains, SampleStatisticsStopAfterTheFirstLongEnoughCurve)
{
    // An annulus: the outer circle (126 edges) comes first, so the inner one is not counted.
    Cloud cloud;
    add_circle(cloud, V(0, 0), 20.0);
    add_circle(cloud, V(0, 0), 8.0);
    const auto algos = geom::get_geometry_algos_for_curve_fitting(nullptr);
    const auto ring = [](V p) { return p.norm() < 20.0 && p.norm() > 8.0; };
    const auto mcd = geom::mesh_crust_and_domains<double, I>(cloud, algos, {0.444, 4.0, true}, color_by(ring), nullptr);
    ASSERT_EQ(mcd.paths.size(), 2u);
    EXPECT_EQ(mcd.paths.ends, (std::vector<std::size_t>{2, 2}));
    EXPECT_EQ(mcd.samples_distance.count(), mcd.paths.elements[0].path.elts.size());
    EXPECT_EQ(mcd.paths.elements[0].path.elts.size(), 126u);
    EXPECT_EQ(mcd.domains.size(), 3u);
}

TEST(MeshCrustAndDomains, SmallDomainsKeepNoSkeleton)
{
    // A disc of area about 12.4 with a minimum area of 4 x spacing^2 x 4 = about 16.
    Cloud cloud;
    add_circle(cloud, V(0, 0), 2.0);
    const auto algos = geom::get_geometry_algos_for_curve_fitting(nullptr);
    const auto inside = [](V p) { return p.norm() < 2.0; };
    const auto mcd = geom::mesh_crust_and_domains<double, I>(cloud, algos, {0.444, 16.0, false}, color_by(inside), nullptr);
    EXPECT_EQ(mcd.nb_input_points, 0u);  // set only with border vertices
    // Without border vertices the triangulation ends at the polygon: a single, inner domain.
    ASSERT_EQ(mcd.domains.size(), 1u);
    const auto& inner = mcd.domains[0];
    EXPECT_FALSE(inner.is_outer);
    EXPECT_TRUE(inner.nodes.empty());
    EXPECT_TRUE(inner.branches.empty());
    EXPECT_EQ(inner.area, 0.0);
}

// A mesh large enough for the domains to be cleaned on several threads: each domain gets the
// skeleton that the haircut makes of the contour's domain with the same index.
TEST(MeshCrustAndDomains, ManyDomainsKeepTheirOwnSkeleton)
{
    Cloud cloud;
    for (int y = 0; y < 10; y++) {
        for (int x = 0; x < 10; x++) {
            add_circle(cloud, V(30.0 * x, 30.0 * y), 10.0 + 0.2 * x);
            add_circle(cloud, V(30.0 * x, 30.0 * y), 4.0 + 0.1 * y);
        }
    }
    const auto ring = [](V p) {
        const V c(30.0 * std::clamp(std::round(p.x / 30.0), 0.0, 9.0), 30.0 * std::clamp(std::round(p.y / 30.0), 0.0, 9.0));
        const double r = (p - c).norm();
        return r < 10.0 + 0.2 * c.x / 30.0 && r > 4.0 + 0.1 * c.y / 30.0;
    };
    const auto algos = geom::get_geometry_algos_for_curve_fitting(nullptr);
    const auto mcd = geom::mesh_crust_and_domains<double, I>(cloud, algos, {0.444, 4.0, true}, color_by(ring), nullptr);
    ASSERT_GT(mcd.mesh.face_data.size(), 16384u);

    // The reference: the contour's domains, cleaned one after the other.
    Cloud with_border = cloud;
    for (const V& b : geom::additional_border_vertices(cloud).vertices) { with_border.points.push_back(b); }
    algos.contour->setup(algos.dt.get(), color_by(ring));
    const auto contour = algos.contour->run(with_border, nullptr);
    ASSERT_EQ(mcd.domains.size(), contour.domains.size());
    ASSERT_GT(mcd.domains.size(), 200u);
    std::size_t cleaned = 0;
    for (std::size_t i = 0; i < mcd.domains.size(); i++) {
        const auto& d = mcd.domains[i];
        EXPECT_EQ(d.is_outer, contour.domains[i].is_outer);
        if (d.nodes.empty()) { continue; }
        cleaned++;
        const auto expected = geom::haircut::compute(contour.domains[i].skeleton, mcd.mesh, geom::haircut::Parameters<double>{mcd.min_area, 0.444});
        ASSERT_EQ(d.nodes.size(), expected.nodes.size()) << "domain " << i;
        for (std::size_t k = 0; k < d.nodes.size(); k++) {
            EXPECT_EQ(d.nodes[k].index, expected.nodes[k].index);
            EXPECT_EQ(d.nodes[k].neighbours, expected.nodes[k].neighbours);
        }
        EXPECT_EQ(d.branches, expected.branches);
    }
    EXPECT_GT(cleaned, 200u);
}

TEST(MeshCrustAndDomains, TooFewPointsIsLoggedAndTolerated)
{
    LogRecorder log;
    const auto algos = geom::get_geometry_algos_for_curve_fitting(nullptr);
    const auto mcd = geom::mesh_crust_and_domains<double, I>(Cloud{{V(1, 1)}}, algos, {0.444, 4.0, false}, {}, &log.fn);
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines.front(), std::make_pair(1, std::string("Not enough vertices in geometry")));
    EXPECT_TRUE(mcd.paths.empty());
    EXPECT_TRUE(mcd.domains.empty());
    EXPECT_EQ(mcd.diagonal, 0.0);
}

}  // namespace
