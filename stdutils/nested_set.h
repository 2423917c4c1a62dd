#pragma once
// NestedSet: a forest stored in pre-order (the nested-set model).
//
// `elements` holds the nodes so that every node is followed by all of its descendants;
// `ends[i]` is one past the last descendant of element i, so the subtree of i is the index
// range [i, ends[i]) and a leaf has ends[i] == i + 1. The children of i are found by starting
// at i + 1 and jumping from each child j to ends[j] until ends[i] is reached; the roots are
// found the same way over [0, size).
//
// To build a hierarchy, push a node, push all its descendants, then set the node's `ends`
// entry to the element count.

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace stdutils {

template <typename T>
struct NestedSet
{
    std::vector<T> elements;
    std::vector<std::size_t> ends;

    std::size_t size() const noexcept { return elements.size(); }
    bool empty() const noexcept { return elements.empty(); }
    void clear() noexcept
    {
        elements.clear();
        ends.clear();
    }

    /// Appends one element as a leaf and returns it.
    T& push_back(const T& value)
    {
        elements.push_back(value);
        ends.push_back(elements.size());
        return elements.back();
    }
    T& push_back(T&& value)
    {
        elements.push_back(std::move(value));
        ends.push_back(elements.size());
        return elements.back();
    }
    template <typename... Args>
    T& emplace_back(Args&&... args)
    {
        elements.emplace_back(std::forward<Args>(args)...);
        ends.push_back(elements.size());
        return elements.back();
    }

    /// Removes every element for which the predicate holds. The children of a removed element
    /// move one level up; the kept elements keep their relative order.
    template <typename Pred>
    void erase_if(Pred&& pred)
    {
        const std::size_t n = elements.size();
        // new_index[k] = number of kept elements among 0..k-1, for k in 0..n
        std::vector<std::size_t> new_index(n + 1, 0);
        std::vector<bool> keep(n);
        for (std::size_t k = 0; k < n; k++) {
            keep[k] = !pred(elements[k]);
            new_index[k + 1] = new_index[k] + (keep[k] ? 1 : 0);
        }
        std::size_t w = 0;
        for (std::size_t k = 0; k < n; k++) {
            if (!keep[k]) { continue; }
            if (w != k) { elements[w] = std::move(elements[k]); }
            ends[w] = new_index[ends[k]];
            w++;
        }
        elements.resize(w);
        ends.resize(w);
    }

    /// The same forest with every element mapped through f (any callable from T to U).
    template <typename U, typename Fn>
    NestedSet<U> map(Fn&& f) const
    {
        NestedSet<U> result;
        result.elements.reserve(elements.size());
        for (const auto& e : elements) { result.elements.push_back(f(e)); }
        result.ends = ends;
        return result;
    }

    /// Visits the roots (the elements of depth 0) in order.
    template <typename Fn>
    void for_each_root(Fn&& fn) const
    {
        for (std::size_t i = 0; i < elements.size(); i = ends[i]) { fn(i); }
    }

    /// Visits the children of element i in order.
    template <typename Fn>
    void for_each_child(std::size_t i, Fn&& fn) const
    {
        for (std::size_t j = i + 1; j < ends[i]; j = ends[j]) { fn(j); }
    }

    /// Checks the invariants: one `ends` entry per element, every subtree inside its parent's.
    bool is_valid() const
    {
        if (ends.size() != elements.size()) { return false; }
        std::vector<std::size_t> open;  // ends of the ancestors of the current element
        for (std::size_t i = 0; i < elements.size(); i++) {
            while (!open.empty() && open.back() <= i) { open.pop_back(); }
            if (ends[i] <= i || ends[i] > elements.size()) { return false; }
            if (!open.empty() && ends[i] > open.back()) { return false; }
            open.push_back(ends[i]);
        }
        return true;
    }
};

}  // namespace stdutils
