#include "geometry/shapes/delaunay_dual_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using V = shapes::Vect2d<double>;
using Mesh = shapes::DelaunayDualMesh2d<double, unsigned>;

TEST(DelaunayDualMesh, SquareFacesShareTheirCircumcentre)
{
    const shapes::Triangles<V, unsigned> square{{{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {{0, 1, 2}, {0, 2, 3}}};
    const Mesh mesh(square);
    ASSERT_TRUE(mesh.manifold.is_valid());
    ASSERT_EQ(mesh.face_data.size(), 2u);
    EXPECT_EQ(mesh.vertices, square.vertices);
    for (const auto& fd : mesh.face_data) {
        EXPECT_FALSE(fd.is_degenerate);
        EXPECT_NEAR(fd.circumcenter.x, 1.0, 1e-12);
        EXPECT_NEAR(fd.circumcenter.y, 1.0, 1e-12);
        EXPECT_NEAR(fd.circumradius, std::sqrt(2.0), 1e-12);
        EXPECT_DOUBLE_EQ(fd.area, 2.0);
        EXPECT_EQ(fd.color, 0);
    }
    // Built from triangles it may take over: the same mesh.
    const Mesh moved{shapes::Triangles<V, unsigned>(square)};
    EXPECT_EQ(moved.vertices, square.vertices);
    EXPECT_EQ(moved.manifold.nb_edges(), mesh.manifold.nb_edges());
    ASSERT_EQ(moved.face_data.size(), 2u);
    EXPECT_EQ(moved.face_data[1].circumcenter, mesh.face_data[1].circumcenter);
}

TEST(DelaunayDualMesh, CircumcentreOfAnObtuseAndAnAcuteTriangle)
{
    struct Case
    {
        V c, a, b, centre;
    };
    const Case cases[] = {
        {{0, 0}, {2, 0}, {1, 2}, {1, 0.75}},
        {{1, 2}, {0, 0}, {2, 0}, {1, 0.75}},   // same triangle, corners rotated
        {{0, 0}, {4, 0}, {2, 0.5}, {2, -3.75}},  // obtuse at b: the centre lies outside
    };
    for (const auto& c : cases) {
        const auto fd = shapes::dual_mesh::face_data(c.c, c.a, c.b);
        EXPECT_NEAR(fd.circumcenter.x, c.centre.x, 1e-12);
        EXPECT_NEAR(fd.circumcenter.y, c.centre.y, 1e-12);
        for (const V& p : {c.a, c.b, c.c}) { EXPECT_NEAR((p - fd.circumcenter).norm(), fd.circumradius, 1e-12); }
    }
}

TEST(DelaunayDualMesh, DegenerateFaces)
{
    // Collinear corners, then a zero-length second edge (a == b is caught by the manifold, so
    // the face data function is checked directly).
    const Mesh mesh(shapes::Triangles<V, unsigned>{{{0, 0}, {1, 1}, {3, 3}}, {{0, 1, 2}}});
    const auto& fd = mesh.face_data[0];
    EXPECT_TRUE(fd.is_degenerate);
    EXPECT_EQ(fd.circumradius, std::numeric_limits<double>::max());
    EXPECT_EQ(fd.circumcenter, (V{2, -2}));  // (dy, -dx) of the second edge (1,1) -> (3,3)
    EXPECT_EQ(fd.area, 0.0);
    EXPECT_TRUE(shapes::dual_mesh::face_data(V{0, 0}, V{1, 1}, V{1, 1}).is_degenerate);
    EXPECT_TRUE(shapes::circumcenters(shapes::Triangles<V, unsigned>{mesh.vertices, {{0, 1, 2}}}).points.empty());
    EXPECT_EQ(shapes::dual_mesh::extract_circumcenters(mesh).points.size(), 1u);
}

/// A grid of n x n unit squares, two triangles each.
shapes::Triangles<V, unsigned> grid(unsigned n)
{
    shapes::Triangles<V, unsigned> t;
    for (unsigned y = 0; y <= n; y++) {
        for (unsigned x = 0; x <= n; x++) { t.vertices.emplace_back(x, y + 0.01 * x); }
    }
    for (unsigned y = 0; y < n; y++) {
        for (unsigned x = 0; x < n; x++) {
            const unsigned a = y * (n + 1) + x;
            t.faces.push_back({a, a + 1, a + n + 2});
            t.faces.push_back({a, a + n + 2, a + n + 1});
        }
    }
    return t;
}

// Small meshes and meshes large enough for the face data to be computed beside the manifold:
// every face gets the data of its own corners, and a corner that is no vertex is refused.
TEST(DelaunayDualMesh, FaceDataOfSmallAndLargeMeshes)
{
    for (const unsigned n : {2u, 60u}) {
        const auto tri = grid(n);
        const Mesh mesh(tri);
        ASSERT_EQ(mesh.face_data.size(), tri.faces.size());
        for (std::size_t f = 0; f < tri.faces.size(); f++) {
            const auto& t = tri.faces[f];
            const auto expected = shapes::dual_mesh::face_data(tri.vertices[t[0]], tri.vertices[t[1]], tri.vertices[t[2]]);
            ASSERT_EQ(mesh.face_data[f].circumcenter, expected.circumcenter) << "n " << n << ", face " << f;
            ASSERT_EQ(mesh.face_data[f].area, expected.area);
        }
        auto bad = tri;
        bad.faces.push_back({0, static_cast<unsigned>(tri.vertices.size()), 1});
        try {
            Mesh{bad};
            ADD_FAILURE() << "no exception, n " << n;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "DelaunayDualMesh2d: A face has a vertex index out of range");
        }
    }
}

TEST(DelaunayDualMesh, NonManifoldTrianglesThrow)
{
    const shapes::Triangles<V, unsigned> bowtie{{{0, 0}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}}, {{0, 1, 2}, {0, 3, 4}}};
    EXPECT_THROW(Mesh{bowtie}, std::invalid_argument);
}

}  // namespace
