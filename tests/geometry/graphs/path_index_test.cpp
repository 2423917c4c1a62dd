/*
 * Exercises PathIndex positions on ranges of a given size, either cyclic or open. It covers signed
 * and geometrical distances, stepping that wraps only on cyclic ranges, and the exact exception
 * types and messages for misuse. It also checks the order in which visit_vertices reports the
 * vertices of open and closed edge paths.
 */
#include "geometry/graphs/path_index.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using I = unsigned int;
using PI = graphs::PathIndex<I, int>;
constexpr I null = graphs::null_index<I>;

// Passes only if fn throws E with exactly this message. An exception of another type escapes and
// fails the test.
template <typename E, typename Fn>
void expect_throw(Fn fn, const std::string& message)
{
    try {
        fn();
        ADD_FAILURE() << "no exception for: " << message;
    } catch (const E& e) {
        EXPECT_EQ(e.what(), message);
    }
}

TEST(PathIndex, Distances)
{
    // On a cyclic range of 10, signed_distance counts forward steps with wrap: from 8 to 2 is (2 -
    // 8 + 10) % 10 = 4 and from 2 to 8 is 6. geometrical_distance takes the shorter way, 4 in
    // either direction.
    const PI a(10, true, 8), b(10, true, 2);
    EXPECT_EQ(graphs::signed_distance(a, b), 4);
    EXPECT_EQ(graphs::signed_distance(b, a), 6);
    EXPECT_EQ(graphs::geometrical_distance(a, b), 4u);
    EXPECT_EQ(graphs::geometrical_distance(b, a), 4u);
    // On an open range there is no wrap: the signed distance is 2 - 8 = -6 and the geometrical
    // distance is its absolute value.
    const PI c(10, false, 8), d(10, false, 2);
    EXPECT_EQ(graphs::signed_distance(c, d), -6);
    EXPECT_EQ(graphs::geometrical_distance(c, d), 6u);
    EXPECT_EQ(graphs::geometrical_distance(d, c), 6u);
}

TEST(PathIndex, StepsWrapOnCyclicRangesOnly)
{
    PI cyc(3, true, 2);
    EXPECT_EQ((++cyc).index, 0u);
    EXPECT_EQ((--cyc).index, 2u);
    PI open(3, false, 2);
    // Stepping past either end of an open range leaves the index undefined (null) instead of
    // wrapping.
    EXPECT_EQ((++open).index, null);
    PI start(3, false, 0);
    EXPECT_EQ((--start).index, null);
    EXPECT_EQ((++start).index, null);  // an undefined index stays undefined
    EXPECT_TRUE(PI(3, true, 1) == PI(3, true, 1));
    EXPECT_FALSE(PI(3, true, 1) == PI(3, true, 2));
}

TEST(PathIndex, MisuseThrowsWithItsMessage)
{
    expect_throw<std::out_of_range>([] { PI(0, false).set(0); }, "Only the 'undef' index is supported on a range of size 0");
    expect_throw<std::out_of_range>([] { PI(5, false).set(5); }, "The path index (5) is outside of range (0-4)");
    expect_throw<std::runtime_error>([] { PI(5, false).get(); }, "The path index is undefined");
    // Ranges that differ only in the cyclic flag still count as incompatible.
    expect_throw<std::invalid_argument>([] { (void)(PI(5, false, 1) == PI(5, true, 1)); },
                                        "Trying to compare PathIndex objects on incompatible ranges");
    expect_throw<std::invalid_argument>([] { graphs::signed_distance(PI(5, false, 1), PI(6, false, 1)); },
                                        "Trying to measure the distance between PathIndex objects on incompatible ranges");
    expect_throw<std::invalid_argument>([] { graphs::geometrical_distance(PI(5, false), PI(5, false, 1)); },
                                        "Distance between two PathIndex objects: 'first' is undefined");
    expect_throw<std::invalid_argument>([] { graphs::signed_distance(PI(5, false, 1), PI(5, false)); },
                                        "Distance between two PathIndex objects: 'last' is undefined");
    PI undef(5, false);
    // The null index can always be set, even though set rejects every value outside the range.
    EXPECT_NO_THROW(undef.set(null));
}

TEST(PathIndex, VisitVerticesOfOpenAndClosedPaths)
{
    using Path = graphs::EdgePath<I>;
    struct Visit
    {
        I position;
        I size;
        bool cyclic;
        I vertex;
        I edge;
        bool last;
        bool operator==(const Visit&) const = default;
    };
    auto visits = [](const Path& p) {
        std::vector<Visit> out;
        graphs::visit_vertices(p, [&](const PI& i, I v, const graphs::IndexedEdge<I>& e, bool last) {
            out.push_back({i.index, i.size, i.cyclic, v, e.index, last});
        });
        return out;
    };
    // 5 -> 7 -> 9, the second edge stored reversed.
    const Path open{false, {{{5, 7, 0}, false}, {{9, 7, 1}, true}}};
    // Two edges give three vertices. The edge stored as (9, 7) is traversed reversed, so it runs 7
    // to 9. The final vertex is reported with the last edge and the last flag set.
    EXPECT_EQ(visits(open), (std::vector<Visit>{{0, 3, false, 5, 0, false}, {1, 3, false, 7, 1, false}, {2, 3, false, 9, 1, true}}));
    const Path closed{true, {{{5, 7, 0}, false}, {{7, 9, 1}, false}, {{9, 5, 2}, false}}};
    // A closed path of three edges visits three vertices without repeating the start, and the flag
    // is set on the third.
    EXPECT_EQ(visits(closed), (std::vector<Visit>{{0, 3, true, 5, 0, false}, {1, 3, true, 7, 1, false}, {2, 3, true, 9, 2, true}}));
    EXPECT_TRUE(visits(Path{}).empty());
}

}  // namespace
