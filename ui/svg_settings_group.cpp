/*
 * Draws the SVG file settings: the title checkbox, the indentation radio line and the precision
 * radio line. Each group is drawn only when its svg_file_settings_group bit is in `which`. Both
 * overloads forward the matching fields, either of a working SVGFileSettings or of the persistent
 * defaults, to one display_groups function. The bits of the groups that changed are written to
 * `changed` when it is not null.
 */
#include "ui/svg_settings_group.h"

#include "gui/static_string.h"
#include "gui/widgets.h"
#include "settings/persistent_settings.h"

#include <imgui.h>

#include <array>
#include <string>

namespace ui {

namespace {

using localize::StaticString;

/// One line of radio buttons; the clicked one stores its value when it differs.
template <std::size_t N>
bool radio_line(const char* id_suffix, const std::array<int, N>& values, const std::array<const char*, N>& labels, int& value)
{
    // A click on the radio that is already selected reports no change, because of the value check
    // below.
    bool changed = false;
    for (std::size_t k = 0; k < N; ++k)
    {
        if (k > 0) { ImGui::SameLine(); }
        // The "##" suffix keeps ids apart when two lines share a visible label, such as "1" in
        // both the indentation line and the precision line.
        const std::string id = std::string(labels[k]) + "##" + id_suffix;
        if (ImGui::RadioButton(id.c_str(), value == values[k]) && value != values[k])
        {
            value = values[k];
            changed = true;
        }
    }
    return changed;
}

void display_groups(bool& use_title, int& indentation, int& precision, int which, int* changed, bool disabled)
{
    // Starts at zero, so a frame with no edit reports 0 rather than keeping an earlier value.
    int bits = 0;
    // Disabling covers all three groups and is closed by the EndDisabled call below, whatever
    // `which` holds.
    ImGui::BeginDisabled(disabled);
    if (which & svg_file_settings_group::title)
    {
        if (ImGui::Checkbox(StaticString("svg-file-settings-use-source-filename-as-title", "Use the source filename as the title").c_str(),
                            &use_title))
        {
            bits |= svg_file_settings_group::title;
        }
        ImGui::HelpMarker(StaticString("svg-file-settings-use-source-filename-as-title-tooltip",
                                       "The filename of the source image (without the file extension) will be used as the SVG title, "
                                       "using the <title> element.")
                              .c_str());
    }
    if (which & svg_file_settings_group::indentation)
    {
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(StaticString("svg-file-settings-indentation", "File indentation (spaces):").c_str());
        ImGui::SameLine();
        // N is given explicitly because a braced label list cannot deduce the array size. The
        // labels must follow the order of output::indentation_choices.
        if (radio_line<4>("svg_file_indent", output::indentation_choices, {"0", "1", "2", "4"}, indentation))
        {
            bits |= svg_file_settings_group::indentation;
        }
    }
    if (which & svg_file_settings_group::precision)
    {
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(StaticString("svg-file-settings-fp-fixed-precision", "Floating point accuracy:").c_str());
        ImGui::SameLine();
        if (radio_line<3>("svg_file_fixed_precision", output::precision_choices, {"1", "0.1", "0.01"}, precision))
        {
            bits |= svg_file_settings_group::precision;
        }
    }
    ImGui::EndDisabled();
    // The result is stored rather than OR'ed in, so `*changed` reflects this call only.
    if (changed) { *changed = bits; }
}

}  // namespace

void display_svg_file_settings(SVGFileSettings& settings, int which, int* changed, bool disabled)
{
    display_groups(settings.use_source_filename_as_title, settings.indentation, settings.fp_fixed_precision, which, changed, disabled);
}

void display_svg_file_settings(PersistentSettings& settings, int which, int* changed, bool disabled)
{
    display_groups(settings.svg_file_use_source_filename_as_title, settings.svg_file_indentation, settings.svg_file_fp_fixed_precision,
                   which, changed, disabled);
}

}  // namespace ui
