#pragma once
// Triangular (more generally, polygonal) manifold: an indexed-face mesh topology with an explicit
// edge table and, for each vertex, its incident edges in fan order.
//
// Construction validates the input and throws std::invalid_argument with a fixed message on:
// an empty face, too many faces for the index type, a face repeating a vertex, an edge with the
// null index, a face of fewer than 3 corners, an edge shared by more than two faces, and a
// vertex whose incident faces do not form a single fan (two fans touching at one vertex).
//
// Fan order: two consecutive entries of a vertex's slice of `vertex_edges` are the two edges at
// that vertex of one common face. Around a boundary vertex the slice runs from one boundary edge
// to the other; around an interior vertex it is a full cycle.
//
// Determinism: the first face (lowest face index) of an edge is its `face0`, and gives the
// edge its orientation; an interior vertex's fan starts at its edge of lowest index.

#include "geometry/graphs/graph.h"
#include "stdutils/span.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace graphs {

template <typename I, template <typename...> class Container = std::vector>
struct Manifold
{
    struct MVertex
    {
        std::size_t first = 0;  ///< index of the first incident edge in `vertex_edges`
        std::size_t count = 0;  ///< number of incident edges
    };
    /// An edge oriented as in its first face: source -> target; face1 is the null index on the
    /// boundary.
    struct MEdge
    {
        I source;
        I target;
        I face0;
        I face1;
    };
    using PublicEdge = MEdge;
    struct MFace
    {
        std::size_t first = 0;  ///< index of the first corner in `face_vertices`
        std::size_t size = 0;   ///< number of corners
    };
    struct Storage
    {
        Container<I> face_vertices;              ///< the corners of all faces, face after face
        Container<I> face_edges;                 ///< per corner: the edge to the next corner
        Container<std::uint8_t> face_edge_dir;   ///< per corner: 1 when this face is the edge's face0
        Container<I> vertex_edges;               ///< per vertex: its incident edges in fan order
        Container<std::uint8_t> vertex_edge_dir; ///< parallel to vertex_edges: 1 when the vertex is the source
    };

    bool is_oriented = true;
    bool is_closed = false;
    /// False for a manifold built without its vertex fans (VertexFans::Skip): then `vertices`,
    /// `vertex_edges` and `vertex_edge_dir` are empty and nb_used_vertices is 0.
    bool has_vertex_fans = true;
    Container<MVertex> vertices;
    std::size_t nb_used_vertices = 0;
    Container<MEdge> edges;
    Container<MFace> faces;
    Storage storage;

    /// Returns the position one past the last corner of the face that starts at `face_begin`.
    using FaceBoundaryFn = std::function<std::size_t(std::size_t face_begin)>;

    /// The empty manifold.
    Manifold() = default;
    /// Builds the topology of the faces listed in `face_vertices` (consecutive runs of corners
    /// delimited by `next_boundary`). \throws std::invalid_argument on invalid or non-manifold input.
    Manifold(Container<I>&& face_vertices, std::size_t nb_faces_hint, const FaceBoundaryFn& next_boundary);

    std::size_t nb_vertices() const noexcept { return vertices.size(); }
    std::size_t nb_edges() const noexcept { return edges.size(); }
    std::size_t nb_faces() const noexcept { return faces.size(); }

    stdutils::Span<const I> face_vertices(std::size_t f) const noexcept
    {
        return {storage.face_vertices.data() + faces[f].first, faces[f].size};
    }
    stdutils::Span<const I> face_edges(std::size_t f) const noexcept
    {
        return {storage.face_edges.data() + faces[f].first, faces[f].size};
    }
    /// The incident edges of vertex v, in fan order.
    stdutils::Span<const I> vertex_edges(std::size_t v) const noexcept
    {
        return {storage.vertex_edges.data() + vertices[v].first, vertices[v].count};
    }
    bool is_boundary_edge(std::size_t e) const noexcept { return edges[e].face1 == null_index<I>; }

    /// Re-checks every invariant of the structure (edge table, corner-to-edge links, fans; for a
    /// manifold without its fans, that they are all empty).
    bool is_valid() const;
};

/// Whether make_triangular_manifold builds the vertex fans.
enum class VertexFans
{
    Build,  ///< the whole structure
    Skip,   ///< faces and edges only, for users that never walk around a vertex
};

/// Builds the manifold of a triangle soup given as consecutive triples of vertex indices.
/// With VertexFans::Skip the vertex fans are left out (has_vertex_fans is false) whenever the
/// faces are valid and no edge has three faces; the faces and edges are those of the whole
/// structure, but a vertex where two fans meet is then not detected.
/// \throws std::invalid_argument "make_triangular_manifold<I>: Wrong number of vertices" when the
///         length is not a multiple of 3, and the manifold's validation errors.
template <typename I>
Manifold<I, std::vector> make_triangular_manifold(std::vector<I>&& face_vertices, VertexFans fans = VertexFans::Build);

/// The undirected edges of the triangles, each with its smaller index first, sorted and unique.
template <typename I>
std::vector<Edge<I>> to_edge_soup(const std::vector<Triangle<I>>& triangles);

extern template struct Manifold<unsigned int, std::vector>;
extern template Manifold<unsigned int, std::vector> make_triangular_manifold(std::vector<unsigned int>&&, VertexFans);
extern template std::vector<Edge<unsigned int>> to_edge_soup(const std::vector<Triangle<unsigned int>>&);

}  // namespace graphs
