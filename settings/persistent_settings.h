#pragma once
// The user's preferences kept between runs: one section "settings" of the settings file.
//
// Every value read is validated and clamped, so a hand-edited file can never push the
// application outside its supported ranges; a missing key, or one of another type than its
// hint, keeps its default. The `ReadOnly` group is honoured when present but never written: it
// exists for users who edit the file.

#include "settings/ini.h"

#include <array>
#include <optional>

namespace persistent_settings {

using Color = std::array<float, 4>;  // red, green, blue, alpha in 0..1

/// The viewport's default background (87, 87, 90): the user-interface style shows the same
/// colour before any image is open.
inline constexpr Color default_main_background_color = {87.f / 255.f, 87.f / 255.f, 90.f / 255.f, 1.f};

/// Adds the typed placeholders of the "settings" section to `hints`.
void section_type_hints(stdutils::io::ini::Settings::Section& hints);

}  // namespace persistent_settings

/// "UI size:" levels and their scaling factors 1.0, 1.2, 1.44.
enum class UIExtraScalingLvl : int { Small = 0, Mid = 1, Big = 2 };
float ui_extra_scaling_factor(int level) noexcept;

struct PersistentSettings
{
    using Color = persistent_settings::Color;
    using Section = stdutils::io::ini::Settings::Section;

    bool initial_use_checkerboard_background = false;
    int checkerboard_theme = 0;                                   // 0 light, 1 dark
    Color viewport_background_color = persistent_settings::default_main_background_color;
    Color initial_segmentation_color = {0.f, 0.f, 0.f, 1.f};
    Color transparent_image_background = {1.f, 1.f, 1.f, 1.f};
    int vectorization_path_style = 2;                             // 0 outline, 1 filled with outline, 2 filled
    float vectorization_stroke_width_px = 1.f;                    // pixels, 0.01..100
    float control_points_size = 4.f;                              // pixels, 2..20
    float resolution_bar_thickness = 1.5f;                        // pixels, 1..4
    bool show_vectorization_nodes = false;
    bool show_vectorization_info = true;
    bool show_view_info = true;
    bool check_for_updates_at_startup = true;
    int ui_size_hint = 0;                                         // UIExtraScalingLvl
    float ui_extra_scaling = 1.f;                                 // 0.1..10; from the level unless overridden
    bool output_file_force_transparent_background = true;
    int svg_file_indentation = 2;                                 // 0..4
    int svg_file_fp_fixed_precision = 1;                          // 0..2
    bool svg_file_use_source_filename_as_title = false;
    bool all_colors = false;                                      // every colour traced at once
    int all_colors_count = 8;                                     // colours of the palette, 2..64
    int all_colors_layering = 0;                                  // 0 stacked, 1 cutout

    /// Honoured when present, never written back.
    struct ReadOnly
    {
        int preview_render_corner = 0;       // screen corners: 0 top left, 1 top right,
        int resolution_bar_corner = 1;       // 2 bottom left, 3 bottom right; four
        int extra_info_overlay_corner = 3;   // distinct values, else all four reset
        int progress_bar_corner = 2;
        bool progress_bar_show = true;
        bool control_points_bw = true;
        bool enable_trace_log = false;
        bool enable_extra_svg_metadata = false;
        bool svg_file_include_xml_declaration_header = false;
        float initial_preview_window_width_ratio = 0.2f;  // of the main window, 0.05..0.5
        int force_upscale_image_size_threshold = 1024;    // pixels, 0..8192
        std::optional<double> background_asset_scale;
        std::optional<double> background_asset_translate_x;
        std::optional<double> background_asset_translate_y;
    } read_only;

    /// (minimum, default, maximum) of the settings edited with sliders.
    template <typename T>
    struct Range
    {
        T min;
        T def;
        T max;
    };
    struct Limits
    {
        Range<int> checkerboard_theme;
        Range<int> vectorization_path_style;
        Range<float> vectorization_stroke_width_px;
        Range<float> control_points_size;
        Range<float> resolution_bar_thickness;
        Range<int> all_colors_count;
    };
    static const Limits& limits();

    /// The defaults, then every key of `section` read with its clamps and rules.
    static PersistentSettings from_ini_section(const Section& section);
    /// Adds or replaces the written-back keys (in their fixed order) and removes obsolete keys;
    /// other keys (read-only, unknown) stay where they are.
    void update_ini_section(Section& section) const;
    /// Every written-back field to its default; the read-only group is kept.
    void factory_reset();
};
