/*
 * Draws the stroke width's drag field at a width of `width_in_fonts` font sizes. The drag covers
 * the persistent settings' limits, and a help marker follows it. The function returns true when a
 * drag or a typed edit changed the value.
 */
#include "ui/stroke_width_field.h"

#include "gui/static_string.h"
#include "gui/widgets.h"
#include "settings/persistent_settings.h"

#include <imgui.h>

namespace ui {

bool stroke_width_field(const char* id, float& stroke_width_px, float width_in_fonts)
{
    // The range comes from the persistent settings' limits, so every caller shares the same
    // bounds.
    const auto& limits = PersistentSettings::limits().vectorization_stroke_width_px;
    ImGui::SetNextItemWidth(width_in_fonts * ImGui::GetFontSize());
    // AlwaysClamp also clamps values typed in by hand, so the result always stays within [min,
    // max]. The logarithmic scale gives finer steps near the small widths.
    const bool changed = ImGui::DragFloat(id, &stroke_width_px, 0.1f, limits.min, limits.max, "%.3f px",
                                          ImGuiSliderFlags_Logarithmic | ImGuiSliderFlags_AlwaysClamp);
    ImGui::HelpMarker(
        localize::StaticString("slider-tooltip-stroke-width-px",
                               "Stroke width in pixels. Drag left and right to modify, or double-click on the value to edit it.")
            .c_str());
    return changed;
}

}  // namespace ui
