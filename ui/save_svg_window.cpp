/*
 * Keeps the SVG save dialog's state (title buffer, source file stem, SVG file settings) behind
 * Impl and drives an owned PreviewWindow each frame. ui_visit fills a PreviewWindow::Dialog from
 * the input and draws its two sections between begin_dialog and end_dialog. It then turns the
 * returned Pressed into an Output: a save request built from the current title, preview settings
 * and file settings; the file settings to keep; or a new stroke width. render_preview forwards to
 * the preview and belongs after the interface is built.
 */
#include "ui/save_svg_window.h"

#include "gui/image_atlas.h"
#include "gui/static_string.h"
#include "gui/widgets.h"
#include "settings/persistent_settings.h"
#include "ui/vector_file.h"

#include <imgui.h>

#include <algorithm>

namespace ui {

namespace {

using localize::StaticString;
using vector_file::svg_text;

}  // namespace

struct SaveSVGWindow::Impl
{
    std::unique_ptr<PreviewWindow> preview;
    std::string source_stem;
    // The extra byte keeps a terminator after title_capacity characters, since InputText gets the
    // full size and writes its own terminator within it.
    std::array<char, output::title_capacity + 1> title{};  // zero-terminated
    SVGFileSettings file_settings;

    void set_title(std::string_view text)
    {
        const std::string cut = output::cut_title(text);
        // Clearing before the copy keeps bytes of a longer previous title from showing after the
        // new, shorter one.
        title.fill('\0');
        std::copy(cut.begin(), cut.end(), title.begin());
    }
};

SaveSVGWindow::SaveSVGWindow(const renderer::GraphicsHub& hub, unsigned asset, renderer::ShapeRenderer* preview_renderer,
                             const PreviewSettings& preview_settings, const PersistentSettings& settings, std::string_view source_file_name,
                             bool* show_preview)
    : p_impl(std::make_unique<Impl>())
{
    Impl& d = *p_impl;
    d.preview = std::make_unique<PreviewWindow>(hub, asset, preview_renderer, preview_settings, show_preview);
    d.source_stem = output::source_file_stem(source_file_name);
    d.file_settings.use_source_filename_as_title = settings.svg_file_use_source_filename_as_title;
    d.file_settings.indentation = settings.svg_file_indentation;
    d.file_settings.fp_fixed_precision = settings.svg_file_fp_fixed_precision;
    // With the flag off the title stays all zeros, an empty string.
    if (d.file_settings.use_source_filename_as_title) { copy_title_from_source_filename(); }
}

SaveSVGWindow::~SaveSVGWindow() = default;
SaveSVGWindow::SaveSVGWindow(SaveSVGWindow&&) noexcept = default;
SaveSVGWindow& SaveSVGWindow::operator=(SaveSVGWindow&&) noexcept = default;

void SaveSVGWindow::clear_title() { p_impl->title.fill('\0'); }
void SaveSVGWindow::copy_title_from_source_filename() { p_impl->set_title(p_impl->source_stem); }
// Construction from data() stops at the first zero byte of the buffer.
std::string SaveSVGWindow::title() const { return std::string(p_impl->title.data()); }
void SaveSVGWindow::set_title(std::string_view title) { p_impl->set_title(title); }
const SVGFileSettings& SaveSVGWindow::file_settings() const noexcept { return p_impl->file_settings; }
std::string_view SaveSVGWindow::source_file_stem() const noexcept { return p_impl->source_stem; }
PreviewWindow& SaveSVGWindow::preview_window() noexcept { return *p_impl->preview; }

void SaveSVGWindow::on_title_flag_changed()
{
    // Switched on: the title becomes the source file stem; switched off: the title stays.
    if (p_impl->file_settings.use_source_filename_as_title) { copy_title_from_source_filename(); }
}

SaveSVG::Input SaveSVGWindow::make_save_request(const output::SourceCoordinates& coordinates, float stroke_width_px) const
{
    return output::make_save_request(coordinates, title(), p_impl->preview->settings(), stroke_width_px, p_impl->file_settings);
}

bool SaveSVGWindow::ui_visit(const Input& input, Output& output)
{
    Impl& d = *p_impl;
    // Reset first, so every optional stays empty on frames where nothing was pressed.
    output = {};
    PreviewWindow::Dialog dialog;
    dialog.title = svg_text(StaticString("save-svg-window-window-title", "Save __VECTOR_FORMAT__ file")).c_str();
    dialog.toolbar_height = input.toolbar_height;
    dialog.preview_corner = input.preview_corner;
    dialog.world_box = output::source_world_box(input.coordinates);
    dialog.stroke_width_px = input.stroke_width_px;
    dialog.primary_button_text = svg_text(StaticString("save-svg-window-save-button-text", "Save __VECTOR_FORMAT__")).c_str();
    dialog.primary_enabled = input.can_save;
    dialog.secondary_button_text = StaticString("save-svg-window-button-save-settings", "Save settings").c_str();
    dialog.secondary_enabled = true;
    // When this returns false the sections are skipped, but end_dialog below still runs, as
    // begin_dialog requires.
    if (d.preview->begin_dialog(dialog))
    {
        // The title: the text, its delete button and the title flag.
        d.preview->section(StaticString("save-svg-window-image-title-section-title", "Image title").c_str());
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(StaticString("save-svg-window-svg-title", "Title:").c_str());
        ImGui::SameLine();
        ImGui::SetNextItemWidth(16.f * ImGui::GetFontSize());
        ImGui::InputText("##save_svg_window_title", d.title.data(), d.title.size());
        ImGui::SameLine();
        if (gui::imgui_transparent_icon_button("save_svg_window_title_delete", gui::get_icon_atlas({}), gui::IconIndex::TrashCan,
                                               StaticString("save-svg-window-svg-title-delete", "Delete the image title").c_str()))
        {
            d.title.fill('\0');
        }
        int changed = 0;
        display_svg_file_settings(d.file_settings, svg_file_settings_group::title, &changed, false);
        // on_title_flag_changed runs only when the title group reported a change, so typing in the
        // title never overwrites it with the stem.
        if (changed) { on_title_flag_changed(); }

        // The file format: indentation and precision.
        d.preview->section(svg_text(StaticString("save-svg-window-file-format-section-title", "__VECTOR_FORMAT__ file format")).c_str());
        display_svg_file_settings(d.file_settings, svg_file_settings_group::indentation | svg_file_settings_group::precision, nullptr,
                                  false);
    }
    // Reached on every frame, whatever begin_dialog returned.
    const PreviewWindow::Pressed pressed = d.preview->end_dialog(dialog);
    output.stroke_width_px = pressed.stroke_width_px;
    // "Save SVG": the request of what the window shows now, with the width it shows.
    if (pressed.primary)
    {
        // A width edited this frame wins over the toolbar's: input 1.0 edited to 2.5 gives a
        // request with 2.5.
        output.save_request = make_save_request(input.coordinates, pressed.stroke_width_px.value_or(input.stroke_width_px));
    }
    // "Save settings": the SVG settings as the new defaults (the file is written at shutdown).
    if (pressed.secondary) { output.settings_to_keep = d.file_settings; }
    // Only the close button ends the window; Save and Save settings leave it open.
    return !pressed.closed;
}

bool SaveSVGWindow::render_preview(int framebuffer_width, int framebuffer_height, float framebuffer_scale)
{
    return p_impl->preview->render_preview(framebuffer_width, framebuffer_height, framebuffer_scale);
}

}  // namespace ui
