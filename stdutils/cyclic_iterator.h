#pragma once
// CyclicIterator: walks a range [begin, end) exactly once around, starting at any element.
//
// The first iterator of a walk is (cycle_start, false) and its end is (cycle_start, true):
// incrementing from the last element goes back to `begin`, and coming back to `cycle_start`
// sets `cycle_flag`. An empty range is walked by the single iterator (begin, true), which is
// already its own end.

#include <iterator>
#include <stdexcept>

namespace stdutils {

template <typename It>
struct CyclicIterator
{
    using iterator_category = std::forward_iterator_tag;
    using value_type = typename std::iterator_traits<It>::value_type;
    using difference_type = typename std::iterator_traits<It>::difference_type;
    using pointer = typename std::iterator_traits<It>::pointer;
    using reference = typename std::iterator_traits<It>::reference;

    It begin;
    It end;
    It current;
    It cycle_start;
    bool cycle_flag;

    /// \pre on a non-empty range, cycle_start is an element of it (not `end`);
    ///      on an empty range, cycle_start == begin and cycle_flag is true.
    CyclicIterator(It begin_, It end_, It cycle_start_, bool cycle_flag_)
        : begin(begin_), end(end_), current(cycle_start_), cycle_start(cycle_start_), cycle_flag(cycle_flag_)
    {
        if (begin != end) {
            if (cycle_start == end) {
                throw std::invalid_argument("CyclicIterator on an non-empty range cannot have cycle_start == end");
            }
        } else {
            if (cycle_start != begin) {
                throw std::invalid_argument("CyclicIterator on an empty range and cycle_start != begin");
            }
            if (!cycle_flag) {
                throw std::invalid_argument("CyclicIterator on an empty range and cycle_flag is false");
            }
        }
    }

    reference operator*() const { return *current; }
    pointer operator->() const { return &*current; }

    CyclicIterator& operator++()
    {
        if (++current == end) { current = begin; }
        if (current == cycle_start) { cycle_flag = true; }
        return *this;
    }
    CyclicIterator operator++(int)
    {
        CyclicIterator copy = *this;
        ++*this;
        return copy;
    }

    friend bool operator==(const CyclicIterator& a, const CyclicIterator& b)
    {
        return a.current == b.current && a.cycle_flag == b.cycle_flag;
    }
    friend bool operator!=(const CyclicIterator& a, const CyclicIterator& b) { return !(a == b); }
};

/// A range-for helper: walks [begin, end) once around from `start`.
template <typename It>
struct CyclicRange
{
    CyclicIterator<It> first;
    CyclicIterator<It> last;
    CyclicIterator<It> begin() const { return first; }
    CyclicIterator<It> end() const { return last; }
};

/// \pre start is in [begin, end), or begin == end == start.
template <typename It>
CyclicRange<It> make_cyclic_range(It begin, It end, It start)
{
    const bool empty = (begin == end);
    return {CyclicIterator<It>(begin, end, start, empty), CyclicIterator<It>(begin, end, start, true)};
}

}  // namespace stdutils
