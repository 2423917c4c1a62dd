/*
 * Tests for the cubic Bezier fitter and the helpers around it: the bounded 2x2 least-squares
 * solve, chord-length parametrisation, sample error statistics, fitting quality, the chord-frame
 * range of a cubic, the straightness test and the trivial segment. A fitter is used in a fixed
 * order: input() checks and stores the samples and end tangents, then fit() runs the passes, or
 * fit_first_passes() followed by resume_fit() splits the same run in two. A new input() drops a
 * paused fit, so resume_fit() then fails like a fit with no samples. Results are read back through
 * output_alphas(), output_cbp(), t0(), t1() and cumulated_lengths(), and an optional debug trace
 * records each pass.
 */
#include "geometry/geom/bezier_fitting.h"
#include "tests/support/exception_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>

namespace {

using V = shapes::Vect2d<double>;
using Path = shapes::PointPath<V>;
using Fitter = shapes::CubicBezierFittingSchneiderNewton<double, shapes::Point2d>;
using Quality = shapes::CubicBezierFittingQuality<double>;

// Non-finite values used below as invalid samples, tangents, units and normalisation lengths.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Default settings with only the unit replaced, so each test relies on the other defaults
// (iteration count, initial method, absolute threshold) unless it sets them itself.
shapes::CubicBezierFittingSchneiderSettings<double> settings(double unit = 1.0)
{
    shapes::CubicBezierFittingSchneiderSettings<double> s;
    s.unit = unit;
    return s;
}

using test::message_of;

/// n samples of a cubic segment at evenly spaced parameters.
Path sample_cubic(const std::array<V, 4>& cp, int n)
{
    Path path;
    // Parameters i / (n - 1) run from 0 to 1 inclusive, so both end control points are sampled
    // exactly; n must be at least 2 (for n = 25 the step is 1/24).
    for (int i = 0; i < n; i++) { path.vertices.push_back(shapes::cubic_bezier_point(cp, double(i) / (n - 1))); }
    return path;
}

TEST(BoundedLeastSquares, HandWorkedCases)
{
    struct Case
    {
        const char* name;
        // Each case is the symmetric system [[c00, c01], [c01, c11]] a = (x0, x1), with each
        // unknown kept in [0, bound]; a0 and a1 are the expected results.
        double c00, c01, c11, x0, x1, bound0, bound1;
        double a0, a1;
    };
    const Case cases[] = {
        {"inside the box", 1, 0, 1, 1, 2, 10, 10, 1, 2},
        {"both negative", 1, 0, 1, -1, -2, 10, 10, 0, 0},
        // det 3: a = (-4/3, 5/3); a0 fixed at 0, a1 = x1 / c11 = 1
        {"first negative", 2, 1, 2, -1, 2, 10, 10, 0, 1},
        // det 3: a = (5, -2); a0 fixed at its bound 3, a1 = (1 - 3) / 2 clamped to 0
        {"first above, second negative", 2, 1, 2, 8, 1, 3, 10, 3, 0},
        {"second above", 1, 0, 1, 1, 5, 10, 2, 1, 2},
        // det 3: a = (-1/3, -1/3)... both negative
        {"coupled both negative", 2, 1, 2, -1, -1, 10, 10, 0, 0},
        // singular: k = 2 / (1 + 1) = 1
        {"singular", 1, 1, 1, 2, 2, 10, 10, 1, 1},
        {"singular, clamped", 1, 1, 1, 2, 2, 0.5, 10, 0.5, 1},
        {"null system", 0, 0, 0, 0, 0, 10, 10, 0, 0},
    };
    for (const auto& c : cases) {
        // The solver returns the pair (a0, a1); an expected value is checked to 1e-12 so clamping
        // to a bound must be exact.
        const auto [a0, a1] = shapes::details::bounded_least_squares_2x2(c.c00, c.c01, c.c11, c.x0, c.x1, c.bound0, c.bound1);
        EXPECT_NEAR(a0, c.a0, 1e-12) << c.name;
        EXPECT_NEAR(a1, c.a1, 1e-12) << c.name;
    }
}

TEST(CubicBezierFitting, RecoversTheCubicItWasSampledFrom)
{
    // Evenly spaced parameters are not the chord-length ones: the reparametrisation has to
    // find them. The first method (residual across the handles) converges quickly; the plain
    // Gauss-Newton step alone converges slowly but steadily.
    const std::array<V, 4> cp{V(0, 0), V(1, 2), V(3, 2.5), V(4, 0)};
    // Samples at evenly spaced t, which differ from chord-length parameters on this asymmetric
    // curve.
    const Path samples = sample_cubic(cp, 25);
    struct Case
    {
        int method;
        double abs_threshold, control_point_tolerance;
    };
    // Method 0 with threshold 1e-4 may stop early, hence the 1e-4 tolerance; with threshold 0 it
    // runs all its passes and must hit 1e-8; method 1 gets loose tolerances.
    for (const Case c : {Case{0, 1e-4, 1e-4}, Case{0, 0.0, 1e-8}, Case{1, 0.1, 0.05}}) {
        auto s = settings(0.01);
        s.initial_method = c.method;
        s.abs_threshold = c.abs_threshold;
        shapes::CubicBezierFittingSchneiderDebugTrace<double> trace;
        Fitter fitter(s, &trace);
        // The tangents are the true end derivatives cp1 - cp0 = (1, 2) and cp3 - cp2 = (1, -2.5),
        // so only the handle lengths have to be found.
        fitter.input(samples, cp[1] - cp[0], cp[3] - cp[2]);
        fitter.fit();
        const auto cbp = fitter.output_cbp();
        ASSERT_EQ(cbp.control_points.size(), 4u);
        EXPECT_FALSE(cbp.closed);
        for (int k = 0; k < 4; k++) {
            EXPECT_NEAR(cbp.control_points[k].x, cp[k].x, c.control_point_tolerance) << "method " << c.method << " point " << k;
            EXPECT_NEAR(cbp.control_points[k].y, cp[k].y, c.control_point_tolerance) << "method " << c.method << " point " << k;
        }
        ASSERT_FALSE(trace.passes.empty());
        // The final maximum distance must be under a tenth of the first pass's, so the passes
        // after the first must actually improve the fit.
        EXPECT_LT(trace.final_errors.max_dist, trace.passes.front().errors.max_dist / 10);
        // Only a positive threshold can be met; with 0 the absolute criterion stays false, as the
        // trace test below also checks.
        if (c.method == 0 && c.abs_threshold > 0) { EXPECT_TRUE(trace.abs_criterion_met); }
    }
}

TEST(CubicBezierFitting, DegenerateAndTinyInputs)
{
    {   // Three evenly spaced collinear samples, tangents along the line: singular system.
        Fitter fitter(settings());
        // Both tangents lie along the chord and the samples are evenly spaced, so the system is
        // singular and both handle lengths come back 0; the curve is then still the straight
        // segment, hence an rmse of about 0.
        fitter.input(Path{false, {V(0, 0), V(1, 0), V(2, 0)}}, V(1, 0), V(1, 0));
        fitter.fit();
        EXPECT_EQ(fitter.output_alphas(), std::make_pair(0.0, 0.0));
        const auto q = shapes::evaluate_fitting_quality(Path{false, {V(0, 0), V(1, 0), V(2, 0)}}, fitter.output_cbp());
        EXPECT_NEAR(q.rmse, 0.0, 1e-6);  // the quality samples the segment in single precision
    }
    {   // Two samples: a third of the chord, whatever the tangents.
        Fitter fitter(settings());
        fitter.input(Path{false, {V(0, 0), V(3, 4)}}, V(0, 2), V(-1, 0));
        fitter.fit();
        // The chord (3, 4) has length 5, so each handle is 5/3; t0 (0, 2) is stored normalised to
        // (0, 1).
        EXPECT_EQ(fitter.output_alphas(), std::make_pair(5.0 / 3.0, 5.0 / 3.0));
        EXPECT_EQ(fitter.t0(), V(0, 1));
        EXPECT_EQ(fitter.t1(), V(-1, 0));
    }
    {   // No pass at all leaves null handles.
        auto s = settings();
        // At most max_iterations + 1 passes are run, so -1 allows none and the handle lengths keep
        // their initial 0.
        s.max_iterations = -1;
        Fitter fitter(s);
        fitter.input(Path{false, {V(0, 0), V(1, 1), V(2, 0)}}, V(1, 1), V(1, -1));
        fitter.fit();
        EXPECT_EQ(fitter.output_alphas(), std::make_pair(0.0, 0.0));
    }
}

TEST(CubicBezierFitting, HandlesAreBounded)
{
    // A tall bump with 45 degree tangents: the unconstrained handles would be far longer
    // than 0.9 |c|^2 / |t . c| = 0.9 sqrt(2).
    Path samples;
    for (int i = 0; i <= 20; i++) {
        const double x = i / 20.0;
        // The parabola y = 8x(1 - x) peaks at 2, far above what 45 degree tangents with short
        // handles can reach, so the fit pushes the handles to their bound.
        samples.vertices.emplace_back(x, 8 * x * (1 - x));
    }
    Fitter fitter(settings());
    fitter.input(samples, V(1, 1), V(1, -1));
    fitter.fit();
    const auto [a0, a1] = fitter.output_alphas();
    // Chord c = (1, 0), unit tangent (1, 1) / sqrt(2): t . c = 1 / sqrt(2), so 0.9 |c|^2 / |t . c|
    // = 0.9 sqrt(2), about 1.273, on both sides.
    EXPECT_NEAR(a0, 0.9 * std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(a1, 0.9 * std::sqrt(2.0), 1e-12);
}

TEST(CubicBezierFitting, TangentPerpendicularToTheChordIsUnbounded)
{
    // Half of the unit circle from (0, 0) to (2, 0): the best single cubic has handles of
    // about 4/3 of the radius, along the vertical tangents.
    Path samples;
    for (int i = 0; i <= 40; i++) {
        // The angle runs from pi down to 0, so the samples go from (0, 0) over the top (1, 1) to
        // (2, 0).
        const double a = std::numbers::pi * (1 - i / 40.0);
        samples.vertices.emplace_back(1 + std::cos(a), std::sin(a));
    }
    Fitter fitter(settings(0.01));
    // Both tangents are perpendicular to the chord (2, 0), so t . c is 0 and the bound of the
    // previous test has no finite value.
    fitter.input(samples, V(0, 1), V(0, -1));
    fitter.fit();
    const auto [a0, a1] = fitter.output_alphas();
    EXPECT_NEAR(a0, 4.0 / 3.0, 0.05);
    EXPECT_NEAR(a1, 4.0 / 3.0, 0.05);
    EXPECT_LT(shapes::evaluate_fitting_quality(samples, fitter.output_cbp()).max_error, 0.03);
}

TEST(CubicBezierFitting, DebugTraceRecordsThePasses)
{
    shapes::CubicBezierFittingSchneiderDebugTrace<double> trace;
    auto s = settings(0.01);
    // A zero absolute threshold is never met, so the fit runs until its other stopping rules.
    s.abs_threshold = 0.0;
    Fitter fitter(s, &trace);
    const Path samples = sample_cubic({V(0, 0), V(0, 1), V(2, 1), V(2, 0)}, 12);
    fitter.input(samples, V(0, 1), V(0, -1));
    fitter.fit();
    // The trace holds one entry per pass; they start with the initial method 0 and the last pass
    // uses method 1.
    ASSERT_GE(trace.nb_passes, 2);
    EXPECT_EQ(trace.passes.size(), std::size_t(trace.nb_passes));
    EXPECT_EQ(trace.passes.front().method, 0);
    EXPECT_EQ(trace.passes.back().method, 1);
    EXPECT_LE(trace.nb_passes, s.max_iterations + 1);
    // The last parametrisation has 10 values for 12 samples, two fewer than the samples.
    EXPECT_EQ(trace.passes.back().parametrization.size(), 10u);
    EXPECT_FALSE(trace.abs_criterion_met);
}

TEST(CubicBezierFitting, FirstPassesThenResumeIsTheWholeFit)
{
    // The first passes are a fit with fewer iterations; resumed, they are the whole fit, to
    // the last bit, with or without a trace (which measures the errors its own way).
    const Path wavy = sample_cubic({V(0, 0), V(1, 3), V(3, -2), V(4, 0)}, 31);
    const Path arc = sample_cubic({V(0, 0), V(0, 1), V(2, 1), V(2, 0)}, 12);
    struct Case
    {
        const char* name;
        Path samples;
        V t0, t1;
        int method;
        double abs_threshold;
        int first;
    };
    // The first field is the pass count given to fit_first_passes(); an absolute threshold of 10
    // ends the fit before those 5 passes, and two samples take no passes at all.
    const Case cases[] = {
        {"wavy, 3 first passes", wavy, V(1, 3), V(1, 2), 0, 0.0, 3},
        {"wavy, 1 first pass, Gauss-Newton", wavy, V(1, 3), V(1, 2), 1, 0.0, 1},
        {"arc, 0 first passes", arc, V(0, 1), V(0, -1), 0, 0.0, 0},
        {"arc, stops before the first passes end", arc, V(0, 1), V(0, -1), 0, 10.0, 5},
        {"two samples", Path{false, {V(0, 0), V(3, 4)}}, V(1, 1), V(1, 0), 0, 0.0, 2},
    };
    for (const auto& c : cases) {
        for (const bool traced : {false, true}) {
            auto s = settings(0.01);
            s.initial_method = c.method;
            s.abs_threshold = c.abs_threshold;
            auto few = s;
            // max_iterations + 1 passes at most, so first - 1 gives the same pass count as
            // fit_first_passes(first); for first = 3 that is max_iterations 2.
            few.max_iterations = c.first - 1;
            shapes::CubicBezierFittingSchneiderDebugTrace<double> trace;
            // Three fitters on the same input: a full fit, a fit with the shorter budget, and one
            // paused then resumed; their alphas must match bit for bit.
            Fitter whole(s), shorter(few), paused(s, traced ? &trace : nullptr);
            for (Fitter* f : {&whole, &shorter, &paused}) { f->input(c.samples, c.t0, c.t1); }
            whole.fit();
            shorter.fit();
            paused.fit_first_passes(c.first);
            EXPECT_EQ(paused.output_alphas(), shorter.output_alphas()) << c.name << (traced ? ", traced" : "");
            paused.resume_fit();
            EXPECT_EQ(paused.output_alphas(), whole.output_alphas()) << c.name << (traced ? ", traced" : "");
            // Two-sample inputs are solved without passes, so the trace check only applies to
            // longer inputs.
            if (traced && c.samples.vertices.size() > 2) { EXPECT_EQ(trace.passes.size(), std::size_t(trace.nb_passes)) << c.name; }
        }
    }

    // Nothing to resume before a fit began on the current input.
    Fitter fitter(settings());
    // Before any input, resume_fit() fails with the same message as fit() on an empty fitter.
    EXPECT_EQ(message_of([&] { fitter.resume_fit(); }), "Not enough samples to fit a Bezier curve");
    fitter.input(arc, V(0, 1), V(0, -1));
    fitter.fit_first_passes(2);
    // Feeding the same samples again still discards the paused passes.
    fitter.input(arc, V(0, 1), V(0, -1));
    EXPECT_EQ(message_of([&] { fitter.resume_fit(); }), "Not enough samples to fit a Bezier curve");
}

TEST(CubicBezierFitting, ArgumentChecks)
{
    const Path good{false, {V(0, 0), V(1, 1), V(2, 0)}};
    struct Case
    {
        Path samples;
        V t0, t1;
        const char* message;
    };
    // Sample checks come before tangent checks: the second case also has a null t0, yet the sample
    // message is expected.
    const Case cases[] = {
        {Path{false, {V(0, 0)}}, V(1, 0), V(1, 0), "Curve fitting: Too few samples"},
        {Path{false, {V(0, 0), V(nan, 1)}}, V(0, 0), V(1, 0), "Curve fitting: Invalid samples"},
        {good, V(0, 0), V(0, 0), "Curve fitting: Null tangent t0"},
        {good, V(1, 0), V(0, 0), "Curve fitting: Null tangent t1"},
        {good, V(inf, 0), V(1, 0), "Curve fitting: Invalid tangents, non-finite coordinates"},
        {good, V(1, 0), V(nan, 1), "Curve fitting: Invalid tangents, non-finite coordinates"},
    };
    for (const auto& c : cases) {
        Fitter fitter(settings());
        // Each bad argument must make input() fail with exactly this message.
        EXPECT_EQ(message_of([&] { fitter.input(c.samples, c.t0, c.t1); }), c.message);
    }

    Fitter fitter(settings());
    EXPECT_EQ(message_of([&] { fitter.fit(); }), "Not enough samples to fit a Bezier curve");

    // The unit is only checked by fit(): input() accepts the samples even with a bad unit.
    for (double unit : {0.0, -1.0, nan, inf}) {
        Fitter bad_unit(settings(unit));
        bad_unit.input(good, V(1, 1), V(1, -1));
        EXPECT_EQ(message_of([&] { bad_unit.fit(); }), "The unit value is not a finite value or is <= 0") << unit;
    }
}

TEST(ChordLengthParametrization, ValuesAndErrors)
{
    double total = 0;
    // Segment lengths 3 and 1 give a total of 4 and parameters 0, 3/4 and 1.
    const auto u = shapes::details::chord_length_parametrization(Path{false, {V(0, 0), V(3, 0), V(3, 1)}}, &total);
    EXPECT_EQ(total, 4.0);
    EXPECT_EQ(u, (std::vector<double>{0.0, 0.75, 1.0}));

    EXPECT_EQ(message_of([] { shapes::details::chord_length_parametrization(Path{false, {V(0, 0)}}); }),
              "chord_length_parametrization: Path size must be at least 2");
    // Two coincident points have total length 0, which is rejected like any non-positive length.
    EXPECT_EQ(message_of([] { shapes::details::chord_length_parametrization(Path{false, {V(1, 1), V(1, 1)}}); }),
              "chord_length_parametrization: Total length [0] is not strictly positive");
    EXPECT_EQ(message_of([] { shapes::details::chord_length_parametrization(Path{false, {V(0, 0), V(inf, 0)}}); }),
              "chord_length_parametrization: Total length [inf] is not finite");
}

TEST(CumulSampleErrors, StatisticsAndLengthMismatch)
{
    lin::stats::normed_space::CumulSampleErrors<double, V, shapes::dot_product<double, V>> errors;
    // Distances between paired samples are 5 and 0: maximum 5, mean 2.5, rms sqrt((25 + 0) / 2) =
    // sqrt(12.5), mean difference (3, 4) / 2 = (1.5, 2).
    errors.add_samples(std::vector<V>{V(3, 4), V(0, 0)}, std::vector<V>{V(0, 0), V(0, 0)});
    EXPECT_EQ(errors.max_dist, 5.0);
    EXPECT_EQ(errors.mean_dist(), 2.5);
    EXPECT_NEAR(errors.rms_dist(), std::sqrt(12.5), 1e-15);
    EXPECT_EQ(errors.mean_diff(), V(1.5, 2));
    // The message says which argument is longer: a>b when the first has more elements.
    EXPECT_EQ(message_of([&] { errors.add_samples(std::vector<V>(2), std::vector<V>(1)); }),
              "Input iterables should have the same length (a>b)");
    EXPECT_EQ(message_of([&] { errors.add_samples(std::vector<V>(1), std::vector<V>(2)); }),
              "Input iterables should have the same length (a<b)");
}

// ---------------------------------------------------------------------------------------------

TEST(FittingQuality, ArcLengthMatching)
{
    // A straight segment against evenly spaced points on it: every match is exact.
    const auto straight = shapes::trivial_cbp(V(0, 0), V(3, 0));
    const Path line{false, {V(0, 0), V(1, 0), V(2, 0), V(3, 0)}};
    const Quality q = shapes::evaluate_fitting_quality(line, straight);
    EXPECT_NEAR(q.rmse, 0.0, 1e-6);
    EXPECT_NEAR(q.max_error, 0.0, 1e-6);
    EXPECT_NEAR(q.length_ratio, 0.0, 1e-12);
    EXPECT_EQ(q.type, 0);
    EXPECT_EQ(q.start_tangent, 0);
    EXPECT_EQ(q.end_tangent, 0);

    // A polyline off the segment by 0.5 at its middle point.
    const Path bent{false, {V(0, 0), V(1.5, 0.5), V(3, 0)}};
    const Quality b = shapes::evaluate_fitting_quality(bent, straight);
    EXPECT_NEAR(b.max_error, 0.5, 1e-6);
    EXPECT_NEAR(b.rmse, 0.5, 1e-6);
    // The curve is the straight chord of length 3 while the polyline is 2 hypot(1.5, 0.5), about
    // 3.162, so the ratio is about -0.051.
    EXPECT_NEAR(b.length_ratio, 3.0 / (2 * std::hypot(1.5, 0.5)) - 1, 1e-12);

    // The cumulated lengths the fitter kept for the same samples give the same quality.
    Fitter fitter(settings());
    fitter.input(bent, V(1, 1), V(1, -1));
    fitter.fit();
    // The fitter keeps the lengths it measured on the samples; passing them back must give exactly
    // the quality computed from scratch.
    EXPECT_EQ(fitter.cumulated_lengths(), shapes::measure_cumulated_lengths(bent));
    const Quality kept = shapes::evaluate_fitting_quality(bent, fitter.output_cbp(), fitter.cumulated_lengths());
    const Quality measured = shapes::evaluate_fitting_quality(bent, fitter.output_cbp());
    EXPECT_EQ(kept.rmse, measured.rmse);
    EXPECT_EQ(kept.max_error, measured.max_error);
    EXPECT_EQ(kept.length_ratio, measured.length_ratio);

    // Two points: no interior point, no error.
    const Quality two = shapes::evaluate_fitting_quality(Path{false, {V(0, 0), V(3, 0)}}, straight);
    EXPECT_EQ(two.rmse, 0.0);
    EXPECT_EQ(two.length_ratio, 0.0);
}

TEST(FittingQuality, TypesAndTangents)
{
    struct Case
    {
        std::array<V, 4> cp;
        int type, start_tangent, end_tangent;
    };
    const Path path{false, {V(0, 0), V(0.5, 0), V(1, 0)}};
    // As the cases show, a handle pointing back along the chord sets its tangent code to 2 and a
    // null handle to 1; type counts the backward handles, and 3 marks crossed handles.
    const Case cases[] = {
        {{V(0, 0), V(0.3, 0.2), V(0.7, 0.2), V(1, 0)}, 0, 0, 0},
        {{V(0, 0), V(-0.3, 0.2), V(0.7, 0.2), V(1, 0)}, 1, 2, 0},
        {{V(0, 0), V(0.3, 0.2), V(1.3, 0.2), V(1, 0)}, 1, 0, 2},
        {{V(0, 0), V(-0.3, 0.2), V(1.3, 0.2), V(1, 0)}, 2, 2, 2},
        // Handles forward but crossed: the projection on the chord turns back at t = 0.5.
        {{V(0, 0), V(2, 0.1), V(-1, 0.1), V(1, 0)}, 3, 0, 0},
        {{V(0, 0), V(0, 0), V(1, 0), V(1, 0)}, 0, 1, 1},
    };
    for (const auto& c : cases) {
        const Quality q = shapes::evaluate_fitting_quality(path, shapes::CubicBezierPath<V>{false, {c.cp.begin(), c.cp.end()}});
        EXPECT_EQ(q.type, c.type) << c.cp[1].x << " " << c.cp[2].x;
        EXPECT_EQ(q.start_tangent, c.start_tangent) << c.cp[1].x;
        EXPECT_EQ(q.end_tangent, c.end_tangent) << c.cp[2].x;
    }
}

TEST(FittingQuality, RangeInTheChordFrame)
{
    // 3t(1-t) across the chord: 0.75 at t = 0.5.
    auto r = shapes::compute_cubic_bezier_range<double>({V(0, 0), V(0, 1), V(1, 1), V(1, 0)});
    EXPECT_NEAR(r.along.min, 0.0, 1e-15);
    EXPECT_NEAR(r.along.max, 1.0, 1e-15);
    EXPECT_NEAR(r.across.min, 0.0, 1e-15);
    EXPECT_NEAR(r.across.max, 0.75, 1e-15);

    // Overshoot along the chord on both sides: f(t) = -3t(1-t)^2 + 6t^2(1-t) + t^3.
    r = shapes::compute_cubic_bezier_range<double>({V(0, 0), V(-1, 0), V(2, 0), V(1, 0)});
    // f'(t) / 3 = -8t^2 + 8t - 1, stationary at t = 1/2 -+ sqrt(2)/4.
    const auto f = [](double t) { return -3 * t * (1 - t) * (1 - t) + 6 * t * t * (1 - t) + t * t * t; };
    EXPECT_NEAR(r.along.min, f(0.5 - std::sqrt(2.0) / 4), 1e-12);
    EXPECT_NEAR(r.along.max, f(0.5 + std::sqrt(2.0) / 4), 1e-12);
    EXPECT_LT(r.along.min, 0.0);
    // All control points lie on the chord, so nothing leaves it sideways.
    EXPECT_EQ(r.across.min, 0.0);
    EXPECT_EQ(r.across.max, 0.0);
    // Symmetric curve: the overshoots are equal.
    EXPECT_NEAR(-r.along.min, r.along.max - 1, 1e-12);

    // A null chord keeps the initial range.
    r = shapes::compute_cubic_bezier_range<double>({V(1, 1), V(2, 2), V(0, 3), V(1, 1)});
    // The first and last control points coincide, so there is no chord frame and the range keeps
    // its initial [0, 1] along and 0 across.
    EXPECT_EQ(r.along.min, 0.0);
    EXPECT_EQ(r.along.max, 1.0);
    EXPECT_EQ(r.across.max, 0.0);
}

TEST(FittingQuality, NormalizeAndCompare)
{
    Quality q;
    q.rmse = 2;
    q.max_error = 4;
    q.length_ratio = 0.5;
    // Distances are divided by the unit (2 / 2, 4 / 2) while the length ratio, having no unit, is
    // unchanged.
    const Quality n = q.normalize_to(2.0);
    EXPECT_EQ(n.rmse, 1.0);
    EXPECT_EQ(n.max_error, 2.0);
    EXPECT_EQ(n.length_ratio, 0.5);
    EXPECT_EQ(message_of([&] { (void)q.normalize_to(0.0); }), "The unit length value [0] is invalid");
    EXPECT_EQ(message_of([&] { (void)q.normalize_to(-2.5); }), "The unit length value [-2.5] is invalid");
    EXPECT_EQ(message_of([&] { (void)q.normalize_to(nan); }), "The unit length value [nan] is invalid");

    // compare_fitting_quality(a, b) is true when a ranks below b: first by a score that the
    // tangent and type codes lower, then by the larger error on equal scores.
    Quality a, b;
    EXPECT_FALSE(shapes::compare_fitting_quality(a, b));
    EXPECT_FALSE(shapes::compare_fitting_quality(b, a));
    a.rmse = 1;
    EXPECT_TRUE(shapes::compare_fitting_quality(a, b));  // same score, larger error
    b.end_tangent = 1;                                   // score -1 beats any error
    EXPECT_FALSE(shapes::compare_fitting_quality(a, b));
    EXPECT_TRUE(shapes::compare_fitting_quality(b, a));
    a.type = 3;                                          // -2
    EXPECT_TRUE(shapes::compare_fitting_quality(a, b));
}

TEST(IsAlmostStraight, Cases)
{
    using T = shapes::ErrorThreshold<double>;
    struct Case
    {
        Path path;
        T threshold;
        double length;
        bool straight;
    };
    // Type 1 compares the largest distance and type 2 the RMS distance: case 5 passes with RMS
    // 0.0707 under 0.08, while case 6 fails with its 0.1 maximum.
    const Case cases[] = {
        {Path{false, {V(0, 0), V(1, 0.05), V(2, 0)}}, T{1, 0.1}, 1.0, true},    // 0.05 <= min(1, 2) x 0.1
        {Path{false, {V(0, 0), V(1, 0.15), V(2, 0)}}, T{1, 0.1}, 1.0, false},
        {Path{false, {V(0, 0), V(1, 0.15), V(2, 0)}}, T{1, 0.1}, 2.0, true},    // min(2, 2) x 0.1
        {Path{false, {V(0, 0), V(1, 0.15), V(2, 0)}}, T{7, 0.0}, 1.0, true},    // unknown type passes
        // RMS of 0.1 and 0: 0.0707 <= 0.08
        {Path{false, {V(0, 0), V(1, 0.1), V(2, 0), V(3, 0)}}, T{2, 0.08}, 1.0, true},
        {Path{false, {V(0, 0), V(1, 0.1), V(2, 0), V(3, 0)}}, T{1, 0.08}, 1.0, false},
        {Path{true, {V(0, 0), V(1, 0), V(2, 0)}}, T{1, 1.0}, 1.0, false},       // closed
        {Path{false, {}}, T{1, 1.0}, 1.0, false},                                // empty
        {Path{false, {V(0, 0), V(5, 5)}}, T{1, 0.0}, 1.0, true},                 // two points
        {Path{false, {V(0, 0), V(1, 0), V(0, 0)}}, T{1, 100.0}, 1.0, false},    // ends coincide
    };
    for (std::size_t i = 0; i < std::size(cases); i++) {
        const auto& c = cases[i];
        EXPECT_EQ(shapes::is_almost_straight(c.path, c.threshold, c.length), c.straight) << "case " << i;
    }
}

TEST(TrivialCbp, ThirdsOfTheChord)
{
    // Handles at one and two thirds of the chord (3, 6): (1, 2) and (2, 4).
    const auto cbp = shapes::trivial_cbp(V(0, 0), V(3, 6));
    EXPECT_FALSE(cbp.closed);
    EXPECT_EQ(cbp.control_points, (std::vector<V>{V(0, 0), V(1, 2), V(2, 4), V(3, 6)}));
}

}  // namespace
