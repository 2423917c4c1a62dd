#pragma once
// PathIndex: a position along a path of `size` vertex positions, cyclic for a closed path, and
// the walk over the vertices of an EdgePath.

#include "geometry/graphs/graph.h"
#include "geometry/graphs/paths.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace graphs {

/// A position in [0, size), or the null index ("undefined"). S is the signed distance type.
template <typename I, typename S = int>
struct PathIndex
{
    I index = null_index<I>;
    I size = 0;
    bool cyclic = false;

    PathIndex() = default;
    PathIndex(I size_, bool cyclic_) : size(size_), cyclic(cyclic_) {}
    PathIndex(I size_, bool cyclic_, I i) : size(size_), cyclic(cyclic_) { set(i); }

    bool is_defined() const noexcept { return index != null_index<I>; }

    /// Accepts the null index, or a position inside the range.
    /// \throws std::out_of_range otherwise.
    void set(I i)
    {
        if (i == null_index<I>) {
            index = i;
            return;
        }
        if (size == 0) { throw std::out_of_range("Only the 'undef' index is supported on a range of size 0"); }
        if (i >= size) {
            throw std::out_of_range("The path index (" + std::to_string(i) + ") is outside of range (0-" + std::to_string(size - 1) + ")");
        }
        index = i;
    }

    /// \throws std::runtime_error "The path index is undefined" on the null index.
    I get() const
    {
        if (!is_defined()) { throw std::runtime_error("The path index is undefined"); }
        return index;
    }

    /// One position forward: past the end, back to 0 on a cyclic range, else undefined.
    /// An undefined index stays undefined.
    PathIndex& operator++() noexcept
    {
        if (!is_defined()) { return *this; }
        index = static_cast<I>(index + 1);
        if (index == size) { index = cyclic ? I{0} : null_index<I>; }
        return *this;
    }
    /// One position back: before 0, to size - 1 on a cyclic range, else undefined.
    PathIndex& operator--() noexcept
    {
        if (!is_defined()) { return *this; }
        if (index == 0) {
            index = cyclic ? static_cast<I>(size - 1) : null_index<I>;
        } else {
            index = static_cast<I>(index - 1);
        }
        return *this;
    }

    /// \throws std::invalid_argument when the two positions are not on the same kind of range.
    friend bool operator==(const PathIndex& a, const PathIndex& b)
    {
        if (a.cyclic != b.cyclic || a.size != b.size) {
            throw std::invalid_argument("Trying to compare PathIndex objects on incompatible ranges");
        }
        return a.index == b.index;
    }
};

/// The element of `range` at position i. \throws std::runtime_error on an undefined index.
template <typename Range, typename I, typename S>
decltype(auto) at(Range& range, const PathIndex<I, S>& i)
{
    return range[i.get()];
}

namespace details {
template <typename I, typename S>
void check_distance_arguments(const PathIndex<I, S>& a, const PathIndex<I, S>& b)
{
    if (a.cyclic != b.cyclic || a.size != b.size) {
        throw std::invalid_argument("Trying to measure the distance between PathIndex objects on incompatible ranges");
    }
    if (!a.is_defined()) { throw std::invalid_argument("Distance between two PathIndex objects: 'first' is undefined"); }
    if (!b.is_defined()) { throw std::invalid_argument("Distance between two PathIndex objects: 'last' is undefined"); }
}
}  // namespace details

/// b - a; on a cyclic range, the number of steps forward from a to b.
template <typename I, typename S>
S signed_distance(const PathIndex<I, S>& a, const PathIndex<I, S>& b)
{
    details::check_distance_arguments(a, b);
    if (a.cyclic) {
        const std::uint32_t size = static_cast<std::uint32_t>(a.size);
        return static_cast<S>((static_cast<std::uint32_t>(b.index) - static_cast<std::uint32_t>(a.index) + size) % size);
    }
    return static_cast<S>(b.index) - static_cast<S>(a.index);
}

/// |b - a|; on a cyclic range, the shorter way round.
template <typename I, typename S>
I geometrical_distance(const PathIndex<I, S>& a, const PathIndex<I, S>& b)
{
    details::check_distance_arguments(a, b);
    if (a.cyclic) { return static_cast<I>(std::min(signed_distance(a, b), signed_distance(b, a))); }
    return a.index < b.index ? static_cast<I>(b.index - a.index) : static_cast<I>(a.index - b.index);
}

/// Calls callback(PathIndex const&, I vertex, edge const&, bool is_last) for each vertex position
/// of the path: the start vertex of each element, plus the end of the last element for an open
/// path (passed with the last element's edge). Nothing happens for an empty path.
template <typename I, template <typename> class E, typename Callback>
void visit_vertices(const EdgePath<I, E>& path, Callback&& callback)
{
    if (path.elts.empty()) { return; }
    const std::size_t n = path.elts.size() + (path.closed ? 0 : 1);
    PathIndex<I, int> position(static_cast<I>(n), path.closed);
    for (std::size_t i = 0; i < n; i++) {
        position.set(static_cast<I>(i));
        const bool extra = i == path.elts.size();
        const auto& elt = path.elts[extra ? i - 1 : i];
        callback(static_cast<const PathIndex<I, int>&>(position), extra ? elt.end() : elt.start(), elt.edge, i + 1 == n);
    }
}

}  // namespace graphs
