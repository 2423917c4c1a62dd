#include "ui/preview_window.h"

#include "gui/image_atlas.h"
#include "gui/static_string.h"
#include "gui/style.h"
#include "gui/widgets.h"
#include "renderer/canvas.h"
#include "renderer/graphics_hub.h"
#include "renderer/shape_renderer.h"
#include "settings/persistent_settings.h"
#include "stdutils/color.h"

#include <imgui.h>

#include <cmath>
#include <utility>
#include <vector>

namespace ui {

namespace {

using localize::StaticString;

constexpr ImGuiColorEditFlags swatch_flags = ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_NoAlpha | ImGuiColorEditFlags_NoLabel;

/// An eye toggle: icon 5 (open eye) while `on`, 4 (closed eye) while off; a click flips it.
bool eye_toggle(const char* id, bool& on, const char* tooltip, const stdutils::io::LogFn& log)
{
    const gui::IconAtlas& icons = gui::get_icon_atlas(log);
    const bool clicked = gui::imgui_transparent_icon_button(id, icons, on ? gui::IconIndex::EyeOpen : gui::IconIndex::EyeClosed, tooltip);
    if (clicked) { on = !on; }
    return clicked;
}

}  // namespace

struct PreviewWindow::Impl
{
    const renderer::GraphicsHub* hub = nullptr;
    unsigned asset = 0;
    renderer::ShapeRenderer* renderer = nullptr;
    PreviewSettings settings;
    Actions actions;
    bool* show_preview = nullptr;

    // The last layout of the preview area (screen units), for render_preview.
    ImVec2 area_origin{0.f, 0.f};
    output::PreviewLayout layout;
    shapes::BoundingBox2d<double> world_box;
    bool layout_valid = false;
    // The buttons drawn in the last visit.
    std::vector<std::pair<std::string_view, std::array<float, 4>>> boxes;
    void record(std::string_view id)
    {
        const ImVec2 a = ImGui::GetItemRectMin();
        const ImVec2 b = ImGui::GetItemRectMax();
        boxes.emplace_back(id, std::array<float, 4>{a.x, a.y, b.x, b.y});
    }

    bool shown() const noexcept { return show_preview == nullptr || *show_preview; }
    void prepare_renderer();
    void preview_window(const InOut& inout, const stdutils::io::LogFn& log);
    void table_row() const
    {
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(1);
    }
    void section_title(const char* title) const
    {
        table_row();
        ImGui::TextUnformatted(title);
        ImGui::Separator();
    }
};

renderer::DrawOptions PreviewWindow::default_draw_options()
{
    // Filled Bézier paths with bevelled outlines, no points; the rest as DrawOptions' defaults.
    renderer::DrawOptions o;
    o.show_points = false;
    o.fill_cbps = true;
    o.cbp_line_join = renderer::LineJoin::Bevel;
    return o;
}

renderer::DrawCommand<double> PreviewWindow::default_draw_command() { return renderer::standard_draw_command(); }

PreviewWindow::PreviewWindow(const renderer::GraphicsHub& hub, unsigned asset, renderer::ShapeRenderer* renderer,
                             const PreviewSettings& settings, const Actions& actions, bool* show_preview)
    : p_impl(std::make_unique<Impl>())
{
    Impl& d = *p_impl;
    d.hub = &hub;
    d.asset = asset;
    d.renderer = renderer;
    d.settings = settings;
    d.actions = actions;
    d.show_preview = show_preview;
}

PreviewWindow::~PreviewWindow() = default;
PreviewWindow::PreviewWindow(PreviewWindow&&) noexcept = default;
PreviewWindow& PreviewWindow::operator=(PreviewWindow&&) noexcept = default;

const PreviewSettings& PreviewWindow::settings() const noexcept { return p_impl->settings; }

shapes::BoundingBox2d<float> PreviewWindow::preview_area() const noexcept
{
    const Impl& d = *p_impl;
    shapes::BoundingBox2d<float> box;
    if (d.layout_valid && d.shown())
    {
        box.add(d.area_origin.x, d.area_origin.y).add(d.area_origin.x + d.layout.width, d.area_origin.y + d.layout.height);
    }
    return box;
}

std::optional<std::array<float, 4>> PreviewWindow::control_box(std::string_view id) const
{
    for (const auto& [name, box] : p_impl->boxes)
    {
        if (name == id) { return box; }
    }
    return std::nullopt;
}

/// The renderer's command takes the asset's shapes and the chosen colours; the background is
/// the uniform colour, or the checkerboard while hidden so that transparency shows.
void PreviewWindow::Impl::prepare_renderer()
{
    if (!renderer || !renderer->initialized() || !hub) { return; }
    auto [command, version] = renderer->draw_commands_get(0);
    if (!command) { return; }
    hub->populate_shapes(asset, *command, version);
    renderer->background_uniform_color(settings.background_color);
    renderer->background_set_type(settings.background_hidden ? renderer::BackgroundType::Checkerboard : renderer::BackgroundType::Uniform);
    command->line_color = settings.stroke_color;
    command->fill_color = settings.fill_color;
    renderer::DrawOptions& options = renderer->draw_options();
    options.draw_outline = settings.show_outline;
    options.fill_cbps = settings.show_fill;
    options.fill_paths = settings.show_fill;
    options.cbp_line_join = renderer::LineJoin::Bevel;
    options.path_line_join = renderer::LineJoin::Hairline;
}

void PreviewWindow::Impl::preview_window(const InOut& inout, const stdutils::io::LogFn& log)
{
    (void)log;
    layout_valid = false;
    prepare_renderer();

    // 4 units inside the chosen corner of the work area, anchored by the window's own corner of
    // that name; the top corners sit below the toolbar band.
    const auto work = ImGui::GetWorkspaceBoundingBox();
    const bool right = inout.preview_corner == 1 || inout.preview_corner == 3;
    const bool bottom = inout.preview_corner == 2 || inout.preview_corner == 3;
    const ImVec2 pos(right ? work[1].x - 4.f : work[0].x + 4.f, bottom ? work[1].y - 4.f : work[0].y + 4.f + inout.toolbar_height);
    ImGui::SetNextWindowPos(pos, ImGuiCond_Always, ImVec2(right ? 1.f : 0.f, bottom ? 1.f : 0.f));
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoMove
                                       | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize
                                       | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing;
    const StaticString title("preview-window-rendering-window-title", "Preview");
    const std::string name = std::string(title.c_str()) + "###" + title.id();
    bool open = true;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(1.f, 0.f));
    if (ImGui::Begin(name.c_str(), &open, flags))
    {
        const ImVec2 cursor = ImGui::GetCursorScreenPos();
        layout = output::preview_layout(ImGui::GetMainViewport()->Size.x, settings.width_ratio, inout.world_box);
        world_box = inout.world_box;
        area_origin = ImVec2(cursor.x + 1.f, cursor.y + 1.f);
        layout_valid = layout.scale > 0.0;
        const auto frame = stdutils::contrasted_grayscale_color(settings.background_color, 0.85f);
        const ImVec2 frame_end(cursor.x + layout.width + 2.f, cursor.y + layout.height + 2.f);
        ImGui::GetBackgroundDrawList()->AddRect(cursor, frame_end, ImGui::ColorConvertFloat4ToU32(ImGui::to_imgui_color(frame)));
        ImGui::Dummy(ImVec2(layout.width + 2.f, layout.height + 2.f));
    }
    ImGui::End();
    ImGui::PopStyleVar();
    if (!open && show_preview) { *show_preview = false; }
}

bool PreviewWindow::ui_visit(InOut& inout, const stdutils::io::LogFn& log)
{
    Impl& d = *p_impl;
    inout.primary_pressed = false;
    inout.secondary_pressed = false;
    d.boxes.clear();
    if (d.shown()) { d.preview_window(inout, log); }
    else { d.layout_valid = false; }

    bool open = true;
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    constexpr ImGuiWindowFlags flags =
        ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;
    const char* title = inout.title ? inout.title : StaticString("preview-window-default-title", "Preview settings").c_str();
    if (ImGui::Begin(title, &open, flags))
    {
        if (ImGui::BeginTable("settings", 3, ImGuiTableFlags_SizingFixedFit))
        {
            const float margin = ImGui::GetFontSize();
            ImGui::TableSetupColumn("pre", ImGuiTableColumnFlags_WidthFixed, margin);
            ImGui::TableSetupColumn("text", ImGuiTableColumnFlags_WidthStretch);
            ImGui::TableSetupColumn("post", ImGuiTableColumnFlags_WidthFixed, margin);

            PreviewSettings& s = d.settings;
            d.section_title(StaticString("preview-window-shapes-and-colors-section-title", "Shapes and colors").c_str());

            // Background: the toggle shows the open eye while the background is shown.
            d.table_row();
            bool background_shown = !s.background_hidden;
            eye_toggle("preview_window_transparent_background", background_shown,
                       StaticString("preview-window-transparent-background", "Show/hide the background color").c_str(), log);
            s.background_hidden = !background_shown;
            ImGui::SameLine();
            ImGui::BeginDisabled(s.background_hidden);
            ImGui::ColorEdit4("##preview_window_background_color", s.background_color.data(), swatch_flags);
            ImGui::EndDisabled();
            ImGui::SameLine();
            ImGui::AlignTextToFramePadding();
            ImGui::TextUnformatted(StaticString("preview-window-background-color", "Background color").c_str());
            ImGui::HelpMarker(StaticString("preview-window-transparent-background-tooltip",
                                           "Hide the background to produce a transparent image. When shown, the background is a uniform "
                                           "rectangle the size of the source image.")
                                  .c_str());

            // Fill.
            d.table_row();
            eye_toggle("preview_window_fill_path", s.show_fill, StaticString("preview-window-fill-path", "Fill path or not").c_str(), log);
            ImGui::SameLine();
            ImGui::BeginDisabled(!s.show_fill);
            ImGui::ColorEdit4("##preview_window_fill_color", s.fill_color.data(), swatch_flags);
            ImGui::SameLine();
            ImGui::AlignTextToFramePadding();
            ImGui::TextUnformatted(StaticString("preview-window-fill-color", "Fill color").c_str());
            ImGui::EndDisabled();

            // Outline, and the persistent stroke width.
            d.table_row();
            eye_toggle("preview_window_show_outline", s.show_outline,
                       StaticString("preview-window-show-outline", "Show/hide strokes").c_str(), log);
            ImGui::SameLine();
            ImGui::BeginDisabled(!s.show_outline);
            ImGui::ColorEdit4("##preview_window_outline_color", s.stroke_color.data(), swatch_flags);
            ImGui::SameLine();
            ImGui::AlignTextToFramePadding();
            ImGui::TextUnformatted(StaticString("preview-window-outline-color", "Stroke color").c_str());
            ImGui::SameLine();
            ImGui::TextUnformatted(StaticString("preview-window-outline-width-px", "Stroke width:").c_str());
            if (s.stroke_width_px)
            {
                ImGui::SameLine();
                const auto& limits = PersistentSettings::limits().vectorization_stroke_width_px;
                ImGui::SetNextItemWidth(6.f * ImGui::GetFontSize());
                ImGui::DragFloat("##preview_window_vectorization_stroke_width_px", s.stroke_width_px, 0.1f, limits.min, limits.max,
                                 "%.3f px", ImGuiSliderFlags_Logarithmic | ImGuiSliderFlags_AlwaysClamp);
                ImGui::HelpMarker(
                    StaticString("slider-tooltip-stroke-width-px",
                                 "Stroke width in pixels. Drag left and right to modify, or double-click on the value to edit it.")
                        .c_str());
            }
            ImGui::EndDisabled();

            // The owner's sections.
            if (d.actions.first_section && inout.first_section_title)
            {
                d.section_title(inout.first_section_title);
                d.table_row();
                d.actions.first_section();
            }
            if (d.actions.second_section && inout.second_section_title)
            {
                d.section_title(inout.second_section_title);
                d.table_row();
                d.actions.second_section();
            }

            // A spacer row, then the buttons on one line.
            d.table_row();
            ImGui::Spacing();
            d.table_row();
            ImGui::BeginDisabled(!inout.primary_enabled);
            if (ImGui::Button(inout.primary_button_text ? inout.primary_button_text : "OK"))
            {
                inout.primary_pressed = true;
                open = d.actions.primary_action ? d.actions.primary_action() : false;
            }
            d.record("primary");
            ImGui::EndDisabled();
            if (inout.primary_button_tooltip && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
            {
                ImGui::SetTooltip("%s", inout.primary_button_tooltip);
            }
            if (d.show_preview)
            {
                ImGui::SameLine();
                const char* text = *d.show_preview ? StaticString("preview-window-button-hide-preview", "Hide preview").c_str()
                                                   : StaticString("preview-window-button-show-preview", "Show preview").c_str();
                // The id stays the same whichever text shows.
                const std::string label = std::string(text) + "###preview_window_show_preview";
                if (ImGui::Button(label.c_str())) { *d.show_preview = !*d.show_preview; }
                d.record("show_preview");
            }
            if (d.actions.secondary_action)
            {
                ImGui::SameLine();
                ImGui::BeginDisabled(!inout.secondary_enabled);
                if (ImGui::Button(inout.secondary_button_text ? inout.secondary_button_text : "Secondary"))
                {
                    inout.secondary_pressed = true;
                    d.actions.secondary_action();
                }
                d.record("secondary");
                ImGui::EndDisabled();
                if (inout.secondary_button_tooltip && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
                {
                    ImGui::SetTooltip("%s", inout.secondary_button_tooltip);
                }
            }
            ImGui::EndTable();
        }
    }
    ImGui::End();
    return open;
}

bool PreviewWindow::render_preview(int framebuffer_width, int framebuffer_height, float framebuffer_scale)
{
    Impl& d = *p_impl;
    if (!d.shown()) { return true; }
    if (!d.layout_valid || !d.renderer || !d.renderer->initialized()) { return false; }
    // The stored layout (screen units) in framebuffer pixels; world y grows downwards as in the
    // source image.
    const double s = framebuffer_scale;
    renderer::Canvas<double> canvas;
    canvas.screen_origin = {d.area_origin.x * s, d.area_origin.y * s};
    canvas.screen_size = {d.layout.width * s, d.layout.height * s};
    canvas.screen_offset = {(d.area_origin.x + d.layout.offset_x) * s, (d.area_origin.y + d.layout.offset_y) * s};
    canvas.flip_y = true;
    canvas.view = d.world_box;
    canvas.scale = d.layout.scale * s;
    if (!(canvas.scale > 0.0)) { return false; }
    d.prepare_renderer();
    d.renderer->background_checkerboard_side_log2(
        static_cast<unsigned>(d.settings.checkerboard_side_log2 + (framebuffer_scale >= 2.f ? 1 : 0)));
    const bool ok = d.renderer->update_framebuffer_size(framebuffer_width, framebuffer_height);
    d.renderer->render(canvas, renderer::RenderLayers::All);
    return ok;
}

}  // namespace ui
