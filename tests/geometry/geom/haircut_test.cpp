#include "geometry/geom/haircut.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

namespace {

using I = unsigned;
using Graph = graphs::TernaryGraph<I>;
using Node = Graph::IdxNode;
using Weights = std::vector<geom::NodeWeight<double>>;
using Branch = geom::Branch<double>;
constexpr I null = graphs::null_index<I>;

/// A skeleton graph of n nodes (node k stands for face 100 + k) from an edge list; slots
/// are filled in edge order.
Graph make_graph(I n, const std::vector<std::pair<I, I>>& edges)
{
    Graph g;
    for (I k = 0; k < n; k++) { g.nodes.push_back(Node{100 + k, {null, null, null}}); }
    const auto add = [&](I a, I b) {
        for (I& s : g.nodes[a].neighbours) {
            if (s == null) {
                s = b;
                return;
            }
        }
        FAIL() << "degree > 3";
    };
    for (const auto& [a, b] : edges) {
        add(a, b);
        add(b, a);
    }
    return g;
}

Weights unit_weights(I n) { return Weights(n, geom::NodeWeight<double>{1.0, 1.0, 1}); }

std::vector<I> faces(const geom::haircut::Output<double, I>& out)
{
    std::vector<I> f;
    for (const auto& node : out.nodes) { f.push_back(node.index); }
    return f;
}

TEST(Haircut, TwoTrianglesGiveOneCoreNodeAndABranchOfOne)
{
    const auto out = geom::haircut::compute_weighted<double, I>(make_graph(2, {{0, 1}}), {{2.0, 1, 1}, {3.0, 1, 1}}, {10.0, 0.5});
    // Both are leaves; the last one peeled becomes the root.
    EXPECT_EQ(faces(out), (std::vector<I>{101, 100}));
    EXPECT_EQ(out.branches, (std::vector<Branch>{{1, 2.0}, {2, 0.0}}));
    EXPECT_EQ(out.nodes[0].neighbours, (std::array<I, 3>{1, null, null}));
    EXPECT_EQ(out.nodes[1].neighbours, (std::array<I, 3>{0, null, null}));
}

TEST(Haircut, ChainIsRootedAtAnEndAndKeptWhole)
{
    // 0-1-2-3-4: the leaves queue is [0, 4]; the breadth-first renumbering starts at 4.
    const auto out = geom::haircut::compute_weighted<double, I>(make_graph(5, {{0, 1}, {1, 2}, {2, 3}, {3, 4}}), unit_weights(5), {100.0, 0.5});
    EXPECT_EQ(faces(out), (std::vector<I>{104, 103, 102, 101, 100}));
    // The root is a single core node: its branch is never cut, however light.
    EXPECT_EQ(out.branches, (std::vector<Branch>{{1, 4.0}, {5, 0.0}}));
    EXPECT_EQ(out.nodes[2].neighbours, (std::array<I, 3>{1, 3, null}));
}

TEST(Haircut, StarBranchesInDescendingWeight)
{
    // Centre 0 with arms 1-2-3, 4-5 and 6. Peeling removes 3, 5, 6, 2, 4, 1, 0: the centre is
    // the root, and the arms come out heaviest first as chains from the centre outwards.
    const auto g = make_graph(7, {{0, 1}, {1, 2}, {2, 3}, {0, 4}, {4, 5}, {0, 6}});
    const auto out = geom::haircut::compute_weighted<double, I>(g, unit_weights(7), {2.5, 0.444});
    EXPECT_EQ(faces(out), (std::vector<I>{100, 101, 102, 103, 104, 105, 106}));
    EXPECT_EQ(out.branches, (std::vector<Branch>{{1, 3.0}, {4, 2.0}, {6, 1.0}, {7, 0.0}}));
    const std::vector<std::array<I, 3>> expected_links{
        {1, 4, 6}, {0, 2, null}, {1, 3, null}, {2, null, null}, {0, 5, null}, {4, null, null}, {0, null, null}};
    for (std::size_t k = 0; k < expected_links.size(); k++) { EXPECT_EQ(out.nodes[k].neighbours, expected_links[k]) << k; }
}

TEST(Haircut, LightBranchesOffACycleAreCut)
{
    // Cycle 0-1-2 with a tail 0-3-4 (area 2) and a tail 1-5 (area 1).
    const auto g = make_graph(6, {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {3, 4}, {1, 5}});
    const auto out = geom::haircut::compute_weighted<double, I>(g, unit_weights(6), {1.5, 0.444});
    // Core in descending old index, then the kept tail from the cycle outwards.
    EXPECT_EQ(faces(out), (std::vector<I>{102, 101, 100, 103, 104}));
    EXPECT_EQ(out.branches, (std::vector<Branch>{{3, 2.0}, {5, 0.0}}));
    EXPECT_EQ(out.nodes[1].neighbours, (std::array<I, 3>{0, 2, null}));  // the cut link is gone
    EXPECT_EQ(out.nodes[3].neighbours, (std::array<I, 3>{2, 4, null}));
}

TEST(Haircut, SideBranchesAndSplitEnds)
{
    // Cycle 0-1-2; tail 0-3; node 3 has children 4 (with 4-5-6 below, area 3) and 7.
    const auto lopsided = make_graph(8, {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {3, 7}, {3, 4}, {4, 5}, {5, 6}});
    struct Case
    {
        const char* name;
        double min_area, hbwrt;
        std::vector<Branch> branches;
        std::size_t nb_nodes;
    };
    const Case cases[] = {
        // 1 <= 0.444 x 3: node 7 is a side branch of its own, the main branch runs 3-4-5-6.
        {"side branch kept", 0.5, 0.444, {{3, 5.0}, {7, 1.0}, {8, 0.0}}, 8},
        {"side branch cut", 1.5, 0.444, {{3, 5.0}, {7, 0.0}}, 7},
        // 1 > 0.2 x 3: the branch ends at 3 and both children start branches of weight 2.
        {"split end", 0.5, 0.2, {{3, 5.0}, {4, 2.0}, {7, 2.0}, {8, 0.0}}, 8},
        {"split end cut", 2.5, 0.2, {{3, 5.0}, {4, 0.0}}, 4},
    };
    for (const auto& c : cases) {
        const auto out = geom::haircut::compute_weighted<double, I>(lopsided, unit_weights(8), {c.min_area, c.hbwrt});
        EXPECT_EQ(out.branches, c.branches) << c.name;
        EXPECT_EQ(out.nodes.size(), c.nb_nodes) << c.name;
        for (const auto& node : out.nodes) {
            for (I nb : node.neighbours) { EXPECT_TRUE(nb == null || nb < out.nodes.size()) << c.name; }
        }
    }
    // The heavy child of 3 is moved to slot 1, so the main chain is 3, 4, 5, 6.
    const auto kept = geom::haircut::compute_weighted<double, I>(lopsided, unit_weights(8), {0.5, 0.444});
    EXPECT_EQ(faces(kept), (std::vector<I>{102, 101, 100, 103, 104, 105, 106, 107}));
}

TEST(Haircut, IsolatedNodesGiveNothing)
{
    const auto out = geom::haircut::compute_weighted<double, I>(make_graph(3, {}), unit_weights(3), {0.0, 0.5});
    EXPECT_TRUE(out.nodes.empty());
    EXPECT_TRUE(out.branches.empty());
}

TEST(Haircut, TraversalErrors)
{
    const auto g = make_graph(2, {{0, 1}});
    EXPECT_EQ(geom::ternary::traverse_bfs(g.nodes, I(1)), (std::vector<I>{1, 0}));
    EXPECT_THROW(
        {
            try {
                geom::ternary::traverse_bfs(g.nodes, I(2));
            } catch (const std::out_of_range& e) {
                EXPECT_STREQ(e.what(), "ternary::traverse_bfs: The starting node is out of range");
                throw;
            }
        },
        std::out_of_range);
    EXPECT_THROW(
        {
            try {
                geom::ternary::ternary_node_has_unique_parent(g.nodes, I(5));
            } catch (const std::out_of_range& e) {
                EXPECT_STREQ(e.what(), "ternary_node_has_unique_parent: The node index is out of range");
                throw;
            }
        },
        std::out_of_range);
}

}  // namespace
