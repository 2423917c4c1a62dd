/*
 * Tests small geometric primitives. It covers cumulated lengths along open and closed point paths,
 * including compensated summation over a long path. It also checks how a cubic Bézier path indexes
 * the points of its segments, when bounding boxes intersect, and the fixed order of the shape
 * variant's alternatives.
 */
#include "geometry/shapes/bounding_box.h"
#include "geometry/shapes/primitives.h"
#include "geometry/shapes/shape_variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using V = shapes::Vect2d<double>;

TEST(CumulatedLengths, OpenClosedAndShortPaths)
{
    const std::vector<V> square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Closed: four edges including the closing one give five entries ending at 4. Open: three
    // edges give four entries.
    EXPECT_EQ(shapes::measure_cumulated_lengths(shapes::PointPath<V>{true, square}), (std::vector<double>{0, 1, 2, 3, 4}));
    EXPECT_EQ(shapes::measure_cumulated_lengths(shapes::PointPath<V>{false, square}), (std::vector<double>{0, 1, 2, 3}));
    // A single point, or no point at all, still gives the one entry 0.
    EXPECT_EQ(shapes::measure_cumulated_lengths(shapes::PointPath<V>{true, {{3, 4}}}), (std::vector<double>{0}));
    EXPECT_EQ(shapes::measure_cumulated_lengths(shapes::PointPath<V>{false, {}}), (std::vector<double>{0}));
    // One 3-4-5 edge gives length 5.
    EXPECT_EQ(shapes::measure_cumulated_lengths(shapes::PointPath<V>{false, {{0, 0}, {3, 4}}}), (std::vector<double>{0, 5}));
}

TEST(CumulatedLengths, CompensatedSumOfManyShortSegments)
{
    // A back-and-forth path of 10^6 segments of length 0.1: a plain running sum ends about
    // 1.3e-6 off; the compensated sum stays at the correctly rounded total.
    shapes::PointPath<V> path;
    const int n = 1000000;
    // The n + 1 vertices alternate between x = 0 and x = 0.1, giving n segments of 0.1 each.
    for (int k = 0; k <= n; k++) { path.vertices.push_back({k % 2 == 0 ? 0.0 : 0.1, 0.0}); }
    // The reference total is computed in long double and then rounded once to double.
    const double exact = static_cast<double>(static_cast<long double>(n) * static_cast<long double>(0.1));
    EXPECT_NEAR(shapes::measure_cumulated_lengths(path).back(), exact, 1e-9);
}

TEST(CubicBezierPath, ClosedSegmentWrapsToTheFirstPoint)
{
    // Three closed points form one segment whose fourth point wraps to point 0; an open path needs
    // four points for one segment.
    const shapes::CubicBezierPath<V> closed{true, {{0, 0}, {1, 0}, {1, 1}}};
    EXPECT_EQ(closed.nb_segments(), 1u);
    EXPECT_EQ(closed.segment_point(0, 3), (V{0, 0}));
    const shapes::CubicBezierPath<V> open{false, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    EXPECT_EQ(open.nb_segments(), 1u);
    EXPECT_EQ(open.segment_point(0, 3), (V{0, 1}));
}

TEST(BoundingBox, EmptyBoxIntersectsNothing)
{
    // A default box holds no point, so it intersects nothing, not even itself.
    const shapes::BoundingBox2d<double> empty;
    shapes::BoundingBox2d<double> unit;
    unit.add(0.0, 0.0).add(1.0, 1.0);
    EXPECT_FALSE(empty.intersects(unit));
    EXPECT_FALSE(unit.intersects(empty));
    EXPECT_FALSE(empty.intersects(empty));
    shapes::BoundingBox2d<double> touching;
    touching.add(1.0, 1.0).add(2.0, 3.0);
    EXPECT_TRUE(unit.intersects(touching));  // closed intervals
}

TEST(ShapeVariant, AlternativesKeepTheirOrder)
{
    using S = shapes::AllShapes<double>;
    // Index checks fix the alternatives' positions (0, 4, 9 of 10), so reordering the variant
    // breaks them.
    EXPECT_EQ(S(shapes::PointCloud<V>{}).index(), 0u);
    EXPECT_EQ(S(shapes::CubicBezierPath<V>{}).index(), 4u);
    EXPECT_EQ(S(shapes::Triangles<shapes::Vect3d<double>, unsigned>{}).index(), 9u);
    EXPECT_EQ(std::variant_size_v<S>, 10u);
}

}  // namespace
