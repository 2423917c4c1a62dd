#include "geometry/geom/control_points.h"
#include "tests/support/exception_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace {

using I = unsigned;
using V = shapes::Vect2d<double>;
using EdgePath = graphs::EdgePath<I>;
using PathIndex = graphs::PathIndex<I, int>;
using MCD = geom::MeshCrustAndDomains<double, I>;
using Generator = geom::details::ControlPointGenerator<double, I>;
using CP = Generator::CP;
using ControlPoint = geom::ControlPoint<double, I>;
constexpr I null = graphs::null_index<I>;

/// A path through the given vertices (edge indices are not used here).
EdgePath make_path(const std::vector<I>& vertices, bool closed)
{
    EdgePath path;
    path.closed = closed;
    const std::size_t n = closed ? vertices.size() : vertices.size() - 1;
    for (std::size_t k = 0; k < n; k++) { path.elts.push_back({{vertices[k], vertices[(k + 1) % vertices.size()], I(k)}, false}); }
    return path;
}

using test::message_of;

std::vector<V> regular_polygon(int n, double radius)
{
    std::vector<V> v;
    for (int k = 0; k < n; k++) {
        const double a = 2 * std::numbers::pi * k / n;
        v.emplace_back(radius * std::cos(a), radius * std::sin(a));
    }
    return v;
}

TEST(CurveTangentAt, CentralDifferenceOverTheWindow)
{
    const auto vertices = regular_polygon(12, 5.0);
    std::vector<I> ids(12);
    for (I k = 0; k < 12; k++) { ids[k] = k; }
    const EdgePath closed = make_path(ids, true);
    for (I i : {0u, 5u, 11u}) {
        // Window 4, 12 vertices: half window 3; by symmetry the direction of P[i+1] - P[i-1].
        const V t = geom::curve_tangent_at(vertices, closed, PathIndex(12, true, i), true, 4);
        const V expected = shapes::normalized(vertices[(i + 1) % 12] - vertices[(i + 11) % 12]);
        EXPECT_NEAR(t.x, expected.x, 1e-12) << i;
        EXPECT_NEAR(t.y, expected.y, 1e-12) << i;
    }
    // On an open path the window may not leave the path.
    const EdgePath open = make_path(ids, false);
    EXPECT_NO_THROW(geom::curve_tangent_at(vertices, open, PathIndex(12, false, 3), false, 4));
    EXPECT_EQ(message_of([&] { geom::curve_tangent_at(vertices, open, PathIndex(12, false, 2), false, 4); }), "The path index is undefined");
    EXPECT_EQ(message_of([&] { geom::curve_tangent_at(vertices, open, PathIndex(12, false), false, 4); }), "The path index is undefined");
    // All points equal: no direction, (1, 0).
    const std::vector<V> same(4, V(1, 1));
    EXPECT_EQ(geom::curve_tangent_at(same, make_path({0, 1, 2, 3}, true), PathIndex(4, true, 1), true, 4), V(1, 0));
}

TEST(MidControlPoint, CyclicMiddles)
{
    const auto vertices = regular_polygon(10, 1.0);
    const EdgePath path = make_path({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, true);
    const auto cp = [](I i) {
        ControlPoint c;
        c.index = PathIndex(10, true, i);
        return c;
    };
    struct Case
    {
        I a, b, mid;
    };
    for (const Case c : {Case{2, 6, 4}, Case{2, 7, 4}, Case{8, 2, 0}, Case{7, 2, 9}, Case{3, 3, 8}, Case{8, 8, 3}}) {
        const ControlPoint m = geom::mid_control_point(vertices, path, cp(c.a), cp(c.b), 4);
        EXPECT_EQ(m.index.index, c.mid) << c.a << " " << c.b;
        EXPECT_EQ(m.position, vertices[c.mid]);
        EXPECT_EQ(m.kind, 2);
        EXPECT_FALSE(m.is_corner);
        EXPECT_TRUE(geom::is_valid(m));
    }
    EXPECT_EQ(message_of([&] { geom::mid_control_point(vertices, path, ControlPoint{}, cp(1), 4); }), "The path index is undefined");
    EXPECT_FALSE(geom::is_valid(ControlPoint{}));
}

TEST(SelectCandidates, HeaviestFirstWithCyclicSpacing)
{
    const auto cand = [](I i, double w) { return CP{PathIndex(40, true, i), i, V(1, 0), w}; };
    struct Case
    {
        const char* name;
        std::vector<CP> candidates;
        std::vector<I> chosen;
    };
    const Case cases[] = {
        {"too close: the heavier wins", {cand(10, 5), cand(13, 3)}, {10}},
        {"too close: equal weights, the first wins", {cand(13, 3), cand(10, 3)}, {13}},
        {"exactly the spacing", {cand(10, 5), cand(14, 3), cand(6, 2)}, {6, 10, 14}},
        {"across the end of the curve", {cand(38, 5), cand(1, 3), cand(2, 2)}, {2, 38}},
        {"between two chosen ones", {cand(0, 5), cand(20, 4), cand(9, 3), cand(17, 2)}, {0, 9, 20}},
        {"none", {}, {}},
    };
    for (const auto& c : cases) {
        const auto chosen = geom::details::select_candidates<double, I>(c.candidates, 4);
        std::vector<I> idx;
        for (const auto& x : chosen) { idx.push_back(x.index.index); }
        EXPECT_EQ(idx, c.chosen) << c.name;
    }
}

/// Two triangles on the segment A B: T0 = (A, B, C) above, T1 = (B, A, D) below, both with
/// circumcentre (1, 0) and radius 1. Their skeleton is one link; the curve runs around them.
struct Diamond
{
    MCD mcd;

    explicit Diamond(const std::vector<I>& loop = {0, 3, 1, 2})
    {
        shapes::Triangles<V, I> tri;
        tri.vertices = {V(0, 0), V(2, 0), V(1, 1), V(1, -1)};  // A B C D
        tri.faces = {{0, 1, 2}, {1, 0, 3}};
        mcd.mesh = shapes::DelaunayDualMesh2d<double, I>(tri);
        typename MCD::Path curve{make_path(loop, true), {0}};
        mcd.paths.push_back(std::move(curve));
        geom::Domain<double, I> d;
        d.nodes = {{0, {1, null, null}}, {1, {0, null, null}}};
        d.branches = {{1, 2.0}, {2, 0.0}};
        d.area = 2.0;
        mcd.domains.push_back(d);
    }
};

TEST(ControlPointGenerator, VertexToCurveMap)
{
    Diamond diamond;
    typename MCD::Path second{make_path({2, 3, 1}, true), {}};
    diamond.mcd.paths.push_back(std::move(second));
    const Generator gen(diamond.mcd.mesh, diamond.mcd.paths);
    EXPECT_EQ(gen.offsets(), (std::vector<std::size_t>{0, 1, 3, 5, 7}));
    // Vertex 1 (B): position 2 on curve 0, position 2 on curve 1.
    EXPECT_EQ(gen.entries()[1].path, 0u);
    EXPECT_EQ(gen.entries()[1].position, 2u);
    EXPECT_EQ(gen.entries()[2].path, 1u);
    EXPECT_EQ(gen.entries()[2].position, 2u);
}

TEST(ControlPointGenerator, LeafTriangleGivesItsTipWithTheCircleTangent)
{
    Diamond diamond;
    const Generator gen(diamond.mcd.mesh, diamond.mcd.paths);
    std::vector<CP> out;
    // Node 0 (face A B C) is linked across A B: its tip is C, at position 3 of the curve.
    EXPECT_EQ(gen.extract_control_points_on_path(diamond.mcd.domains[0].nodes, 0, 0, 7.0, out), 1u);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].vertex, 2u);
    EXPECT_EQ(out[0].index.index, 3u);
    EXPECT_TRUE(out[0].index.cyclic);
    EXPECT_EQ(out[0].index.size, 4u);
    EXPECT_EQ(out[0].weight, 7.0);
    // Radius vector (0, 1) turned a quarter turn.
    EXPECT_NEAR(out[0].tangent.x, -1.0, 1e-12);
    EXPECT_NEAR(out[0].tangent.y, 0.0, 1e-12);

    // Two links: both corners of the edge of the first one; three: every corner.
    std::vector<typename Generator::Node> nodes{{0, {1, 1, null}}, {1, {0, null, null}}};
    out.clear();
    EXPECT_EQ(gen.extract_control_points_on_path(nodes, 0, 0, 1.0, out), 2u);
    EXPECT_EQ(out[0].vertex, 0u);
    EXPECT_EQ(out[1].vertex, 1u);
    nodes[0].neighbours = {1, 1, 1};
    out.clear();
    EXPECT_EQ(gen.extract_control_points_on_path(nodes, 0, 0, 1.0, out), 3u);
    nodes[0].neighbours = {null, null, null};
    out.clear();
    EXPECT_EQ(gen.extract_control_points_on_path(nodes, 0, 0, 1.0, out), 0u);
}

TEST(ControlPointGenerator, PlacementAndOrientation)
{
    // Both tips C (position 3) and D (position 1) are candidates of weight 2.
    {
        Diamond diamond;
        const Generator gen(diamond.mcd.mesh, diamond.mcd.paths);
        const auto cands = gen.candidates(diamond.mcd, 0, 0.5, 1, false);
        ASSERT_EQ(cands.size(), 2u);
        EXPECT_EQ(cands[0].vertex, 2u);
        EXPECT_EQ(cands[1].vertex, 3u);

        const auto placement = gen.place(diamond.mcd, 0, 0.5, 2, 1, false);
        ASSERT_EQ(placement.control_points.size(), 2u);
        const ControlPoint& d = placement.control_points.front();
        const ControlPoint& c = placement.control_points.back();
        EXPECT_EQ(d.index.index, 1u);
        EXPECT_EQ(c.index.index, 3u);
        EXPECT_EQ(d.position, V(1, -1));
        EXPECT_EQ(d.kind, 1);
        // A -> D -> B -> C runs along both circle tangents: kept as they are.
        EXPECT_NEAR(d.tangent_out.x, 1.0, 1e-12);
        EXPECT_NEAR(c.tangent_out.x, -1.0, 1e-12);
        EXPECT_EQ(d.tangent_in, d.tangent_out);
        EXPECT_EQ(placement.nb_replaced_tangents, 0u);
    }
    {
        // The other way round, both tangents are flipped.
        Diamond diamond({0, 2, 1, 3});
        const Generator gen(diamond.mcd.mesh, diamond.mcd.paths);
        const auto placement = gen.place(diamond.mcd, 0, 0.5, 2, 1, false);
        ASSERT_EQ(placement.control_points.size(), 2u);
        EXPECT_NEAR(placement.control_points.front().tangent_out.x, 1.0, 1e-12);  // C at 1, flipped to (1, 0)
        EXPECT_NEAR(placement.control_points.back().tangent_out.x, -1.0, 1e-12);  // D at 3, flipped to (-1, 0)
        EXPECT_EQ(placement.nb_replaced_tangents, 0u);
    }
    {
        // A -> C -> D -> B: around C (position 1), (C - A).t = -1 and (D - C).t = (0, -2).(-1, +0)
        // = -0, whose sign bit counts as negative: both agree, the tangent is flipped, not
        // replaced. D (position 2) is too close and the second point is the middle B.
        Diamond diamond({0, 2, 3, 1});
        const Generator gen(diamond.mcd.mesh, diamond.mcd.paths);
        const auto placement = gen.place(diamond.mcd, 0, 0.5, 2, 1, false);
        ASSERT_EQ(placement.control_points.size(), 2u);
        EXPECT_EQ(placement.nb_replaced_tangents, 0u);
        EXPECT_EQ(placement.control_points.front().index.index, 1u);
        EXPECT_NEAR(placement.control_points.front().tangent_out.x, 1.0, 1e-12);
        EXPECT_EQ(placement.control_points.back().index.index, 3u);
    }
    {
        // A -> D -> C -> B: around C (position 2), (C - D).t = +0 but (B - C).t = -1: the curve
        // turns against the circle on one side only, so the curve's own tangent replaces it
        // (half window 1 on 4 vertices: the direction D -> B).
        Diamond diamond({0, 3, 2, 1});
        const Generator gen(diamond.mcd.mesh, diamond.mcd.paths);
        const auto placement = gen.place(diamond.mcd, 0, 0.5, 2, 1, false);
        ASSERT_EQ(placement.control_points.size(), 2u);
        EXPECT_EQ(placement.nb_replaced_tangents, 1u);
        const ControlPoint& c = placement.control_points.front();
        EXPECT_EQ(c.index.index, 2u);
        EXPECT_NEAR(c.tangent_out.x, std::sqrt(0.5), 1e-12);
        EXPECT_NEAR(c.tangent_out.y, std::sqrt(0.5), 1e-12);
    }
}

TEST(ControlPointGenerator, FallbacksWithFewCandidates)
{
    {
        // One candidate survives the spacing: the second point is half the curve further on.
        Diamond diamond;
        const Generator gen(diamond.mcd.mesh, diamond.mcd.paths);
        const auto placement = gen.place(diamond.mcd, 0, 0.5, 4, 1, false);
        ASSERT_EQ(placement.control_points.size(), 2u);
        EXPECT_EQ(placement.control_points.front().index.index, 3u);
        EXPECT_EQ(placement.control_points.back().index.index, 1u);  // (3 + 4 / 2) mod 4
        EXPECT_EQ(placement.control_points.back().kind, 2);
    }
    {
        // No candidate (the domain is lighter than the minimum weight): positions 0 and n / 2.
        Diamond diamond;
        const Generator gen(diamond.mcd.mesh, diamond.mcd.paths);
        const auto placement = gen.place(diamond.mcd, 0, 5.0, 2, 1, false);
        ASSERT_EQ(placement.control_points.size(), 2u);
        EXPECT_EQ(placement.control_points.front().index.index, 0u);
        EXPECT_EQ(placement.control_points.front().kind, 0);
        EXPECT_EQ(placement.control_points.back().index.index, 2u);
    }
}

}  // namespace
