/*
 * Builds the export dialog on top of a PreviewWindow. ui_visit opens the preview's dialog frame,
 * adds a rendering-settings section with scale and antialiasing radio buttons, then closes the
 * frame and turns the pressed buttons into an Output. The settings live in a caller-owned struct
 * when one is given and in a fallback inside Impl otherwise. make_export_request packs the
 * normalised scale, the antialiasing parameters, the preview's look and the source coordinates,
 * and ui_visit calls it only in a frame where the primary button was pressed.
 */
#include "ui/export_rendering_window.h"

#include "gui/static_string.h"

#include <imgui.h>

#include <sstream>
#include <string>

namespace ui {

namespace {

using localize::StaticString;

}  // namespace

// Private state behind p_impl; the defaulted move leaves the moved-from window with a null p_impl,
// and every member dereferences it, so a moved-from window must not be used.
struct ExportRenderingWindow::Impl
{
    bitmap::io::Format format = bitmap::io::Format::PNG;
    std::unique_ptr<PreviewWindow> preview;
    Settings* settings = nullptr;
    Settings fallback_settings;

    // Every read and write of the settings goes through here, so with a null settings pointer the
    // choices last only as long as this window.
    Settings& s() { return settings ? *settings : fallback_settings; }
    const Settings& s() const { return settings ? *settings : fallback_settings; }
    // Fills the format placeholder, so "Save __EXPORT_FORMAT__" becomes "Save PNG" for the PNG
    // format.
    std::string with_format(const StaticString& text) const
    {
        return localize::replace_placeholders(text, {{"__EXPORT_FORMAT__", bitmap::io::format_to_str(format)}});
    }
    void rendering_settings_section(const Input& input);
};

void ExportRenderingWindow::Impl::rendering_settings_section(const Input& input)
{
    Settings& st = s();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(StaticString("export-rendering-window-settings-scale", "Scale:").c_str());
    // The stored scale is normalised before the comparison, so a stored 3 shows the 1x button as
    // selected.
    const int scale = output::export_scale(st.scale);
    const struct
    {
        const char* id;
        int value;
        StaticString label;
    } scales[] = {
        {"##img_scale_1", 1, StaticString("export-rendering-window-settings-scale-1x", "1x")},
        {"##img_scale_2", 2, StaticString("export-rendering-window-settings-scale-2x", "2x")},
        {"##img_scale_4", 4, StaticString("export-rendering-window-settings-scale-4x", "4x")},
    };
    for (const auto& row : scales)
    {
        ImGui::SameLine();
        // A click stores exactly 1, 2 or 4, which export_scale returns unchanged.
        if (ImGui::RadioButton(row.id, scale == row.value)) { st.scale = static_cast<float>(row.value); }
        ImGui::SameLine(0.f, ImGui::GetStyle().ItemInnerSpacing.x);
        ImGui::TextUnformatted(row.label.c_str());
    }

    {
        // Recomputed after the radio buttons, so the label already shows a click made in this
        // frame; an 800x600 source at 2x reads 1600x1200, and the 64-bit widening happens before
        // the multiplication.
        const int k = output::export_scale(st.scale);
        std::ostringstream size;
        size << k * static_cast<std::int64_t>(input.coordinates.width) << "x" << k * static_cast<std::int64_t>(input.coordinates.height);
        const std::string text = localize::replace_placeholders(
            StaticString("export-rendering-window-output-image-resolution", "Output Image resolution: __IMG_RESOLUTION__"),
            {{"__IMG_RESOLUTION__", size.str()}});
        ImGui::TextUnformatted(text.c_str());
    }

    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(StaticString("export-rendering-window-settings-antialiasing", "Antialiasing:").c_str());
    // Clamped to 0..2, so a stored level of 5 shows the "2" button as selected.
    const int level = output::clamp_antialiasing_level(st.antialiasing_level);
    const struct
    {
        const char* id;
        StaticString label;
    } levels[] = {
        {"##aa_level_0", StaticString("export-rendering-window-settings-antialiasing-0", "None")},
        {"##aa_level_1", StaticString("export-rendering-window-settings-antialiasing-1", "1")},
        {"##aa_level_2", StaticString("export-rendering-window-settings-antialiasing-2", "2")},
    };
    // The loop index is both the radio value and the stored level, so the rows of levels must stay
    // in the order 0, 1, 2.
    for (int k = 0; k < 3; ++k)
    {
        ImGui::SameLine();
        if (ImGui::RadioButton(levels[k].id, level == k)) { st.antialiasing_level = output::clamp_antialiasing_level(k); }
        ImGui::SameLine(0.f, ImGui::GetStyle().ItemInnerSpacing.x);
        ImGui::TextUnformatted(levels[k].label.c_str());
    }
}

ExportRenderingWindow::ExportRenderingWindow(bitmap::io::Format format, const renderer::GraphicsHub& hub, unsigned asset,
                                             renderer::ShapeRenderer* preview_renderer, const PreviewSettings& preview_settings,
                                             Settings* settings, bool* show_preview)
    : p_impl(std::make_unique<Impl>())
{
    Impl& d = *p_impl;
    d.format = format;
    d.settings = settings;
    // The preview is built here with the caller's show_preview flag; settings may be null, in
    // which case Impl's fallback is used.
    d.preview = std::make_unique<PreviewWindow>(hub, asset, preview_renderer, preview_settings, show_preview);
}

ExportRenderingWindow::~ExportRenderingWindow() = default;
ExportRenderingWindow::ExportRenderingWindow(ExportRenderingWindow&&) noexcept = default;
ExportRenderingWindow& ExportRenderingWindow::operator=(ExportRenderingWindow&&) noexcept = default;

std::string_view ExportRenderingWindow::format_name() const noexcept { return bitmap::io::format_to_str(p_impl->format); }
PreviewWindow& ExportRenderingWindow::preview_window() noexcept { return *p_impl->preview; }

output::ExportRequest ExportRenderingWindow::make_export_request(const output::SourceCoordinates& coordinates) const
{
    const Impl& d = *p_impl;
    output::ExportRequest request;
    request.format = d.format;
    // Both values are normalised again from the stored settings, so a request carries a scale of
    // 1, 2 or 4 and an antialiasing level clamped to 0..2.
    request.scale = output::export_scale(d.s().scale);
    request.antialiasing = output::antialiasing_settings(d.s().antialiasing_level);
    request.look = d.preview->settings();
    request.coordinates = coordinates;
    return request;
}

bool ExportRenderingWindow::ui_visit(const Input& input, Output& output)
{
    Impl& d = *p_impl;
    // Reset first, so a frame with no press returns empty optionals rather than the previous
    // frame's request.
    output = {};
    // The strings are declared before dialog and outlive it, because dialog keeps only their c_str
    // pointers for this frame.
    const std::string title = d.with_format(StaticString("export-rendering-window-title", "Export as a __EXPORT_FORMAT__ file"));
    const std::string save_text = d.with_format(StaticString("export-rendering-window-button-save-image", "Save __EXPORT_FORMAT__"));
    PreviewWindow::Dialog dialog;
    dialog.title = title.c_str();
    dialog.toolbar_height = input.toolbar_height;
    dialog.preview_corner = input.preview_corner;
    dialog.world_box = output::source_world_box(input.coordinates);
    dialog.stroke_width_px = input.stroke_width_px;
    dialog.primary_button_text = save_text.c_str();
    dialog.primary_enabled = input.can_save;
    // The settings section is drawn only when the dialog body is shown, but end_dialog runs either
    // way, and it is end_dialog that reports the pressed buttons.
    if (d.preview->begin_dialog(dialog))
    {
        d.preview->section(StaticString("export-rendering-window-rendering-settings-section-title", "Rendering settings").c_str());
        d.rendering_settings_section(input);
    }
    const PreviewWindow::Pressed pressed = d.preview->end_dialog(dialog);
    // Copied as the preview reports it, whether or not the primary button was pressed.
    output.stroke_width_px = pressed.stroke_width_px;
    // The request uses this frame's coordinates and the settings as they stand after any radio
    // click above.
    if (pressed.primary) { output.export_request = make_export_request(input.coordinates); }
    return !pressed.closed;
}

bool ExportRenderingWindow::render_preview(int framebuffer_width, int framebuffer_height, float framebuffer_scale)
{
    return p_impl->preview->render_preview(framebuffer_width, framebuffer_height, framebuffer_scale);
}

}  // namespace ui
