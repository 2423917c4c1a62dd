// The curve fitting driver.
//
// Sections:
//   [construction]  mesh, crust and domains, once per point cloud
//   [quality]       the per-fit record and its accumulation
//   [sections]      CurveFittingAlgorithm: fitting one section between two control points
//   [fit]           control points, the section walk with its splits, assembly, nesting;
//                   the curves are fitted on several threads and assembled in curve order

#include "geometry/geom/curve_fitting.h"

#include "geometry/geom/domain.h"
#include "geometry/shapes/delaunay_dual_mesh.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <exception>
#include <limits>
#include <list>
#include <memory>
#include <mutex>
#include <numbers>
#include <numeric>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <tuple>

namespace geom {

// =============================================================================================
// [construction]
// =============================================================================================

template <typename F>
CurveFitting<F>::CurveFitting(const shapes::PointCloud<Vect>& cloud, const Algos<F, unsigned>& algos, const bitmap::ImageBundle<F, bitmap::Component>* image,
                              const CurveFittingInitialParameters<F>& init, const stdutils::io::LogFn* log)
    : m_log(log)
{
    crust::FaceColorFn<F> face_color_fn;
    // Level 0.5 of the segmented, smoothed image separates the colour from the rest.
    if (image) {
        face_color_fn = [image](shapes::DelaunayDualMesh2d<F, unsigned>& mesh) { return populate_face_color(mesh, *image, 0.5f); };
    }
    build(cloud, algos, std::move(face_color_fn), init);
}

template <typename F>
CurveFitting<F>::CurveFitting(const shapes::PointCloud<Vect>& cloud, const Algos<F, unsigned>& algos, LevelMask<F>&& mask,
                              const CurveFittingInitialParameters<F>& init, const stdutils::io::LogFn* log)
    : m_log(log)
{
    // Shared by the copies of the function that the contour algorithm keeps; freed with the last.
    auto held = std::make_shared<const LevelMask<F>>(std::move(mask));
    build(cloud, algos, [held](shapes::DelaunayDualMesh2d<F, unsigned>& mesh) { return populate_face_color(mesh, *held); }, init);
}

template <typename F>
void CurveFitting<F>::build(const shapes::PointCloud<Vect>& cloud, const Algos<F, unsigned>& algos, crust::FaceColorFn<F> face_color_fn,
                            const CurveFittingInitialParameters<F>& init)
{
    using namespace stdutils::io;
    if (cloud.points.size() < 2) {
        log_if(m_log, Severity::WARN, "Null curve fitting on a point cloud of size " + std::to_string(cloud.points.size()));
        return;
    }
    if (init.use_source_image_color) {
        if (!face_color_fn) {
            log_if(m_log, Severity::ERR, "A source image required by the curve fitting algorithm but not provided");
            return;
        }
        if (algos.contour && !algos.contour->color_based()) {
            log_if(m_log, Severity::ERR, "The contour algorithm is incompatible with use_source_image_color=true");
            return;
        }
    } else {
        face_color_fn = {};
    }
    const F hbwrt = std::isnan(init.hbwrt) ? F(0) : std::clamp(init.hbwrt, F(0), F(1));
    if (!(hbwrt == init.hbwrt)) {
        std::ostringstream msg;
        msg << "Clamped hbwrt to " << hbwrt;
        log_if(m_log, Severity::WARN, msg.str());
    }
    const MeshCrustAndDomainsOptions<F> options{hbwrt, init.min_area_factor > F(0) ? init.min_area_factor : F(0), init.add_border_vertices};
    m_mcd = geom::mesh_crust_and_domains(cloud, algos, options, face_color_fn, m_log);
}

// =============================================================================================
// [quality]
// =============================================================================================

std::ostream& operator<<(std::ostream& out, SkippedCurve reason)
{
    switch (reason) {
        case SkippedCurve::IsOpen: return out << "IsOpen";
        case SkippedCurve::TooShort: return out << "TooShort";
        case SkippedCurve::TooFewCPs: return out << "TooFewCPs";
    }
    return out << "SkippedCurve(" << static_cast<int>(reason) << ")";
}

template <typename F>
const std::vector<F>& histogram_rmse_boundaries_generic()
{
    static const std::vector<F> boundaries{F(1e-6), F(1e-5), F(1e-4), F(1e-3), F(0.01), F(0.1), F(1), F(10), F(100)};
    return boundaries;
}

template <typename F>
void CurveFittingQuality<F>::accumulate(const CurveFittingQuality& other)
{
    nb_vertices += other.nb_vertices;
    nb_groups += other.nb_groups;
    nb_curves += other.nb_curves;
    nb_segments += other.nb_segments;
    nb_reversed_tangents += other.nb_reversed_tangents;
    nb_replaced_tangents += other.nb_replaced_tangents;
    nb_corners += other.nb_corners;
    nb_straight_segments += other.nb_straight_segments;
    nb_null_tangents += other.nb_null_tangents;
    nb_unresolved_sections += other.nb_unresolved_sections;
    nb_splits += other.nb_splits;
    nb_forced_straight += other.nb_forced_straight;
    nb_merges += other.nb_merges;
    samples_distance.merge(other.samples_distance);
    rmse.merge(other.rmse);
    rmse_histogram.merge(other.rmse_histogram);
    bezier_types.merge(other.bezier_types);
    skipped_curves.merge(other.skipped_curves);
}

// =============================================================================================
// [sections]
// =============================================================================================

namespace {

using I = unsigned;

/// v / |v| when |v| is positive and finite, else v unchanged.
template <typename F>
shapes::Vect2d<F> unit(const shapes::Vect2d<F>& v) noexcept
{
    const F len = std::hypot(v.x, v.y);
    return (len > F(0) && std::isfinite(len)) ? v / len : v;
}

/// The neutral quality of a section made straight on purpose.
template <typename F>
shapes::CubicBezierFittingQuality<F> neutral_quality() { return {}; }

/// Fits the section between two control points; owns the segment fitter and its buffers.
template <typename F>
class CurveFittingAlgorithm
{
public:
    using Vect = shapes::Vect2d<F>;
    using CP = ControlPoint<F, I>;
    using Segment = shapes::CubicBezierPath<Vect>;

    /// How process() makes its first fit: a whole fit; only the first `first_passes` passes,
    /// which a later Resume of the same section completes; or the completion of those passes
    /// (a whole fit when the first passes were not the last fit made).
    enum class FitStart
    {
        Whole,
        FirstPasses,
        Resume,
    };

    /// Counters of one handled section; added to the curve's record only when it is accepted.
    struct StepCounters
    {
        std::size_t corners = 0;
        std::size_t straight = 0;
    };

    CurveFittingAlgorithm(const CurveFittingParameters<F>& params, const shapes::DelaunayDualMesh2d<F, I>& mesh,
                          shapes::CubicBezierFittingSchneiderDebugTrace<F>* trace)
        : m_fitter(settings_of(params), trace)
        , m_resolution_length(params.resolution_length)
        , m_enable_corners(params.enable_corners)
        , m_straightness(params.straightness)
        , m_min_end_radius(params.min_end_radius * params.resolution_length)
        , m_mesh(&mesh)
        , m_trace(trace)
    {}

    /// Makes the section a - b straight: both ends become corners along the chord.
    Segment make_straight(CP& a, CP& b, StepCounters& counters) const
    {
        const Vect u = unit(b.position - a.position);
        a.tangent_out = u;
        b.tangent_in = u;
        for (CP* cp : {&a, &b}) {
            if (!cp->is_corner) {
                cp->is_corner = true;
                counters.corners++;
            }
        }
        counters.straight++;
        return shapes::trivial_cbp(a.position, b.position);
    }

    /// Fits the samples with the current end tangents of a and b. Returns the segment and, in
    /// t0, t1, alpha0 and alpha1, the fitter's normalised tangents and handle lengths.
    Segment fit_section(const shapes::PointPath<Vect>& samples, const CP& a, const CP& b, Vect& t0, Vect& t1, F& alpha0, F& alpha1,
                        lin::stats::CumulSamples<F>* nb_passes, FitStart start = FitStart::Whole, int first_passes = 0)
    {
        if (start == FitStart::Resume && m_resumable) {
            m_fitter.resume_fit();
        } else {
            m_fitter.input(samples, a.tangent_out, b.tangent_in);
            if (start == FitStart::FirstPasses) {
                m_fitter.fit_first_passes(first_passes);
            } else {
                m_fitter.fit();
            }
        }
        m_resumable = start == FitStart::FirstPasses;
        if (m_trace && nb_passes) { nb_passes->add_sample(static_cast<F>(m_trace->nb_passes)); }
        t0 = m_fitter.t0();
        t1 = m_fitter.t1();
        std::tie(alpha0, alpha1) = m_fitter.output_alphas();
        return m_fitter.output_cbp();
    }

    /// Steps 1 to 5 of a section: the segment (straight, or fitted with the end curvature
    /// bounded) and its quality in resolution lengths. `accepted` is set when the section was
    /// made straight as an almost straight run. a and b may get new tangents and corner flags.
    /// `start` and `first_passes` apply to the first fit (see FitStart): a Resume must follow a
    /// FirstPasses process of the same samples and end points.
    Segment process(const shapes::PointPath<Vect>& samples, CP& a, CP& b, shapes::CubicBezierFittingQuality<F>& q, bool& accepted,
                    StepCounters& counters, lin::stats::CumulSamples<F>* nb_passes, FitStart start = FitStart::Whole, int first_passes = 0)
    {
        accepted = false;
        if (start != FitStart::Resume) { m_resumable = false; }
        if (m_enable_corners && shapes::is_almost_straight(samples, m_straightness, m_resolution_length)) {
            accepted = true;
            q = neutral_quality<F>();
            return make_straight(a, b, counters);
        }
        Vect t0, t1;
        F alpha0 = F(0), alpha1 = F(0);
        Segment seg = fit_section(samples, a, b, t0, t1, alpha0, alpha1, nb_passes, start, first_passes);

        // A second fit (with a corner) has the budget of the first: first passes stay first passes.
        const FitStart refit = start == FitStart::FirstPasses ? FitStart::FirstPasses : FitStart::Whole;

        // End curvature: a handle of length alpha whose far inner control point lies at distance
        // d from the end's tangent line gives a radius of curvature 3 alpha^2 / (2 d) there;
        // m is the handle length that makes it rho, capped at a third of the chord.
        auto& p = seg.control_points;
        const F third = (b.position - a.position).norm() / F(3);
        const F rho = m_min_end_radius;
        const F m0 = std::min(third, std::sqrt(F(2) / F(3) * rho * std::abs(cross(t0, p[2] - p[0]))));
        const F m1 = std::min(third, std::sqrt(F(2) / F(3) * rho * std::abs(cross(t1, p[1] - p[3]))));
        if (!m_enable_corners) {
            p[1] = p[0] + t0 * std::max(alpha0, m0);
            p[2] = p[3] - t1 * std::max(alpha1, m1);
        } else if (m0 > alpha0 && m1 > alpha1) {
            seg = make_straight(a, b, counters);
        } else if (m0 > alpha0) {
            a.tangent_out = unit(p[2] - p[0]);
            if (!a.is_corner) {
                a.is_corner = true;
                counters.corners++;
            }
            seg = fit_section(samples, a, b, t0, t1, alpha0, alpha1, nb_passes, refit, first_passes);
            m_resumable = false;
        } else if (m1 > alpha1) {
            b.tangent_in = unit(p[3] - p[1]);
            if (!b.is_corner) {
                b.is_corner = true;
                counters.corners++;
            }
            seg = fit_section(samples, a, b, t0, t1, alpha0, alpha1, nb_passes, refit, first_passes);
            m_resumable = false;
        }
        q = shapes::evaluate_fitting_quality(samples, seg, m_fitter.cumulated_lengths()).normalize_to(m_resolution_length);
        return seg;
    }

private:
    static shapes::CubicBezierFittingSchneiderSettings<F> settings_of(const CurveFittingParameters<F>& params)
    {
        auto s = params.fitting;
        s.unit = params.resolution_length;
        return s;
    }

    shapes::CubicBezierFittingSchneiderNewton<F, shapes::Point2d> m_fitter;
    F m_resolution_length;
    bool m_enable_corners;
    shapes::ErrorThreshold<F> m_straightness;
    F m_min_end_radius;
    const shapes::DelaunayDualMesh2d<F, I>* m_mesh;
    shapes::CubicBezierFittingSchneiderDebugTrace<F>* m_trace;
    bool m_resumable = false;  ///< the fitter holds the first passes of the last section's first fit
};

/// Extent of the samples along the chord Va -> Vb, in chord lengths, from a's index up to the
/// vertex before b's: [min(0, u), max(1, u)].
template <typename F>
shapes::Interval<F> samples_extent(const shapes::PointPath<shapes::Vect2d<F>>& samples)
{
    shapes::Interval<F> extent{F(0), F(1)};
    const auto& v = samples.vertices;
    if (v.size() < 2) { return extent; }
    const shapes::Vect2d<F> va = v.front();
    const shapes::Vect2d<F> d = v.back() - va;
    const F d2 = d.sq_norm();
    if (d2 == F(0) || !std::isfinite(d2)) { return extent; }
    for (std::size_t i = 0; i + 1 < v.size(); i++) {
        const F u = dot(v[i] - va, d) / d2;
        extent.min = std::min(extent.min, u);
        extent.max = std::max(extent.max, u);
    }
    return extent;
}

}  // namespace

// =============================================================================================
// [fit]
// =============================================================================================

/// The minimum control point spacing, in path vertices: ceil(spacing_factor x r), 4 when that
/// is below 5 (and without adaptive spacing).
int details::compute_min_cp_spacing(bool adaptive, float spacing_factor, double r)
{
    if (!adaptive) { return 4; }
    const double v = std::ceil(static_cast<double>(spacing_factor) * r);
    if (!(v >= 5.0)) { return 4; }  // NaN too
    return v >= double(INT_MAX / 4) ? INT_MAX / 4 : static_cast<int>(v);
}

/// The tangent half window, in path vertices: (tangent_window_factor x 0.5 in single
/// precision) x r, rounded half away from zero, within 1 .. 10.
unsigned details::compute_tangent_half_window(float tangent_window_factor, double r)
{
    const float half = tangent_window_factor * 0.5f;
    const double v = std::round(static_cast<double>(half) * r);
    if (!(v >= 1.0)) { return 1; }  // 0 and NaN
    return v > 10.0 ? 10u : static_cast<unsigned>(v);
}

namespace {

/// What fitting one curve leaves behind.
template <typename F>
struct CurveOutcome
{
    shapes::CubicBezierPath<shapes::Vect2d<F>> path;  ///< empty when the curve was skipped
    std::optional<SkippedCurve> skipped;
    bool fitted = false;                              ///< the walk completed: `record` counts
    CurveFittingQuality<F> record;
    std::optional<typename CurveFittingIntermediateSteps<F, I>::Curve> step;  ///< with intermediate steps
    std::exception_ptr error;                         ///< what the curve threw; the rest is partial then
};

/// The passes of the merge pass's quick fits: three passes of the segment fitter at most.
template <typename F>
int probe_passes(const CurveFittingParameters<F>& params)
{
    return std::min(params.fitting.max_iterations, 2) + 1;
}

/// What every curve of one fit reads; nothing here changes while the curves are fitted.
template <typename F>
struct FitContext
{
    const CurveFittingParameters<F>& params;
    const MeshCrustAndDomains<F, I>& mcd;
    const details::ControlPointGenerator<F, I>& generator;
    int min_cp_spacing;
    unsigned tangent_half_window;
    F min_weight;
    bool with_steps;
    bool fit_open;
};

/// Accepts a section's segment: its counters and quality go to the curve's record.
template <typename F>
void count_accepted_section(CurveFittingQuality<F>& record, const shapes::CubicBezierFittingQuality<F>& q,
                            const typename CurveFittingAlgorithm<F>::StepCounters& counters)
{
    const auto& boundaries = histogram_rmse_boundaries_generic<F>();
    record.nb_corners += counters.corners;
    record.nb_straight_segments += counters.straight;
    for (int t : {q.start_tangent, q.end_tangent}) {
        if (t == 1) { record.nb_null_tangents++; }
        if (t == 2) { record.nb_reversed_tangents++; }
    }
    record.rmse.add_sample(q.rmse);
    record.rmse_histogram.add(stdutils::stats::interval_key(q.rmse, boundaries));
    record.bezier_types.add(static_cast<shapes::BezierType>(q.type));
}

/// The control point halfway between a and b on an open curve (a before b), with the curve's
/// own tangent there (clamped to the curve's ends) and kind 2.
template <typename F>
ControlPoint<F, I> open_mid_control_point(const std::vector<shapes::Vect2d<F>>& vertices, const graphs::EdgePath<I>& curve,
                                          const ControlPoint<F, I>& a, const ControlPoint<F, I>& b, unsigned window)
{
    const I mid = static_cast<I>((std::uint64_t(a.index.index) + b.index.index) / 2);
    ControlPoint<F, I> m;
    m.index = graphs::PathIndex<I, int>(a.index.size, false, mid);
    m.position = vertices[path_vertex(curve, mid)];
    m.tangent_in = m.tangent_out = open_curve_tangent_at(vertices, curve, mid, window);
    m.kind = 2;
    return m;
}

/// Whether an interior sample lies further than `limit` from the convex hull of the four
/// points a, a + h0 t0, b - h1 t1 and b (a and b: the first and last samples). That hull holds
/// every cubic from a to b whose handles point along t0 and t1 with lengths up to h0 and h1,
/// so such a sample is further than `limit` from any such fit.
template <typename F>
bool beyond_handle_hull(const std::vector<shapes::Vect2d<F>>& samples, const shapes::Vect2d<F>& t0, F h0, const shapes::Vect2d<F>& t1, F h1, F limit)
{
    using Vect = shapes::Vect2d<F>;
    if (samples.size() < 3) { return false; }
    const Vect a = samples.front(), b = samples.back();
    std::array<Vect, 4> p{a, a + t0 * h0, b - t1 * h1, b};
    std::sort(p.begin(), p.end(), [](const Vect& u, const Vect& v) { return u.x < v.x || (u.x == v.x && u.y < v.y); });
    // Andrew's monotone chain: the hull counter-clockwise, without collinear points.
    std::array<Vect, 8> hull;
    std::size_t h = 0;
    for (int pass = 0; pass < 2; pass++) {
        const std::size_t start = h;
        for (int k = 0; k < 4; k++) {
            const Vect& q = p[pass == 0 ? k : 3 - k];
            while (h >= start + 2 && shapes::cross(hull[h - 1] - hull[h - 2], q - hull[h - 2]) <= F(0)) { h--; }
            hull[h++] = q;
        }
        h--;  // the last point starts the other chain
    }
    h = std::max<std::size_t>(h, 1);
    std::array<Vect, 8> edge;
    std::array<F, 8> edge2;
    for (std::size_t e = 0; e < h; e++) {
        edge[e] = hull[(e + 1) % h] - hull[e];
        edge2[e] = edge[e].sq_norm();
    }
    const F limit2 = limit * limit;
    for (std::size_t i = 1; i + 1 < samples.size(); i++) {
        const Vect& q = samples[i];
        bool inside = h >= 3;
        for (std::size_t e = 0; inside && e < h; e++) { inside = !(shapes::cross(edge[e], q - hull[e]) < F(0)); }
        if (inside) { continue; }
        F nearest2 = std::numeric_limits<F>::infinity();
        for (std::size_t e = 0; e < h; e++) {
            const Vect& u = hull[e];
            const Vect& d = edge[e];
            const F dd = edge2[e];
            const F t = dd > F(0) ? std::clamp(shapes::dot(q - u, d) / dd, F(0), F(1)) : F(0);
            nearest2 = std::min(nearest2, (q - (u + d * t)).sq_norm());
        }
        if (nearest2 > limit2) { return true; }
    }
    return false;
}

/// Whether every segment the section fit can give for these samples (from the first to the
/// last, end tangents t0 and t1, corners not allowed) has a largest error above `limit`: the
/// fitter's handle lengths are at most max_alpha_factor |c|^2 / |t . c| (c the chord, t the
/// unit tangent) and the end curvature bound lengthens them to at most `third`, so the
/// segment lies in the hull of beyond_handle_hull with the larger of both. False when a
/// handle is unbounded (a tangent across the chord). The margin on `limit` is far above the
/// rounding of the segment's points and of the distances.
template <typename F>
bool no_fit_within(const std::vector<shapes::Vect2d<F>>& samples, const shapes::Vect2d<F>& t0, const shapes::Vect2d<F>& t1, F third, F max_alpha_factor,
                   F limit)
{
    using Vect = shapes::Vect2d<F>;
    if (samples.size() < 3) { return false; }
    const Vect u0 = unit(t0), u1 = unit(t1);
    const Vect chord = samples.back() - samples.front();
    const F c2 = chord.sq_norm();
    const F d0 = std::abs(shapes::dot(u0, chord)), d1 = std::abs(shapes::dot(u1, chord));
    if (!(c2 > F(0) && d0 > F(0) && d1 > F(0))) { return false; }
    const F h0 = std::max(max_alpha_factor * c2 / d0, third), h1 = std::max(max_alpha_factor * c2 / d1, third);
    if (!std::isfinite(h0) || !std::isfinite(h1)) { return false; }
    const Vect a = samples.front(), b = samples.back();
    const F scale = std::max({std::abs(a.x), std::abs(a.y), std::abs(b.x), std::abs(b.y)}) + h0 + h1;
    return beyond_handle_hull(samples, u0, h0, u1, h1, limit * (F(1) + F(1e-9)) + scale * F(1e-12));
}

/// Fits open curve k between its two end vertices: the section walk of a closed curve without
/// the wrap from the last control point to the first. Never skipped: the ends must be joined.
template <typename F>
void fit_open_curve(const FitContext<F>& ctx, std::size_t k, CurveFittingAlgorithm<F>& algo, shapes::PointPath<shapes::Vect2d<F>>& samples,
                    CurveOutcome<F>& out)
{
    using CP = ControlPoint<F, I>;
    const auto& params = ctx.params;
    const auto& vertices = ctx.mcd.mesh.vertices;
    const auto& curve = ctx.mcd.paths.elements[k].path;
    const std::size_t n = path_vertex_count(curve);
    if (n < 2) {
        out.skipped = SkippedCurve::TooShort;
        return;
    }
    auto placement = ctx.generator.place_open(ctx.mcd, k, ctx.min_weight, ctx.min_cp_spacing, ctx.tangent_half_window, params.keep_circle_tangents);
    std::list<CP>& cps = placement.control_points;
    CurveFittingQuality<F>& record = out.record;
    record.nb_replaced_tangents = placement.nb_replaced_tangents;

    std::vector<shapes::CubicBezierPath<shapes::Vect2d<F>>> segments;
    const std::size_t max_steps = (n + 2) * (n + 2);
    std::size_t nb_steps = 0;
    for (auto it_a = cps.begin(); std::next(it_a) != cps.end() && nb_steps++ < max_steps;) {
        const auto it_b = std::next(it_a);
        CP a = *it_a;
        CP b = *it_b;
        const int span = signed_distance(a, b);
        samples.closed = false;
        samples.vertices.clear();
        for (int s = 0; s <= span; s++) { samples.vertices.push_back(vertices[path_vertex(curve, static_cast<I>(a.index.index + s))]); }
        // A long section that no fit can bring within the largest error is split unfitted.
        if (!params.enable_corners && span >= 9 &&
            no_fit_within(samples.vertices, a.tangent_out, b.tangent_in, (b.position - a.position).norm() / F(3), params.fitting.max_alpha_factor,
                          params.max_error_threshold * params.resolution_length)) {
            const CP m = open_mid_control_point(vertices, curve, *it_a, *it_b, ctx.tangent_half_window);
            if (is_valid(m)) {
                cps.insert(it_b, m);
                record.nb_splits++;
                continue;
            }
        }

        shapes::CubicBezierFittingQuality<F> q;
        bool accepted = false;
        typename CurveFittingAlgorithm<F>::StepCounters counters;
        auto segment = algo.process(samples, a, b, q, accepted, counters, nullptr);
        const F range_ratio = q.range.along.length() / samples_extent(samples).length();
        if (!accepted) {
            const bool fails = q.rmse >= params.rmse_threshold || q.max_error >= params.max_error_threshold || range_ratio >= params.range_ratio_threshold;
            if (fails) {
                if (span >= 9) {
                    const CP m = open_mid_control_point(vertices, curve, *it_a, *it_b, ctx.tangent_half_window);
                    if (is_valid(m)) {
                        cps.insert(it_b, m);
                        record.nb_splits++;
                        continue;
                    }
                    record.nb_unresolved_sections++;
                } else if (range_ratio >= params.range_ratio_threshold) {
                    segment = algo.make_straight(a, b, counters);
                    q = neutral_quality<F>();
                    record.nb_forced_straight++;
                } else {
                    record.nb_unresolved_sections++;
                }
            }
        }
        segments.push_back(std::move(segment));
        count_accepted_section(record, q, counters);
        *it_a = a;
        *it_b = b;
        it_a = it_b;
    }

    // Assembly: the segments end to end, always open (both ends may be the same junction).
    auto& points = out.path.control_points;
    out.path.closed = false;
    for (const auto& seg : segments) {
        const auto& cp = seg.control_points;
        if (cp.empty()) { continue; }
        points.insert(points.end(), points.empty() ? cp.begin() : cp.begin() + 1, cp.end());
    }
    record.nb_vertices = n;
    record.nb_curves = 1;
    record.nb_segments = segments.size();
    out.fitted = true;
}

/// A straight line through the samples: their centroid and the principal direction of their
/// scatter (total least squares), with the largest distance of a sample to it.
template <typename F>
struct FittedLine
{
    shapes::Vect2d<F> centre;
    shapes::Vect2d<F> direction;  ///< unit
    F max_distance = std::numeric_limits<F>::infinity();
};

template <typename F>
FittedLine<F> fit_line(const std::vector<shapes::Vect2d<F>>& pts, std::size_t first, std::size_t last)
{
    FittedLine<F> line;
    if (last < first + 2) { return line; }
    const F n = static_cast<F>(last - first);
    shapes::Vect2d<F> c{F(0), F(0)};
    for (std::size_t i = first; i < last; i++) { c = c + pts[i]; }
    c = c / n;
    F sxx = F(0), sxy = F(0), syy = F(0);
    for (std::size_t i = first; i < last; i++) {
        const auto d = pts[i] - c;
        sxx += d.x * d.x;
        sxy += d.x * d.y;
        syy += d.y * d.y;
    }
    const F angle = F(0.5) * std::atan2(F(2) * sxy, sxx - syy);  // the axis of largest spread
    line.centre = c;
    line.direction = {std::cos(angle), std::sin(angle)};
    line.max_distance = F(0);
    for (std::size_t i = first; i < last; i++) { line.max_distance = std::max(line.max_distance, std::abs(shapes::cross(line.direction, pts[i] - c))); }
    return line;
}

/// With corners allowed, on a fitted closed curve that is a polygon: runs of sections that lie
/// along one straight line become a single straight segment, and the control point between
/// two runs moves to the intersection of their lines. The boundary samples round a sharp
/// corner off (the image is smoothed before it is sampled), so the chord between the control
/// points misses the corner and a fitted curve bows; the lines of the straight parts, fitted
/// to the samples away from the ends of each run, meet where the corner was.
///
/// A run is tested on its samples further than `max_move` from both its ends (where a rounded
/// corner lies; at least half of them): straight when none is further from their fitted line
/// than `tolerance`; a section joins a run only along a parallel line of its own. The curve is
/// a polygon, and changed, only when every run is straight and every junction is a deliberate
/// corner: a turn of 60 to 160 degrees (the lines of two flat parts of a gentle curve cross
/// beyond the curve, nearly opposite lines cross far off), between runs at least ten times
/// `max_move` long, with the lines' intersection within `max_move` of the control point. On
/// curves that mix straight runs and curved ones, flats and rounded corners are as likely as
/// sides and sharp corners: they keep their fit. Runs of one section whose ends stay put keep
/// their fitted segment.
/// `segments[k]` joins control points k and k + 1 (cyclically).
template <typename F, typename I>
void straighten_runs(const std::vector<shapes::Vect2d<F>>& vertices, const graphs::EdgePath<I>& curve, std::list<ControlPoint<F, I>>& cps,
                     std::vector<shapes::CubicBezierPath<shapes::Vect2d<F>>>& segments, F tolerance, F max_move)
{
    using Vect = shapes::Vect2d<F>;
    using CP = ControlPoint<F, I>;
    const std::size_t k = segments.size();
    if (k < 3 || cps.size() != k) { return; }
    std::vector<CP*> cp;
    for (auto& c : cps) { cp.push_back(&c); }

    // The samples from control point i to control point j (cyclically), both included.
    std::vector<Vect> pts;
    const auto gather = [&](std::size_t i, std::size_t j) {
        pts.clear();
        graphs::PathIndex<I, int> pos = cp[i]->index;
        for (std::size_t s = i; s != j; s = (s + 1) % k) {
            const int span = signed_distance(*cp[s], *cp[(s + 1) % k]);
            for (int t = 0; t < span; t++, ++pos) { pts.push_back(vertices[path_vertex(curve, pos.get())]); }
        }
        pts.push_back(vertices[path_vertex(curve, pos.get())]);
    };
    std::vector<Vect> core;
    const auto straight_line = [&](std::size_t i, std::size_t j) {
        gather(i, j);
        core.clear();
        for (const Vect& p : pts) {
            if ((p - pts.front()).norm() > max_move && (p - pts.back()).norm() > max_move) { core.push_back(p); }
        }
        FittedLine<F> line = fit_line(core, 0, core.size());
        if (core.size() < 3 || 2 * core.size() < pts.size() || !(line.max_distance <= tolerance)) {
            line.max_distance = std::numeric_limits<F>::infinity();
        }
        return line;
    };

    // Runs: start after a section that is not straight or does not continue its successor's
    // line, and extend each run while the samples stay on one line.
    // Sections continue each other when both are straight, along parallel lines (within 5
    // degrees), and the samples of both lie on one line.
    std::vector<FittedLine<F>> own(k);
    for (std::size_t i = 0; i < k; i++) { own[i] = straight_line(i, (i + 1) % k); }
    const auto straight = [&](std::size_t i) { return std::isfinite(own[i].max_distance); };
    const F max_sin = std::sin(F(5) * std::numbers::pi_v<F> / F(180));
    const auto continues = [&](std::size_t first, std::size_t count) {
        const std::size_t next = (first + count) % k;
        return straight(next) && std::abs(shapes::cross(own[(next + k - 1) % k].direction, own[next].direction)) < max_sin &&
               std::isfinite(straight_line(first, (next + 1) % k).max_distance);
    };
    std::size_t start = k;
    for (std::size_t i = 0; i < k && start == k; i++) {
        if (!straight(i) || !continues(i, 1)) { start = (i + 1) % k; }
    }
    if (start == k) { return; }  // one line all around: nothing sensible to do
    struct Run
    {
        std::size_t first, count;  // sections first .. first + count - 1
        bool straight;
        FittedLine<F> line;
    };
    std::vector<Run> runs;
    for (std::size_t done = 0; done < k;) {
        const std::size_t first = (start + done) % k;
        Run run{first, 1, straight(first), own[first]};
        if (run.straight) {
            while (done + run.count < k && continues(first, run.count)) {
                run.line = straight_line(first, (first + run.count + 1) % k);
                run.count++;
            }
        }
        runs.push_back(run);
        done += run.count;
    }

    // Only polygons: every run straight, every junction a corner (below). A curve that mixes
    // straight runs with curved ones keeps its fit: there, flats and rounded corners are as
    // likely as sides and sharp ones.
    const std::size_t nr = runs.size();
    if (nr < 3 || std::any_of(runs.begin(), runs.end(), [](const Run& run) { return !run.straight; })) { return; }

    // Corners at the intersections of consecutive straight runs.
    std::vector<bool> moved(k, false);
    const F degree = std::numbers::pi_v<F> / F(180);
    const F min_run = F(10) * max_move;
    std::vector<Vect> corners(nr);
    for (std::size_t r = 0; r < nr; r++) {
        const Run& a = runs[r];
        const Run& b = runs[(r + 1) % nr];
        // The fitted directions have no orientation: the turn is measured between the chords.
        const Vect da = cp[(a.first + a.count) % k]->position - cp[a.first]->position;
        const Vect db = cp[(b.first + b.count) % k]->position - cp[b.first]->position;
        const F turn = std::atan2(std::abs(shapes::cross(da, db)), shapes::dot(da, db));
        if (turn < F(60) * degree || turn > F(160) * degree) { return; }
        if (da.norm() < min_run || db.norm() < min_run) { return; }
        const F det = shapes::cross(a.line.direction, b.line.direction);
        const F t = shapes::cross(b.line.centre - a.line.centre, b.line.direction) / det;
        corners[r] = a.line.centre + a.line.direction * t;
        const CP& c = *cp[b.first];
        if ((corners[r] - c.position).norm() > max_move) { return; }
        const F on_lines = tolerance / F(100);  // already the corner: keep its exact position
        if (std::abs(shapes::cross(a.line.direction, c.position - a.line.centre)) <= on_lines &&
            std::abs(shapes::cross(b.line.direction, c.position - b.line.centre)) <= on_lines) {
            corners[r] = c.position;
        }
    }
    for (std::size_t r = 0; r < nr; r++) {
        CP& c = *cp[runs[(r + 1) % nr].first];
        moved[runs[(r + 1) % nr].first] = c.position != corners[r];
        c.position = corners[r];
        c.is_corner = true;
    }

    // The segments: one straight segment per straight run that merged sections or has a moved
    // end; the others as fitted. The control points inside merged runs go.
    std::vector<shapes::CubicBezierPath<Vect>> out;
    std::vector<bool> keep(k, true);
    for (const Run& run : runs) {
        const std::size_t last = (run.first + run.count) % k;
        if (run.straight && (run.count > 1 || moved[run.first] || moved[last])) {
            CP& a = *cp[run.first];
            CP& b = *cp[last];
            const Vect u = unit(b.position - a.position);
            a.tangent_out = u;
            b.tangent_in = u;
            out.push_back(shapes::trivial_cbp(a.position, b.position));
                for (std::size_t s = 1; s < run.count; s++) { keep[(run.first + s) % k] = false; }
        } else {
            for (std::size_t s = 0; s < run.count; s++) { out.push_back(segments[(run.first + s) % k]); }
        }
    }
    // Each kept control point starts one segment; `out` starts at control point `start`. Back
    // in the order of the list, which starts at its first kept control point.
    std::size_t index = 0;
    for (auto it = cps.begin(); it != cps.end(); index++) { it = keep[index] ? std::next(it) : cps.erase(it); }
    const auto kept_before_start = std::count(keep.begin(), keep.begin() + static_cast<std::ptrdiff_t>(start), true);
    segments = std::move(out);
    std::rotate(segments.begin(), segments.end() - kept_before_start, segments.end());
}

/// The merge pass over a fitted closed curve. Two neighbouring segments that meet at a smooth
/// control point (not a corner) become one cubic when a single segment, fitted to the samples
/// of both with the outer end tangents, is regular (both handles forward, no turn back along
/// its chord), passes the section thresholds scaled by `params.merge_tolerance`, and its RMS
/// and largest errors are at most (1 + `params.merge_growth`) times those of the two segments
/// it replaces (the RMS over their samples, the larger of their largest errors). The merge
/// with the smallest largest error goes first, then the pairs of the merged segment with its
/// neighbours are fitted again, until no pair merges or two segments are left. The walk's
/// first control point is not special: the pair that closes the curve merges like any other,
/// so that a round curve keeps no break where the walk started. The control points between
/// merged segments leave `cps`. Returns the number of merges.
/// A pair whose quick fit (the first three passes of the segment fitter) has a largest error
/// above three times the limit is turned down without the full fit; the full fit goes on from
/// those passes.
/// `segments[k]` joins control points k and k + 1 (cyclically); `qualities[k]` are its errors
/// in resolution lengths as the walk measured them (evaluated here when the sizes differ).
template <typename F>
std::size_t merge_sections(const FitContext<F>& ctx, const graphs::EdgePath<I>& curve, CurveFittingAlgorithm<F>& algo,
                           shapes::PointPath<shapes::Vect2d<F>>& samples, std::list<ControlPoint<F, I>>& cps,
                           std::vector<shapes::CubicBezierPath<shapes::Vect2d<F>>>& segments,
                           std::vector<shapes::CubicBezierFittingQuality<F>>& qualities)
{
    using CP = ControlPoint<F, I>;
    using Segment = shapes::CubicBezierPath<shapes::Vect2d<F>>;
    using Quality = shapes::CubicBezierFittingQuality<F>;
    using Vect = shapes::Vect2d<F>;
    const auto& params = ctx.params;
    const auto& vertices = ctx.mcd.mesh.vertices;
    const std::size_t k = segments.size();
    const F tolerance = params.merge_tolerance;
    if (k < 3 || cps.size() != k || !(tolerance > F(0))) { return 0; }
    if (std::all_of(cps.begin(), cps.end(), [](const CP& c) { return c.is_corner; })) { return 0; }
    std::vector<CP*> cp;
    for (auto& c : cps) { cp.push_back(&c); }
    std::vector<std::size_t> next(k), prev(k);
    for (std::size_t i = 0; i < k; i++) {
        next[i] = (i + 1) % k;
        prev[i] = (i + k - 1) % k;
    }

    // The samples of `span` positions from control point i on, both ends included.
    const auto gather = [&](std::size_t i, int span) {
        samples.closed = false;
        samples.vertices.clear();
        graphs::PathIndex<I, int> pos = cp[i]->index;
        for (int s = 0; s <= span; s++, ++pos) { samples.vertices.push_back(vertices[path_vertex(curve, pos.get())]); }
    };
    // Each segment's span and errors as it stands.
    std::vector<int> spans(k);
    for (std::size_t i = 0; i < k; i++) { spans[i] = signed_distance(*cp[i], *cp[next[i]]); }
    std::vector<Quality>& own = qualities;
    if (own.size() != k) {
        own.resize(k);
        for (std::size_t i = 0; i < k; i++) {
            gather(i, spans[i]);
            own[i] = shapes::evaluate_fitting_quality(samples, segments[i]).normalize_to(params.resolution_length);
        }
    }

    // The merge of segments i and next[i]: its largest error (infinite when it may not merge),
    // the segment and its errors.
    constexpr F none = std::numeric_limits<F>::infinity();
    std::vector<F> cost(k, none);
    std::vector<Segment> merged(k);
    std::vector<Quality> merged_quality(k);
    const auto try_merge = [&](std::size_t i) {
        cost[i] = none;
        const std::size_t j = next[i];
        if (cp[j]->is_corner) { return; }
        CP a = *cp[i];
        CP c = *cp[next[j]];
        gather(i, spans[i] + spans[j]);
        const F ni = F(std::max(spans[i] - 1, 0)), nj = F(std::max(spans[j] - 1, 0));
        const F parts_rmse = std::sqrt((ni * own[i].rmse * own[i].rmse + nj * own[j].rmse * own[j].rmse) / std::max(ni + nj, F(1)));
        const F parts_max = std::max(own[i].max_error, own[j].max_error);
        const F growth = F(1) + params.merge_growth;
        Quality q;
        bool accepted = false;
        typename CurveFittingAlgorithm<F>::StepCounters counters;
        // No fit can come closer to the samples than the hull of the possible control points,
        // with handles within the fitter's bounds (end curvature bounds stay within them too).
        const F max_limit = std::min(params.max_error_threshold * tolerance, parts_max * growth);
        {
            const Vect chord = c.position - a.position;
            const F c2 = chord.sq_norm();
            const F d0 = std::abs(shapes::dot(a.tangent_out, chord)), d1 = std::abs(shapes::dot(c.tangent_in, chord));
            if (c2 > F(0) && d0 > F(0) && d1 > F(0)) {
                const F h0 = params.fitting.max_alpha_factor * c2 / d0, h1 = params.fitting.max_alpha_factor * c2 / d1;
                if (beyond_handle_hull(samples.vertices, unit(a.tangent_out), h0, unit(c.tangent_in), h1, max_limit * params.resolution_length)) { return; }
            }
        }
        // A quick fit first: most pairs miss by far, and the full fit is not needed to see it.
        {
            CP qa = a, qc = c;
            algo.process(samples, qa, qc, q, accepted, counters, nullptr, CurveFittingAlgorithm<F>::FitStart::FirstPasses, probe_passes(params));
            if (q.max_error > F(3) * max_limit ||
                q.rmse > F(3) * std::min(params.rmse_threshold * tolerance, parts_rmse * growth)) {
                return;
            }
            accepted = false;
            counters = {};
        }
        Segment seg = algo.process(samples, a, c, q, accepted, counters, nullptr, CurveFittingAlgorithm<F>::FitStart::Resume);
        if (accepted || counters.corners != 0 || counters.straight != 0) { return; }  // it would change the corners
        const F range_ratio = q.range.along.length() / samples_extent(samples).length();
        if (!(q.rmse < params.rmse_threshold * tolerance && q.max_error < params.max_error_threshold * tolerance &&
              range_ratio < params.range_ratio_threshold)) {
            return;
        }
        if (q.type != static_cast<int>(shapes::BezierType::Regular) || q.start_tangent != 0 || q.end_tangent != 0) { return; }
        if (q.rmse > parts_rmse * growth || q.max_error > parts_max * growth) { return; }
        cost[i] = q.max_error;
        merged[i] = std::move(seg);
        merged_quality[i] = q;
    };
    for (std::size_t i = 0; i < k; i++) { try_merge(i); }

    std::vector<bool> alive(k, true);
    std::size_t count = k, merges = 0;
    std::size_t first = 0;  // an alive segment
    while (count > 2) {
        std::size_t best = k;
        std::size_t i = first;
        do {
            if (cost[i] < none && (best == k || cost[i] < cost[best])) { best = i; }
            i = next[i];
        } while (i != first);
        if (best == k) { break; }
        const std::size_t j = next[best];
        segments[best] = std::move(merged[best]);
        own[best] = merged_quality[best];
        spans[best] += spans[j];
        alive[j] = false;
        next[best] = next[j];
        prev[next[j]] = best;
        if (first == j) { first = best; }
        count--;
        merges++;
        if (count > 2) {
            try_merge(prev[best]);
            try_merge(best);
        }
    }
    if (merges == 0) { return 0; }

    // Back in the order of the list: each kept control point starts one segment.
    std::vector<Segment> out;
    out.reserve(count);
    std::size_t index = 0;
    for (auto it = cps.begin(); it != cps.end(); index++) {
        if (alive[index]) {
            out.push_back(std::move(segments[index]));
            ++it;
        } else {
            it = cps.erase(it);
        }
    }
    segments = std::move(out);
    return merges;
}

/// Fits curve k: eligibility, control points, the section walk with its splits, assembly.
/// `algo` and `samples` are working objects of the calling thread.
template <typename F>
void fit_curve(const FitContext<F>& ctx, std::size_t k, CurveFittingAlgorithm<F>& algo,
               shapes::PointPath<shapes::Vect2d<F>>& samples, CurveOutcome<F>& out)
{
    using CP = ControlPoint<F, I>;
    using Vect = shapes::Vect2d<F>;
    const auto& params = ctx.params;
    const auto& vertices = ctx.mcd.mesh.vertices;
    const auto& curve = ctx.mcd.paths.elements[k].path;
    const std::size_t n = path_vertex_count(curve);

    // Eligibility.
    if (!curve.closed) {
        if (ctx.fit_open) {
            fit_open_curve(ctx, k, algo, samples, out);
        } else {
            out.skipped = SkippedCurve::IsOpen;
        }
        return;
    }
    if (n < 2 * static_cast<std::size_t>(ctx.min_cp_spacing)) {
        out.skipped = SkippedCurve::TooShort;
        return;
    }

    // Control points.
    auto placement = ctx.generator.place(ctx.mcd, k, ctx.min_weight, ctx.min_cp_spacing, ctx.tangent_half_window, params.keep_circle_tangents);
    std::list<CP>& cps = placement.control_points;
    if (cps.size() < 2) {
        out.skipped = SkippedCurve::TooFewCPs;
        return;
    }
    CurveFittingQuality<F>& record = out.record;
    record.nb_replaced_tangents = placement.nb_replaced_tangents;
    typename CurveFittingIntermediateSteps<F, I>::Curve* step_curve = nullptr;
    if (ctx.with_steps) {
        step_curve = &out.step.emplace();
        step_curve->closed = curve.closed;
        step_curve->min_cp_spacing = ctx.min_cp_spacing;
    }

    // Sections: walk the control points as a cyclic list; a failed section gets a control
    // point at its middle and the walk goes on with the first half. The walk ends after the
    // pair (last, first), or after (n + 2)^2 steps.
    std::vector<shapes::CubicBezierPath<Vect>> segments;
    std::vector<shapes::CubicBezierFittingQuality<F>> qualities;  // of each segment, in resolution lengths
    const std::size_t max_steps = (n + 2) * (n + 2);
    std::size_t nb_steps = 0;
    auto it_a = cps.begin();
    while (nb_steps++ < max_steps) {
        auto it_b = std::next(it_a);
        const bool last_pair = it_b == cps.end();
        if (last_pair) { it_b = cps.begin(); }
        CP a = *it_a;  // working copies: the list keeps the values from before this step
        CP b = *it_b;

        // 1. The curve vertices from a to b, both included.
        const int span = signed_distance(a, b);
        samples.closed = false;
        samples.vertices.clear();
        graphs::PathIndex<I, int> pos = a.index;
        for (int s = 0; s <= span; s++, ++pos) { samples.vertices.push_back(vertices[path_vertex(curve, pos.get())]); }

        // A long section that no fit can bring within the largest error is split at once: its
        // fit would fail step 7 on that error (the split below, without the fit).
        if (!params.enable_corners && span >= 9 &&
            no_fit_within(samples.vertices, a.tangent_out, b.tangent_in, (b.position - a.position).norm() / F(3), params.fitting.max_alpha_factor,
                          params.max_error_threshold * params.resolution_length)) {
            CP m = mid_control_point(vertices, curve, *it_a, *it_b, ctx.tangent_half_window);
            if (is_valid(m)) {
                cps.insert(last_pair ? cps.end() : it_b, m);
                record.nb_splits++;
                continue;
            }
        }

        // 2 - 5. The segment and its quality.
        shapes::CubicBezierFittingQuality<F> q;
        bool accepted = false;
        typename CurveFittingAlgorithm<F>::StepCounters counters;
        auto segment = algo.process(samples, a, b, q, accepted, counters, step_curve ? &step_curve->nb_passes : nullptr);

        // 6. Extent of the segment along its chord relative to the samples'.
        const auto extent = a.index.index == b.index.index ? shapes::Interval<F>{F(0), F(1)} : samples_extent(samples);
        const F range_ratio = q.range.along.length() / extent.length();

        // 7. Thresholds (a NaN passes).
        if (!accepted) {
            const bool fails = q.rmse >= params.rmse_threshold || q.max_error >= params.max_error_threshold || range_ratio >= params.range_ratio_threshold;
            if (fails) {
                if (span >= 9) {
                    CP m = mid_control_point(vertices, curve, *it_a, *it_b, ctx.tangent_half_window);
                    if (is_valid(m)) {
                        cps.insert(last_pair ? cps.end() : it_b, m);
                        record.nb_splits++;
                        continue;  // the pair (a, m); this step's segment and edits are dropped
                    }
                    record.nb_unresolved_sections++;
                } else if (range_ratio >= params.range_ratio_threshold) {
                    segment = algo.make_straight(a, b, counters);
                    q = neutral_quality<F>();
                    record.nb_forced_straight++;
                } else {
                    record.nb_unresolved_sections++;
                }
            }
        }

        // 8. Accept.
        segments.push_back(std::move(segment));
        qualities.push_back(q);
        count_accepted_section(record, q, counters);
        *it_a = a;
        *it_b = b;
        if (last_pair) { break; }
        it_a = std::next(it_a);
    }

    if (params.enable_corners) { straighten_runs(vertices, curve, cps, segments, params.straightness.factor * params.resolution_length, F(2) * params.resolution_length); }
    record.nb_merges = merge_sections(ctx, curve, algo, samples, cps, segments, qualities);

    // Assembly.
    out.path = shapes::merge_cbps(segments.begin(), segments.end());
    record.nb_vertices = n;
    record.nb_curves = 1;
    record.nb_segments = out.path.nb_segments();
    out.fitted = true;
    if (step_curve) {
        step_curve->control_points.assign(cps.begin(), cps.end());
        step_curve->quality = record;
    }
}

/// The number of threads that fit curves: one per hardware thread, at most one per curve, at
/// least one (the calling thread).
std::size_t fitting_threads(std::size_t nb_curves)
{
    const std::size_t hardware = std::max(1u, std::thread::hardware_concurrency());
    return std::max<std::size_t>(1, std::min(hardware, nb_curves));
}

}  // namespace

template <typename F>
typename CurveFitting<F>::Result CurveFitting<F>::fit(const CurveFittingParameters<F>& params, CurveFittingQuality<F>* quality,
                                                       CurveFittingIntermediateSteps<F, unsigned>* steps)
{
    return fit_curve_set(m_mcd, params, quality, steps);
}

template <typename F>
stdutils::NestedSet<shapes::CubicBezierPath<shapes::Vect2d<F>>> fit_curve_set(MeshCrustAndDomains<F, unsigned>& m_mcd, const CurveFittingParameters<F>& params,
                                                                              CurveFittingQuality<F>* quality,
                                                                              CurveFittingIntermediateSteps<F, unsigned>* steps,
                                                                              const CurveSetFitOptions& options)
{
    using Trace = shapes::CubicBezierFittingSchneiderDebugTrace<F>;
    using Vect = shapes::Vect2d<F>;
    stdutils::NestedSet<shapes::CubicBezierPath<Vect>> result;
    const auto& mesh = m_mcd.mesh;

    // Preparation.
    const auto& spacing = m_mcd.samples_distance.complete_summary();
    if (quality) {
        quality->nb_closed_paths = m_mcd.nb_closed_paths;
        quality->nb_open_paths = m_mcd.nb_open_paths;
        quality->nb_domains = m_mcd.domains.size();
        quality->samples_distance = m_mcd.samples_distance;
    }
    const F rl = params.resolution_length;
    if (steps) {
        steps->circumcenters = shapes::dual_mesh::extract_circumcenters(mesh);
        for (const auto& d : m_mcd.domains) {
            if (!d.nodes.empty()) { steps->skeletons.push_back({trim(d, rl * rl).nodes}); }
        }
    }
    const details::ControlPointGenerator<F, I> generator(mesh, m_mcd.paths);
    const double r = static_cast<double>(rl) / static_cast<double>(spacing.mean);
    const int min_cp_spacing = details::compute_min_cp_spacing(params.adaptive_spacing, params.spacing_factor, r);
    const unsigned tangent_half_window = details::compute_tangent_half_window(params.tangent_window_factor, r);
    if (quality) {
        quality->min_cp_spacing = min_cp_spacing;
        quality->tangent_half_window = tangent_half_window;
    }
    const F min_weight = rl * rl;
    // Index the skeleton tips now, once: the curves then only read the generator.
    generator.index_skeleton_tips(m_mcd, min_weight);
    const FitContext<F> ctx{params, m_mcd, generator, min_cp_spacing, tangent_half_window, min_weight, steps != nullptr, options.fit_open_curves};

    // The curves, in parallel. A curve's fit reads the mesh, the curves, the domains and the
    // parameters, which no fit changes, and writes only its own outcome; each thread has its own
    // segment fitter (with its buffers and debug trace). The outcomes are then taken in curve
    // order, exactly as a sequential loop over the curves would have produced them: the result,
    // the quality record (whose floating-point sums depend on the order in which the curves are
    // added) and the intermediate steps are the same whatever the number of threads and whichever
    // thread fitted which curve. Curve sizes vary widely: threads take the next curve from a
    // shared counter, the longest curves first so that no long curve is left for the end.
    const std::size_t nb_curves = m_mcd.paths.elements.size();
    std::vector<CurveOutcome<F>> outcomes(nb_curves);
    std::vector<std::size_t> schedule(nb_curves);
    std::iota(schedule.begin(), schedule.end(), std::size_t{0});
    std::stable_sort(schedule.begin(), schedule.end(), [&m_mcd](std::size_t a, std::size_t b) {
        return m_mcd.paths.elements[a].path.elts.size() > m_mcd.paths.elements[b].path.elts.size();
    });
    std::atomic<std::size_t> next_curve{0};
    std::atomic<std::size_t> first_failed{nb_curves};  // the curves after a failed one are not needed
    std::mutex setup_mutex;
    std::exception_ptr setup_error;
    const auto work = [&]() {
        try {
            std::unique_ptr<Trace> trace = steps ? std::make_unique<Trace>() : nullptr;
            CurveFittingAlgorithm<F> algo(params, mesh, trace.get());
            shapes::PointPath<Vect> samples;
            for (std::size_t next = next_curve++; next < nb_curves; next = next_curve++) {
                const std::size_t k = schedule[next];
                if (k > first_failed.load()) { continue; }
                if (options.progress) {
                    if (options.progress->cancel_requested()) { break; }
                    options.progress->set_fraction(static_cast<float>(next) / static_cast<float>(nb_curves));
                }
                try {
                    fit_curve(ctx, k, algo, samples, outcomes[k]);
                } catch (...) {
                    outcomes[k].error = std::current_exception();
                    std::size_t failed = first_failed.load();
                    while (k < failed && !first_failed.compare_exchange_weak(failed, k)) {}
                }
            }
        } catch (...) {
            const std::lock_guard lock(setup_mutex);
            if (!setup_error) { setup_error = std::current_exception(); }
        }
    };
    {
        std::vector<std::jthread> helpers;  // joined when leaving this block
        for (std::size_t t = 1; t < fitting_threads(nb_curves); t++) {
            try {
                helpers.emplace_back(work);
            } catch (const std::system_error&) {
                break;  // fewer threads, same result
            }
        }
        work();
    }
    if (setup_error) { std::rethrow_exception(setup_error); }
    stdutils::check_cancel(options.progress);

    // Assembly in curve order; element k of the result belongs to curve k.
    result.elements.reserve(nb_curves);
    for (std::size_t k = 0; k < nb_curves; k++) {
        CurveOutcome<F>& o = outcomes[k];
        if (quality && o.skipped) { quality->skipped_curves.add(*o.skipped); }
        if (steps && o.step) { steps->curves.push_back(std::move(*o.step)); }
        if (o.error) { std::rethrow_exception(o.error); }
        if (quality && o.fitted) { quality->accumulate(o.record); }
        result.elements.push_back(std::move(o.path));
    }

    // Nesting: that of the curves; skipped curves leave their children one level up.
    result.ends = m_mcd.paths.ends;
    if (options.keep_positions) { return result; }
    result.erase_if([](const shapes::CubicBezierPath<Vect>& p) { return p.control_points.empty(); });
    if (quality) {
        std::size_t roots = 0;
        result.for_each_root([&roots](std::size_t) { roots++; });
        quality->nb_groups = roots;
        quality->nb_curves = result.size();
    }
    return result;
}

template stdutils::NestedSet<shapes::CubicBezierPath<shapes::Vect2d<double>>> fit_curve_set(
    MeshCrustAndDomains<double, unsigned>&, const CurveFittingParameters<double>&, CurveFittingQuality<double>*,
    CurveFittingIntermediateSteps<double, unsigned>*, const CurveSetFitOptions&);
template class CurveFitting<double>;
template struct CurveFittingQuality<double>;
template const std::vector<double>& histogram_rmse_boundaries_generic<double>();

}  // namespace geom
