// The save and export windows in a real window under a virtual X server: the off-screen PNG
// export (size, log line, straight alpha on a transparent background, the render size guard)
// with a stand-in zenity answering the dialogs, and what the windows and their live preview look
// like (save_svg_window.png and export_rendering_window.png left in the test folder).

#include "ui/export_rendering_window.h"
#include "ui/save_svg_window.h"
#include "ui/settings_window.h"
#include "ui_test_window.h"

#include "bitmap/io/image_io.h"
#include "gui/image_atlas.h"
#include "renderer/graphics_hub.h"
#include "renderer/shape_renderer.h"
#include "settings/persistent_settings.h"
#include "tests/support/standin.h"

#include <chrono>
#include <cstdlib>
#include <iostream>

namespace fs = std::filesystem;
using ui_test::UiWindow;

namespace {

constexpr std::array<float, 4> orange{1.f, 0.5f, 0.f, 1.f};

class SaveExportWindows : public UiWindow
{
protected:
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
        preview_renderer->background_checkerboard_colors({0.8f, 0.8f, 0.8f, 1.f}, {0.6f, 0.6f, 0.6f, 1.f});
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
        ui::PreviewSettings s = ui::output::make_preview_settings(2, background_hidden, false, {0.1f, 0.1f, 0.4f, 1.f}, orange,
                                                                  {0.2f, 0.6f, 0.3f, 1.f}, &settings.vectorization_stroke_width_px, 0.2f);
        return s;
    }

    renderer::GraphicsHub hub;
    unsigned asset = 0;
    std::unique_ptr<renderer::ShapeRenderer> preview_renderer;
    PersistentSettings settings;
    bool show_preview = true;
    fs::path dir;
};

}  // namespace

TEST_F(SaveExportWindows, FourTimesAtLevelTwoGivesStraightAlphaOnATransparentBackground)
{
    test::StandIns standins;
    standins.write("zenity", (dir / "export").string() + "\n", 0);  // a name without extension
    ui::ExportRenderingWindow::Settings export_settings{2, 4.f};
    ui::ExportRenderingWindow window(bitmap::io::Format::PNG, hub, asset, preview_renderer.get(), preview_settings(true), &export_settings,
                                     &show_preview);
    ui::ExportRenderingWindow::InOut inout;
    inout.can_save = true;
    inout.coordinates = {300, 200, 0, 0, 1};
    const std::size_t first_line = log->snapshot().size();
    ASSERT_TRUE(window.render_and_export_to_file(inout, log->fn)) << log->dump();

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

TEST_F(SaveExportWindows, OversizedRenderTargetIsRefusedBeforeAllocating)
{
    test::StandIns standins;
    const fs::path file = dir / "big.png";
    standins.write("zenity", file.string() + "\n", 0);
    ui::ExportRenderingWindow::Settings export_settings{2, 4.f};
    ui::ExportRenderingWindow window(bitmap::io::Format::PNG, hub, asset, preview_renderer.get(), preview_settings(false), &export_settings,
                                     &show_preview);
    ui::ExportRenderingWindow::InOut inout;
    inout.coordinates = {2048, 2048, 0, 0, 1};
    EXPECT_FALSE(window.render_and_export_to_file(inout, log->fn));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(log->has(1, "Failed to export PNG file \"" + file.string() + "\"")) << log->dump();
    const auto calls = standins.calls("zenity");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1], (std::vector<std::string>{"--error", "--title=Could not export the PNG file",
                                                  "--text=The rendering initialization failed.", "--no-markup"}));
}

TEST_F(SaveExportWindows, WindowsWithTheirLivePreview)
{
    const ui::output::SourceCoordinates coordinates{300, 200, 0, 0, 1};
    const auto draw_and_shoot = [&](auto& window, auto& inout, const std::string& name, const std::function<bool()>& visit) {
        for (int k = 0; k < 3; ++k)  // auto-sized windows settle after a frame or two
        {
            frame(
                {}, [&] { EXPECT_TRUE(visit()); },
                [&] {
                    const auto [w, h] = UiWindow::window->framebuffer_size();
                    EXPECT_TRUE(window.render_preview(w, h, 1.f));
                });
        }
        int w = 0, h = 0;
        const auto pixels = read_back(w, h);
        save_png(pixels, w, h, name);
        // The preview sits 4 units inside the top-right corner and shows the disk's fill in its
        // middle.
        const auto area = window.preview_window().preview_area();
        EXPECT_FALSE(area.empty());
        EXPECT_NEAR(area.x_max, static_cast<float>(w) - 4.f - 2.f, 3.f);
        EXPECT_FLOAT_EQ(area.x_max - area.x_min, 0.2f * static_cast<float>(w));
        const int cx = static_cast<int>(0.5f * (area.x_min + area.x_max));
        const int cy = static_cast<int>(0.5f * (area.y_min + area.y_max));
        const unsigned char* p = &pixels[(static_cast<std::size_t>(cy) * w + cx) * 4];
        EXPECT_EQ(p[0], 255);
        EXPECT_NEAR(p[1], 128, 1);
        EXPECT_EQ(p[2], 0);
        (void)inout;
    };

    {
        settings.svg_file_use_source_filename_as_title = true;
        ui::SaveSVGWindow window(hub, asset, preview_renderer.get(), preview_settings(true), settings, "/pictures/photo.jpeg",
                                 &show_preview);
        ui::SaveSVGWindow::InOut inout;
        inout.can_save = true;
        inout.preview_corner = 1;
        inout.coordinates = coordinates;
        draw_and_shoot(window, inout, "save_svg_window.png", [&] { return window.ui_visit(inout, settings, log->fn); });
        EXPECT_FALSE(inout.save_request);
    }
    {
        ui::ExportRenderingWindow::Settings export_settings{1, 2.f};
        ui::ExportRenderingWindow window(bitmap::io::Format::PNG, hub, asset, preview_renderer.get(), preview_settings(false),
                                         &export_settings, &show_preview);
        ui::ExportRenderingWindow::InOut inout;
        inout.can_save = true;
        inout.preview_corner = 1;
        inout.coordinates = coordinates;
        draw_and_shoot(window, inout, "export_rendering_window.png", [&] { return window.ui_visit(inout, log->fn); });
    }
}

TEST_F(SaveExportWindows, SettingsWindowEditsThePreferences)
{
    ui::SettingsWindow window;
    ui::SettingsWindow::Input input{{0.3f, 0.3f, 0.3f, 1.f}, {0.9f, 0.1f, 0.1f, 1.f}};
    for (int k = 0; k < 3; ++k)
    {
        frame({}, [&] { EXPECT_TRUE(window.ui_visit(input, settings)); });
    }
    int w = 0, h = 0;
    const auto pixels = read_back(w, h);
    save_png(pixels, w, h, "settings_window.png");

    // The UI size levels and their scaling factors; "Reset to defaults" restores them.
    for (const auto& [level, factor] : {std::pair{2, 1.44f}, std::pair{1, 1.2f}, std::pair{0, 1.f}})
    {
        ui::SettingsWindow::set_ui_size(settings, level);
        EXPECT_EQ(settings.ui_size_hint, level);
        EXPECT_FLOAT_EQ(settings.ui_extra_scaling, factor);
    }
    ui::SettingsWindow::set_ui_size(settings, 2);
    settings.factory_reset();
    EXPECT_EQ(settings.ui_size_hint, 0);
    EXPECT_FLOAT_EQ(settings.ui_extra_scaling, 1.f);
}

// The time of a 4x export at level 2 of a 1024 x 1024 drawing of many shapes (run by hand with
// --gtest_also_run_disabled_tests; the figure goes to the standard output).
TEST_F(SaveExportWindows, DISABLED_TimeOfALargeExport)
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
    ui::ExportRenderingWindow::InOut inout;
    inout.coordinates = {1024, 1024, 0, 0, 1};
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(window.render_and_export_to_file(inout, log->fn)) << log->dump();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    std::cout << "4x level-2 export of 1024 x 1024 (400 shapes): " << ms << " ms" << std::endl;

    // The frames around it: the window and its live preview (the first frame tessellates).
    long long slowest = 0;
    for (int k = 0; k < 20; ++k)
    {
        const auto t0 = std::chrono::steady_clock::now();
        frame(
            {}, [&] { window.ui_visit(inout, log->fn); },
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

TEST_F(SaveExportWindows, ButtonsOfTheSaveAndExportWindows)
{
    const auto click = [&](const ImVec2& p, const std::function<void()>& body) {
        frame(ui_test::pointer(p), body);
        frame(ui_test::pointer(p, true), body);
        frame(ui_test::pointer(p), body);
    };
    settings.svg_file_use_source_filename_as_title = true;
    settings.svg_file_indentation = 4;
    ui::SaveSVGWindow window(hub, asset, preview_renderer.get(), preview_settings(true), settings, "/pictures/photo.jpeg", &show_preview);
    ui::SaveSVGWindow::InOut inout;
    inout.can_save = true;
    inout.coordinates = {300, 200, 0, 0, 1};
    bool open = true;
    const auto visit = [&] { open = window.ui_visit(inout, settings, log->fn); };
    for (int k = 0; k < 3; ++k) { frame({}, visit); }

    // "Save SVG" leaves the request of the preview's choices and keeps the window open.
    const auto primary = window.preview_window().control_box("primary");
    ASSERT_TRUE(primary.has_value());
    click(ui_test::centre(*primary), visit);
    EXPECT_TRUE(open);
    ASSERT_TRUE(inout.save_request);
    EXPECT_EQ(inout.save_request->title, "photo");
    EXPECT_FALSE(inout.save_request->background.has_value());
    EXPECT_TRUE(inout.save_request->fill.has_value());
    EXPECT_FALSE(inout.save_request->stroke.has_value());
    EXPECT_EQ(inout.save_request->indentation, 4);
    EXPECT_EQ(inout.save_request->width, 300);

    // "Save settings" copies the window's SVG settings into the persistent settings.
    settings.svg_file_indentation = 0;
    settings.svg_file_use_source_filename_as_title = false;
    const auto secondary = window.preview_window().control_box("secondary");
    ASSERT_TRUE(secondary.has_value());
    click(ui_test::centre(*secondary), visit);
    EXPECT_EQ(settings.svg_file_indentation, 4);
    EXPECT_TRUE(settings.svg_file_use_source_filename_as_title);

    // "Hide preview" removes the preview and survives the window: the flag is the caller's.
    const auto toggle = window.preview_window().control_box("show_preview");
    ASSERT_TRUE(toggle.has_value());
    click(ui_test::centre(*toggle), visit);
    EXPECT_FALSE(show_preview);
    frame({}, visit);
    EXPECT_TRUE(window.preview_window().preview_area().empty());
    EXPECT_TRUE(window.render_preview(1920, 1080, 1.f));

    // The export window's primary button does nothing while saving is not possible.
    test::StandIns standins;
    standins.write("zenity", "", 1);
    ui::ExportRenderingWindow::Settings export_settings;
    ui::ExportRenderingWindow export_window(bitmap::io::Format::PNG, hub, asset, preview_renderer.get(), preview_settings(false),
                                            &export_settings, &show_preview);
    ui::ExportRenderingWindow::InOut export_inout;
    export_inout.coordinates = {300, 200, 0, 0, 1};
    const auto export_visit = [&] { open = export_window.ui_visit(export_inout, log->fn); };
    for (int k = 0; k < 3; ++k) { frame({}, export_visit); }
    EXPECT_TRUE(export_window.preview_window().preview_area().empty());  // still hidden
    const auto save_png_button = export_window.preview_window().control_box("primary");
    ASSERT_TRUE(save_png_button.has_value());
    click(ui_test::centre(*save_png_button), export_visit);
    EXPECT_FALSE(standins.args("zenity").has_value());
    // Enabled, a cancelled dialog keeps the window open.
    export_inout.can_save = true;
    click(ui_test::centre(*save_png_button), export_visit);
    EXPECT_TRUE(standins.args("zenity").has_value());
    EXPECT_TRUE(open);
}

TEST_F(SaveExportWindows, PreviewSitsFourUnitsInsideItsCorner)
{
    constexpr float toolbar_height = 50.f;
    const auto [w, h] = UiWindow::window->framebuffer_size();
    for (std::uint8_t corner = 0; corner < 4; ++corner)
    {
        SCOPED_TRACE(static_cast<int>(corner));
        ui::ExportRenderingWindow::Settings export_settings;
        ui::ExportRenderingWindow window(bitmap::io::Format::PNG, hub, asset, preview_renderer.get(), preview_settings(false),
                                         &export_settings, &show_preview);
        ui::ExportRenderingWindow::InOut inout;
        inout.toolbar_height = toolbar_height;
        inout.preview_corner = corner;
        inout.coordinates = {200, 100, 0, 0, 1};
        for (int k = 0; k < 3; ++k)
        {
            frame({}, [&] { window.ui_visit(inout, log->fn); });
        }
        const auto area = window.preview_window().preview_area();
        ASSERT_FALSE(area.empty());
        // The area is inside the window's padding (1) and frame (1); a wide image gives u / 2.
        EXPECT_FLOAT_EQ(2.f * (area.y_max - area.y_min), area.x_max - area.x_min);
        const bool right = corner == 1 || corner == 3;
        const bool bottom = corner >= 2;
        if (right) { EXPECT_NEAR(area.x_max, static_cast<float>(w) - 4.f - 2.f, 1.f); }
        else { EXPECT_NEAR(area.x_min, 4.f + 2.f, 1.f); }
        if (bottom) { EXPECT_NEAR(area.y_max, static_cast<float>(h) - 4.f - 1.f, 2.f); }
        else
        {
            // Below the toolbar band and the window's title bar.
            EXPECT_GT(area.y_min, 4.f + toolbar_height + ImGui::GetFontSize());
            EXPECT_LT(area.y_min, 4.f + toolbar_height + 2.f * ImGui::GetFrameHeight());
        }
    }
}
