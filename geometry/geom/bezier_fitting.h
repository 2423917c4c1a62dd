#pragma once
// Fitting one cubic Bézier segment to a run of samples, and measuring how well a segment
// fits a polyline.
//
//  - CubicBezierFittingSchneiderNewton: Schneider's method (Graphics Gems, 1990). The end
//    points and the unit end tangents are fixed; the two handle lengths are the bounded
//    least-squares solution for the current parametrisation of the samples, and the
//    parametrisation is then improved by a Gauss-Newton step per sample. Both alternate
//    until the error stops improving.
//  - evaluate_fitting_quality: distance between a polyline and a segment, the shape of the
//    control polygon and the extent of the segment in its chord's frame.
//  - is_almost_straight, trivial_cbp, compute_cubic_bezier_range, compare_fitting_quality.
//
// Heavy code lives in bezier_fitting.cpp, instantiated for double (and float where noted).

#include "geometry/geom/stats.h"
#include "geometry/shapes/bezier_sampling.h"
#include "geometry/shapes/primitives.h"
#include "geometry/shapes/vect.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <limits>
#include <ostream>
#include <utility>
#include <vector>

namespace shapes {

namespace details {

/// Cumulated chord lengths of the path divided by the total length: 0 ... 1.
/// Throws std::invalid_argument "chord_length_parametrization: Path size must be at least 2",
/// std::runtime_error "chord_length_parametrization: Total length [x] is not finite" or
/// "... is not strictly positive". The total is written to `total_length` when given.
template <typename F>
std::vector<F> chord_length_parametrization(const PointPath<Vect2d<F>>& path, F* total_length = nullptr);
/// The same into `u` (resized), for callers that reuse one buffer.
template <typename F>
void chord_length_parametrization(const PointPath<Vect2d<F>>& path, std::vector<F>& u, F* total_length = nullptr);
/// The checks of chord_length_parametrization on a path's total length: throws its
/// std::runtime_error when the total is not finite or not strictly positive.
template <typename F>
void check_total_length(F total);

/// The handle lengths (a0, a1) minimising |M a - r|^2 over the box [0, bound0] x [0, bound1],
/// from the normal equations C a = X (C = [[c00, c01], [c01, c11]], symmetric, positive
/// semi-definite).
///  - |det C| > 2^-52: the unconstrained solution. When both components are negative the
///    result is (0, 0). When one component leaves its interval it is fixed at the bound it
///    crossed (a0 is checked first) and the other is solved from its own normal equation,
///    then clamped to its interval.
///  - Otherwise, with k = x0 / (c00^2 + c01^2) (0 when that sum is not positive):
///    (clamp(c00 k, 0, bound0), clamp(c01 k, 0, bound1)).
template <typename F>
std::pair<F, F> bounded_least_squares_2x2(F c00, F c01, F c11, F x0, F x1, F bound0, F bound1) noexcept;

}  // namespace details

// ---------------------------------------------------------------------------------------------
// The segment fitter
// ---------------------------------------------------------------------------------------------

template <typename F>
struct CubicBezierFittingSchneiderSettings
{
    F unit = F(0);                 ///< errors are reported in this world length; finite, > 0
    int max_iterations = 100;      ///< at most max_iterations + 1 passes; -1 makes none
    F max_alpha_factor = F(0.9);   ///< handle length bound, in |chord|^2 / |t . chord|
    int initial_method = 0;        ///< reparametrisation of the first passes: 0 or 1
    int criterion = 1;             ///< absolute stop test on: 1 the max distance, 2 the RMS
    F abs_threshold = F(0.1);      ///< absolute stop threshold, in units
    F rel_threshold = F(0.005);    ///< relative improvement stop threshold
};

/// What a fit did, pass by pass; for inspection only.
template <typename F>
struct CubicBezierFittingSchneiderDebugTrace
{
    struct Errors
    {
        std::size_t count = 0;
        Vect2d<F> mean_diff;
        F max_dist = F(0);
        F mean_dist = F(0);
        F rms_dist = F(0);
    };
    struct Pass
    {
        int method = 0;
        std::vector<F> parametrization;  ///< of the interior samples, used by this pass
        std::array<Vect2d<F>, 4> control_points{};
        Errors errors;                   ///< in units
    };

    PointPath<Vect2d<F>> samples;
    Vect2d<F> t0;
    Vect2d<F> t1;
    std::vector<Pass> passes;
    int nb_passes = 0;
    Errors final_errors;
    bool abs_criterion_met = false;

    void reset() { *this = CubicBezierFittingSchneiderDebugTrace(); }
};

/// Fits one cubic segment to samples with fixed end points and end tangents.
template <typename F, template <typename> typename P>
class CubicBezierFittingInterface
{
public:
    virtual ~CubicBezierFittingInterface() = default;
    /// Stores the samples and the tangents, normalised. Both tangents point in the direction
    /// of travel.
    virtual void input(const PointPath<Vect2d<F>>& samples, const Vect2d<F>& t0, const Vect2d<F>& t1) = 0;
    virtual void fit() = 0;
    /// {P0, P0 + a0 t0, P3 - a1 t1, P3}: an open path of four points.
    virtual CubicBezierPath<Vect2d<F>> output_cbp() const = 0;
    virtual std::pair<F, F> output_alphas() const = 0;
    virtual Vect2d<F> t0() const = 0;
    virtual Vect2d<F> t1() const = 0;
};

template <typename F, template <typename> typename P>
class CubicBezierFittingSchneiderNewton final : public CubicBezierFittingInterface<F, P>
{
public:
    using Settings = CubicBezierFittingSchneiderSettings<F>;
    using DebugTrace = CubicBezierFittingSchneiderDebugTrace<F>;

    explicit CubicBezierFittingSchneiderNewton(const Settings& settings, DebugTrace* trace = nullptr)
        : m_settings(settings), m_trace(trace)
    {}

    /// Throws std::invalid_argument, in this order of checks: "Curve fitting: Too few samples"
    /// (fewer than 2), "Curve fitting: Invalid samples" (a non-finite coordinate),
    /// "Curve fitting: Null tangent t0", "Curve fitting: Null tangent t1",
    /// "Curve fitting: Invalid tangents, non-finite coordinates",
    /// "Curve fitting: Invalid tangents, could not normalize".
    void input(const PointPath<Vect2d<F>>& samples, const Vect2d<F>& t0, const Vect2d<F>& t1) override;
    /// Throws std::runtime_error "Not enough samples to fit a Bezier curve" without input, and
    /// std::invalid_argument "The unit value is not a finite value or is <= 0" for a bad unit.
    void fit() override;
    /// The first `count` passes of fit() (fewer when it stops earlier): the output is that of
    /// a fit with max_iterations = count - 1, and resume_fit() then completes the fit.
    void fit_first_passes(int count);
    /// Goes on with the fit that fit_first_passes() began, as fit() would have (nothing when
    /// that fit is complete). Throws std::runtime_error "Not enough samples to fit a Bezier
    /// curve" when no fit began since the last input.
    void resume_fit();
    CubicBezierPath<Vect2d<F>> output_cbp() const override;
    std::pair<F, F> output_alphas() const override { return {m_alpha0, m_alpha1}; }
    Vect2d<F> t0() const override { return m_t0; }
    Vect2d<F> t1() const override { return m_t1; }

    /// The cumulated lengths of the samples of the last fit, as measure_cumulated_lengths
    /// gives them (set by every fit that did not throw on its input).
    const std::vector<F>& cumulated_lengths() const noexcept { return m_details.lengths; }

    const Settings& settings() const noexcept { return m_settings; }
    void set_debug_trace(DebugTrace* trace) noexcept { m_trace = trace; }

private:
    struct ComputationDetails
    {
        std::vector<F> u;                         ///< parameter of each interior sample
        std::vector<F> lengths;                   ///< cumulated lengths of the samples
        std::vector<std::array<F, 4>> weights;    ///< Bernstein weights of each u
        std::vector<Vect2d<F>> points;            ///< the segment at each u
        std::vector<F> quotients;                 ///< Gauss-Newton step of each u, before its checks
        std::vector<F> denominators;              ///< and its denominator
        int method = 0;                           ///< current reparametrisation method
    };

    /// Where a fit stands between its passes.
    struct State
    {
        bool started = false;      ///< the fit began (start_fit) on the current input
        bool done = false;         ///< no pass left to make
        Vect2d<F> p0;
        Vect2d<F> p3;
        F bound0 = F(0);           ///< handle length bounds
        F bound1 = F(0);
        F max_step = F(0);         ///< largest parameter change per pass
        F best_max = std::numeric_limits<F>::infinity();
        int passes_without_max_improvement = 0;
        F previous_rms = F(0);
        long long nb_passes = 0;   ///< passes made
        bool abs_criterion_met = false;
        typename DebugTrace::Errors last_errors;
    };

    /// The checks, the bounds and the chord-length parametrisation of a new fit.
    void start_fit();
    /// Passes of the current fit until it stops or has made `limit` passes in all.
    void run_passes(long long limit);

    Settings m_settings;
    PointPath<Vect2d<F>> m_samples;
    Vect2d<F> m_t0{F(1), F(0)};
    Vect2d<F> m_t1{F(1), F(0)};
    F m_alpha0 = F(0);
    F m_alpha1 = F(0);
    DebugTrace* m_trace = nullptr;
    ComputationDetails m_details;
    State m_state;
};

// ---------------------------------------------------------------------------------------------
// Quality of a fitted segment
// ---------------------------------------------------------------------------------------------

/// The shape of a segment's control polygon relative to its chord.
enum class BezierType : int
{
    Regular = 0,          ///< both handles point along the chord
    OneHandleBackward = 1,  ///< exactly one handle points against the chord
    BothHandlesBackward = 2,
    TurnsBack = 3,        ///< the curve's projection on the chord turns back inside (0, 1)
};
std::ostream& operator<<(std::ostream& out, BezierType type);

template <typename F>
struct Interval
{
    F min = F(0);
    F max = F(0);
    /// max - min, or 0 when min > max.
    F length() const noexcept { return min > max ? F(0) : max - min; }
};

/// Extent of a segment in its chord's frame, in units of the chord length: `along` the chord
/// from P0 (0) to P3 (1), and `across` it towards the chord's left normal (-c.y, c.x).
template <typename F>
struct BezierRange
{
    Interval<F> along{F(0), F(1)};
    Interval<F> across{F(0), F(0)};
};

template <typename F>
struct CubicBezierFittingQuality
{
    F rmse = F(0);          ///< RMS distance of the polyline's interior points to the segment
    F max_error = F(0);     ///< largest such distance
    F length_ratio = F(0);  ///< segment length / polyline length - 1
    int type = 0;           ///< a BezierType
    int start_tangent = 0;  ///< 0 the first handle points forward, 1 it is null, 2 backward
    int end_tangent = 0;    ///< the same at the end
    BezierRange<F> range;

    /// A copy with `rmse` and `max_error` divided by unit. Throws std::invalid_argument
    /// "The unit length value [u] is invalid" when unit is not finite and > 0.
    CubicBezierFittingQuality normalize_to(F unit) const;
};

/// How to measure a polyline's deviation: `type` 1 maximum distance, 2 RMS distance; any other
/// type always passes.
template <typename F>
struct ErrorThreshold
{
    int type = 1;
    F factor = F(0);
};

/// Quality of the one-segment path `cbp` as a fit of `path` (from the segment's first to its
/// last point).
template <typename F>
CubicBezierFittingQuality<F> evaluate_fitting_quality(const PointPath<Vect2d<F>>& path, const CubicBezierPath<Vect2d<F>>& cbp);
/// The same with the cumulated lengths of `path` already measured (measure_cumulated_lengths
/// of its vertices and closed flag), e.g. those the fitter kept.
template <typename F>
CubicBezierFittingQuality<F> evaluate_fitting_quality(const PointPath<Vect2d<F>>& path, const CubicBezierPath<Vect2d<F>>& cbp,
                                                      const std::vector<F>& path_lengths);

/// True when a is worse than b: a lower score (type and tangent defects), or an equal score
/// and a larger RMS error.
template <typename F>
bool compare_fitting_quality(const CubicBezierFittingQuality<F>& a, const CubicBezierFittingQuality<F>& b) noexcept;

/// Extent of the segment P0..P3 in its chord's frame; [0, 1] x [0, 0] when the chord is null
/// or not finite.
template <typename F>
BezierRange<F> compute_cubic_bezier_range(const std::array<Vect2d<F>, 4>& cp);

/// A closed or empty path is not straight; a path of at most 2 points is. Otherwise the
/// deviation of the interior points from the line through the end points must be at most
/// min(length, |chord|) x factor (a path whose ends coincide is not straight).
template <typename F>
bool is_almost_straight(const PointPath<Vect2d<F>>& path, const ErrorThreshold<F>& threshold, F length);

/// The straight segment a -> b as a cubic: a, a + (b - a) / 3, a + 2 (b - a) / 3, b.
template <typename F>
CubicBezierPath<Vect2d<F>> trivial_cbp(const Vect2d<F>& a, const Vect2d<F>& b)
{
    const Vect2d<F> d = b - a;
    return CubicBezierPath<Vect2d<F>>{false, {a, a + d * static_cast<F>(1.0 / 3.0), a + d * static_cast<F>(2.0 / 3.0), b}};
}

// ---------------------------------------------------------------------------------------------
// Explicit instantiations (bezier_fitting.cpp)
// ---------------------------------------------------------------------------------------------

extern template class CubicBezierFittingSchneiderNewton<double, Point2d>;
extern template std::vector<double> details::chord_length_parametrization(const PointPath<Vect2d<double>>&, double*);
extern template void details::chord_length_parametrization(const PointPath<Vect2d<double>>&, std::vector<double>&, double*);
extern template std::pair<double, double> details::bounded_least_squares_2x2(double, double, double, double, double, double, double) noexcept;
extern template CubicBezierFittingQuality<double> evaluate_fitting_quality(const PointPath<Vect2d<double>>&, const CubicBezierPath<Vect2d<double>>&);
extern template CubicBezierFittingQuality<float> evaluate_fitting_quality(const PointPath<Vect2d<float>>&, const CubicBezierPath<Vect2d<float>>&);
extern template CubicBezierFittingQuality<double> evaluate_fitting_quality(const PointPath<Vect2d<double>>&, const CubicBezierPath<Vect2d<double>>&,
                                                                           const std::vector<double>&);
extern template void details::check_total_length(double);
extern template bool is_almost_straight(const PointPath<Vect2d<double>>&, const ErrorThreshold<double>&, double);
extern template BezierRange<double> compute_cubic_bezier_range(const std::array<Vect2d<double>, 4>&);
extern template BezierRange<float> compute_cubic_bezier_range(const std::array<Vect2d<float>, 4>&);
extern template bool compare_fitting_quality(const CubicBezierFittingQuality<double>&, const CubicBezierFittingQuality<double>&) noexcept;

}  // namespace shapes
