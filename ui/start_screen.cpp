/*
 * Draws the start screen shown while no image is open. make_renderer creates the "background"
 * renderer with one standard draw command at index 0. prepare_asset then adds built-in asset 2 to
 * the hub, binds it to that command when there is one, and returns the world box to show. Each
 * frame, render clears to the background colour and draws the asset through fit_canvas.
 * draw_information_overlay writes the two texts, built once by information_texts, over the middle
 * of the viewport.
 */
#include "ui/start_screen.h"

#include "bitmap/io/file_format.h"
#include "bitmap/io/image_loader.h"
#include "gui/style.h"
#include "gui/widgets.h"
#include "localize/static_string.h"
#include "renderer/embedded_assets.h"
#include "stdutils/color.h"
#include "ui/shortcuts.h"

#include <imgui.h>

#include <algorithm>

namespace ui::start_screen {

namespace {

/// The names joined by ", ", the last one by " and ".
std::string join_formats()
{
    // Joins the names with a comma before each middle name and " and " before the last one. For
    // three formats A, B and C this gives "A, B and C"; for one format it gives just "A"; with no
    // formats the string stays empty.
    const auto& formats = bitmap::io::loader::known_file_formats();
    std::string text;
    for (std::size_t i = 0; i < formats.size(); ++i)
    {
        if (i > 0) { text += (i + 1 == formats.size()) ? " and " : ", "; }
        text += bitmap::io::format_to_str(formats[i]);
    }
    return text;
}

}  // namespace

const std::array<std::string, 2>& information_texts()
{
    // The function-local static is built on the first call only. The shortcut label and the format
    // list are read then, and later calls return the same strings.
    static const std::array<std::string, 2> texts = {
        localize::replace_placeholders(localize::StaticString("viewport-general-info-overlay-txt-1",
                                                              "Drag and drop an image file here, or use the __OPEN_FILE__ shortcut."),
                                       {{"__OPEN_FILE__", shortcut_label(Command::Open)}}),
        localize::replace_placeholders(
            localize::StaticString("viewport-general-info-overlay-txt-2", "Supported formats: __BITMAP_FORMATS__."),
            {{"__BITMAP_FORMATS__", join_formats()}}),
    };
    return texts;
}

std::unique_ptr<renderer::ShapeRenderer> make_renderer(unsigned framebuffer, unsigned msaa_samples, const stdutils::io::LogFn& log)
{
    // Bézier outlines (hairlines) and fills, no points; the rest as DrawOptions' defaults.
    renderer::DrawOptions options;
    // Control points are hidden and the cubic Bézier paths are filled, so the asset shows as a
    // solid shape rather than as a point cloud.
    options.show_points = false;
    options.fill_cbps = true;
    renderer::ShapeRenderer::RenderingSettings settings;
    // The caller passes the sample count as unsigned; it is converted to the int that the settings
    // field holds.
    settings.msaa_samples = static_cast<int>(msaa_samples);
    settings.cbp_length_resolution = 1.5;
    auto shape_renderer = std::make_unique<renderer::ShapeRenderer>(framebuffer, settings, options, &log, "background", nullptr);
    // A renderer that failed to initialise is discarded here, so callers get null instead of an
    // unusable object.
    if (!shape_renderer->initialized()) { return nullptr; }
    shape_renderer->background_set_type(renderer::BackgroundType::Clear);
    // The single standard command sits at index 0, which is where prepare_asset and render look it
    // up with draw_commands_get(0).
    shape_renderer->draw_commands_add(renderer::standard_draw_command(), 1);
    return shape_renderer;
}

std::pair<unsigned, shapes::BoundingBox2d<double>> prepare_asset(renderer::ShapeRenderer* shape_renderer, renderer::GraphicsHub& hub,
                                                                 const PersistentSettings& settings)
{
    const auto& bird = renderer::embedded_assets::get(2);
    const auto& box = bird.bounding_box;
    const auto& r = settings.read_only;
    // Scale about the centre by c, then move by (dx, dy): a scale above 1 shows a larger bird;
    // moving the box left and up shows the drawing to the right and lower on the screen.
    const double c = r.background_asset_scale ? (*r.background_asset_scale > 0.0 ? 1.0 / *r.background_asset_scale : 1.0) : 1.0 / 1.12;
    const double dx = -(r.background_asset_translate_x ? *r.background_asset_translate_x : 270.0);
    const double dy = -(r.background_asset_translate_y ? *r.background_asset_translate_y : 75.0);
    // Worked example with defaults, for a box with x from 0 to 1000: cx = 500. Then x_min = -270 +
    // (0 - 500) × 0.893 + 500 ≈ -216.4 and x_max = -270 + 500 × 0.893 + 500 ≈ 676.4. The box moves
    // left, so the drawing appears further right.
    const double cx = 0.5 * (box.x_min + box.x_max), cy = 0.5 * (box.y_min + box.y_max);
    shapes::BoundingBox2d<double> world;
    world.x_min = dx + (box.x_min - cx) * c + cx;
    world.x_max = dx + (box.x_max - cx) * c + cx;
    world.y_min = dy + (box.y_min - cy) * c + cy;
    world.y_max = dy + (box.y_max - cy) * c + cy;
    // The asset is always registered with the hub, even without a renderer, so the returned id is
    // valid either way.
    const unsigned id = hub.add_geometric_asset();
    hub.update_geometry(id, bird.cubic_bezier_paths);
    if (shape_renderer)
    {
        // Shapes are populated only when a renderer exists and its command 0 is present. Otherwise
        // the asset holds geometry but no populated shapes.
        const auto [command, version] = shape_renderer->draw_commands_get(0);
        if (command) { hub.populate_shapes(id, *command, version); }
    }
    return {id, world};
}

renderer::Canvas<double> fit_canvas(int width, int height, const shapes::BoundingBox2d<double>& world_box)
{
    shapes::BoundingBox2d<double> screen;
    // The screen box runs from (0, 0) to (width, height), covering the whole framebuffer.
    screen.add(0.0, 0.0).add(static_cast<double>(width), static_cast<double>(height));
    return renderer::Canvas<double>::reframe_in_screen_space(world_box, screen, true);
}

void render(renderer::ShapeRenderer* shape_renderer, const std::array<float, 4>& background_color, int width, int height,
            const shapes::BoundingBox2d<double>& world_box)
{
    // A null renderer or an empty or negative size draws nothing, and the colours are left
    // untouched.
    if (!shape_renderer || width <= 0 || height <= 0) { return; }
    // The alpha of the given colour is ignored; the clear is always opaque.
    shape_renderer->background_uniform_color({background_color[0], background_color[1], background_color[2], 1.f});
    if (const auto [command, version] = shape_renderer->draw_commands_get(0); command)
    {
        // Barely different from the background: a faint silhouette.
        command->line_color = stdutils::contrasted_color(background_color, 0.05f);
        command->fill_color = command->line_color;
    }
    // When the resize fails, rendering is skipped. The background colour and the command colours
    // set above stay changed.
    if (!shape_renderer->update_framebuffer_size(width, height)) { return; }
    shape_renderer->render(fit_canvas(width, height, world_box), renderer::RenderLayers::All);
}

void draw_information_overlay(const shapes::BoundingBox2d<float>& screen_box, const std::array<float, 4>& text_color)
{
    const auto& texts = information_texts();
    // The larger font size stays pushed for both windows and is popped at the end, so s is the
    // enlarged size.
    ImGui::PushFontSize(2);
    const float s = ImGui::GetFontSize();
    const float cx = 0.5f * (screen_box.x_min + screen_box.x_max);
    const float cy = 0.5f * (screen_box.y_min + screen_box.y_max);
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove
                                       | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize
                                       | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings
                                       | ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNavInputs | ImGuiWindowFlags_NoNavFocus;
    const char* names[2] = {"general_info_overlay_1", "general_info_overlay_2"};
    // The two windows are centred one font size above and one font size below the box centre. With
    // s = 26 their centres sit 52 pixels apart.
    const float offsets[2] = {-s, s};
    for (int i = 0; i < 2; ++i)
    {
        // The pivot (0.5, 0.5) makes the given position the window's centre rather than its
        // top-left corner.
        ImGui::SetNextWindowPos(ImVec2(cx, cy + offsets[i]), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
        if (ImGui::Begin(names[i], nullptr, flags))
        {
            ImGui::TextUnformattedColored(ImGui::to_imgui_color(text_color), texts[static_cast<std::size_t>(i)].c_str());
        }
        // ImGui requires End after every Begin, even when Begin returned false.
        ImGui::End();
    }
    ImGui::PopFontSize();
}

}  // namespace ui::start_screen
