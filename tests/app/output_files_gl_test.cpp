// The output files in a real window under a virtual X server: the off-screen PNG export of the
// export window's request (size, log line, straight alpha on a transparent background, the
// render size guard, a cancelled dialog) with a stand-in zenity answering the dialogs.

#include "app/output_files.h"

#include "bitmap/io/image_io.h"
#include "gui/image_atlas.h"
#include "renderer/graphics_hub.h"
#include "renderer/shape_renderer.h"
#include "settings/persistent_settings.h"
#include "tests/support/ui/output_preview_window.h"
#include "tests/support/standin.h"
#include "ui/export_rendering_window.h"

#include <epoxy/gl.h>

#include <chrono>
#include <cstdlib>
#include <iostream>

namespace fs = std::filesystem;

namespace {

class OutputFilesOnScreen : public test::OutputPreviewWindow
{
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

// An export whose image the memory cannot hold is refused before anything is allocated, and the
// alert says why; one that only exceeds a render target's limits is rendered in tiles.
TEST_F(OutputFilesOnScreen, AnImageTooLargeForTheMemoryIsRefusedAndTheAlertSaysWhy)
{
    test::StandIns standins;
    const fs::path file = dir / "big.png";
    standins.write("zenity", file.string() + "\n", 0);
    ui::ExportRenderingWindow::Settings export_settings{2, 4.f};
    ui::ExportRenderingWindow window(bitmap::io::Format::PNG, hub, asset, preview_renderer.get(), preview_settings(false), &export_settings,
                                     &show_preview);
    // 8192 x 8192 pixels: 256 MiB, twice that with its encoded copy, against 300 MiB available.
    app::ExportLimits limits;
    limits.memory_available = std::uint64_t{300} << 20;
    EXPECT_FALSE(app::export_request_to_file(window.make_export_request({2048, 2048, 0, 0, 1}), hub, asset, back_framebuffer, log->fn, {},
                                             limits));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(log->has(1, "Failed to export PNG file \"" + file.string() + "\"")) << log->dump();
    const auto calls = standins.calls("zenity");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1], (std::vector<std::string>{"--error", "--title=Could not export the PNG file",
                                                  "--text=The image of 8192 x 8192 pixels needs about 512 MiB of memory, more than the 300 "
                                                  "MiB available. Choose a smaller scale.",
                                                  "--no-markup"}));
}

// Tiles meet exactly: the export rendered in many small tiles (a budget of 64 KiB per tile, dozens
// of tiles) equals the one rendered at once, at each antialiasing level.
TEST_F(OutputFilesOnScreen, TiledExportEqualsTheUntiledOne)
{
    hub.update_geometry(asset, [] {
        auto paths = disk(150.0, 100.0, 80.0);
        auto inner = disk(120.0, 90.0, 23.3);
        paths.push_back(std::move(inner.elements.front()));
        return paths;
    }());
    const ui::PreviewSettings look = ui::output::make_preview_settings(renderer::PathStyle::FilledWithOutline, false, false,
                                                                       {0.f, 0.f, 1.f, 1.f}, orange, {1.f, 1.f, 1.f, 1.f}, 0.2f);
    for (const int level : {0, 1, 2})
    {
        std::array<bitmap::Image<bitmap::ColorPixel>, 2> images;
        for (int tiled = 0; tiled < 2; ++tiled)
        {
            test::StandIns standins;
            const fs::path file = dir / ("tiles" + std::to_string(level) + std::to_string(tiled) + ".png");
            standins.write("zenity", file.string() + "\n", 0);
            ui::ExportRenderingWindow::Settings export_settings{level, 2.f};
            ui::ExportRenderingWindow window(bitmap::io::Format::PNG, hub, asset, preview_renderer.get(), look, &export_settings,
                                             &show_preview);
            app::ExportLimits limits;
            if (tiled) { limits.tile_budget = 64u << 10; }
            ASSERT_TRUE(app::export_request_to_file(window.make_export_request({300, 200, 0, 0, 1}), hub, asset, back_framebuffer,
                                                    log->fn, {}, limits))
                << log->dump();
            images[tiled] = bitmap::io::read_png(file, log->fn);
        }
        ASSERT_EQ(images[0].width(), 600u);
        ASSERT_EQ(images[1].width(), 600u);
        ASSERT_EQ(images[1].height(), 400u);
        int different = 0;
        int worst = 0;
        for (std::uint32_t y = 0; y < 400; ++y)
        {
            for (std::uint32_t x = 0; x < 600; ++x)
            {
                const auto a = images[0](x, y), b = images[1](x, y);
                const int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)});
                worst = std::max(worst, d);
                if (d > 0) { ++different; }
            }
        }
        // Without multisampling the tiles give the same bytes; with it, a sample may fall the
        // other way once in a while (one of the 16 samples of a pixel: 16 levels).
        EXPECT_LE(worst, level == 2 ? 16 : 0) << "level " << level;
        EXPECT_LE(different, level == 2 ? 4 : 0) << "level " << level;
    }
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

// The export dialog starts in the source image's folder; a chosen file that exists is replaced only
// after one question (the export dialog asks none itself). The stand-in answers yes.
TEST_F(OutputFilesOnScreen, AnExistingFileIsReplacedAfterOneQuestion)
{
    const fs::path existing = dir / "exists.png";
    std::ofstream(existing) << "old";
    test::StandIns standins;
    standins.write("zenity", existing.string() + "\n", 0);
    ui::ExportRenderingWindow::Settings export_settings;
    ui::ExportRenderingWindow window(bitmap::io::Format::PNG, hub, asset, preview_renderer.get(), preview_settings(false), &export_settings,
                                     &show_preview);
    ASSERT_TRUE(app::export_request_to_file(window.make_export_request({300, 200, 0, 0, 1}), hub, asset, back_framebuffer, log->fn,
                                            "/pictures"))
        << log->dump();
    const auto calls = standins.calls("zenity");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], (std::vector<std::string>{"--file-selection", "--save", "--title=Select a PNG file", "--file-filter=PNG file | *.png",
                                                  "--filename=/pictures/"}));
    EXPECT_EQ(calls[1][0], "--question");
    EXPECT_EQ(bitmap::io::read_png(existing, log->fn).width(), 300u) << "replaced by the export";
}

// Outlines come out as wide as the preview draws them, scaled with the image: a 3 px stroke is 3,
// 6 and 12 pixels wide at 1x, 2x and 4x (measured across the disk's right edge, without
// antialiasing, to within a pixel).
TEST_F(OutputFilesOnScreen, OutlinesKeepTheStrokeWidthScaledByTheExportScale)
{
    hub.update_geometric_properties(asset, {3.f});
    const std::array<float, 4> stroke{0.f, 0.f, 1.f, 1.f};
    const ui::PreviewSettings look = ui::output::make_preview_settings(renderer::PathStyle::OutlineOnly, false, false, stroke, orange,
                                                                       {1.f, 1.f, 1.f, 1.f}, 0.2f);
    for (const int scale : {1, 2, 4})
    {
        test::StandIns standins;
        const fs::path file = dir / ("stroke" + std::to_string(scale) + ".png");
        standins.write("zenity", file.string() + "\n", 0);
        ui::ExportRenderingWindow::Settings export_settings{0, static_cast<float>(scale)};
        ui::ExportRenderingWindow window(bitmap::io::Format::PNG, hub, asset, preview_renderer.get(), look, &export_settings, &show_preview);
        ASSERT_TRUE(app::export_request_to_file(window.make_export_request({300, 200, 0, 0, 1}), hub, asset, back_framebuffer, log->fn))
            << log->dump();
        const auto image = bitmap::io::read_png(file, log->fn);
        ASSERT_EQ(image.width(), 300u * scale);
        // The row through the centre, around the right edge of the disk (x = 230 in the world).
        const std::uint32_t y = 100u * scale;
        int run = 0;
        for (std::uint32_t x = 215u * scale; x < 245u * scale; ++x)
        {
            const bitmap::ColorPixel p = image(x, y);
            if (p.b > 200 && p.r < 60 && p.g < 60) { ++run; }
        }
        EXPECT_NEAR(run, 3 * scale, 1) << scale << "x";
    }
}
