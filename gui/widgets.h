#pragma once
// Widgets Dear ImGui does not have, in its namespace: sliders without a value text, a one-channel
// grey picker, a two-colour button, help markers and tooltips, text links that open URLs, the work
// area helpers, sized fonts and custom cursors.

#include <imgui.h>

#include <array>
#include <string>

namespace ImGui {

// -- Sliders ----------------------------------------------------------------------------------

/// A slider without a value text: one text line high, as wide as the item width; a horizontal
/// track `track_ratio` times the frame height and a round grab. The label, when not empty, is
/// drawn to the right.
bool PureSliderFloat(const char* label, float* value, float min, float max, float track_ratio = 0.3f, int flags = 0);
bool PureSliderInt(const char* label, int* value, int min, int max, float track_ratio = 0.3f, int flags = 0);

// -- Grey picker ------------------------------------------------------------------------------

/// A vertical luminance bar (white at the top, black at the bottom) over a numeric field, for a
/// grey level in 0..1. True when the value changed this frame.
bool MonochromeColorPicker(const char* label, float& value, int flags = 0);

namespace monochrome {
/// The value a click at `mouse_y` on a bar starting at `bar_top`, `height` pixels tall, selects:
/// 1 - clamp((mouse_y - bar_top) / (height - 1), 0, 1).
float value_at(float mouse_y, float bar_top, float height) noexcept;
/// The 0..255 integer shown for a value: clamp(value, 0, 1) x 255 + 0.5, truncated.
int to_byte(float value) noexcept;
/// The three lines of "Copy as..": float tuple, integer tuple and hexadecimal code.
std::array<std::string, 3> copy_texts(float value);
}  // namespace monochrome

// -- Buttons and texts ------------------------------------------------------------------------

/// `color_a` on the left half, `color_b` on the right half of the inner box (the button box
/// shrunk by `inset`), both opaque; a frame border unless ImGuiColorEditFlags_NoBorder.
bool BiColorButton(const char* id, const ImVec4& color_a, const ImVec4& color_b, const ImVec2& size, const ImVec2& inset, int flags = 0);

/// "(?)" on the same line, with `text` in a tooltip.
void HelpMarker(const char* text);
/// `text` in a tooltip when the last item is hovered (nothing for null).
void TooltipTextUnformatted(const char* text);
void TextUnformattedColored(const ImVec4& color, const char* text);
void BulletTextUnformatted(const char* text);

// -- Links ------------------------------------------------------------------------------------

/// A text link: `label` (or the URL when null) in the link colour, underlined while hovered.
/// Clicking opens `url` with the desktop's URL opener; hovering shows `tooltip` with its first
/// "__URL__" replaced by the URL; its context menu copies the URL with the entry `copy_label`.
/// True when clicked.
bool TextLinkOpenURL(const char* label, const char* url, const char* tooltip, const char* copy_label);
/// Opens the URL with the desktop's URL opener (only http:// and https:// URLs).
void OpenURL(const char* url);
/// The tooltip of a link: `tooltip` with its first "__URL__" replaced by `url`.
std::string link_tooltip(const char* tooltip, const char* url);

// -- Dialogs ----------------------------------------------------------------------------------

/// The flags of a dialog: sized by its content, neither resized nor collapsed by the user, its
/// place not saved.
inline constexpr int dialog_flags =
    ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;
/// Begins a dialog window: centred on the main viewport the first frame it appears, titled
/// "<title>###<id>" when `id` is given (the window keeps its identity whatever its title says),
/// with a close button that clears *open. End() must follow, whatever it returned.
bool BeginDialog(const char* title, const char* id, bool* open, int flags = dialog_flags);
/// The body of a dialog in three columns: a fixed "pre" margin, the stretching "text" column and
/// a fixed "post" margin. EndTable() must follow when it returned true.
bool BeginDialogTable(const char* id, float pre_width, float post_width);
/// Starts the next row of the dialog's table, in its text column.
void DialogRow();

// -- Work area and window placement -----------------------------------------------------------

ImVec2 GetWorkspaceSize();
/// Top-left and bottom-right of the main viewport's work area (below the menu bar).
std::array<ImVec2, 2> GetWorkspaceBoundingBox();

/// A window's place relative to the work area's origin. A size of 0 or less on an axis means
/// "the rest of the work area"; the margin is taken off both sizes.
struct WindowLayout
{
    ImVec2 pos = ImVec2(0.f, 0.f);
    ImVec2 size = ImVec2(0.f, 0.f);
    ImVec2 margin = ImVec2(0.f, 0.f);
};
/// The size a layout gives: the layout's size when positive, else the rest of the work area from
/// its position, minus the margin; at least 1 x 1.
ImVec2 window_layout_size(const WindowLayout& layout, const ImVec2& work_size);
void SetNextWindowPos(const WindowLayout& layout, int condition);
void SetNextWindowPosAndSize(const WindowLayout& layout, int condition);

// -- Fonts and cursors (see DearImGuiContext) --------------------------------------------------

/// The main font at a size step (1.25 per step), and back.
void PushFontSize(int step);
void PopFontSize();
/// Asks for a custom cursor slot for this frame (see CustomMouseCursorManager).
void SetCustomMouseCursor(int slot);

}  // namespace ImGui
