/*
 * Traces every palette colour of one image through a chain of stages (palette, labels, planar map,
 * arc fitting), each handed as a job to a background worker. ColorTracing keeps its state in a
 * pimpl Impl: the user's parameters, a State machine, and a Context holding what each stage
 * produced. The owner thread calls do_next_stage() repeatedly. A call either starts the next
 * stage's job and moves to its pending state, or, once the worker is idle, moves to the next state
 * (or back one on a cancel). Setters rewind the state to the first stage their value feeds,
 * readers return a stage's result only once the state is past it, and layers() builds SVG colour
 * layers on demand from the fitted arcs through layer_sets() and loop_path().
 */
#include "vectorization/color_tracing.h"

#include "bitmap/io/file_format.h"
#include "bitmap/io/image_loader.h"
#include "geometry/geom/curve_fitting.h"
#include "stdutils/worker.h"
#include "vectorization/label_boundary.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <sstream>
#include <thread>

namespace vectorization {

// ---------------------------------------------------------------------------------------------
// Layers
// ---------------------------------------------------------------------------------------------

shapes::CubicBezierPath<shapes::Vect2d<double>> loop_path(const ColorTracing::ArcPaths& arcs, const std::vector<geom::ArcUse>& loop)
{
    shapes::CubicBezierPath<shapes::Vect2d<double>> out;
    auto& points = out.control_points;
    std::vector<shapes::Vect2d<double>> arc;
    for (const auto& use : loop) {
        const auto& path = arcs[use.arc];
        // An arc with fewer than 3 control points has no usable curve, and one such arc empties
        // the whole loop's path.
        if (path.control_points.size() < 3) { return {}; }
        arc.assign(path.control_points.begin(), path.control_points.end());
        // Repeating the first point closes the arc's own loop, so its appended points end where
        // they began.
        if (path.closed) { arc.push_back(arc.front()); }
        // Reversing the whole control point list reverses every cubic segment too, since each
        // segment's four points are symmetric under reversal.
        if (use.reversed) { std::reverse(arc.begin(), arc.end()); }
        // Consecutive arcs meet at a junction: the first point of the next is the last of this.
        points.insert(points.end(), points.empty() ? arc.begin() : arc.begin() + 1, arc.end());
    }
    // With fewer than 4 points there is no full segment. Example: two open arcs of 4 points each
    // give 4 + 3 = 7 points, and popping the repeated start leaves 6, two closed segments.
    if (points.size() < 4) { return {}; }
    points.pop_back();  // the loop's end is its start
    out.closed = true;
    return out;
}

std::vector<LayerSet> layer_sets(const geom::PlanarMap& map, std::size_t nb_colors, Layering layering)
{
    // Total area per colour; the drawing order puts the larger first.
    std::vector<double> area(nb_colors, 0.0);
    // Regions whose label is outside the palette (such as the transparent label) add to no colour.
    for (const auto& r : map.regions) {
        if (r.label < nb_colors) { area[r.label] += r.area; }
    }
    std::vector<Label> order;
    for (std::size_t c = 0; c < nb_colors; c++) {
        // Colours with no area get no layer.
        if (area[c] > 0.0) { order.push_back(static_cast<Label>(c)); }
    }
    // order was built in increasing label, so the stable sort leaves the lower label first among
    // colours of equal area.
    std::stable_sort(order.begin(), order.end(), [&area](Label a, Label b) { return area[a] > area[b]; });
    std::vector<std::size_t> rank(nb_colors, 0);
    // rank[c] is c's drawing position; a higher rank is drawn later, on top.
    for (std::size_t k = 0; k < order.size(); k++) { rank[order[k]] = k; }

    // Stacked: which regions touch which, across an arc or at a junction (the ends of the open
    // arcs: every region around a junction vertex touches every other there).
    std::vector<std::vector<unsigned>> touching(layering == Layering::Stacked ? map.regions.size() : 0);
    if (layering == Layering::Stacked) {
        std::vector<std::pair<unsigned, unsigned>> at_junction;
        for (std::size_t a = 0; a < map.arcs.size(); a++) {
            // Each arc separates its left and right region; duplicates from several shared arcs
            // are removed below.
            touching[map.arcs[a].left].push_back(map.arcs[a].right);
            touching[map.arcs[a].right].push_back(map.arcs[a].left);
            const auto& path = map.arc_path(a);
            // A closed arc has no end vertex, so it adds no junction contacts.
            if (path.closed || path.elts.empty()) { continue; }
            for (const unsigned v : {path.first_vertex(), path.last_vertex()}) {
                at_junction.emplace_back(v, map.arcs[a].left);
                at_junction.emplace_back(v, map.arcs[a].right);
            }
        }
        std::sort(at_junction.begin(), at_junction.end());
        // Sorting by (vertex, region) and removing duplicates leaves each region at most once per
        // vertex, with equal vertices adjacent.
        at_junction.erase(std::unique(at_junction.begin(), at_junction.end()), at_junction.end());
        // Each group of equal vertices becomes all pairs: three regions around vertex v give each
        // region two entries.
        for (std::size_t i = 0, j = 0; i < at_junction.size(); i = j) {
            // Advances j to the first entry of the next vertex, which is where the outer loop
            // resumes.
            for (j = i; j < at_junction.size() && at_junction[j].first == at_junction[i].first; j++) {}
            for (std::size_t m = i; m < j; m++) {
                for (std::size_t n = i; n < j; n++) {
                    if (m != n) { touching[at_junction[m].second].push_back(at_junction[n].second); }
                }
            }
        }
        for (auto& list : touching) {
            std::sort(list.begin(), list.end());
            list.erase(std::unique(list.begin(), list.end()), list.end());
        }
    }

    std::vector<LayerSet> sets;
    std::vector<unsigned> queue;
    for (std::size_t k = 0; k < order.size(); k++) {
        LayerSet set{order[k], std::vector<char>(map.regions.size(), 0)};
        queue.clear();
        for (std::size_t r = 0; r < map.regions.size(); r++) {
            // The colour's own regions are marked and seed the flood below.
            set.regions[r] = map.regions[r].label == set.label;
            if (set.regions[r]) { queue.push_back(static_cast<unsigned>(r)); }
        }
        if (layering == Layering::Stacked) {
            // Under everything drawn above that can be reached from this colour's regions through
            // regions drawn above: the colours above it that touch it, and what they touch in
            // turn. Touching alone is not enough: where a thin region of a third colour, drawn
            // above both, separates this colour from a colour above it, this shape would stop at
            // one side of the thin region and the upper colour's at the other, two anti-aliased
            // edges a fraction of a pixel apart that leave the background showing between them.
            // With the whole reachable set, every boundary and junction point lies inside the
            // shape of the lowest colour around it, and the lowest layers become simple outlines.
            const auto above = [&](unsigned r) {
                const Label l = map.regions[r].label;
                // Labels outside the palette are never above, so the flood never crosses
                // transparent regions.
                return l < nb_colors && rank[l] > k;
            };
            // Depth-first flood. A region is marked before it is pushed, so each is queued at most
            // once.
            while (!queue.empty()) {
                const unsigned r = queue.back();
                queue.pop_back();
                for (const unsigned n : touching[r]) {
                    if (!set.regions[n] && above(n)) {
                        set.regions[n] = 1;
                        queue.push_back(n);
                    }
                }
            }
        }
        sets.push_back(std::move(set));
    }
    return sets;
}

// ---------------------------------------------------------------------------------------------
// Implementation data
// ---------------------------------------------------------------------------------------------

namespace {

using Clock = std::chrono::steady_clock;
using State = ColorTracing::State;

double elapsed_ms(Clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// States compare by number: pending states are the even values 2 to 8, and each one's finished
// state is one higher.
int to_int(State s) { return static_cast<int>(s); }

}  // namespace

struct ColorTracing::Impl
{
    /// Everything computed from one loaded image, with the parameters its stages ran with.
    struct Context
    {
        ColorImageBundle source;
        // Stays 1.0 until loaded() computes the real diagonal.
        double image_diagonal = 1.0;
        Palette palette;
        LabelImage labels;
        std::size_t speckles_merged = 0;
        std::size_t nb_points = 0;
        geom::PlanarMap map;
        ArcPaths arcs;
        double resolution_length = 1.0;
        // Set by the job itself on a stdutils::Cancelled exception and cleared at the start of
        // each job.
        bool cancelled = false;  ///< the last stage stopped on a cancellation
    };

    // relay is declared and built before worker, which receives its address.
    explicit Impl(stdutils::io::LogFn log_fn)
        : log(std::move(log_fn))
        , relay([this](int code, std::string_view message) {
            // Messages with a code at or below ERR are kept for last_severe_error(), and all of
            // them are forwarded.
            if (code <= stdutils::io::Severity::ERR) { last_severe_error.assign(message); }
            if (log) { log(code, message); }
        })
        , worker(std::make_unique<stdutils::async::Worker>("Ivy", &relay))
    {}

    /// Hands a stage body to the worker; its time goes to `slot`. A cancellation is not an
    /// error: the body's results are dropped and the context remembers it.
    void run(double StageTimes::*slot, std::function<void(Context&)> body)
    {
        {
            std::lock_guard lock(job_mutex);
            // Cleared under the mutex before the job is queued, so wait_for_worker() cannot see
            // the previous job's completion.
            job_done = false;
        }
        // Resets the fraction and any pending cancel request left by the previous stage.
        progress.reset();
        // The job keeps a raw pointer, so the context must outlive the worker; the destructor
        // resets the worker first.
        Context* c = ctx.get();
        worker->do_work([this, c, slot, body = std::move(body)] {
            // Its destructor runs on every exit of the job, including exceptions other than
            // Cancelled. So the time is recorded and waiters are woken either way.
            struct Completion
            {
                Impl* impl;
                double StageTimes::*slot;
                Clock::time_point start = Clock::now();
                ~Completion()
                {
                    std::lock_guard lock(impl->job_mutex);
                    impl->times.*slot = elapsed_ms(start);
                    impl->job_done = true;
                    impl->job_cv.notify_all();
                }
            } completion{this, slot};
            c->cancelled = false;
            try {
                // Stage bodies assign into the context only after computing, so a cancellation
                // leaves the previous results in place.
                body(*c);
            } catch (const stdutils::Cancelled&) {
                c->cancelled = true;
            }
        });
    }
    /// Moves the state back to `target` when it is later; a stage running at or after the
    /// target is obsolete and asked to stop.
    void rewind_to(State target)
    {
        // Any call clears halted, so a changed setting also resumes after cancel().
        halted = false;
        // Example: state Labels (5) and target Palette (3) gives Palette. If LabelsPending (4) is
        // running, 4 >= 3 asks it to stop.
        if (state == State::KilledWorker || to_int(state) <= to_int(target)) { return; }
        if (worker && !worker->is_ready() && to_int(running) >= to_int(target)) { progress.request_cancel(); }
        state = target;
    }
    /// After a pending state: back to the state before it when the stage was cancelled.
    bool finish_pending(State pending)
    {
        if (ctx->cancelled) {
            // Example: a cancelled LabelsPending (4) returns to Palette (3) and halts, so
            // do_next_stage() does not restart the stage.
            state = static_cast<State>(to_int(pending) - 1);
            halted = true;
            return false;
        }
        // A finished stage: LabelsPending (4) becomes Labels (5).
        state = static_cast<State>(to_int(pending) + 1);
        return true;
    }

    const ColorImageBundle* loaded(ColorImageBundle&& bundle, Clock::time_point start);

    stdutils::io::LogFn log;
    stdutils::io::LogFn relay;
    std::string last_severe_error;
    std::string load_error;
    std::unique_ptr<Context> ctx;
    // Declared after ctx, so it is destroyed before it by default as well.
    std::unique_ptr<stdutils::async::Worker> worker;  // destroyed before the context
    State state = State::Initial;
    // Read by rewind_to() to decide whether the job in flight is made obsolete.
    State running = State::Initial;  ///< the pending state of the job handed to the worker
    // While set, do_next_stage() records a finishing stage but starts none.
    bool halted = false;
    stdutils::StageProgress progress;

    // The user's parameters
    int max_colors = 16;
    Palette given_palette;
    Quantizer quantizer = Quantizer::LibImageQuant;
    bool upscale = false;
    std::size_t speckle = 16;
    double min_width = 2.0;
    double resolution_ratio = 1.0;
    bool enable_corners = false;
    bool simplify = false;
    // 0 means no limit.
    std::uint64_t max_image_pixels = 0;

    StageTimes times;
    // Guards times and job_done, which the worker's Completion writes.
    mutable std::mutex job_mutex;
    mutable std::condition_variable job_cv;
    bool job_done = true;
};

// ---------------------------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------------------------

ColorTracing::ColorTracing(stdutils::io::LogFn log)
    : p_impl(std::make_unique<Impl>(std::move(log)))
{}

ColorTracing::~ColorTracing()
{
    // Explicit order: the worker before the context its job points to.
    p_impl->worker.reset();
    p_impl->ctx.reset();
}

const ColorTracing::ColorImageBundle* ColorTracing::Impl::loaded(ColorImageBundle&& bundle, Clock::time_point start)
{
    // The old context and times are dropped even when the new image is rejected.
    ctx.reset();
    times = {};
    // KilledWorker is terminal: no context is created without a worker.
    if (state == State::KilledWorker) { return nullptr; }
    state = State::Initial;
    // A 64-bit product, so large widths times heights do not overflow before the limit check.
    const std::uint64_t nb_pixels = std::uint64_t(bundle.image.width()) * bundle.image.height();
    if (nb_pixels == 0) {
        // Keeps the loader's last warning as the reason when there is one.
        if (load_error.empty()) { load_error = "Failed to load the image file"; }
        return nullptr;
    }
    if (max_image_pixels != 0 && nb_pixels > max_image_pixels) {
        load_error = "Image too large: " + std::to_string(bundle.image.width()) + "x" + std::to_string(bundle.image.height());
        return nullptr;
    }
    ctx = std::make_unique<Context>();
    ctx->source = std::move(bundle);
    const auto& c = ctx->source.coordinates;
    // The diagonal in image coordinates, with negative sizes treated as 0. Example: 300x400 at
    // scale 1 gives 500.
    ctx->image_diagonal = std::hypot(std::max(0.0, c.size.x) * std::abs(c.scale), std::max(0.0, c.size.y) * std::abs(c.scale));
    state = State::SourceImage;
    halted = false;
    times.load_ms = elapsed_ms(start);
    return &ctx->source;
}

const ColorTracing::ColorImageBundle* ColorTracing::load_file(const std::filesystem::path& path)
{
    Impl& impl = *p_impl;
    const auto start = Clock::now();
    impl.load_error.clear();
    impl.last_severe_error.clear();
    try {
        std::string last;
        // Records the last message at WARN or more severe while still forwarding everything to the
        // user's log.
        const stdutils::io::LogFn capture = [&impl, &last](int code, std::string_view message) {
            if (code <= stdutils::io::Severity::WARN) { last.assign(message); }
            if (impl.log) { impl.log(code, message); }
        };
        auto bundle = bitmap::io::loader::load<double>(path, capture, bitmap::io::Format::Unknown, shapes::ImageCoordinatesPolicy::TopLeft);
        // Set before loaded() so a zero-size image reports the loader's message; it is cleared
        // again on success.
        impl.load_error = last;
        const auto* source = impl.loaded(std::move(bundle), start);
        if (source) { impl.load_error.clear(); }
        return source;
    } catch (const std::exception& e) {
        impl.ctx.reset();
        // A throw leaves no image, but keeps KilledWorker if the worker is gone.
        impl.state = impl.state == State::KilledWorker ? State::KilledWorker : State::Initial;
        impl.load_error = std::string("Exception while loading the image: ") + e.what();
        return nullptr;
    }
}

const ColorTracing::ColorImageBundle* ColorTracing::load_image(ColorImageBundle&& bundle)
{
    p_impl->load_error.clear();
    p_impl->last_severe_error.clear();
    return p_impl->loaded(std::move(bundle), Clock::now());
}

void ColorTracing::reset_context()
{
    // Stops and waits first so no job is writing into the context being dropped.
    cancel();
    wait_for_worker();
    Impl& impl = *p_impl;
    impl.ctx.reset();
    impl.times = {};
    // cancel() set halted, and a fresh start should not stay halted.
    impl.halted = false;
    impl.load_error.clear();
    if (impl.state != State::KilledWorker) { impl.state = State::Initial; }
}

const std::string& ColorTracing::load_error() const noexcept { return p_impl->load_error; }
void ColorTracing::set_max_image_pixels(std::uint64_t max_pixels) noexcept { p_impl->max_image_pixels = max_pixels; }

void ColorTracing::set_stage_done_notifier(std::function<void()> notify)
{
    // Without a worker there is nothing to notify from.
    if (p_impl->worker) { p_impl->worker->set_idle_notifier(std::move(notify)); }
}

void ColorTracing::kill_worker()
{
    // Asks the running stage to stop before the worker is destroyed. From then on the state stays
    // KilledWorker through loads, resets and setters.
    p_impl->progress.request_cancel();
    p_impl->worker.reset();
    p_impl->state = State::KilledWorker;
}

// ---------------------------------------------------------------------------------------------
// Stages
// ---------------------------------------------------------------------------------------------

ColorTracing::State ColorTracing::state() const noexcept { return p_impl->state; }

// Example sequence: SourceImage starts the palette job and becomes PalettePending (false). A later
// call, once the worker is ready, gives Palette, then the next call starts the labels, and so on.
bool ColorTracing::do_next_stage()
{
    Impl& impl = *p_impl;
    if (!impl.worker) { return true; }
    // A stage is still running: nothing to do yet, but not finished.
    if (!impl.worker->is_ready()) { return false; }
    // A finished stage is recorded even when halted; no new stage starts then.
    const int s = to_int(impl.state);
    // When halted, only a pending state (even, 2..8) is still recorded; otherwise the caller is
    // told to stop.
    if (impl.halted && !(s >= to_int(State::PalettePending) && s <= to_int(State::ArcFittingPending) && s % 2 == 0)) { return true; }
    Impl::Context* ctx = impl.ctx.get();
    stdutils::StageProgress* progress = &impl.progress;
    const auto start = [&impl](State pending, double StageTimes::*slot, std::function<void(Impl::Context&)> body) {
        impl.running = pending;
        impl.run(slot, std::move(body));
        // The state becomes pending only after the job is queued; running is set first so
        // rewind_to() sees it.
        impl.state = pending;
    };
    switch (impl.state) {
        case State::SourceImage: {
            // Parameters are copied into the job by value, so later setters on the owner thread do
            // not race the worker.
            const Palette given = impl.given_palette;
            const int max_colors = impl.max_colors;
            const Quantizer quantizer = impl.quantizer;
            start(State::PalettePending, &StageTimes::palette_ms, [=](Impl::Context& c) {
                Palette palette = given.empty() ? quantize(c.source.image, max_colors, quantizer, progress) : given;
                c.palette = std::move(palette);
            });
            return false;
        }
        // Returns false so the caller continues, or true when the stage was cancelled.
        case State::PalettePending: impl.finish_pending(State::PalettePending); return impl.halted;
        case State::Palette: {
            const bool upscale = impl.upscale;
            const std::size_t speckle = impl.speckle;
            const double min_width = impl.min_width;
            start(State::LabelsPending, &StageTimes::labels_ms, [=](Impl::Context& c) {
                LabelImage labels = label_pixels(c.source, c.palette, upscale, progress);
                const std::size_t merged = merge_speckles(labels, speckle, min_width, progress);
                c.labels = std::move(labels);
                c.speckles_merged = merged;
            });
            return false;
        }
        case State::LabelsPending: impl.finish_pending(State::LabelsPending); return impl.halted;
        case State::Labels:
            // impl is captured for its relay, which the Delaunay implementation logs through.
            start(State::PlanarMapPending, &StageTimes::planar_map_ms, [progress, &impl](Impl::Context& c) {
                // The fraction runs twice: over the sampling, then over the map.
                LabelBoundary boundary = label_boundary(c.labels, geom::BoundaryPointCloudParams{}, progress);
                const auto dt = delaunay::get_hardcoded_ref_impl<double, unsigned>(&impl.relay);
                const auto face_labels = [&boundary](const geom::PlanarMap::Mesh& mesh, std::vector<Label>& labels) {
                    label_faces(mesh, boundary.smoothed, labels);
                };
                geom::PlanarMap map = geom::build_planar_map(boundary.cloud, *dt, face_labels, transparent_label, geom::PlanarMapOptions{}, progress);
                c.nb_points = boundary.cloud.points.size();
                c.map = std::move(map);
            });
            return false;
        case State::PlanarMapPending: impl.finish_pending(State::PlanarMapPending); return impl.halted;
        case State::PlanarMap: {
            // Example: diagonal 500 and ratio 1 give 2. A diagonal of 100 gives 0.4, clamped to 1,
            // and 50000 gives 200, clamped to 100.
            const double length = std::clamp(0.004 * ctx->image_diagonal * impl.resolution_ratio, 1.0, 100.0);
            const bool corners = impl.enable_corners;
            const bool simplify = impl.simplify;
            start(State::ArcFittingPending, &StageTimes::fitting_ms, [=](Impl::Context& c) {
                geom::CurveFittingParameters<double> params;
                params.resolution_length = length;
                params.enable_corners = corners;
                geom::set_loose_merges(params, simplify);
                geom::CurveSetFitOptions options;
                options.fit_open_curves = true;
                options.keep_positions = true;
                options.progress = progress;
                auto fitted = geom::fit_curve_set<double>(c.map.mcd, params, nullptr, nullptr, options);
                c.arcs = std::move(fitted.elements);
                // Stored with the results, so resolution_length() reports the value that actually
                // ran.
                c.resolution_length = length;
            });
            return false;
        }
        case State::ArcFittingPending: impl.finish_pending(State::ArcFittingPending); return impl.halted;
        // The last step runs no job and moves directly to Done.
        case State::ArcFitting: impl.state = State::Done; return true;
        // Initial, Done and KilledWorker have nothing to start.
        default: return true;
    }
}

void ColorTracing::wait_for_worker() const
{
    const Impl& impl = *p_impl;
    if (!impl.worker) { return; }
    {
        std::unique_lock lock(impl.job_mutex);
        // job_done is set by the Completion inside the job.
        impl.job_cv.wait(lock, [&impl] { return impl.job_done; });
    }
    // The worker may still report busy just after the Completion has run: yield for the first 1000
    // checks, then sleep 100 µs per check.
    for (unsigned spin = 0; !impl.worker->is_ready(); spin++) {
        if (spin < 1000) { std::this_thread::yield(); }
        else { std::this_thread::sleep_for(std::chrono::microseconds(100)); }
    }
}

void ColorTracing::cancel()
{
    Impl& impl = *p_impl;
    // Set even when no stage runs, which stops do_next_stage() from starting one.
    impl.halted = true;
    if (impl.worker && !impl.worker->is_ready()) { impl.progress.request_cancel(); }
}

void ColorTracing::resume() noexcept { p_impl->halted = false; }

ColorTracing::Progress ColorTracing::progress() const noexcept
{
    const Impl& impl = *p_impl;
    const int s = to_int(impl.state);
    // The same pending test as do_next_stage(): even states 2..8.
    const bool pending = s >= to_int(State::PalettePending) && s <= to_int(State::ArcFittingPending) && s % 2 == 0;
    // Outside a stage: 1 from ArcFitting upwards by number, 0 before.
    return {impl.state, pending ? impl.progress.fraction() : (s >= to_int(State::ArcFitting) ? 1.f : 0.f)};
}

// ---------------------------------------------------------------------------------------------
// Setters
// ---------------------------------------------------------------------------------------------

void ColorTracing::set_max_colors(int max_colors)
{
    // The clamped value is compared and stored, so 1 and 2 count as the same setting.
    max_colors = std::clamp(max_colors, 2, max_palette_colors);
    // With a palette given, the count is not used, so only the stored value changes.
    if (max_colors != p_impl->max_colors && p_impl->given_palette.empty()) { p_impl->rewind_to(State::SourceImage); }
    p_impl->max_colors = max_colors;
}

void ColorTracing::set_palette(const Palette& palette)
{
    if (palette != p_impl->given_palette) { p_impl->rewind_to(State::SourceImage); }
    p_impl->given_palette = palette;
}

void ColorTracing::set_quantizer(Quantizer quantizer)
{
    if (quantizer != p_impl->quantizer && p_impl->given_palette.empty()) { p_impl->rewind_to(State::SourceImage); }
    p_impl->quantizer = quantizer;
}

void ColorTracing::set_upscale(bool upscale)
{
    // Upscaling feeds label_pixels(), so the labels are redone.
    if (upscale != p_impl->upscale) { p_impl->rewind_to(State::Palette); }
    p_impl->upscale = upscale;
}

void ColorTracing::set_speckle(std::size_t min_area)
{
    if (min_area != p_impl->speckle) { p_impl->rewind_to(State::Palette); }
    p_impl->speckle = min_area;
}

void ColorTracing::set_min_width(double min_width)
{
    if (min_width != p_impl->min_width) { p_impl->rewind_to(State::Palette); }
    p_impl->min_width = min_width;
}

void ColorTracing::set_resolution_ratio(double ratio)
{
    Impl& impl = *p_impl;
    // Without an image the ratio is only stored.
    if (impl.ctx) {
        const double length = std::clamp(0.004 * impl.ctx->image_diagonal * ratio, 1.0, 100.0);
        const double current = std::clamp(0.004 * impl.ctx->image_diagonal * impl.resolution_ratio, 1.0, 100.0);
        // Only a change in the clamped length rewinds. Example: with diagonal 100, ratios 1 and 2
        // give 0.4 and 0.8, both clamped to 1, so nothing is redone.
        if (length != current) { impl.rewind_to(State::PlanarMap); }
    }
    impl.resolution_ratio = ratio;
}

void ColorTracing::set_enable_corners(bool enable)
{
    if (enable != p_impl->enable_corners) { p_impl->rewind_to(State::PlanarMap); }
    p_impl->enable_corners = enable;
}

void ColorTracing::set_simplify(bool simplify)
{
    if (simplify != p_impl->simplify) { p_impl->rewind_to(State::PlanarMap); }
    p_impl->simplify = simplify;
}

// ---------------------------------------------------------------------------------------------
// Readers
// ---------------------------------------------------------------------------------------------

namespace {
// KilledWorker is numerically past every stage, but its results are not exposed.
bool past(State state, State stage) { return to_int(state) >= to_int(stage) && state != State::KilledWorker; }
}  // namespace

const ColorTracing::ColorImageBundle* ColorTracing::source() const
{
    return p_impl->ctx ? &p_impl->ctx->source : nullptr;
}

const Palette* ColorTracing::palette() const
{
    return p_impl->ctx && past(p_impl->state, State::Palette) ? &p_impl->ctx->palette : nullptr;
}

const LabelImage* ColorTracing::labels() const
{
    return p_impl->ctx && past(p_impl->state, State::Labels) ? &p_impl->ctx->labels : nullptr;
}

const geom::PlanarMap* ColorTracing::planar_map() const
{
    return p_impl->ctx && past(p_impl->state, State::PlanarMap) ? &p_impl->ctx->map : nullptr;
}

const ColorTracing::ArcPaths* ColorTracing::arc_paths() const
{
    return p_impl->ctx && past(p_impl->state, State::ArcFitting) ? &p_impl->ctx->arcs : nullptr;
}

std::vector<SaveSVG::ColorLayer> ColorTracing::layers(Layering layering) const
{
    std::vector<SaveSVG::ColorLayer> layers;
    const ArcPaths* arcs = arc_paths();
    if (!arcs) { return layers; }
    const auto& c = *p_impl->ctx;
    // The palette size bounds which labels are colours.
    for (const LayerSet& set : layer_sets(c.map, c.palette.size(), layering)) {
        SaveSVG::ColorLayer layer;
        layer.color = c.palette[set.label];
        layer.palette_index = set.label;
        // One closed path per boundary loop of the layer's region set.
        for (const auto& loop : geom::boundary_loops(c.map, set.regions)) {
            auto path = loop_path(*arcs, loop);
            if (!path.control_points.empty()) { layer.paths.push_back(std::move(path)); }
        }
        // A colour whose loops all lacked curves gets no layer.
        if (!layer.paths.empty()) { layers.push_back(std::move(layer)); }
    }
    return layers;
}

ColorTracing::Counts ColorTracing::counts() const
{
    Counts counts;
    if (!p_impl->ctx) { return counts; }
    const auto& c = *p_impl->ctx;
    const State s = p_impl->state;
    if (past(s, State::Palette)) { counts.colors = c.palette.size(); }
    if (past(s, State::Labels)) { counts.speckles_merged = c.speckles_merged; }
    if (past(s, State::PlanarMap)) {
        counts.points = c.nb_points;
        // Regions outside the palette, such as transparent ones, are not counted.
        counts.regions = static_cast<std::size_t>(std::count_if(c.map.regions.begin(), c.map.regions.end(), [&c](const auto& r) { return r.label < c.palette.size(); }));
        counts.arcs = c.map.arcs.size();
        counts.junctions = c.map.junctions.size();
    }
    if (past(s, State::ArcFitting)) {
        for (const auto& p : c.arcs) { counts.segments += p.nb_segments(); }
    }
    return counts;
}

ColorTracing::StageTimes ColorTracing::stage_times() const
{
    // times is written by the worker's Completion, hence the lock.
    std::lock_guard lock(p_impl->job_mutex);
    return p_impl->times;
}

bool ColorTracing::upscale() const noexcept { return p_impl->upscale; }
std::size_t ColorTracing::speckle() const noexcept { return p_impl->speckle; }
double ColorTracing::min_width() const noexcept { return p_impl->min_width; }
bool ColorTracing::enable_corners() const noexcept { return p_impl->enable_corners; }

SaveSVG::Metadata color_metadata(const ColorTracing& tracing, Layering layering, std::string generator)
{
    const ColorTracing::Counts counts = tracing.counts();
    std::ostringstream image, colours, fitting, curves;
    // No image line without a loaded image.
    if (const auto* source = tracing.source()) {
        image << "name: " << source->source_info.filename << "; format:" << bitmap::io::format_to_str(source->source_info.format)
              << "; size:" << source->image.width() << "x" << source->image.height();
    }
    colours << "colours:" << counts.colors << "; layering:" << (layering == Layering::Cutout ? "cutout" : "stacked")
            << "; speckle:" << tracing.speckle() << "; min-width:" << tracing.min_width()
            << "; src: " << (tracing.upscale() ? "Upscaled2x" : "Original");
    // The bool is streamed without boolalpha, so it prints as 0 or 1.
    fitting << "length:" << tracing.resolution_length() << "; corners:" << tracing.enable_corners();
    curves << "regions:" << counts.regions << "; arcs:" << counts.arcs << "; junctions:" << counts.junctions
           << "; segments:" << counts.segments;
    SaveSVG::Metadata metadata;
    metadata.lines = {std::move(generator), image.str(), colours.str(), fitting.str(), curves.str()};
    return metadata;
}

double ColorTracing::resolution_length() const noexcept
{
    // 0 when no image is loaded, 1.0 from loading until the fitting stores its length.
    return p_impl->ctx ? p_impl->ctx->resolution_length : 0.0;
}

const std::string& ColorTracing::last_severe_error() const noexcept { return p_impl->last_severe_error; }

}  // namespace vectorization
