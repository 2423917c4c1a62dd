#include "ui/toolbar.h"

#include "gui/image_atlas.h"
#include "gui/static_string.h"
#include "gui/style.h"
#include "gui/widgets.h"
#include "settings/persistent_settings.h"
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
    if (index < 0 || index > 2) { throw std::out_of_range("Invalid path style"); }
    return entries[index];
}

/// Icons of a layer's visibility button: hidden, split, shown.
gui::IconIndex view_icon(toolbar::ViewMode view, gui::IconIndex split_icon)
{
    using enum toolbar::ViewMode;
    return view == Hidden ? gui::IconIndex::EyeClosed : view == Split ? split_icon : gui::IconIndex::EyeOpen;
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

    void color_picker(toolbar::ColorPickerState& picker, toolbar::PickerDestination destination, const PickerTexts& texts,
                      bool project_open, bool monochrome);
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
// [SECTION] The three sections
// ---------------------------------------------------------------------------------------------

void Toolbar::Impl::view_section(const Input& input)
{
    if (begin_section(0, StaticString("toolbar-view-section-title", "View")))
    {
        color_picker(pickers.background, toolbar::PickerDestination::Background, background_picker_texts(), input.project_open, false);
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
        if (button("view_split_button",
                   state.image_view == toolbar::ViewMode::Split ? gui::IconIndex::ViewSplitPressed : gui::IconIndex::ViewSplit,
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
        if (toggle("show_view_info", gui::IconIndex::Info, state.preferences.show_view_info,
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
        color_picker(pickers.segmentation, toolbar::PickerDestination::Segmentation, segmentation_picker_texts(), input.project_open,
                     input.grayscale_image || state.grayscale);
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
        if (pickers.segmentation.widget_active || (slider_hovered && state.image_view != toolbar::ViewMode::Hidden))
        {
            preview = true;
            state.changes |= toolbar::Changes::SegmentationPreview;
        }
    }
    ImGui::End();
}

void Toolbar::Impl::vectorization_section(const Input& input)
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
        const PathStyleEntry& style = path_style_entry(state.preferences.path_style);
        if (button("vectorization_path_style", style.icon, style.tooltip))
        {
            state.preferences.path_style = renderer::next_path_style(state.preferences.path_style);
            state.changes |= toolbar::Changes::PathStyle;
        }
        ImGui::SameLine();
        {
            // The colour selection button: the toggle icon with the tooltip, and over it the
            // fill (left) and stroke (right) colours.
            const StaticString tooltip("toolbar-curve-fitting-color-selection-window", "Open the color selection window");
            const bool open = input.color_selection_open && *input.color_selection_open;
            const gui::IconIndex icon = open ? gui::IconIndex::ColorSelectionPressed : gui::IconIndex::ColorSelection;
            centre_on_icon(icons.icon_size(icon).y);
            const ImVec2 pos = ImGui::GetCursorScreenPos();
            gui::imgui_transparent_icon(icons, icon, tooltip.c_str());
            ImGui::SetCursorScreenPos(pos);
            const ImVec2 size = icons.icon_size(icon);
            if (ImGui::BiColorButton(tooltip.c_str(), ImGui::to_imgui_color(state.fill_color), ImGui::to_imgui_color(state.stroke_color),
                                     size, ImVec2(size.x / 8.f, size.y / 8.f), 0))
            {
                if (input.color_selection_open) { *input.color_selection_open = !*input.color_selection_open; }
            }
            boxes.emplace_back("color_selection_button", std::array<float, 4>{pos.x, pos.y, pos.x + size.x, pos.y + size.y});
        }
        separator();
        if (toggle("show_vectorization_nodes", gui::IconIndex::Nodes, state.preferences.show_vectorization_nodes,
                   StaticString("toolbar-curve-fitting-show-nodes-tooltip", "Show the vectorization nodes")))
        {
            state.changes |= toolbar::Changes::ShowVectorizationNodes;
        }
        ImGui::SameLine();
        if (toggle("show_vectorization_info", gui::IconIndex::Info, state.preferences.show_vectorization_info,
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
    toolbar_height = d.compute_layouts();
    d.fired = {};
    d.preview = false;
    d.boxes.clear();
    toolbar::begin_frame(d.state, d.pickers, input);

    d.view_section(input);

    if (input.shortcuts_enabled)
    {
        d.fired.split |= shortcut_pressed(Command::ViewSplit);
        d.fired.flip |= shortcut_pressed(Command::ViewFlip);
        d.fired.zoom_fit |= shortcut_pressed(Command::ZoomToFit);
        d.fired.zoom_in |= shortcut_pressed(Command::ZoomIn);
        d.fired.zoom_out |= shortcut_pressed(Command::ZoomOut);
    }

    d.source_image_section(input);
    d.vectorization_section(input);

    toolbar::end_frame(d.state, d.pickers, d.fired, d.tolerance_slider, d.precision_slider);
    return d.state;
}

const Toolbar::State& Toolbar::state() const noexcept { return p_impl->state; }

void Toolbar::soft_reset()
{
    Impl& d = *p_impl;
    if (d.state.image_view == toolbar::ViewMode::Hidden) { d.state.image_view = toolbar::ViewMode::Shown; }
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
    s.preferences = d.state.preferences;  // the preferences outlive the session
    d.state = s;
    d.pickers = {};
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
    for (const auto& [name, box] : p_impl->boxes)
    {
        if (name == id) { return box; }
    }
    return std::nullopt;
}

}  // namespace ui
