#pragma once
// A domain of the reconstructed outline (a region between curves) with its cleaned skeleton,
// and the trimming of that skeleton to its heavy branches.

#include "geometry/geom/haircut.h"
#include "geometry/graphs/ternary_graph.h"

#include <vector>

namespace geom {

template <typename F, typename I>
struct Domain
{
    /// The cleaned skeleton: the core nodes first, then each kept branch as a contiguous chain
    /// (from the core towards the tip, along neighbour slot 1). A node's index is a mesh face.
    std::vector<typename graphs::TernaryGraph<I>::IdxNode> nodes;
    /// The branches in descending weight, closed by the entry {number of nodes, 0}; so
    /// branches[0].first is the number of core nodes. Empty when the domain has no skeleton.
    std::vector<Branch<F>> branches;
    bool is_outer = false;  ///< the domain touches the outside of the triangulation
    F area = F(0);          ///< total area of the domain's faces (0 when it has no skeleton)
    bool is_marked = false; ///< free for callers (e.g. a selection); carried by trim
};

/// The domain with only its branches of weight >= min_weight (weight 0 never qualifies): the
/// core and the branches before the first lighter one. Links to dropped nodes become the null
/// index and each node's slots are re-sorted (null last). A copy when every branch qualifies.
template <typename F, typename I>
Domain<F, I> trim(const Domain<F, I>& domain, F min_weight);

extern template Domain<double, unsigned> trim(const Domain<double, unsigned>&, double);

}  // namespace geom
