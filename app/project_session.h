#pragma once
// The project session: the open image and its vectorization, without a window. It opens an image
// (the load, the defaults of a new image, the pipeline configured from the toolbar), closes it,
// advances the pipeline by at most one stage a frame and hands each stage's results over: the
// images for the viewport's slots (returned, for the application to upload) and the curves the
// graphics hub holds. It keeps what the frame needs to know: whether a project is open or
// computing, whether it can be saved, the image's size, and when the segmentation and the stages
// last changed (the transient displays). No ImGui, no OpenGL: tested without a window.
//
// Main thread only; nothing here waits for the vectorization's worker.

#include "app/project_rules.h"
#include "renderer/graphics_hub.h"
#include "stdutils/log_fn.h"
#include "ui/toolbar_logic.h"
#include "ui/viewport_input.h"
#include "vectorization/vectorization.h"

#include <chrono>
#include <filesystem>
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
    /// Forgets the image: the hub's curves, the vectorization's context.
    void close();

    /// One stage at most, then what it produced: the upscaled images (when the toolbar shows
    /// them), the colour distance, or the curves (into the hub, with the completion log line).
    ImageUploads advance(const ui::toolbar::State& toolbar);

    bool is_open() const noexcept;
    bool computing() const noexcept;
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

    /// The curves of the selection into the hub, once the vectorization is done.
    void update_curves(CurvesSelection curves);
    /// The hub's stroke width of the project's curves.
    void set_stroke_width(float stroke_width_px);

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
};

/// The curves the toolbar shows: the silhouette only, or all.
CurvesSelection curves_selection(const ui::toolbar::State& toolbar) noexcept;
/// The image the toolbar traces: the upscaled one while its upscale toggle is on, else the original.
Vectorization::SourceSelection source_selection(const ui::toolbar::State& toolbar) noexcept;

}  // namespace app
