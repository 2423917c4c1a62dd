#include "ui/save_svg_window.h"

#include "desktop/dialogs.h"
#include "gui/image_atlas.h"
#include "gui/static_string.h"
#include "gui/widgets.h"
#include "settings/persistent_settings.h"
#include "stdutils/io.h"
#include "ui/vector_file.h"

#include <imgui.h>

#include <algorithm>
#include <cstring>
#include <deque>

namespace ui {

namespace {

using localize::StaticString;
namespace Severity = stdutils::io::Severity;

const std::string& format_name()
{
    static const std::string name(vector_file::format_to_str(vector_file::Format::SVG));
    return name;
}

/// A text with "__VECTOR_FORMAT__" replaced by "SVG", built once.
const std::string& with_format(const StaticString& text)
{
    // One cache per key: the few texts of this window.
    struct Entry
    {
        const char* key;
        std::string text;
    };
    static std::deque<Entry> cache;  // references stay valid as it grows
    for (const Entry& e : cache)
    {
        if (std::strcmp(e.key, text.id()) == 0) { return e.text; }
    }
    cache.push_back({text.id(), localize::replace_placeholders(text, {{"__VECTOR_FORMAT__", format_name()}})});
    return cache.back().text;
}

/// One line of radio buttons; the clicked one stores its value when it differs.
template <std::size_t N>
bool radio_line(const char* id_suffix, const std::array<int, N>& values, const std::array<const char*, N>& labels, int& value)
{
    bool changed = false;
    for (std::size_t k = 0; k < N; ++k)
    {
        if (k > 0) { ImGui::SameLine(); }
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
    int bits = 0;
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

// ---------------------------------------------------------------------------------------------

struct SaveSVGWindow::Impl
{
    std::unique_ptr<PreviewWindow> preview;
    std::string source_stem;
    std::array<char, output::title_capacity + 1> title{};  // zero-terminated
    SVGFileSettings file_settings;
    // What the actions of this frame see.
    InOut* inout = nullptr;
    PersistentSettings* settings = nullptr;
    SaveSVGWindow* self = nullptr;

    void set_title(std::string_view text)
    {
        const std::string cut = output::cut_title(text);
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
    d.self = this;
    PreviewWindow::Actions actions;
    Impl* impl = p_impl.get();
    // The title section: the title, its delete button and the title flag.
    actions.first_section = [impl] {
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(StaticString("save-svg-window-svg-title", "Title:").c_str());
        ImGui::SameLine();
        ImGui::SetNextItemWidth(16.f * ImGui::GetFontSize());
        ImGui::InputText("##save_svg_window_title", impl->title.data(), impl->title.size());
        ImGui::SameLine();
        if (gui::imgui_transparent_icon_button("save_svg_window_title_delete", gui::get_icon_atlas({}), gui::IconIndex::TrashCan,
                                               StaticString("save-svg-window-svg-title-delete", "Delete the image title").c_str()))
        {
            impl->title.fill('\0');
        }
        int changed = 0;
        display_svg_file_settings(impl->file_settings, svg_file_settings_group::title, &changed, false);
        if (changed) { impl->self->on_title_flag_changed(); }
    };
    // The file format section: indentation and precision.
    actions.second_section = [impl] {
        display_svg_file_settings(impl->file_settings, svg_file_settings_group::indentation | svg_file_settings_group::precision, nullptr,
                                  false);
    };
    // "Save SVG": the request for the owner; the window stays open until the owner takes it.
    actions.primary_action = [impl] {
        if (impl->inout && impl->settings)
        {
            impl->inout->save_request = std::make_unique<SaveSVG::Input>(
                impl->self->make_save_request(impl->inout->coordinates, impl->settings->vectorization_stroke_width_px));
        }
        return true;
    };
    // "Save settings": into the persistent settings (the file is written at shutdown).
    actions.secondary_action = [impl] {
        if (!impl->settings) { return; }
        impl->settings->svg_file_use_source_filename_as_title = impl->file_settings.use_source_filename_as_title;
        impl->settings->svg_file_indentation = impl->file_settings.indentation;
        impl->settings->svg_file_fp_fixed_precision = impl->file_settings.fp_fixed_precision;
    };
    d.preview = std::make_unique<PreviewWindow>(hub, asset, preview_renderer, preview_settings, actions, show_preview);
    d.source_stem = output::source_file_stem(source_file_name);
    d.file_settings.use_source_filename_as_title = settings.svg_file_use_source_filename_as_title;
    d.file_settings.indentation = settings.svg_file_indentation;
    d.file_settings.fp_fixed_precision = settings.svg_file_fp_fixed_precision;
    if (d.file_settings.use_source_filename_as_title) { copy_title_from_source_filename(); }
}

SaveSVGWindow::~SaveSVGWindow() = default;
// The actions hold the Impl's address, which a move keeps; `self` follows the object.
SaveSVGWindow::SaveSVGWindow(SaveSVGWindow&& other) noexcept : p_impl(std::move(other.p_impl))
{
    if (p_impl) { p_impl->self = this; }
}
SaveSVGWindow& SaveSVGWindow::operator=(SaveSVGWindow&& other) noexcept
{
    p_impl = std::move(other.p_impl);
    if (p_impl) { p_impl->self = this; }
    return *this;
}

void SaveSVGWindow::clear_title() { p_impl->title.fill('\0'); }
void SaveSVGWindow::copy_title_from_source_filename() { p_impl->set_title(p_impl->source_stem); }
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

bool SaveSVGWindow::ui_visit(InOut& inout, PersistentSettings& settings, const stdutils::io::LogFn& log)
{
    Impl& d = *p_impl;
    d.inout = &inout;
    d.settings = &settings;
    PreviewWindow::InOut in;
    in.primary_enabled = inout.can_save;
    in.secondary_enabled = true;
    in.toolbar_height = inout.toolbar_height;
    in.preview_corner = inout.preview_corner;
    in.world_box = output::source_world_box(inout.coordinates);
    const std::string& window_title = with_format(StaticString("save-svg-window-window-title", "Save __VECTOR_FORMAT__ file"));
    in.title = window_title.c_str();
    in.first_section_title = StaticString("save-svg-window-image-title-section-title", "Image title").c_str();
    in.second_section_title =
        with_format(StaticString("save-svg-window-file-format-section-title", "__VECTOR_FORMAT__ file format")).c_str();
    in.primary_button_text = with_format(StaticString("save-svg-window-save-button-text", "Save __VECTOR_FORMAT__")).c_str();
    in.secondary_button_text = StaticString("save-svg-window-button-save-settings", "Save settings").c_str();
    const bool open = d.preview->ui_visit(in, log);
    d.inout = nullptr;
    d.settings = nullptr;
    return open;
}

bool SaveSVGWindow::render_preview(int framebuffer_width, int framebuffer_height, float framebuffer_scale)
{
    return p_impl->preview->render_preview(framebuffer_width, framebuffer_height, framebuffer_scale);
}

// ---------------------------------------------------------------------------------------------

std::filesystem::path default_svg_file_name(std::string_view source_file_name)
{
    std::string stem = output::source_file_stem(source_file_name);
    if (stem.empty()) { stem = "image"; }
    return std::filesystem::path(stem + std::string(vector_file::main_file_extension(vector_file::Format::SVG)));
}

bool save_svg_request_to_file(const SaveSVG::Input& request, const SaveSVGFileInput& input, const stdutils::io::LogFn& log)
{
    const std::string_view extension = vector_file::main_file_extension(vector_file::Format::SVG);
    const std::string& title = with_format(StaticString("save-svg-dialog-title", "Save __VECTOR_FORMAT__ file"));
    const desktop::FileFilter filter{with_format(StaticString("save-svg-dialog-file-filter", "__VECTOR_FORMAT__ file")),
                                     std::string("*").append(extension)};
    const std::filesystem::path chosen =
        desktop::save_file_dialog(title, filter, default_svg_file_name(input.source_file_name), true, &log);
    if (chosen.empty()) { return false; }
    const std::filesystem::path path = output::with_extension_if_missing(chosen, extension);
    static const SaveSVG::Paths no_paths;
    const bool saved =
        SaveSVG::save_svg_file(path, request, input.file_settings, input.paths ? *input.paths : no_paths, input.metadata, log);
    if (saved)
    {
        stdutils::io::log_if(log, Severity::INFO, "Saved " + format_name() + " file " + stdutils::io::details::quoted(path));
        return true;
    }
    stdutils::io::log_if(log, Severity::ERR, "Failed to save " + format_name() + " file " + stdutils::io::details::quoted(path));
    desktop::blocking_ui_alert(with_format(StaticString("alert-failed-save-svg-title", "Could not save the __VECTOR_FORMAT__ file")),
                               with_format(StaticString("alert-failed-save-svg-text",
                                                        "The application could not save the __VECTOR_FORMAT__ file, please check the "
                                                        "user's permissions on the output file.")),
                               Severity::ERR, &log);
    return false;
}

}  // namespace ui
