/*
 * Tests evaluation and sampling of cubic Bézier paths. A fixed-timing sampler must be given
 * control points and then timings before it computes samples and derivatives. extract_endpoints
 * keeps only the points where segments meet. The adaptive de Casteljau sampler turns a path into a
 * polyline from a tolerance, a stroke width and an optional visible box. Its output is measured by
 * max_distance_to_polyline, which samples each segment densely and finds the nearest polyline
 * edge. A closed path's last segment ends at the path's first point.
 */
#include "geometry/shapes/bezier_sampling.h"

#include "tests/support/exception_text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using V = shapes::Vect2d<double>;
using Cbp = shapes::CubicBezierPath<V>;
using test::message_of;
using Sampler = shapes::CasteljauSamplingCubicBezier<double, shapes::Point2d>;

TEST(CubicBezierSampling, PointsDerivativesAndErrors)
{
    // The first error names the control points even though timings are missing too, so the control
    // points are checked before the timings.
    shapes::CubicBezierSampling<double, double, 2> sampling;
    EXPECT_EQ(message_of([&] { sampling.compute_samples(); }), "CubicBezierSampling: Must set the control points");
    sampling.set_control_points({V(0, 0), V(1, 1), V(2, 1), V(3, 0)});
    EXPECT_EQ(message_of([&] { sampling.compute_samples(); }), "CubicBezierSampling: Must set the sample timings");
    sampling.set_timings(std::vector<double>{0.0, 0.5, 1.0});
    sampling.compute_samples();
    EXPECT_EQ(sampling.samples()[0], V(0, 0));
    // At t = 0.5 the curve is (P0 + 3 P1 + 3 P2 + P3) / 8 = ((0 + 3 + 6 + 3) / 8, (0 + 3 + 3 + 0)
    // / 8) = (1.5, 0.75).
    EXPECT_EQ(sampling.samples()[1], V(1.5, 0.75));
    EXPECT_EQ(sampling.samples()[2], V(3, 0));
    // End derivatives are 3 (P1 - P0) = (3, 3) and 3 (P3 - P2) = (3, -3); at t = 0.5 the
    // derivative is 0.75 ((1, 1) + 2 (1, 0) + (1, -1)) = (3, 0).
    EXPECT_EQ(sampling.derivatives()[0], V(3, 3));
    EXPECT_EQ(sampling.derivatives()[1], V(3, 0));
    EXPECT_EQ(sampling.derivatives()[2], V(3, -3));
}

TEST(ExtractEndpoints, OpenAndClosed)
{
    // Seven points make two segments that share point 3, so the endpoints are points 0, 3 and 6.
    const Cbp open{false, {V(0, 0), V(1, 1), V(2, 1), V(3, 0), V(4, 1), V(5, 1), V(6, 0)}};
    auto e = shapes::extract_endpoints(open);
    EXPECT_FALSE(e.closed);
    EXPECT_EQ(e.vertices, (std::vector<V>{V(0, 0), V(3, 0), V(6, 0)}));

    // Six closed points make segments 0..3 and 3..5 followed by point 0, which gives endpoints 0
    // and 3 with no repeat of the first point.
    const Cbp closed{true, {V(0, 0), V(1, 1), V(2, 1), V(3, 0), V(2, -1), V(1, -1)}};
    e = shapes::extract_endpoints(closed);
    EXPECT_TRUE(e.closed);
    EXPECT_EQ(e.vertices, (std::vector<V>{V(0, 0), V(3, 0)}));

    EXPECT_TRUE(shapes::extract_endpoints(Cbp{}).vertices.empty());
}

TEST(CasteljauSampling, StraightSegmentGivesItsEndPoints)
{
    // Inner control points at a third and two thirds of the chord make a straight curve, so the
    // first flatness test accepts the whole segment and only its two ends remain.
    const auto s = Sampler::sample(Cbp{false, {V(0, 0), V(10, 5) / 3.0, V(10, 5) * (2.0 / 3.0), V(10, 5)}}, 0.01, 0.0, nullptr);
    EXPECT_FALSE(s.closed);
    EXPECT_EQ(s.vertices, (std::vector<V>{V(0, 0), V(10, 5)}));
}

/// Largest distance from the points of the curve to the polyline (dense check).
double max_distance_to_polyline(const Cbp& cbp, const shapes::PointPath<V>& poly)
{
    // Projects p onto ab with the parameter clamped to [0, 1], so the nearest point never leaves
    // the segment; a zero-length segment falls back to a.
    const auto dist_to_segment = [](V p, V a, V b) {
        const V ab = b - a;
        const double len2 = ab.sq_norm();
        const double t = len2 > 0 ? std::clamp(shapes::dot(p - a, ab) / len2, 0.0, 1.0) : 0.0;
        return (p - (a + ab * t)).norm();
    };
    double worst = 0;
    const std::size_t nseg = cbp.nb_segments();
    for (std::size_t k = 0; k < nseg; k++) {
        const std::array<V, 4> cp{cbp.segment_point(k, 0), cbp.segment_point(k, 1), cbp.segment_point(k, 2), cbp.segment_point(k, 3)};
        // Takes 201 evenly spaced parameters per segment and keeps, for each, the distance to the
        // nearest polyline edge; the result is the largest of these.
        for (int i = 0; i <= 200; i++) {
            const V p = shapes::cubic_bezier_point(cp, i / 200.0);
            double best = 1e300;
            const auto& v = poly.vertices;
            for (std::size_t j = 0; j + 1 < v.size(); j++) { best = std::min(best, dist_to_segment(p, v[j], v[j + 1])); }
            // A closed polyline also counts its closing edge from the last vertex back to the
            // first.
            if (poly.closed && v.size() > 1) { best = std::min(best, dist_to_segment(p, v.back(), v.front())); }
            worst = std::max(worst, best);
        }
    }
    return worst;
}

TEST(CasteljauSampling, ClosedPathWithinTolerance)
{
    // A circle of radius 10 made of four quarter arcs; the closing segment ends at point 0.
    const double k = 10 * 0.5522847498;
    // Twelve points on a closed path give four segments, and the fourth ends at V(10, 0).
    const Cbp circle{true, {V(10, 0), V(10, k), V(k, 10), V(0, 10), V(-k, 10), V(-10, k), V(-10, 0), V(-10, -k), V(-k, -10),
                            V(0, -10), V(k, -10), V(10, -k)}};
    for (double tol : {1.0, 0.1, 0.01}) {
        const auto s = Sampler::sample(circle, tol, 0.0, nullptr);
        EXPECT_TRUE(s.closed);
        EXPECT_EQ(s.vertices.front(), V(10, 0));
        // The closing point is not repeated at the end, because the closed flag already implies
        // the closing edge.
        EXPECT_NE(s.vertices.back(), V(10, 0));
        EXPECT_LE(max_distance_to_polyline(circle, s), tol) << tol;
    }
    const auto coarse = Sampler::sample(circle, 1.0, 0.0, nullptr);
    const auto fine = Sampler::sample(circle, 0.01, 0.0, nullptr);
    // A tighter tolerance needs more vertices for the same curve.
    EXPECT_LT(coarse.vertices.size(), fine.vertices.size());
    // A wide stroke refines pieces shorter than half its width relative to their length.
    const auto wide = Sampler::sample(circle, 1.0, 40.0, nullptr);
    // Width 40 with tolerance 1 refines further than tolerance 1 alone.
    EXPECT_GT(wide.vertices.size(), coarse.vertices.size());
}

TEST(CasteljauSampling, InvisibleSegmentsAreNotRefined)
{
    const Cbp arc{false, {V(0, 0), V(0, 10), V(10, 10), V(10, 0), V(10, -10), V(20, -10), V(20, 0)}};
    const shapes::BoundingBox2d<double> left_half{-1, 10.5, -1, 11};
    // The first segment's control box (0..10 x 0..10) lies inside x -1..10.5.
    const auto s = Sampler::sample(arc, 0.01, 0.0, &left_half);
    // The second segment's box (10..20 x -10..0) touches the visible box: both refined.
    const shapes::BoundingBox2d<double> far_away{100, 200, 100, 200};
    // No segment's box meets this box, so each segment contributes only its end points.
    const auto none = Sampler::sample(arc, 0.01, 0.0, &far_away);
    EXPECT_EQ(none.vertices, (std::vector<V>{V(0, 0), V(10, 0), V(20, 0)}));
    EXPECT_GT(s.vertices.size(), 10u);
}

TEST(CasteljauSampling, DegenerateInputs)
{
    // An empty path yields no vertices.
    EXPECT_TRUE(Sampler::sample(Cbp{}, 0.1, 0.0, nullptr).vertices.empty());
    // An open path with fewer than 4 points has no segment, only its last point.
    EXPECT_EQ(Sampler::sample(Cbp{false, {V(1, 2)}}, 0.1, 0.0, nullptr).vertices, (std::vector<V>{V(1, 2)}));
    // A zero tolerance terminates: at most 2^16 pieces per segment.
    const auto s = Sampler::sample(Cbp{false, {V(0, 0), V(0, 1), V(1, 1), V(1, 0)}}, 0.0, 0.0, nullptr);
    EXPECT_GT(s.vertices.size(), 2u);
    // 2^16 pieces have 2^16 + 1 = 65537 vertices.
    EXPECT_LE(s.vertices.size(), 65537u);
}

}  // namespace
