#pragma once
// Vectorization: one loaded image turned into cubic Bézier paths, stage by stage, on a
// background worker named "Jeb".
//
// The owner (the frame loop, or the command-line tracer) calls do_next_stage() repeatedly; each
// call either does nothing (the worker is busy), hands the next computation to the worker, or
// records that a computation finished. The stages, in order:
//
//   SourceImage ──(Upscaled2x)──> UpscaledImagePending ─> UpscaledImage ─┐
//        └──────(Original)───────────────────────────────────────────────┴─> ColorDistancePending
//   ─> ColorDistance ─> ColorSegmentation ─> PointCloudPending ─> PointCloud
//   ─> MeshCrustAndSkeletonPending ─> MeshCrustAndSkeleton ─> CurveFittingPending ─> CurveFitting
//   ─> VectorizationIsDone
//
// A setter whose value changes moves the state back to the first stage that depends on it, so
// the next calls recompute only what changed.
//
// Threads: every public function is called from one owner thread. A stage's results are read
// only after the state has moved past its pending state (the worker is idle again). Loading and
// reset_context() drop the per-image data without waiting: the owner must not call them while a
// stage is pending. Setters may be called at any time; a running stage uses the values copied
// when it started.

#include "bitmap/image_bundle.h"
#include "geometry/shapes/primitives.h"
#include "stdutils/log_fn.h"
#include "stdutils/nested_set.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

/// Which fitted paths a reader returns.
enum class CurvesSelection : int
{
    All = 0,         ///< every fitted path, nested as fitted
    Silhouette = 1,  ///< only the outermost paths, each as a leaf
};
std::ostream& operator<<(std::ostream& out, CurvesSelection curves);  // "All", "Silhouette"

/// Counts of a set of fitted paths.
struct CurveStats
{
    std::uint32_t groups = 0;  ///< top-level paths
    std::uint32_t paths = 0;   ///< all paths
    std::int32_t nodes = 0;    ///< on-curve points
};

/// Why the last load failed: the message and the code 10; empty and 0 otherwise.
struct FailureReport
{
    std::string message;
    int code = 0;
};

/// The vectorization's log relay: remembers the text of the last warning or worse, then
/// forwards every message unchanged to the user's callback (when one was given).
class VectorizationErrHandler
{
public:
    explicit VectorizationErrHandler(stdutils::io::LogFn log);
    VectorizationErrHandler(const VectorizationErrHandler&) = delete;
    VectorizationErrHandler& operator=(const VectorizationErrHandler&) = delete;
    void operator()(int code, std::string_view message);
    /// The relay as a log callback; refers to this object, which must outlive its uses.
    const stdutils::io::LogFn& log_fn() const noexcept { return m_relay; }

    void clear();
    /// Text of the last message of severity code <= 2 (warning, error, exception, fatal).
    const std::string& last_error() const noexcept { return m_last_error; }
    /// Severity code of that message; a value above 2 when there is none.
    int last_error_code() const noexcept { return m_last_error_code; }
    /// Text of the last message of severity code <= 1 (error or worse); empty when none.
    const std::string& last_severe_error() const noexcept { return m_last_severe_error; }

private:
    stdutils::io::LogFn m_log;
    stdutils::io::LogFn m_relay;
    std::string m_last_error;
    int m_last_error_code = 3;
    std::string m_last_severe_error;
};

class Vectorization
{
public:
    /// The stages; stored and compared as integers ("later" means greater).
    enum class State : int
    {
        Initial = 0,                     ///< no usable image
        SourceImage = 1,                 ///< a source image with its grayscale form
        UpscaledImagePending = 2,
        UpscaledImage = 3,
        ColorDistancePending = 4,
        ColorDistance = 5,
        ColorSegmentation = 6,           ///< ready to segment with the current tolerance and inversion
        PointCloudPending = 7,
        PointCloud = 8,
        MeshCrustAndSkeletonPending = 9,
        MeshCrustAndSkeleton = 10,       ///< the curve-fitting object with its mesh and domains
        CurveFittingPending = 11,
        CurveFitting = 12,               ///< the curve sets and their statistics
        VectorizationIsDone = 13,
        KilledWorker = 14,               ///< terminal
    };
    enum class SourceSelection : int
    {
        Original = 0,
        Upscaled2x = 1,
    };
    /// Selector of parameters_summary().
    enum class Params : int
    {
        ImageInfo = 0,
        Segmentation = 1,
        Fitting = 2,
    };
    /// The latest main curve-fitting parameters; all zero until first computed.
    struct CurveFittingMainParameters
    {
        double resolution_length = 0.0;  ///< world units
        double image_diagonal = 0.0;     ///< world units
        double resolution_ratio = 0.0;
        double length_over_diagonal = 0.0;
        bool enable_corners = false;
        bool simplify = false;
    };
    /// Wall time of the last run of each stage, milliseconds, measured on the worker around
    /// the stage body (0 for a stage that did not run since the load).
    struct StageTimes
    {
        double load_ms = 0.0;            ///< decoding, blending and the grayscale plane
        double upscale_ms = 0.0;
        double color_distance_ms = 0.0;
        double point_cloud_ms = 0.0;     ///< segmentation and boundary sampling
        double mesh_ms = 0.0;            ///< Delaunay mesh, crust and skeleton, domains
        double fitting_ms = 0.0;         ///< Bézier fitting
        double statistics_ms = 0.0;      ///< curve statistics and the silhouette set
    };

    using ColorImageBundle = bitmap::ImageBundle<double, bitmap::Image<bitmap::ColorPixel>>;
    using ComponentBundle = bitmap::ImageBundle<double, bitmap::Component>;
    using BezierPaths = stdutils::NestedSet<shapes::CubicBezierPath<shapes::Vect2d<double>>>;

    /// Starts in Initial with one worker, "Jeb", that logs through the relay. `log` may be empty.
    explicit Vectorization(stdutils::io::LogFn log);
    /// Destroys the worker first (waiting for a running stage), then the per-image data.
    ~Vectorization();
    Vectorization(const Vectorization&) = delete;
    Vectorization& operator=(const Vectorization&) = delete;

    /// Loads an image file (format from its content), blends transparent pixels over
    /// `background_color` (RGBA 0..1, alpha ignored), and prepares the source. Returns the source
    /// colour bundle, or null on failure (see what()) and in KilledWorker. Never throws: an
    /// exception while loading (e.g. memory exhausted by a large image) is a failed load whose
    /// message is "Exception while loading the image: " and the exception's text.
    /// \pre no stage is pending
    const ColorImageBundle* load_file(const std::filesystem::path& path, const std::array<float, 4>& background_color);
    /// The same for an already decoded image, without blending. Never throws either.
    /// \pre no stage is pending
    const ColorImageBundle* load_image(ColorImageBundle&& bundle);
    /// Drops the per-image data and returns to Initial (unless KilledWorker).
    /// \pre no stage is pending
    void reset_context();
    /// Destroys the worker (waiting for a running stage) and enters KilledWorker.
    void kill_worker();
    /// `notify` runs on the worker "Jeb" each time a stage has returned (the worker is idle
    /// again): a frame loop asleep until an event wakes up to hand the results over. It must be
    /// quick and safe from any thread.
    void set_stage_done_notifier(std::function<void()> notify);
    /// Largest image (width x height) that load_file() accepts; larger images fail to load
    /// with "Image too large: WxH" before any plane is computed. 0 (the default): no limit.
    void set_max_image_pixels(std::uint64_t max_pixels) noexcept;
    /// Whether the images that only a viewer shows are made and kept (the default): the
    /// brightness of both image sets, the upscaled colour image and the distance plane. Off, from the next load on, the stages make only what tracing reads, with the same
    /// curves in far less memory and time: the segmentation makes its field straight from the
    /// loaded colour image, the upscaled image set holds its coordinates only (empty images),
    /// and the getters of the planes not made return empty bundles.
    void set_keep_view_images(bool keep) noexcept;

    State state() const noexcept;
    /// Advances at most one step. False when the worker is busy or a step was taken before the
    /// fitting completed; true on reaching VectorizationIsDone and when there is nothing to do.
    bool do_next_stage();
    /// Blocks until the worker is idle again (at once when it is). For headless owners that
    /// want to run the stages back to back without polling.
    void wait_for_worker() const;

    /// \throws std::out_of_range "Out of range SourceSelection(<value>)" above Upscaled2x.
    void set_source(SourceSelection source);
    void set_grayscale_image(bool grayscale);
    /// RGBA 0..1; differs when any channel differs or either is NaN.
    void set_segmentation_color(const std::array<float, 4>& color);
    void set_color_tolerance(float tolerance);
    void set_segmentation_selection_inversion(bool invert);
    /// Rewinds only when the resolution length clamp(0.004 x diagonal x ratio, 1, 100) changes.
    void set_curve_fitting_resolution_ratio(double ratio);
    void set_curve_fitting_enable_corners(bool enable);
    /// Loose merges of neighbouring segments: fewer segments, a looser fit.
    void set_curve_fitting_simplify(bool simplify);

    // Readers: null without per-image data or for a selection above Upscaled2x.
    const ColorImageBundle* get_color_image(SourceSelection selection) const;
    const ComponentBundle* get_grayscale_component(SourceSelection selection) const;
    /// Only once the colour distance has completed.
    const ComponentBundle* get_color_distance_component(SourceSelection selection) const;
    const ColorImageBundle* get_current_color_image_or(SourceSelection fallback) const;
    const ComponentBundle* get_current_grayscale_component_or(SourceSelection fallback) const;
    /// Only in CurveFitting or later.
    const BezierPaths* cubic_bezier_paths(CurvesSelection curves) const;
    CurveStats get_info(CurvesSelection curves) const;
    const bitmap::SourceImageInfo* get_source_image_info() const;
    const CurveFittingMainParameters& read_curve_fitting_latest_main_parameters() const noexcept;
    const FailureReport& what() const noexcept;
    /// The relay: the last warning or error logged by the loader, the worker or a stage.
    const VectorizationErrHandler& err_handler() const noexcept;
    /// A copy: safe to call while a stage runs.
    StageTimes stage_times() const;

    /// "curves:All; groups:1; paths:2; nodes:10"
    std::string info_summary(CurvesSelection curves) const;
    /// ImageInfo: "name: a.png; format:PNG; size:100x50"
    /// Segmentation: "src: Original; gray:0; inv:0; rbg:#000000; tol:0.5"
    /// Fitting: "l_ratio:0.004; length:1.2; corners:0"
    /// Empty without per-image data.
    std::string parameters_summary(Params params) const;

    struct Impl;

private:
    std::unique_ptr<Impl> p_impl;
};

/// The state names; "Unknonw" above KilledWorker.
std::string_view vectorization_state_to_str(Vectorization::State state) noexcept;
std::ostream& operator<<(std::ostream& out, Vectorization::State state);
std::ostream& operator<<(std::ostream& out, Vectorization::SourceSelection source);  // "Original", "Upscaled2x"

/// The frame loop's companion: advances the vectorization and tells what changed.
class VectorizationRunner
{
public:
    explicit VectorizationRunner(Vectorization& vectorization) noexcept;
    /// Looks at the state: changed = (state != last seen), advanced = (last seen < state).
    void refresh_state() noexcept;
    /// The vectorization's do_next_stage(), then refresh_state(); returns the step's result.
    bool do_next_stage();

    bool changed() const noexcept { return m_changed; }
    bool advanced() const noexcept { return m_advanced; }
    int last_state() const noexcept { return m_last_state; }

private:
    Vectorization& m_vectorization;
    int m_last_state = 0;
    bool m_changed = false;
    bool m_advanced = false;
};
