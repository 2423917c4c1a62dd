#include "geometry/delaunay/triangulation.h"

#include "geometry/delaunay/divide_and_conquer.h"
#include "geometry/shapes/delaunay_dual_mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using V = shapes::Vect2d<double>;
using Policy = delaunay::TriangulationPolicy;
using Impl = delaunay::CgalDelaunayImpl<double, unsigned>;

struct Logged
{
    int code;
    std::string message;
    bool operator==(const Logged&) const = default;
};

struct Fixture
{
    std::vector<Logged> logs;
    stdutils::io::LogFn log = [this](int code, std::string_view m) { logs.push_back({code, std::string(m)}); };
    std::unique_ptr<delaunay::Interface<double, unsigned>> dt = delaunay::get_hardcoded_ref_impl<double, unsigned>(&log);
};

double signed_area(const std::vector<V>& v, const graphs::Triangle<unsigned>& t)
{
    return shapes::cross(v[t[1]] - v[t[0]], v[t[2]] - v[t[0]]) / 2.0;
}

double total_area(const shapes::Triangles<V, unsigned>& tris)
{
    double area = 0.0;
    for (const auto& t : tris.faces) { area += std::abs(signed_area(tris.vertices, t)); }
    return area;
}

// Number of points on the convex hull (Andrew's monotone chain, collinear points excluded).
std::size_t hull_size(std::vector<V> pts)
{
    std::sort(pts.begin(), pts.end(), [](const V& a, const V& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    std::vector<V> hull(2 * pts.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < pts.size(); i++) {
        while (k >= 2 && shapes::cross(hull[k - 1] - hull[k - 2], pts[i] - hull[k - 2]) <= 0) { k--; }
        hull[k++] = pts[i];
    }
    for (std::size_t i = pts.size() - 1, t = k + 1; i > 0; i--) {
        while (k >= t && shapes::cross(hull[k - 1] - hull[k - 2], pts[i - 1] - hull[k - 2]) <= 0) { k--; }
        hull[k++] = pts[i - 1];
    }
    return k - 1;
}

std::vector<V> random_points(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<V> pts(n);
    for (auto& p : pts) { p = {u(rng), u(rng)}; }
    return pts;
}

TEST(Triangulation, TooFewPointsOrNoOuterPolylineGiveEmptyResults)
{
    Fixture f;
    f.dt->add_steiner({{{0, 0}, {1, 0}}});
    auto out = f.dt->triangulate(Policy::PointCloud);
    EXPECT_TRUE(out.vertices.empty());
    EXPECT_TRUE(out.faces.empty());
    f.dt->add_steiner({{{0, 1}}});
    out = f.dt->triangulate(Policy::Constrained);
    EXPECT_TRUE(out.faces.empty());
    EXPECT_EQ(f.logs, (std::vector<Logged>{
                          {2, "Not enough points to triangulate. The output will be empty."},
                          {2, "Missing the outer polyline for the constrained Delaunay triangulation. The output will be empty."},
                      }));
}

TEST(Triangulation, ShortPolylinesAreIgnoredWithAnError)
{
    Fixture f;
    f.dt->add_path({true, {{0, 0}, {1, 0}}});
    f.dt->add_path({false, {{0, 0}}});
    f.dt->add_hole({true, {{0, 0}, {1, 0}}});
    f.dt->add_hole({false, {}});
    EXPECT_EQ(f.logs, (std::vector<Logged>{
                          {1, "add_path(): Ignoring a closed polyline with less than 3 vertices"},
                          {1, "add_path(): Ignoring an open polyline with less than 2 vertices"},
                          {1, "add_hole(): Ignoring a closed polyline with less than 3 vertices"},
                          {1, "add_hole(): Ignoring an open polyline with less than 2 vertices"},
                      }));
    EXPECT_TRUE(static_cast<Impl&>(*f.dt).input_points().empty());
}

TEST(Triangulation, SquareGivesTwoTrianglesWithOneCircumcentre)
{
    Fixture f;
    f.dt->add_steiner({{{0, 0}, {2, 0}, {2, 2}, {0, 2}}});
    const auto out = f.dt->triangulate(Policy::PointCloud);
    ASSERT_EQ(out.faces.size(), 2u);
    EXPECT_EQ(out.vertices.size(), 4u);
    EXPECT_DOUBLE_EQ(total_area(out), 4.0);
    const shapes::DelaunayDualMesh2d<double, unsigned> mesh(out);
    for (const auto& fd : mesh.face_data) {
        EXPECT_NEAR(fd.circumcenter.x, 1.0, 1e-12);
        EXPECT_NEAR(fd.circumcenter.y, 1.0, 1e-12);
        EXPECT_NEAR(fd.circumradius, std::sqrt(2.0), 1e-12);
    }
    for (const auto& t : out.faces) { EXPECT_GT(signed_area(out.vertices, t), 0.0); }  // counterclockwise
}

TEST(Triangulation, DegenerateInputs)
{
    // Collinear points: no face.
    Fixture f;
    f.dt->add_steiner({{{0, 0}, {1, 1}, {2, 2}, {3, 3}}});
    EXPECT_TRUE(f.dt->triangulate(Policy::PointCloud).faces.empty());

    // Duplicates stay in the vertices; the faces use the first copy only.
    f.dt->clear_input();
    f.dt->add_steiner({{{0, 0}, {1, 0}, {0, 1}, {1, 0}, {0, 0}, {1, 1}}});
    auto out = f.dt->triangulate(Policy::PointCloud);
    EXPECT_EQ(out.vertices.size(), 6u);
    ASSERT_EQ(out.faces.size(), 2u);
    std::set<unsigned> used;
    for (const auto& t : out.faces) { used.insert(t.begin(), t.end()); }
    EXPECT_EQ(used, (std::set<unsigned>{0, 1, 2, 5}));

    // A point with a non-finite coordinate is left out.
    f.dt->clear_input();
    f.dt->add_steiner({{{0, 0}, {1, 0}, {std::numeric_limits<double>::quiet_NaN(), 0.5}, {0, 1}}});
    out = f.dt->triangulate(Policy::PointCloud);
    ASSERT_EQ(out.faces.size(), 1u);
    EXPECT_EQ(out.vertices.size(), 4u);
    EXPECT_TRUE(std::find(out.faces[0].begin(), out.faces[0].end(), 2u) == out.faces[0].end());
    EXPECT_TRUE(f.logs.empty());
}

// n random points in general position: 2n - 2 - h faces (h hull vertices), a valid closed-disk
// manifold, the empty-circumcircle property, and the same output on a second run.
TEST(Triangulation, RandomCloudsAreDelaunay)
{
    for (const std::size_t n : {3u, 10u, 100u, 2000u}) {
        SCOPED_TRACE(n);
        const auto pts = random_points(n, static_cast<unsigned>(n));
        Fixture f;
        f.dt->add_steiner({pts});
        const auto out = f.dt->triangulate(Policy::PointCloud);
        EXPECT_EQ(out.vertices, pts);
        EXPECT_EQ(out.faces.size(), 2 * n - 2 - hull_size(pts));
        const shapes::DelaunayDualMesh2d<double, unsigned> mesh(out);
        EXPECT_TRUE(mesh.manifold.is_valid());
        EXPECT_TRUE(mesh.manifold.is_oriented);
        EXPECT_EQ(mesh.manifold.nb_used_vertices, n);
        if (n <= 100) {
            for (const auto& fd : mesh.face_data) {
                for (const auto& p : pts) { EXPECT_GE((p - fd.circumcenter).norm(), fd.circumradius * (1 - 1e-9)); }
            }
        }
        EXPECT_EQ(f.dt->triangulate(Policy::PointCloud).faces, out.faces);
    }
}

TEST(Triangulation, ConstrainedSquareWithAHole)
{
    Fixture f;
    auto& impl = *f.dt;
    // The first path added becomes a hole once the outer one is added after it.
    impl.add_path({true, {{1, 1}, {2, 1}, {2, 2}, {1, 2}}});
    impl.add_path({true, {{0, 0}, {3, 0}, {3, 3}, {0, 3}}});
    impl.add_steiner({{{0.5, 1.5}, {2.5, 1.5}}});
    const auto out = impl.triangulate(Policy::Constrained);
    EXPECT_EQ(out.vertices.size(), 10u);
    EXPECT_NEAR(total_area(out), 9.0 - 1.0, 1e-12);
    for (const auto& t : out.faces) {
        const V c = (out.vertices[t[0]] + out.vertices[t[1]] + out.vertices[t[2]]) / 3.0;
        EXPECT_FALSE(c.x > 1 && c.x < 2 && c.y > 1 && c.y < 2) << "face inside the hole";
    }
    const auto all = impl.triangulate(Policy::PointCloud);
    EXPECT_NEAR(total_area(all), 9.0, 1e-12);

    // A Steiner point exactly on a side of the hole splits that side; the hole stays empty.
    impl.add_steiner({{{1.5, 1}}});
    EXPECT_NEAR(total_area(impl.triangulate(Policy::Constrained)), 8.0, 1e-12);

    // An island inside the hole is triangulated again.
    impl.add_hole({true, {{1.25, 1.25}, {1.75, 1.25}, {1.75, 1.75}, {1.25, 1.75}}});
    EXPECT_NEAR(total_area(impl.triangulate(Policy::Constrained)), 8.0 + 0.25, 1e-12);
    EXPECT_TRUE(f.logs.empty());
}

TEST(Triangulation, ConstrainedEdgesAreKeptAndCrossingsRejected)
{
    Fixture f;
    // A diagonal 0-2 forced across the square where Delaunay would pick either diagonal: with
    // a nudged point 3 the Delaunay diagonal is 1-3; the constraint must win.
    f.dt->add_path({true, {{0, 0}, {1, 0}, {1, 1}, {-0.1, 1.1}}});
    f.dt->add_hole({false, {{0, 0}, {1, 1}}});
    auto out = f.dt->triangulate(Policy::Constrained);
    ASSERT_EQ(out.faces.size(), 2u);
    const auto soup = graphs::to_edge_soup(out.faces);
    EXPECT_TRUE(std::find(soup.begin(), soup.end(), graphs::Edge<unsigned>{0, 2}) != soup.end());
    EXPECT_TRUE(f.dt->triangulate(Policy::PointCloud).faces.size() == 2u);

    // Two crossing constrained polylines would need a new vertex: logged, empty result.
    f.dt->add_hole({false, {{1, 0}, {-0.1, 1.1}}});
    out = f.dt->triangulate(Policy::Constrained);
    EXPECT_TRUE(out.faces.empty());
    EXPECT_TRUE(out.vertices.empty());
    ASSERT_EQ(f.logs.size(), 1u);
    EXPECT_EQ(f.logs[0].code, -1);
}

// The divide-and-conquer triangulator against CGAL's incremental one, face for face (both come
// out in the canonical face order), on point sets chosen for their degeneracies: boundary
// samples lie on the pixel grid, so collinear and cocircular points are the rule there, not the
// exception. Cocircular points admit several Delaunay triangulations; both triangulators pick
// the same one by the same symbolic perturbation, so any difference is a fault.
TEST(Triangulation, DivideAndConquerMatchesCgal)
{
    const auto shuffled = [](std::vector<V> pts, unsigned seed) {
        std::shuffle(pts.begin(), pts.end(), std::mt19937(seed));
        return pts;
    };
    const auto grid = [](int w, int h, double step) {
        std::vector<V> pts;
        for (int y = 0; y < h; y++) {
            for (int x = 0; x < w; x++) { pts.push_back({x * step, y * step}); }
        }
        return pts;
    };
    // Every integer point on the circle x^2 + y^2 = 25 * 13 (x^2 + y^2 = 325 has 24 of them),
    // with the centre and a ring of other points.
    std::vector<V> cocircular{{0, 0}};
    for (int x = -18; x <= 18; x++) {
        for (int y = -18; y <= 18; y++) {
            if (x * x + y * y == 325) { cocircular.push_back({double(x), double(y)}); }
        }
    }
    // Pixel boundary samples: corners and edge midpoints of a digitised disc, a mix of
    // collinear runs and cocircular quadruples.
    std::vector<V> pixel_disc;
    for (int y = -12; y <= 12; y++) {
        for (int x = -12; x <= 12; x++) {
            const bool in = x * x + y * y <= 100;
            const bool right = (x + 1) * (x + 1) + y * y <= 100;
            const bool up = x * x + (y + 1) * (y + 1) <= 100;
            if (in != right) { pixel_disc.push_back({x + 1.0, y + 0.0}), pixel_disc.push_back({x + 1.0, y + 0.5}); }
            if (in != up) { pixel_disc.push_back({x + 0.0, y + 1.0}), pixel_disc.push_back({x + 0.5, y + 1.0}); }
        }
    }
    std::vector<V> with_duplicates = grid(6, 5, 1.0);
    for (const V p : grid(3, 3, 2.0)) { with_duplicates.push_back(p); }
    std::vector<V> collinear_and_one{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {2.5, 0.001}};
    std::vector<V> two_lines;
    for (int i = 0; i < 40; i++) { two_lines.push_back({double(i), 0.0}), two_lines.push_back({i + 0.5, 7.0}); }

    const std::vector<std::pair<const char*, std::vector<V>>> table{
        {"random 3", random_points(3, 1)},
        {"random 50", random_points(50, 2)},
        {"random 3000", random_points(3000, 3)},
        {"collinear, horizontal", grid(9, 1, 1.0)},
        {"collinear, vertical", grid(1, 9, 0.5)},
        {"collinear, diagonal", {{0, 0}, {3, 3}, {1, 1}, {2, 2}, {-4, -4}}},
        {"collinear but one", collinear_and_one},
        {"two parallel lines", two_lines},
        {"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
        {"cocircular", cocircular},
        {"cocircular, shuffled", shuffled(cocircular, 4)},
        {"grid 2x2", grid(2, 2, 1.0)},
        {"grid 30x20", grid(30, 20, 1.0)},
        {"grid 30x20, shuffled", shuffled(grid(30, 20, 0.5), 5)},
        {"grid with duplicates", shuffled(with_duplicates, 6)},
        {"pixel disc", pixel_disc},
        {"pixel disc, shuffled", shuffled(pixel_disc, 7)},
    };
    for (const auto& [name, pts] : table) {
        SCOPED_TRACE(name);
        delaunay::CgalDelaunayImpl<double, unsigned> dnc(nullptr, delaunay::PointCloudMethod::DivideAndConquer);
        delaunay::CgalDelaunayImpl<double, unsigned> cgal(nullptr, delaunay::PointCloudMethod::Cgal);
        dnc.add_steiner({pts});
        cgal.add_steiner({pts});
        auto expected = cgal.triangulate(Policy::PointCloud);
        auto out = dnc.triangulate(Policy::PointCloud);
        EXPECT_EQ(out.vertices, pts);
        // The same triangles, each listed in its own order by each triangulator.
        delaunay::canonical_face_order(out.faces);
        delaunay::canonical_face_order(expected.faces);
        EXPECT_EQ(out.faces, expected.faces);
        for (const auto& t : out.faces) { EXPECT_GT(signed_area(out.vertices, t), 0.0); }
    }
}

// The filtered predicates must not trust a floating-point sign that rounding made up: nearly
// collinear and nearly cocircular points, off by one unit in the last place.
TEST(Triangulation, PredicatesAreExactNearDegeneracy)
{
    const double u = std::nextafter(1.0, 2.0) - 1.0;
    EXPECT_EQ(delaunay::orientation({0.5, 0.5}, {12.0, 12.0}, {24.0, 24.0}), 0);
    EXPECT_EQ(delaunay::orientation({0.5, 0.5 + u}, {12.0, 12.0}, {24.0, 24.0}), 1);
    EXPECT_EQ(delaunay::orientation({0.5, 0.5 - u}, {12.0, 12.0}, {24.0, 24.0}), -1);
    // (3, 4) lies on the circle through (5, 0), (0, 5), (-5, 0); nudged inwards or outwards.
    EXPECT_EQ(delaunay::in_circle({5, 0}, {0, 5}, {-5, 0}, {3.0, 4.0 - 4 * u}), 1);
    EXPECT_EQ(delaunay::in_circle({5, 0}, {0, 5}, {-5, 0}, {3.0, 4.0 + 4 * u}), -1);
    // Exactly on it, the perturbation decides, and never "on".
    EXPECT_NE(delaunay::in_circle({5, 0}, {0, 5}, {-5, 0}, {3.0, 4.0}), 0);
}

}  // namespace
