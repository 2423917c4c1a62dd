/*
 * Draws the toolbar band of three fixed section windows, View, Source image and Vectorization,
 * across the top of the main viewport, and turns clicks into state changes and fired actions. Each
 * visit runs every section body twice through Impl: first a measuring pass that records item kinds
 * and widths, which toolbar::fit_section turns into places and lines, then a drawing pass that
 * places each shown item. toolbar::begin_frame and toolbar::end_frame bracket the frame around the
 * shared State and Pickers. The reset and setter methods change that same state between visits.
 * The control boxes recorded while drawing let callers find any control's screen rectangle by id.
 */
#include "ui/toolbar.h"

#include "gui/image_atlas.h"
#include "gui/static_string.h"
#include "gui/style.h"
#include "gui/widgets.h"
#include "settings/persistent_settings.h"
#include "stdutils/color.h"
#include "ui/shortcuts.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace ui {

// Contents
//   [SECTION] Texts of the pickers
//   [SECTION] Impl: layout, control helpers
//   [SECTION] Colour pickers
//   [SECTION] The three sections
//   [SECTION] Toolbar

namespace {

using localize::StaticString;

// ---------------------------------------------------------------------------------------------
// [SECTION] Texts of the pickers
// ---------------------------------------------------------------------------------------------

struct PickerTexts
{
    // Serves both as the picker's ImGui id scope and as the pipette button's id.
    const char* id;
    const char* swatch_id;  // names the swatch's box for the tests
    StaticString title;
    StaticString pipette_tooltip;
};

const PickerTexts& background_picker_texts()
{
    static const PickerTexts texts{"background_color_picker", "background_color_swatch",
                                   StaticString("toolbar-view-background-color-tooltip", "Background color"),
                                   StaticString("toolbar-view-background-color-pipette-tool", "Pick up the background color")};
    return texts;
}

const PickerTexts& segmentation_picker_texts()
{
    static const PickerTexts texts{"segmentation_color_picker", "segmentation_color_swatch",
                                   StaticString("toolbar-source-image-segmentation-color-tooltip", "Segmentation color"),
                                   StaticString("toolbar-source-image-segmentation-color-pipette-tool", "Pick up the segmentation color")};
    return texts;
}

/// The path style button: tooltip and icon per style.
struct PathStyleEntry
{
    StaticString tooltip;
    gui::IconIndex icon;
};
const PathStyleEntry& path_style_entry(renderer::PathStyle style)
{
    static const PathStyleEntry entries[3] = {
        {StaticString("toolbar-curve-fitting-path-style-outline-only", "Outline only"), gui::IconIndex::PathStyleOutline},
        {StaticString("toolbar-curve-fitting-path-style-filled-with-outline", "Filled with outline"),
         gui::IconIndex::PathStyleFilledOutline},
        {StaticString("toolbar-curve-fitting-path-style-filled", "Filled"), gui::IconIndex::PathStyleFilled},
    };
    const auto index = static_cast<int>(style);
    // The table is indexed by the enum's integer value, so the three entries must keep the order
    // of renderer::PathStyle. Any other value throws.
    if (index < 0 || index > 2) { throw std::out_of_range("Invalid path style"); }
    return entries[index];
}

/// Icons of a layer's visibility button: hidden, split, shown.
gui::IconIndex view_icon(toolbar::ViewMode view, gui::IconIndex split_icon)
{
    using enum toolbar::ViewMode;
    // For example, with Split the section's own split icon is shown; every mode other than Hidden
    // and Split shows the open eye.
    return view == Hidden ? gui::IconIndex::EyeClosed : view == Split ? split_icon : gui::IconIndex::EyeOpen;
}

// This relies on each pressed variant immediately following its icon in gui::IconIndex.
gui::IconIndex next_icon(gui::IconIndex index) { return static_cast<gui::IconIndex>(static_cast<unsigned>(index) + 1u); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] Impl: layout, control helpers
// ---------------------------------------------------------------------------------------------

struct Toolbar::Impl
{
    // The icon atlas is fetched once and kept by reference for all drawing.
    explicit Impl(const stdutils::io::LogFn& log_fn) : log(log_fn), icons(gui::get_icon_atlas(log_fn)) {}

    stdutils::io::LogFn log;
    gui::IconAtlas& icons;
    toolbar::State state;
    toolbar::Pickers pickers;
    // Both sliders start at 50; hard_reset restores the same value.
    int tolerance_slider = 50;
    int precision_slider = 50;
    // One position and size per section window, rebuilt by compute_layouts on every visit.
    std::array<ImGui::WindowLayout, 3> layouts{};
    // Set on every visit from the font size before any picker is drawn.
    ImVec2 picker_frame_padding{0.f, 0.f};

    // A section is run twice a frame: once to measure its items (nothing is drawn), then, once
    // fit_section has placed them within the section's width, to draw them at their places.
    struct Section
    {
        std::vector<toolbar::LayoutItem> items;
        toolbar::SectionLayout layout;
    };
    // Indexed by section number 0 to 2, the same as layouts; section_index relies on `section`
    // pointing into this array.
    std::array<Section, 3> sections;
    Section* section = nullptr;  // the section being measured or drawn
    bool measuring = false;
    // Counts the items asked for during the drawing pass, and serves as the index into the fitted
    // layout.
    std::size_t next_item = 0;
    float content_x = 0.f;      // left edge of the section's content (window coordinates)
    float first_line_y = 0.f;   // top of the section's first line (window coordinates)
    float line_pitch = 0.f;     // from one line of controls to the next
    float line_y = 0.f;         // top of the current item's line (window coordinates)
    // Set during drawing only, when a label is not shown. tooltip_with_label then consumes it.
    std::string dropped_label;  // a label not drawn: its text goes to the next control's tooltip

    // Per-visit scratch.
    std::vector<ControlBox> boxes;  // drawn items
    // Cleared at the start of each visit and handed to toolbar::end_frame at its end.
    toolbar::Fired fired;
    // Set while drawing the source image section. It is read when the vectorization section is
    // drawn afterwards, within the same visit.
    bool preview = false;

    // All vertical centring is measured against the height of the square frame icon.
    float reference_icon_height() const { return icons.icon_size(gui::IconIndex::SquareFrame).y; }
    float icon_width(gui::IconIndex icon) const { return icons.icon_size(icon).x; }

    /// The next item of the section: while measuring, records its kind and width and returns
    /// false (draw nothing); while drawing, returns whether it is shown and puts the cursor at
    /// its place.
    bool item(toolbar::ItemKind kind, float width)
    {
        if (measuring)
        {
            // The returned false makes every caller skip drawing, so the measuring pass only fills
            // `items`.
            section->items.push_back({kind, width});
            return false;
        }
        // at() throws when the drawing pass asks for more items than were measured. Each body must
        // therefore call the helpers in the same order and number in both passes.
        const toolbar::ItemPlace& place = section->layout.items.at(next_item++);
        if (!place.shown) { return false; }
        line_y = first_line_y + static_cast<float>(place.line) * line_pitch;
        ImGui::SetCursorPosX(content_x + place.x);
        ImGui::SetCursorPosY(line_y);
        return true;
    }
    float item_width() const
    {
        // Returns 0 while measuring. While drawing, it returns the width that the layout gave the
        // item just placed by item().
        return measuring ? 0.f : section->layout.items.at(next_item - 1).width;
    }
    void record(std::string_view id, int k)
    {
        const ImVec2 a = ImGui::GetItemRectMin();
        const ImVec2 b = ImGui::GetItemRectMax();
        // Boxes are in screen coordinates, taken from ImGui's last item rectangle.
        boxes.push_back({std::string(id), k, {a.x, a.y, b.x, b.y}});
    }
    int section_index() const { return static_cast<int>(section - sections.data()); }

    /// The tooltip of a control, with the text of the label before it when that was dropped.
    std::string tooltip_with_label(const char* tooltip)
    {
        // The string is moved out and then cleared, so a dropped label never carries over to a
        // second control.
        std::string text = std::move(dropped_label);
        dropped_label.clear();
        if (text.empty()) { return tooltip ? tooltip : ""; }
        // With the dropped label "Zoom" and the tooltip "Zoom in" this gives "Zoom: Zoom in". When
        // the label equals the tooltip, only the label text is kept.
        if (tooltip && *tooltip && text != tooltip) { text += ": " + std::string(tooltip); }
        return text;
    }

    /// Moves the cursor down so that an item `height` tall is centred on the reference icon.
    /// Every item sets its own y from its line, so offsets never add up along the line.
    void centre_on_icon(float height) const
    {
        // With a 24-pixel icon and a 17-pixel text line, the offset is floor(3.5) = 3. Items
        // taller than the icon get 0 instead of a negative offset.
        const float offset = std::max(std::floor(0.5f * (reference_icon_height() - height)), 0.f);
        ImGui::SetCursorPosY(line_y + offset);
    }

    void label(const char* text)
    {
        const std::string shown = std::string(text) + ":";
        // The measured width includes the trailing colon that the drawn text shows.
        if (!item(toolbar::ItemKind::Label, ImGui::CalcTextSize(shown.c_str()).x))
        {
            // Only the drawing pass keeps the text. A label skipped while measuring would
            // otherwise leak into a tooltip.
            if (!measuring) { dropped_label = text; }
            return;
        }
        centre_on_icon(ImGui::GetTextLineHeight());
        ImGui::TextUnformatted(shown.c_str());
        record(std::string("label:") + text, section_index());
    }

    void separator()
    {
        if (!item(toolbar::ItemKind::Separator, icon_width(gui::IconIndex::Separator))) { return; }
        // Separators are not recorded as control boxes.
        centre_on_icon(icons.icon_size(gui::IconIndex::Separator).y);
        gui::imgui_transparent_icon(icons, gui::IconIndex::Separator, nullptr);
    }

    bool button(const char* id, gui::IconIndex icon, const StaticString& tooltip)
    {
        // An item that fit_section hid returns false, so it can never report a click.
        if (!item(toolbar::ItemKind::Control, icon_width(icon))) { return false; }
        centre_on_icon(icons.icon_size(icon).y);
        const std::string text = tooltip_with_label(tooltip.c_str());
        const bool clicked = gui::imgui_transparent_icon_button(id, icons, icon, text.c_str());
        record(id, section_index());
        return clicked;
    }

    /// A toggle shows its icon + 1 (the pressed variant) while on; a click flips the value.
    bool toggle(const char* id, gui::IconIndex icon, bool& value, const StaticString& tooltip)
    {
        // The flip happens after the click, so the pressed icon shows from the next frame on.
        const bool clicked = button(id, value ? next_icon(icon) : icon, tooltip);
        if (clicked) { value = !value; }
        return clicked;
    }

    /// A slider 1..100 without value text (with `shown_value`: min..max, the value written on
    /// it), its track in the slider track colour, as wide as the section's layout made it.
    bool slider(const char* id, int& value, bool& hovered, bool shown_value = false, int min = 1, int max = 100)
    {
        // Cleared first, so callers read false when the slider is hidden or when measuring.
        hovered = false;
        // Measured with width 0: fit_section sizes sliders from slider_min and slider_preferred in
        // metrics().
        if (!item(toolbar::ItemKind::Slider, 0.f)) { return false; }
        centre_on_icon(ImGui::GetFrameHeight());
        const ImVec4 track = ImGui::to_imgui_color(gui::style::get_slider_track_color());
        ImGui::PushStyleColor(ImGuiCol_FrameBg, track);
        ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, track);
        ImGui::PushStyleColor(ImGuiCol_FrameBgActive, track);
        ImGui::SetNextItemWidth(item_width());
        const bool changed = shown_value ? ImGui::SliderInt(id, &value, min, max, "%d", ImGuiSliderFlags_AlwaysClamp)
                                         : ImGui::PureSliderInt(id, &value, min, max, 0.14f, 0);
        // Pops exactly the three frame colours pushed above.
        ImGui::PopStyleColor(3);
        hovered = ImGui::IsItemHovered();
        record(id, section_index());
        // Only a dropped label can supply the slider's tooltip, so a shown label leaves the slider
        // without one.
        const std::string text = tooltip_with_label(nullptr);
        if (!text.empty()) { ImGui::TooltipTextUnformatted(text.c_str()); }
        return changed;
    }

    /// The section windows' places and the band's height; `lines` is the most lines a section
    /// needs.
    float compute_layouts(int lines)
    {
        // Each section takes a third of the viewport width.
        const float w = ImGui::GetMainViewport()->Size.x / 3.f;
        // The sections keep their height while their lines fit in it, and grow by whole lines.
        const ImGuiStyle& style = ImGui::GetStyle();
        const float line_h = std::max(reference_icon_height(), ImGui::GetFrameHeight());
        // Example with frame 20, padding 8, pitch 28, line height 24 and 2 lines: 20 + 16 + 28 +
        // 24 + 4 = 92.
        const float needed = ImGui::GetFrameHeight() + 2.f * style.WindowPadding.y + static_cast<float>(std::max(lines, 1) - 1) * line_pitch
                             + line_h + 4.f;
        // The one-line height is a floor: a section never shrinks below it, and grows only when
        // its lines need more.
        const float height = std::max(section_height(), needed);
        for (int k = 0; k < 3; ++k)
        {
            layouts[k].pos = ImVec2(4.f + static_cast<float>(k) * w, 4.f);
            // Only the last section gets -1 as its width; the first two get exactly a third.
            layouts[k].size = ImVec2(k < 2 ? w : -1.f, height);
            layouts[k].margin = ImVec2(4.f, 4.f);
        }
        // The band height is the top offset plus the section height less its margin, and never
        // less than 1.
        return layouts[0].pos.y + std::max(height - layouts[0].margin.y, 1.f);
    }
    /// A section window's height with one line of controls: its title bar and padding around a
    /// line as tall as the taller of an icon and a frame.
    float section_height() const
    {
        const float f = ImGui::GetFrameHeight();
        const float i = icons.icon_size(gui::IconIndex::ZoomIn).y;
        // Example with frame 20, icon 24 and frame padding 3: 40 + 48 + 3 = 91.
        return 2.f * f + 2.f * std::max(i, f) + ImGui::GetStyle().FramePadding.y;
    }
    /// The width inside section k's window (its size after the margin, less the padding).
    float section_room(int k) const
    {
        const float viewport_w = ImGui::GetMainViewport()->Size.x;
        const float w = viewport_w / 3.f;
        const float x = 4.f + static_cast<float>(k) * w;
        // This mirrors the positions in compute_layouts. For a viewport 1200 wide and k = 2: x =
        // 804, outer = 1200 - 804 - 4 = 392, and with a padding of 8 the room is 376.
        const float outer = (k < 2 ? w : viewport_w - x) - 4.f;
        return std::max(outer - 2.f * ImGui::GetStyle().WindowPadding.x, 1.f);
    }
    toolbar::LayoutMetrics metrics(int k) const
    {
        const float f = ImGui::GetFrameHeight();
        toolbar::LayoutMetrics m;
        m.room = section_room(k);
        m.spacing = ImGui::GetStyle().ItemSpacing.x;
        // A slider gets between 5 and 7 frame heights of width, depending on the room left.
        m.slider_min = 5.f * f;
        m.slider_preferred = 7.f * f;
        return m;
    }

    /// Opens a section window; false when it is collapsed (then it draws nothing).
    bool begin_section(int k, const StaticString& title)
    {
        // The window is placed and sized with ImGuiCond_Always, so it ignores any user change.
        ImGui::SetNextWindowPosAndSize(layouts[k], ImGuiCond_Always);
        constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar
                                           | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav;
        const ImVec4 header = ImGui::to_imgui_color(gui::style::get_toolbar_section_header_background_color());
        ImGui::PushStyleColor(ImGuiCol_WindowBg, ImGui::to_imgui_color(gui::style::get_toolbar_section_background_color()));
        ImGui::PushStyleColor(ImGuiCol_TitleBg, header);
        ImGui::PushStyleColor(ImGuiCol_TitleBgActive, header);
        ImGui::PushStyleColor(ImGuiCol_TitleBgCollapsed, header);
        // The title is shown; the window id is the key, so a translation would not move it.
        const std::string name = std::string(title.c_str()) + "###" + title.id();
        const bool open = ImGui::Begin(name.c_str(), nullptr, flags);
        // The four colours pushed above are popped right after Begin, because the window's frame
        // takes its colours at Begin.
        ImGui::PopStyleColor(4);
        // The cursor origins are taken even when the window is collapsed. The caller must still
        // call ImGui::End in that case.
        content_x = ImGui::GetCursorPosX();
        first_line_y = ImGui::GetCursorPosY();
        line_y = first_line_y;
        if (open)
        {
            const ImVec2 a = ImGui::GetWindowPos();
            const ImVec2 size = ImGui::GetWindowSize();
            // Every open section records a box with the same id "section". control_box therefore
            // finds the first open section.
            boxes.push_back({std::string("section"), k, {a.x, a.y, a.x + size.x, a.y + size.y}});
        }
        return open;
    }

    /// Section k's items: measured, or drawn in its window.
    template <typename Body>
    void run_section(int k, bool measure, Body&& body)
    {
        section = &sections[static_cast<std::size_t>(k)];
        measuring = measure;
        next_item = 0;
        // Clears any label left over from the previous section or pass.
        dropped_label.clear();
        if (measure)
        {
            section->items.clear();
            body();
            // Fitting runs right after measuring, so the drawing pass can find each item's place
            // by index.
            section->layout = toolbar::fit_section(section->items, metrics(k));
        }
        else
        {
            body();
        }
        // Reset so that no helper touches a section outside run_section.
        section = nullptr;
        measuring = false;
    }

    void color_picker(toolbar::ColorPickerState& picker, toolbar::PickerDestination destination, const PickerTexts& texts,
                      bool project_open, bool monochrome);
    void single_color_controls(const Input& input);
    void all_colors_controls(const Input& input);
    void palette_strip(const Input& input);
    void view_section(const Input& input);
    void source_image_section(const Input& input);
    void vectorization_section(const Input& input);
};

// ---------------------------------------------------------------------------------------------
// [SECTION] Colour pickers
// ---------------------------------------------------------------------------------------------

void Toolbar::Impl::color_picker(toolbar::ColorPickerState& picker, toolbar::PickerDestination destination, const PickerTexts& texts,
                                 bool project_open, bool monochrome)
{
    ImGui::PushID(texts.id);
    // While disabled, the swatch still takes up its place, so the layout is the same whether or
    // not the picker is enabled.
    ImGui::BeginDisabled(!picker.enabled);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, picker_frame_padding);

    // 1. The label, 2. the swatch (a square one frame high).
    label(texts.title.c_str());
    if (item(toolbar::ItemKind::Control, ImGui::GetFrameHeight()))
    {
        centre_on_icon(ImGui::GetFrameHeight());
        constexpr ImGuiColorEditFlags swatch_flags =
            ImGuiColorEditFlags_NoAlpha | ImGuiColorEditFlags_NoDragDrop | ImGuiColorEditFlags_NoTooltip;
        if (ImGui::ColorButton(texts.title.c_str(), ImGui::to_imgui_color(picker.color), swatch_flags))
        {
            // Saves the colour at opening, which the "Previous" swatch can restore.
            picker.previous = picker.color;
            // The popup id is scoped by PushID(texts.id), so each picker opens its own popup.
            ImGui::OpenPopup("mypicker");
        }
        record(texts.swatch_id, section_index());
        const std::string tooltip = tooltip_with_label(texts.title.c_str());
        ImGui::TooltipTextUnformatted(tooltip.c_str());

        // 3. The popup: the picker, the current and the previous colour.
        if (ImGui::BeginPopup("mypicker"))
        {
            ImGui::TextUnformatted(texts.title.c_str());
            ImGui::Separator();
            const float width = 12.f * ImGui::GetFrameHeight();
            if (monochrome)
            {
                // The grey starts at the mean of the three channels; an edit writes that grey back
                // to all three.
                float gray = (picker.color[0] + picker.color[1] + picker.color[2]) / 3.f;
                ImGui::SetNextItemWidth(width);
                if (ImGui::MonochromeColorPicker("##picker", gray, 0)) { picker.color[0] = picker.color[1] = picker.color[2] = gray; }
            }
            else
            {
                ImGui::SetNextItemWidth(width);
                ImGui::ColorPicker4("##picker", picker.color.data(),
                                    ImGuiColorEditFlags_NoSidePreview | ImGuiColorEditFlags_NoSmallPreview | ImGuiColorEditFlags_NoAlpha
                                        | ImGuiColorEditFlags_NoDragDrop);
            }
            // Only ever set to true here.
            if (ImGui::IsItemActive()) { picker.widget_active = true; }
            ImGui::SameLine();
            ImGui::BeginGroup();
            constexpr ImGuiColorEditFlags flags = ImGuiColorEditFlags_NoAlpha | ImGuiColorEditFlags_NoDragDrop;
            ImGui::TextUnformatted(StaticString("toolbar-color-picker-current", "Current").c_str());
            ImGui::ColorButton("##current", ImGui::to_imgui_color(picker.color), flags, ImVec2(60.f, 40.f));
            ImGui::TextUnformatted(StaticString("toolbar-color-picker-previous", "Previous").c_str());
            if (ImGui::ColorButton("##previous", ImGui::to_imgui_color(picker.previous), flags, ImVec2(60.f, 40.f)))
            {
                // A click on the previous colour restores it as the current colour.
                picker.color = picker.previous;
            }
            ImGui::EndGroup();
            ImGui::EndPopup();
        }
    }

    // 4. The pipette.
    if (picker.enabled && project_open)
    {
        // The same id as the picker scope serves as the pipette button's id.
        if (button(texts.id, picker.pipette_armed ? gui::IconIndex::PipettePressed : gui::IconIndex::Pipette, texts.pipette_tooltip))
        {
            // set_armed is handed the destination and the flipped state.
            pickers.set_armed(destination, !picker.pipette_armed);
        }
    }
    else if (item(toolbar::ItemKind::Control, icon_width(gui::IconIndex::PipetteDisabled)))
    {
        centre_on_icon(icons.icon_size(gui::IconIndex::PipetteDisabled).y);
        gui::imgui_transparent_icon(icons, gui::IconIndex::PipetteDisabled, nullptr);
        record(std::string(texts.id) + ":disabled", section_index());
    }

    // Pops in the reverse order of the pushes at the top.
    ImGui::PopStyleVar();
    ImGui::EndDisabled();
    ImGui::PopID();
}

// ---------------------------------------------------------------------------------------------
// [SECTION] The three sections
// ---------------------------------------------------------------------------------------------
//
// Each is run twice a frame (see run_section): its body calls the item helpers in drawing order,
// and draws nothing while measuring.

void Toolbar::Impl::view_section(const Input& input)
{
    // The background colour can be picked even without a project, but its pipette is shown
    // disabled then.
    color_picker(pickers.background, toolbar::PickerDestination::Background, background_picker_texts(), input.project_open, false);
    if (toggle("checkerboard_background_button", gui::IconIndex::Checkerboard, state.checkerboard_background,
               StaticString("toolbar-view-checkerboard-background-tooltip", "Checkerboard background"))
        && state.checkerboard_background)
    {
        // Only turning the checkerboard on raises a change flag; turning it off reports nothing.
        state.changes |= toolbar::Changes::CheckerboardOn;
    }
    separator();
    label(StaticString("toolbar-view-layers-label", "Layers").c_str());
    if (button("view_split_button", state.image_view == toolbar::ViewMode::Split ? gui::IconIndex::ViewSplitPressed : gui::IconIndex::ViewSplit,
               StaticString("toolbar-view-split-tooltip", "Split view")))
    {
        fired.split = true;
    }
    if (button("view_flip_button", gui::IconIndex::ViewFlip,
               StaticString("toolbar-view-flip-tooltip", "Flip between source image and curve fitting")))
    {
        fired.flip = true;
    }
    separator();
    label(StaticString("toolbar-view-zoom-label", "Zoom").c_str());
    // The fired flags are OR'ed in, so keyboard shortcuts added later in the visit cannot clear a
    // click.
    fired.zoom_actual_size |= button("zoom_to_actual_size", gui::IconIndex::ZoomActualSize,
                                     StaticString("toolbar-view-zoom-to-actual-size-tooltip", "Zoom to actual size"));
    fired.zoom_fit |= button("zoom_to_fit_button", gui::IconIndex::ZoomFit, StaticString("toolbar-view-zoom-to-fit-tooltip", "Zoom to fit"));
    fired.zoom_in |= button("zoom_in_button", gui::IconIndex::ZoomIn, StaticString("toolbar-view-zoom-in-tooltip", "Zoom in"));
    fired.zoom_out |= button("zoom_out_button", gui::IconIndex::ZoomOut, StaticString("toolbar-view-zoom-out-tooltip", "Zoom out"));
    separator();
    if (toggle("show_view_info", gui::IconIndex::Info, state.preferences.show_view_info,
               StaticString("toolbar-view-show-info-tooltip", "Show the view info in the overlay")))
    {
        state.changes |= toolbar::Changes::ShowViewInfo;
    }
}

void Toolbar::Impl::source_image_section(const Input& input)
{
    // One button cycles the source image's visibility; its icon shows the current view mode.
    if (button("image_view_multistate", view_icon(state.image_view, gui::IconIndex::ViewSourceInSplit),
               StaticString("toolbar-source-image-show-button-tooltip", "Show/hide source image")))
    {
        fired.image_visibility = true;
    }
    if (toggle("all_colors", gui::IconIndex::AllColors, state.preferences.all_colors,
               StaticString("toolbar-source-image-all-colors-tooltip", "All colours")))
    {
        state.changes |= toolbar::Changes::AllColors;
    }
    separator();
    // The two branches add different items. Both passes of the same frame take the branch from
    // this flag.
    if (state.preferences.all_colors) { all_colors_controls(input); }
    else { single_color_controls(input); }
}

/// One colour traced: the segmentation colour and its tolerance, grayscale, upscale, inversion.
void Toolbar::Impl::single_color_controls(const Input& input)
{
    color_picker(pickers.segmentation, toolbar::PickerDestination::Segmentation, segmentation_picker_texts(), input.project_open,
                 input.grayscale_image || state.grayscale);
    separator();
    if (toggle("grayscale_image", gui::IconIndex::Grayscale, state.grayscale, StaticString("toolbar-source-image-grayscale-tooltip", "Grayscale")))
    {
        state.changes |= toolbar::Changes::Grayscale;
    }
    if (toggle("upscale_image", gui::IconIndex::Upscale, state.upscale,
               StaticString("toolbar-segmentation-upscale-image_tooltip", "Upscale the image to catch finer details")))
    {
        state.changes |= toolbar::Changes::Upscale;
    }
    if (toggle("segmentation_selection_inversion", gui::IconIndex::Invert, state.selection_inversion,
               StaticString("toolbar-segmentation-selection-inversion-tooltip", "Invert selection")))
    {
        state.changes |= toolbar::Changes::SelectionInversion;
    }
    label(StaticString("toolbar-source-image-segmentation-color-tolerance-slider", "Tolerance").c_str());
    bool slider_hovered = false;
    // The tolerance value is passed on to toolbar::end_frame rather than read here.
    slider("##segmentation_color_tolerance", tolerance_slider, slider_hovered);
    // The segmentation preview: while the colour is being picked, or while the pointer rests on
    // the tolerance slider over a visible source image.
    if (!measuring && (pickers.segmentation.widget_active || (slider_hovered && state.image_view != toolbar::ViewMode::Hidden)))
    {
        preview = true;
        state.changes |= toolbar::Changes::SegmentationPreview;
    }
}

/// Every colour traced: upscale, the number of colours, and the palette strip.
void Toolbar::Impl::all_colors_controls(const Input& input)
{
    if (toggle("upscale_image", gui::IconIndex::Upscale, state.upscale,
               StaticString("toolbar-segmentation-upscale-image_tooltip", "Upscale the image to catch finer details")))
    {
        state.changes |= toolbar::Changes::Upscale;
    }
    label(StaticString("toolbar-source-image-color-count-slider", "Colours").c_str());
    bool slider_hovered = false;
    // Edited on a copy, and written back only when it differs, so dragging to the same value
    // raises no ColorCount change.
    int count = state.preferences.color_count;
    if (slider("##color_count", count, slider_hovered, true, toolbar::min_color_count, toolbar::max_color_count)
        && count != state.preferences.color_count)
    {
        state.preferences.color_count = count;
        state.changes |= toolbar::Changes::ColorCount;
    }
    separator();
    palette_strip(input);
}

/// The palette's pipette and one swatch per colour, in one or two rows that keep to the height
/// of a line: a click hides or shows the colour; with the pipette armed it picks the swatch whose
/// colour the next click on the image replaces.
void Toolbar::Impl::palette_strip(const Input& input)
{
    const StaticString pipette_tooltip("toolbar-source-image-palette-pipette-tool",
                                       "Replace a palette colour with one picked on the image (click its swatch first, else the nearest)");
    if (input.project_open && !input.palette.empty())
    {
        // The pipette is enabled only with a project and a non-empty palette; otherwise the
        // disabled icon below takes its slot.
        if (button("palette_pipette", pickers.palette.pipette_armed ? gui::IconIndex::PipettePressed : gui::IconIndex::Pipette, pipette_tooltip))
        {
            pickers.set_armed(toolbar::PickerDestination::Palette, !pickers.palette.pipette_armed);
        }
    }
    else if (item(toolbar::ItemKind::Control, icon_width(gui::IconIndex::PipetteDisabled)))
    {
        centre_on_icon(icons.icon_size(gui::IconIndex::PipetteDisabled).y);
        gui::imgui_transparent_icon(icons, gui::IconIndex::PipetteDisabled, nullptr);
        record("palette_pipette:disabled", section_index());
    }

    const std::size_t n = input.palette.size();
    // An empty palette adds no strip item in either pass.
    if (n == 0) { return; }
    // The fewest rows (up to four) that keep the strip within the section beside the pipette.
    const float line_h = reference_icon_height();
    // The strip's room is worked out from the section's full width, so it is the same in both
    // passes.
    const float room = section_room(section_index()) - icon_width(gui::IconIndex::Pipette) - ImGui::GetStyle().ItemSpacing.x;
    int rows = 0;
    float side = 0.f, width = 0.f;
    std::size_t columns = 0;
    do
    {
        ++rows;
        // Example with 12 colours, line height 24, frame 20 and room 100. One row gives side 20
        // and width 12 × 21 - 1 = 251, which is too wide. Two rows give side floor(23 / 2) = 11, 6
        // columns and width 6 × 12 - 1 = 71, which fits.
        side = rows == 1 ? std::floor(std::min(ImGui::GetFrameHeight(), line_h)) : std::floor((line_h - static_cast<float>(rows - 1)) / static_cast<float>(rows));
        columns = (n + static_cast<std::size_t>(rows) - 1) / static_cast<std::size_t>(rows);
        width = static_cast<float>(columns) * (side + 1.f) - 1.f;
    } while (width > room && rows < 4);
    // For the 2-row example the height is 2 × 12 - 1 = 23, which fits within the 24-pixel line.
    const float height = static_cast<float>(rows) * (side + 1.f) - 1.f;
    if (!item(toolbar::ItemKind::Control, width)) { return; }
    centre_on_icon(height);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    // One invisible button covers the whole strip. Clicks are then mapped to swatches by the mouse
    // position.
    ImGui::InvisibleButton("palette_strip", ImVec2(width, height));
    const bool clicked = ImGui::IsItemClicked(ImGuiMouseButton_Left);
    const bool hovered = ImGui::IsItemHovered();
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImU32 outline = ImGui::GetColorU32(ImGui::to_imgui_color(gui::style::get_toggle_button_border_color()));
    const ImU32 frame = ImGui::GetColorU32(ImVec4(0.f, 0.f, 0.f, 0.25f));
    for (std::size_t i = 0; i < n; ++i)
    {
        const float x = origin.x + static_cast<float>(i % columns) * (side + 1.f);
        const float y = origin.y + static_cast<float>(i / columns) * (side + 1.f);
        const ImVec2 a(x, y), b(x + side, y + side);
        // The flag is read only for indices that hidden_colors covers; a shorter vector treats the
        // rest as shown.
        const bool hidden = i < state.hidden_colors.size() && state.hidden_colors[i];
        toolbar::Color c = input.palette[i];
        // A hidden colour is drawn at a quarter alpha and crossed out below.
        if (hidden) { c[3] = 0.25f; }
        draw->AddRectFilled(a, b, ImGui::GetColorU32(ImGui::to_imgui_color(c)));
        draw->AddRect(a, b, frame);  // a light colour stays visible on the section's background
        if (hidden) { draw->AddLine(ImVec2(a.x, b.y), ImVec2(b.x, a.y), outline, 1.5f); }
        // The palette target, the swatch that the pipette will replace, gets a thicker outline one
        // pixel outside the swatch.
        if (state.palette_target == static_cast<int>(i)) { draw->AddRect(ImVec2(a.x - 1.f, a.y - 1.f), ImVec2(b.x + 1.f, b.y + 1.f), outline, 0.f, 0, 2.f); }
        boxes.push_back({"palette_swatch:" + std::to_string(i), section_index(), {a.x, a.y, b.x, b.y}});
        // The test reaches one pixel past each swatch, so a click in the gap goes to the swatch on
        // its left or above.
        const bool under_mouse = mouse.x >= a.x && mouse.x < b.x + 1.f && mouse.y >= a.y && mouse.y < b.y + 1.f;
        if (!under_mouse) { continue; }
        if (hovered)
        {
            // The tooltip uses the palette colour, not the faded one drawn for a hidden swatch.
            const std::string code = stdutils::RGBAColor(input.palette[i]).code(false);
            const char* what = pickers.palette.pipette_armed ? "click: the colour to replace"
                               : hidden                     ? "hidden; click to show"
                                                            : "click to hide";
            ImGui::TooltipTextUnformatted((code + " - " + what).c_str());
        }
        // The click is passed to click_swatch with the swatch index.
        if (clicked) { toolbar::click_swatch(state, pickers, i); }
    }
}

void Toolbar::Impl::vectorization_section(const Input& input)
{
    const gui::IconIndex contours_icon =
        preview ? gui::IconIndex::ViewContoursSegmentation : view_icon(state.curve_fitting_view, gui::IconIndex::ViewContoursInSplit);
    if (button("curve_fitting_view_multistate", contours_icon, StaticString("toolbar-curve-fitting-show-button-tooltip", "Show/hide contours")))
    {
        fired.contours_visibility = true;
    }
    separator();
    if (toggle("curve_fitting_corners", gui::IconIndex::CornersNo, state.enable_corners,
               StaticString("toolbar-curve-fitting-corners-tooltip", "Allow sharp corners and straight lines")))
    {
        state.changes |= toolbar::Changes::Corners;
    }
    if (state.preferences.all_colors)
    {
        const bool cutout = state.preferences.cutout;
        const StaticString stacked_tooltip("toolbar-curve-fitting-layering-stacked",
                                           "Stacked layers: each colour runs on under the colours above it");
        const StaticString cutout_tooltip("toolbar-curve-fitting-layering-cutout", "Cutout layers: each colour exactly its own area");
        // A plain button rather than a toggle. Its icon and tooltip show the current layering, and
        // a click switches to the other one.
        if (button("color_layering", cutout ? gui::IconIndex::LayeringCutout : gui::IconIndex::LayeringStacked,
                   cutout ? cutout_tooltip : stacked_tooltip))
        {
            state.preferences.cutout = !cutout;
            state.changes |= toolbar::Changes::Layering;
        }
    }
    else if (toggle("curve_fitting_silhouette_only", gui::IconIndex::Bird, state.silhouette_only,
                    StaticString("toolbar-curve-fitting-silhouette-only", "Only the silhouette")))
    {
        state.changes |= toolbar::Changes::Silhouette;
    }
    const PathStyleEntry& style = path_style_entry(state.preferences.path_style);
    if (button("vectorization_path_style", style.icon, style.tooltip))
    {
        // Each click advances to the next path style.
        state.preferences.path_style = renderer::next_path_style(state.preferences.path_style);
        state.changes |= toolbar::Changes::PathStyle;
    }
    {
        // The colour selection button: the toggle icon with the tooltip, and over it the fill
        // (left) and stroke (right) colours.
        const StaticString tooltip("toolbar-curve-fitting-color-selection-window", "Open the color selection window");
        // A null pointer reads as closed, and a click on it then changes nothing.
        const bool open = input.color_selection_open && *input.color_selection_open;
        const gui::IconIndex icon = open ? gui::IconIndex::ColorSelectionPressed : gui::IconIndex::ColorSelection;
        if (item(toolbar::ItemKind::Control, icon_width(icon)))
        {
            centre_on_icon(icons.icon_size(icon).y);
            const ImVec2 pos = ImGui::GetCursorScreenPos();
            gui::imgui_transparent_icon(icons, icon, tooltip.c_str());
            // The cursor goes back to the icon's corner, so the two-colour button is drawn over
            // the icon at the same size.
            ImGui::SetCursorScreenPos(pos);
            const ImVec2 size = icons.icon_size(icon);
            if (ImGui::BiColorButton(tooltip.c_str(), ImGui::to_imgui_color(state.fill_color), ImGui::to_imgui_color(state.stroke_color),
                                     size, ImVec2(size.x / 8.f, size.y / 8.f), 0))
            {
                if (input.color_selection_open) { *input.color_selection_open = !*input.color_selection_open; }
            }
            // Recorded by hand, because the item is two widgets in one place and record() would
            // take only the last one.
            boxes.push_back({"color_selection_button", section_index(), {pos.x, pos.y, pos.x + size.x, pos.y + size.y}});
        }
    }
    separator();
    if (toggle("show_vectorization_nodes", gui::IconIndex::Nodes, state.preferences.show_vectorization_nodes,
               StaticString("toolbar-curve-fitting-show-nodes-tooltip", "Show the vectorization nodes")))
    {
        state.changes |= toolbar::Changes::ShowVectorizationNodes;
    }
    if (toggle("show_vectorization_info", gui::IconIndex::Info, state.preferences.show_vectorization_info,
               StaticString("toolbar-curve-fitting-show-info-tooltip", "Show the vectorization info in the overlay")))
    {
        state.changes |= toolbar::Changes::ShowVectorizationInfo;
    }
    label(StaticString("toolbar-curve-fitting-precision-slider", "Precision").c_str());
    bool slider_hovered = false;
    // The precision value is passed on to toolbar::end_frame.
    slider("##curve_fitting_resolution", precision_slider, slider_hovered);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Toolbar
// ---------------------------------------------------------------------------------------------

Toolbar::Toolbar(const stdutils::io::LogFn& log) : p_impl(std::make_unique<Impl>(log)) {}
Toolbar::~Toolbar() = default;
Toolbar::Toolbar(Toolbar&&) noexcept = default;
Toolbar& Toolbar::operator=(Toolbar&&) noexcept = default;

const Toolbar::State& Toolbar::visit(const Input& input, float& toolbar_height)
{
    Impl& d = *p_impl;
    // The per-visit scratch is cleared before begin_frame, so nothing carries over from the last
    // frame.
    d.fired = {};
    d.preview = false;
    d.boxes.clear();
    toolbar::begin_frame(d.state, d.pickers, input);

    // Measure and fit the three sections, then place the band: its height follows the section
    // that needs the most lines.
    const float padding = std::floor(ImGui::GetFontSize() / 10.f);
    d.picker_frame_padding = ImVec2(padding, padding);
    // The pitch is the taller of the icon and the frame, plus the vertical item spacing. Both
    // passes and compute_layouts use it.
    d.line_pitch = std::max(d.reference_icon_height(), ImGui::GetFrameHeight()) + ImGui::GetStyle().ItemSpacing.y;
    // All three sections are measured before any window opens, because the band height depends on
    // the section with the most lines.
    d.run_section(0, true, [&] { d.view_section(input); });
    d.run_section(1, true, [&] { d.source_image_section(input); });
    d.run_section(2, true, [&] { d.vectorization_section(input); });
    int lines = 1;
    for (const Impl::Section& s : d.sections) { lines = std::max(lines, s.layout.lines); }
    toolbar_height = d.compute_layouts(lines);

    if (d.begin_section(0, StaticString("toolbar-view-section-title", "View"))) { d.run_section(0, false, [&] { d.view_section(input); }); }
    // End is paired with every begin_section, including a collapsed one, as ImGui requires.
    ImGui::End();

    if (input.shortcuts_enabled)
    {
        // Shortcuts add to the fired actions whatever the section windows show, even when View is
        // collapsed.
        d.fired.split |= shortcut_pressed(Command::ViewSplit);
        d.fired.flip |= shortcut_pressed(Command::ViewFlip);
        d.fired.zoom_fit |= shortcut_pressed(Command::ZoomToFit);
        d.fired.zoom_in |= shortcut_pressed(Command::ZoomIn);
        d.fired.zoom_out |= shortcut_pressed(Command::ZoomOut);
    }

    if (d.begin_section(1, StaticString("toolbar-source-image-section-title", "Source image")))
    {
        d.run_section(1, false, [&] { d.source_image_section(input); });
    }
    ImGui::End();
    if (d.begin_section(2, StaticString("toolbar-curve-fitting-section-title", "Vectorization")))
    {
        d.run_section(2, false, [&] { d.vectorization_section(input); });
    }
    ImGui::End();

    // end_frame turns the fired actions and slider values into the returned state.
    toolbar::end_frame(d.state, d.pickers, d.fired, d.tolerance_slider, d.precision_slider);
    return d.state;
}

const Toolbar::State& Toolbar::state() const noexcept { return p_impl->state; }

void Toolbar::soft_reset()
{
    Impl& d = *p_impl;
    // A hidden source image is shown again; Split and Shown stay as they are.
    if (d.state.image_view == toolbar::ViewMode::Hidden) { d.state.image_view = toolbar::ViewMode::Shown; }
    d.pickers.background.pipette_armed = false;
    d.pickers.segmentation.pipette_armed = false;
    d.pickers.palette.pipette_armed = false;
    // -1 means no swatch is the palette target.
    d.state.palette_target = -1;
}

void Toolbar::hard_reset(const PersistentSettings& settings)
{
    Impl& d = *p_impl;
    toolbar::State s;
    s.background_color = settings.viewport_background_color;
    s.segmentation_color = settings.initial_segmentation_color;
    s.stroke_color = s.segmentation_color;
    s.fill_color = s.segmentation_color;
    s.checkerboard_background = settings.initial_use_checkerboard_background;
    // Matches the precision slider's reset to 50 below.
    s.curve_fitting_resolution_ratio = toolbar::resolution_ratio(50);
    // Everything else starts from settings and defaults; only the preferences are carried over.
    s.preferences = d.state.preferences;  // the preferences outlive the session
    d.state = s;
    d.pickers = {};
    // Current and previous start equal, so "Previous" shows the initial colour.
    d.pickers.background.color = d.pickers.background.previous = s.background_color;
    d.pickers.segmentation.color = d.pickers.segmentation.previous = s.segmentation_color;
    d.tolerance_slider = 50;
    d.precision_slider = 50;
}

void Toolbar::set_upscale(bool upscale) noexcept { p_impl->state.upscale = upscale; }

std::uint32_t Toolbar::take_picked_color(const toolbar::Color& color, bool grayscale_image)
{
    return toolbar::take_picked_color(p_impl->state, p_impl->pickers, color, grayscale_image);
}

std::uint32_t Toolbar::apply_path_color_edits(const toolbar::PathColorEdits& edits)
{
    return toolbar::apply_path_color_edits(p_impl->state, edits, PersistentSettings::limits().vectorization_stroke_width_px.def);
}

std::uint32_t Toolbar::set_stroke_width(float stroke_width_px) { return toolbar::set_stroke_width(p_impl->state, stroke_width_px); }

std::uint32_t Toolbar::set_preferences(const toolbar::Preferences& preferences)
{
    return toolbar::set_preferences(p_impl->state, preferences);
}

const toolbar::Pickers& Toolbar::pickers() const noexcept { return p_impl->pickers; }
int Toolbar::tolerance_slider() const noexcept { return p_impl->tolerance_slider; }
int Toolbar::precision_slider() const noexcept { return p_impl->precision_slider; }

std::optional<std::array<float, 4>> Toolbar::control_box(std::string_view id) const
{
    // Searches the boxes of the last visit and returns the first match. Repeated ids such as
    // "section" give the earliest one.
    for (const ControlBox& c : p_impl->boxes)
    {
        if (c.id == id) { return c.box; }
    }
    return std::nullopt;
}

// The vector is cleared and refilled by each visit.
const std::vector<Toolbar::ControlBox>& Toolbar::control_boxes() const noexcept { return p_impl->boxes; }

}  // namespace ui
