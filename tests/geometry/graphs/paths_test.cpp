#include "geometry/graphs/paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace {

using I = unsigned int;
using Edge = graphs::IndexedEdge<I>;
using Path = graphs::EdgePath<I>;

std::vector<Edge> indexed(const std::vector<std::pair<I, I>>& pairs)
{
    std::vector<Edge> edges;
    for (const auto& [a, b] : pairs) { edges.push_back({a, b, static_cast<I>(edges.size())}); }
    return edges;
}

// Checks that a path is a connected walk and returns its vertex sequence.
std::vector<I> vertex_sequence(const Path& p)
{
    std::vector<I> seq;
    for (std::size_t k = 0; k < p.elts.size(); k++) {
        if (k > 0) { EXPECT_EQ(p.elts[k - 1].end(), p.elts[k].start()) << "broken path at element " << k; }
        seq.push_back(p.elts[k].start());
    }
    if (!p.elts.empty()) { seq.push_back(p.elts.back().end()); }
    EXPECT_EQ(p.closed, !p.elts.empty() && seq.front() == seq.back());
    return seq;
}

// Every input edge appears in exactly one path, once.
void expect_partition(const std::vector<Path>& paths, std::size_t nb_edges)
{
    std::multiset<I> used;
    for (const auto& p : paths) {
        vertex_sequence(p);
        for (const auto& e : p.elts) { used.insert(e.edge.index); }
    }
    ASSERT_EQ(used.size(), nb_edges);
    for (I k = 0; k < nb_edges; k++) { EXPECT_EQ(used.count(k), 1u) << "edge " << k; }
}

TEST(ExtractPaths, CyclesChainsAndJunctions)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<I, I>> edges;
        std::size_t closed;
        std::size_t open;
    };
    const Case cases[] = {
        {"triangle", {{0, 1}, {1, 2}, {2, 0}}, 1, 0},
        {"chain", {{0, 1}, {2, 1}, {2, 3}}, 0, 1},
        {"star of three branches", {{0, 1}, {0, 2}, {0, 3}}, 0, 3},
        // Walks that start at the junction and come back to it are closed already.
        {"figure eight", {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {3, 4}, {4, 0}}, 2, 0},
        {"two separate cycles", {{0, 1}, {1, 2}, {2, 0}, {5, 6}, {6, 7}, {7, 5}}, 2, 0},
        {"parallel edges", {{0, 1}, {1, 0}}, 1, 0},
        {"empty", {}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto edges = indexed(c.edges);
        const auto paths = graphs::extract_paths(edges);
        expect_partition(paths, edges.size());
        const auto closed = static_cast<std::size_t>(std::count_if(paths.begin(), paths.end(), [](const Path& p) { return p.closed; }));
        EXPECT_EQ(closed, c.closed);
        EXPECT_EQ(paths.size() - closed, c.open);
    }
    // The chain runs from one end to the other.
    const auto chain = graphs::extract_paths(indexed({{0, 1}, {2, 1}, {2, 3}}));
    const auto seq = vertex_sequence(chain[0]);
    EXPECT_TRUE((seq == std::vector<I>{0, 1, 2, 3}) || (seq == std::vector<I>{3, 2, 1, 0}));
}

TEST(ExtractPathsMaximizeCycles, FigureEightGivesTwoCycles)
{
    const auto edges = indexed({{0, 1}, {1, 2}, {2, 0}, {0, 3}, {3, 4}, {4, 0}});
    const auto paths = graphs::extract_paths_maximize_cycles(edges);
    expect_partition(paths, edges.size());
    ASSERT_EQ(paths.size(), 2u);
    for (const auto& p : paths) {
        EXPECT_TRUE(p.closed);
        EXPECT_EQ(p.elts.size(), 3u);
    }
}

TEST(ExtractPathsMaximizeCycles, ClosesWhatCanBeClosed)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<I, I>> edges;
        std::size_t closed;
        std::size_t open;
    };
    const Case cases[] = {
        // A cycle 0-1-2-3 with a chord 0-2 (theta graph): one cycle and one leftover path.
        {"theta", {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 2}}, 1, 1},
        // A cycle with a tail: the cycle closes, the tail stays open.
        {"lollipop", {{0, 1}, {1, 2}, {2, 0}, {2, 3}, {3, 4}}, 1, 1},
        // Three cycles through one vertex (degree 6).
        {"clover", {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {3, 4}, {4, 0}, {0, 5}, {5, 6}, {6, 0}}, 3, 0},
        // Two cycles sharing two junction vertices (0 and 3) through three paths, plus a
        // separate square: one cycle out of the theta and the square.
        {"theta and square", {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {0, 4}, {4, 3}, {10, 11}, {11, 12}, {12, 13}, {13, 10}}, 2, 1},
        // Two paths between junctions 0 and 3, each junction with a tail: the tails come out
        // first, then the two paths join into one cycle.
        {"dumbbell", {{0, 10}, {0, 1}, {1, 3}, {0, 2}, {2, 3}, {3, 13}}, 1, 2},
        // Three junctions on a ring, each with a tail: the ring is rebuilt from three paths.
        {"ring of junctions", {{0, 3}, {3, 1}, {1, 4}, {4, 2}, {2, 5}, {5, 0}, {0, 6}, {1, 7}, {2, 8}}, 1, 3},
        // A theta between 5 and 6 hanging off a figure eight by a bridge.
        {"eight, bridge and theta", {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {3, 4}, {4, 0}, {0, 9}, {9, 5}, {5, 6}, {6, 7}, {7, 5}, {5, 8}, {8, 6}}, 3, 2},
        {"tree", {{0, 1}, {1, 2}, {1, 3}, {3, 4}, {3, 5}}, 0, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto edges = indexed(c.edges);
        const auto paths = graphs::extract_paths_maximize_cycles(edges);
        expect_partition(paths, edges.size());
        const auto closed = static_cast<std::size_t>(std::count_if(paths.begin(), paths.end(), [](const Path& p) { return p.closed; }));
        EXPECT_EQ(closed, c.closed);
        EXPECT_EQ(paths.size() - closed, c.open);
    }
}

// Random unions of cycles through shared vertices (an Eulerian graph) always come out as
// closed paths only, each a valid walk, and the result is reproducible.
TEST(ExtractPathsMaximizeCycles, EulerianGraphsDecomposeIntoCycles)
{
    std::mt19937 rng(11);
    for (int round = 0; round < 50; round++) {
        std::vector<std::pair<I, I>> pairs;
        std::set<std::pair<I, I>> seen;
        const int nb_cycles = 1 + static_cast<int>(rng() % 5);
        for (int c = 0; c < nb_cycles; c++) {
            // A cycle over distinct random vertices in 0..11, skipping repeated undirected edges.
            std::vector<I> vs(12);
            for (I k = 0; k < 12; k++) { vs[k] = k; }
            std::shuffle(vs.begin(), vs.end(), rng);
            const std::size_t len = 3 + rng() % 5;
            bool ok = true;
            std::vector<std::pair<I, I>> cycle;
            for (std::size_t k = 0; k < len; k++) {
                const auto e = std::minmax(vs[k], vs[(k + 1) % len]);
                if (seen.count(e)) { ok = false; }
                cycle.emplace_back(vs[k], vs[(k + 1) % len]);
            }
            if (!ok) { continue; }
            for (const auto& e : cycle) {
                seen.insert(std::minmax(e.first, e.second));
                pairs.push_back(e);
            }
        }
        const auto edges = indexed(pairs);
        const auto paths = graphs::extract_paths_maximize_cycles(edges);
        expect_partition(paths, edges.size());
        for (const auto& p : paths) { EXPECT_TRUE(p.closed) << "round " << round; }
        const auto again = graphs::extract_paths_maximize_cycles(edges);
        ASSERT_EQ(again.size(), paths.size());
        for (std::size_t k = 0; k < paths.size(); k++) { EXPECT_EQ(again[k].elts, paths[k].elts); }
    }
}

// Random sparse graphs with junctions and dead ends: every edge ends up in exactly one path.
TEST(ExtractPathsMaximizeCycles, RandomGraphsArePartitioned)
{
    std::mt19937 rng(3);
    for (int round = 0; round < 200; round++) {
        const I nb_vertices = 4 + rng() % 30;
        const std::size_t nb_edges = rng() % (2 * nb_vertices);
        std::set<std::pair<I, I>> seen;
        std::vector<std::pair<I, I>> pairs;
        for (std::size_t k = 0; k < nb_edges; k++) {
            const I a = rng() % nb_vertices;
            const I b = rng() % nb_vertices;
            if (a == b || !seen.insert(std::minmax(a, b)).second) { continue; }
            pairs.emplace_back(a, b);
        }
        const auto edges = indexed(pairs);
        const auto paths = graphs::extract_paths_maximize_cycles(edges);
        SCOPED_TRACE(round);
        expect_partition(paths, edges.size());
    }
}

TEST(Paths, StitchAndDuplicateFilter)
{
    Path a{false, {{{0, 1, 0}, false}}};
    Path b{false, {{{2, 1, 1}, true}}};  // 1 -> 2
    Path c{false, {{{2, 0, 2}, false}}};  // 2 -> 0
    EXPECT_FALSE(graphs::stitch(b, a));
    EXPECT_TRUE(graphs::stitch(a, b));
    EXPECT_TRUE(b.elts.empty());
    EXPECT_FALSE(a.closed);
    EXPECT_TRUE(graphs::stitch(a, c));
    EXPECT_TRUE(a.closed);
    EXPECT_EQ(vertex_sequence(a), (std::vector<I>{0, 1, 2, 0}));
    a.reverse();
    EXPECT_EQ(vertex_sequence(a), (std::vector<I>{0, 2, 1, 0}));

    auto edges = indexed({{0, 1}, {1, 2}, {1, 0}, {2, 1}, {0, 2}});
    edges.erase(std::remove_if(edges.begin(), edges.end(), graphs::filter_out_duplicates<I>()), edges.end());
    ASSERT_EQ(edges.size(), 3u);
    EXPECT_EQ(edges[0].index, 0u);
    EXPECT_EQ(edges[1].index, 1u);
    EXPECT_EQ(edges[2].index, 4u);
}

}  // namespace
