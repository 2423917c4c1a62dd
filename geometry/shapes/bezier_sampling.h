#pragma once
// Turning cubic Bézier segments and paths back into points: a segment evaluated at many
// parameters (with its derivative), the segment end points of a path, or an adaptive polyline
// for drawing (de Casteljau subdivision until each piece is flat enough).

#include "geometry/shapes/bounding_box.h"
#include "geometry/shapes/primitives.h"
#include "geometry/shapes/vect.h"

#include <array>
#include <cstddef>
#include <iterator>
#include <vector>

namespace shapes {

// ---------------------------------------------------------------------------------------------
// Evaluation of a cubic segment at many parameters
// ---------------------------------------------------------------------------------------------

/// The Bernstein weights (1-t)^3, 3t(1-t)^2, 3t^2(1-t), t^3 of the parameter t, computed in T.
template <typename T>
constexpr std::array<T, 4> cubic_bezier_weights(T t) noexcept
{
    const T s = T(1) - t;
    return {s * s * s, T(3) * t * s * s, T(3) * t * t * s, t * t * t};
}

/// The point of the segment cp with the Bernstein weights b (of any precision).
template <typename F, typename T>
constexpr Vect2d<F> cubic_bezier_point_from_weights(const std::array<Vect2d<F>, 4>& cp, const std::array<T, 4>& b) noexcept
{
    return cp[0] * F(b[0]) + cp[1] * F(b[1]) + cp[2] * F(b[2]) + cp[3] * F(b[3]);
}

template <typename T, typename F, int Dim>
class CubicBezierSampling;

/// Evaluates a planar cubic segment and its derivative at a list of parameters T (float or
/// double). The Bernstein weights are kept and recomputed only when the parameters change.
template <typename T, typename F>
class CubicBezierSampling<T, F, 2>
{
public:
    using Vect = Vect2d<F>;

    void set_control_points(const std::array<Vect, 4>& cp) noexcept
    {
        m_cp = cp;
        m_has_cp = true;
    }
    /// Replaces the parameter list; the weights are recomputed at the next evaluation only if
    /// the list differs from the current one.
    template <typename Range>
    void set_timings(const Range& ts)
    {
        const auto n = static_cast<std::size_t>(std::distance(std::begin(ts), std::end(ts)));
        if (m_has_ts && n == m_ts.size() && std::equal(m_ts.begin(), m_ts.end(), std::begin(ts))) { return; }
        m_ts.assign(std::begin(ts), std::end(ts));
        m_has_ts = true;
        m_weights_valid = false;
    }
    const std::vector<T>& timings() const noexcept { return m_ts; }

    /// Computes B(t) and B'(t) for every parameter t. Throws std::invalid_argument
    /// "CubicBezierSampling: Must set the control points" / "... Must set the sample timings".
    void compute_samples();

    /// The Bernstein weights (1-t)^3, 3t(1-t)^2, 3t^2(1-t), t^3 of each parameter.
    const std::vector<std::array<T, 4>>& weights();
    const std::vector<Vect>& samples() const noexcept { return m_samples; }
    const std::vector<Vect>& derivatives() const noexcept { return m_derivatives; }

private:
    std::array<Vect, 4> m_cp{};
    bool m_has_cp = false;
    std::vector<T> m_ts;
    bool m_has_ts = false;
    std::vector<std::array<T, 4>> m_weights;
    bool m_weights_valid = false;
    std::vector<Vect> m_samples;
    std::vector<Vect> m_derivatives;
};

/// The point of a cubic segment at t, and its derivative.
template <typename F>
Vect2d<F> cubic_bezier_point(const std::array<Vect2d<F>, 4>& cp, F t) noexcept
{
    const F s = F(1) - t;
    return cp[0] * (s * s * s) + cp[1] * (F(3) * t * s * s) + cp[2] * (F(3) * t * t * s) + cp[3] * (t * t * t);
}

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

// ---------------------------------------------------------------------------------------------
// Polylines of whole paths
// ---------------------------------------------------------------------------------------------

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

extern template class CubicBezierSampling<double, double, 2>;
extern template class CubicBezierSampling<float, double, 2>;
extern template class CubicBezierSampling<float, float, 2>;
extern template struct CasteljauSamplingCubicBezier<double, Point2d>;
extern template struct CasteljauSamplingCubicBezier<float, Point2d>;

}  // namespace shapes
