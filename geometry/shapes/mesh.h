#pragma once
// Indexed edge and triangle sets, and the generic mesh: a triangular manifold with per-vertex
// and per-face data.

#include "geometry/graphs/graph.h"
#include "geometry/graphs/manifold.h"

#include <vector>

namespace shapes {

/// Segments between points: each edge holds two indices into `vertices`.
template <typename V, typename I>
struct Edges
{
    std::vector<V> vertices;
    std::vector<graphs::Edge<I>> edges;
};

/// Triangles over points: each face holds three indices into `vertices`, in the order given by
/// the producer.
template <typename V, typename I>
struct Triangles
{
    std::vector<V> vertices;
    std::vector<graphs::Triangle<I>> faces;
};

namespace details {
/// The record of a mesh that carries no per-vertex or per-face data.
struct EmptyData
{
};
}  // namespace details
using details::EmptyData;

/// A mesh: its topology, its vertex positions, and data attached to vertices and faces. The
/// manifold's vertex indices index `vertices` (and `vertex_data`); face k owns `face_data[k]`.
template <typename I, typename V, typename VData, typename FData>
struct GenericMesh
{
    graphs::Manifold<I, std::vector> manifold;
    std::vector<V> vertices;
    std::vector<VData> vertex_data;
    std::vector<FData> face_data;
};

}  // namespace shapes
