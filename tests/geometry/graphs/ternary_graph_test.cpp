#include "geometry/graphs/ternary_graph.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using I = unsigned int;
constexpr I null = graphs::null_index<I>;

TEST(TernaryGraphs, SplitsComponentsInOrderOfTheirLowestVertex)
{
    // Component {2, 5, 7, 8} (vertex 5 of degree 3) and component {3, 4}; vertices 0, 1, 6 unused.
    const std::vector<graphs::Edge<I>> edges{{5, 7}, {4, 3}, {2, 5}, {8, 5}};
    const auto graphs = graphs::extract_ternary_graphs(edges);
    ASSERT_EQ(graphs.size(), 2u);
    const auto& g0 = graphs[0].nodes;
    ASSERT_EQ(g0.size(), 4u);
    EXPECT_EQ(g0[0].index, 2u);
    EXPECT_EQ(g0[1].index, 5u);
    EXPECT_EQ(g0[2].index, 7u);
    EXPECT_EQ(g0[3].index, 8u);
    // Node 5's neighbours, in edge order: 7, 2, 8 -> local 2, 0, 3.
    EXPECT_EQ(g0[1].neighbours, (std::array<I, 3>{2, 0, 3}));
    EXPECT_EQ(g0[0].neighbours, (std::array<I, 3>{1, null, null}));
    const auto& g1 = graphs[1].nodes;
    ASSERT_EQ(g1.size(), 2u);
    EXPECT_EQ(g1[0].index, 3u);
    EXPECT_EQ(g1[0].neighbours[0], 1u);
    EXPECT_TRUE(graphs::extract_ternary_graphs<I>({}).empty());
}

// Random graphs of degree at most 3: the graphs are the components that a union-find over the
// edges gives, in the order of their lowest vertex, with their vertices in ascending order.
TEST(TernaryGraphs, ComponentsOfRandomGraphs)
{
    std::mt19937 rng(11);
    for (const I n : {10u, 1000u, 20000u}) {
        std::vector<unsigned> degree(n, 0);
        std::vector<graphs::Edge<I>> edges;
        for (I k = 0; k < n; k++) {
            const I f = rng() % n, g = rng() % n;
            if (f == g || degree[f] == 3 || degree[g] == 3) { continue; }
            degree[f]++;
            degree[g]++;
            edges.emplace_back(f, g);
        }
        graphs::UnionFind<I> uf(n);
        for (const auto& [f, g] : edges) { uf.unite(f, g); }
        std::vector<std::vector<I>> expected;
        std::vector<I> group_of_root(n, null);
        for (I v = 0; v < n; v++) {
            if (degree[v] == 0) { continue; }
            const I root = uf.find(v);
            if (group_of_root[root] == null) {
                group_of_root[root] = static_cast<I>(expected.size());
                expected.emplace_back();
            }
            expected[group_of_root[root]].push_back(v);
        }
        const auto graphs = graphs::extract_ternary_graphs(edges);
        ASSERT_EQ(graphs.size(), expected.size()) << n;
        for (std::size_t g = 0; g < graphs.size(); g++) {
            ASSERT_EQ(graphs[g].nodes.size(), expected[g].size()) << n << ", graph " << g;
            for (std::size_t k = 0; k < expected[g].size(); k++) {
                const auto& node = graphs[g].nodes[k];
                ASSERT_EQ(node.index, expected[g][k]);
                for (const I nb : node.neighbours) {
                    if (nb != null) { ASSERT_LT(nb, graphs[g].nodes.size()); }
                }
            }
        }
    }
}

TEST(TernaryGraphs, DegreeFourThrows)
{
    // A fourth neighbour, and a loop (two slots) on a vertex with two neighbours already.
    const std::pair<std::vector<graphs::Edge<I>>, const char*> cases[] = {
        {{{0, 1}, {0, 2}, {0, 3}, {4, 0}}, "extract_ternary_graphs: A vertex among [4, 0] has a degree > 3"},
        {{{0, 1}, {0, 2}, {0, 0}}, "extract_ternary_graphs: A vertex among [0, 0] has a degree > 3"},
    };
    for (const auto& [edges, message] : cases) {
        try {
            graphs::extract_ternary_graphs(edges);
            ADD_FAILURE() << message;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
}

TEST(TernaryGraphs, UnionBySize)
{
    graphs::UnionFind<I> uf(5);
    EXPECT_EQ(uf.unite(0, 1), 0u);  // equal sizes: the second root goes under the first
    EXPECT_EQ(uf.unite(2, 0), 0u);  // the smaller set goes under the larger
    EXPECT_EQ(uf.find(2), 0u);
    EXPECT_EQ(uf.elts[0].size, 3u);
    EXPECT_EQ(uf.find(4), 4u);
}

}  // namespace
