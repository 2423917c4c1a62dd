/*
 * Fits one cubic Bézier segment to a run of samples and measures how well a segment matches a
 * polyline. input() checks and stores the samples and unit end tangents. start_fit() sets the
 * handle bounds and the chord-length parameters of the interior samples. run_passes() then
 * alternates bounded least-squares handle lengths with a per-sample Gauss-Newton reparametrisation
 * until the stopping tests end the fit. fit_first_passes() and resume_fit() split that loop across
 * calls through the shared m_state, and the m_details buffers are reused from one fit to the next.
 * The quality functions match interior points to the segment by relative arc length, classify the
 * control polygon and the handle directions, compute the segment's extent in the chord's frame,
 * and rank two qualities.
 */
#include "geometry/geom/bezier_fitting.h"

#include <cassert>
#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>

namespace shapes {

// =============================================================================================
// Chord length parametrisation
// =============================================================================================

namespace details {

// Finiteness is tested first because a NaN total fails `total <= 0` and would otherwise pass both
// checks.
template <typename F>
void check_total_length(F total)
{
    if (!std::isfinite(total)) {
        std::stringstream msg;
        msg << "chord_length_parametrization: Total length [" << total << "] is not finite";
        throw std::runtime_error(msg.str());
    }
    // A zero total would make every parameter below a division by zero.
    if (total <= F(0)) {
        std::stringstream msg;
        msg << "chord_length_parametrization: Total length [" << total << "] is not strictly positive";
        throw std::runtime_error(msg.str());
    }
}

// Each vertex's parameter is its cumulated length divided by the total, so cumulated lengths 0, 3,
// 7 become 0, 3/7, 1.
template <typename F>
void chord_length_parametrization(const PointPath<Vect2d<F>>& path, std::vector<F>& u, F* total_length)
{
    if (path.vertices.size() < 2) {
        throw std::invalid_argument("chord_length_parametrization: Path size must be at least 2");
    }
    measure_cumulated_lengths(path.vertices, path.closed, u);
    const F total = u.back();
    // The total is written before the check, so a caller that catches the exception still sees the
    // offending value.
    if (total_length) { *total_length = total; }
    check_total_length(total);
    for (F& v : u) { v /= total; }
}

template <typename F>
std::vector<F> chord_length_parametrization(const PointPath<Vect2d<F>>& path, F* total_length)
{
    std::vector<F> u;
    chord_length_parametrization(path, u, total_length);
    return u;
}

}  // namespace details

// =============================================================================================
// CubicBezierFittingSchneiderNewton
// =============================================================================================

template <typename F>
std::pair<F, F> details::bounded_least_squares_2x2(F c00, F c01, F c11, F x0, F x1, F bound0, F bound1) noexcept
{
    const F det = c00 * c11 - c01 * c01;
    constexpr F eps = F(1) / F(4503599627370496.0);  // 2^-52
    if (std::abs(det) > eps) {
        // Cramer's rule on the 2x2 system. For example, c00 = 2, c01 = 0, c11 = 1, x0 = 4, x1 = 3
        // gives det = 2, a0 = 2 and a1 = 3. With bound0 = 1, a0 is fixed at 1 and a1 = (3 - 0) / 1
        // = 3, then clamped to bound1.
        F a0 = (x0 * c11 - c01 * x1) / det;
        F a1 = (c00 * x1 - c01 * x0) / det;
        if (a0 < F(0) && a1 < F(0)) { return {F(0), F(0)}; }
        // When both components are out of range, only this branch runs and a1 is recomputed from
        // the fixed a0, so the a1 test below is skipped.
        if (a0 < F(0) || a0 > bound0) {
            a0 = a0 < F(0) ? F(0) : bound0;
            // This is the second normal equation with a0 held fixed: c01 a0 + c11 a1 = x1.
            a1 = std::clamp((x1 - c01 * a0) / c11, F(0), bound1);
        } else if (a1 < F(0) || a1 > bound1) {
            a1 = a1 < F(0) ? F(0) : bound1;
            a0 = std::clamp((x0 - c01 * a1) / c00, F(0), bound0);
        }
        return {a0, a1};
    }
    // Singular: the handle columns are parallel for every sample.
    const F sum = c00 * c00 + c01 * c01;
    // Before clamping, k makes the first normal equation hold: c00 (c00 k) + c01 (c01 k) = x0. For
    // c00 = c01 = 1 and x0 = 2, k = 1 and the result is (1, 1).
    const F k = sum > F(0) ? x0 / sum : F(0);
    return {std::clamp(c00 * k, F(0), bound0), std::clamp(c01 * k, F(0), bound1)};
}

namespace {

template <typename F>
bool is_finite(const Vect2d<F>& v) noexcept { return std::isfinite(v.x) && std::isfinite(v.y); }

// std::hypot avoids the overflow and underflow that squaring each component could cause.
template <typename F>
F length(const Vect2d<F>& v) noexcept { return std::hypot(v.x, v.y); }

/// v / |v| when |v| is positive and finite, else v unchanged.
template <typename F>
Vect2d<F> unit_or_same(const Vect2d<F>& v) noexcept
{
    // An overflowed or zero length leaves the vector unscaled, so input()'s normalisation check
    // rejects it instead of dividing by zero or infinity.
    const F len = length(v);
    return (len > F(0) && std::isfinite(len)) ? v / len : v;
}

}  // namespace

// Validates and stores the samples and tangents. The throws leave the fitter with no started fit,
// so resume_fit() fails until a new fit begins.
template <typename F, template <typename> typename P>
void CubicBezierFittingSchneiderNewton<F, P>::input(const PointPath<Vect2d<F>>& samples, const Vect2d<F>& t0, const Vect2d<F>& t1)
{
    // The state is reset before any check, so a rejected input still discards the progress of the
    // previous fit.
    m_state = State();
    if (samples.vertices.size() < 2) { throw std::invalid_argument("Curve fitting: Too few samples"); }
    for (const auto& p : samples.vertices) {
        if (!is_finite(p)) { throw std::invalid_argument("Curve fitting: Invalid samples"); }
    }
    // Only an exact zero is caught here; a tiny nonzero tangent passes and is rejected by the
    // normalisation checks below.
    if (t0 == Vect2d<F>()) { throw std::invalid_argument("Curve fitting: Null tangent t0"); }
    if (t1 == Vect2d<F>()) { throw std::invalid_argument("Curve fitting: Null tangent t1"); }
    m_samples = samples;
    m_t0 = unit_or_same(t0);
    m_t1 = unit_or_same(t1);
    if (!is_finite(m_t0) || !is_finite(m_t1)) {
        throw std::invalid_argument("Curve fitting: Invalid tangents, non-finite coordinates");
    }
    // The tolerance of 16 epsilon (about 3.6e-15 for double) absorbs the rounding of the division
    // in unit_or_same.
    const auto normalized = [](const Vect2d<F>& t) {
        const F len = length(t);
        return len > F(0) && std::isfinite(len) && std::abs(len - F(1)) <= F(16) * std::numeric_limits<F>::epsilon();
    };
    if (!normalized(m_t0) || !normalized(m_t1)) {
        throw std::invalid_argument("Curve fitting: Invalid tangents, could not normalize");
    }
    // The handles stay at zero until a fit runs, so output_cbp() right after input() puts P1 on P0
    // and P2 on P3.
    m_alpha0 = m_alpha1 = F(0);
    if (m_trace) {
        m_trace->reset();
        m_trace->samples = m_samples;
        m_trace->t0 = m_t0;
        m_trace->t1 = m_t1;
    }
}

// The pass count is still capped at max_iterations + 1 inside run_passes.
template <typename F, template <typename> typename P>
void CubicBezierFittingSchneiderNewton<F, P>::fit()
{
    start_fit();
    run_passes(std::numeric_limits<long long>::max());
}

// `count` caps the total number of passes of this fit; m_state keeps the progress for
// resume_fit().
template <typename F, template <typename> typename P>
void CubicBezierFittingSchneiderNewton<F, P>::fit_first_passes(int count)
{
    start_fit();
    run_passes(count);
}

template <typename F, template <typename> typename P>
void CubicBezierFittingSchneiderNewton<F, P>::resume_fit()
{
    // `started` is cleared by every input() and start_fit(), so this throws after a new input
    // until a fit begins. A finished fit only makes run_passes return at once.
    if (!m_state.started) { throw std::runtime_error("Not enough samples to fit a Bezier curve"); }
    run_passes(std::numeric_limits<long long>::max());
}

template <typename F, template <typename> typename P>
void CubicBezierFittingSchneiderNewton<F, P>::start_fit()
{
    const auto& d = m_samples.vertices;
    const std::size_t n = d.size();
    m_state = State();
    // Only reachable before any accepted input, since input() already rejects fewer than 2
    // samples.
    if (n < 2) { throw std::runtime_error("Not enough samples to fit a Bezier curve"); }
    // m counts the interior samples; the end samples are fixed as P0 and P3.
    const std::size_t m = n - 2;
    auto& u = m_details.u;
    u.resize(m);
    // The method restarts at the configured value for each fit because run_passes may switch it to
    // 1.
    m_details.method = m_settings.initial_method;

    State& st = m_state;
    st.p0 = d.front();
    st.p3 = d.back();
    const Vect2d<F> chord = st.p3 - st.p0;
    auto& lengths = m_details.lengths;
    // The lengths are measured before the two-sample shortcut, so cumulated_lengths() is set by
    // every fit that passes the size check.
    measure_cumulated_lengths(d, m_samples.closed, lengths);

    // Two samples: the handles are a third of the chord.
    if (m == 0) {
        // For a chord of (3, 4), both handles are 5/3. The fit is done with nb_passes still 0.
        m_alpha0 = m_alpha1 = length(chord) / F(3);
        st.started = st.done = true;
        return;
    }

    // Bounds on the handle lengths: a handle is at most max_alpha_factor x |c| / |cos(t, c)|.
    st.bound0 = std::numeric_limits<F>::max();
    st.bound1 = std::numeric_limits<F>::max();
    const F t0c = dot(m_t0, chord);
    if (t0c != F(0)) {
        const F c2 = chord.sq_norm();
        st.bound0 = m_settings.max_alpha_factor * c2 / std::abs(t0c);
        st.bound1 = m_settings.max_alpha_factor * c2 / std::abs(dot(m_t1, chord));
    }

    // Chord-length parameters of the interior samples.
    const F total = lengths.back();
    details::check_total_length(total);
    // Interior sample i is d[i + 1], so it takes lengths[i + 1]. Lengths 0, 3, 7 give m = 1 and
    // u[0] = 3/7.
    for (std::size_t i = 0; i < m; i++) { u[i] = lengths[i + 1] / total; }
    m_details.weights.resize(m);
    m_details.points.resize(m);
    // With 4 interior samples, a parameter moves at most 0.25 per pass.
    st.max_step = F(1) / static_cast<F>(m);
    st.started = true;
}

// Each pass first reparametrises with the previous pass's handles and points (stage e), then runs
// stages a to d. The loop stops on the stopping tests, on `limit`, or at max_iterations + 1
// passes.
template <typename F, template <typename> typename P>
void CubicBezierFittingSchneiderNewton<F, P>::run_passes(long long limit)
{
    State& st = m_state;
    // Two-sample fits are marked done in start_fit, so d.size() is at least 3 past this line.
    if (st.done) { return; }
    const auto& d = m_samples.vertices;
    const std::size_t m = d.size() - 2;
    auto& u = m_details.u;
    // Each pass makes three sweeps over the interior samples: the weights with the normal
    // equations, the segment with its errors, and the reparametrisation. (One fused sweep is
    // slower: its long chain of dependent operations per sample leaves the processor idle.)
    auto& w = m_details.weights;
    auto& bz = m_details.points;
    const Vect2d<F> p0 = st.p0;
    const Vect2d<F> p3 = st.p3;
    const Vect2d<F> t0 = m_t0;  // locals: the stores to the buffers below cannot change them
    const Vect2d<F> t1 = m_t1;
    using Errors = lin::stats::normed_space::CumulSampleErrors<F, Vect2d<F>, dot_product<F, Vect2d<F>>>;

    // max_iterations 100 allows 101 passes; -1 allows none.
    const long long max_passes = static_cast<long long>(m_settings.max_iterations) + 1;
    // nb_passes persists across calls, so `limit` bounds the total of this fit, not the passes of
    // this call.
    const long long last = std::min(limit, max_passes);
    while (st.nb_passes < last) {
        // e. (of the pass before) Reparametrisation: one Gauss-Newton step per interior
        //    sample, with B'(t) = 3 [(1-t)^2 (P1 - P0) + 2t(1-t) (P2 - P1) + t^2 (P3 - P2)].
        if (st.nb_passes > 0) {
            // These are the handles of the previous pass, the ones bz[i] was computed from, so the
            // residual r and B' refer to the same curve.
            const std::array<Vect2d<F>, 4> cp{p0, p0 + t0 * m_alpha0, p3 - t1 * m_alpha1, p3};
            const Vect2d<F> d0 = (cp[1] - cp[0]) * F(3);
            const Vect2d<F> d1 = (cp[2] - cp[1]) * F(3);
            const Vect2d<F> d2 = (cp[3] - cp[2]) * F(3);
            const F max_step = st.max_step;
            // Two sweeps: the Gauss-Newton quotients num / den of the samples, then the steps,
            // delta = the quotient when den > 0, else 0, clamped to [-max_step, max_step], and
            // the parameters clamped to [0, 1]. Without branches both sweeps take two samples at
            // once (the quotient of a den that is not positive is computed and dropped).
            auto& quotient = m_details.quotients;
            auto& denominator = m_details.denominators;
            quotient.resize(m);
            denominator.resize(m);
            // Plain Gauss-Newton on |r|^2: quotient = r.B' / |B'|^2. A zero |B'| gives a NaN or
            // infinite quotient that the step sweep discards.
            if (m_details.method == 1) {
                for (std::size_t i = 0; i < m; i++) {
                    const F t = u[i];
                    const F s = F(1) - t;
                    const Vect2d<F> bp = d0 * (s * s) + d1 * (F(2) * t * s) + d2 * (t * t);
                    const Vect2d<F> r = d[i + 1] - bz[i];
                    const F den = dot(bp, bp);
                    quotient[i] = dot(r, bp) / den;
                    denominator[i] = den;
                }
            } else {
                // Gauss-Newton in the metric that measures the residual across the handle
                // directions only: W = A1perp A1perp^T + A2perp A2perp^T.
                for (std::size_t i = 0; i < m; i++) {
                    const F t = u[i];
                    const F s = F(1) - t;
                    const Vect2d<F> bp = d0 * (s * s) + d1 * (F(2) * t * s) + d2 * (t * t);
                    const Vect2d<F> r = d[i + 1] - bz[i];
                    const auto& b = w[i];
                    const Vect2d<F> a1 = t0 * b[1];
                    const Vect2d<F> a2 = t1 * (-b[2]);
                    const F p1 = cross(a1, bp);
                    const F p2 = cross(a2, bp);
                    const F q1 = cross(a1, r);
                    const F q2 = cross(a2, r);
                    const F den = p1 * p1 + p2 * p2;
                    quotient[i] = (p1 * q1 + p2 * q2) / den;
                    denominator[i] = den;
                }
            }
            for (std::size_t i = 0; i < m; i++) {
                const F q = quotient[i];
                // A zero or NaN denominator fails `> 0` and gives no step. For example, q = 0.6
                // with max_step 0.25 moves u from 0.9 to 1.15, which is clamped to 1.
                const F step = denominator[i] > F(0) ? q : F(0);
                const F delta = std::min(std::max(step, -max_step), max_step);
                u[i] = std::min(std::max(u[i] + delta, F(0)), F(1));
            }
        }

        // a. Handle lengths for the current parametrisation.
        F c00 = F(0), c01 = F(0), c11 = F(0), x0 = F(0), x1 = F(0);
        for (std::size_t i = 0; i < m; i++) {
            // The weights are kept for stage b and for the next pass's method-0 reparametrisation.
            const auto& b = w[i] = cubic_bezier_weights(u[i]);
            const Vect2d<F> a1 = t0 * b[1];
            const Vect2d<F> a2 = t1 * (-b[2]);
            // Subtracts the curve with both handles at zero, leaving what the handle terms must
            // explain.
            const Vect2d<F> r = d[i + 1] - p0 * (b[0] + b[1]) - p3 * (b[2] + b[3]);
            c00 += dot(a1, a1);
            c01 += dot(a1, a2);
            c11 += dot(a2, a2);
            x0 += dot(a1, r);
            x1 += dot(a2, r);
        }
        std::tie(m_alpha0, m_alpha1) = details::bounded_least_squares_2x2(c00, c01, c11, x0, x1, st.bound0, st.bound1);

        // b. Evaluate the segment at the interior parameters.
        //    The stopping tests need the largest and the RMS distance only: the largest
        //    distance is the root of the largest square (the square root is monotonic); the
        //    other statistics are for the trace.
        const std::array<Vect2d<F>, 4> cp{p0, p0 + t0 * m_alpha0, p3 - t1 * m_alpha1, p3};
        Errors errors;
        // With a trace, add_sample gathers every statistic. Otherwise only the sum of squares, the
        // count and the largest distance are filled, which is what the stopping tests read.
        if (m_trace) {
            for (std::size_t i = 0; i < m; i++) {
                bz[i] = cubic_bezier_point_from_weights(cp, w[i]);
                errors.add_sample(bz[i], d[i + 1]);
            }
        } else {
            F max_sq = F(0);
            for (std::size_t i = 0; i < m; i++) {
                bz[i] = cubic_bezier_point_from_weights(cp, w[i]);
                const Vect2d<F> diff = bz[i] - d[i + 1];
                const F sq = dot(diff, diff);
                errors.sum_sq_dist += sq;
                max_sq = std::max(max_sq, sq);
            }
            errors.n = m;
            errors.max_dist = std::sqrt(max_sq);
        }

        // c. Errors in units.
        const F unit = m_settings.unit;
        // The unit is checked before nb_passes is incremented, so a pass that throws here is not
        // counted.
        if (!(unit > F(0)) || !std::isfinite(unit)) {
            throw std::invalid_argument("The unit value is not a finite value or is <= 0");
        }
        // Counting before the tests makes `nb_passes >= 2` mean that a previous RMS exists.
        st.nb_passes++;
        auto& last_errors = st.last_errors;
        last_errors.max_dist = errors.max_dist / unit;
        last_errors.rms_dist = errors.rms_dist() / unit;
        if (m_trace) {
            last_errors.count = errors.n;
            last_errors.mean_diff = errors.mean_diff() / unit;
            last_errors.mean_dist = errors.mean_dist() / unit;
            m_trace->passes.push_back({m_details.method, u, cp, last_errors});
        }

        // d. Stopping tests.
        const F max_dist = last_errors.max_dist;
        const F rms = last_errors.rms_dist;
        bool stop = false;
        if (max_dist < st.best_max) {
            st.best_max = max_dist;
            st.passes_without_max_improvement = 0;
        } else if (++st.passes_without_max_improvement > 10) {
            stop = true;
        }
        if (st.nb_passes >= 2) {
            if (rms > st.previous_rms) { stop = true; }
            // With previous RMS 1.0 and current 0.998, the relative gain is 0.002 / 0.998, about
            // 0.002, which is below the default 0.005, so the fit stops.
            if (rms > F(0) && (st.previous_rms - rms) / rms < m_settings.rel_threshold) { stop = true; }
        }
        // An unknown criterion gives 0, so with a positive abs_threshold it stops at every pass.
        const F criterion_error = m_settings.criterion == 1 ? max_dist : (m_settings.criterion == 2 ? rms : F(0));
        if (criterion_error < m_settings.abs_threshold) {
            stop = true;
            st.abs_criterion_met = true;
        }
        st.previous_rms = rms;
        if (stop) {
            // A stop under method 0 switches to method 1 and continues with best_max and the
            // counters kept. Only a stop under method 1 ends the fit.
            if (m_details.method == 0) {
                m_details.method = 1;
            } else {
                st.done = true;
                break;
            }
        }
    }
    // Reaching the cap finishes the fit. Stopping at a smaller `limit` leaves it open for
    // resume_fit().
    if (st.nb_passes >= max_passes) { st.done = true; }

    // The trace summary is rewritten at the end of every call, so it reflects the passes made so
    // far.
    if (m_trace) {
        m_trace->nb_passes = static_cast<int>(st.nb_passes);
        m_trace->final_errors = st.last_errors;
        m_trace->abs_criterion_met = st.abs_criterion_met;
    }
}

template <typename F, template <typename> typename P>
CubicBezierPath<Vect2d<F>> CubicBezierFittingSchneiderNewton<F, P>::output_cbp() const
{
    CubicBezierPath<Vect2d<F>> cbp;
    // With no accepted input, the result is an empty path.
    if (m_samples.vertices.size() < 2) { return cbp; }
    const Vect2d<F> p0 = m_samples.vertices.front();
    const Vect2d<F> p3 = m_samples.vertices.back();
    // Built from the current alphas, so after fit_first_passes it shows the partial fit.
    cbp.control_points = {p0, p0 + m_t0 * m_alpha0, p3 - m_t1 * m_alpha1, p3};
    return cbp;
}

// =============================================================================================
// Fitting quality
// =============================================================================================

std::ostream& operator<<(std::ostream& out, BezierType type)
{
    switch (type) {
        case BezierType::Regular: return out << "Regular";
        case BezierType::OneHandleBackward: return out << "OneHandleBackward";
        case BezierType::BothHandlesBackward: return out << "BothHandlesBackward";
        case BezierType::TurnsBack: return out << "TurnsBack";
    }
    // Values outside the enumerators print as their number.
    return out << "BezierType(" << static_cast<int>(type) << ")";
}

template <typename F>
CubicBezierFittingQuality<F> CubicBezierFittingQuality<F>::normalize_to(F unit) const
{
    if (!(unit > F(0)) || !std::isfinite(unit)) {
        std::stringstream msg;
        msg << "The unit length value [" << unit << "] is invalid";
        throw std::invalid_argument(msg.str());
    }
    // Only the distances are scaled; length_ratio and range are already relative to lengths.
    CubicBezierFittingQuality result = *this;
    result.rmse /= unit;
    result.max_error /= unit;
    return result;
}

namespace {

/// Adds the stationary values of f(t) = 3t(1-t)^2 a1 + 3t^2(1-t) a2 + t^3 a3 on (0, 1) to the
/// interval (f(0) = 0 and f(1) = a3 are already in it).
template <typename F>
void widen_with_stationary_points(F a1, F a2, F a3, Interval<F>& interval) noexcept
{
    // f'(t) / 3 = d0 (1-t)^2 + 2 d1 t(1-t) + d2 t^2 = A t^2 + B t + C
    const F d0 = a1;
    const F d1 = a2 - a1;
    const F d2 = a3 - a2;
    // Expanding d0(1-t)^2 + 2 d1 t(1-t) + d2 t^2 gives A = d0 - 2 d1 + d2, B = 2(d1 - d0) and C =
    // d0.
    const F qa = d0 - F(2) * d1 + d2;
    const F qb = F(2) * (d1 - d0);
    const F qc = d0;
    const auto visit = [&](F t) {
        // Roots at or outside 0 and 1 are skipped, because f(0) and f(1) are already in the
        // interval.
        if (!(t > F(0) && t < F(1))) { return; }
        const F s = F(1) - t;
        const F v = F(3) * t * s * s * a1 + F(3) * t * t * s * a2 + t * t * t * a3;
        interval.min = std::min(interval.min, v);
        interval.max = std::max(interval.max, v);
    };
    if (qa == F(0)) {
        if (qb != F(0)) { visit(-qc / qb); }
        return;
    }
    const F disc = qb * qb - F(4) * qa * qc;
    // With no real root, f' keeps one sign, so the extremes are the ends.
    if (disc < F(0)) { return; }
    const F sq = std::sqrt(disc);
    // The roots q/qa and qc/q avoid the cancellation of the textbook formula. For qa = 4, qb = -4,
    // qc = 0.75: disc = 4, q = 3, and the roots are 0.75 and 0.25.
    const F q = F(-0.5) * (qb + (qb < F(0) ? -sq : sq));
    if (q != F(0)) {
        visit(q / qa);
        visit(qc / q);
    } else {
        // q is zero only when qb and disc are both zero, which leaves the double root -qb / (2
        // qa).
        visit(-qb / (F(2) * qa));
    }
}

}  // namespace

// Dividing by |c|^2 maps P0 to 0 and P3 to (1, 0), so f(0) and f(1) match the default intervals.
// The handle projections use offsets from P0, as f expects.
template <typename F>
BezierRange<F> compute_cubic_bezier_range(const std::array<Vect2d<F>, 4>& cp)
{
    BezierRange<F> range;
    const Vect2d<F> c = cp[3] - cp[0];
    const F c2 = c.sq_norm();
    if (!std::isfinite(c2) || c2 == F(0)) { return range; }
    const Vect2d<F> h1 = cp[1] - cp[0];
    const Vect2d<F> h2 = cp[2] - cp[0];
    const Vect2d<F> along = c / c2;
    // The left normal is divided by |c|^2 too, so `across` is also in chord lengths.
    const Vect2d<F> across = Vect2d<F>(-c.y, c.x) / c2;
    widen_with_stationary_points(dot(h1, along), dot(h2, along), dot(c, along), range.along);
    widen_with_stationary_points(dot(h1, across), dot(h2, across), dot(c, across), range.across);
    return range;
}

template <typename F>
CubicBezierFittingQuality<F> evaluate_fitting_quality(const PointPath<Vect2d<F>>& path, const CubicBezierPath<Vect2d<F>>& cbp)
{
    // The per-thread buffer is reused across calls, so repeated evaluations on one thread do not
    // reallocate it.
    thread_local std::vector<F> path_len;
    measure_cumulated_lengths(path.vertices, path.closed, path_len);
    return evaluate_fitting_quality(path, cbp, path_len);
}

template <typename F>
CubicBezierFittingQuality<F> evaluate_fitting_quality(const PointPath<Vect2d<F>>& path, const CubicBezierPath<Vect2d<F>>& cbp,
                                                      const std::vector<F>& path_len)
{
    if (cbp.control_points.size() < 4) {
        throw std::invalid_argument("evaluate_fitting_quality: The Bezier path must hold one segment");
    }
    const std::array<Vect2d<F>, 4> cp{cbp.control_points[0], cbp.control_points[1], cbp.control_points[2], cbp.control_points[3]};
    const auto& v = path.vertices;
    const std::size_t n = v.size();
    CubicBezierFittingQuality<F> q;

    // 1. Match each interior point with the segment's point at the same relative arc length.
    //    The segment is sampled 7 times per polyline edge at parameters and weights in single
    //    precision; its cumulated length is a plain running sum (a few thousand chords at
    //    most, in double precision: compensation would only lengthen the loop's chain of
    //    dependent additions).
    if (n > 2) {
        // For 4 vertices, the segment is sampled at 21 steps of 1/21.
        const std::size_t nb_steps = 7 * (n - 1);
        const float s = 1.f / static_cast<float>(nb_steps);
        thread_local std::vector<F> seg_len;
        seg_len.resize(nb_steps + 1);
        seg_len[0] = F(0);
        Vect2d<F> previous = cubic_bezier_point_from_weights(cp, cubic_bezier_weights(0.f));
        F sum = F(0);
        for (std::size_t j = 1; j <= nb_steps; j++) {
            // std::min keeps the last float parameter at most 1 after rounding j * s.
            const Vect2d<F> point = cubic_bezier_point_from_weights(cp, cubic_bezier_weights(std::min(1.f, static_cast<float>(j) * s)));
            sum += (point - previous).norm();
            seg_len[j] = sum;
            previous = point;
        }
        // Scaling each vertex's length by this ratio makes the path's total land on the segment's
        // total.
        const F ratio = seg_len.back() / path_len[n - 1];

        lin::stats::normed_space::CumulSampleErrors<F, Vect2d<F>, dot_product<F, Vect2d<F>>> errors;
        std::size_t j = 1;
        // Targets grow with i, so j never moves back and the matching is one forward scan.
        for (std::size_t i = 1; i + 1 < n; i++) {
            const F target = path_len[i] * ratio;
            while (j < nb_steps && seg_len[j] < target) { j++; }
            const F den = seg_len[j] - seg_len[j - 1];
            // Linear interpolation within a step: seg_len 2 and 4 with target 3 give frac 0.5 and
            // t = (j - 0.5) s.
            const F frac = den > F(0) ? (target - seg_len[j - 1]) / den : F(0);
            const F t = std::clamp((frac + static_cast<F>(j - 1)) * static_cast<F>(s), F(0), F(1));
            errors.add_sample(cubic_bezier_point(cp, t), v[i]);
        }
        q.rmse = errors.rms_dist();
        q.max_error = errors.max_dist;
        // A segment of length 10.5 fitted to a path of length 10 gives 0.05. With 2 or fewer
        // vertices, the three fields stay 0.
        q.length_ratio = ratio - F(1);
    }

    // 2. Shape of the control polygon.
    const Vect2d<F> c = cp[3] - cp[0];
    const Vect2d<F> h1 = cp[1] - cp[0];
    const Vect2d<F> h2 = cp[3] - cp[2];
    // h2 = P3 - P2 points in the direction of travel, so both projections are positive for forward
    // handles.
    const F m = dot(c, h1);
    const F o = dot(c, h2);
    if (m < F(0) && o < F(0)) {
        q.type = static_cast<int>(BezierType::BothHandlesBackward);
    } else if (m < F(0) || o < F(0)) {
        q.type = static_cast<int>(BezierType::OneHandleBackward);
    } else {
        // The projection on the chord has derivative 3 (m + b t + a t^2); it turns back when
        // its minimum inside (0, 1) is not positive.
        const F qq = dot(c, cp[2] - cp[1]);
        const F a = o + m - F(2) * qq;
        const F b = F(2) * (qq - m);
        q.type = static_cast<int>(BezierType::Regular);
        if (a != F(0)) {
            const F t = -b / (F(2) * a);
            if (t > F(0) && t < F(1) && (b / F(2)) * t + m <= F(0)) { q.type = static_cast<int>(BezierType::TurnsBack); }
        }
    }

    // 3. Direction of the handles relative to the polyline's first and last edges.
    if (n >= 2) {
        // The handle counts as null only on exact equality. A handle perpendicular to the first
        // edge counts as forward.
        q.start_tangent = cp[1] == cp[0] ? 1 : (dot(h1, v[1] - v[0]) >= F(0) ? 0 : 2);
        q.end_tangent = cp[2] == cp[3] ? 1 : (dot(h2, v[n - 1] - v[n - 2]) >= F(0) ? 0 : 2);
    }

    // 4. Extent in the chord's frame.
    q.range = compute_cubic_bezier_range(cp);
    return q;
}

template <typename F>
bool compare_fitting_quality(const CubicBezierFittingQuality<F>& a, const CubicBezierFittingQuality<F>& b) noexcept
{
    const auto score = [](const CubicBezierFittingQuality<F>& q) {
        // Penalties: type 1 gives -1, types 2 and 3 give -2, a null handle gives -1 and a backward
        // handle gives -2. A TurnsBack segment with forward handles (-2) therefore ranks below a
        // Regular one with one null handle (-1).
        const auto tangent = [](int t) { return t == 1 ? -1 : (t == 2 ? -2 : 0); };
        const int type = q.type == 1 ? -1 : ((q.type == 2 || q.type == 3) ? -2 : 0);
        return type + tangent(q.start_tangent) + tangent(q.end_tangent);
    };
    const int sa = score(a);
    const int sb = score(b);
    return sa < sb || (sa == sb && a.rmse > b.rmse);
}

template <typename F>
bool is_almost_straight(const PointPath<Vect2d<F>>& path, const ErrorThreshold<F>& threshold, F length_unit)
{
    const auto& v = path.vertices;
    if (path.closed || v.empty()) { return false; }
    // Paths of one or two points are treated as straight.
    if (v.size() <= 2) { return true; }
    const Vect2d<F> first = v.front();
    const Vect2d<F> chord = v.back() - first;
    if (chord == Vect2d<F>()) { return false; }
    const F chord_len = length(chord);
    F error = F(0);
    if (threshold.type == 1) {
        for (std::size_t i = 1; i + 1 < v.size(); i++) {
            // |chord x (v - first)| / |chord| is the perpendicular distance of v to the line
            // through the end points.
            error = std::max(error, std::abs(cross(chord, v[i] - first)) / chord_len);
        }
    } else if (threshold.type == 2) {
        F sum_sq = F(0);
        for (std::size_t i = 1; i + 1 < v.size(); i++) {
            const F dist = cross(chord, v[i] - first) / chord_len;
            sum_sq += dist * dist;
        }
        // At least one interior point exists here, since the path has 3 or more vertices.
        error = std::sqrt(sum_sq / static_cast<F>(v.size() - 2));
    } else {
        return true;
    }
    // For example, with length_unit 5, a chord of 2 and factor 0.1, the allowed error is 0.2.
    return error <= std::min(length_unit, chord_len) * threshold.factor;
}

// =============================================================================================
// Instantiations
// =============================================================================================

template class CubicBezierFittingSchneiderNewton<double, Point2d>;
// The quality struct is instantiated for float and double because evaluate_fitting_quality is.
template struct CubicBezierFittingQuality<double>;
template struct CubicBezierFittingQuality<float>;
template std::vector<double> details::chord_length_parametrization(const PointPath<Vect2d<double>>&, double*);
template void details::chord_length_parametrization(const PointPath<Vect2d<double>>&, std::vector<double>&, double*);
template std::pair<double, double> details::bounded_least_squares_2x2(double, double, double, double, double, double, double) noexcept;
template CubicBezierFittingQuality<double> evaluate_fitting_quality(const PointPath<Vect2d<double>>&, const CubicBezierPath<Vect2d<double>>&);
template CubicBezierFittingQuality<float> evaluate_fitting_quality(const PointPath<Vect2d<float>>&, const CubicBezierPath<Vect2d<float>>&);
template CubicBezierFittingQuality<double> evaluate_fitting_quality(const PointPath<Vect2d<double>>&, const CubicBezierPath<Vect2d<double>>&,
                                                                    const std::vector<double>&);
template CubicBezierFittingQuality<float> evaluate_fitting_quality(const PointPath<Vect2d<float>>&, const CubicBezierPath<Vect2d<float>>&,
                                                                   const std::vector<float>&);
template void details::check_total_length(double);
template bool is_almost_straight(const PointPath<Vect2d<double>>&, const ErrorThreshold<double>&, double);
template BezierRange<double> compute_cubic_bezier_range(const std::array<Vect2d<double>, 4>&);
template BezierRange<float> compute_cubic_bezier_range(const std::array<Vect2d<float>, 4>&);
template bool compare_fitting_quality(const CubicBezierFittingQuality<double>&, const CubicBezierFittingQuality<double>&) noexcept;

}  // namespace shapes
