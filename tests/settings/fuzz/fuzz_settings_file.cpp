// Fuzz target: the settings file as the program reads it at start-up and rewrites it at
// shutdown. Whatever the bytes:
// - every value read lies in its accepted range (the corners distinct, the floats finite);
// - the part handed to Dear ImGui holds window entries only;
// - the rewritten file reads back to the same values (the floats to within their six written
//   decimals), and a second rewrite changes nothing: a setting never drifts from run to run.
#include "settings/ini_file.h"
#include "settings/persistent_settings.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

namespace {

using stdutils::io::ini::Settings;

// Prints which property broke and aborts; the fuzzing engine records an abort as a failing input,
// so every invariant below is checked through here rather than with assertions that a release
// build could drop.
void require(bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf(stderr, "Settings file fuzz target: %s\n", what);
        std::abort();
    }
}

// Bounds are inclusive, so 0.f and 1.f both pass as colour channels; the isfinite test turns NaN
// and the infinities away before the bounds are compared.
bool in_range(float v, float min, float max) { return std::isfinite(v) && v >= min && v <= max; }

// Checks one reading against the accepted ranges: the window and most integer settings against
// literal bounds, and three floats against the bounds from PersistentSettings::limits().
void check_ranges(const PersistentSettings& p, const main_window::Properties& w)
{
    require(w.width >= 10 && w.width <= 65535 && w.height >= 10 && w.height <= 65535, "window size");
    require(w.msaa_samples >= 0 && w.msaa_samples <= 16, "msaa_samples");
    const auto& l = PersistentSettings::limits();
    require(p.checkerboard_theme >= 0 && p.checkerboard_theme <= 1, "checkerboard_theme");
    // Each colour holds four floats: the first three channels must lie in [0, 1] and the alpha
    // must be exactly 1.
    for (const auto* color : {&p.viewport_background_color, &p.initial_segmentation_color, &p.transparent_image_background})
    {
        for (int i = 0; i < 3; ++i) { require(in_range((*color)[static_cast<std::size_t>(i)], 0.f, 1.f), "colour"); }
        require((*color)[3] == 1.f, "colour alpha");
    }
    require(p.vectorization_path_style >= 0 && p.vectorization_path_style <= 2, "vectorization_path_style");
    require(in_range(p.vectorization_stroke_width_px, l.vectorization_stroke_width_px.min, l.vectorization_stroke_width_px.max),
            "vectorization_stroke_width_px");
    require(in_range(p.control_points_size, l.control_points_size.min, l.control_points_size.max), "control_points_size");
    require(in_range(p.resolution_bar_thickness, l.resolution_bar_thickness.min, l.resolution_bar_thickness.max),
            "resolution_bar_thickness");
    require(p.ui_size_hint >= 0 && p.ui_size_hint <= 2, "ui_size_hint");
    require(in_range(p.ui_extra_scaling, 0.1f, 10.f), "ui_extra_scaling");
    require(p.svg_file_indentation >= 0 && p.svg_file_indentation <= 4, "svg_file_indentation");
    require(p.svg_file_fp_fixed_precision >= 0 && p.svg_file_fp_fixed_precision <= 2, "svg_file_fp_fixed_precision");
    const auto& r = p.read_only;
    // A set drops duplicates, so a size of 4 together with a smallest value of at least 0 and a
    // largest of at most 3 means the corners are 0, 1, 2 and 3 in some order; corners 0, 1, 1, 3
    // give the set {0, 1, 3} of size 3 and fail.
    const std::set<int> corners = {r.preview_render_corner, r.resolution_bar_corner, r.extra_info_overlay_corner,
                                   r.progress_bar_corner};
    require(corners.size() == 4 && *corners.begin() >= 0 && *corners.rbegin() <= 3, "corners");
    require(in_range(r.initial_preview_window_width_ratio, 0.05f, 0.5f), "initial_preview_window_width_ratio");
    require(r.force_upscale_image_size_threshold >= 0 && r.force_upscale_image_size_threshold <= 8192,
            "force_upscale_image_size_threshold");
    // Each transform may be absent; when it holds a value, that value must be finite.
    for (const auto* v : {&r.background_asset_scale, &r.background_asset_translate_x, &r.background_asset_translate_y})
    {
        require(!v->has_value() || std::isfinite(**v), "background asset transform");
    }
}

/// Two readings agree; floats to `tolerance` (relative), everything else exactly.
bool same(const PersistentSettings& a, const PersistentSettings& b, float tolerance)
{
    // The tolerance is relative to |x| but never tighter than absolute: with tolerance 1e-5, x =
    // 0.5 allows a difference of 1e-5, while x = 200 allows 200 * 1e-5 = 0.002.
    const auto near = [tolerance](float x, float y) { return std::abs(x - y) <= tolerance * std::max(1.f, std::abs(x)); };
    const auto& ra = a.read_only;
    const auto& rb = b.read_only;
    // Only the stroke width, control point size, bar thickness and extra scaling go through near;
    // every other field, the read_only ratio and the optional transforms included, must match
    // exactly.
    return a.initial_use_checkerboard_background == b.initial_use_checkerboard_background
           && a.checkerboard_theme == b.checkerboard_theme && a.viewport_background_color == b.viewport_background_color
           && a.initial_segmentation_color == b.initial_segmentation_color
           && a.transparent_image_background == b.transparent_image_background
           && a.vectorization_path_style == b.vectorization_path_style
           && near(a.vectorization_stroke_width_px, b.vectorization_stroke_width_px)
           && near(a.control_points_size, b.control_points_size)
           && near(a.resolution_bar_thickness, b.resolution_bar_thickness)
           && a.show_vectorization_nodes == b.show_vectorization_nodes
           && a.show_vectorization_info == b.show_vectorization_info && a.show_view_info == b.show_view_info
           && a.check_for_updates_at_startup == b.check_for_updates_at_startup && a.ui_size_hint == b.ui_size_hint
           && near(a.ui_extra_scaling, b.ui_extra_scaling)
           && a.output_file_force_transparent_background == b.output_file_force_transparent_background
           && a.svg_file_indentation == b.svg_file_indentation
           && a.svg_file_fp_fixed_precision == b.svg_file_fp_fixed_precision
           && a.svg_file_use_source_filename_as_title == b.svg_file_use_source_filename_as_title
           && ra.preview_render_corner == rb.preview_render_corner && ra.resolution_bar_corner == rb.resolution_bar_corner
           && ra.extra_info_overlay_corner == rb.extra_info_overlay_corner
           && ra.progress_bar_corner == rb.progress_bar_corner && ra.progress_bar_show == rb.progress_bar_show
           && ra.control_points_bw == rb.control_points_bw && ra.enable_trace_log == rb.enable_trace_log
           && ra.enable_extra_svg_metadata == rb.enable_extra_svg_metadata
           && ra.svg_file_include_xml_declaration_header == rb.svg_file_include_xml_declaration_header
           && ra.initial_preview_window_width_ratio == rb.initial_preview_window_width_ratio
           && ra.force_upscale_image_size_threshold == rb.force_upscale_image_size_threshold
           && ra.background_asset_scale == rb.background_asset_scale
           && ra.background_asset_translate_x == rb.background_asset_translate_x
           && ra.background_asset_translate_y == rb.background_asset_translate_y;
}

// The three results of one read; rewrite needs the split sections in order to write the settings
// and window back into them.
struct Reading
{
    ini::IniFile::Settings sections;
    PersistentSettings settings;
    main_window::Properties window;
};

/// What the program reads at start-up from the file's text.
Reading read(const std::string& text)
{
    // Discards every log message, since malformed input is expected here and only the resulting
    // values are checked.
    const stdutils::io::LogFn log = [](int, std::string_view) {};
    std::istringstream in(text);
    Reading r;
    // The text is parsed with the program's type hints and split into its sections; the settings
    // are then built from the settings section alone, and the window properties from all the split
    // sections.
    r.sections = ini::split_sections(stdutils::io::ini::parse_from_stream(in, ini::section_type_hints(), log), log);
    r.settings = PersistentSettings::from_ini_section(r.sections.settings);
    r.window = ini::window_properties_from_ini_file_settings(r.sections);
    // Every reading is checked, so the reading of the rewritten file has to keep the same ranges
    // as the first.
    check_ranges(r.settings, r.window);
    return r;
}

/// What the program writes at shutdown, before Dear ImGui appends its block.
std::string rewrite(Reading r)
{
    // The reading is taken by value, so the caller's reading stays untouched while the window and
    // settings are written back into this copy's sections.
    ini::set_mutable_window_properties_in_gui_section(r.window, r.sections.gui);
    r.settings.update_ini_section(r.sections.settings);
    ini::update_mutable_rendering_properties_if_present(r.window, r.sections.rendering);
    Settings document;
    // Sections are merged in a fixed order, gui, rendering, settings and net, and an empty section
    // is skipped so that no bare header gets written.
    for (const auto* section : {&r.sections.gui, &r.sections.rendering, &r.sections.settings, &r.sections.net})
    {
        if (!section->settings.empty()) { document.merge_section(*section); }
    }
    std::ostringstream out;
    // With a non-empty header the writer starts the text with a '# ' comment line holding it,
    // ahead of the settings.
    stdutils::io::ini::save_as_stream(out, document, {}, "Pelmora");
    return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The bytes are copied as they are, embedded NULs included, because the settings text may hold
    // anything.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Reading first = read(text);
    (void)ini::get_http_hostname(first.sections);

    // Only window entries for the library, each line as the library splits them.
    const std::string library = ini::dear_imgui_window_entries(text, {});
    // The window entries handed to Dear ImGui must contain no carriage return at all, whatever
    // line endings the input used.
    require(library.find('\r') == std::string::npos, "a carriage return reaches the library");
    for (std::size_t begin = 0; begin < library.size();)
    {
        const std::size_t end = library.find('\n', begin);
        const std::string_view line = std::string_view(library).substr(begin, end - begin);
        // Only header lines, those that start with '[' and end with ']', are checked; the
        // key=value lines beneath a header are let through.
        if (!line.empty() && line.front() == '[' && line.back() == ']')
        {
            // The prefix "[Window][" is exactly 9 characters long, so the first 9 characters of
            // each header must equal it.
            require(line.substr(0, 9) == "[Window][", "an entry other than a window reaches the library");
        }
        begin = end + 1;
    }

    // The rewrite's output becomes the next start-up's input: reading it back must give the same
    // values.
    const std::string written = rewrite(first);
    const Reading second = read(written);
    // Floats are compared to 1e-5 relative because the file stores them with six decimals, so one
    // round trip can round away the last digits.
    require(same(first.settings, second.settings, 1e-5f), "the rewritten file reads back to other values");
    require(first.window.width == second.window.width && first.window.height == second.window.height
                && first.window.maximized == second.window.maximized
                && first.window.msaa_samples == second.window.msaa_samples,
            "the rewritten file reads back to another window");
    // The second rewrite must match the first byte for byte, so repeated start-up and shutdown
    // cycles can never shift a value.
    require(rewrite(second) == written, "a second rewrite changes the file");
    return 0;
}
