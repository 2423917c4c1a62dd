#pragma once
// The viewport's input, without a window: everything the viewport draws and reacts to in a
// frame, and the one function that makes it from the toolbar's state, the look chosen in the
// settings and the facts of the project. The view modes are decoded here (in the split view the
// image takes the left half, the curves the right half), next to their transitions in
// ui/toolbar_logic.h. Tested headless; the viewport (ui/viewport.h) takes the result every frame.
//
// Units: framebuffer sizes in pixels; the toolbar band, corners and the point size in screen
// units (pixels divided by the framebuffer scale); lengths of the ruler in world units.

#include "renderer/canvas.h"
#include "renderer/draw_command.h"
#include "ui/overlay_rows.h"
#include "ui/toolbar_logic.h"
#include "vectorization/vectorization.h"

#include <array>
#include <cstdint>
#include <optional>

namespace ui::viewport {

using Color = std::array<float, 4>;  ///< red, green, blue, alpha in 0..1

/// Slots of the images uploaded to the viewport.
enum class ImageId : unsigned
{
    SourceColor = 0,
    UpscaledColor = 1,
    SourceGrayscale = 2,
    UpscaledGrayscale = 3,
    ColorDistance = 4,
};

/// What the viewport draws and reacts to in one frame.
struct Input
{
    // The frame.
    int framebuffer_width = 0;  ///< pixels
    int framebuffer_height = 0;
    float framebuffer_scale = 1.f;   ///< pixels per screen unit
    float toolbar_height = 0.f;      ///< screen units: the toolbar band at the top
    std::int64_t frame_time_ns = 0;  ///< since the logger's time origin (the stripes' animation)

    // Without a project: the start screen's two lines of guidance.
    bool project_open = false;
    bool show_start_screen_info = false;
    Color start_screen_text_color{1.f, 1.f, 1.f, 1.f};

    // The layers.
    unsigned asset_id = 0;  ///< the project's asset in the hub; 0 none
    bool show_image = false;
    bool show_curves = false;
    renderer::CanvasHalf image_half = renderer::CanvasHalf::Whole;
    renderer::CanvasHalf curves_half = renderer::CanvasHalf::Whole;
    bool split_view = false;       ///< a line between the halves
    bool checkerboard = false;     ///< the checkerboard behind the image, else the background colour
    bool upscaled_source = false;  ///< the upscaled image when it was uploaded
    bool grayscale = false;
    bool show_color_distance = false;  ///< the segmentation preview over the image
    float color_tolerance = 0.5f;
    bool selection_inversion = false;
    Color background_color{0.f, 0.f, 0.f, 1.f};

    // How the curves look.
    renderer::PathStyle path_style = renderer::PathStyle::Filled;
    Color stroke_color{0.f, 0.f, 0.f, 1.f};
    Color fill_color{0.f, 0.f, 0.f, 1.f};
    bool show_nodes = false;  ///< the curves' control points
    float node_size = 2.f;    ///< screen units
    /// The nodes' colour and outline colour; none: the draw command's own (black nodes).
    std::optional<std::array<Color, 2>> node_colors;

    // The overlays.
    double resolution_length = 0.0;  ///< world units; 0: no ruler
    float resolution_bar_thickness = 1.f;
    std::uint8_t resolution_bar_corner = 1;
    const ExtraInfoArray* extra_info = nullptr;  ///< null hides the table
    std::uint8_t extra_info_corner = 3;
    bool show_progress_bar = false;
    Vectorization::State vectorization_state = Vectorization::State::Initial;
    float progress = 0.f;  ///< the running pipeline's part done, 0..1 (the progress bar)
    std::uint8_t progress_bar_corner = 2;
    Color overlay_color{0.f, 0.f, 0.f, 1.f};  ///< the ruler's

    // The pointer.
    toolbar::ZoomCommand zoom_command = toolbar::ZoomCommand::None;
    bool color_picker_active = false;  ///< a pipette is armed: a click picks a colour
};

/// What the settings say about the viewport's look (read every frame: the settings window may
/// change the node size). Corners: 0 top left, 1 top right, 2 bottom left, 3 bottom right.
struct Look
{
    float resolution_bar_thickness = 1.5f;  ///< screen units
    std::uint8_t resolution_bar_corner = 1;
    std::uint8_t extra_info_corner = 3;
    std::uint8_t progress_bar_corner = 2;
    float node_size = 4.f;                              ///< screen units
    bool black_and_white_nodes = true;                  ///< else the nodes take the background and segmentation colours
    Color checkerboard_text_color{0.f, 0.f, 0.f, 1.f};  ///< readable on the checkerboard
};

/// What the project says about the frame.
struct Project
{
    bool open = false;
    unsigned asset_id = 0;
    Vectorization::State state = Vectorization::State::Initial;
    bool grayscale_image = false;      ///< the open image is grayscale
    bool show_color_distance = false;  ///< the segmentation preview is due (asked for, or a recent change)
    bool show_progress_bar = false;
    float progress = 0.f;  ///< the running pipeline's part done, 0..1
    double resolution_length = 0.0;  ///< world units
    const ExtraInfoArray* overlay_rows = nullptr;
};

/// The frame's sizes and time.
struct Frame
{
    int framebuffer_width = 0;
    int framebuffer_height = 0;
    float framebuffer_scale = 1.f;
    float toolbar_height = 0.f;
    std::int64_t time_ns = 0;
};

/// The viewport's input of a frame. Without a project: the start screen's text in a grey
/// contrasting with the background (0.65), no layer, no overlay, no pointer command. With one:
/// - a layer in Split mode is drawn in its half (image left, curves right) with the split line,
///   a Shown layer over the whole canvas, a Hidden one not at all;
/// - the grayscale image when the toolbar or the image is grayscale; the upscaled one when asked;
/// - the information table while either of its show flags is on;
/// - the ruler in the checkerboard's text colour over the checkerboard, else in a grey contrasting
///   with the background (0.85);
/// - the nodes in the background and segmentation colours unless the look keeps them black and
///   white; the pipette active while one is armed.
Input make_input(const toolbar::State& toolbar, const Look& look, const Project& project, const Frame& frame);

}  // namespace ui::viewport
