/*
 * Builds the viewport's input for one frame from the toolbar state, the settings' look and the
 * project. Frame sizes, colours and the curves' look are copied first, so they are set in every
 * case. Without an open project it returns early with only the start screen's text. Otherwise it
 * turns the view modes into canvas halves and decides the grayscale, the preview, the overlays and
 * the pointer commands.
 */
#include "ui/viewport_input.h"

#include "stdutils/color.h"

namespace ui::viewport {

Input make_input(const toolbar::State& t, const Look& look, const Project& project, const Frame& frame)
{
    using toolbar::ViewMode;
    Input in;
    in.framebuffer_width = frame.framebuffer_width;
    in.framebuffer_height = frame.framebuffer_height;
    in.framebuffer_scale = frame.framebuffer_scale;
    in.toolbar_height = frame.toolbar_height;
    in.frame_time_ns = frame.time_ns;
    in.background_color = t.background_color;
    in.resolution_bar_corner = look.resolution_bar_corner;
    in.extra_info_corner = look.extra_info_corner;
    in.progress_bar_corner = look.progress_bar_corner;

    // How the curves look, whether or not they show.
    in.path_style = t.preferences.path_style;
    in.stroke_color = t.stroke_color;
    in.fill_color = t.fill_color;
    in.show_nodes = t.preferences.show_vectorization_nodes;
    in.node_size = look.node_size;
    // Left empty when the look keeps black-and-white nodes, so the draw command's own node colours
    // apply.
    if (!look.black_and_white_nodes) { in.node_colors = std::array<Color, 2>{t.background_color, t.segmentation_color}; }

    // On this early return, the layer, overlay and pointer fields keep their defaults: nothing is
    // shown and no zoom or pipette command is given.
    if (!project.open)
    {
        in.show_start_screen_info = true;
        in.start_screen_text_color = stdutils::contrasted_grayscale_color(t.background_color, 0.65f);
        return in;
    }

    in.project_open = true;
    in.asset_id = project.asset_id;
    // The view modes: a layer in Split mode takes its half (image left, curves right).
    in.show_image = toolbar::is_visible(t.image_view);
    in.show_curves = toolbar::is_visible(t.curve_fitting_view);
    // Example: image Split with curves Shown gives the image the Left half, the curves Whole, and
    // split_view true.
    in.image_half = t.image_view == ViewMode::Split ? renderer::CanvasHalf::Left : renderer::CanvasHalf::Whole;
    in.curves_half = t.curve_fitting_view == ViewMode::Split ? renderer::CanvasHalf::Right : renderer::CanvasHalf::Whole;
    in.split_view = t.image_view == ViewMode::Split || t.curve_fitting_view == ViewMode::Split;
    in.checkerboard = t.checkerboard_background;
    in.upscaled_source = t.upscale;
    // Every colour traced: the image in colour, no segmentation preview.
    in.grayscale = (t.grayscale && !t.preferences.all_colors) || project.grayscale_image;
    in.show_color_distance = project.show_color_distance && !t.preferences.all_colors;
    in.color_tolerance = t.color_tolerance;
    in.selection_inversion = t.selection_inversion;

    in.resolution_length = project.resolution_length;
    in.resolution_bar_thickness = look.resolution_bar_thickness;
    const bool any_info = t.preferences.show_view_info || t.preferences.show_vectorization_info;
    // A null table pointer hides the information table even when the project supplies rows.
    in.extra_info = any_info ? project.overlay_rows : nullptr;
    in.show_progress_bar = project.show_progress_bar;
    in.vectorization_state = project.state;
    in.progress = project.progress;
    in.overlay_color =
        t.checkerboard_background ? look.checkerboard_text_color : stdutils::contrasted_grayscale_color(t.background_color, 0.85f);

    in.zoom_command = t.zoom_command;
    // Any armed destination other than None makes the next click pick a point.
    in.color_picker_active = t.color_picker_destination != toolbar::PickerDestination::None;
    return in;
}

}  // namespace ui::viewport
