#pragma once
// What the tests of the save and export windows (tests/ui) and of the files they ask for
// (tests/app) share: a real window holding one filled disk in a 300 x 200 image's world, the
// preview renderer the output windows draw their live preview with, the persistent settings, and
// a scratch folder removed after each test. The test target defines PELMORA_FONTS_DIR.

#include "gui/image_atlas.h"
#include "renderer/graphics_hub.h"
#include "renderer/shape_renderer.h"
#include "settings/persistent_settings.h"
#include "tests/support/gui/ui_window.h"
#include "ui/output_logic.h"
#include "ui/preview_window.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace test {

class OutputPreviewWindow : public UiWindow
{
protected:
    static constexpr std::array<float, 4> orange{1.f, 0.5f, 0.f, 1.f};

    static void SetUpTestSuite() { open_window_with_fonts(PELMORA_FONTS_DIR); }
    void SetUp() override
    {
        UiWindow::SetUp();
        gui::get_icon_atlas(log->fn);
        asset = hub.add_geometric_asset();
        hub.update_geometry(asset, disk(150.0, 100.0, 80.0));
        hub.update_geometric_properties(asset, {2.f});
        preview_renderer =
            std::make_unique<renderer::ShapeRenderer>(back_framebuffer, renderer::ShapeRenderer::RenderingSettings{4, 1.5},
                                                      ui::PreviewWindow::default_draw_options(), &log->fn, "preview", nullptr);
        ASSERT_TRUE(preview_renderer->initialized());
        preview_renderer->draw_commands_add(ui::PreviewWindow::default_draw_command(), 1);
        std::string templ = (std::filesystem::temp_directory_path() / "pelmora-export-XXXXXX").string();
        dir = ::mkdtemp(templ.data());
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    /// A disk of four cubic arcs (the usual 0.5523 handle length) in a 300 x 200 image's world.
    static renderer::GraphicsHub::BezierPaths disk(double cx, double cy, double r)
    {
        const double k = 0.5523 * r;
        shapes::CubicBezierPath<shapes::Vect2d<double>> path;
        path.closed = true;
        path.control_points = {{cx + r, cy}, {cx + r, cy + k}, {cx + k, cy + r}, {cx, cy + r}, {cx - k, cy + r}, {cx - r, cy + k},
                               {cx - r, cy}, {cx - r, cy - k}, {cx - k, cy - r}, {cx, cy - r}, {cx + k, cy - r}, {cx + r, cy - k}};
        renderer::GraphicsHub::BezierPaths paths;
        paths.push_back(std::move(path));
        return paths;
    }

    /// Filled paths in orange over a dark blue background (shown or not).
    static ui::PreviewSettings preview_settings(bool background_hidden)
    {
        return ui::output::make_preview_settings(renderer::PathStyle::Filled, background_hidden, false, {0.1f, 0.1f, 0.4f, 1.f}, orange,
                                                 {0.2f, 0.6f, 0.3f, 1.f}, 0.2f);
    }

    renderer::GraphicsHub hub;
    unsigned asset = 0;
    std::unique_ptr<renderer::ShapeRenderer> preview_renderer;
    PersistentSettings settings;
    bool show_preview = true;
    std::filesystem::path dir;
};

}  // namespace test
