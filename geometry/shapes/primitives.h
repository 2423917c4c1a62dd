#pragma once
// Point clouds, polylines and cubic Bézier paths: the values the geometric modules exchange.

#include "geometry/shapes/vect.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace shapes {

/// An unordered set of points (unless its producer says otherwise).
template <typename V>
struct PointCloud
{
    std::vector<V> points;
};

/// A polyline. A closed path does not repeat its first vertex: the closing segment runs from
/// the last vertex back to the first.
template <typename V>
struct PointPath
{
    bool closed = false;
    std::vector<V> vertices;
};

/// A piecewise cubic Bézier curve.
///
/// An open path of n segments holds 3n + 1 points: the start point, then for each segment its
/// two handles and its end point. A closed path of n segments holds 3n points: the last
/// segment ends at point 0, which is not repeated. Segment k uses points 3k .. 3k + 3 (point 0
/// in place of 3n for the last segment of a closed path).
template <typename V>
struct CubicBezierPath
{
    bool closed = false;
    std::vector<V> control_points;

    std::size_t nb_segments() const noexcept { return control_points.size() / 3; }
    /// Control point j of segment k (j in 0..3), wrapping to point 0 at the end of a closed path.
    const V& segment_point(std::size_t k, std::size_t j) const noexcept
    {
        const std::size_t idx = 3 * k + j;
        return idx < control_points.size() ? control_points[idx] : control_points[idx - control_points.size()];
    }
};

/// The running length along a polyline: 0, then after each segment the sum of the segment
/// lengths so far; a closed path ends with its closing segment (last vertex back to the first).
/// An open path of n vertices gives n values, a closed one n + 1; fewer than two vertices give
/// the single value 0. The sum is Kahan-compensated, so long paths of short segments do not
/// drift.
/// The same into `result` (cleared first), for callers that reuse one buffer: the points of a
/// path given as a vertex list and whether it is closed.
template <typename V>
void measure_cumulated_lengths(const std::vector<V>& pts, bool closed, std::vector<typename V::scalar>& result)
{
    using F = typename V::scalar;
    result.assign(1, F(0));
    if (pts.size() < 2) { return; }
    result.reserve(pts.size() + 1);
    F sum = F(0);
    F compensation = F(0);
    auto add = [&](const V& a, const V& b) {
        const F y = (b - a).norm() - compensation;
        const F t = sum + y;
        compensation = (t - sum) - y;
        sum = t;
        result.push_back(sum);
    };
    for (std::size_t k = 1; k < pts.size(); k++) { add(pts[k - 1], pts[k]); }
    if (closed) { add(pts.back(), pts.front()); }
}

template <typename V>
std::vector<typename V::scalar> measure_cumulated_lengths(const PointPath<V>& path)
{
    std::vector<typename V::scalar> result;
    measure_cumulated_lengths(path.vertices, path.closed, result);
    return result;
}

}  // namespace shapes
