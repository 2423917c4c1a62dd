#pragma once
// Graphs whose vertices have at most three neighbours (the medial skeleton, whose vertices are
// the faces of a triangulation), and their extraction from an edge list.

#include "geometry/graphs/graph.h"

#include <array>
#include <vector>

namespace graphs {

template <typename I>
struct TernaryGraph
{
    struct IdxNode
    {
        I index;  ///< the vertex this node stands for (for the skeleton, a mesh face)
        /// Local indices of the adjacent nodes in the same graph; empty slots hold the null index
        /// and come after the filled ones.
        std::array<I, 3> neighbours;
    };
    std::vector<IdxNode> nodes;
};

/// Disjoint sets with union by size (no path compression: finds stay read-only).
template <typename I>
struct UnionFind
{
    struct Elt
    {
        I parent;
        I size;
    };
    std::vector<Elt> elts;

    explicit UnionFind(std::size_t n);
    I find(I i) const;
    /// Merges the sets of a and b: the smaller set goes under the other; on equal sizes b's root
    /// goes under a's. Returns the surviving root.
    I unite(I a, I b);
};

/// Splits an edge list into connected graphs of degree at most 3, in the order of their lowest
/// vertex; nodes in ascending vertex order, neighbours in edge order.
/// \throws std::invalid_argument "extract_ternary_graphs: A vertex among [f, g] has a degree > 3"
template <typename I>
std::vector<TernaryGraph<I>> extract_ternary_graphs(const std::vector<Edge<I>>& edges);

extern template struct UnionFind<unsigned int>;
extern template std::vector<TernaryGraph<unsigned int>> extract_ternary_graphs(const std::vector<Edge<unsigned int>>&);

}  // namespace graphs
