/*
 * Evaluates one cubic segment and its derivative at many parameters, and turns a whole Bézier path
 * into a polyline by repeated de Casteljau halving driven by an explicit stack. weights() fills
 * the weight cache lazily, and compute_samples reads it, so set_timings only forces new work when
 * the parameter list really changes. The polyline sampler pushes segments in reverse so that
 * segment 0 is handled first. It then always handles a left half before its right half, so the
 * emitted piece start points come out in path order.
 */
#include "geometry/shapes/bezier_sampling.h"

#include <array>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace shapes {

// =============================================================================================
// CubicBezierSampling
// =============================================================================================

template <typename T, typename F>
const std::vector<std::array<T, 4>>& CubicBezierSampling<T, F, 2>::weights()
{
    if (!m_has_ts) { throw std::invalid_argument("CubicBezierSampling: Must set the sample timings"); }
    // The cache is rebuilt only after set_timings has cleared m_weights_valid, so repeated calls
    // with the same parameters reuse the stored weights.
    if (!m_weights_valid) {
        m_weights.resize(m_ts.size());
        for (std::size_t i = 0; i < m_ts.size(); i++) { m_weights[i] = cubic_bezier_weights(m_ts[i]); }
        m_weights_valid = true;
    }
    return m_weights;
}

template <typename T, typename F>
void CubicBezierSampling<T, F, 2>::compute_samples()
{
    if (!m_has_cp) { throw std::invalid_argument("CubicBezierSampling: Must set the control points"); }
    if (!m_has_ts) { throw std::invalid_argument("CubicBezierSampling: Must set the sample timings"); }
    const auto& w = weights();
    const std::size_t n = m_ts.size();
    m_samples.resize(n);
    m_derivatives.resize(n);
    // B'(t) = 3 [(1-t)^2 (P1 - P0) + 2t(1-t) (P2 - P1) + t^2 (P3 - P2)]
    const Vect d0 = (m_cp[1] - m_cp[0]) * F(3);
    const Vect d1 = (m_cp[2] - m_cp[1]) * F(3);
    const Vect d2 = (m_cp[3] - m_cp[2]) * F(3);
    for (std::size_t i = 0; i < n; i++) {
        m_samples[i] = cubic_bezier_point_from_weights(m_cp, w[i]);
        const T t = m_ts[i];
        const T s = T(1) - t;
        // The quadratic weights s^2, 2ts, t^2 sum to 1; at t = 0.5 they are 0.25, 0.5, 0.25.
        m_derivatives[i] = d0 * F(s * s) + d1 * F(T(2) * t * s) + d2 * F(t * t);
    }
}


namespace {

template <typename F>
struct Piece
{
    std::array<Vect2d<F>, 4> cp;
    // Number of halvings since the original segment; the sampler stops splitting at max_depth.
    int depth = 0;
};

/// De Casteljau split at t = 0.5.
template <typename F>
void split_half(const std::array<Vect2d<F>, 4>& p, std::array<Vect2d<F>, 4>& left, std::array<Vect2d<F>, 4>& right) noexcept
{
    const F h = F(0.5);
    const Vect2d<F> p01 = (p[0] + p[1]) * h;
    const Vect2d<F> p12 = (p[1] + p[2]) * h;
    const Vect2d<F> p23 = (p[2] + p[3]) * h;
    const Vect2d<F> p012 = (p01 + p12) * h;
    const Vect2d<F> p123 = (p12 + p23) * h;
    // mid is the curve point at t = 0.5 and ends both halves, so consecutive pieces chain without
    // a gap.
    const Vect2d<F> mid = (p012 + p123) * h;
    left = {p[0], p01, p012, mid};
    right = {mid, p123, p23, p[3]};
}

constexpr int max_depth = 16;

}  // namespace

template <typename F, template <typename> typename P>
PointPath<Vect2d<F>> CasteljauSamplingCubicBezier<F, P>::sample(const CubicBezierPath<Vect2d<F>>& cbp, F tolerance, F width, const BoundingBox2d<F>* visible)
{
    PointPath<Vect2d<F>> result;
    result.closed = cbp.closed;
    const auto& cp = cbp.control_points;
    // An open path needs at least 4 points for one segment; a closed one 3.
    const std::size_t count = (cbp.closed || cp.size() >= 4) ? cp.size() / 3 : 0;

    const F tol2 = tolerance * tolerance;
    // Squared quarter width, (width / 2)^2, compared with the squared chord length so no square
    // root is needed.
    const F w = width * width / F(4);

    // The stack holds the first segment on top.
    std::vector<Piece<F>> stack;
    stack.reserve(count + 2 * max_depth);
    // The post-decrement test also handles count = 0, where the loop body never runs.
    for (std::size_t k = count; k-- > 0;) {
        const std::size_t i = 3 * k;
        // For the last segment of a closed path, i + 3 equals the size and the modulo wraps it to
        // point 0.
        stack.push_back({{cp[i], cp[i + 1], cp[i + 2], cp[(i + 3) % cp.size()]}, 0});
    }
    while (!stack.empty()) {
        Piece<F>& top = stack.back();
        const auto& p = top.cp;
        if (visible) {
            BoundingBox2d<F> box;
            for (const auto& q : p) { box.add(q); }
            // A piece outside the visible box is not refined: only its start point is emitted, so
            // it is drawn as its chord.
            if (!box.intersects(*visible)) {
                result.vertices.push_back(p[0]);
                stack.pop_back();
                continue;
            }
        }
        const Vect2d<F> d = p[3] - p[0];
        const F len2 = d.sq_norm();
        const F g = w > len2 ? w / len2 : F(1);
        // Each cross product is the chord length times a handle's distance to the chord line, so
        // dev = |d| (h1 + h2). The test then reads (h1 + h2)^2 g > tolerance^2. With a chord of
        // 10, handles at 1 and 2 and a tolerance of 2, we get 900 > 400, so the piece splits.
        const F dev = std::abs(cross(d, p[3] - p[2])) + std::abs(cross(d, p[1] - p[0]));
        if (top.depth < max_depth && dev * dev * g > len2 * tol2) {
            Piece<F> left;
            Piece<F> right;
            split_half(p, left.cp, right.cp);
            left.depth = right.depth = top.depth + 1;
            // The right half overwrites the current entry and the left half goes on top, so the
            // left half is processed first.
            top = right;
            stack.push_back(left);
        } else {
            result.vertices.push_back(p[0]);
            stack.pop_back();
        }
    }
    // A closed path ends at point 0, which is already the first vertex, so only an open path gets
    // its final point.
    if (!cbp.closed && !cp.empty()) { result.vertices.push_back(cp.back()); }
    return result;
}

template class CubicBezierSampling<double, double, 2>;
template class CubicBezierSampling<float, double, 2>;
template class CubicBezierSampling<float, float, 2>;
template struct CasteljauSamplingCubicBezier<double, Point2d>;
template struct CasteljauSamplingCubicBezier<float, Point2d>;

}  // namespace shapes
