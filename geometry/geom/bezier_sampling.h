#pragma once
// Turning cubic Bézier paths back into polylines: exactly at their segment end points, or
// adaptively for drawing (de Casteljau subdivision until each piece is flat enough).

#include "geometry/shapes/bounding_box.h"
#include "geometry/shapes/primitives.h"
#include "geometry/shapes/vect.h"

namespace shapes {

/// The segment end points of a Bézier path: points 0, 3, 6, ... (one per segment start), plus
/// the last point of an open path. The result has the path's closed flag.
template <typename V>
PointPath<V> extract_endpoints(const CubicBezierPath<V>& cbp)
{
    PointPath<V> result;
    result.closed = cbp.closed;
    const std::size_t nb_segments = cbp.control_points.size() / 3;
    result.vertices.reserve(nb_segments + 1);
    for (std::size_t k = 0; k < nb_segments; k++) { result.vertices.push_back(cbp.control_points[3 * k]); }
    if (!cbp.closed && !cbp.control_points.empty()) { result.vertices.push_back(cbp.control_points.back()); }
    return result;
}

/// Adaptive polyline of a Bézier path for drawing.
///
/// A segment is split at t = 0.5 until the distances of its inner control points to its chord
/// sum to at most `tolerance`; below a chord length of width / 2 the test becomes relative to
/// the chord (a thick stroke shows the curvature of short pieces). Segments whose control
/// points' bounding box misses `visible` (when given) are not refined. The polyline holds the
/// start of every piece, plus the last point of an open path, and the path's closed flag.
/// Subdivision stops at 16 halvings (65536 pieces per segment), so a tolerance of 0 or a
/// huge zoom cannot hang the caller.
template <typename F, template <typename> typename P>
struct CasteljauSamplingCubicBezier
{
    static PointPath<Vect2d<F>> sample(const CubicBezierPath<Vect2d<F>>& cbp, F tolerance, F width, const BoundingBox2d<F>* visible);
};

extern template struct CasteljauSamplingCubicBezier<double, Point2d>;
extern template struct CasteljauSamplingCubicBezier<float, Point2d>;

}  // namespace shapes
