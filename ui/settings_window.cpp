/*
 * Draws the settings dialog as a dialog table. row() starts each row and section() adds a titled
 * one, and Dear ImGui widgets edit PersistentSettings fields in place. The stroke width is the
 * exception: it is edited on a copy of the toolbar's value from Input and reported through Output.
 * "Reset to defaults" calls factory_reset and flags it in Output. The returned flag starts true
 * each frame and is cleared by the close button or OK.
 */
#include "ui/settings_window.h"

#include "gui/static_string.h"
#include "gui/style.h"
#include "gui/widgets.h"
#include "settings/persistent_settings.h"
#include "ui/stroke_width_field.h"
#include "ui/svg_settings_group.h"

#include <imgui.h>

#include <algorithm>
#include <string>

namespace ui {

namespace {

using localize::StaticString;

// The swatch shows only the colour square, without numeric fields, alpha or label; its text is
// drawn next to it.
constexpr ImGuiColorEditFlags swatch_flags = ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_NoAlpha | ImGuiColorEditFlags_NoLabel;

void row() { ImGui::DialogRow(); }

void section(const char* title)
{
    row();
    ImGui::TextUnformatted(title);
    ImGui::Separator();
}

/// "( Use current: [colour] )": the button copies the toolbar's colour into `setting`. The
/// button is one font size square and sits one frame padding lower, on the text's line.
void use_current(const char* text, const char* id, const std::array<float, 4>& current, std::array<float, 4>& setting)
{
    ImGui::SameLine();
    ImGui::TextUnformatted("(");
    ImGui::SameLine();
    ImGui::TextUnformatted(text);
    ImGui::SameLine();
    // y is saved so the cursor can return to the text line for the closing parenthesis after the
    // lowered square.
    const float y = ImGui::GetCursorPosY();
    ImGui::SetCursorPosY(y + ImGui::GetStyle().FramePadding.y);
    const float side = ImGui::GetFontSize();
    if (ImGui::ColorButton(id, ImGui::to_imgui_color(current), ImGuiColorEditFlags_NoAlpha, ImVec2(side, side)))
    {
        // Alpha is forced to 1, so the copied colour is opaque whatever the toolbar's alpha.
        setting = {current[0], current[1], current[2], 1.f};
    }
    ImGui::SameLine();
    ImGui::SetCursorPosY(y);
    ImGui::TextUnformatted(")");
}

}  // namespace

void SettingsWindow::set_ui_size(PersistentSettings& settings, int level)
{
    // Out-of-range levels are clamped, 5 to 2 and -1 to 0, and the scaling factor is derived from
    // the clamped hint so the two fields always agree.
    settings.ui_size_hint = std::clamp(level, 0, 2);
    settings.ui_extra_scaling = ui_extra_scaling_factor(settings.ui_size_hint);
}

bool SettingsWindow::ui_visit(const Input& input, PersistentSettings& settings, Output& output)
{
    // Cleared each frame, so a stroke width or reset is reported only on the frame it happened.
    output = {};
    bool open = true;
    const StaticString title("settings-window-title", "Settings");
    if (ImGui::BeginDialog(title.c_str(), title.id(), &open))
    {
        if (ImGui::BeginDialogTable("settings", ImGui::GetFontSize(), ImGui::GetFontSize()))
        {
            section(StaticString("settings-window-general-settings-section-title", "General").c_str());
            row();
            ImGui::Checkbox(StaticString("settings-window-setting-check-for-updates-at-startup", "Check for updates at startup").c_str(),
                            &settings.check_for_updates_at_startup);
            row();
            ImGui::ColorEdit4("##settings_background_color", settings.transparent_image_background.data(), swatch_flags);
            ImGui::SameLine();
            ImGui::AlignTextToFramePadding();
            ImGui::TextUnformatted(
                StaticString("settings-window-setting-image-background-color", "Background color for transparent images").c_str());
            ImGui::HelpMarker(StaticString("settings-window-setting-image-background-color-tooltip",
                                           "The background is added upon loading the image if its format supports transparency (for "
                                           "example a PNG file).")
                                  .c_str());
            row();
            ImGui::ColorEdit4("##settings_segmentation_color", settings.initial_segmentation_color.data(), swatch_flags);
            ImGui::SameLine();
            ImGui::AlignTextToFramePadding();
            ImGui::TextUnformatted(
                StaticString("settings-window-setting-initial-segmentation-color", "Initial segmentation color").c_str());
            use_current(StaticString("settings-window-setting-initial-segmentation-color-use-current", "Use current:").c_str(),
                        "##settings_seg_color_current", input.segmentation_color, settings.initial_segmentation_color);
            row();
            ImGui::Checkbox(
                StaticString("settings-window-setting-force-transparent-background", "Output files have a transparent background").c_str(),
                &settings.output_file_force_transparent_background);
            ImGui::HelpMarker(StaticString("settings-window-setting-force-transparent-background-tooltip",
                                           "Specify the default policy when saving/exporting a file. If set, all saved files will have a "
                                           "transparent background. If unset, the background will match that of the main viewport. This "
                                           "can always be tuned in the preview window before saving.")
                                  .c_str());
            row();
            ImGui::AlignTextToFramePadding();
            ImGui::TextUnformatted(StaticString("settings-window-setting-stroke-width-px", "Stroke width:").c_str());
            ImGui::SameLine();
            {
                // A local copy: settings are not touched, and output gets the width only on a
                // frame when the field reports an edit.
                float width = input.stroke_width_px;
                if (stroke_width_field("##settings_vectorization_stroke_width_px", width, 8.f)) { output.stroke_width_px = width; }
            }

            section(StaticString("settings-window-ui-settings-section-title", "UI").c_str());
            row();
            ImGui::AlignTextToFramePadding();
            ImGui::TextUnformatted(StaticString("settings-window-setting-ui-size", "UI size:").c_str());
            {
                const StaticString labels[] = {
                    StaticString("settings-window-setting-ui-size-tiny", "Small"),
                    StaticString("settings-window-setting-ui-size-mid", "Mid"),
                    StaticString("settings-window-setting-ui-size-big", "Big"),
                };
                // k serves as the radio id suffix and as the level: the button shows selected when
                // ui_size_hint equals k, and clicking it sets the level together with its scaling.
                for (int k = 0; k < 3; ++k)
                {
                    ImGui::SameLine();
                    // The "##" id hides the radio's own label, so the text is drawn separately,
                    // closer, with the inner item spacing.
                    const std::string id = "##settings_ui_size_" + std::to_string(k);
                    if (ImGui::RadioButton(id.c_str(), settings.ui_size_hint == k)) { set_ui_size(settings, k); }
                    ImGui::SameLine(0.f, ImGui::GetStyle().ItemInnerSpacing.x);
                    ImGui::TextUnformatted(labels[k].c_str());
                }
            }
            row();
            ImGui::Checkbox(
                StaticString("settings-window-setting-initial-use-checkerboard-background", "Use the checkerboard background by default")
                    .c_str(),
                &settings.initial_use_checkerboard_background);
            row();
            ImGui::ColorEdit4("##settings_initial_viewport_background_color", settings.viewport_background_color.data(), swatch_flags);
            ImGui::SameLine();
            ImGui::AlignTextToFramePadding();
            ImGui::TextUnformatted(
                StaticString("settings-window-setting-initial-viewport-background-color", "Initial viewport background color").c_str());
            use_current(StaticString("settings-window-setting-initial-viewport-background-color-use-current", "Use current:").c_str(),
                        "##settings_background_color_current", input.background_color, settings.viewport_background_color);
            row();
            {
                const auto& limits = PersistentSettings::limits().control_points_size;
                ImGui::SetNextItemWidth(8.f * ImGui::GetFontSize());
                // AlwaysClamp keeps values typed with ctrl-click inside the limits too, not only
                // dragged ones.
                ImGui::SliderFloat(StaticString("settings-window-setting-initial-nodes-size", "Nodes size").c_str(),
                                   &settings.control_points_size, limits.min, limits.max, "%.1f", ImGuiSliderFlags_AlwaysClamp);
                ImGui::HelpMarker(StaticString("settings-window-setting-initial-nodes-size-tooltip",
                                               "The vectorization nodes are only visible if there is an active vectorization and the 'Show "
                                               "the vectorization nodes' button is pressed")
                                      .c_str());
            }

            // The SVG file settings, the defaults of the save window.
            section(StaticString("settings-window-svg-file-settings-section-title", "SVG file").c_str());
            row();
            // The same groups the save window shows, here editing the persistent defaults. No
            // change report is asked for, so toggling the title flag copies no stem here.
            display_svg_file_settings(
                settings, svg_file_settings_group::title | svg_file_settings_group::indentation | svg_file_settings_group::precision,
                nullptr, false);
            // EndTable sits inside the if, so it is called only when the table began.
            ImGui::EndTable();
        }
        // OK only closes: every edit was already written into settings as it was made.
        if (ImGui::Button(StaticString("settings-window-ok", "OK").c_str())) { open = false; }
        ImGui::SameLine();
        if (ImGui::Button(StaticString("settings-window-reset-defaults", "Reset to defaults").c_str()))
        {
            // The settings change at once; reset_to_defaults tells the caller to reset the
            // toolbar's values too.
            settings.factory_reset();
            output.reset_to_defaults = true;
        }
    }
    // End is outside the if, so it runs whatever BeginDialog returned.
    ImGui::End();
    return open;
}

}  // namespace ui
