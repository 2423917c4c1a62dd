/*
 * Checks three containers through their public operations: NestedSet, a forest stored as a flat
 * pre-order element list plus an `ends` vector; CyclicIterator, which walks a range once starting
 * from any position; and stdutils::pop on a std::stack. The NestedSet tests all start from the
 * same forest built by sample_forest, then query it, filter it, map it or corrupt it and check the
 * result. The iterator tests cover the range helper, the explicit begin/end pair and the
 * constructor's argument checks.
 */
#include "stdutils/cyclic_iterator.h"
#include "stdutils/nested_set.h"
#include "stdutils/stack.h"

#include <gtest/gtest.h>

#include <functional>
#include <stack>
#include <string>
#include <vector>

namespace {

using stdutils::CyclicIterator;
using stdutils::NestedSet;

// A small forest: r0 { a { b }, c }, r1 { d }
NestedSet<std::string> sample_forest()
{
    // In `ends[i]` each element stores one past the last index of its own subtree. A plain
    // push_back leaves the new element as a leaf with end index+1, which is why the parents are
    // widened by hand afterwards.
    NestedSet<std::string> ns;
    ns.push_back("r0");
    ns.push_back("a");
    ns.push_back("b");
    // After "b" the size is 3, so "a" covers [1, 3): itself and "b".
    ns.ends[1] = ns.size();
    ns.push_back("c");
    // After "c" the size is 4, so "r0" covers [0, 4) and the next push starts a new root.
    ns.ends[0] = ns.size();
    ns.push_back("r1");
    ns.push_back("d");
    ns.ends[4] = ns.size();
    return ns;
}

TEST(NestedSet, BuildAndWalkChildren)
{
    const auto ns = sample_forest();
    EXPECT_TRUE(ns.is_valid());
    // Leaves "b", "c" and "d" keep their index+1 ends of 3, 4 and 6, while the widened parents
    // read 4, 3 and 6.
    EXPECT_EQ(ns.ends, (std::vector<std::size_t>{4, 3, 3, 4, 6, 6}));
    std::vector<std::size_t> roots, children_of_r0;
    ns.for_each_root([&](std::size_t i) { roots.push_back(i); });
    // Only the direct children 1 and 3 are expected, so the walk must jump from "a" over its
    // subtree to index 3 rather than visit "b".
    ns.for_each_child(0, [&](std::size_t i) { children_of_r0.push_back(i); });
    EXPECT_EQ(roots, (std::vector<std::size_t>{0, 4}));
    EXPECT_EQ(children_of_r0, (std::vector<std::size_t>{1, 3}));
}

TEST(NestedSet, EraseIfLiftsChildrenOfRemovedElements)
{
    struct Case
    {
        const char* removed;
        std::vector<std::string> elements;
        std::vector<std::size_t> ends;
    };
    // Removing an element lifts its children to its own level and shifts every later index down by
    // one. For example, removing "a" turns r0's end 4 into 3 and b's end 3 into 2, and "b" becomes
    // a direct child of "r0".
    const Case cases[] = {
        {"r0", {"a", "b", "c", "r1", "d"}, {2, 2, 3, 5, 5}},
        {"a", {"r0", "b", "c", "r1", "d"}, {3, 2, 3, 5, 5}},
        {"b", {"r0", "a", "c", "r1", "d"}, {3, 2, 3, 5, 5}},
        {"d", {"r0", "a", "b", "c", "r1"}, {4, 3, 3, 4, 5}},
        {"none", {"r0", "a", "b", "c", "r1", "d"}, {4, 3, 3, 4, 6, 6}},
    };
    for (const auto& c : cases) {
        auto ns = sample_forest();
        ns.erase_if([&](const std::string& s) { return s == c.removed; });
        EXPECT_EQ(ns.elements, c.elements) << c.removed;
        EXPECT_EQ(ns.ends, c.ends) << c.removed;
        EXPECT_TRUE(ns.is_valid()) << c.removed;
    }
}

// With "0" gone, its leaves 1 and 2 become separate roots with ends 1 and 2, instead of one leaf
// nesting the other.
TEST(NestedSet, EraseRootWithTwoLeavesLeavesTwoRoots)
{
    NestedSet<int> ns;
    ns.push_back(0);
    ns.push_back(1);
    ns.push_back(2);
    ns.ends[0] = 3;
    ns.erase_if([](int v) { return v == 0; });
    EXPECT_EQ(ns.elements, (std::vector<int>{1, 2}));
    EXPECT_EQ(ns.ends, (std::vector<std::size_t>{1, 2}));
}

TEST(NestedSet, MapKeepsTheHierarchy)
{
    const auto ns = sample_forest();
    // The `ends` are copied unchanged, so "r0" (length 2) still spans indices 0 to 3 of the mapped
    // set.
    const auto lengths = ns.map<std::size_t>([](const std::string& s) { return s.size(); });
    EXPECT_EQ(lengths.elements, (std::vector<std::size_t>{2, 1, 1, 1, 2, 1}));
    EXPECT_EQ(lengths.ends, ns.ends);
}

TEST(NestedSet, ValidityCheckerRejectsOverlappingSubtrees)
{
    auto ns = sample_forest();
    // An end of 5 reaches past r0's end of 4, so the two subtrees overlap without nesting.
    ns.ends[1] = 5;  // a's subtree would leave r0's
    EXPECT_FALSE(ns.is_valid());
    ns = sample_forest();
    // An end equal to the element's own index would exclude the element itself, so each end must
    // exceed its index.
    ns.ends[2] = 2;  // empty subtree
    EXPECT_FALSE(ns.is_valid());
    ns = sample_forest();
    // `ends` must hold exactly one entry per element.
    ns.ends.pop_back();
    EXPECT_FALSE(ns.is_valid());
}

// Collects every value that make_cyclic_range yields from `start`, wrapping at `end` back to
// `begin`.
template <typename It>
std::vector<int> walk(It begin, It end, It start)
{
    std::vector<int> out;
    for (const int v : stdutils::make_cyclic_range(begin, end, start)) { out.push_back(v); }
    return out;
}

TEST(CyclicIterator, WalksOnceAroundFromAnyStart)
{
    const std::vector<int> v{10, 11, 12};
    EXPECT_EQ(walk(v.begin(), v.end(), v.begin()), (std::vector<int>{10, 11, 12}));
    EXPECT_EQ(walk(v.begin(), v.end(), v.begin() + 1), (std::vector<int>{11, 12, 10}));
    EXPECT_EQ(walk(v.begin(), v.end(), v.begin() + 2), (std::vector<int>{12, 10, 11}));
    const std::vector<int> one{7};
    EXPECT_EQ(walk(one.begin(), one.end(), one.begin()), (std::vector<int>{7}));
    const std::vector<int> none;
    EXPECT_TRUE(walk(none.begin(), none.end(), none.begin()).empty());

    // Explicit form: after three steps from b the walk equals the end iterator.
    using It = std::vector<int>::const_iterator;
    // Both iterators sit on the same position and differ only in the flag: false marks the start
    // of the cycle, true marks the position after one full lap. Three increments on three elements
    // therefore reach `last`, while two do not.
    CyclicIterator<It> it(v.begin(), v.end(), v.begin() + 1, false);
    const CyclicIterator<It> last(v.begin(), v.end(), v.begin() + 1, true);
    ++it;
    ++it;
    EXPECT_NE(it, last);
    ++it;
    EXPECT_EQ(it, last);
}

TEST(CyclicIterator, ConstructorRejectsInconsistentArguments)
{
    using It = std::vector<int>::const_iterator;
    const std::vector<int> v{1, 2};
    const std::vector<int> none;
    struct Case
    {
        std::function<void()> make;
        const char* message;
    };
    // Each case breaks one constructor rule. The start may not equal `end` unless the range is
    // empty. An empty range needs its own `begin` as the start and a true flag, so that the start
    // already compares equal to the end.
    const Case cases[] = {
        {[&] { CyclicIterator<It>(v.begin(), v.end(), v.end(), false); },
         "CyclicIterator on an non-empty range cannot have cycle_start == end"},
        {[&] { CyclicIterator<It>(none.begin(), none.end(), v.begin(), true); },
         "CyclicIterator on an empty range and cycle_start != begin"},
        {[&] { CyclicIterator<It>(none.begin(), none.end(), none.begin(), false); },
         "CyclicIterator on an empty range and cycle_flag is false"},
    };
    for (const auto& c : cases) {
        try {
            c.make();
            ADD_FAILURE() << "no exception for: " << c.message;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// stdutils::pop returns the removed top element, so pushes of 1 then 2 come back as 2 then 1. An
// empty stack throws std::invalid_argument rather than being popped.
TEST(Stack, PopReturnsTheTopAndRejectsAnEmptyStack)
{
    std::stack<int> s;
    s.push(1);
    s.push(2);
    EXPECT_EQ(stdutils::pop(s), 2);
    EXPECT_EQ(stdutils::pop(s), 1);
    try {
        stdutils::pop(s);
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Cannot pop from an empty container");
    }
}

}  // namespace
