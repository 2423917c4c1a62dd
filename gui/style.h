#pragma once
// The application's look: the palette of `gui::style`, the Dear ImGui style (`imgui_set_style`)
// and conversions between our colours (four floats, straight alpha, 0..1) and the library's.

#include <array>
#include <cstdint>

struct ImVec4;

namespace gui::style {

using Color = std::array<float, 4>;

const Color& get_default_main_background_color();
const Color& get_window_background_color();
const Color& get_toolbar_separator_color();
const Color& get_toolbar_section_background_color();
const Color& get_toolbar_section_header_background_color();
const Color& get_pressed_toggle_button_color();
const Color& get_toggle_button_border_color();
const Color& get_slider_track_color();
const Color& get_logo_border_color();
const Color& get_viewer_border_color();
const Color& get_zoom_box_color();
const Color& get_warning_text_color();
/// The colour of text links (Dear ImGui 1.86 has no style slot for it).
const Color& get_text_link_color();

/// 0 or below: the light theme; above 0: the dark theme.
using CheckerboardTheme = int;
/// The two squares of the checkerboard, then a text colour readable on it.
std::array<Color, 3> get_checkerboard_theme_colors(CheckerboardTheme theme);

}  // namespace gui::style

/// The library's default style with our sizes and colours. Every colour slot starts opaque red,
/// so a slot we forgot shows at once; the argument is not used.
namespace gui {

void imgui_set_style(bool dark = false);

}  // namespace gui

namespace ImGui {

ImVec4 to_imgui_color(const std::array<float, 4>& color);
/// The packed 32-bit form (ImU32) of the library's draw lists.
std::uint32_t to_imgui_compact_color(const std::array<float, 4>& color);
std::array<float, 4> to_float_color(const ImVec4& color);
void set_color(std::array<float, 4>& color, const ImVec4& value);

}  // namespace ImGui
