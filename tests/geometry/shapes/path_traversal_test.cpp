#include "geometry/shapes/path_traversal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using V = shapes::Vect2d<int>;

/// The calls of a traversal as text: "F(a,b)" first edge, "V(p,v,q)" vertex, "L(a,b)" last
/// edge, with each point written as its x (the tests use points (k, 0)).
std::string calls(bool closed, int n)
{
    shapes::PointPath<V> path;
    path.closed = closed;
    for (int k = 0; k < n; k++) { path.vertices.push_back(V(k, 0)); }
    std::string out;
    const auto x = [](const V& p) { return std::to_string(p.x); };
    shapes::traverse_vertices_and_edges(
        path, [&](const V& a, const V& b) { out += "F(" + x(a) + "," + x(b) + ")"; },
        [&](const V& p, const V& v, const V& q) { out += "V(" + x(p) + "," + x(v) + "," + x(q) + ")"; },
        [&](const V& a, const V& b) { out += "L(" + x(a) + "," + x(b) + ")"; });
    return out;
}

TEST(TraverseVerticesAndEdges, OpenAndClosedPaths)
{
    struct Case { bool closed; int n; const char* calls; };
    const Case cases[] = {
        {false, 0, ""},
        {false, 1, ""},
        {false, 2, "F(0,1)L(0,1)"},
        {false, 3, "F(0,1)V(0,1,2)L(1,2)"},
        {false, 5, "F(0,1)V(0,1,2)V(1,2,3)V(2,3,4)L(3,4)"},
        {true, 0, ""},
        {true, 1, ""},
        {true, 2, "V(1,0,1)V(0,1,0)"},
        {true, 4, "V(3,0,1)V(0,1,2)V(1,2,3)V(2,3,0)"},
    };
    for (const auto& c : cases) { EXPECT_EQ(calls(c.closed, c.n), c.calls) << (c.closed ? "closed " : "open ") << c.n; }
}

}  // namespace
