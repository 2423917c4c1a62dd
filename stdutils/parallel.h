#pragma once
// Parallel loops: a loop over [0, n) split into consecutive ranges that run on separate threads.
//
// A loop whose iterations are independent (each writes only what belongs to its own index, or to
// its own range's output, and reads nothing another range writes) gives the same result whatever
// the split: outputs kept per range and joined in range order come out in index order.

#include <algorithm>
#include <cstddef>
#include <exception>
#include <future>
#include <system_error>
#include <thread>
#include <vector>

namespace stdutils {

/// The number of ranges to split [0, n) into: one per hardware thread (at most 8), fewer when a
/// range would hold fewer than `min_per_range` indices, at least 1.
inline std::size_t index_range_count(std::size_t n, std::size_t min_per_range) noexcept
{
    const std::size_t hardware = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp<std::size_t>(n / std::max<std::size_t>(min_per_range, 1), 1, std::min<std::size_t>(hardware, 8));
}

/// The first index of range r of `nb_ranges` over [0, n).
inline std::size_t index_range_begin(std::size_t n, std::size_t nb_ranges, std::size_t r) noexcept
{
    return n / nb_ranges * r + std::min(r, n % nb_ranges);
}

/// Calls fn(r, first, end) for the ranges r = 0 .. nb_ranges - 1 of [0, n), range 0 on the
/// calling thread and the others on threads of their own (on the calling thread too when no
/// thread can be started). Returns when all have ended; then rethrows the exception of the lowest
/// range that threw, as a loop over the ranges in order would have thrown it first.
template <typename Fn>
void for_index_ranges(std::size_t n, std::size_t nb_ranges, const Fn& fn)
{
    nb_ranges = std::max<std::size_t>(nb_ranges, 1);
    const auto run = [&](std::size_t r) { fn(r, index_range_begin(n, nb_ranges, r), index_range_begin(n, nb_ranges, r + 1)); };
    std::vector<std::future<void>> others;
    others.reserve(nb_ranges);
    for (std::size_t r = 1; r < nb_ranges; r++) {
        try {
            others.push_back(std::async(std::launch::async, run, r));
        } catch (const std::system_error&) {
            others.emplace_back();  // no thread to be had: range r runs below, on this thread
        }
    }
    std::exception_ptr first_error;
    try {
        run(0);
    } catch (...) {
        first_error = std::current_exception();
    }
    for (std::size_t r = 1; r < nb_ranges; r++) {
        std::future<void>& f = others[r - 1];
        try {
            if (f.valid()) {
                f.get();
            } else {
                run(r);
            }
        } catch (...) {
            if (!first_error) { first_error = std::current_exception(); }
        }
    }
    if (first_error) { std::rethrow_exception(first_error); }
}

}  // namespace stdutils
