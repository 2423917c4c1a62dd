#pragma once
// The haircut: cleaning a domain's skeleton graph (the triangles of a domain joined by
// skeleton edges, a graph of degree at most 3).
//
// The skeleton of a sampled outline grows many short side branches from sampling noise. The
// haircut weighs each node by the area of its triangle, orders the graph so that every tree
// node hangs below its unique parent, sums the areas of the subtrees, and walks each branch
// from the core (the cycles, or the root of a tree) towards its tip:
//   - a side branch much lighter than its sibling (ratio `hbwrt`) is split off as a branch of
//     its own, or cut when its area is below `min_area`;
//   - where two children weigh about the same, the branch ends and both children start new
//     branches (cut below `min_area`).
// The result lists the core nodes, then each kept branch as a contiguous chain, with the
// branches in descending weight, so that `trim` can later keep the heavy branches only.

#include "geometry/graphs/graph.h"
#include "geometry/graphs/ternary_graph.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace geom {

/// A branch of a cleaned skeleton: its first node in the node list, and its weight (an area).
template <typename F>
struct Branch
{
    std::uint32_t first = 0;
    F weight = F(0);

    friend bool operator==(const Branch&, const Branch&) = default;
};

/// The weight of a skeleton node: its triangle's area and circumradius, and a node count
/// (-1 for a core node; for a tree node, the size of its subtree once the weights are summed).
template <typename F>
struct NodeWeight
{
    F area = F(0);
    F circumradius = F(0);
    int count = 1;
};

namespace ternary {

/// A ternary graph whose nodes carry data D, and the number of core nodes at its front.
template <typename D>
struct EnrichedData
{
    template <typename I>
    struct Ternary
    {
        struct Node
        {
            I index;                     ///< the vertex (mesh face) the node stands for
            std::array<I, 3> neighbours; ///< local indices; the null index for an empty slot
            D data;
        };
        std::vector<Node> nodes;
        I nb_core_nodes = 0;
    };
};

/// Breadth-first order of the nodes reachable from `start`, neighbours visited in slot order.
/// \throws std::out_of_range "ternary::traverse_bfs: The starting node is out of range"
template <typename Node, typename I>
std::vector<I> traverse_bfs(const std::vector<Node>& nodes, I start)
{
    if (start >= nodes.size()) { throw std::out_of_range("ternary::traverse_bfs: The starting node is out of range"); }
    std::vector<I> order;
    order.reserve(nodes.size());
    std::vector<bool> visited(nodes.size(), false);
    order.push_back(start);
    visited[start] = true;
    for (std::size_t head = 0; head < order.size(); head++) {
        for (const I nb : nodes[order[head]].neighbours) {
            if (nb == graphs::null_index<I> || nb >= nodes.size() || visited[nb]) { continue; }
            visited[nb] = true;
            order.push_back(nb);
        }
    }
    return order;
}

/// The unique neighbour of tree node i with a smaller index (its parent), the first in slot
/// order; the null index when there is none.
/// \throws std::out_of_range "ternary_node_has_unique_parent: The node index is out of range"
template <typename Node, typename I>
I ternary_node_has_unique_parent(const std::vector<Node>& nodes, I i)
{
    if (i >= nodes.size()) { throw std::out_of_range("ternary_node_has_unique_parent: The node index is out of range"); }
    for (const I nb : nodes[i].neighbours) {
        if (nb < i) { return nb; }  // the null index is never below i
    }
    return graphs::null_index<I>;
}

}  // namespace ternary

namespace haircut {

template <typename F>
struct Parameters
{
    F min_area = F(0);  ///< branches lighter than this are cut
    F hbwrt = F(0);     ///< side branch ratio: a child is a side branch when a_small <= hbwrt x a_big
};

template <typename F, typename I>
struct Output
{
    std::vector<typename graphs::TernaryGraph<I>::IdxNode> nodes;
    std::vector<Branch<F>> branches;
};

template <typename F, typename I>
using Graph = typename ternary::EnrichedData<NodeWeight<F>>::template Ternary<I>;

/// The haircut of a skeleton graph whose node k has the weight weights[k] (same order as
/// graph.nodes). An empty output when no node has a neighbour.
template <typename F, typename I>
Output<F, I> compute_weighted(const graphs::TernaryGraph<I>& graph, const std::vector<NodeWeight<F>>& weights, const Parameters<F>& params);
/// The same on a working graph built by the caller, each node with its weight (node counts are
/// set to 1 here): no copy of the graph.
template <typename F, typename I>
Output<F, I> compute_on(Graph<F, I>&& g, const Parameters<F>& params);

}  // namespace haircut
}  // namespace geom

namespace graphs::organized_ternary {

/// Reorders a ternary graph so that the core (what remains after peeling the leaves
/// repeatedly: the cycles and the paths between them) comes first, in descending old index,
/// and every tree node comes after its unique parent. A tree is rooted at its last peeled
/// node; a path-like tree (its last peeled node has degree 2) is renumbered breadth-first
/// from its last branching node, or from an end. Neighbour slots are renumbered and sorted
/// ascending, null last; nodes left out (isolated nodes) are dropped. Sets nb_core_nodes (at
/// least 1 unless the graph has no edge, in which case every node is dropped).
template <typename D, typename I>
void reindex(typename geom::ternary::EnrichedData<D>::template Ternary<I>& graph);

}  // namespace graphs::organized_ternary

namespace geom::haircut {
extern template Output<double, unsigned> compute_weighted(const graphs::TernaryGraph<unsigned>&, const std::vector<NodeWeight<double>>&, const Parameters<double>&);
extern template Output<double, unsigned> compute_on<double, unsigned>(Graph<double, unsigned>&&, const Parameters<double>&);
}
