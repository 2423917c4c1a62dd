/*
 * Builds custom Dear ImGui widgets from the library's internal item calls: each reserves a box
 * with ItemSize and ItemAdd, lets the library's behaviour helpers handle input, and paints on the
 * current window's draw list. The grey picker puts an invisible button, a drag field and nested
 * popups inside one ID scope and group, then reports a change only when the value really moved.
 * Links send clicks through the URL opener module, which ignores anything but web URLs. The layout
 * helpers turn a WindowLayout, relative to the main viewport's work area, into the screen position
 * and size of the next window.
 */
#include "gui/widgets.h"

#include "gui/style.h"
#include "gui/url_opener.h"
#include "stdutils/string.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ImGui {

// ---------------------------------------------------------------------------------------------
// Sliders
// ---------------------------------------------------------------------------------------------

namespace {

// Lays out like a library slider, with the frame at item width and the label to its right, but
// draws a centred track and a grab instead of the frame and value text; SliderBehavior still does
// the dragging and clamping, and the format string only reaches it, where it can round the value
// to that precision.
bool pure_slider(const char* label, ImGuiDataType data_type, void* value, const void* min, const void* max, const char* format,
                 float track_ratio, int flags)
{
    ImGuiWindow* window = GetCurrentWindow();
    // Returning before GetID and ItemSize keeps a window whose items are skipped from claiming an
    // ID or moving the cursor.
    if (window->SkipItems) { return false; }
    ImGuiContext& g = *GImGui;
    const ImGuiStyle& style = g.Style;
    const ImGuiID id = window->GetID(label);
    const float width = CalcItemWidth();
    const ImVec2 label_size = CalcTextSize(label, nullptr, true);
    const ImVec2 pos = window->DC.CursorPos;
    const ImRect frame_bb(pos, ImVec2(pos.x + width, pos.y + GetFrameHeight()));
    // The label widens the layout box only when it has visible text; hovering and the nav box
    // still use just the frame.
    const ImRect total_bb(frame_bb.Min,
                          ImVec2(frame_bb.Max.x + (label_size.x > 0.f ? style.ItemInnerSpacing.x + label_size.x : 0.f), frame_bb.Max.y));
    ItemSize(total_bb, style.FramePadding.y);
    if (!ItemAdd(total_bb, id, &frame_bb)) { return false; }

    const bool hovered = ItemHoverable(frame_bb, id);
    // Activating on the press, before SliderBehavior runs, lets the behaviour see the slider as
    // active this same frame; the left and right nav mask keeps the arrow keys for the slider
    // instead of window navigation.
    if (hovered && g.IO.MouseClicked[0])
    {
        SetActiveID(id, window);
        SetFocusID(id, window);
        FocusWindow(window);
        g.ActiveIdUsingNavDirMask |= (1 << ImGuiDir_Left) | (1 << ImGuiDir_Right);
    }

    ImRect grab_bb;
    const bool changed = SliderBehavior(frame_bb, id, data_type, value, min, max, format, static_cast<ImGuiSliderFlags>(flags), &grab_bb);
    if (changed) { MarkItemEdited(id); }

    // The track: the frame colour on a horizontal band track_ratio x the frame height, centred.
    const float frame_h = frame_bb.GetHeight();
    // Example: a ratio of 0.3 on a 20-pixel frame gives a 6-pixel track starting 7 pixels below
    // the frame top, rounded by 3 so both ends are semicircles; ratios outside 0..1 are clamped.
    const float track_h = std::clamp(track_ratio, 0.f, 1.f) * frame_h;
    const float y0 = frame_bb.Min.y + 0.5f * (frame_h - track_h);
    const ImU32 track_color = GetColorU32(g.ActiveId == id ? ImGuiCol_FrameBgActive : hovered ? ImGuiCol_FrameBgHovered : ImGuiCol_FrameBg);
    window->DrawList->AddRectFilled(ImVec2(frame_bb.Min.x, y0), ImVec2(frame_bb.Max.x, y0 + track_h), track_color, 0.5f * track_h);
    // The grab: a rectangle rounded by half its height less 1, a disc for a square grab.
    if (grab_bb.Max.x > grab_bb.Min.x)
    {
        // The grab is drawn only when SliderBehavior returned a box with width; a 16-pixel-tall
        // grab gets rounding 7.
        const ImU32 grab_color = GetColorU32(g.ActiveId == id ? ImGuiCol_SliderGrabActive : ImGuiCol_SliderGrab);
        window->DrawList->AddRectFilled(grab_bb.Min, grab_bb.Max, grab_color, 0.5f * grab_bb.GetHeight() - 1.f);
    }
    // The FramePadding.y offset puts the label on the same baseline as text in a normal frame.
    if (label_size.x > 0.f) { RenderText(ImVec2(frame_bb.Max.x + style.ItemInnerSpacing.x, frame_bb.Min.y + style.FramePadding.y), label); }
    return changed;
}

}  // namespace

bool PureSliderFloat(const char* label, float* value, float min, float max, float track_ratio, int flags)
{
    // min and max are passed by the address of by-value parameters, which live until pure_slider
    // returns.
    return pure_slider(label, ImGuiDataType_Float, value, &min, &max, "%.3f", track_ratio, flags);
}

bool PureSliderInt(const char* label, int* value, int min, int max, float track_ratio, int flags)
{
    return pure_slider(label, ImGuiDataType_S32, value, &min, &max, "%d", track_ratio, flags);
}

// ---------------------------------------------------------------------------------------------
// Grey picker
// ---------------------------------------------------------------------------------------------

namespace monochrome {

// Dividing by height - 1 maps the top pixel row to 1 and the bottom row to 0; a height of 1 or
// less uses a span of 1 to avoid dividing by zero. Example: bar_top 100, height 101, mouse_y 150
// gives 1 - 50/100 = 0.5; a mouse above the bar clamps to 1.
float value_at(float mouse_y, float bar_top, float height) noexcept
{
    const float span = height > 1.f ? height - 1.f : 1.f;
    return 1.f - std::clamp((mouse_y - bar_top) / span, 0.f, 1.f);
}

// Rounds half up: 0.5 gives 127.5 + 0.5 = 128.
int to_byte(float value) noexcept { return static_cast<int>(std::clamp(value, 0.f, 1.f) * 255.f + 0.5f); }

// The float line prints the value unclamped, while the integer and hex lines share the clamped
// byte; alpha is always full. Example: 0.5 gives "(0.500f, 0.500f, 0.500f, 1.000f)",
// "(128,128,128,255)" and "#808080FF".
std::array<std::string, 3> copy_texts(float value)
{
    const int i = to_byte(value);
    char buffer[64];
    std::array<std::string, 3> texts;
    std::snprintf(buffer, sizeof(buffer), "(%.3ff, %.3ff, %.3ff, %.3ff)", value, value, value, 1.0);
    texts[0] = buffer;
    std::snprintf(buffer, sizeof(buffer), "(%d,%d,%d,%d)", i, i, i, 255);
    texts[1] = buffer;
    std::snprintf(buffer, sizeof(buffer), "#%02X%02X%02X%02X", i, i, i, 255);
    texts[2] = buffer;
    return texts;
}

}  // namespace monochrome

namespace {

// The pair of arrows that marks a value on a vertical bar, each a black arrow one unit larger
// under a white one, as the library's colour picker draws them.
void render_arrows_for_vertical_bar(ImDrawList* draw_list, ImVec2 pos, ImVec2 half, float bar_w, float alpha)
{
    // Alpha is clamped to 0..1 and rounded to a byte, so a style alpha above 1 cannot overflow the
    // colour's alpha field.
    const ImU32 a8 = static_cast<ImU32>(std::clamp(alpha, 0.f, 1.f) * 255.f + 0.5f);
    const ImU32 black = IM_COL32(0, 0, 0, a8);
    const ImU32 white = IM_COL32(255, 255, 255, a8);
    // Each black arrow is drawn first, one pixel further out and one unit larger, so it shows as
    // an outline around the white arrow drawn over it; the left pair points right from the bar's
    // left edge and the right pair points left from its right edge.
    RenderArrowPointingAt(draw_list, ImVec2(pos.x + half.x + 1, pos.y), ImVec2(half.x + 2, half.y + 1), ImGuiDir_Right, black);
    RenderArrowPointingAt(draw_list, ImVec2(pos.x + half.x, pos.y), half, ImGuiDir_Right, white);
    RenderArrowPointingAt(draw_list, ImVec2(pos.x + bar_w - half.x - 1, pos.y), ImVec2(half.x + 2, half.y + 1), ImGuiDir_Left, black);
    RenderArrowPointingAt(draw_list, ImVec2(pos.x + bar_w - half.x, pos.y), half, ImGuiDir_Left, white);
}

}  // namespace

bool MonochromeColorPicker(const char* label, float& value, int flags)
{
    ImGuiWindow* window = GetCurrentWindow();
    if (window->SkipItems) { return false; }
    ImGuiContext& g = *GImGui;
    const ImGuiStyle& style = g.Style;
    // Kept so that a drag ending on the same value, or a click on the current position, reports no
    // change.
    const float entry_value = value;
    bool used = false;

    // The ID scope keeps the inner IDs "lum", "##L", "context" and "Copy" apart when several
    // pickers share a window.
    PushID(label);
    BeginGroup();
    // The bar is 1.33 frame heights wide and its height comes from the item width, never less than
    // its own width. Example: a frame height of 19 and an item width of 200 give a bar about 25.3
    // wide and 200 tall.
    const float b = 1.33f * GetFrameHeight();
    const float h = std::max(CalcItemWidth(), b);
    const ImVec2 bar = GetCursorScreenPos();

    // (1) The luminance bar.
    InvisibleButton("lum", ImVec2(b, h));
    // The value follows the mouse on every frame the button is held, not only on the click, so
    // dragging along the bar works and a mouse past either end clamps; a read-only item flag
    // blocks this.
    if (IsItemActive() && !(g.LastItemData.InFlags & ImGuiItemFlags_ReadOnly))
    {
        value = monochrome::value_at(g.IO.MousePos.y, bar.y, h);
        used = true;
    }
    ImDrawList* draw_list = window->DrawList;
    const ImU32 white = ColorConvertFloat4ToU32(ImVec4(1.f, 1.f, 1.f, style.Alpha));
    const ImU32 black = ColorConvertFloat4ToU32(ImVec4(0.f, 0.f, 0.f, style.Alpha));
    // White at both top corners and black at both bottom corners, matching value_at, where the top
    // gives 1.
    draw_list->AddRectFilledMultiColor(bar, ImVec2(bar.x + b, bar.y + h), white, white, black, black);
    RenderFrameBorder(bar, ImVec2(bar.x + b, bar.y + h), 0.f);
    // The marker row is rounded to a whole pixel: value 0.5 on a 200-pixel bar at y 100 gives
    // trunc(100 + 100 + 0.5) = 200.
    const float marker_y = std::trunc((1.f - value) * h + bar.y + 0.5f);
    // The arrow half-size grows with the bar width, and the arrows reach one pixel past each side
    // of the bar.
    const float t = std::trunc(0.2f * b);
    render_arrows_for_vertical_bar(draw_list, ImVec2(bar.x - 1.f, marker_y), ImVec2(t + 1.f, t), b + 2.f, style.Alpha);

    // (2) The numeric field, in the display mode of the flags or of the library's options.
    if (!(flags & ImGuiColorEditFlags_NoInputs))
    {
        ImGuiColorEditFlags data_type = flags & ImGuiColorEditFlags_DataTypeMask_;
        // A data-type flag passed in wins; without one, the library's global colour-edit options
        // decide, and the context menu below changes those.
        if (data_type == 0) { data_type = g.ColorEditOptions & ImGuiColorEditFlags_DataTypeMask_; }
        SetNextItemWidth(b);
        if (data_type == ImGuiColorEditFlags_Float)
        {
            // A drag speed of 1/255 keeps the float and byte modes moving at the same rate per
            // mouse pixel.
            if (DragFloat("##L", &value, 1.f / 255.f, 0.f, 1.f, "%0.3f")) { used = true; }
        }
        else
        {
            // Byte mode edits a rounded copy, so the float is overwritten with a multiple of 1/255
            // only when the drag changes it; showing 0.3 in byte mode leaves 0.3 stored.
            int byte = monochrome::to_byte(value);
            if (DragInt("##L", &byte, 1.f, 0, 255, "%3d"))
            {
                value = static_cast<float>(byte) / 255.f;
                used = true;
            }
        }
        // (3) Its context menu: the display mode and the copy lines.
        if (!(flags & ImGuiColorEditFlags_NoOptions) && BeginPopupContextItem("context"))
        {
            const ImGuiColorEditFlags options = g.ColorEditOptions;
            const bool is_float = (options & ImGuiColorEditFlags_DataTypeMask_) == ImGuiColorEditFlags_Float;
            if (RadioButton("0..255", !is_float))
            {
                // Writing the global options switches the display of every colour widget without
                // its own data-type flag, this picker included, from the next frame on.
                g.ColorEditOptions = (options & ~ImGuiColorEditFlags_DataTypeMask_) | ImGuiColorEditFlags_Uint8;
            }
            if (RadioButton("0.00..1.00", is_float))
            {
                g.ColorEditOptions = (options & ~ImGuiColorEditFlags_DataTypeMask_) | ImGuiColorEditFlags_Float;
            }
            Separator();
            // The "Copy" popup opens inside the context popup and is begun in the same ID scope,
            // so it stacks on top of it.
            if (Button("Copy as..", ImVec2(-1.f, 0.f))) { OpenPopup("Copy"); }
            if (BeginPopup("Copy"))
            {
                // The copy lines are built only while the "Copy" popup is open.
                for (const std::string& text : monochrome::copy_texts(value))
                {
                    if (Selectable(text.c_str())) { SetClipboardText(text.c_str()); }
                }
                EndPopup();
            }
            EndPopup();
        }
    }
    EndGroup();
    PopID();

    // The exact float comparison is intended: any value a control wrote that differs from the
    // entry value counts.
    const bool changed = used && value != entry_value;
    if (changed) { MarkItemEdited(g.LastItemData.ID); }
    return changed;
}

// ---------------------------------------------------------------------------------------------
// Buttons and texts
// ---------------------------------------------------------------------------------------------

bool BiColorButton(const char* id, const ImVec4& color_a, const ImVec4& color_b, const ImVec2& size, const ImVec2& inset, int flags)
{
    ImGuiWindow* window = GetCurrentWindow();
    if (window->SkipItems) { return false; }
    const ImGuiStyle& style = GetStyle();
    const ImVec2 pos = window->DC.CursorPos;
    const ImRect bb(pos, ImVec2(pos.x + size.x, pos.y + size.y));
    const ImGuiID item_id = window->GetID(id);
    // The frame padding sets the baseline only when the button is at least a frame tall, so a
    // small swatch does not push text on its line down.
    ItemSize(bb, size.y >= GetFrameHeight() ? style.FramePadding.y : 0.f);
    if (!ItemAdd(bb, item_id)) { return false; }
    bool hovered = false, held = false;
    const bool clicked = ButtonBehavior(bb, item_id, &hovered, &held);

    // HSV inputs are converted to RGB first, and alpha is forced to 1 so both halves are drawn
    // opaque.
    const auto opaque = [flags](ImVec4 c) {
        if (flags & ImGuiColorEditFlags_InputHSV) { ColorConvertHSVtoRGB(c.x, c.y, c.z, c.x, c.y, c.z); }
        c.w = 1.f;
        return ColorConvertFloat4ToU32(c);
    };
    const ImRect inner(ImVec2(bb.Min.x + inset.x, bb.Min.y + inset.y), ImVec2(bb.Max.x - inset.x, bb.Max.y - inset.y));
    // Colour b fills from a third of the shorter side in from the left to the right edge, then
    // colour a covers the left part up to the button's rounded centre. Example: a 30 x 20 button
    // at x 0 with no inset gives b from about 6.7 to 30 and a from 0 to 15.
    const float b_left = inner.Min.x + std::min(size.x, size.y) / 2.99f;
    window->DrawList->AddRectFilled(ImVec2(b_left, inner.Min.y), inner.Max, opaque(color_b));
    const float centre = std::trunc(0.5f * (bb.Min.x + bb.Max.x) + 0.5f);
    window->DrawList->AddRectFilled(inner.Min, ImVec2(centre, inner.Max.y), opaque(color_a));
    if (!(flags & ImGuiColorEditFlags_NoBorder))
    {
        // The library border is used when the style has a border size; otherwise a 1-pixel outline
        // in the frame background colour keeps the swatch edges visible.
        if (style.FrameBorderSize > 0.f) { RenderFrameBorder(inner.Min, inner.Max, 0.f); }
        else { window->DrawList->AddRect(inner.Min, inner.Max, GetColorU32(ImGuiCol_FrameBg)); }
    }
    return clicked;
}

namespace {

void wrapped_tooltip(const char* text)
{
    BeginTooltip();
    // The tooltip wraps at 35 font sizes: 455 pixels for a 13-pixel font.
    PushTextWrapPos(GetFontSize() * 35.f);
    TextUnformatted(text);
    PopTextWrapPos();
    EndTooltip();
}

}  // namespace

void HelpMarker(const char* text)
{
    SameLine();
    TextDisabled("(?)");
    // The tooltip is tied to the "(?)" text, which is the last item; null text draws the marker
    // without a tooltip.
    if (text && IsItemHovered()) { wrapped_tooltip(text); }
}

void TooltipTextUnformatted(const char* text)
{
    if (text && IsItemHovered()) { wrapped_tooltip(text); }
}

void TextUnformattedColored(const ImVec4& color, const char* text)
{
    PushStyleColor(ImGuiCol_Text, color);
    TextUnformatted(text);
    PopStyleColor();
}

void BulletTextUnformatted(const char* text)
{
    Bullet();
    TextUnformatted(text);
}

// ---------------------------------------------------------------------------------------------
// Links
// ---------------------------------------------------------------------------------------------

std::string link_tooltip(const char* tooltip, const char* url)
{
    bool replaced = false;
    // A null tooltip or URL counts as empty, and the replaced flag is ignored. Example: "Open
    // __URL__" with url "abc" gives "Open abc".
    return stdutils::string::replace_first(tooltip ? tooltip : "", "__URL__", url ? url : "", replaced);
}

void OpenURL(const char* url)
{
    // The result is discarded: a URL that is not a web URL, or a missing opener, does nothing
    // silently.
    if (url) { gui::open_url(url); }
}

bool TextLinkOpenURL(const char* label, const char* url, const char* tooltip, const char* copy_label)
{
    // Without a URL nothing is drawn and no ID is used.
    if (!url) { return false; }
    const char* text = label ? label : url;
    const ImVec2 pos = GetCursorScreenPos();
    const ImVec2 text_size = CalcTextSize(text, nullptr, true);
    // Two ID levels give distinct buttons to the same label with different URLs and to the same
    // URL with different labels.
    PushID(url);
    PushID(text);
    // The size is kept at least 1 x 1, because the library's InvisibleButton rejects a zero size,
    // as an empty label would give.
    const bool clicked = InvisibleButton("##link", ImVec2(std::max(text_size.x, 1.f), std::max(text_size.y, 1.f)));
    const ImU32 color = to_imgui_compact_color(gui::style::get_text_link_color());
    ImDrawList* draw_list = GetWindowDrawList();
    // The text is drawn at the position saved before the button moved the cursor, and
    // FindRenderedTextEnd stops before any "##" suffix, matching the hidden-text measure above.
    draw_list->AddText(pos, color, text, FindRenderedTextEnd(text));
    if (IsItemHovered())
    {
        SetMouseCursor(ImGuiMouseCursor_Hand);
        // The underline runs one pixel above the bottom of the text box.
        const float y = pos.y + text_size.y - 1.f;
        draw_list->AddLine(ImVec2(pos.x, y), ImVec2(pos.x + text_size.x, y), color, 1.f);
        if (tooltip) { wrapped_tooltip(link_tooltip(tooltip, url).c_str()); }
    }
    // The context popup belongs to the invisible button, so it must be begun before the ID pops.
    if (copy_label && BeginPopupContextItem("##link_context"))
    {
        if (MenuItem(copy_label)) { SetClipboardText(url); }
        EndPopup();
    }
    PopID();
    PopID();
    // The URL is opened after both PopIDs, once the library has reported the click.
    if (clicked) { OpenURL(url); }
    return clicked;
}

// ---------------------------------------------------------------------------------------------
// Dialogs
// ---------------------------------------------------------------------------------------------

bool BeginDialog(const char* title, const char* id, bool* open, int flags)
{
    // ImGuiCond_Appearing re-centres the dialog each time it reappears, and the 0.5 pivot puts its
    // centre, not its corner, on the viewport centre.
    SetNextWindowPos(GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    const std::string name = id ? std::string(title) + "###" + id : std::string(title);
    return Begin(name.c_str(), open, flags);
}

bool BeginDialogTable(const char* id, float pre_width, float post_width)
{
    // When BeginTable fails no columns are set up and EndTable must not be called.
    if (!BeginTable(id, 3, ImGuiTableFlags_SizingFixedFit)) { return false; }
    TableSetupColumn("pre", ImGuiTableColumnFlags_WidthFixed, pre_width);
    TableSetupColumn("text", ImGuiTableColumnFlags_WidthStretch);
    TableSetupColumn("post", ImGuiTableColumnFlags_WidthFixed, post_width);
    return true;
}

void DialogRow()
{
    TableNextRow();
    // Column 1 is the stretching text column; the fixed columns 0 and 2 stay empty as margins.
    TableSetColumnIndex(1);
}

// ---------------------------------------------------------------------------------------------
// Work area and window placement
// ---------------------------------------------------------------------------------------------

ImVec2 GetWorkspaceSize() { return GetMainViewport()->WorkSize; }

std::array<ImVec2, 2> GetWorkspaceBoundingBox()
{
    const ImGuiViewport* viewport = GetMainViewport();
    // The bottom-right corner is the work origin plus the work size, in screen coordinates.
    return {viewport->WorkPos, ImVec2(viewport->WorkPos.x + viewport->WorkSize.x, viewport->WorkPos.y + viewport->WorkSize.y)};
}

ImVec2 window_layout_size(const WindowLayout& layout, const ImVec2& work_size)
{
    // Example: work size 1000 x 700, pos (100, 50), size (0, 300), margin (10, 10) gives a width
    // of 1000 - 100 - 10 = 890 and a height of 300 - 10 = 290.
    const float w = layout.size.x > 0.f ? layout.size.x : work_size.x - layout.pos.x;
    const float h = layout.size.y > 0.f ? layout.size.y : work_size.y - layout.pos.y;
    return ImVec2(std::max(w - layout.margin.x, 1.f), std::max(h - layout.margin.y, 1.f));
}

void SetNextWindowPos(const WindowLayout& layout, int condition)
{
    const ImVec2 origin = GetMainViewport()->WorkPos;
    // The position is offset from the work origin, so a layout at (0, 0) starts below the main
    // menu bar.
    SetNextWindowPos(ImVec2(origin.x + layout.pos.x, origin.y + layout.pos.y), condition);
}

void SetNextWindowPosAndSize(const WindowLayout& layout, int condition)
{
    SetNextWindowPos(layout, condition);
    // Position and size use the same condition, so they apply together, on the same frames.
    SetNextWindowSize(window_layout_size(layout, GetWorkspaceSize()), condition);
}

}  // namespace ImGui
