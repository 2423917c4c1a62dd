#pragma once
// Paths along the edges of a graph: chaining an unordered set of edges into polylines.
//
//  - extract_paths: maximal paths through vertices of degree 2. A connected component that is a
//    simple cycle gives one closed path; other paths run between vertices of degree != 2.
//  - extract_paths_maximize_cycles: the same, then the open paths are stitched at their common
//    end points so that as many closed cycles as possible come out (details::ClosedPathFinder).
//
// The result depends only on the order of the input edges (no hash or pointer order).

#include "geometry/graphs/graph.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

namespace graphs {

/// An undirected edge with its index in the list it came from (for crust edges, the index of
/// the mesh edge).
template <typename I>
struct IndexedEdge
{
    I source;
    I target;
    I index;

    friend bool operator==(const IndexedEdge&, const IndexedEdge&) = default;
};

/// A sequence of edges, each traversed from its start vertex (target if reversed, else source)
/// to its end vertex. The end of element k is the start of element k + 1; a closed path's last
/// vertex equals its first.
template <typename I, template <typename> class E = IndexedEdge>
struct EdgePath
{
    using Edge = E<I>;
    struct Elt
    {
        Edge edge;
        bool reversed = false;

        I start() const noexcept { return reversed ? edge.target : edge.source; }
        I end() const noexcept { return reversed ? edge.source : edge.target; }
        friend bool operator==(const Elt&, const Elt&) = default;
    };

    bool closed = false;
    std::vector<Elt> elts;

    /// The start of the first element, or the null index for an empty path.
    I first_vertex() const noexcept { return elts.empty() ? null_index<I> : elts.front().start(); }
    /// The end of the last element, or the null index for an empty path.
    I last_vertex() const noexcept { return elts.empty() ? null_index<I> : elts.back().end(); }
    /// Reverses the order of the elements and the direction of each.
    void reverse();
};

/// Appends b to a when a's last vertex is b's first: b is emptied and a becomes closed when its
/// ends meet. Otherwise nothing changes. Returns whether the paths were joined.
template <typename I, template <typename> class E>
bool stitch(EdgePath<I, E>& a, EdgePath<I, E>& b);

/// A predicate for std::remove_if over IndexedEdge values that removes every edge whose
/// undirected pair was already seen earlier in the range (the first occurrence stays).
/// Copies share the set of seen pairs, so the predicate may be copied by the algorithm.
template <typename I>
class filter_out_duplicates
{
public:
    filter_out_duplicates() : m_seen(std::make_shared<std::unordered_set<unsigned long long>>()) {}
    bool operator()(const IndexedEdge<I>& e) const
    {
        const unsigned long long lo = e.source < e.target ? e.source : e.target;
        const unsigned long long hi = e.source < e.target ? e.target : e.source;
        return !m_seen->insert((hi << 32) ^ lo).second;
    }

private:
    static_assert(sizeof(I) <= 4, "the pair key packs two indices in 64 bits");
    std::shared_ptr<std::unordered_set<unsigned long long>> m_seen;
};

/// Maximal paths through the vertices of degree 2. Self-loops are ignored.
template <typename I>
std::vector<EdgePath<I>> extract_paths(const std::vector<IndexedEdge<I>>& edges);

/// The paths of extract_paths, the closed ones first, then the open ones stitched into as many
/// cycles as possible; what cannot be closed comes out open.
template <typename I>
std::vector<EdgePath<I>> extract_paths_maximize_cycles(const std::vector<IndexedEdge<I>>& edges);

namespace details {

/// Stitches open paths into cycles. The paths form a multigraph on their end points
/// ("endpoints"); each open path is recorded in two slots, one at each end. The live slots of an
/// endpoint are kept first in its slice, sorted by ascending length.
template <typename I>
class ClosedPathFinder
{
public:
    struct Path
    {
        std::size_t path;  ///< index of the open path in the caller's list; unused slot: max size_t
        I from;            ///< end point (a vertex, then the endpoint index once sorted)
        I to;              ///< other end point (idem)
        std::size_t length;
    };
    struct Endpoint
    {
        I vertex;
        I count;            ///< number of live paths leaving this endpoint
        std::size_t first;  ///< first slot in the sorted path list
    };
    struct DFSNode
    {
        std::size_t parent;  ///< node index in the tree
        std::size_t slot;    ///< the path slot that leads to this node
    };
    struct DFSTree
    {
        I root;
        std::vector<DFSNode> nodes;    ///< node 0 is the root (slot: null)
        std::vector<DFSNode> closing;  ///< non-tree path slots met during the search
    };

    static constexpr std::size_t unused_slot = static_cast<std::size_t>(-1);

    /// The end vertices and the number of edges of one open path.
    struct OpenPath
    {
        I first;
        I last;
        std::size_t length;
    };
    /// Records open path i (of `paths`) in two slots; the slots are sorted by (from, length).
    explicit ClosedPathFinder(const std::vector<OpenPath>& paths);

    using EmitFn = std::function<void(std::size_t path)>;
    using JoinFn = std::function<void(std::size_t p, std::size_t q, I vertex)>;

    /// Runs the search. emit(path) hands over a finished path (closed or open); join(p, q, vertex)
    /// must orient p to end at `vertex` and q to start there, then make p absorb q.
    void find_paths(const EmitFn& emit, const JoinFn& join);

    DFSTree build_dfs_tree(I root) const;

    const std::vector<Path>& slots() const noexcept { return m_slots; }
    const std::vector<Endpoint>& endpoints() const noexcept { return m_endpoints; }

private:
    void remove_path(I endpoint, std::size_t path);
    void sift_slot(I endpoint, std::size_t slot);
    bool close_single(I endpoint, const EmitFn& emit);
    bool join_pair(I endpoint, const EmitFn& emit, const JoinFn& join);
    bool close_cycle_at(I endpoint, const EmitFn& emit, const JoinFn& join);

    std::vector<Path> m_slots;
    std::vector<Endpoint> m_endpoints;
    std::size_t m_nb_paths = 0;
};

}  // namespace details

extern template struct EdgePath<unsigned int, IndexedEdge>;
extern template class details::ClosedPathFinder<unsigned int>;
extern template bool stitch(EdgePath<unsigned int, IndexedEdge>&, EdgePath<unsigned int, IndexedEdge>&);
extern template std::vector<EdgePath<unsigned int>> extract_paths(const std::vector<IndexedEdge<unsigned int>>&);
extern template std::vector<EdgePath<unsigned int>> extract_paths_maximize_cycles(const std::vector<IndexedEdge<unsigned int>>&);

}  // namespace graphs
