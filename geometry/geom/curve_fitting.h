#pragma once
// CurveFitting: from the boundary point cloud of a segmented image to nested closed cubic
// Bézier paths.
//
// The constructor builds the Delaunay mesh, the crust and the domains with their cleaned
// skeletons once; `fit` can then run any number of times with other parameters. On each closed
// curve it places control points at the tips of the adjacent skeletons, fits one cubic segment
// between consecutive control points (Schneider's fitter), splits the sections whose fit is
// poor at their middle, optionally turns short handles into corners and almost straight runs
// into straight segments, merges neighbouring segments that one cubic fits as well, and joins
// the segments into one closed path per curve. The result
// is nested like the curves (a curve's descendants lie inside it).
//
// All lengths of the fit parameters are in units of `resolution_length`, a world length.

#include "geometry/geom/bezier_fitting.h"
#include "geometry/geom/control_points.h"
#include "geometry/geom/mesh_crust_and_domains.h"
#include "geometry/geom/stats.h"
#include "geometry/shapes/primitives.h"
#include "stdutils/log_fn.h"
#include "stdutils/nested_set.h"
#include "stdutils/stage_progress.h"

#include <cstddef>
#include <limits>
#include <ostream>
#include <type_traits>
#include <vector>

namespace geom {

template <typename F>
struct CurveFittingInitialParameters
{
    F hbwrt = F(0.444);                ///< haircut branch weight ratio; clamped to [0, 1]
    F min_area_factor = F(4.0);        ///< haircut minimum area, in squared mean sample distances
    bool add_border_vertices = true;   ///< four far points around the cloud before triangulating
    bool use_source_image_color = true;///< colour the mesh faces from the segmented image
};

template <typename F>
struct CurveFittingParameters
{
    F resolution_length = F(0);       ///< the unit length (world units); must be set, > 0
    F rmse_threshold = F(0.333);      ///< a section whose RMS error reaches this is refined
    F max_error_threshold = F(0.5);   ///< the same for its largest error
    F range_ratio_threshold = F(1.25);///< the same for its extent along the chord / the samples'
    F min_end_radius = F(0.1);        ///< smallest radius of curvature at a segment's ends
    shapes::ErrorThreshold<F> straightness{1, F(0.25)};  ///< straight-run test (with corners)
    bool enable_corners = false;      ///< allow sharp corners and straight segments
    bool keep_circle_tangents = false;///< keep the circle tangents of core control points
    /// Two neighbouring segments of a closed curve merge into one when its fit passes the
    /// section thresholds (RMS and largest error) times merge_tolerance, and its errors are at
    /// most (1 + merge_growth) times those of the two it replaces (infinity: no such limit).
    /// A merge_tolerance of 0 turns the merge pass off.
    F merge_tolerance = F(1);
    F merge_growth = F(0.1);
    bool adaptive_spacing = true;     ///< control point spacing from spacing_factor
    float spacing_factor = 2.0f;      ///< min spacing = ceil(factor x resolution / mean spacing)
    float tangent_window_factor = 1.5f;  ///< tangent half window = factor / 2 x resolution / mean spacing
    /// The segment fitter; its unit is not read (the fitter gets resolution_length).
    shapes::CubicBezierFittingSchneiderSettings<F> fitting{F(0), 100, F(0.9), 0, 1, F(0.1), F(0.005)};
};

/// The merges of the simplify mode (loose) or the default ones: loose merges are held by the
/// section thresholds times 0.75 alone, whatever the errors of the segments they replace, for
/// fewer segments and a looser fit.
template <typename F>
void set_loose_merges(CurveFittingParameters<F>& params, bool loose)
{
    const CurveFittingParameters<F> defaults;
    params.merge_tolerance = loose ? F(0.75) : defaults.merge_tolerance;
    params.merge_growth = loose ? std::numeric_limits<F>::infinity() : defaults.merge_growth;
}

/// Why a curve has no fitted path.
enum class SkippedCurve
{
    IsOpen = 0,     ///< it is not closed
    TooShort = 1,   ///< fewer than 2 x min_cp_spacing vertices
    TooFewCPs = 2,  ///< fewer than two control points
};
std::ostream& operator<<(std::ostream& out, SkippedCurve reason);

/// The boundaries of the RMS error histogram: 1e-6, 1e-5, ..., 10, 100.
template <typename F>
const std::vector<F>& histogram_rmse_boundaries_generic();

template <typename F>
struct CurveFittingQuality
{
    std::size_t nb_vertices = 0;             ///< vertices of the fitted curves
    std::size_t nb_groups = 0;               ///< top-level curves of the result
    std::size_t nb_curves = 0;               ///< curves of the result
    std::size_t nb_segments = 0;             ///< Bézier segments of the result
    std::size_t nb_reversed_tangents = 0;    ///< section ends whose handle points against the samples
    std::size_t nb_replaced_tangents = 0;    ///< skeleton tangents replaced by the curve's own
    std::size_t nb_corners = 0;              ///< control points that became corners
    std::size_t nb_straight_segments = 0;
    std::size_t nb_null_tangents = 0;        ///< section ends with a zero-length handle
    std::size_t nb_unresolved_sections = 0;  ///< accepted although they failed a threshold
    std::size_t nb_splits = 0;               ///< control points inserted by splitting a section
    std::size_t nb_forced_straight = 0;      ///< made straight because of the range ratio
    std::size_t nb_merges = 0;               ///< pairs of neighbouring segments merged into one
    int min_cp_spacing = 0;                  ///< derived for this fit, path vertices
    unsigned tangent_half_window = 0;        ///< derived for this fit, path vertices
    std::size_t nb_closed_paths = 0;
    std::size_t nb_open_paths = 0;
    std::size_t nb_domains = 0;
    lin::stats::CumulSamples<F> samples_distance;  ///< world units
    lin::stats::CumulSamples<F> rmse;              ///< normalised RMS errors of accepted sections
    stdutils::stats::Histogram<stdutils::stats::IntervalKey<F>> rmse_histogram;
    stdutils::stats::Histogram<shapes::BezierType> bezier_types;
    stdutils::stats::Histogram<SkippedCurve> skipped_curves;

    /// Adds the counters (nb_vertices .. nb_merges), merges both statistics and the
    /// three histograms. The derived values and the copied counts are left alone.
    void accumulate(const CurveFittingQuality& other);
};

template <typename F, typename I>
struct CurveFittingIntermediateSteps
{
    struct Curve
    {
        bool closed = false;
        std::vector<ControlPoint<F, I>> control_points;  ///< the final control points
        CurveFittingQuality<F> quality;
        lin::stats::CumulSamples<F> nb_passes;  ///< fitter passes per fitted section
        int min_cp_spacing = 0;
    };
    struct Skeleton
    {
        std::vector<typename graphs::TernaryGraph<I>::IdxNode> nodes;
    };
    std::vector<Curve> curves;
    shapes::PointCloud<shapes::Vect2d<F>> circumcenters;
    std::vector<Skeleton> skeletons;  ///< one per domain with a skeleton, trimmed at resolution_length^2
};

namespace details {
/// The minimum control point spacing of a fit, in path vertices, with r = resolution length /
/// mean sample spacing: ceil(spacing_factor x r), replaced by 4 when below 5; 4 without
/// adaptive spacing.
int compute_min_cp_spacing(bool adaptive, float spacing_factor, double r);
/// The tangent half window of a fit, in path vertices: (tangent_window_factor x 0.5, in single
/// precision) x r, rounded half away from zero, then 1 when 0 and 10 when above 10.
unsigned compute_tangent_half_window(float tangent_window_factor, double r);
}  // namespace details

/// How fit_curve_set treats the curves beyond the closed outlines of one colour.
struct CurveSetFitOptions
{
    /// Fit the open curves too, between their two end vertices, which stay fixed (the
    /// junctions of a planar map); otherwise they are skipped as IsOpen.
    bool fit_open_curves = false;
    /// Element k of the result is the path of curve k (empty when skipped), the nesting flat;
    /// otherwise the skipped curves are erased and the result is nested like the curves.
    bool keep_positions = false;
    /// Receives the fraction of curves fitted and may cancel (stdutils::Cancelled); may be null.
    stdutils::StageProgress* progress = nullptr;
};

/// The fit of CurveFitting::fit over any set of curves with their domains (see CurveFitting).
/// An open curve fitted with `fit_open_curves` starts and ends exactly at its end vertices;
/// its inner control points come from the skeletons of its domains as on a closed curve, kept
/// min_cp_spacing positions away from the ends. `mcd` is not changed but for the cached summary
/// of its sample-distance statistics.
template <typename F>
stdutils::NestedSet<shapes::CubicBezierPath<shapes::Vect2d<F>>> fit_curve_set(MeshCrustAndDomains<F, unsigned>& mcd, const CurveFittingParameters<F>& params,
                                                                              CurveFittingQuality<F>* quality,
                                                                              CurveFittingIntermediateSteps<F, unsigned>* steps,
                                                                              const CurveSetFitOptions& options = {});

template <typename F>
class CurveFitting
{
public:
    using Vect = shapes::Vect2d<F>;
    using Result = stdutils::NestedSet<shapes::CubicBezierPath<Vect>>;

    /// Builds the mesh, curves and domains of the cloud. `image` is the segmented, smoothed
    /// bundle whose level 0.5 is the boundary (required by use_source_image_color). Reports
    /// problems through `log` (not owned; it must outlive the object, may be null) and then
    /// stays empty: fit() returns an empty set. Exceptions of the mesh construction propagate.
    CurveFitting(const shapes::PointCloud<Vect>& cloud, const Algos<F, unsigned>& algos, const bitmap::ImageBundle<F, bitmap::Component>* image,
                 const CurveFittingInitialParameters<F>& init, const stdutils::io::LogFn* log);
    /// The same with the mask of that image at level 0.5 (level_mask) instead of the image: the
    /// same mesh, curves and domains, without the float plane (a bit per pixel instead of a float).
    CurveFitting(const shapes::PointCloud<Vect>& cloud, const Algos<F, unsigned>& algos, LevelMask<F>&& mask,
                 const CurveFittingInitialParameters<F>& init, const stdutils::io::LogFn* log);

    /// One closed path per fitted curve, nested like the curves; skipped curves leave no
    /// element (their children move up a level). `quality` and `steps` may be null.
    /// The curves are fitted on up to one thread per hardware thread, joined before returning;
    /// the result, `quality` and `steps` are the same whatever the number of threads.
    /// \throws the fitter's argument checks, e.g. for a resolution_length that is not > 0.
    Result fit(const CurveFittingParameters<F>& params, CurveFittingQuality<F>* quality, CurveFittingIntermediateSteps<F, unsigned>* steps);

    const MeshCrustAndDomains<F, unsigned>& mesh_crust_and_domains() const noexcept { return m_mcd; }

private:
    /// The constructors' work; `face_color_fn` is empty when no image was given.
    void build(const shapes::PointCloud<Vect>& cloud, const Algos<F, unsigned>& algos, crust::FaceColorFn<F> face_color_fn,
               const CurveFittingInitialParameters<F>& init);

    const stdutils::io::LogFn* m_log = nullptr;
    MeshCrustAndDomains<F, unsigned> m_mcd;
};

extern template stdutils::NestedSet<shapes::CubicBezierPath<shapes::Vect2d<double>>> fit_curve_set(
    MeshCrustAndDomains<double, unsigned>&, const CurveFittingParameters<double>&, CurveFittingQuality<double>*,
    CurveFittingIntermediateSteps<double, unsigned>*, const CurveSetFitOptions&);
extern template class CurveFitting<double>;
extern template struct CurveFittingQuality<double>;
extern template const std::vector<double>& histogram_rmse_boundaries_generic<double>();

}  // namespace geom

namespace shapes {

/// Joins Bézier paths end to end: the first point of the first non-empty path, then every
/// path's points after its first. The result is closed (its last point dropped) when its first
/// and last points are equal; an empty range, or a single point in all, gives an empty closed
/// path.
template <typename It>
auto merge_cbps(It first, It last) -> CubicBezierPath<typename std::remove_cvref_t<decltype(first->control_points)>::value_type>
{
    using V = typename std::remove_cvref_t<decltype(first->control_points)>::value_type;
    CubicBezierPath<V> result;
    std::size_t total = 1;
    for (It it = first; it != last; ++it) {
        if (!it->control_points.empty()) { total += it->control_points.size() - 1; }
    }
    if (first == last || total == 1) {
        result.closed = true;
        return result;
    }
    result.control_points.reserve(total);
    for (It it = first; it != last; ++it) {
        const auto& cp = it->control_points;
        if (cp.empty()) { continue; }
        if (result.control_points.empty()) { result.control_points.push_back(cp.front()); }
        result.control_points.insert(result.control_points.end(), cp.begin() + 1, cp.end());
    }
    if (result.control_points.front() == result.control_points.back()) {
        result.closed = true;
        result.control_points.pop_back();
    }
    return result;
}

}  // namespace shapes
