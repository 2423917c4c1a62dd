/*
 * Dialog for the fill colour, stroke colour and stroke width of the vectorized paths. input_of
 * takes a snapshot of the toolbar state; ui_visit draws from that snapshot and reports only this
 * frame's changes in PathColorEdits, leaving the caller to apply them. Each colour has a "follows
 * the segmentation colour" checkbox that greys out its swatch.
 */
#include "ui/color_selection_window.h"

#include "gui/static_string.h"
#include "gui/style.h"
#include "gui/widgets.h"
#include "ui/stroke_width_field.h"

#include <imgui.h>

namespace ui {

namespace {

using localize::StaticString;

// Only a swatch is shown, with no numeric fields and no alpha; the label is hidden because its
// text is drawn beside the swatch.
constexpr ImGuiColorEditFlags edit_flags = ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_NoAlpha | ImGuiColorEditFlags_NoLabel;

/// The "follows the segmentation colour" checkbox on one row, the colour swatch (greyed out while
/// following) with its label on the next. New values go to the optionals.
void color_rows(const char* checkbox_id, const StaticString& flag_text, const char* swatch_id, const StaticString& label, bool follows,
                const toolbar::Color& color, std::optional<bool>& new_follows, std::optional<toolbar::Color>& new_color)
{
    ImGui::DialogRow();
    // The checkbox edits a copy, and the optional is set only on a click, so an untouched row
    // reports nothing.
    bool flag = follows;
    if (ImGui::Checkbox(checkbox_id, &flag)) { new_follows = flag; }
    ImGui::SameLine();
    ImGui::TextUnformatted(flag_text.c_str());
    ImGui::DialogRow();
    // The disabled state uses the value just edited, so the swatch greys out in the same frame as
    // the click.
    ImGui::BeginDisabled(flag);
    toolbar::Color edited = color;
    if (ImGui::ColorEdit4(swatch_id, edited.data(), edit_flags)) { new_color = edited; }
    ImGui::SameLine();
    ImGui::TextUnformatted(label.c_str());
    ImGui::EndDisabled();
}

}  // namespace

ColorSelectionWindow::Input ColorSelectionWindow::input_of(const toolbar::State& s) noexcept
{
    // Aggregate initialisation, so the values must follow the field order of Input.
    return {s.fill_color_follows, s.fill_color, s.stroke_color_follows, s.stroke_color, s.preferences.stroke_width_px};
}

bool ColorSelectionWindow::ui_visit(const Input& input, toolbar::PathColorEdits& edits)
{
    // Cleared on every call, so edits holds only this frame's changes; an empty optional means
    // unchanged.
    edits = {};
    bool keep_open = true;
    const StaticString title("curve-fitting-color-selection-window-title", "Vectorization color selection");
    if (ImGui::BeginDialog(title.c_str(), title.id(), &keep_open))
    {
        const float spacer = 2.f * ImGui::GetFontSize();
        if (ImGui::BeginDialogTable("settings", spacer, spacer))
        {
            color_rows("##curve-fitting-color-selection-fill-color-checkbox",
                       StaticString("curve-fitting-color-selection-fill-color-flag", "Fill color is the same as the segmentation color"),
                       "##curve-fitting-color-selection-fill-color",
                       StaticString("curve-fitting-color-selection-fill-color-label", "Fill color"), input.fill_color_follows,
                       input.fill_color, edits.fill_color_follows, edits.fill_color);
            color_rows("##curve-fitting-color-selection-path-color-checkbox",
                       StaticString("curve-fitting-color-selection-path-color-flag", "Stroke color is the same as the segmentation color"),
                       "##curve-fitting-color-selection-path-color",
                       StaticString("curve-fitting-color-selection-path-color-label", "Stroke color"), input.stroke_color_follows,
                       input.stroke_color, edits.stroke_color_follows, edits.stroke_color);

            ImGui::DialogRow();
            ImGui::AlignTextToFramePadding();
            ImGui::TextUnformatted(StaticString("curve-fitting-color-selection-stroke-width-px", "Stroke width:").c_str());
            ImGui::SameLine();
            float width = input.stroke_width_px;
            // The width is reported only when the field signals a change.
            if (stroke_width_field("##color_selection_window_vectorization_stroke_width_px", width, 8.f)) { edits.stroke_width_px = width; }

            ImGui::DialogRow();
            // OK only closes the dialog; the changes were already reported on the frames they
            // happened.
            if (ImGui::Button(StaticString("curve-fitting-color-selection-ok", "OK").c_str())) { keep_open = false; }
            ImGui::SameLine();
            if (ImGui::Button(StaticString("curve-fitting-color-selection-reset-defaults", "Reset to defaults").c_str()))
            {
                // The reset is only flagged here; the caller restores the defaults.
                edits.reset_to_defaults = true;
            }
            ImGui::EndTable();
        }
    }
    ImGui::End();
    return keep_open;
}

}  // namespace ui
