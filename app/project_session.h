#pragma once
// The project session: the open image and its vectorization, without a window. It opens an image
// (the load, the defaults of a new image, the pipeline configured from the toolbar), closes it,
// advances the pipeline by at most one stage a frame and hands each stage's results over: the
// images for the viewport's slots (returned, for the application to upload) and the curves the
// graphics hub holds. It keeps what the frame needs to know: whether a project is open or
// computing, whether it can be saved, the image's size, and when the segmentation and the stages
// last changed (the transient displays). No ImGui, no OpenGL: tested without a window.
//
// Two pipelines trace the open image: the vectorization (one colour, the toolbar's segmentation)
// and the colour tracing (every colour at once, the toolbar's "All colours"). The toolbar's mode
// picks the one that advances and whose curves the hub holds; the other keeps its stages for
// when the mode comes back. The colour tracing loads the image on the first need (it keeps the
// transparency the vectorization blends away) and puts its layers into the hub as colour layers,
// with the arcs' paths for the nodes, each layer shown as the toolbar's palette strip says.
//
// Main thread only; nothing here waits for a worker, except closing with a colour stage running.

#include "app/project_rules.h"
#include "renderer/graphics_hub.h"
#include "stdutils/log_fn.h"
#include "ui/toolbar_logic.h"
#include "ui/viewport_input.h"
#include "vectorization/color_tracing.h"
#include "vectorization/svg_writer.h"
#include "vectorization/vectorization.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct PersistentSettings;

namespace app {

/// An image for one of the viewport's slots: a colour image or a one-channel plane, owned by the
/// vectorization.
struct ImageUpload
{
    ui::viewport::ImageId slot;
    std::variant<const Vectorization::ColorImageBundle*, const Vectorization::ComponentBundle*> image;
};
using ImageUploads = std::vector<ImageUpload>;

class ProjectSession
{
public:
    /// The vectorization and the hub belong to the assembly and outlive the session; `asset` is
    /// the project's asset in the hub. `now` starts the transient displays' clocks.
    ProjectSession(Vectorization& vectorization, renderer::GraphicsHub& hub, unsigned asset, const stdutils::io::LogFn& log, Duration now);
    ~ProjectSession();
    ProjectSession(const ProjectSession&) = delete;
    ProjectSession& operator=(const ProjectSession&) = delete;

    /// This frame's time (since the logger's origin), read by what follows in the frame.
    void set_now(Duration now) noexcept { m_now = now; }
    Duration now() const noexcept { return m_now; }

    /// What an open brings.
    struct Opened
    {
        std::string window_title;                 ///< "<display name> - <file> (<format> <w>x<h>)"
        shapes::BoundingBox2d<double> world_box;  ///< the image's world extent
        ImageUploads uploads;                     ///< the source image, and its grayscale form when made
        bool upscale = false;                     ///< the upscale toggle for the image's size
    };
    /// Opens the image now: closes the open project, loads the file with the settings'
    /// background for transparent images, configures the vectorization with the toolbar's
    /// parameters (upscaled below the settings' size threshold, grayscale for grayscale images)
    /// and gives the hub the toolbar's stroke width. A load failure is alerted ("Failed to load
    /// the image file" and the loader's reason), closes, and gives nothing.
    /// \pre no stage is pending (the callers refuse opening while computing)
    std::optional<Opened> open_image(const std::filesystem::path& path, const ui::toolbar::State& toolbar,
                                     const PersistentSettings& settings);
    /// Forgets the image: the hub's curves, both pipelines' contexts.
    void close();

    /// One stage at most, then what it produced: the upscaled images (when the toolbar shows
    /// them), the colour distance, or the curves (into the hub, with the completion log line).
    ImageUploads advance(const ui::toolbar::State& toolbar);

    bool is_open() const noexcept;
    /// The pipeline of the mode has stages left (the same refusals while it runs).
    bool computing() const noexcept;
    /// One colour: the vectorization's paths of the selection exist and are not empty. Every
    /// colour: the tracing is done and a shown layer has paths.
    bool can_save(CurvesSelection curves) const noexcept;
    /// The open image is grayscale (the vectorization then always works in grayscale).
    bool grayscale_image() const noexcept { return m_grayscale_image; }
    /// Pixels of the open image; the last one's after a close.
    unsigned image_width() const noexcept { return m_image_width; }
    unsigned image_height() const noexcept { return m_image_height; }

    /// The segmentation's parameters changed now: its preview shows for a while.
    void segmentation_changed() noexcept { m_last_segmentation_change = m_now; }
    /// The segmentation preview shows over the image: a colour distance exists for the toolbar's
    /// source and the preview is asked for (`preview_asked`) or the segmentation changed recently.
    bool show_color_distance(const ui::toolbar::State& toolbar, bool preview_asked) const;
    /// The progress bar shows (see show_progress_bar in app/project_rules.h).
    bool show_progress_bar(bool setting) const noexcept;

    /// The curves of the selection into the hub, once the vectorization is done (one colour).
    void update_curves(CurvesSelection curves);
    /// The hub's stroke width of the project's curves.
    void set_stroke_width(float stroke_width_px);

    // Every colour traced at once.
    /// The toolbar's mode: the pipeline that advances and whose curves the hub holds. Switching
    /// on loads the image into the colour tracing when it does not hold it yet.
    void set_all_colors(const ui::toolbar::State& toolbar);
    bool all_colors() const noexcept { return m_all_colors; }
    /// The colour tracing's parameters from the toolbar: the colour count (a given palette is
    /// dropped when it changes), upscale, precision and corners. Only the stages that depend on a
    /// changed value run again.
    void configure_colors(const ui::toolbar::State& toolbar, bool count_changed = false);
    /// The palette with one colour replaced (the edit's index, or the colour nearest the picked
    /// one), traced again from the labels on.
    void replace_palette_color(const ui::toolbar::State::PaletteEdit& edit);
    /// The hub's colour layers again, in the toolbar's layering (once the tracing is done).
    void update_color_layers(const ui::toolbar::State& toolbar);
    /// Shows and hides the hub's layers as the toolbar's palette strip says; no stage runs.
    void apply_layer_visibility(const ui::toolbar::State& toolbar);
    /// The layers of a save: those shown, in drawing order, in the toolbar's layering.
    std::vector<SaveSVG::ColorLayer> visible_layers(const ui::toolbar::State& toolbar) const;
    /// The colour tracing's palette as colours (empty before it exists).
    const std::vector<ui::toolbar::Color>& palette_colors() const noexcept { return m_palette_colors; }
    /// The running pipeline's progress, 0..1.
    float progress() const noexcept;
    /// The state of the mode's pipeline as a number that changes with every step (the frame
    /// loop draws again at once when it does).
    int pipeline_state() const noexcept;
    /// Counts of the colour tracing once done: colours, arcs and the nodes of the arcs.
    struct ColorCounts
    {
        std::size_t colors = 0;
        std::size_t arcs = 0;
        std::size_t nodes = 0;
    };
    ColorCounts color_counts() const noexcept { return m_color_counts; }
    vectorization::ColorTracing& color_tracing() noexcept { return *m_colors; }
    const vectorization::ColorTracing& color_tracing() const noexcept { return *m_colors; }
    /// Runs on a worker each time a stage of either pipeline has returned (see
    /// Vectorization::set_stage_done_notifier); the session sets the colour tracing's.
    void set_stage_done_notifier(std::function<void()> notify);

    Vectorization& vectorization() noexcept { return m_vectorization; }
    const Vectorization& vectorization() const noexcept { return m_vectorization; }
    /// The hub holding the project's curves in `asset()`.
    const renderer::GraphicsHub& hub() const noexcept { return m_hub; }
    unsigned asset() const noexcept { return m_asset; }

    /// Frames that brought images for the viewport, and the images in all.
    unsigned upload_frames() const noexcept { return m_upload_frames; }
    unsigned uploaded_images() const noexcept { return m_uploaded_images; }

private:
    void count_uploads(const ImageUploads& uploads) noexcept;
    void advance_colors(const ui::toolbar::State& toolbar);
    void show_mode_curves(const ui::toolbar::State& toolbar);

    Vectorization& m_vectorization;
    VectorizationRunner m_runner;
    renderer::GraphicsHub& m_hub;
    unsigned m_asset = 0;
    stdutils::io::LogFn m_log;
    bool m_grayscale_image = false;
    unsigned m_image_width = 0;
    unsigned m_image_height = 0;
    Duration m_now{};
    Duration m_last_segmentation_change{};
    Duration m_last_stage_change{};
    unsigned m_upload_frames = 0;
    unsigned m_uploaded_images = 0;

    std::unique_ptr<vectorization::ColorTracing> m_colors;
    std::filesystem::path m_path;      ///< the open image's file, for the colour tracing's load
    bool m_all_colors = false;
    bool m_colors_loaded = false;      ///< the colour tracing holds the open image
    bool m_colors_idle = true;         ///< its last step had nothing left to do
    vectorization::ColorTracing::State m_colors_state = vectorization::ColorTracing::State::Initial;
    std::vector<ui::toolbar::Color> m_palette_colors;
    std::vector<std::size_t> m_layer_palette_index;  ///< per hub layer, in drawing order
    ColorCounts m_color_counts;
};

/// The colours' layering the toolbar shows: cutout or stacked.
vectorization::Layering layering(const ui::toolbar::State& toolbar) noexcept;
/// The curves the toolbar shows: the silhouette only, or all.
CurvesSelection curves_selection(const ui::toolbar::State& toolbar) noexcept;
/// The image the toolbar traces: the upscaled one while its upscale toggle is on, else the original.
Vectorization::SourceSelection source_selection(const ui::toolbar::State& toolbar) noexcept;

}  // namespace app
