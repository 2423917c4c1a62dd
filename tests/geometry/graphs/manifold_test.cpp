#include "geometry/graphs/manifold.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <sstream>
#include <array>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using graphs::make_triangular_manifold;
using I = unsigned int;
constexpr I null = graphs::null_index<I>;

std::vector<I> fan(const graphs::Manifold<I>& m, I v)
{
    const auto s = m.vertex_edges(v);
    return {s.begin(), s.end()};
}

TEST(Manifold, TwoTrianglesSharingAnEdge)
{
    const auto m = make_triangular_manifold<I>({0, 1, 2, 2, 1, 3});
    ASSERT_TRUE(m.is_valid());
    EXPECT_TRUE(m.is_oriented);
    EXPECT_FALSE(m.is_closed);
    EXPECT_EQ(m.nb_faces(), 2u);
    EXPECT_EQ(m.nb_edges(), 5u);
    EXPECT_EQ(m.nb_used_vertices, 4u);
    std::size_t interior = 0;
    for (std::size_t e = 0; e < m.nb_edges(); e++) {
        const auto& edge = m.edges[e];
        if (edge.face1 == null) { continue; }
        interior++;
        EXPECT_EQ(std::minmax(edge.source, edge.target), std::minmax(I{1}, I{2}));
        // Oriented as in face0, the lower face: 1 -> 2 in (0, 1, 2).
        EXPECT_EQ(edge.face0, 0u);
        EXPECT_EQ(edge.source, 1u);
        EXPECT_EQ(edge.face1, 1u);
    }
    EXPECT_EQ(interior, 1u);
    // The fan of vertex 1 runs from one boundary edge through the shared edge to the other.
    const auto f1 = fan(m, 1);
    ASSERT_EQ(f1.size(), 3u);
    EXPECT_TRUE(m.is_boundary_edge(f1.front()));
    EXPECT_FALSE(m.is_boundary_edge(f1[1]));
    EXPECT_TRUE(m.is_boundary_edge(f1.back()));
}

TEST(Manifold, OrientationAndClosedness)
{
    // Same direction on the shared edge: not oriented.
    EXPECT_FALSE(make_triangular_manifold<I>({0, 1, 2, 1, 2, 3}).is_oriented);
    // A tetrahedron, consistently oriented: closed, every vertex a full cycle of three edges.
    const auto tet = make_triangular_manifold<I>({0, 2, 1, 0, 1, 3, 1, 2, 3, 2, 0, 3});
    ASSERT_TRUE(tet.is_valid());
    EXPECT_TRUE(tet.is_closed);
    EXPECT_TRUE(tet.is_oriented);
    EXPECT_EQ(tet.nb_edges(), 6u);
    for (I v = 0; v < 4; v++) { EXPECT_EQ(fan(tet, v).size(), 3u); }
    // Empty input: no vertex, no face, not closed.
    const auto empty = make_triangular_manifold<I>({});
    EXPECT_EQ(empty.nb_vertices(), 0u);
    EXPECT_FALSE(empty.is_closed);
    // Unused vertex indices are kept with no incident edge.
    const auto sparse = make_triangular_manifold<I>({2, 4, 6});
    EXPECT_EQ(sparse.nb_vertices(), 7u);
    EXPECT_EQ(sparse.nb_used_vertices, 3u);
    EXPECT_TRUE(fan(sparse, 3).empty());
}

TEST(Manifold, InteriorVertexFanIsACycleOfItsFaces)
{
    // A hexagon fan around vertex 0, faces in scrambled order.
    const auto m = make_triangular_manifold<I>({0, 3, 4, 0, 1, 2, 0, 5, 6, 0, 2, 3, 0, 6, 1, 0, 4, 5});
    ASSERT_TRUE(m.is_valid());
    const auto f0 = fan(m, 0);
    ASSERT_EQ(f0.size(), 6u);
    std::vector<I> around;
    for (const I e : f0) { around.push_back(m.edges[e].source == 0 ? m.edges[e].target : m.edges[e].source); }
    // Consecutive neighbours in the fan are consecutive on the hexagon (1..6, cyclically).
    for (std::size_t k = 0; k < 6; k++) {
        const I a = around[k];
        const I b = around[(k + 1) % 6];
        EXPECT_TRUE((a % 6) + 1 == b || (b % 6) + 1 == a) << a << " " << b;
    }
}

TEST(Manifold, InvalidInputsThrowWithTheirMessages)
{
    struct Case
    {
        std::vector<I> corners;
        std::string message;
    };
    const Case cases[] = {
        {{0, 1}, "make_triangular_manifold<I>: Wrong number of vertices"},
        {{0, 1, 0}, "graphs::Manifold<I> ctor: Invalid face with repeated vertex index (0)"},
        {{0, 0, 1}, "graphs::Manifold<I> ctor: Invalid edge (0, 0)"},
        {{0, 1, null}, "graphs::Manifold<I> ctor: Invalid edge (1, 4294967295)"},
        {{0, 1, 2, 1, 0, 3, 0, 1, 4}, "graphs::Manifold<I> ctor: Non-manifold edge (0, 1)"},
        {{0, 1, 2, 0, 3, 4}, "graphs::Manifold<I> ctor: Found a non-manifold vertex (index=0)"},
        // Two closed fans (two tetrahedra) glued at vertex 0.
        {{0, 2, 1, 0, 1, 3, 1, 2, 3, 2, 0, 3, 0, 5, 4, 0, 4, 6, 4, 5, 6, 5, 0, 6},
         "graphs::Manifold<I> ctor: Found a non-manifold vertex (index=0)"},
        // A non-manifold vertex (0) before a non-manifold edge (5, 6): the edge is reported.
        {{0, 1, 2, 0, 3, 4, 5, 6, 7, 6, 5, 8, 5, 6, 9}, "graphs::Manifold<I> ctor: Non-manifold edge (5, 6)"},
    };
    for (const auto& c : cases) {
        try {
            auto corners = c.corners;
            make_triangular_manifold<I>(std::move(corners));
            ADD_FAILURE() << "no exception for: " << c.message;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

TEST(Manifold, GeneralFacesAreValidated)
{
    using M = graphs::Manifold<I>;
    auto expect_message = [](std::vector<I> corners, M::FaceBoundaryFn fn, const std::string& message) {
        try {
            M m(std::move(corners), 1, fn);
            ADD_FAILURE() << "no exception for: " << message;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(e.what(), message);
        }
    };
    expect_message({0, 1}, [](std::size_t b) { return b + 2; }, "graphs::Manifold<I> ctor: Degenerated face (face_begin=0)");
    expect_message({0, 1, 2}, [](std::size_t b) { return b; }, "graphs::Manifold<I> ctor: Empty face");
    // A quad and a triangle are fine.
    const M m({0, 1, 2, 3, 0, 3, 4}, 2, [](std::size_t b) { return b == 0 ? 4 : 7; });
    EXPECT_TRUE(m.is_valid());
    EXPECT_EQ(m.nb_edges(), 6u);
}

TEST(Manifold, ValidityCheckerCatchesCorruption)
{
    const auto good = make_triangular_manifold<I>({0, 1, 2, 2, 1, 3, 0, 2, 4});
    ASSERT_TRUE(good.is_valid());
    auto broken_fan = good;
    auto& ve = broken_fan.storage.vertex_edges;
    const auto first = broken_fan.vertices[2].first;
    std::swap(ve[first], ve[first + 1]);  // vertex 2's fan no longer starts at a boundary edge
    EXPECT_FALSE(broken_fan.is_valid());
    auto broken_edge = good;
    broken_edge.storage.face_edges[0] = broken_edge.storage.face_edges[1];
    EXPECT_FALSE(broken_edge.is_valid());
    auto broken_face = good;
    std::swap(broken_face.edges[0].face0, broken_face.edges[0].face1);
    EXPECT_FALSE(broken_face.is_valid());
    auto stale_fans = good;  // said to have no fans, yet holding some
    stale_fans.has_vertex_fans = false;
    EXPECT_FALSE(stale_fans.is_valid());
}

/// An n x n grid of cells, (n + 1)^2 vertices row by row, each cell cut along a random diagonal
/// into two triangles of the same orientation; the cells of a `hole` x `hole` square from (2, 3)
/// are left out.
std::vector<std::array<I, 3>> grid(I n, std::mt19937& rng, I hole = 0)
{
    std::vector<std::array<I, 3>> tris;
    for (I y = 0; y < n; y++) {
        for (I x = 0; x < n; x++) {
            if (x >= 2 && x < 2 + hole && y >= 3 && y < 3 + hole) { continue; }
            const I a = y * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
            if (rng() % 2) {
                tris.push_back({a, b, d});
                tris.push_back({a, d, c});
            } else {
                tris.push_back({a, b, c});
                tris.push_back({b, d, c});
            }
        }
    }
    return tris;
}

// Vertices of high degree: a closed fan of 40 triangles around vertex 0 and an open one of 40
// around vertex 100, faces shuffled. Consecutive fan edges lead to consecutive rim vertices.
TEST(Manifold, WideFansAreChained)
{
    const I rim = 40;
    std::vector<std::array<I, 3>> tris;
    for (I k = 0; k < rim; k++) {
        tris.push_back({0, 1 + k, 1 + (k + 1) % rim});
        tris.push_back({100, 101 + k, 102 + k});
    }
    std::shuffle(tris.begin(), tris.end(), std::mt19937(3));
    std::vector<I> corners;
    for (const auto& t : tris) { corners.insert(corners.end(), t.begin(), t.end()); }
    const auto m = make_triangular_manifold<I>(std::move(corners));
    ASSERT_TRUE(m.is_valid());
    for (const auto& [centre, size, cyclic] : {std::tuple<I, std::size_t, bool>{0, rim, true}, {100, rim + 1, false}}) {
        const auto f = fan(m, centre);
        ASSERT_EQ(f.size(), size);
        for (std::size_t k = 0; k + (cyclic ? 0 : 1) < f.size(); k++) {
            const auto other = [&](I e) { return m.edges[e].source == centre ? m.edges[e].target : m.edges[e].source; };
            const I a = other(f[k]) - centre - 1;
            const I b = other(f[(k + 1) % f.size()]) - centre - 1;
            EXPECT_TRUE((a + 1) % (cyclic ? rim : rim + 1) == b || (b + 1) % (cyclic ? rim : rim + 1) == a) << centre << ": " << a << " " << b;
        }
    }
}

TEST(Manifold, EdgeSoupIsSortedAndUnique)
{
    const std::vector<graphs::Triangle<I>> tris{{2, 1, 0}, {1, 2, 3}};
    const std::vector<graphs::Edge<I>> expected{{0, 1}, {0, 2}, {1, 2}, {1, 3}, {2, 3}};
    EXPECT_EQ(graphs::to_edge_soup(tris), expected);
}

// A triangulated grid with shuffled faces, randomly flipped diagonals and rotated corners: a
// large valid input whose counts are known (Euler: V - E + F = 1 for a disk). The larger grid is
// built on several threads, over ranges of faces and vertices: the edges still come sorted by
// (smaller vertex, larger vertex), each oriented as in its lower face, and an interior vertex's
// fan starts at its edge of lowest index.
TEST(Manifold, ShuffledGridIsValid)
{
    for (const I n : {30u, 300u}) {
        std::mt19937 rng(7);
        std::vector<std::array<I, 3>> tris = grid(n, rng);
        std::shuffle(tris.begin(), tris.end(), rng);
        std::vector<I> corners;
        for (auto t : tris) {
            std::rotate(t.begin(), t.begin() + rng() % 3, t.end());
            corners.insert(corners.end(), t.begin(), t.end());
        }
        const auto m = make_triangular_manifold<I>(std::vector<I>(corners));
        ASSERT_TRUE(m.is_valid()) << n;
        EXPECT_TRUE(m.is_oriented);
        const std::size_t V = (n + 1) * (n + 1), F = 2 * n * n;
        EXPECT_EQ(V - m.nb_edges() + F, 1u);
        std::size_t boundary = 0;
        for (std::size_t e = 0; e < m.nb_edges(); e++) {
            const auto& edge = m.edges[e];
            boundary += m.is_boundary_edge(e) ? 1 : 0;
            if (e > 0) { ASSERT_LT(std::minmax(m.edges[e - 1].source, m.edges[e - 1].target), std::minmax(edge.source, edge.target)) << n << ", edge " << e; }
            if (edge.face1 != null) { ASSERT_LT(edge.face0, edge.face1); }
            // face0 runs source -> target.
            const auto fv = m.face_vertices(edge.face0);
            const auto at = std::find(fv.begin(), fv.end(), edge.source) - fv.begin();
            ASSERT_EQ(fv[(at + 1) % 3], edge.target);
        }
        EXPECT_EQ(boundary, 4 * n);
        for (I v = 0; v < V; v++) {
            const auto f = fan(m, v);
            if (!m.is_boundary_edge(f.front())) { ASSERT_EQ(f.front(), *std::min_element(f.begin(), f.end())) << n << ", vertex " << v; }
        }

        // A third triangle on an edge near the end of the vertex order.
        auto bad = corners;
        const I last = static_cast<I>(V - 1);
        bad.insert(bad.end(), {last - 1, last, static_cast<I>(V)});
        bad.insert(bad.end(), {last, last - 1, static_cast<I>(V + 1)});
        try {
            make_triangular_manifold<I>(std::move(bad));
            ADD_FAILURE() << "no exception, n " << n;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), "graphs::Manifold<I> ctor: Non-manifold edge (" + std::to_string(last) + ", " + std::to_string(last - 1) + ")");
        }
    }
}

/// The manifold of triangles by the general construction (faces of any size).
graphs::Manifold<I> general_manifold(std::vector<I> corners)
{
    const std::size_t nb_faces = corners.size() / 3;
    return graphs::Manifold<I>(std::move(corners), nb_faces, [](std::size_t begin) { return begin + 3; });
}

/// The outcome of a construction: every field, or the exception's message.
std::string outcome(const std::function<graphs::Manifold<I>()>& make)
{
    try {
        const auto m = make();
        std::ostringstream out;
        out << m.is_oriented << m.is_closed << m.has_vertex_fans << " used " << m.nb_used_vertices << "\nV";
        for (const auto& v : m.vertices) { out << " " << v.first << "+" << v.count; }
        out << "\nE";
        for (const auto& e : m.edges) { out << " " << e.source << ">" << e.target << "/" << e.face0 << "," << e.face1; }
        out << "\nF";
        for (const auto& f : m.faces) { out << " " << f.first << "+" << f.size; }
        const auto& st = m.storage;
        for (const auto* list : {&st.face_vertices, &st.face_edges, &st.vertex_edges}) {
            out << "\n";
            for (const I x : *list) { out << x << " "; }
        }
        for (const auto* list : {&st.face_edge_dir, &st.vertex_edge_dir}) {
            out << "\n";
            for (const auto x : *list) { out << int(x); }
        }
        return out.str();
    } catch (const std::exception& e) {
        return std::string("throws: ") + e.what();
    }
}

/// The manifold with its vertex fans dropped, as VertexFans::Skip leaves it.
graphs::Manifold<I> without_fans(graphs::Manifold<I> m)
{
    m.has_vertex_fans = false;
    m.vertices.clear();
    m.nb_used_vertices = 0;
    m.storage.vertex_edges.clear();
    m.storage.vertex_edge_dir.clear();
    return m;
}

/// Wheels: closed and open fans of 3 to 14 triangles around their centres, sharing no vertex.
std::vector<std::array<I, 3>> wheels(std::mt19937& rng)
{
    std::vector<std::array<I, 3>> tris;
    I next = 0;
    for (int w = 0; w < 12; w++) {
        const I centre = next++;
        const I rim = 3 + static_cast<I>(rng() % 12);
        const bool closed = w % 2 == 0;
        const I first = next;
        next += rim + (closed ? 0 : 1);
        for (I k = 0; k < rim; k++) { tris.push_back({centre, first + k, closed ? first + (k + 1) % rim : first + k + 1}); }
    }
    return tris;
}

// Triangles take their own road to the manifold (or, for any fault, the general one): the result
// must be the general construction's, field for field, or its very exception; without the vertex
// fans, the same less the fans (a vertex where two fans meet then passes). Grids of every
// kind: shuffled faces, rotated corners, flipped faces (not oriented), holes (boundary fans),
// a square hole, random bites (mostly pinching vertices), a pinched vertex (two fans), a third
// face on an edge, repeated and sparse vertices.
TEST(Manifold, TrianglesGiveTheGeneralConstructionsResult)
{
    struct Case { const char* name; I n; int flips; I hole; int bites; bool pinch; bool third_face; bool repeat; };
    const Case cases[] = {{"grid", 12, 0, 0, 0, false, false, false},      {"flipped", 12, 5, 0, 0, false, false, false},
                          {"hole", 12, 0, 4, 0, false, false, false},      {"bites", 12, 0, 0, 9, false, false, false},
                          {"pinched", 6, 0, 0, 0, true, false, false},     {"third face", 6, 0, 0, 0, false, true, false},
                          {"repeated vertex", 6, 0, 0, 0, false, false, true}, {"large", 120, 0, 50, 0, false, false, false},
                          {"large, flipped", 120, 40, 50, 0, false, false, false}, {"wheels", 0, 0, 0, 0, false, false, false},
                          {"wheels, flipped", 0, 6, 0, 0, false, false, false}};
    for (const Case& c : cases) {
        for (unsigned seed = 1; seed <= 4; seed++) {
            SCOPED_TRACE(testing::Message() << c.name << ", seed " << seed);
            std::mt19937 rng(seed);
            const I n = c.n;
            std::vector<std::array<I, 3>> tris = n == 0 ? wheels(rng) : grid(n, rng, c.hole);
            std::shuffle(tris.begin(), tris.end(), rng);
            for (int k = 0; k < c.bites && tris.size() > 1; k++) { tris.erase(tris.begin() + static_cast<std::ptrdiff_t>(rng() % tris.size())); }
            for (int k = 0; k < c.flips; k++) {  // a face turned over
                auto& t = tris[rng() % tris.size()];
                std::swap(t[0], t[1]);
            }
            if (c.pinch) {  // a triangle touching the grid at one corner only
                tris.push_back({0, (n + 1) * (n + 1), (n + 1) * (n + 1) + 1});
                tris.push_back({0, (n + 1) * (n + 1) + 2, (n + 1) * (n + 1) + 3});
            }
            if (c.third_face) { tris.insert(tris.begin() + static_cast<std::ptrdiff_t>(rng() % tris.size()), {0, 1, (n + 1) * (n + 1) + 5}); }
            if (c.repeat) { tris[rng() % tris.size()][2] = tris[0][0]; }
            std::vector<I> corners;
            for (auto t : tris) {
                std::rotate(t.begin(), t.begin() + rng() % 3, t.end());
                corners.insert(corners.end(), t.begin(), t.end());
            }
            // Vertex indices shuffled (seeds 2 and 3), or sparse: every index doubled (seed 4).
            if (seed == 2 || seed == 3) {
                std::vector<I> label(std::max<I>((n + 1) * (n + 1) + 8, 3 * static_cast<I>(tris.size())));
                std::iota(label.begin(), label.end(), I{0});
                std::shuffle(label.begin(), label.end(), rng);
                for (I& v : corners) { v = label[v]; }
            }
            if (seed == 4) {
                for (I& v : corners) { v *= 2; }
            }
            const std::string expected = outcome([&] { return general_manifold(corners); });
            EXPECT_EQ(outcome([&] { return make_triangular_manifold<I>(std::vector<I>(corners)); }), expected);
            const auto skip = [&] { return make_triangular_manifold<I>(std::vector<I>(corners), graphs::VertexFans::Skip); };
            if (expected.rfind("throws", 0) == std::string::npos) {
                EXPECT_EQ(outcome(skip), outcome([&] { return without_fans(general_manifold(corners)); }));
                EXPECT_TRUE(skip().is_valid());
            } else if (expected.find("non-manifold vertex") == std::string::npos) {
                EXPECT_EQ(outcome(skip), expected);
            }
            if (c.bites == 0 && !c.pinch && !c.third_face && !c.repeat) { EXPECT_EQ(expected.rfind("throws", 0), std::string::npos) << expected; }
        }
    }
    // A closed fan whose lowest edge's first face is not where that edge leaves the centre.
    const std::vector<I> fan_corners{0, 3, 4, 0, 1, 2, 0, 5, 6, 0, 2, 3, 0, 6, 1, 0, 4, 5};
    EXPECT_EQ(outcome([&] { return make_triangular_manifold<I>(std::vector<I>(fan_corners)); }), outcome([&] { return general_manifold(fan_corners); }));
}

}  // namespace
