#pragma once
// Index-only graph vocabulary: the null index, edges and triangles of vertex indices.

#include <array>
#include <limits>
#include <utility>

namespace graphs {

/// The index that stands for "no vertex" or "no face": the largest value of the index type.
template <typename I>
inline constexpr I null_index = std::numeric_limits<I>::max();

/// A pair of vertex indices. Where an undirected edge must be unique it is stored with the
/// smaller index first, and edges compare lexicographically.
template <typename I>
using Edge = std::pair<I, I>;

/// Three vertex indices, in the order given by their producer.
template <typename I>
using Triangle = std::array<I, 3>;

}  // namespace graphs
