#include "ui/toolbar.h"

#include "gui/image_atlas.h"
#include "gui/key_shortcut.h"
#include "gui/static_string.h"
#include "gui/style.h"
#include "gui/widgets.h"
#include "settings/persistent_settings.h"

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
//   [SECTION] The three sections and the colour selection window
//   [SECTION] Toolbar

namespace {

using localize::StaticString;

// ---------------------------------------------------------------------------------------------
// [SECTION] Texts of the pickers
// ---------------------------------------------------------------------------------------------

struct PickerTexts
{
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

/// The path style button: tooltip and icon per style (0 outline only, 1 filled with outline,
/// 2 filled).
struct PathStyleEntry
{
    StaticString tooltip;
    gui::IconIndex icon;
};
const PathStyleEntry& path_style_entry(int style)
{
    static const PathStyleEntry entries[3] = {
        {StaticString("toolbar-curve-fitting-path-style-outline-only", "Outline only"), gui::IconIndex::PathStyleOutline},
        {StaticString("toolbar-curve-fitting-path-style-filled-with-outline", "Filled with outline"),
         gui::IconIndex::PathStyleFilledOutline},
        {StaticString("toolbar-curve-fitting-path-style-filled", "Filled"), gui::IconIndex::PathStyleFilled},
    };
    if (style < 0 || style > 2) { throw std::out_of_range("Invalid path style"); }
    return entries[style];
}

/// Icons of a layer's visibility button: hidden, split, shown.
gui::IconIndex view_icon(int view, gui::IconIndex split_icon)
{
    return view == 0 ? gui::IconIndex::EyeClosed : view == 1 ? split_icon : gui::IconIndex::EyeOpen;
}

gui::IconIndex next_icon(gui::IconIndex index) { return static_cast<gui::IconIndex>(static_cast<unsigned>(index) + 1u); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] Impl: layout, control helpers
// ---------------------------------------------------------------------------------------------

struct Toolbar::Impl
{
    explicit Impl(const stdutils::io::LogFn& log_fn) : log(log_fn), icons(gui::get_icon_atlas(log_fn)) {}

    stdutils::io::LogFn log;
    gui::IconAtlas& icons;
    toolbar::State state;
    toolbar::Pickers pickers;
    int tolerance_slider = 50;
    int precision_slider = 50;
    bool color_selection_open = false;
    std::array<ImGui::WindowLayout, 3> layouts{};
    ImVec2 picker_frame_padding{0.f, 0.f};
    float line_y = 0.f;  // top of the current section's line of controls (window coordinates)

    // Per-visit scratch.
    std::vector<std::pair<std::string_view, std::array<float, 4>>> boxes;  // drawn buttons
    toolbar::Fired fired;
    bool preview = false;

    float reference_icon_height() const { return icons.icon_size(gui::IconIndex::SquareFrame).y; }

    /// Moves the cursor down so that an item `height` tall is centred on the reference icon.
    /// Places the next item on the section's line, moved down so that an item `height` tall
    /// is centred on the reference icon. Every item sets its own y, so offsets never add up
    /// along the line.
    void centre_on_icon(float height) const
    {
        const float offset = std::max(std::floor(0.5f * (reference_icon_height() - height)), 0.f);
        ImGui::SetCursorPosY(line_y + offset);
    }

    void label(const char* text) const
    {
        centre_on_icon(ImGui::GetTextLineHeight());
        ImGui::Text("%s:", text);
    }

    void separator() const
    {
        ImGui::SameLine();
        centre_on_icon(icons.icon_size(gui::IconIndex::Separator).y);
        gui::imgui_transparent_icon(icons, gui::IconIndex::Separator, nullptr);
        ImGui::SameLine();
    }

    bool button(const char* id, gui::IconIndex icon, const StaticString& tooltip)
    {
        centre_on_icon(icons.icon_size(icon).y);
        const bool clicked = gui::imgui_transparent_icon_button(id, icons, icon, tooltip.c_str());
        const ImVec2 a = ImGui::GetItemRectMin();
        const ImVec2 b = ImGui::GetItemRectMax();
        boxes.emplace_back(id, std::array<float, 4>{a.x, a.y, b.x, b.y});
        return clicked;
    }

    /// A toggle shows its icon + 1 (the pressed variant) while on; a click flips the value.
    bool toggle(const char* id, gui::IconIndex icon, bool& value, const StaticString& tooltip)
    {
        const bool clicked = button(id, value ? next_icon(icon) : icon, tooltip);
        if (clicked) { value = !value; }
        return clicked;
    }

    /// A slider 1..100 without value text, its track in the slider track colour.
    bool slider(const char* id, int& value) const
    {
        centre_on_icon(ImGui::GetFrameHeight());
        const ImVec4 track = ImGui::to_imgui_color(gui::style::get_slider_track_color());
        ImGui::PushStyleColor(ImGuiCol_FrameBg, track);
        ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, track);
        ImGui::PushStyleColor(ImGuiCol_FrameBgActive, track);
        // The library's default item width, kept inside the section window.
        ImGui::SetNextItemWidth(std::min(ImGui::CalcItemWidth(), ImGui::GetContentRegionAvail().x));
        const bool changed = ImGui::PureSliderInt(id, &value, 1, 100, 0.14f, 0);
        ImGui::PopStyleColor(3);
        return changed;
    }

    /// Layouts of the three section windows and the height of the band.
    float compute_layouts()
    {
        const ImGuiStyle& style = ImGui::GetStyle();
        const float w = ImGui::GetMainViewport()->Size.x / 3.f;
        const float f = ImGui::GetFrameHeight();
        const float i = icons.icon_size(gui::IconIndex::ZoomIn).y;
        const float height = 2.f * f + 2.f * std::max(i, f) + style.FramePadding.y;
        for (int k = 0; k < 3; ++k)
        {
            layouts[k].pos = ImVec2(4.f + static_cast<float>(k) * w, 4.f);
            layouts[k].size = ImVec2(k < 2 ? w : -1.f, height);
            layouts[k].margin = ImVec2(4.f, 4.f);
        }
        const float padding = std::floor(ImGui::GetFontSize() / 10.f);
        picker_frame_padding = ImVec2(padding, padding);
        return layouts[0].pos.y + std::max(height - layouts[0].margin.y, 1.f);
    }

    /// Opens a section window; false when it is collapsed (then it draws nothing).
    bool begin_section(int k, const StaticString& title)
    {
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
        ImGui::PopStyleColor(4);
        line_y = ImGui::GetCursorPosY();
        return open;
    }

    void color_picker(toolbar::ColorPickerState& picker, int destination, const PickerTexts& texts, bool project_open, bool monochrome);
    void view_section(const Input& input, PersistentSettings& settings);
    void source_image_section(const Input& input);
    void vectorization_section(PersistentSettings& settings);
    void color_selection_window(PersistentSettings& settings);
};

// ---------------------------------------------------------------------------------------------
// [SECTION] Colour pickers
// ---------------------------------------------------------------------------------------------

void Toolbar::Impl::color_picker(toolbar::ColorPickerState& picker, int destination, const PickerTexts& texts, bool project_open,
                                 bool monochrome)
{
    ImGui::PushID(texts.id);
    ImGui::BeginDisabled(!picker.enabled);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, picker_frame_padding);

    // 1. The label, 2. the swatch.
    label(texts.title.c_str());
    ImGui::SameLine();
    centre_on_icon(ImGui::GetFrameHeight());
    constexpr ImGuiColorEditFlags swatch_flags =
        ImGuiColorEditFlags_NoAlpha | ImGuiColorEditFlags_NoDragDrop | ImGuiColorEditFlags_NoTooltip;
    if (ImGui::ColorButton(texts.title.c_str(), ImGui::to_imgui_color(picker.color), swatch_flags))
    {
        picker.previous = picker.color;
        ImGui::OpenPopup("mypicker");
    }
    boxes.emplace_back(texts.swatch_id, std::array<float, 4>{ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y,
                                                             ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y});
    ImGui::TooltipTextUnformatted(texts.title.c_str());

    // 3. The popup: the picker, the current and the previous colour.
    if (ImGui::BeginPopup("mypicker"))
    {
        ImGui::TextUnformatted(texts.title.c_str());
        ImGui::Separator();
        const float width = 12.f * ImGui::GetFrameHeight();
        if (monochrome)
        {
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
        if (ImGui::IsItemActive()) { picker.widget_active = true; }
        ImGui::SameLine();
        ImGui::BeginGroup();
        constexpr ImGuiColorEditFlags flags = ImGuiColorEditFlags_NoAlpha | ImGuiColorEditFlags_NoDragDrop;
        ImGui::TextUnformatted(StaticString("toolbar-color-picker-current", "Current").c_str());
        ImGui::ColorButton("##current", ImGui::to_imgui_color(picker.color), flags, ImVec2(60.f, 40.f));
        ImGui::TextUnformatted(StaticString("toolbar-color-picker-previous", "Previous").c_str());
        if (ImGui::ColorButton("##previous", ImGui::to_imgui_color(picker.previous), flags, ImVec2(60.f, 40.f)))
        {
            picker.color = picker.previous;
        }
        ImGui::EndGroup();
        ImGui::EndPopup();
    }

    // 4. The pipette.
    ImGui::SameLine();
    if (picker.enabled && project_open)
    {
        if (button(texts.id, picker.pipette_armed ? gui::IconIndex::PipettePressed : gui::IconIndex::Pipette, texts.pipette_tooltip))
        {
            pickers.set_armed(destination, !picker.pipette_armed);
        }
    }
    else
    {
        centre_on_icon(icons.icon_size(gui::IconIndex::PipetteDisabled).y);
        gui::imgui_transparent_icon(icons, gui::IconIndex::PipetteDisabled, nullptr);
    }

    ImGui::PopStyleVar();
    ImGui::EndDisabled();
    ImGui::PopID();
}

// ---------------------------------------------------------------------------------------------
// [SECTION] The three sections and the colour selection window
// ---------------------------------------------------------------------------------------------

void Toolbar::Impl::view_section(const Input& input, PersistentSettings& settings)
{
    if (begin_section(0, StaticString("toolbar-view-section-title", "View")))
    {
        color_picker(pickers.background, 1, background_picker_texts(), input.project_open, false);
        ImGui::SameLine();
        if (toggle("checkerboard_background_button", gui::IconIndex::Checkerboard, state.checkerboard_background,
                   StaticString("toolbar-view-checkerboard-background-tooltip", "Checkerboard background"))
            && state.checkerboard_background)
        {
            state.changes |= toolbar::Changes::CheckerboardOn;
        }
        separator();
        label(StaticString("toolbar-view-layers-label", "Layers").c_str());
        ImGui::SameLine();
        if (button("view_split_button", state.image_view == 1 ? gui::IconIndex::ViewSplitPressed : gui::IconIndex::ViewSplit,
                   StaticString("toolbar-view-split-tooltip", "Split view")))
        {
            fired.split = true;
        }
        ImGui::SameLine();
        if (button("view_flip_button", gui::IconIndex::ViewFlip,
                   StaticString("toolbar-view-flip-tooltip", "Flip between source image and curve fitting")))
        {
            fired.flip = true;
        }
        separator();
        label(StaticString("toolbar-view-zoom-label", "Zoom").c_str());
        ImGui::SameLine();
        fired.zoom_actual_size |= button("zoom_to_actual_size", gui::IconIndex::ZoomActualSize,
                                         StaticString("toolbar-view-zoom-to-actual-size-tooltip", "Zoom to actual size"));
        ImGui::SameLine();
        fired.zoom_fit |=
            button("zoom_to_fit_button", gui::IconIndex::ZoomFit, StaticString("toolbar-view-zoom-to-fit-tooltip", "Zoom to fit"));
        ImGui::SameLine();
        fired.zoom_in |= button("zoom_in_button", gui::IconIndex::ZoomIn, StaticString("toolbar-view-zoom-in-tooltip", "Zoom in"));
        ImGui::SameLine();
        fired.zoom_out |= button("zoom_out_button", gui::IconIndex::ZoomOut, StaticString("toolbar-view-zoom-out-tooltip", "Zoom out"));
        separator();
        if (toggle("show_view_info", gui::IconIndex::Info, settings.show_view_info,
                   StaticString("toolbar-view-show-info-tooltip", "Show the view info in the overlay")))
        {
            state.changes |= toolbar::Changes::ShowViewInfo;
        }
    }
    ImGui::End();
}

void Toolbar::Impl::source_image_section(const Input& input)
{
    if (begin_section(1, StaticString("toolbar-source-image-section-title", "Source image")))
    {
        if (button("image_view_multistate", view_icon(state.image_view, gui::IconIndex::ViewSourceInSplit),
                   StaticString("toolbar-source-image-show-button-tooltip", "Show/hide source image")))
        {
            fired.image_visibility = true;
        }
        separator();
        color_picker(pickers.segmentation, 2, segmentation_picker_texts(), input.project_open, input.grayscale_image || state.grayscale);
        separator();
        if (toggle("grayscale_image", gui::IconIndex::Grayscale, state.grayscale,
                   StaticString("toolbar-source-image-grayscale-tooltip", "Grayscale")))
        {
            state.changes |= toolbar::Changes::Grayscale;
        }
        ImGui::SameLine();
        if (toggle("upscale_image", gui::IconIndex::Upscale, state.upscale,
                   StaticString("toolbar-segmentation-upscale-image_tooltip", "Upscale the image to catch finer details")))
        {
            state.changes |= toolbar::Changes::Upscale;
        }
        ImGui::SameLine();
        if (toggle("segmentation_selection_inversion", gui::IconIndex::Invert, state.selection_inversion,
                   StaticString("toolbar-segmentation-selection-inversion-tooltip", "Invert selection")))
        {
            state.changes |= toolbar::Changes::SelectionInversion;
        }
        ImGui::SameLine();
        label(StaticString("toolbar-source-image-segmentation-color-tolerance-slider", "Tolerance").c_str());
        ImGui::SameLine();
        slider("##segmentation_color_tolerance", tolerance_slider);
        const bool slider_hovered = ImGui::IsItemHovered();
        // The segmentation preview: while the colour is being picked, or while the pointer rests
        // on the tolerance slider over a visible source image.
        if (pickers.segmentation.widget_active || (slider_hovered && state.image_view != 0))
        {
            preview = true;
            state.changes |= toolbar::Changes::SegmentationPreview;
        }
    }
    ImGui::End();
}

void Toolbar::Impl::vectorization_section(PersistentSettings& settings)
{
    if (begin_section(2, StaticString("toolbar-curve-fitting-section-title", "Vectorization")))
    {
        const gui::IconIndex contours_icon =
            preview ? gui::IconIndex::ViewContoursSegmentation : view_icon(state.curve_fitting_view, gui::IconIndex::ViewContoursInSplit);
        if (button("curve_fitting_view_multistate", contours_icon,
                   StaticString("toolbar-curve-fitting-show-button-tooltip", "Show/hide contours")))
        {
            fired.contours_visibility = true;
        }
        separator();
        if (toggle("curve_fitting_corners", gui::IconIndex::CornersNo, state.enable_corners,
                   StaticString("toolbar-curve-fitting-corners-tooltip", "Allow sharp corners and straight lines")))
        {
            state.changes |= toolbar::Changes::Corners;
        }
        ImGui::SameLine();
        if (toggle("curve_fitting_silhouette_only", gui::IconIndex::Bird, state.silhouette_only,
                   StaticString("toolbar-curve-fitting-silhouette-only", "Only the silhouette")))
        {
            state.changes |= toolbar::Changes::Silhouette;
        }
        ImGui::SameLine();
        const PathStyleEntry& style = path_style_entry(settings.vectorization_path_style);
        if (button("vectorization_path_style", style.icon, style.tooltip))
        {
            settings.vectorization_path_style = (settings.vectorization_path_style + 1) % 3;
            state.changes |= toolbar::Changes::PathStyle;
        }
        ImGui::SameLine();
        {
            // The colour selection button: the toggle icon with the tooltip, and over it the
            // fill (left) and stroke (right) colours.
            const StaticString tooltip("toolbar-curve-fitting-color-selection-window", "Open the color selection window");
            const gui::IconIndex icon = color_selection_open ? gui::IconIndex::ColorSelectionPressed : gui::IconIndex::ColorSelection;
            centre_on_icon(icons.icon_size(icon).y);
            const ImVec2 pos = ImGui::GetCursorScreenPos();
            gui::imgui_transparent_icon(icons, icon, tooltip.c_str());
            ImGui::SetCursorScreenPos(pos);
            const ImVec2 size = icons.icon_size(icon);
            if (ImGui::BiColorButton(tooltip.c_str(), ImGui::to_imgui_color(state.fill_color), ImGui::to_imgui_color(state.stroke_color),
                                     size, ImVec2(size.x / 8.f, size.y / 8.f), 0))
            {
                color_selection_open = !color_selection_open;
            }
            boxes.emplace_back("color_selection_button", std::array<float, 4>{pos.x, pos.y, pos.x + size.x, pos.y + size.y});
        }
        separator();
        if (toggle("show_vectorization_nodes", gui::IconIndex::Nodes, settings.show_vectorization_nodes,
                   StaticString("toolbar-curve-fitting-show-nodes-tooltip", "Show the vectorization nodes")))
        {
            state.changes |= toolbar::Changes::ShowVectorizationNodes;
        }
        ImGui::SameLine();
        if (toggle("show_vectorization_info", gui::IconIndex::Info, settings.show_vectorization_info,
                   StaticString("toolbar-curve-fitting-show-info-tooltip", "Show the vectorization info in the overlay")))
        {
            state.changes |= toolbar::Changes::ShowVectorizationInfo;
        }
        ImGui::SameLine();
        label(StaticString("toolbar-curve-fitting-precision-slider", "Precision").c_str());
        ImGui::SameLine();
        slider("##curve_fitting_resolution", precision_slider);
    }
    ImGui::End();
}

void Toolbar::Impl::color_selection_window(PersistentSettings& settings)
{
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    constexpr ImGuiWindowFlags flags =
        ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;
    const StaticString title("curve-fitting-color-selection-window-title", "Vectorization color selection");
    const std::string name = std::string(title.c_str()) + "###" + title.id();
    bool keep_open = true;
    if (ImGui::Begin(name.c_str(), &keep_open, flags))
    {
        const float spacer = 2.f * ImGui::GetFontSize();
        if (ImGui::BeginTable("settings", 3, ImGuiTableFlags_SizingFixedFit))
        {
            ImGui::TableSetupColumn("pre", ImGuiTableColumnFlags_WidthFixed, spacer);
            ImGui::TableSetupColumn("text", ImGuiTableColumnFlags_WidthStretch);
            ImGui::TableSetupColumn("post", ImGuiTableColumnFlags_WidthFixed, spacer);
            const auto row = [] {
                ImGui::TableNextRow();
                ImGui::TableSetColumnIndex(1);
            };
            constexpr ImGuiColorEditFlags edit_flags =
                ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_NoAlpha | ImGuiColorEditFlags_NoLabel;

            row();
            ImGui::Checkbox("##curve-fitting-color-selection-fill-color-checkbox", &state.fill_color_follows);
            ImGui::SameLine();
            ImGui::TextUnformatted(
                StaticString("curve-fitting-color-selection-fill-color-flag", "Fill color is the same as the segmentation color").c_str());
            row();
            ImGui::BeginDisabled(state.fill_color_follows);
            if (ImGui::ColorEdit4("##curve-fitting-color-selection-fill-color", state.fill_color.data(), edit_flags))
            {
                state.changes |= toolbar::Changes::FillColor;
            }
            ImGui::SameLine();
            ImGui::TextUnformatted(StaticString("curve-fitting-color-selection-fill-color-label", "Fill color").c_str());
            ImGui::EndDisabled();

            row();
            ImGui::Checkbox("##curve-fitting-color-selection-path-color-checkbox", &state.stroke_color_follows);
            ImGui::SameLine();
            ImGui::TextUnformatted(
                StaticString("curve-fitting-color-selection-path-color-flag", "Stroke color is the same as the segmentation color")
                    .c_str());
            row();
            ImGui::BeginDisabled(state.stroke_color_follows);
            if (ImGui::ColorEdit4("##curve-fitting-color-selection-path-color", state.stroke_color.data(), edit_flags))
            {
                state.changes |= toolbar::Changes::StrokeColor;
            }
            ImGui::SameLine();
            ImGui::TextUnformatted(StaticString("curve-fitting-color-selection-path-color-label", "Stroke color").c_str());
            ImGui::EndDisabled();

            row();
            ImGui::AlignTextToFramePadding();
            ImGui::TextUnformatted(StaticString("curve-fitting-color-selection-stroke-width-px", "Stroke width:").c_str());
            ImGui::SameLine();
            const auto& limits = PersistentSettings::limits().vectorization_stroke_width_px;
            ImGui::SetNextItemWidth(8.f * ImGui::GetFontSize());
            if (ImGui::DragFloat("##color_selection_window_vectorization_stroke_width_px", &settings.vectorization_stroke_width_px, 0.1f,
                                 limits.min, limits.max, "%.3f px", ImGuiSliderFlags_Logarithmic | ImGuiSliderFlags_AlwaysClamp))
            {
                state.changes |= toolbar::Changes::StrokeWidth;
            }
            ImGui::HelpMarker(
                StaticString("slider-tooltip-stroke-width-px",
                             "Stroke width in pixels. Drag left and right to modify, or double-click on the value to edit it.")
                    .c_str());

            row();
            if (ImGui::Button(StaticString("curve-fitting-color-selection-ok", "OK").c_str())) { keep_open = false; }
            ImGui::SameLine();
            if (ImGui::Button(StaticString("curve-fitting-color-selection-reset-defaults", "Reset to defaults").c_str()))
            {
                settings.vectorization_stroke_width_px = limits.def;
                state.changes |= toolbar::Changes::StrokeWidth;
                state.stroke_color_follows = true;
                state.fill_color_follows = true;
            }
            ImGui::EndTable();
        }
    }
    ImGui::End();
    if (!keep_open) { color_selection_open = false; }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Toolbar
// ---------------------------------------------------------------------------------------------

Toolbar::Toolbar(const stdutils::io::LogFn& log) : p_impl(std::make_unique<Impl>(log)) {}
Toolbar::~Toolbar() = default;
Toolbar::Toolbar(Toolbar&&) noexcept = default;
Toolbar& Toolbar::operator=(Toolbar&&) noexcept = default;

const Toolbar::State& Toolbar::visit(Input& input, PersistentSettings& settings, float& toolbar_height)
{
    Impl& d = *p_impl;
    toolbar_height = d.compute_layouts();
    d.fired = {};
    d.preview = false;
    d.boxes.clear();
    toolbar::begin_frame(d.state, d.pickers, input);

    d.view_section(input, settings);

    if (input.shortcuts_enabled)
    {
        using ImGui::IsShortcutPressed;
        d.fired.split |= IsShortcutPressed(key_shortcut::view_split());
        d.fired.flip |= IsShortcutPressed(key_shortcut::view_flip());
        d.fired.zoom_fit |= IsShortcutPressed(key_shortcut::zoom_to_fit_1()) || IsShortcutPressed(key_shortcut::zoom_to_fit_2());
        d.fired.zoom_in |= IsShortcutPressed(key_shortcut::zoom_in_1()) || IsShortcutPressed(key_shortcut::zoom_in_2())
                           || IsShortcutPressed(key_shortcut::zoom_in_3()) || IsShortcutPressed(key_shortcut::zoom_in_4());
        d.fired.zoom_out |= IsShortcutPressed(key_shortcut::zoom_out_1()) || IsShortcutPressed(key_shortcut::zoom_out_2())
                            || IsShortcutPressed(key_shortcut::zoom_out_3()) || IsShortcutPressed(key_shortcut::zoom_out_4());
    }

    d.source_image_section(input);
    d.vectorization_section(settings);
    if (d.color_selection_open) { d.color_selection_window(settings); }

    toolbar::end_frame(d.state, d.pickers, d.fired, d.tolerance_slider, d.precision_slider);
    return d.state;
}

const Toolbar::State& Toolbar::state() const noexcept { return p_impl->state; }

void Toolbar::soft_reset()
{
    Impl& d = *p_impl;
    if (d.state.image_view == 0) { d.state.image_view = 2; }
    d.pickers.background.pipette_armed = false;
    d.pickers.segmentation.pipette_armed = false;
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
    s.curve_fitting_resolution_ratio = toolbar::resolution_ratio(50);
    d.state = s;
    d.pickers = {};
    d.pickers.background.color = d.pickers.background.previous = s.background_color;
    d.pickers.segmentation.color = d.pickers.segmentation.previous = s.segmentation_color;
    d.tolerance_slider = 50;
    d.precision_slider = 50;
}

const toolbar::Pickers& Toolbar::pickers() const noexcept { return p_impl->pickers; }
int Toolbar::tolerance_slider() const noexcept { return p_impl->tolerance_slider; }
int Toolbar::precision_slider() const noexcept { return p_impl->precision_slider; }
bool Toolbar::color_selection_window_open() const noexcept { return p_impl->color_selection_open; }

std::optional<std::array<float, 4>> Toolbar::control_box(std::string_view id) const
{
    for (const auto& [name, box] : p_impl->boxes)
    {
        if (name == id) { return box; }
    }
    return std::nullopt;
}

}  // namespace ui
