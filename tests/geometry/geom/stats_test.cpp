/*
 * Checks how values are placed among the generic RMSE histogram boundaries, how CumulSamples
 * summarises and merges its samples, and how CurveFittingQuality::accumulate combines one curve's
 * figures into a running total.
 */
#include "geometry/geom/curve_fitting.h"
#include "geometry/geom/stats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Key = stdutils::stats::IntervalKey<double>;

// interval_key picks the interval whose upper bound is the first boundary strictly above the
// value, so 0.05 lands in [0.01, 0.1). Values at or past the last boundary, and NaN, fall in the
// top interval, whose upper flag is false.
TEST(IntervalKey, FirstBoundaryAboveTheValue)
{
    const auto& b = geom::histogram_rmse_boundaries_generic<double>();
    ASSERT_EQ(b.size(), 9u);
    struct Case
    {
        double v;
        Key key;
    };
    const Case cases[] = {
        {0.0, {0, false, 1e-6, true}},
        {1e-6, {1e-6, true, 1e-5, true}},  // a boundary opens its interval
        {0.05, {0.01, true, 0.1, true}},
        {99.0, {10, true, 100, true}},
        {100.0, {100, true, 0, false}},
        {1e9, {100, true, 0, false}},
        {std::numeric_limits<double>::quiet_NaN(), {100, true, 0, false}},
    };
    for (const auto& c : cases) { EXPECT_EQ(stdutils::stats::interval_key(c.v, b), c.key) << c.v; }
    // An interval with no lower bound sorts before the others, and the one with no upper bound
    // sorts after them.
    EXPECT_TRUE(Key({0, false, 1e-6, true}) < Key({1e-6, true, 1e-5, true}));
    EXPECT_TRUE(Key({10, true, 100, true}) < Key({100, true, 0, false}));
}

TEST(CumulSamples, SummaryAndMerge)
{
    lin::stats::CumulSamples<double> a;
    // With no samples, the median is NaN while the mean stays 0.
    EXPECT_TRUE(std::isnan(a.complete_summary().median));
    EXPECT_EQ(a.complete_summary().mean, 0.0);
    for (double v : {2.0, 4.0, 6.0}) { a.add_sample(v); }
    const auto& s = a.complete_summary();
    EXPECT_EQ(s.n, 3u);
    EXPECT_EQ(s.min, 2.0);
    EXPECT_EQ(s.max, 6.0);
    EXPECT_EQ(s.range, 4.0);
    EXPECT_EQ(s.mean, 4.0);
    // The variance divides by n: the mean is 4, the squared deviations are 4 + 0 + 4 = 8, and 8 /
    // 3 follows.
    EXPECT_NEAR(s.variance, 8.0 / 3.0, 1e-12);
    EXPECT_NEAR(s.stddev, std::sqrt(8.0 / 3.0), 1e-12);

    lin::stats::CumulSamples<double> empty;
    empty.merge(a);  // an empty set takes the other's extremes
    EXPECT_EQ(empty.summary.min, 2.0);
    EXPECT_EQ(empty.summary.max, 6.0);
    lin::stats::CumulSamples<double> b;
    b.add_sample(-1.0);
    // Merging adds the raw sums: 2 + 4 + 6 - 1 = 11 and 4 + 16 + 36 + 1 = 57. Merging an empty set
    // afterwards leaves the count at 4.
    a.merge(b);
    a.merge(lin::stats::CumulSamples<double>{});
    EXPECT_EQ(a.count(), 4u);
    EXPECT_EQ(a.summary.min, -1.0);
    EXPECT_EQ(a.sum, 11.0);
    EXPECT_EQ(a.sum_of_squares, 57.0);
}

TEST(CurveFittingQuality, AccumulateAddsCountersAndMergesStatistics)
{
    geom::CurveFittingQuality<double> total;
    total.min_cp_spacing = 7;
    total.nb_domains = 3;
    geom::CurveFittingQuality<double> curve;
    curve.nb_vertices = 100;
    curve.nb_segments = 5;
    curve.nb_splits = 2;
    curve.nb_forced_straight = 1;
    curve.nb_merges = 3;
    curve.min_cp_spacing = 4;
    curve.nb_domains = 9;
    curve.rmse.add_sample(0.2);
    curve.rmse_histogram.add(stdutils::stats::interval_key(0.2, geom::histogram_rmse_boundaries_generic<double>()));
    curve.bezier_types.add(shapes::BezierType::TurnsBack);
    curve.skipped_curves.add(geom::SkippedCurve::TooShort, 2);
    // Each call adds the curve's counters and merges its statistics, so two calls double every
    // count.
    total.accumulate(curve);
    total.accumulate(curve);
    EXPECT_EQ(total.nb_vertices, 200u);
    EXPECT_EQ(total.nb_segments, 10u);
    EXPECT_EQ(total.nb_splits, 4u);
    EXPECT_EQ(total.nb_forced_straight, 2u);
    EXPECT_EQ(total.nb_merges, 6u);
    EXPECT_EQ(total.min_cp_spacing, 7);  // derived values stay
    EXPECT_EQ(total.nb_domains, 3u);     // copied counts stay
    EXPECT_EQ(total.rmse.count(), 2u);
    // The sample 0.2 lies between boundaries 0.1 and 1, so both histogram additions go to that
    // key.
    EXPECT_EQ(total.rmse_histogram.count(Key{0.1, true, 1, true}), 2u);
    EXPECT_EQ(total.bezier_types.count(shapes::BezierType::TurnsBack), 2u);
    EXPECT_EQ(total.skipped_curves.count(geom::SkippedCurve::TooShort), 4u);
    EXPECT_EQ(total.skipped_curves.total, 4u);
}

}  // namespace
