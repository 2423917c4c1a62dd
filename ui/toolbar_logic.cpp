#include "ui/toolbar_logic.h"

#include "vectorization/image_defaults.h"

namespace ui::toolbar {

void Pickers::set_armed(int destination, bool armed) noexcept
{
    ColorPickerState& self = destination == 1 ? background : segmentation;
    ColorPickerState& other = destination == 1 ? segmentation : background;
    self.pipette_armed = armed;
    if (armed) { other.pipette_armed = false; }
}

void apply_view_transition(ViewControl control, int& image_view, int& curve_fitting_view) noexcept
{
    int& i = image_view;
    int& c = curve_fitting_view;
    switch (control)
    {
        case ViewControl::Split:
            if (i == 1)
            {
                i = 2;
                c = 2;
            }
            else
            {
                i = 1;
                c = 1;
            }
            break;
        case ViewControl::Flip:
            if (i == 0)
            {
                i = 2;
                c = 0;
            }
            else
            {
                i = 0;
                c = 2;
            }
            break;
        case ViewControl::ImageVisibility:
            if (i == 0) { i = 2; }
            else if (i == 1)
            {
                i = 2;
                c = 0;
            }
            else { i = 0; }
            break;
        case ViewControl::ContoursVisibility:
            if (c == 0) { c = 2; }
            else if (c == 2) { c = 0; }
            else if (i == 1)
            {
                i = 0;
                c = 2;
            }
            break;
    }
}

int zoom_command(const Fired& fired) noexcept
{
    if (fired.zoom_fit) { return 2; }
    if (fired.zoom_actual_size) { return 1; }
    if (fired.zoom_out) { return 4; }
    if (fired.zoom_in) { return 3; }
    return 0;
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

void begin_frame(State& state, Pickers& pickers, Input& input) noexcept
{
    state.changes = 0;
    if (input.apply_force_upscale)
    {
        state.upscale = input.force_upscale;
        input.apply_force_upscale = false;
    }
    for (ColorPickerState* picker : {&pickers.background, &pickers.segmentation})
    {
        picker->widget_active = false;
        picker->picked_this_frame = false;
        picker->enabled = true;
    }
    if (input.picked_color)
    {
        if (state.color_picker_destination == 1)
        {
            pickers.background.color = *input.picked_color;
            pickers.background.picked_this_frame = true;
        }
        else if (state.color_picker_destination == 2)
        {
            pickers.segmentation.color = *input.picked_color;
            pickers.segmentation.picked_this_frame = true;
        }
        input.picked_color.reset();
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
    if (state.zoom_command != 0) { state.changes |= Changes::Zoom; }

    state.color_picker_destination = pickers.background.pipette_armed ? 1 : pickers.segmentation.pipette_armed ? 2 : 0;

    if (pickers.background.picked_this_frame || pickers.background.color != state.background_color)
    {
        state.background_color = pickers.background.color;
        state.changes |= Changes::BackgroundColor;
    }
    if (pickers.segmentation.picked_this_frame || pickers.segmentation.color != state.segmentation_color)
    {
        state.segmentation_color = pickers.segmentation.color;
        state.changes |= Changes::SegmentationColor;
    }

    if (state.stroke_color_follows && state.stroke_color != state.segmentation_color)
    {
        state.stroke_color = state.segmentation_color;
        state.changes |= Changes::StrokeColor;
    }
    if (state.fill_color_follows && state.fill_color != state.segmentation_color)
    {
        state.fill_color = state.segmentation_color;
        state.changes |= Changes::FillColor;
    }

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

    if (state.changes & Changes::BackgroundColor) { pickers.segmentation.pipette_armed = false; }
    if (state.changes & Changes::SegmentationColor) { pickers.background.pipette_armed = false; }
    if (state.changes & (Changes::Grayscale | Changes::ColorTolerance | Changes::Precision | Changes::ViewMode))
    {
        pickers.background.pipette_armed = false;
        pickers.segmentation.pipette_armed = false;
    }
}

}  // namespace ui::toolbar
