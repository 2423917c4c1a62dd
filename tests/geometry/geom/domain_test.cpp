/*
 * Tests that geom::trim keeps only the domain's branches whose weight reaches a minimum, renumbers
 * and relinks the kept nodes, and carries the domain's flags and area over unchanged.
 */
#include "geometry/geom/domain.h"

#include <gtest/gtest.h>

namespace {

using I = unsigned;
using Domain = geom::Domain<double, I>;
using Branch = geom::Branch<double>;
constexpr I null = graphs::null_index<I>;

/// A star: core node 0 with branches 1-2-3 (weight 3), 4-5 (weight 2) and 6 (weight 1).
Domain star()
{
    Domain d;
    d.nodes = {{100, {1, 4, 6}}, {101, {0, 2, null}}, {102, {1, 3, null}}, {103, {2, null, null}},
               {104, {0, 5, null}}, {105, {4, null, null}}, {106, {0, null, null}}};
    // Each branch pairs its first node with its weight; the last entry, {7, 0.0}, closes the list
    // with the node count.
    d.branches = {{1, 3.0}, {4, 2.0}, {6, 1.0}, {7, 0.0}};
    d.is_outer = true;
    d.area = 12.5;
    d.is_marked = true;
    return d;
}

TEST(Trim, KeepsTheBranchesAtOrAboveTheWeight)
{
    struct Case
    {
        double min_weight;
        std::size_t nb_nodes;
        std::vector<Branch> branches;
        std::array<I, 3> core_links;
    };
    // At 1.5 the branch starting at node 6 (weight 1) goes: six nodes remain, the closing entry
    // becomes {6, 0.0}, and the core's third slot turns null.
    const Case cases[] = {
        {0.5, 7, {{1, 3.0}, {4, 2.0}, {6, 1.0}, {7, 0.0}}, {1, 4, 6}},  // every branch: a copy
        {1.0, 7, {{1, 3.0}, {4, 2.0}, {6, 1.0}, {7, 0.0}}, {1, 4, 6}},  // equal weight is kept
        {1.5, 6, {{1, 3.0}, {4, 2.0}, {6, 0.0}}, {1, 4, null}},
        {2.5, 4, {{1, 3.0}, {4, 0.0}}, {1, null, null}},
        {10.0, 1, {{1, 0.0}}, {null, null, null}},  // only the core and the closing entry
    };
    for (const auto& c : cases) {
        const Domain t = geom::trim(star(), c.min_weight);
        EXPECT_EQ(t.nodes.size(), c.nb_nodes) << c.min_weight;
        EXPECT_EQ(t.branches, c.branches) << c.min_weight;
        EXPECT_EQ(t.nodes[0].neighbours, c.core_links) << c.min_weight;
        EXPECT_TRUE(t.is_outer);
        EXPECT_TRUE(t.is_marked);
        EXPECT_EQ(t.area, 12.5);
    }
}

TEST(Trim, ReSortsTheSlotsOfTheKeptNodes)
{
    Domain d;
    // The core lists node 2 before node 1; trimming drops node 2 (weight 1), so the kept link must
    // move to slot 0.
    d.nodes = {{10, {2, 1, null}}, {11, {0, null, null}}, {12, {0, null, null}}};
    d.branches = {{1, 5.0}, {2, 1.0}, {3, 0.0}};
    const Domain t = geom::trim(d, 2.0);
    ASSERT_EQ(t.nodes.size(), 2u);
    EXPECT_EQ(t.nodes[0].neighbours, (std::array<I, 3>{1, null, null}));
}

TEST(Trim, EmptyDomainStaysEmpty)
{
    // With no branches at all, trim adds no closing entry.
    const Domain t = geom::trim(Domain{}, 1.0);
    EXPECT_TRUE(t.nodes.empty());
    EXPECT_TRUE(t.branches.empty());
}

}  // namespace
