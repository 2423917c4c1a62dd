// The output files in a real window under a virtual X server: the off-screen PNG export of the
// export window's request (size, log line, straight alpha on a transparent background, the
// render size guard, a cancelled dialog) with a stand-in zenity answering the dialogs.

#include "app/output_files.h"

#include "bitmap/io/image_io.h"
#include "gui/image_atlas.h"
#include "renderer/graphics_hub.h"
#include "renderer/shape_renderer.h"
#include "settings/persistent_settings.h"
#include "tests/support/gui/ui_window.h"
#include "tests/support/standin.h"
#include "ui/export_rendering_window.h"

#include <epoxy/gl.h>

#include <chrono>
#include <cstdlib>
#include <iostream>

namespace fs = std::filesystem;
using test::UiWindow;

namespace {

constexpr std::array<float, 4> orange{1.f, 0.5f, 0.f, 1.f};

class OutputFilesOnScreen : public UiWindow
{
protected:
    static void SetUpTestSuite()
    {
        Spec spec;
        spec.fonts_folder = PELMORA_FONTS_DIR;
        open_window(spec);
    }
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
        std::string templ = (fs::temp_directory_path() / "pelmora-export-XXXXXX").string();
        dir = ::mkdtemp(templ.data());
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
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

    ui::PreviewSettings preview_settings(bool background_hidden)
    {
        return ui::output::make_preview_settings(renderer::PathStyle::Filled, background_hidden, false, {0.1f, 0.1f, 0.4f, 1.f}, orange,
                                                 {0.2f, 0.6f, 0.3f, 1.f}, 0.2f);
    }

    renderer::GraphicsHub hub;
    unsigned asset = 0;
    std::unique_ptr<renderer::ShapeRenderer> preview_renderer;
    PersistentSettings settings;
    bool show_preview = true;
    fs::path dir;
};

}  // namespace

TEST_F(OutputFilesOnScreen, FourTimesAtLevelTwoGivesStraightAlphaOnATransparentBackground)
{
    test::StandIns standins;
    standins.write("zenity", (dir / "export").string() + "\n", 0);  // a name without extension
    ui::ExportRenderingWindow::Settings export_settings{2, 4.f};
    ui::ExportRenderingWindow window(bitmap::io::Format::PNG, hub, asset, preview_renderer.get(), preview_settings(true), &export_settings,
                                     &show_preview);
    const std::size_t first_line = log->snapshot().size();
    ASSERT_TRUE(app::export_request_to_file(window.make_export_request({300, 200, 0, 0, 1}), hub, asset, back_framebuffer, log->fn))
        << log->dump();

    EXPECT_EQ(standins.args("zenity"),
              (std::vector<std::string>{"--file-selection", "--save", "--title=Select a PNG file", "--file-filter=PNG file | *.png"}));
    const fs::path file = dir / "export.png";
    EXPECT_TRUE(log->has(3, "Exported PNG file \"" + file.string() + "\" (size:1200x800; ssaa:2x; msaa:4)")) << log->dump();
    EXPECT_EQ(log->snapshot().size(), first_line + 1) << log->dump();
    const auto image = bitmap::io::read_png(file, log->fn);
    ASSERT_EQ(image.width(), 1200u);
    ASSERT_EQ(image.height(), 800u);

    // Outside the disk nothing is drawn: fully transparent. Inside, the fill colour.
    for (const auto& [x, y] : {std::pair{0u, 0u}, std::pair{1199u, 799u}, std::pair{1199u, 0u}, std::pair{0u, 799u}})
    {
        EXPECT_EQ(image(x, y).a, 0) << x << "," << y;
    }
    const bitmap::ColorPixel centre = image(600, 400);
    EXPECT_EQ(centre.a, 255);
    EXPECT_EQ(centre.r, 255);
    EXPECT_NEAR(centre.g, 128, 1);
    EXPECT_EQ(centre.b, 0);
    // The anti-aliased rim keeps the fill's colour (straight alpha): premultiplied pixels would
    // be darker in proportion to their coverage.
    int partial = 0;
    for (std::uint32_t y = 0; y < image.height(); ++y)
    {
        for (std::uint32_t x = 0; x < image.width(); ++x)
        {
            const bitmap::ColorPixel p = image(x, y);
            if (p.a < 64 || p.a == 255) { continue; }
            ++partial;
            EXPECT_GE(p.r, 250) << x << "," << y << " alpha " << int(p.a);
            EXPECT_NEAR(p.g, 128, 5) << x << "," << y << " alpha " << int(p.a);
            if (::testing::Test::HasFailure()) { return; }
        }
    }
    EXPECT_GT(partial, 100);
}

TEST_F(OutputFilesOnScreen, OversizedRenderTargetIsRefusedBeforeAllocating)
{
    test::StandIns standins;
    const fs::path file = dir / "big.png";
    standins.write("zenity", file.string() + "\n", 0);
    ui::ExportRenderingWindow::Settings export_settings{2, 4.f};
    ui::ExportRenderingWindow window(bitmap::io::Format::PNG, hub, asset, preview_renderer.get(), preview_settings(false), &export_settings,
                                     &show_preview);
    EXPECT_FALSE(app::export_request_to_file(window.make_export_request({2048, 2048, 0, 0, 1}), hub, asset, back_framebuffer, log->fn));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(log->has(1, "Failed to export PNG file \"" + file.string() + "\"")) << log->dump();
    const auto calls = standins.calls("zenity");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1], (std::vector<std::string>{"--error", "--title=Could not export the PNG file",
                                                  "--text=The rendering initialization failed.", "--no-markup"}));
}

// The time of a 4x export at level 2 of a 1024 x 1024 drawing of many shapes (run by hand with
// --gtest_also_run_disabled_tests; the figure goes to the standard output).
TEST_F(OutputFilesOnScreen, DISABLED_TimeOfALargeExport)
{
    renderer::GraphicsHub::BezierPaths paths;
    for (int i = 0; i < 20; ++i)
    {
        for (int j = 0; j < 20; ++j)
        {
            auto one = disk(25.0 + 50.0 * i, 25.0 + 50.0 * j, 20.0 + (i + j) % 5);
            paths.push_back(std::move(one.elements.front()));
        }
    }
    hub.update_geometry(asset, paths);
    test::StandIns standins;
    standins.write("zenity", (dir / "large.png").string() + "\n", 0);
    ui::ExportRenderingWindow::Settings export_settings{2, 4.f};
    ui::ExportRenderingWindow window(bitmap::io::Format::PNG, hub, asset, preview_renderer.get(), preview_settings(true), &export_settings,
                                     &show_preview);
    ui::ExportRenderingWindow::Input in;
    in.coordinates = {1024, 1024, 0, 0, 1};
    ui::ExportRenderingWindow::Output out;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(app::export_request_to_file(window.make_export_request(in.coordinates), hub, asset, back_framebuffer, log->fn))
        << log->dump();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    std::cout << "4x level-2 export of 1024 x 1024 (400 shapes): " << ms << " ms" << std::endl;

    // The frames around it: the window and its live preview (the first frame tessellates).
    long long slowest = 0;
    for (int k = 0; k < 20; ++k)
    {
        const auto t0 = std::chrono::steady_clock::now();
        frame(
            {}, [&] { window.ui_visit(in, out); },
            [&] {
                const auto [w, h] = UiWindow::window->framebuffer_size();
                window.render_preview(w, h, 1.f);
            });
        glFinish();
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();
        if (k > 0) { slowest = std::max<long long>(slowest, us); }
        if (k == 0) { std::cout << "first preview frame: " << us / 1000.0 << " ms" << std::endl; }
    }
    std::cout << "slowest of the next 19 preview frames: " << slowest / 1000.0 << " ms" << std::endl;

    // For comparison: empty frames of the same window.
    slowest = 0;
    for (int k = 0; k < 20; ++k)
    {
        const auto t0 = std::chrono::steady_clock::now();
        frame({}, [] {});
        glFinish();
        slowest = std::max<long long>(slowest,
                                      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count());
    }
    std::cout << "slowest of 20 empty frames: " << slowest / 1000.0 << " ms" << std::endl;
}

TEST_F(OutputFilesOnScreen, ACancelledDialogWritesNothing)
{
    test::StandIns standins;
    standins.write("zenity", "", 1);
    ui::ExportRenderingWindow::Settings export_settings;
    ui::ExportRenderingWindow window(bitmap::io::Format::PNG, hub, asset, preview_renderer.get(), preview_settings(false), &export_settings,
                                     &show_preview);
    const std::size_t first_line = log->snapshot().size();
    EXPECT_FALSE(app::export_request_to_file(window.make_export_request({300, 200, 0, 0, 1}), hub, asset, back_framebuffer, log->fn));
    EXPECT_EQ(standins.calls("zenity").size(), 1u) << "the dialog, and no alert";
    EXPECT_EQ(log->snapshot().size(), first_line) << log->dump();
    EXPECT_TRUE(fs::is_empty(dir));
}
