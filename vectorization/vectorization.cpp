#include "vectorization/vectorization.h"

#include "bitmap/filters.h"
#include "bitmap/io/image_loader.h"
#include "geometry/geom/curve_fitting.h"
#include "stdutils/color.h"
#include "stdutils/worker.h"
#include "vectorization/point_cloud.h"
#include "vectorization/source_preparation.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <future>
#include <iomanip>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

// Sections:
//   [1] Names, relay and runner
//   [2] Implementation data: image sets and the per-image Context
//   [3] Stage bodies (run on the worker)
//   [4] Loading
//   [5] State machine
//   [6] Setters
//   [7] Readers and summaries

using stdutils::io::Severity::ERR;
using stdutils::io::Severity::INFO;
using stdutils::io::Severity::WARN;

// ---------------------------------------------------------------------------------------------
// [1] Names, relay and runner
// ---------------------------------------------------------------------------------------------

std::string_view vectorization_state_to_str(Vectorization::State state) noexcept
{
    constexpr std::string_view names[] = {
        "Initial", "SourceImage", "UpscaledImagePending", "UpscaledImage", "ColorDistancePending", "ColorDistance",
        "ColorSegmentation", "PointCloudPending", "PointCloud", "MeshCrustAndSkeletonPending", "MeshCrustAndSkeleton",
        "CurveFittingPending", "CurveFitting", "VectorizationIsDone", "KilledWorker",
    };
    const auto idx = static_cast<unsigned>(state);
    return idx < std::size(names) ? names[idx] : "Unknonw";
}

std::ostream& operator<<(std::ostream& out, Vectorization::State state)
{
    return out << vectorization_state_to_str(state);
}

std::ostream& operator<<(std::ostream& out, Vectorization::SourceSelection source)
{
    return out << (source == Vectorization::SourceSelection::Original ? "Original" : "Upscaled2x");
}

std::ostream& operator<<(std::ostream& out, CurvesSelection curves)
{
    return out << (curves == CurvesSelection::All ? "All" : "Silhouette");
}

VectorizationErrHandler::VectorizationErrHandler(stdutils::io::LogFn log)
    : m_log(std::move(log))
    , m_relay([this](int code, std::string_view message) { (*this)(code, message); })
{}

void VectorizationErrHandler::operator()(int code, std::string_view message)
{
    if (code <= WARN) {
        m_last_error.assign(message);
        m_last_error_code = code;
        if (code <= ERR) { m_last_severe_error.assign(message); }
    }
    if (m_log) { m_log(code, message); }
}

void VectorizationErrHandler::clear()
{
    m_last_error.clear();
    m_last_error_code = INFO;
    m_last_severe_error.clear();
}

VectorizationRunner::VectorizationRunner(Vectorization& vectorization) noexcept
    : m_vectorization(vectorization)
    , m_last_state(static_cast<int>(vectorization.state()))
{}

void VectorizationRunner::refresh_state() noexcept
{
    const int state = static_cast<int>(m_vectorization.state());
    m_changed = state != m_last_state;
    m_advanced = m_last_state < state;
    m_last_state = state;
}

bool VectorizationRunner::do_next_stage()
{
    const bool result = m_vectorization.do_next_stage();
    refresh_state();
    return result;
}

// ---------------------------------------------------------------------------------------------
// [2] Implementation data
// ---------------------------------------------------------------------------------------------

namespace {

using RGBBundle = bitmap::ImageBundle<double, bitmap::RGBComponents>;
using State = Vectorization::State;
using SourceSelection = Vectorization::SourceSelection;

constexpr std::size_t nb_image_sets = 2;

int to_int(State s) { return static_cast<int>(s); }

double elapsed_ms(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

/// Diagonal of the image's world box (pixel edges -0.5 .. size - 0.5 through origin and scale).
double world_diagonal(const shapes::ImageCoordinates<double, unsigned int>& c)
{
    const double w = std::max(0.0, c.size.x) * std::abs(c.scale);
    const double h = std::max(0.0, c.size.y) * std::abs(c.scale);
    return std::sqrt(w * w + h * h);
}

/// Statistics of a nested set of paths: roots, elements and on-curve points.
CurveStats curve_stats(const Vectorization::BezierPaths& paths)
{
    CurveStats stats;
    paths.for_each_root([&stats](std::size_t) { stats.groups++; });
    stats.paths = static_cast<std::uint32_t>(paths.size());
    for (const auto& p : paths.elements) {
        stats.nodes += static_cast<std::int32_t>(p.control_points.size() / 3 + (p.closed ? 0 : 1));
    }
    return stats;
}

}  // namespace

struct Vectorization::Impl
{
    struct ImageSet
    {
        /// Colour, RGB and grayscale are filled and may be handed out. Written on the caller's
        /// thread only: set 0 when the image is loaded, set 1 once its stage has completed
        /// (copied from `built`), so readers never see a set that the worker is still filling.
        bool valid = false;
        /// Set by the upscale stage on the worker when it has filled set 1; read by the caller
        /// only while the worker is idle.
        bool built = false;
        ColorImageBundle color;
        ComponentBundle grayscale;
        ComponentBundle color_distance;
    };

    /// Everything computed from one loaded image. Stage parameters are copies of the user's
    /// choice taken when the stage that uses them starts.
    struct Context
    {
        Context(std::string name_, const stdutils::io::LogFn& log)
            : name(std::move(name_))
            , algos(geom::get_geometry_algos_for_curve_fitting(&log))
        {}

        std::string name;
        SourceSelection source = SourceSelection::Original;
        bool grayscale = false;
        std::array<float, 4> segmentation_color = {0.f, 0.f, 0.f, 1.f};
        float color_tolerance = 0.5f;
        bool inversion = false;
        double resolution_ratio = 1.0;
        bool enable_corners = false;
        bool simplify = false;
        bool keep_view_images = true;  ///< of the Vectorization when the image was loaded

        geom::SobelPreprocessingParams sobel_params;
        geom::BoundaryPointCloudParams point_cloud_params;
        geom::CurveFittingInitialParameters<double> curve_fitting_initial_params;
        geom::CurveFittingParameters<double> curve_fitting_params;
        geom::Algos<double, unsigned int> algos;

        std::array<ImageSet, nb_image_sets> image_sets;
        /// World units; of the set whose colour distance was last started. Written and read on
        /// the caller's thread only (the resolution setter reads it at any time).
        double image_diagonal = 1.0;
        /// The boundary samples and which side of the boundary each pixel lies on: made by the
        /// point cloud stage, read by the mesh stage, freed once it has run.
        shapes::PointCloud<shapes::Vect2d<double>> point_cloud;
        geom::LevelMask<double> face_mask;
        std::unique_ptr<geom::CurveFitting<double>> curve_fitting;
        BezierPaths curves_all;
        BezierPaths curves_silhouette;

        ImageSet& current_set() { return image_sets[static_cast<std::size_t>(source)]; }
    };

    explicit Impl(stdutils::io::LogFn log)
        : relay(std::move(log))
        , worker(std::make_unique<stdutils::async::Worker>("Jeb", &relay.log_fn()))
    {}

    static double curve_fitting_resolution_length(double diagonal, double ratio)
    {
        return std::clamp(0.004 * diagonal * ratio, 1.0, 100.0);
    }

    void log(int code, std::string_view message) const { relay.log_fn()(code, message); }
    void drop_context();
    /// The end of a load that threw: no Context, state Initial, the failure reported.
    void load_failed(const std::string& message) noexcept;
    /// Caller's thread, worker idle: hands out what the stages finished (the upscaled set).
    void publish_finished_stages() noexcept
    {
        if (context) { context->image_sets[1].valid = context->image_sets[1].built; }
    }
    /// Caller's thread, worker idle: starts the colour distance of the current set, after
    /// taking the diagonal of that set for the resolution length.
    void start_color_distance()
    {
        context->image_diagonal = world_diagonal(context->current_set().color.coordinates);
        run(&StageTimes::color_distance_ms, compute_color_distance);
        state = State::ColorDistancePending;
    }
    void finalize();
    void rewind_to(State target)
    {
        if (state != State::KilledWorker && to_int(state) > to_int(target)) { state = target; }
    }
    /// Hands a stage body to the worker; its wall time goes to `slot`.
    void run(double StageTimes::*slot, std::function<void(Context&)> body);

    static void compute_upscaled_image(Context& ctx);
    static void compute_color_distance(Context& ctx);
    static void compute_point_cloud(Context& ctx);
    void compute_mesh(Context& ctx) const;
    static void compute_curve_fitting(Context& ctx);

    VectorizationErrHandler relay;  // declared first: the worker logs through it
    std::unique_ptr<Context> context;
    std::unique_ptr<stdutils::async::Worker> worker;  // destroyed before the context
    State state = State::Initial;

    // The user's parameters
    SourceSelection source = SourceSelection::Original;
    bool grayscale = false;
    std::array<float, 4> segmentation_color = {0.f, 0.f, 0.f, 1.f};
    float color_tolerance = 0.5f;
    bool inversion = false;
    double resolution_ratio = 0.0;
    bool enable_corners = false;
    bool simplify = false;

    std::uint64_t max_image_pixels = 0;  ///< 0: no limit
    bool keep_view_images = true;
    std::array<CurveStats, 2> curve_stats{};
    CurveFittingMainParameters main_params;
    FailureReport failure;
    StageTimes times;

    // Completion of the job handed to the worker, for wait_for_worker().
    mutable std::mutex job_mutex;
    mutable std::condition_variable job_cv;
    bool job_done = true;
};

// ---------------------------------------------------------------------------------------------
// [3] Stage bodies
// ---------------------------------------------------------------------------------------------

void Vectorization::Impl::run(double StageTimes::*slot, std::function<void(Context&)> body)
{
    assert(context && worker && worker->is_ready());
    {
        std::lock_guard lock(job_mutex);
        job_done = false;
    }
    Context* ctx = context.get();
    worker->do_work([this, ctx, slot, body = std::move(body)] {
        // Signals completion even when the body throws (the worker logs the exception).
        struct Completion
        {
            Impl* impl;
            double StageTimes::*slot;
            std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
            ~Completion()
            {
                std::lock_guard lock(impl->job_mutex);
                impl->times.*slot = elapsed_ms(start);
                impl->job_done = true;
                impl->job_cv.notify_all();
            }
        } completion{this, slot};
        body(*ctx);
    });
}

/// Image set 1: the colour image and brightness of the RGB planes interpolated 2x. The planes
/// live only while the stage runs (the distance planes come straight from the loaded colour
/// image). Once per Context: later calls return at once. The set is handed out by the caller
/// once the stage has completed (see publish_finished_stages).
void Vectorization::Impl::compute_upscaled_image(Context& ctx)
{
    ImageSet& up = ctx.image_sets[1];
    if (up.built) { return; }
    if (!ctx.keep_view_images) {
        // Only the coordinates: the segmentation makes its rows from the loaded colour image.
        const auto& original = ctx.image_sets[0].color;
        up.color.coordinates = bitmap::upscale_2x_coordinates(original.coordinates);
        up.color.source_info = original.source_info;
        up.color.opaque = true;
        up.built = true;
        return;
    }
    const RGBBundle up_rgb = bitmap::upscale_2x(bitmap::bundle_to_rgb_components(ctx.image_sets[0].color));
    // The colour image and the brightness both read the RGB planes only: compute them side by side.
    const auto to_color = [&up_rgb] {
        return bitmap::bundle_map<double, bitmap::Image<bitmap::ColorPixel>, bitmap::RGBComponents>(
            up_rgb, [](const bitmap::RGBComponents& rgb) { return bitmap::conversion().to_color_image(rgb); },
            [](const auto& c) { return c; });
    };
    if (std::thread::hardware_concurrency() > 1) {
        auto color = std::async(std::launch::async, to_color);
        up.grayscale = bitmap::extract_brightness_component(up_rgb);
        up.color = color.get();
    } else {
        up.color = to_color();
        up.grayscale = bitmap::extract_brightness_component(up_rgb);
    }
    up.color.opaque = true;
    up.built = true;
}

/// The distance of every pixel of the current set to the segmentation colour: of the brightness
/// in grayscale mode (level = mean of the colour's red, green and blue), else the RGB distance;
/// made from the loaded colour image a few rows at a time (upscaled for set 1), without RGB
/// planes. Outside the image counts as far (background level 1).
void Vectorization::Impl::compute_color_distance(Context& ctx)
{
    if (!ctx.keep_view_images) { return; }  // the segmentation computes the distances as it goes
    ImageSet& set = ctx.current_set();
    set.color_distance = {};  // the former plane goes before the new one is made
    set.color_distance = bitmap::distance_from_color_image(ctx.image_sets[0].color, ctx.segmentation_color, ctx.grayscale,
                                                           ctx.source == SourceSelection::Upscaled2x);
}

/// Segmentation with the tolerance and inversion, then the boundary point cloud and the mask of
/// the segmented field that the mesh stage colours its faces from.
void Vectorization::Impl::compute_point_cloud(Context& ctx)
{
    ImageSet& set = ctx.current_set();
    ctx.sobel_params.mode = 0;
    ctx.sobel_params.invert = ctx.inversion;
    ctx.sobel_params.threshold = ctx.color_tolerance;
    ctx.point_cloud = {};  // the former cloud, mask and mesh go before the new ones are made
    ctx.face_mask = {};
    ctx.curve_fitting.reset();
    // The field is sampled as its rows are made, never held whole. Its level 0.5 separates the
    // colour from the rest: the mask at that level colours the mesh's faces.
    geom::FieldBoundary<double> boundary =
        ctx.keep_view_images ? geom::boundary_from_distance(set.color_distance, ctx.sobel_params, ctx.point_cloud_params)
                             : geom::boundary_from_color_image(ctx.image_sets[0].color, ctx.segmentation_color, ctx.grayscale,
                                                               ctx.source == SourceSelection::Upscaled2x, ctx.sobel_params, ctx.point_cloud_params);
    ctx.point_cloud = std::move(boundary.cloud);
    ctx.face_mask = std::move(boundary.mask);
}

/// Delaunay mesh, crust and skeleton, domains: built by the curve-fitting object's constructor,
/// which takes the mask over. The cloud goes once the mesh is built (the point cloud stage makes
/// both again whenever the mesh is).
void Vectorization::Impl::compute_mesh(Context& ctx) const
{
    ctx.curve_fitting.reset();  // the former mesh goes before the new one is made
    auto cf = std::make_unique<geom::CurveFitting<double>>(ctx.point_cloud, ctx.algos, std::move(ctx.face_mask), ctx.curve_fitting_initial_params,
                                                           &relay.log_fn());
    ctx.curve_fitting = std::move(cf);
    ctx.face_mask = {};
    ctx.point_cloud = {};
}

/// The Bézier fitting. Without a curve-fitting object (the mesh stage failed before making one)
/// the result is empty.
void Vectorization::Impl::compute_curve_fitting(Context& ctx)
{
    if (!ctx.curve_fitting) {
        ctx.curves_all.clear();
        return;
    }
    ctx.curves_all = ctx.curve_fitting->fit(ctx.curve_fitting_params, nullptr, nullptr);
}

// ---------------------------------------------------------------------------------------------
// [4] Loading
// ---------------------------------------------------------------------------------------------

Vectorization::Vectorization(stdutils::io::LogFn log)
    : p_impl(std::make_unique<Impl>(std::move(log)))
{}

Vectorization::~Vectorization()
{
    p_impl->worker.reset();  // joins the thread: no job may outlive the context
    p_impl->context.reset();
}

void Vectorization::Impl::drop_context()
{
    context.reset();
    curve_stats = {};
    main_params = {};
    times = {};
}

/// Image set 0 from the source colour image, and the image diagonal. On the caller's thread.
void Vectorization::Impl::finalize()
{
    ImageSet& set = context->image_sets[0];
    if (relay.log_fn()) {
        std::ostringstream msg;
        msg << "Loaded " << bitmap::io::format_to_str(set.color.source_info.format) << " image" << " with resolution "
            << set.color.image.width() << "x" << set.color.image.height() << " (is_gray:" << set.color.source_info.is_grayscale << ")";
        log(INFO, msg.str());
    }
    if (context->keep_view_images) { set.grayscale = bitmap::brightness_from_color_image(set.color); }
    set.valid = true;
    context->image_diagonal = world_diagonal(set.color.coordinates);
}

void Vectorization::Impl::load_failed(const std::string& message) noexcept
{
    context.reset();
    curve_stats = {};
    main_params = {};
    if (state != State::KilledWorker) { state = State::Initial; }
    // The log callback is the user's: it may throw again, and nothing may escape from here.
    try { failure = {message, 10}; } catch (...) { failure.code = 10; }
    try { log(ERR, message); } catch (...) {}
    try { log(WARN, "Failed to load the image file"); } catch (...) {}
}

namespace {

/// Runs a load; an exception (an allocation failure while preparing a large image, a throwing
/// log callback) becomes a failed load instead of reaching the caller.
template <typename Load>
const Vectorization::ColorImageBundle* load_catching(Vectorization::Impl& impl, Load&& load) noexcept
{
    try {
        return load();
    } catch (const std::exception& e) {
        impl.load_failed(std::string("Exception while loading the image: ") + e.what());
    } catch (...) {
        impl.load_failed("Exception while loading the image: unknown exception");
    }
    return nullptr;
}

using Impl = Vectorization::Impl;
using ColorImageBundle = Vectorization::ColorImageBundle;

const Vectorization::ColorImageBundle* load_file_into(Vectorization::Impl& impl, const std::filesystem::path& path,
                                                      const std::array<float, 4>& background_color)
{
    const auto start = std::chrono::steady_clock::now();
    impl.drop_context();
    impl.failure = {};
    impl.relay.clear();
    if (impl.state == State::KilledWorker) { return nullptr; }
    impl.state = State::Initial;
    impl.context = std::make_unique<Impl::Context>(path.filename().string(), impl.relay.log_fn());
    impl.context->keep_view_images = impl.keep_view_images;
    {
        std::ostringstream msg;
        msg << "Load bitmap from user selected file " << std::quoted(path.string());
        impl.log(INFO, msg.str());
    }
    ColorImageBundle& color = impl.context->image_sets[0].color;
    color = bitmap::io::loader::load<double>(path, impl.relay.log_fn(), bitmap::io::Format::Unknown,
                                             shapes::ImageCoordinatesPolicy::TopLeft);
    const std::uint64_t nb_pixels = std::uint64_t(color.image.width()) * color.image.height();
    if (impl.max_image_pixels != 0 && nb_pixels > impl.max_image_pixels) {
        impl.log(WARN, "Image too large: " + std::to_string(color.image.width()) + "x" + std::to_string(color.image.height()));
        color = ColorImageBundle{};
    }
    if (color.image.width() != 0 && color.image.height() != 0) {
        if (!color.opaque) {
            bitmap::blend_with_solid_color_background(color.image, bitmap::to_color_pixel(background_color));
            color.opaque = true;
        }
        impl.finalize();
        impl.state = State::SourceImage;
    } else {
        const std::string message = impl.relay.last_error().empty() ? "Failed to load the image file" : impl.relay.last_error();
        impl.failure = {message, 10};
        impl.log(WARN, "Failed to load the image file");
        impl.context.reset();
    }
    impl.times.load_ms = elapsed_ms(start);
    return impl.context ? &impl.context->image_sets[0].color : nullptr;
}

const Vectorization::ColorImageBundle* load_image_into(Vectorization::Impl& impl, Vectorization::ColorImageBundle&& bundle)
{
    const auto start = std::chrono::steady_clock::now();
    impl.drop_context();
    impl.failure = {};
    impl.relay.clear();
    if (impl.state == State::KilledWorker) { return nullptr; }
    impl.state = State::Initial;
    impl.context = std::make_unique<Impl::Context>(bundle.source_info.filename, impl.relay.log_fn());
    impl.context->keep_view_images = impl.keep_view_images;
    ColorImageBundle& color = impl.context->image_sets[0].color;
    color = std::move(bundle);
    if (color.image.width() != 0 && color.image.height() != 0) {
        impl.finalize();
        impl.state = State::SourceImage;
    } else {
        impl.log(WARN, "Empty image");
        impl.context.reset();
    }
    impl.times.load_ms = elapsed_ms(start);
    return impl.context ? &impl.context->image_sets[0].color : nullptr;
}

}  // namespace

const Vectorization::ColorImageBundle* Vectorization::load_file(const std::filesystem::path& path,
                                                                const std::array<float, 4>& background_color)
{
    return load_catching(*p_impl, [&] { return load_file_into(*p_impl, path, background_color); });
}

const Vectorization::ColorImageBundle* Vectorization::load_image(ColorImageBundle&& bundle)
{
    return load_catching(*p_impl, [&] { return load_image_into(*p_impl, std::move(bundle)); });
}

void Vectorization::reset_context()
{
    Impl& impl = *p_impl;
    impl.drop_context();
    if (impl.state != State::KilledWorker) { impl.state = State::Initial; }
    impl.relay.clear();
    impl.failure = {};
}

void Vectorization::set_max_image_pixels(std::uint64_t max_pixels) noexcept
{
    p_impl->max_image_pixels = max_pixels;
}

void Vectorization::set_keep_view_images(bool keep) noexcept
{
    p_impl->keep_view_images = keep;
}

void Vectorization::set_stage_done_notifier(std::function<void()> notify)
{
    if (p_impl->worker) { p_impl->worker->set_idle_notifier(std::move(notify)); }
}

void Vectorization::kill_worker()
{
    p_impl->worker.reset();
    p_impl->state = State::KilledWorker;
}

// ---------------------------------------------------------------------------------------------
// [5] State machine
// ---------------------------------------------------------------------------------------------

Vectorization::State Vectorization::state() const noexcept
{
    return p_impl->state;
}

bool Vectorization::do_next_stage()
{
    Impl& impl = *p_impl;
    if (!impl.worker) { return true; }  // KilledWorker
    if (!impl.worker->is_ready()) { return false; }
    impl.publish_finished_stages();
    Impl::Context* ctx = impl.context.get();
    switch (impl.state) {
        case State::SourceImage:
            ctx->source = impl.source;
            ctx->grayscale = impl.grayscale;
            ctx->segmentation_color = impl.segmentation_color;
            if (ctx->source == SourceSelection::Upscaled2x) {
                impl.run(&StageTimes::upscale_ms, Impl::compute_upscaled_image);
                impl.state = State::UpscaledImagePending;
            } else {
                impl.start_color_distance();
            }
            return false;
        case State::UpscaledImagePending: impl.state = State::UpscaledImage; return false;
        case State::UpscaledImage:
            impl.start_color_distance();
            return false;
        case State::ColorDistancePending: impl.state = State::ColorDistance; return false;
        case State::ColorDistance: impl.state = State::ColorSegmentation; return false;
        case State::ColorSegmentation:
            ctx->color_tolerance = impl.color_tolerance;
            ctx->inversion = impl.inversion;
            impl.run(&StageTimes::point_cloud_ms, Impl::compute_point_cloud);
            impl.state = State::PointCloudPending;
            return false;
        case State::PointCloudPending: impl.state = State::PointCloud; return false;
        case State::PointCloud:
            impl.run(&StageTimes::mesh_ms, [&impl](Impl::Context& c) { impl.compute_mesh(c); });
            impl.state = State::MeshCrustAndSkeletonPending;
            return false;
        case State::MeshCrustAndSkeletonPending: impl.state = State::MeshCrustAndSkeleton; return false;
        case State::MeshCrustAndSkeleton: {
            ctx->resolution_ratio = impl.resolution_ratio;
            ctx->enable_corners = impl.enable_corners;
            const double length = Impl::curve_fitting_resolution_length(ctx->image_diagonal, ctx->resolution_ratio);
            ctx->curve_fitting_params.resolution_length = length;
            ctx->curve_fitting_params.enable_corners = ctx->enable_corners;
            ctx->simplify = impl.simplify;
            geom::set_loose_merges(ctx->curve_fitting_params, ctx->simplify);
            impl.main_params = {length, ctx->image_diagonal, ctx->resolution_ratio, length / ctx->image_diagonal, ctx->enable_corners, ctx->simplify};
            impl.run(&StageTimes::fitting_ms, Impl::compute_curve_fitting);
            impl.state = State::CurveFittingPending;
            return false;
        }
        case State::CurveFittingPending: {
            const auto start = std::chrono::steady_clock::now();
            impl.curve_stats[0] = curve_stats(ctx->curves_all);
            ctx->curves_silhouette.clear();
            ctx->curves_all.for_each_root([ctx](std::size_t root) { ctx->curves_silhouette.emplace_back(ctx->curves_all.elements[root]); });
            impl.curve_stats[1] = curve_stats(ctx->curves_silhouette);
            impl.times.statistics_ms = elapsed_ms(start);
            impl.state = State::CurveFitting;
            return false;
        }
        case State::CurveFitting: impl.state = State::VectorizationIsDone; return true;
        default: return true;
    }
}

void Vectorization::wait_for_worker() const
{
    const Impl& impl = *p_impl;
    if (!impl.worker) { return; }
    {
        std::unique_lock lock(impl.job_mutex);
        impl.job_cv.wait(lock, [&impl] { return impl.job_done; });
    }
    // The job has returned; the worker turns Idle right after it takes its lock again.
    for (unsigned spin = 0; !impl.worker->is_ready(); spin++) {
        if (spin < 1000) { std::this_thread::yield(); }
        else { std::this_thread::sleep_for(std::chrono::microseconds(100)); }
    }
}

// ---------------------------------------------------------------------------------------------
// [6] Setters
// ---------------------------------------------------------------------------------------------

void Vectorization::set_source(SourceSelection source)
{
    if (static_cast<int>(source) < 0 || static_cast<int>(source) > 1) {
        throw std::out_of_range("Out of range SourceSelection(" + std::to_string(static_cast<int>(source)) + ")");
    }
    if (source != p_impl->source) { p_impl->rewind_to(State::SourceImage); }
    p_impl->source = source;
}

void Vectorization::set_grayscale_image(bool grayscale)
{
    if (grayscale != p_impl->grayscale) { p_impl->rewind_to(State::SourceImage); }
    p_impl->grayscale = grayscale;
}

void Vectorization::set_segmentation_color(const std::array<float, 4>& color)
{
    bool differs = false;
    for (std::size_t i = 0; i < 4; i++) { differs = differs || color[i] != p_impl->segmentation_color[i]; }  // NaN differs
    if (differs) { p_impl->rewind_to(State::SourceImage); }
    p_impl->segmentation_color = color;
}

void Vectorization::set_color_tolerance(float tolerance)
{
    if (tolerance != p_impl->color_tolerance) { p_impl->rewind_to(State::ColorDistance); }
    p_impl->color_tolerance = tolerance;
}

void Vectorization::set_segmentation_selection_inversion(bool invert)
{
    if (invert != p_impl->inversion) { p_impl->rewind_to(State::ColorDistance); }
    p_impl->inversion = invert;
}

void Vectorization::set_curve_fitting_resolution_ratio(double ratio)
{
    Impl& impl = *p_impl;
    if (impl.context) {
        const Impl::Context& ctx = *impl.context;
        const double length = Impl::curve_fitting_resolution_length(ctx.image_diagonal, ratio);
        if (length != ctx.curve_fitting_params.resolution_length) {
            impl.rewind_to(State::MeshCrustAndSkeleton);
            impl.main_params = {length, ctx.image_diagonal, ratio, length / ctx.image_diagonal, ctx.enable_corners, ctx.simplify};
        }
    }
    impl.resolution_ratio = ratio;
}

void Vectorization::set_curve_fitting_enable_corners(bool enable)
{
    if (enable != p_impl->enable_corners) { p_impl->rewind_to(State::MeshCrustAndSkeleton); }
    p_impl->enable_corners = enable;
}

void Vectorization::set_curve_fitting_simplify(bool simplify)
{
    if (simplify != p_impl->simplify) { p_impl->rewind_to(State::MeshCrustAndSkeleton); }
    p_impl->simplify = simplify;
}

// ---------------------------------------------------------------------------------------------
// [7] Readers and summaries
// ---------------------------------------------------------------------------------------------

namespace {

std::size_t selection_index(SourceSelection s) { return static_cast<std::size_t>(static_cast<int>(s)); }

}  // namespace

const Vectorization::ColorImageBundle* Vectorization::get_color_image(SourceSelection selection) const
{
    const auto i = selection_index(selection);
    if (!p_impl->context || i >= nb_image_sets) { return nullptr; }
    const auto& set = p_impl->context->image_sets[i];
    return set.valid ? &set.color : nullptr;
}

const Vectorization::ComponentBundle* Vectorization::get_grayscale_component(SourceSelection selection) const
{
    const auto i = selection_index(selection);
    if (!p_impl->context || i >= nb_image_sets) { return nullptr; }
    const auto& set = p_impl->context->image_sets[i];
    return set.valid ? &set.grayscale : nullptr;
}

const Vectorization::ComponentBundle* Vectorization::get_color_distance_component(SourceSelection selection) const
{
    const auto i = selection_index(selection);
    if (!p_impl->context || i >= nb_image_sets) { return nullptr; }
    const auto& set = p_impl->context->image_sets[i];
    return (to_int(p_impl->state) > to_int(State::ColorDistancePending) && set.valid) ? &set.color_distance : nullptr;
}

const Vectorization::ColorImageBundle* Vectorization::get_current_color_image_or(SourceSelection fallback) const
{
    if (const auto* current = get_color_image(p_impl->source)) { return current; }
    return get_color_image(fallback);
}

const Vectorization::ComponentBundle* Vectorization::get_current_grayscale_component_or(SourceSelection fallback) const
{
    if (const auto* current = get_grayscale_component(p_impl->source)) { return current; }
    return get_grayscale_component(fallback);
}

const Vectorization::BezierPaths* Vectorization::cubic_bezier_paths(CurvesSelection curves) const
{
    if (!p_impl->context || to_int(p_impl->state) < to_int(State::CurveFitting)) { return nullptr; }
    switch (curves) {
        case CurvesSelection::All: return &p_impl->context->curves_all;
        case CurvesSelection::Silhouette: return &p_impl->context->curves_silhouette;
    }
    return nullptr;
}

CurveStats Vectorization::get_info(CurvesSelection curves) const
{
    const auto i = static_cast<std::size_t>(curves);
    return i < p_impl->curve_stats.size() ? p_impl->curve_stats[i] : CurveStats{};
}

const bitmap::SourceImageInfo* Vectorization::get_source_image_info() const
{
    return p_impl->context ? &p_impl->context->image_sets[0].color.source_info : nullptr;
}

const Vectorization::CurveFittingMainParameters& Vectorization::read_curve_fitting_latest_main_parameters() const noexcept
{
    return p_impl->main_params;
}

const FailureReport& Vectorization::what() const noexcept
{
    return p_impl->failure;
}

const VectorizationErrHandler& Vectorization::err_handler() const noexcept
{
    return p_impl->relay;
}

Vectorization::StageTimes Vectorization::stage_times() const
{
    std::lock_guard lock(p_impl->job_mutex);  // a running stage writes its time when it ends
    return p_impl->times;
}

std::string Vectorization::info_summary(CurvesSelection curves) const
{
    const CurveStats stats = get_info(curves);
    std::ostringstream out;
    out << "curves:" << curves << "; groups:" << stats.groups << "; paths:" << stats.paths << "; nodes:" << stats.nodes;
    return out.str();
}

std::string Vectorization::parameters_summary(Params params) const
{
    const Impl::Context* ctx = p_impl->context.get();
    if (!ctx) { return {}; }
    std::ostringstream out;
    switch (params) {
        case Params::ImageInfo: {
            const auto& color = ctx->image_sets[0].color;
            out << "name: " << ctx->name << "; format:" << bitmap::io::format_to_str(color.source_info.format)
                << "; size:" << color.image.width() << "x" << color.image.height();
            break;
        }
        case Params::Segmentation:
            out << "src: " << ctx->source << "; gray:" << ctx->grayscale << "; inv:" << ctx->inversion
                << "; rbg:" << stdutils::RGBAColor(ctx->segmentation_color).code(false) << "; tol:" << ctx->color_tolerance;
            break;
        case Params::Fitting: {
            const double length = ctx->curve_fitting_params.resolution_length;
            out << "l_ratio:" << length / ctx->image_diagonal << "; length:" << length << "; corners:" << ctx->enable_corners;
            break;
        }
    }
    return out.str();
}
