/*
 * Tests how stdutils::for_index_ranges splits the indices 0..n into numbered contiguous ranges and
 * hands each to a callback as (range, first, end), and how index_range_count picks a number of
 * ranges. When callbacks throw, the test expects one exception to be rethrown, and only after
 * every range has run.
 */
#include "stdutils/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <numeric>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(IndexRanges, RangesCoverTheIndicesInOrder)
{
    // Sizes include 0 and sizes smaller than the number of ranges, where some ranges must be
    // empty.
    for (const std::size_t n : {0u, 1u, 7u, 1000u, 1003u}) {
        for (const std::size_t nb_ranges : {1u, 2u, 3u, 8u}) {
            std::vector<std::vector<std::size_t>> seen(nb_ranges);
            stdutils::for_index_ranges(n, nb_ranges, [&](std::size_t r, std::size_t first, std::size_t end) {
                for (std::size_t i = first; i < end; i++) { seen[r].push_back(i); }
            });
            std::vector<std::size_t> joined;
            for (const auto& s : seen) { joined.insert(joined.end(), s.begin(), s.end()); }
            std::vector<std::size_t> expected(n);
            std::iota(expected.begin(), expected.end(), std::size_t{0});
            EXPECT_EQ(joined, expected) << n << " in " << nb_ranges;
            // Balance is checked only when every range can get an index; for example, 1003 indices
            // in 8 ranges must give each range at least 125.
            if (n >= nb_ranges) {
                for (const auto& s : seen) { EXPECT_GE(s.size(), n / nb_ranges); }
            }
        }
    }
    EXPECT_EQ(stdutils::index_range_count(10, 100), 1u);
    // A request of 0 ranges is expected to follow the hardware thread count, at least 1 and at
    // most 8.
    EXPECT_EQ(stdutils::index_range_count(10, 0), std::min<std::size_t>(8, std::max(1u, std::thread::hardware_concurrency())));
}

TEST(IndexRanges, TheLowestFailingRangeIsReported)
{
    std::atomic<int> ran{0};
    try {
        stdutils::for_index_ranges(400, 4, [&](std::size_t r, std::size_t, std::size_t) {
            ran++;
            // Ranges 1, 2 and 3 all throw, in whatever order the threads run, and the test expects
            // the message of range 1, the lowest.
            if (r >= 1) { throw std::runtime_error("range " + std::to_string(r)); }
        });
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "range 1");
    }
    EXPECT_EQ(ran.load(), 4);  // every range ran to its end before the rethrow
}

}  // namespace
