/*
 * Reads and writes PersistentSettings as the "settings" section of the INI document.
 * section_type_hints gives every key a type so the parser produces Bool, Int64 and Double
 * settings, which the readers here require, since get_value_as never converts between types.
 * from_ini_section starts from the defaults and overwrites each field whose key is present with
 * the right type, clamping numbers into range and checking the overlay corners as a group.
 * update_ini_section writes the editable fields back and removes the keys of earlier versions,
 * leaving the read-only keys as the section already holds them; factory_reset likewise keeps the
 * read-only values.
 */
#include "settings/persistent_settings.h"

#include "stdutils/color.h"

#include <algorithm>
#include <string>

namespace {

using stdutils::io::ini::Setting;
using Section = stdutils::io::ini::Settings::Section;
using Type = Setting::Type;

// Keys of the section, by group.
constexpr const char* k_use_checkerboard = "initial_use_checkerboard_background";
constexpr const char* k_checkerboard_theme = "checkerboard_theme";
// Each colour has three keys, red, green and blue, in the order read_color and write_color index
// them.
constexpr const char* k_viewport_rgb[3] = {"viewport_background_color_r", "viewport_background_color_g",
                                           "viewport_background_color_b"};
constexpr const char* k_segmentation_rgb[3] = {"initial_segmentation_color_r", "initial_segmentation_color_g",
                                               "initial_segmentation_color_b"};
constexpr const char* k_transparent_rgb[3] = {"transparent_image_background_r", "transparent_image_background_g",
                                              "transparent_image_background_b"};
constexpr const char* k_path_style = "vectorization_path_style";
constexpr const char* k_stroke_width = "vectorization_stroke_width_px";
constexpr const char* k_control_points_size = "control_points_size";
constexpr const char* k_resolution_bar_thickness = "resolution_bar_thickness";
constexpr const char* k_show_nodes = "show_vectorization_nodes";
constexpr const char* k_show_vectorization_info = "show_vectorization_info";
constexpr const char* k_show_view_info = "show_view_info";
constexpr const char* k_check_for_updates = "check_for_updates_at_startup";
constexpr const char* k_ui_size_hint = "ui_size_hint";
constexpr const char* k_ui_extra_scaling = "ui_extra_scaling";
constexpr const char* k_force_transparent = "output_file_force_transparent_background";
constexpr const char* k_svg_indentation = "svg_file_indentation";
constexpr const char* k_svg_precision = "svg_file_fp_fixed_precision";
constexpr const char* k_svg_title = "svg_file_use_source_filename_as_title";
constexpr const char* k_all_colors = "all_colors";
constexpr const char* k_all_colors_count = "all_colors_count";
constexpr const char* k_all_colors_layering = "all_colors_layering";
constexpr const char* k_preview_corner = "preview_render_corner";
constexpr const char* k_resolution_corner = "resolution_bar_corner";
constexpr const char* k_info_corner = "extra_info_overlay_corner";
constexpr const char* k_progress_corner = "progress_bar_corner";
constexpr const char* k_progress_show = "progress_bar_show";
constexpr const char* k_control_points_bw = "control_points_bw";
constexpr const char* k_trace_log = "enable_trace_log";
constexpr const char* k_extra_svg_metadata = "enable_extra_svg_metadata";
constexpr const char* k_xml_declaration = "svg_file_include_xml_declaration_header";
constexpr const char* k_preview_width_ratio = "initial_preview_window_width_ratio";
constexpr const char* k_upscale_threshold = "force_upscale_image_size_threshold";
constexpr const char* k_bg_scale = "background_asset_scale";
constexpr const char* k_bg_translate_x = "background_asset_translate_x";
constexpr const char* k_bg_translate_y = "background_asset_translate_y";

// Keys of earlier versions, removed when the section is written.
constexpr const char* obsolete_keys[] = {
    "svg_file_fp_precision",        "initial_show_vectorization_info", "svg_file_stroke_width_px",
    "svg_file_transparent_background", "svg_preview_window_show",      "vectorization_info_corner",
    "svg_preview_window_width_ratio",
};

// -- Readers: a missing key or one of another type leaves the value as it is. ----------------

void read(const Section& s, const char* key, bool& value)
{
    if (const Setting* p = s.get_setting(key)) { value = p->get_value_as<bool>().value_or(value); }
}

std::optional<long long> read_int(const Section& s, const char* key)
{
    const Setting* p = s.get_setting(key);
    return p ? p->get_value_as<long long>() : std::nullopt;
}

void read(const Section& s, const char* key, int& value, int min, int max)
{
    // Clamping in long long before the cast means a file value beyond int range, such as
    // 5000000000 with 0..4, gives 4 instead of a wrapped int.
    if (const auto v = read_int(s, key)) { value = static_cast<int>(std::clamp<long long>(*v, min, max)); }
}

std::optional<double> read_double(const Section& s, const char* key)
{
    const Setting* p = s.get_setting(key);
    return p ? p->get_value_as<double>() : std::nullopt;
}

void read(const Section& s, const char* key, float& value, float min, float max)
{
    if (const auto v = read_double(s, key))
    {
        // The double is clamped before narrowing, so 1e300 becomes max, not infinity.
        value = static_cast<float>(std::clamp<double>(*v, min, max));  // NaN compares false: stays NaN
        // NaN fails both comparisons, so it is replaced by min.
        if (!(value >= min && value <= max)) { value = min; }
    }
}

// Clamps before scaling to 0..1: 300 gives 1.0, -5 gives 0.0 and 128 gives about 0.502.
float channel(long long byte) { return static_cast<float>(std::clamp<long long>(byte, 0, 255)) / 255.f; }

/// A colour whose missing channels read `missing` (0..255); alpha 255.
PersistentSettings::Color read_color(const Section& s, const char* const keys[3], long long missing)
{
    PersistentSettings::Color c = {0.f, 0.f, 0.f, 1.f};
    // Each channel falls back on its own: with only _r=255 in the file and missing 0, the colour
    // is (1, 0, 0, 1). Alpha is always 1, whatever the file holds.
    for (int i = 0; i < 3; ++i) { c[static_cast<std::size_t>(i)] = channel(read_int(s, keys[i]).value_or(missing)); }
    return c;
}

void write_color(Section& s, const char* const keys[3], const PersistentSettings::Color& color)
{
    // The colour goes through stdutils::RGBAColor to bytes, and only red, green and blue are
    // stored as Int64 settings; alpha is not written, matching read_color.
    const stdutils::RGBAColor bytes(color);
    const long long values[3] = {bytes.r, bytes.g, bytes.b};
    for (int i = 0; i < 3; ++i) { s.add_or_replace_setting(Setting(keys[i], values[i])); }
}

}  // namespace

namespace persistent_settings {

// Every key from_ini_section reads is hinted here with the type its reader asks for: colour
// channels are Int64 for read_int, and floats and the optional background values are Double. A key
// hinted with another type would never be read and would keep its default.
void section_type_hints(Section& hints)
{
    for (const char* key : {k_use_checkerboard, k_show_nodes, k_show_vectorization_info, k_show_view_info,
                            k_check_for_updates, k_force_transparent, k_svg_title, k_progress_show,
                            k_control_points_bw, k_trace_log, k_extra_svg_metadata, k_xml_declaration, k_all_colors})
    {
        hints.add_or_replace_setting(Setting(key, Type::Bool));
    }
    for (const char* key : {k_checkerboard_theme, k_path_style, k_ui_size_hint, k_svg_indentation, k_svg_precision,
                            k_preview_corner, k_resolution_corner, k_info_corner, k_progress_corner,
                            k_upscale_threshold, k_all_colors_count, k_all_colors_layering})
    {
        hints.add_or_replace_setting(Setting(key, Type::Int64));
    }
    for (const auto* keys : {k_viewport_rgb, k_segmentation_rgb, k_transparent_rgb})
    {
        for (int i = 0; i < 3; ++i) { hints.add_or_replace_setting(Setting(keys[i], Type::Int64)); }
    }
    for (const char* key : {k_stroke_width, k_control_points_size, k_resolution_bar_thickness, k_ui_extra_scaling,
                            k_preview_width_ratio, k_bg_scale, k_bg_translate_x, k_bg_translate_y})
    {
        hints.add_or_replace_setting(Setting(key, Type::Double));
    }
}

}  // namespace persistent_settings

// Level 1 scales by 1.2 and level 2 by 1.44, which is 1.2 squared; 0 and every other level give 1.
float ui_extra_scaling_factor(int level) noexcept
{
    switch (level)
    {
    case 1: return 1.2f;
    case 2: return 1.44f;
    default: return 1.f;
    }
}

const PersistentSettings::Limits& PersistentSettings::limits()
{
    // A function-local static, built once on first call and returned by reference, so callers may
    // keep the reference.
    static const Limits l = {{0, 0, 1}, {0, 2, 2}, {0.01f, 1.f, 100.f}, {2.f, 4.f, 20.f}, {1.f, 1.5f, 4.f}, {2, 8, 64}};
    return l;
}

PersistentSettings PersistentSettings::from_ini_section(const Section& s)
{
    // A default-constructed object, so every key missing or of the wrong type keeps its default,
    // except the fields below that are assigned unconditionally.
    PersistentSettings p;
    const Limits& l = limits();
    read(s, k_use_checkerboard, p.initial_use_checkerboard_background);
    read(s, k_checkerboard_theme, p.checkerboard_theme, l.checkerboard_theme.min, l.checkerboard_theme.max);

    // The viewport colour only as a whole; the other two channel by channel.
    if (std::all_of(std::begin(k_viewport_rgb), std::end(k_viewport_rgb),
                    [&](const char* key) { return read_int(s, key).has_value(); }))
    {
        p.viewport_background_color = read_color(s, k_viewport_rgb, 0);
    }
    // These two are always assigned: with the section empty, the segmentation colour reads black
    // (missing 0) and the transparent background reads white (missing 255), whatever the struct's
    // defaults are.
    p.initial_segmentation_color = read_color(s, k_segmentation_rgb, 0);
    p.transparent_image_background = read_color(s, k_transparent_rgb, 255);

    read(s, k_path_style, p.vectorization_path_style, l.vectorization_path_style.min, l.vectorization_path_style.max);
    read(s, k_stroke_width, p.vectorization_stroke_width_px, l.vectorization_stroke_width_px.min,
         l.vectorization_stroke_width_px.max);
    read(s, k_control_points_size, p.control_points_size, l.control_points_size.min, l.control_points_size.max);
    read(s, k_resolution_bar_thickness, p.resolution_bar_thickness, l.resolution_bar_thickness.min,
         l.resolution_bar_thickness.max);
    read(s, k_show_nodes, p.show_vectorization_nodes);
    read(s, k_show_vectorization_info, p.show_vectorization_info);
    read(s, k_show_view_info, p.show_view_info);
    read(s, k_check_for_updates, p.check_for_updates_at_startup);

    // The scaling: an explicit factor overrides the level.
    if (const auto factor = read_double(s, k_ui_extra_scaling))
    {
        // With a factor present the level is forced to 0 and the factor to 1 before the read,
        // which clamps it to 0.1..10 and turns NaN into 0.1. update_ini_section writes only the
        // level, so the factor stays in effect only because the section keeps its key.
        p.ui_size_hint = 0;
        p.ui_extra_scaling = 1.f;
        read(s, k_ui_extra_scaling, p.ui_extra_scaling, 0.1f, 10.f);
    }
    else
    {
        // Without a factor, the level is clamped to 0..2 and the factor derived from it:
        // ui_size_hint=2 gives 1.44.
        read(s, k_ui_size_hint, p.ui_size_hint, 0, 2);
        p.ui_extra_scaling = ui_extra_scaling_factor(p.ui_size_hint);
    }

    read(s, k_force_transparent, p.output_file_force_transparent_background);
    read(s, k_svg_indentation, p.svg_file_indentation, 0, 4);
    read(s, k_svg_precision, p.svg_file_fp_fixed_precision, 0, 2);
    read(s, k_svg_title, p.svg_file_use_source_filename_as_title);
    read(s, k_all_colors, p.all_colors);
    read(s, k_all_colors_count, p.all_colors_count, l.all_colors_count.min, l.all_colors_count.max);
    read(s, k_all_colors_layering, p.all_colors_layering, 0, 1);

    // Read-only fields are read here, but update_ini_section never writes them.
    ReadOnly& r = p.read_only;
    read(s, k_preview_corner, r.preview_render_corner, 0, 3);
    read(s, k_resolution_corner, r.resolution_bar_corner, 0, 3);
    read(s, k_info_corner, r.extra_info_overlay_corner, 0, 3);
    read(s, k_progress_corner, r.progress_bar_corner, 0, 3);
    {
        // The four overlays need distinct corners. After sorting, adjacent_find finds any equal
        // pair, and then all four return to the ReadOnly defaults, not just the clashing ones.
        // Example: preview 0 and resolution 0 from the file reset every corner.
        std::array<int, 4> corners = {r.preview_render_corner, r.resolution_bar_corner, r.extra_info_overlay_corner,
                                      r.progress_bar_corner};
        std::sort(corners.begin(), corners.end());
        if (std::adjacent_find(corners.begin(), corners.end()) != corners.end())
        {
            const ReadOnly defaults;
            r.preview_render_corner = defaults.preview_render_corner;
            r.resolution_bar_corner = defaults.resolution_bar_corner;
            r.extra_info_overlay_corner = defaults.extra_info_overlay_corner;
            r.progress_bar_corner = defaults.progress_bar_corner;
        }
    }
    read(s, k_progress_show, r.progress_bar_show);
    read(s, k_control_points_bw, r.control_points_bw);
    read(s, k_trace_log, r.enable_trace_log);
    read(s, k_extra_svg_metadata, r.enable_extra_svg_metadata);
    read(s, k_xml_declaration, r.svg_file_include_xml_declaration_header);
    // The ratio is clamped to 0.05..0.5 and the threshold to 0..8192.
    read(s, k_preview_width_ratio, r.initial_preview_window_width_ratio, 0.05f, 0.5f);
    read(s, k_upscale_threshold, r.force_upscale_image_size_threshold, 0, 8192);
    // These three stay optional and unclamped: a missing or non-Double value assigns std::nullopt,
    // replacing whatever default the field had.
    r.background_asset_scale = read_double(s, k_bg_scale);
    r.background_asset_translate_x = read_double(s, k_bg_translate_x);
    r.background_asset_translate_y = read_double(s, k_bg_translate_y);
    return p;
}

// Adds or replaces each editable key, keeping the position of keys already present and leaving
// every other key (the read-only ones, ui_extra_scaling, unknown ones) as it is; the obsolete keys
// are removed last.
void PersistentSettings::update_ini_section(Section& s) const
{
    s.add_or_replace_setting(Setting(k_use_checkerboard, initial_use_checkerboard_background));
    s.add_or_replace_setting(Setting(k_checkerboard_theme, checkerboard_theme));
    write_color(s, k_viewport_rgb, viewport_background_color);
    write_color(s, k_segmentation_rgb, initial_segmentation_color);
    write_color(s, k_transparent_rgb, transparent_image_background);
    s.add_or_replace_setting(Setting(k_path_style, vectorization_path_style));
    // Floats are stored as Double settings whose text comes from std::to_string, so 1.5 is written
    // as 1.500000.
    s.add_or_replace_setting(Setting(k_stroke_width, static_cast<double>(vectorization_stroke_width_px)));
    s.add_or_replace_setting(Setting(k_control_points_size, static_cast<double>(control_points_size)));
    s.add_or_replace_setting(Setting(k_resolution_bar_thickness, static_cast<double>(resolution_bar_thickness)));
    s.add_or_replace_setting(Setting(k_show_nodes, show_vectorization_nodes));
    s.add_or_replace_setting(Setting(k_show_vectorization_info, show_vectorization_info));
    s.add_or_replace_setting(Setting(k_show_view_info, show_view_info));
    s.add_or_replace_setting(Setting(k_check_for_updates, check_for_updates_at_startup));
    // Only the level is saved, never ui_extra_scaling.
    s.add_or_replace_setting(Setting(k_ui_size_hint, ui_size_hint));
    s.add_or_replace_setting(Setting(k_force_transparent, output_file_force_transparent_background));
    s.add_or_replace_setting(Setting(k_svg_indentation, svg_file_indentation));
    s.add_or_replace_setting(Setting(k_svg_precision, svg_file_fp_fixed_precision));
    s.add_or_replace_setting(Setting(k_svg_title, svg_file_use_source_filename_as_title));
    s.add_or_replace_setting(Setting(k_all_colors, all_colors));
    s.add_or_replace_setting(Setting(k_all_colors_count, all_colors_count));
    s.add_or_replace_setting(Setting(k_all_colors_layering, all_colors_layering));
    for (const char* key : obsolete_keys) { s.remove_setting(key); }
}

void PersistentSettings::factory_reset()
{
    // read_only is copied aside, every field is reset by assigning a default object, and then
    // read_only is restored, so the values read from the file's read-only keys survive a reset.
    const ReadOnly kept = read_only;
    *this = PersistentSettings{};
    read_only = kept;
}
