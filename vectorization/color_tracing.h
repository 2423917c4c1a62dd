#pragma once
// ColorTracing: every colour of one image traced at once, stage by stage on a background worker
// named "Ivy", the way Vectorization drives the single-colour stages.
//
//   SourceImage ─> PalettePending ─> Palette          at most N colours (or the given ones)
//   ─> LabelsPending ─> Labels                         nearest colour per pixel, specks merged
//   ─> PlanarMapPending ─> PlanarMap                   boundary samples, one Delaunay mesh with
//                                                      labelled faces, arcs, regions, skeletons
//   ─> ArcFittingPending ─> ArcFitting                 every arc fitted once
//   ─> Done
//
// A setter whose value changes moves the state back to the first stage that depends on it (the
// colour count, palette and quantiser: the palette; the upscale and speckle size: the labels;
// the precision and corners: the arc fitting only), and stops a running stage that the change
// makes obsolete. The layers (stacked or cutout) are assembled from the fitted arcs on demand.
//
// Threads: as Vectorization. Every public function is called from one owner thread; a stage's
// results are read only after the state has moved past its pending state. progress() and
// cancel() may be called at any time.

#include "bitmap/image_bundle.h"
#include "geometry/geom/planar_map.h"
#include "stdutils/log_fn.h"
#include "vectorization/palette.h"
#include "vectorization/svg_writer.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace vectorization {

/// How the colours are layered in the document.
enum class Layering
{
    Stacked = 0,  ///< larger colours first; each extends under the colours above it where they touch
    Cutout = 1,   ///< each colour exactly its own area, abutting its neighbours along shared curves
};

class ColorTracing
{
public:
    enum class State : int
    {
        Initial = 0,
        SourceImage = 1,
        PalettePending = 2,
        Palette = 3,
        LabelsPending = 4,
        Labels = 5,
        PlanarMapPending = 6,
        PlanarMap = 7,
        ArcFittingPending = 8,
        ArcFitting = 9,
        Done = 10,
        KilledWorker = 11,
    };
    /// Wall time of the last run of each stage, milliseconds.
    struct StageTimes
    {
        double load_ms = 0.0;
        double palette_ms = 0.0;
        double labels_ms = 0.0;
        double planar_map_ms = 0.0;
        double fitting_ms = 0.0;
    };
    /// The running stage (its pending state) and its fraction done; the state itself otherwise.
    struct Progress
    {
        State state = State::Initial;
        float fraction = 0.f;
    };
    /// Counts of the finished stages.
    struct Counts
    {
        std::size_t colors = 0;           ///< palette size
        std::size_t speckles_merged = 0;
        std::size_t points = 0;           ///< boundary samples
        std::size_t regions = 0;          ///< regions of a palette colour
        std::size_t arcs = 0;
        std::size_t junctions = 0;
        std::size_t segments = 0;         ///< Bézier segments of all arcs
    };

    using ColorImageBundle = bitmap::ImageBundle<double, bitmap::Image<bitmap::ColorPixel>>;
    using ArcPaths = std::vector<shapes::CubicBezierPath<shapes::Vect2d<double>>>;

    /// Starts in Initial with the worker "Ivy", which logs through `log` (may be empty).
    explicit ColorTracing(stdutils::io::LogFn log);
    ~ColorTracing();
    ColorTracing(const ColorTracing&) = delete;
    ColorTracing& operator=(const ColorTracing&) = delete;

    /// Loads an image file, keeping its transparency. Null on failure (see load_error()).
    /// \pre no stage is pending
    const ColorImageBundle* load_file(const std::filesystem::path& path);
    /// The same for a decoded image.
    const ColorImageBundle* load_image(ColorImageBundle&& bundle);
    /// Drops the image and everything traced from it (a running stage is stopped first) and
    /// returns to Initial (unless the worker is gone).
    void reset_context();
    /// Why the last load failed; empty after a successful one.
    const std::string& load_error() const noexcept;
    /// Largest image (width x height) that load_file() accepts; 0: no limit.
    void set_max_image_pixels(std::uint64_t max_pixels) noexcept;
    void kill_worker();
    /// `notify` runs on the worker "Ivy" each time a stage has returned (the worker is idle
    /// again), so that a frame loop asleep until an event wakes up to take the results. It must
    /// be quick and safe from any thread.
    void set_stage_done_notifier(std::function<void()> notify);

    State state() const noexcept;
    /// Advances at most one step; true when there is nothing left to do (done, no image, the
    /// worker gone, or halted by cancel()).
    bool do_next_stage();
    /// Blocks until the worker is idle.
    void wait_for_worker() const;
    /// Stops the running stage at its next check; the state goes back to before that stage and
    /// stays there (do_next_stage() does nothing) until a setter changes a value or resume().
    void cancel();
    void resume() noexcept;
    Progress progress() const noexcept;

    /// 2..256 colours (clamped); ignored while a palette is given.
    void set_max_colors(int max_colors);
    /// The colours to use as they are; an empty palette lets the quantiser choose.
    void set_palette(const Palette& palette);
    /// LibImageQuant by default.
    void set_quantizer(Quantizer quantizer);
    void set_upscale(bool upscale);
    /// Areas below this many pixels (at the traced resolution) join a neighbour.
    void set_speckle(std::size_t min_area);
    /// Areas thinner than this many pixels on average (at the traced resolution; 2 by default,
    /// 0: none) join a neighbour, such as the strips of blended colours along anti-aliased edges.
    void set_min_width(double min_width);
    /// As Vectorization: the resolution length is clamp(0.004 x diagonal x ratio, 1, 100).
    void set_resolution_ratio(double ratio);
    void set_enable_corners(bool enable);
    // The values set (those of the last run once it is done).
    bool upscale() const noexcept;
    std::size_t speckle() const noexcept;
    double min_width() const noexcept;
    bool enable_corners() const noexcept;
    /// As Vectorization: loose merges of neighbouring segments (of closed curves).
    void set_simplify(bool simplify);

    // Readers, each only once its stage has completed (null before).
    const ColorImageBundle* source() const;
    const Palette* palette() const;
    const LabelImage* labels() const;
    const geom::PlanarMap* planar_map() const;
    /// Element a is the fitted curve of arc a of the planar map: open from its first to its
    /// last vertex, or closed; empty for a closed arc too small to fit (its island is dropped).
    const ArcPaths* arc_paths() const;
    /// The colours in drawing order, each with its closed paths (even-odd), assembled from the
    /// fitted arcs. Empty before the fitting has completed.
    std::vector<SaveSVG::ColorLayer> layers(Layering layering) const;
    Counts counts() const;
    StageTimes stage_times() const;
    double resolution_length() const noexcept;
    /// The relay of the worker's and stages' messages (last warning or error).
    const std::string& last_severe_error() const noexcept;

    struct Impl;

private:
    std::unique_ptr<Impl> p_impl;
};

/// The metadata lines of a colour tracing's document: `generator`, then the image (name, format,
/// size), the colours (count, layering, speckle, min-width, source), the fitting (length,
/// corners) and the counts (regions, arcs, junctions, segments). Shared by the application and
/// the command-line tracer.
SaveSVG::Metadata color_metadata(const ColorTracing& tracing, Layering layering, std::string generator);

/// The closed path of a loop of arcs: each arc's fitted curve, reversed where the loop walks it
/// backwards, end to end. Empty when an arc of the loop has no curve.
shapes::CubicBezierPath<shapes::Vect2d<double>> loop_path(const ColorTracing::ArcPaths& arcs, const std::vector<geom::ArcUse>& loop);

/// The region sets of the layers: for each colour in drawing order (larger total area first,
/// then lower label), its label and which regions its shape covers. Stacked: its own regions and
/// every region of a colour drawn above that is reachable from them through regions of colours
/// drawn above, touching across an arc or at a junction;
/// cutout: its own.
struct LayerSet
{
    Label label = 0;
    std::vector<char> regions;
};
std::vector<LayerSet> layer_sets(const geom::PlanarMap& map, std::size_t nb_colors, Layering layering);

}  // namespace vectorization
