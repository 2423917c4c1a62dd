#include "ui/toolbar_logic.h"

#include "settings/persistent_settings.h"
#include "vectorization/image_defaults.h"

#include <utility>

namespace ui::toolbar {

namespace {

/// The colour rules of a frame: a picker's colour that changed (or was picked this frame) becomes
/// the state's, the stroke and fill colours follow the segmentation colour when they are set to,
/// and a new colour disarms the other picker's pipette. Returns the bits raised.
std::uint32_t color_rules(State& state, Pickers& pickers) noexcept
{
    std::uint32_t bits = 0;
    if (pickers.background.picked_this_frame || pickers.background.color != state.background_color)
    {
        state.background_color = pickers.background.color;
        bits |= Changes::BackgroundColor;
    }
    if (pickers.segmentation.picked_this_frame || pickers.segmentation.color != state.segmentation_color)
    {
        state.segmentation_color = pickers.segmentation.color;
        bits |= Changes::SegmentationColor;
    }
    if (bits & Changes::BackgroundColor) { pickers.segmentation.pipette_armed = false; }
    if (bits & Changes::SegmentationColor) { pickers.background.pipette_armed = false; }
    return bits;
}

/// Stroke and fill take the segmentation colour while they follow it.
std::uint32_t follow_rules(State& state) noexcept
{
    std::uint32_t bits = 0;
    if (state.stroke_color_follows && state.stroke_color != state.segmentation_color)
    {
        state.stroke_color = state.segmentation_color;
        bits |= Changes::StrokeColor;
    }
    if (state.fill_color_follows && state.fill_color != state.segmentation_color)
    {
        state.fill_color = state.segmentation_color;
        bits |= Changes::FillColor;
    }
    return bits;
}

}  // namespace

Preferences preferences_from(const PersistentSettings& settings) noexcept
{
    Preferences p;
    p.path_style = renderer::path_style_from_int(settings.vectorization_path_style);
    p.stroke_width_px = settings.vectorization_stroke_width_px;
    p.show_view_info = settings.show_view_info;
    p.show_vectorization_info = settings.show_vectorization_info;
    p.show_vectorization_nodes = settings.show_vectorization_nodes;
    return p;
}

void store_preferences(const Preferences& preferences, PersistentSettings& settings) noexcept
{
    settings.vectorization_path_style = static_cast<int>(preferences.path_style);
    settings.vectorization_stroke_width_px = preferences.stroke_width_px;
    settings.show_view_info = preferences.show_view_info;
    settings.show_vectorization_info = preferences.show_vectorization_info;
    settings.show_vectorization_nodes = preferences.show_vectorization_nodes;
}

void Pickers::set_armed(PickerDestination destination, bool armed) noexcept
{
    ColorPickerState& self = destination == PickerDestination::Background ? background : segmentation;
    ColorPickerState& other = destination == PickerDestination::Background ? segmentation : background;
    self.pipette_armed = armed;
    if (armed) { other.pipette_armed = false; }
}

void apply_view_transition(ViewControl control, ViewMode& image_view, ViewMode& curve_fitting_view) noexcept
{
    using enum ViewMode;
    ViewMode& i = image_view;
    ViewMode& c = curve_fitting_view;
    switch (control)
    {
        case ViewControl::Split:
            if (i == Split) { i = c = Shown; }
            else { i = c = Split; }
            break;
        case ViewControl::Flip:
            if (i == Hidden)
            {
                i = Shown;
                c = Hidden;
            }
            else
            {
                i = Hidden;
                c = Shown;
            }
            break;
        case ViewControl::ImageVisibility:
            if (i == Hidden) { i = Shown; }
            else if (i == Split)
            {
                i = Shown;
                c = Hidden;
            }
            else { i = Hidden; }
            break;
        case ViewControl::ContoursVisibility:
            if (c == Hidden) { c = Shown; }
            else if (c == Shown) { c = Hidden; }
            else if (i == Split)
            {
                i = Hidden;
                c = Shown;
            }
            break;
    }
}

ZoomCommand zoom_command(const Fired& fired) noexcept
{
    if (fired.zoom_fit) { return ZoomCommand::Fit; }
    if (fired.zoom_actual_size) { return ZoomCommand::ActualSize; }
    if (fired.zoom_out) { return ZoomCommand::ZoomOut; }
    if (fired.zoom_in) { return ZoomCommand::ZoomIn; }
    return ZoomCommand::None;
}

float resolution_ratio(int precision_slider) noexcept
{
    return static_cast<float>(vectorization::resolution_ratio_for_precision(precision_slider));
}

Color to_gray(const Color& color) noexcept
{
    const float mean = (color[0] + color[1] + color[2]) / 3.f;
    return {mean, mean, mean, color[3]};
}

void begin_frame(State& state, Pickers& pickers, const Input& input) noexcept
{
    state.changes = 0;
    for (ColorPickerState* picker : {&pickers.background, &pickers.segmentation})
    {
        picker->widget_active = false;
        picker->picked_this_frame = false;
        picker->enabled = true;
    }
    if (input.grayscale_image || state.grayscale) { pickers.segmentation.color = to_gray(pickers.segmentation.color); }
    if (input.project_open && state.checkerboard_background)
    {
        pickers.background.enabled = false;
        pickers.background.pipette_armed = false;
    }
}

void end_frame(State& state, Pickers& pickers, const Fired& fired, int tolerance_slider, int precision_slider) noexcept
{
    state.zoom_command = zoom_command(fired);
    if (state.zoom_command != ZoomCommand::None) { state.changes |= Changes::Zoom; }

    state.color_picker_destination = pickers.background.pipette_armed     ? PickerDestination::Background
                                     : pickers.segmentation.pipette_armed ? PickerDestination::Segmentation
                                                                          : PickerDestination::None;

    state.changes |= color_rules(state, pickers);
    state.changes |= follow_rules(state);

    const float tolerance = static_cast<float>(tolerance_slider) / 100.f;
    if (tolerance != state.color_tolerance)
    {
        state.color_tolerance = tolerance;
        state.changes |= Changes::ColorTolerance;
    }
    const float ratio = resolution_ratio(precision_slider);
    if (ratio != state.curve_fitting_resolution_ratio)
    {
        state.curve_fitting_resolution_ratio = ratio;
        state.changes |= Changes::Precision;
    }

    // One view-mode change per frame, in this order of precedence.
    const std::pair<bool, ViewControl> view_controls[] = {
        {fired.split, ViewControl::Split},
        {fired.flip, ViewControl::Flip},
        {fired.image_visibility, ViewControl::ImageVisibility},
        {fired.contours_visibility, ViewControl::ContoursVisibility},
    };
    for (const auto& [did_fire, control] : view_controls)
    {
        if (!did_fire) { continue; }
        apply_view_transition(control, state.image_view, state.curve_fitting_view);
        state.changes |= Changes::ViewMode;
        break;
    }

    if (state.changes & (Changes::Grayscale | Changes::ColorTolerance | Changes::Precision | Changes::ViewMode))
    {
        pickers.background.pipette_armed = false;
        pickers.segmentation.pipette_armed = false;
    }
}

std::uint32_t take_picked_color(State& state, Pickers& pickers, const Color& color, bool grayscale_image) noexcept
{
    switch (state.color_picker_destination)
    {
        case PickerDestination::Background:
            pickers.background.color = color;
            pickers.background.picked_this_frame = true;
            break;
        case PickerDestination::Segmentation:
            pickers.segmentation.color = color;
            pickers.segmentation.picked_this_frame = true;
            break;
        case PickerDestination::None: return 0;
    }
    if (grayscale_image || state.grayscale) { pickers.segmentation.color = to_gray(pickers.segmentation.color); }
    std::uint32_t bits = color_rules(state, pickers);
    bits |= follow_rules(state);
    pickers.background.picked_this_frame = pickers.segmentation.picked_this_frame = false;
    state.changes |= bits;
    return bits;
}

std::uint32_t apply_path_color_edits(State& state, const PathColorEdits& edits, float default_stroke_width_px) noexcept
{
    std::uint32_t bits = 0;
    if (edits.fill_color_follows) { state.fill_color_follows = *edits.fill_color_follows; }
    if (edits.fill_color)
    {
        state.fill_color = *edits.fill_color;
        bits |= Changes::FillColor;
    }
    if (edits.stroke_color_follows) { state.stroke_color_follows = *edits.stroke_color_follows; }
    if (edits.stroke_color)
    {
        state.stroke_color = *edits.stroke_color;
        bits |= Changes::StrokeColor;
    }
    if (edits.stroke_width_px)
    {
        state.preferences.stroke_width_px = *edits.stroke_width_px;
        bits |= Changes::StrokeWidth;
    }
    if (edits.reset_to_defaults)
    {
        state.preferences.stroke_width_px = default_stroke_width_px;
        bits |= Changes::StrokeWidth;
        state.stroke_color_follows = true;
        state.fill_color_follows = true;
    }
    bits |= follow_rules(state);
    state.changes |= bits;
    return bits;
}

std::uint32_t set_stroke_width(State& state, float stroke_width_px) noexcept
{
    if (stroke_width_px == state.preferences.stroke_width_px) { return 0; }
    state.preferences.stroke_width_px = stroke_width_px;
    state.changes |= Changes::StrokeWidth;
    return Changes::StrokeWidth;
}

std::uint32_t set_preferences(State& state, const Preferences& preferences) noexcept
{
    const Preferences& p = state.preferences;
    std::uint32_t bits = 0;
    if (preferences.path_style != p.path_style) { bits |= Changes::PathStyle; }
    if (preferences.stroke_width_px != p.stroke_width_px) { bits |= Changes::StrokeWidth; }
    if (preferences.show_view_info != p.show_view_info) { bits |= Changes::ShowViewInfo; }
    if (preferences.show_vectorization_info != p.show_vectorization_info) { bits |= Changes::ShowVectorizationInfo; }
    if (preferences.show_vectorization_nodes != p.show_vectorization_nodes) { bits |= Changes::ShowVectorizationNodes; }
    state.preferences = preferences;
    state.changes |= bits;
    return bits;
}

}  // namespace ui::toolbar
