#pragma once
// Walking a polyline vertex by vertex with both neighbours at hand, the way a stroke is built:
// each vertex is where two edges meet (a join), and an open path also has a first and a last
// edge with a free end (its caps).

#include "geometry/shapes/primitives.h"

#include <cstddef>

namespace shapes {

/// Calls, in path order:
///  - closed path of n >= 2 vertices: vertex(P[i-1], P[i], P[i+1]) for every i = 0 .. n-1,
///    indices modulo n (the first vertex has the last as its previous, the last has the first
///    as its next); edge callbacks are not called.
///  - open path of n >= 2 vertices: first_edge(P0, P1), then vertex(P[i-1], P[i], P[i+1]) for
///    i = 1 .. n-2, then last_edge(P[n-2], P[n-1]). With n = 2 both edge callbacks receive the
///    one edge and vertex is never called.
///  - fewer than 2 vertices: no call (a single point has no edge).
/// The callbacks take the points by const reference; their results are ignored.
template <typename V, typename FirstEdge, typename Vertex, typename LastEdge>
void traverse_vertices_and_edges(const PointPath<V>& path, FirstEdge&& first_edge, Vertex&& vertex, LastEdge&& last_edge)
{
    const auto& p = path.vertices;
    const std::size_t n = p.size();
    if (n < 2) { return; }
    if (path.closed) {
        for (std::size_t i = 0; i < n; i++) { vertex(p[i == 0 ? n - 1 : i - 1], p[i], p[i + 1 == n ? 0 : i + 1]); }
        return;
    }
    first_edge(p[0], p[1]);
    for (std::size_t i = 1; i + 1 < n; i++) { vertex(p[i - 1], p[i], p[i + 1]); }
    last_edge(p[n - 2], p[n - 1]);
}

}  // namespace shapes
