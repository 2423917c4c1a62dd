/*
 * Draws the preview window and its settings dialog, then renders the traced shapes into the
 * preview area. Each frame the caller runs begin_dialog, adds its own rows with section (only if
 * begin_dialog returned true), and then must call end_dialog. After that it calls render_preview
 * with the framebuffer size. begin_dialog places the borderless preview window in a corner and
 * stores its layout, which render_preview turns into a canvas in framebuffer pixels. Impl holds
 * the state these calls share: the settings the controls edit, the last layout, whether the dialog
 * and its table began, and the recorded button boxes. The preview's visibility lives in a flag the
 * caller owns.
 */
#include "ui/preview_window.h"

#include "gui/image_atlas.h"
#include "gui/static_string.h"
#include "gui/style.h"
#include "gui/widgets.h"
#include "renderer/canvas.h"
#include "renderer/graphics_hub.h"
#include "renderer/shape_renderer.h"
#include "stdutils/color.h"
#include "ui/stroke_width_field.h"
#include "ui/view_geometry.h"

#include <imgui.h>

#include <cmath>
#include <utility>
#include <vector>

namespace ui {

namespace {

using localize::StaticString;

// The swatches edit red, green and blue only; ImGui reads and writes three components with
// NoAlpha, so the alpha stays as set.
constexpr ImGuiColorEditFlags swatch_flags = ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_NoAlpha | ImGuiColorEditFlags_NoLabel;

/// An eye toggle: icon 5 (open eye) while `on`, 4 (closed eye) while off; a click flips it.
bool eye_toggle(const char* id, bool& on, const char* tooltip)
{
    const gui::IconAtlas& icons = gui::get_icon_atlas({});
    const bool clicked = gui::imgui_transparent_icon_button(id, icons, on ? gui::IconIndex::EyeOpen : gui::IconIndex::EyeClosed, tooltip);
    // The flag is flipped before returning, so the caller's state changes in the same frame as the
    // click.
    if (clicked) { on = !on; }
    return clicked;
}

}  // namespace

struct PreviewWindow::Impl
{
    // The hub and the renderer are not owned. A null hub or renderer makes prepare_renderer do
    // nothing, and a null show_preview means the preview is always shown.
    const renderer::GraphicsHub* hub = nullptr;
    unsigned asset = 0;
    renderer::ShapeRenderer* renderer = nullptr;
    PreviewSettings settings;
    bool* show_preview = nullptr;

    // The last layout of the preview area (screen units), for render_preview.
    ImVec2 area_origin{0.f, 0.f};
    output::PreviewLayout layout;
    shapes::BoundingBox2d<double> world_box;
    // This is false unless a preview window was drawn this frame with a non-empty box;
    // preview_area and render_preview ignore the stored layout while it is false.
    bool layout_valid = false;
    // This frame's dialog: whether its window and table began, and what it returns.
    bool window_began = false;
    bool table_began = false;
    bool closed = false;
    // Set only when the stroke width field is edited during this dialog. begin_dialog resets it,
    // so end_dialog reports only this frame's edit.
    std::optional<float> stroke_width_px;
    // The buttons drawn in the last visit.
    std::vector<std::pair<std::string_view, std::array<float, 4>>> boxes;
    void record(std::string_view id)
    {
        // record must run right after the item it names, because it reads ImGui's last item
        // rectangle.
        const ImVec2 a = ImGui::GetItemRectMin();
        const ImVec2 b = ImGui::GetItemRectMax();
        boxes.emplace_back(id, std::array<float, 4>{a.x, a.y, b.x, b.y});
    }

    bool shown() const noexcept { return show_preview == nullptr || *show_preview; }
    void prepare_renderer();
    void preview_window(const Dialog& dialog);
    void shapes_and_colors_section(const Dialog& dialog);
    void section_title(const char* title) const
    {
        ImGui::DialogRow();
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
                             const PreviewSettings& settings, bool* show_preview)
    : p_impl(std::make_unique<Impl>())
{
    Impl& d = *p_impl;
    d.hub = &hub;
    d.asset = asset;
    d.renderer = renderer;
    d.settings = settings;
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
    // The box stays empty when the preview is hidden or was not laid out this frame.
    if (d.layout_valid && d.shown())
    {
        // The box spans the whole u × v area from its origin, not only the fitted image inside it,
        // so the offsets play no part here.
        box.add(d.area_origin.x, d.area_origin.y).add(d.area_origin.x + d.layout.width, d.area_origin.y + d.layout.height);
    }
    return box;
}

std::optional<std::array<float, 4>> PreviewWindow::control_box(std::string_view id) const
{
    // The first recorded id that matches wins; end_dialog records "primary", "show_preview" and
    // "secondary".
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
    // Runs in preview_window and again in render_preview, so the renderer picks up colour and
    // toggle changes made by the controls in between. The asset's version is passed along with its
    // commands.
    if (!renderer || !renderer->initialized() || !hub) { return; }
    // The asset's commands in the chosen colours (a layered asset's layers in their own).
    renderer::DrawCommand<double> look = default_draw_command();
    look.line_color = settings.stroke_color;
    look.fill_color = settings.fill_color;
    renderer->set_draw_commands(renderer::asset_draw_commands(*hub, asset, look), hub->version(asset));
    renderer->background_uniform_color(settings.background_color);
    // A hidden background is drawn as a checkerboard so that transparent parts show in the
    // preview; otherwise the uniform colour is used.
    renderer->background_set_type(settings.background_hidden ? renderer::BackgroundType::Checkerboard : renderer::BackgroundType::Uniform);
    renderer::DrawOptions& options = renderer->draw_options();
    options.draw_outline = settings.show_outline;
    // The fill toggle drives both fill options; "cbp" outlines get bevel joins and "path" outlines
    // get hairline joins.
    options.fill_cbps = settings.show_fill;
    options.fill_paths = settings.show_fill;
    options.cbp_line_join = renderer::LineJoin::Bevel;
    options.path_line_join = renderer::LineJoin::Hairline;
}

void PreviewWindow::Impl::preview_window(const Dialog& dialog)
{
    // Reset first, so a window that does not begin this frame leaves no stale layout for
    // render_preview.
    layout_valid = false;
    prepare_renderer();

    // 4 units inside the chosen corner of the work area below the toolbar band, anchored by the
    // window's own corner of that name.
    const auto work = ImGui::GetWorkspaceBoundingBox();
    overlay::ScreenBox area;
    // The area is the workspace minus the toolbar band at its top.
    area.add(work[0].x, work[0].y + dialog.toolbar_height).add(work[1].x, work[1].y);
    const overlay::Anchor anchor = overlay::corner_anchor(area, dialog.preview_corner, 4.f);
    ImGui::SetNextWindowPos(ImVec2(anchor.position.x, anchor.position.y), ImGuiCond_Always, ImVec2(anchor.pivot.x, anchor.pivot.y));
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoMove
                                       | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize
                                       | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing;
    const StaticString title("preview-window-rendering-window-title", "Preview");
    // The text after "###" is the window's id, so the window keeps its state whatever the
    // translated title reads.
    const std::string name = std::string(title.c_str()) + "###" + title.id();
    bool open = true;
    // One unit of horizontal padding and none vertically; the style is popped after End, whatever
    // Begin returned.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(1.f, 0.f));
    if (ImGui::Begin(name.c_str(), &open, flags))
    {
        const ImVec2 cursor = ImGui::GetCursorScreenPos();
        layout = output::preview_layout(ImGui::GetMainViewport()->Size.x, settings.width_ratio, dialog.world_box);
        world_box = dialog.world_box;
        // The preview area starts one unit inside the cursor, within the one-unit frame drawn
        // around it; that is why the frame and the dummy add 2 to each side.
        area_origin = ImVec2(cursor.x + 1.f, cursor.y + 1.f);
        // preview_layout gives scale 0 for an empty world box, which leaves the layout invalid.
        layout_valid = layout.scale > 0.0;
        // A grey chosen to contrast with the background colour, so the frame stays visible on it.
        const auto frame = stdutils::contrasted_grayscale_color(settings.background_color, 0.85f);
        const ImVec2 frame_end(cursor.x + layout.width + 2.f, cursor.y + layout.height + 2.f);
        ImGui::GetBackgroundDrawList()->AddRect(cursor, frame_end, ImGui::ColorConvertFloat4ToU32(ImGui::to_imgui_color(frame)));
        // Reserves the framed area so that AlwaysAutoResize sizes the window around it.
        ImGui::Dummy(ImVec2(layout.width + 2.f, layout.height + 2.f));
    }
    ImGui::End();
    ImGui::PopStyleVar();
    // The window's close button hides the preview through the caller's flag.
    if (!open && show_preview) { *show_preview = false; }
}

void PreviewWindow::Impl::shapes_and_colors_section(const Dialog& dialog)
{
    PreviewSettings& s = settings;
    section_title(StaticString("preview-window-shapes-and-colors-section-title", "Shapes and colors").c_str());

    // Background: the toggle shows the open eye while the background is shown.
    ImGui::DialogRow();
    // The toggle edits the inverse of background_hidden, so the open eye means the background is
    // shown.
    bool background_shown = !s.background_hidden;
    eye_toggle("preview_window_transparent_background", background_shown,
               StaticString("preview-window-transparent-background", "Show/hide the background color").c_str());
    s.background_hidden = !background_shown;
    ImGui::SameLine();
    // The background swatch is disabled while the background is hidden, but it keeps its colour
    // for when it is shown again.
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
    ImGui::DialogRow();
    eye_toggle("preview_window_fill_path", s.show_fill, StaticString("preview-window-fill-path", "Fill path or not").c_str());
    ImGui::SameLine();
    ImGui::BeginDisabled(!s.show_fill);
    // When every colour is traced, no fill swatch is shown and fill_color cannot be edited here;
    // an icon and a label stand for the layers' own colours.
    if (s.own_fill_colors)
    {
        // Every colour traced: each layer keeps its colour; the wheel stands for them.
        const StaticString own("preview-window-own-fill-colors", "each layer's own");
        gui::imgui_transparent_icon(gui::get_icon_atlas({}), gui::IconIndex::AllColors, own.c_str());
        ImGui::SameLine();
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted((std::string(StaticString("preview-window-fill-colors", "Fill colors").c_str()) + ": " + own.c_str()).c_str());
    }
    else
    {
        ImGui::ColorEdit4("##preview_window_fill_color", s.fill_color.data(), swatch_flags);
        ImGui::SameLine();
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(StaticString("preview-window-fill-color", "Fill color").c_str());
    }
    ImGui::EndDisabled();

    // Outline, and the stroke width the toolbar keeps.
    ImGui::DialogRow();
    eye_toggle("preview_window_show_outline", s.show_outline, StaticString("preview-window-show-outline", "Show/hide strokes").c_str());
    ImGui::SameLine();
    ImGui::BeginDisabled(!s.show_outline);
    ImGui::ColorEdit4("##preview_window_outline_color", s.stroke_color.data(), swatch_flags);
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(StaticString("preview-window-outline-color", "Stroke color").c_str());
    ImGui::SameLine();
    ImGui::TextUnformatted(StaticString("preview-window-outline-width-px", "Stroke width:").c_str());
    ImGui::SameLine();
    // The field starts from the caller's width every frame. An edit is only reported through
    // end_dialog, so the caller has to store it and pass it back in the next Dialog.
    float width = dialog.stroke_width_px;
    if (stroke_width_field("##preview_window_vectorization_stroke_width_px", width, 6.f)) { stroke_width_px = width; }
    ImGui::EndDisabled();
}

bool PreviewWindow::begin_dialog(const Dialog& dialog)
{
    Impl& d = *p_impl;
    d.boxes.clear();
    d.closed = false;
    // Per-frame results are reset, so each end_dialog reports only what happened since this
    // begin_dialog.
    d.stroke_width_px.reset();
    if (d.shown()) { d.preview_window(dialog); }
    else { d.layout_valid = false; }

    bool open = true;
    const char* title = dialog.title ? dialog.title : StaticString("preview-window-default-title", "Preview settings").c_str();
    d.window_began = ImGui::BeginDialog(title, nullptr, &open);
    d.closed = !open;
    // The caller may add rows only when this returns true. end_dialog must still be called either
    // way, because it always calls ImGui::End.
    d.table_began = d.window_began && ImGui::BeginDialogTable("settings", ImGui::GetFontSize(), ImGui::GetFontSize());
    if (d.table_began) { d.shapes_and_colors_section(dialog); }
    return d.table_began;
}

// Draws a titled separator row, then opens a row for the caller's controls.
void PreviewWindow::section(const char* title)
{
    p_impl->section_title(title);
    ImGui::DialogRow();
}

PreviewWindow::Pressed PreviewWindow::end_dialog(const Dialog& dialog)
{
    Impl& d = *p_impl;
    Pressed pressed;
    // The buttons and EndTable are drawn only when the table began; End below always runs to pair
    // with BeginDialog.
    if (d.table_began)
    {
        // A spacer row, then the buttons on one line.
        ImGui::DialogRow();
        ImGui::Spacing();
        ImGui::DialogRow();
        ImGui::BeginDisabled(!dialog.primary_enabled);
        pressed.primary = ImGui::Button(dialog.primary_button_text ? dialog.primary_button_text : "OK");
        d.record("primary");
        ImGui::EndDisabled();
        // After EndDisabled the last item is still the button; AllowWhenDisabled lets its tooltip
        // appear while it is disabled.
        if (dialog.primary_button_tooltip && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        {
            ImGui::SetTooltip("%s", dialog.primary_button_tooltip);
        }
        // The show/hide button appears only when the caller supplied a visibility flag.
        if (d.show_preview)
        {
            ImGui::SameLine();
            const char* text = *d.show_preview ? StaticString("preview-window-button-hide-preview", "Hide preview").c_str()
                                               : StaticString("preview-window-button-show-preview", "Show preview").c_str();
            // The id stays the same whichever text shows.
            const std::string label = std::string(text) + "###preview_window_show_preview";
            // Flips the caller's flag; the preview appears or disappears at the next begin_dialog.
            if (ImGui::Button(label.c_str())) { *d.show_preview = !*d.show_preview; }
            d.record("show_preview");
        }
        if (dialog.secondary_button_text)
        {
            ImGui::SameLine();
            ImGui::BeginDisabled(!dialog.secondary_enabled);
            pressed.secondary = ImGui::Button(dialog.secondary_button_text);
            d.record("secondary");
            ImGui::EndDisabled();
            if (dialog.secondary_button_tooltip && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
            {
                ImGui::SetTooltip("%s", dialog.secondary_button_tooltip);
            }
        }
        ImGui::EndTable();
    }
    ImGui::End();
    pressed.closed = d.closed;
    pressed.stroke_width_px = d.stroke_width_px;
    // Cleared so that the next frame starts with neither the window nor the table marked as begun.
    d.window_began = d.table_began = false;
    return pressed;
}

bool PreviewWindow::render_preview(int framebuffer_width, int framebuffer_height, float framebuffer_scale)
{
    Impl& d = *p_impl;
    // A hidden preview has nothing to render, and true means this is not a failure.
    if (!d.shown()) { return true; }
    // Returns false when there was no valid layout this frame or the renderer is missing or not
    // initialized.
    if (!d.layout_valid || !d.renderer || !d.renderer->initialized()) { return false; }
    // The stored layout (screen units) in framebuffer pixels; world y grows downwards as in the
    // source image.
    const double s = framebuffer_scale;
    // Screen units are scaled to framebuffer pixels. With an area origin of (100, 50), a width of
    // 200 and a framebuffer scale of 2, the origin becomes (200, 100) and the width 400.
    renderer::Canvas<double> canvas;
    canvas.screen_origin = {d.area_origin.x * s, d.area_origin.y * s};
    canvas.screen_size = {d.layout.width * s, d.layout.height * s};
    canvas.screen_offset = {(d.area_origin.x + d.layout.offset_x) * s, (d.area_origin.y + d.layout.offset_y) * s};
    canvas.flip_y = true;
    canvas.view = d.world_box;
    canvas.scale = d.layout.scale * s;
    // The negated comparison also rejects NaN, not only zero.
    if (!(canvas.scale > 0.0)) { return false; }
    d.prepare_renderer();
    d.renderer->background_checkerboard_side_log2(
        static_cast<unsigned>(view::checkerboard_side_log2(d.settings.checkerboard_side_log2, framebuffer_scale)));
    // The returned result is whether the framebuffer resize succeeded; the render call follows it.
    const bool ok = d.renderer->update_framebuffer_size(framebuffer_width, framebuffer_height);
    d.renderer->render(canvas, renderer::RenderLayers::All);
    return ok;
}

}  // namespace ui
