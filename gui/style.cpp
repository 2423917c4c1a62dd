/*
 * Defines the palette as constant colours built from 0..255 channels, the two checkerboard themes,
 * and the Dear ImGui style. imgui_set_style starts from a default-constructed ImGuiStyle, adjusts
 * a few sizes, paints every colour slot red, then overwrites the slots listed in its table and
 * installs the result as the current style. The conversions in namespace ImGui map our four-float
 * colours to ImVec4 and to the packed ImU32 form, and back, channel for channel.
 */
#include "gui/style.h"

#include "settings/persistent_settings.h"

#include <imgui.h>

namespace {

// Divides each 0..255 channel by 255, and alpha defaults to opaque; for example rgba(66, 150, 250,
// 100) gives about {0.259, 0.588, 0.980, 0.392}.
constexpr gui::style::Color rgba(int r, int g, int b, int a = 255)
{
    return {static_cast<float>(r) / 255.f, static_cast<float>(g) / 255.f, static_cast<float>(b) / 255.f, static_cast<float>(a) / 255.f};
}

}  // namespace

namespace gui::style {

// clang-format off
const Color& get_default_main_background_color()          { return persistent_settings::default_main_background_color; }
// Each colour is a function-local constexpr static, so the returned references stay valid for the
// whole run.
const Color& get_window_background_color()                { static constexpr Color c = rgba(240, 240, 243);    return c; }
const Color& get_toolbar_separator_color()                { static constexpr Color c = rgba(172, 190, 210);    return c; }
const Color& get_toolbar_section_background_color()       { static constexpr Color c = rgba(246, 246, 249);    return c; }
const Color& get_toolbar_section_header_background_color(){ static constexpr Color c = rgba(227, 227, 229);    return c; }
const Color& get_pressed_toggle_button_color()            { static constexpr Color c = rgba(66, 150, 250, 100); return c; }
const Color& get_toggle_button_border_color()             { static constexpr Color c = rgba(50, 50, 50);       return c; }
const Color& get_slider_track_color()                     { static constexpr Color c = rgba(140, 140, 140, 185); return c; }
const Color& get_logo_border_color()                      { static constexpr Color c = rgba(114, 102, 70);     return c; }
const Color& get_viewer_border_color()                    { static constexpr Color c = rgba(63, 63, 63);       return c; }
const Color& get_zoom_box_color()                         { static constexpr Color c = rgba(127, 127, 127);    return c; }
const Color& get_warning_text_color()                     { static constexpr Color c = rgba(127, 15, 15);      return c; }
const Color& get_text_link_color()                        { static constexpr Color c = rgba(30, 130, 252);     return c; }
// clang-format on

std::array<Color, 3> get_checkerboard_theme_colors(CheckerboardTheme theme)
{
    // Themes 0 and below get light grey squares with near-black text, and every positive theme
    // gets dark squares with near-white text; for example theme 1 gives rgba(28, 28, 28), rgba(50,
    // 50, 50) and 0.9 grey.
    if (theme <= 0) { return {rgba(252, 252, 252), rgba(225, 225, 225), Color{0.1f, 0.1f, 0.1f, 1.f}}; }
    return {rgba(28, 28, 28), rgba(50, 50, 50), Color{0.9f, 0.9f, 0.9f, 1.f}};
}

}  // namespace gui::style

void gui::imgui_set_style(bool /*dark*/)
{
    // A fresh default style, so no earlier change to the current style, such as sizes scaled for
    // the interface, carries over.
    ImGuiStyle style;  // the library's defaults
    style.WindowPadding = ImVec2(8.f, 8.f);
    style.WindowRounding = 5.f;
    style.FrameRounding = 4.f;
    style.GrabMinSize = 14.f;
    style.GrabRounding = 4.f;

    // Slots absent from the table below are still this red after the copy loop.
    for (ImVec4& color : style.Colors) { color = ImVec4(1.f, 0.f, 0.f, 1.f); }

    // Slots renamed in Dear ImGui 1.86 take their old names (TabSelected is TabActive); slots it
    // does not have are left out: TabSelectedOverline, CheckboxSelectedBg, TextLink (a constant
    // of the link widget) and InputTextCursor (the caret takes the Text colour).
    struct Entry
    {
        ImGuiCol slot;
        int r, g, b, a;
    };
    // Channels are written as 0..255 integers and converted through rgba when applied; WindowBg
    // matches get_window_background_color.
    static constexpr Entry entries[] = {
        {ImGuiCol_Text, 0, 0, 0, 255},
        {ImGuiCol_TextDisabled, 153, 153, 153, 255},
        {ImGuiCol_WindowBg, 240, 240, 243, 255},
        {ImGuiCol_ChildBg, 200, 200, 202, 240},
        {ImGuiCol_PopupBg, 255, 255, 255, 250},
        {ImGuiCol_Border, 0, 0, 0, 77},
        {ImGuiCol_BorderShadow, 0, 0, 0, 0},
        {ImGuiCol_FrameBg, 216, 232, 244, 255},
        {ImGuiCol_FrameBgHovered, 66, 150, 250, 102},
        {ImGuiCol_FrameBgActive, 66, 150, 250, 171},
        {ImGuiCol_TitleBg, 230, 230, 232, 255},
        {ImGuiCol_TitleBgActive, 230, 230, 232, 255},
        {ImGuiCol_TitleBgCollapsed, 230, 230, 232, 133},
        {ImGuiCol_MenuBarBg, 255, 255, 255, 255},
        {ImGuiCol_ScrollbarBg, 250, 250, 250, 135},
        {ImGuiCol_ScrollbarGrab, 176, 176, 176, 204},
        {ImGuiCol_ScrollbarGrabHovered, 125, 125, 125, 204},
        {ImGuiCol_ScrollbarGrabActive, 125, 125, 125, 255},
        {ImGuiCol_CheckMark, 66, 150, 250, 255},
        {ImGuiCol_SliderGrab, 26, 26, 26, 255},
        {ImGuiCol_SliderGrabActive, 66, 66, 66, 255},
        {ImGuiCol_Button, 66, 150, 250, 102},
        {ImGuiCol_ButtonHovered, 66, 150, 250, 255},
        {ImGuiCol_ButtonActive, 15, 135, 250, 255},
        {ImGuiCol_Header, 66, 150, 250, 79},
        {ImGuiCol_HeaderHovered, 66, 150, 250, 79},
        {ImGuiCol_HeaderActive, 66, 150, 250, 79},
        {ImGuiCol_Separator, 99, 99, 99, 158},
        {ImGuiCol_SeparatorHovered, 36, 112, 204, 199},
        {ImGuiCol_SeparatorActive, 36, 112, 204, 255},
        {ImGuiCol_ResizeGrip, 89, 89, 89, 43},
        {ImGuiCol_ResizeGripHovered, 66, 150, 250, 171},
        {ImGuiCol_ResizeGripActive, 66, 150, 250, 242},
        {ImGuiCol_TabHovered, 66, 150, 250, 79},
        {ImGuiCol_Tab, 194, 201, 212, 235},
        {ImGuiCol_TabActive, 66, 150, 250, 79},
        {ImGuiCol_PlotHistogram, 66, 150, 250, 255},
        {ImGuiCol_TableBorderStrong, 230, 230, 232, 255},
        {ImGuiCol_TextSelectedBg, 66, 150, 250, 89},
    };
    // ImGuiCol values are indices into style.Colors, so a slot listed twice would take the later
    // entry.
    for (const Entry& e : entries) { style.Colors[e.slot] = ImGui::to_imgui_color(rgba(e.r, e.g, e.b, e.a)); }
    // Replaces the whole current style at once; ImGui::GetStyle needs a current context.
    ImGui::GetStyle() = style;
}

namespace ImGui {

// Copies channels in order: red to x, green to y, blue to z, alpha to w.
ImVec4 to_imgui_color(const std::array<float, 4>& color) { return ImVec4(color[0], color[1], color[2], color[3]); }

// Packs through the library, which clamps each channel to 0..1 and scales it to 0..255.
std::uint32_t to_imgui_compact_color(const std::array<float, 4>& color) { return ImGui::ColorConvertFloat4ToU32(to_imgui_color(color)); }

// The inverse of to_imgui_color, mapping x..w back to red..alpha.
std::array<float, 4> to_float_color(const ImVec4& color) { return {color.x, color.y, color.z, color.w}; }

// Overwrites all four channels of `color`.
void set_color(std::array<float, 4>& color, const ImVec4& value) { color = to_float_color(value); }

}  // namespace ImGui
