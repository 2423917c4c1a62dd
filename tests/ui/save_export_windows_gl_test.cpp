// The save, export and settings windows in a real window under a virtual X server: what they and
// their live preview look like (save_svg_window.png, export_rendering_window.png and
// settings_window.png left in the test folder), the requests their buttons make, and where the
// preview sits. The files they ask for are written by the application
// (tests/app/output_files_gl_test.cpp).

#include "ui/export_rendering_window.h"
#include "ui/save_svg_window.h"
#include "ui/settings_window.h"

#include "bitmap/io/image_io.h"
#include "gui/image_atlas.h"
#include "renderer/graphics_hub.h"
#include "renderer/shape_renderer.h"
#include "settings/persistent_settings.h"
#include "tests/support/ui/output_preview_window.h"

#include <chrono>
#include <cstdlib>
#include <iostream>

namespace fs = std::filesystem;

namespace {

// Fixture on the preview test window that runs the base set-up and then gives the preview renderer
// two grey checkerboard colours.
class SaveExportWindows : public test::OutputPreviewWindow
{
protected:
    void SetUp() override
    {
        OutputPreviewWindow::SetUp();
        preview_renderer->background_checkerboard_colors({0.8f, 0.8f, 0.8f, 1.f}, {0.6f, 0.6f, 0.6f, 1.f});
    }
};

}  // namespace

TEST_F(SaveExportWindows, WindowsWithTheirLivePreview)
{
    const ui::output::SourceCoordinates coordinates{300, 200, 0, 0, 1};
    // Renders three frames, each visiting the window's UI and then drawing its preview at the
    // framebuffer size, reads the result back, saves it under name and checks where the preview
    // sits and the colour at its centre.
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
        test::save_png(pixels, w, h, name);
        // The preview sits 4 units inside the top-right corner and shows the disk's fill in its
        // middle.
        const auto area = window.preview_window().preview_area();
        EXPECT_FALSE(area.empty());
        // The right edge sits 4 units from the framebuffer's right plus 2 for the window's padding
        // and frame, within 3; the width is the 0.2 width ratio of the framebuffer width.
        EXPECT_NEAR(area.x_max, static_cast<float>(w) - 4.f - 2.f, 3.f);
        EXPECT_FLOAT_EQ(area.x_max - area.x_min, 0.2f * static_cast<float>(w));
        const int cx = static_cast<int>(0.5f * (area.x_min + area.x_max));
        const int cy = static_cast<int>(0.5f * (area.y_min + area.y_max));
        // Four bytes per pixel in rows of w pixels, so pixel (cx, cy) starts at (cy × w + cx) × 4.
        const unsigned char* p = &pixels[(static_cast<std::size_t>(cy) * w + cx) * 4];
        EXPECT_EQ(p[0], 255);
        EXPECT_NEAR(p[1], 128, 1);
        EXPECT_EQ(p[2], 0);
        (void)inout;
    };

    {
        // Title flag on, so the window takes photo from the source path; corner 1 places the
        // preview top right, as draw_and_shoot checks.
        settings.svg_file_use_source_filename_as_title = true;
        ui::SaveSVGWindow window(hub, asset, preview_renderer.get(), preview_settings(true), settings, "/pictures/photo.jpeg",
                                 &show_preview);
        ui::SaveSVGWindow::Input in;
        in.can_save = true;
        in.preview_corner = 1;
        in.coordinates = coordinates;
        ui::SaveSVGWindow::Output out;
        draw_and_shoot(window, in, "save_svg_window.png", [&] { return window.ui_visit(in, out); });
        // No button was clicked in those frames, so no save request comes back.
        EXPECT_FALSE(out.save_request);
    }
    {
        // With these settings the button test below gets scale 2 and supersampling 2, the values
        // of export_scale(2.f) and antialiasing_settings(1).
        ui::ExportRenderingWindow::Settings export_settings{1, 2.f};
        ui::ExportRenderingWindow window(bitmap::io::Format::PNG, hub, asset, preview_renderer.get(), preview_settings(false),
                                         &export_settings, &show_preview);
        ui::ExportRenderingWindow::Input in;
        in.can_save = true;
        in.preview_corner = 1;
        in.coordinates = coordinates;
        ui::ExportRenderingWindow::Output out;
        draw_and_shoot(window, in, "export_rendering_window.png", [&] { return window.ui_visit(in, out); });
    }
}

TEST_F(SaveExportWindows, SettingsWindowEditsThePreferences)
{
    ui::SettingsWindow window;
    ui::SettingsWindow::Input input{{0.3f, 0.3f, 0.3f, 1.f}, {0.9f, 0.1f, 0.1f, 1.f}, 1.f};
    ui::SettingsWindow::Output out;
    for (int k = 0; k < 3; ++k)
    {
        frame({}, [&] { EXPECT_TRUE(window.ui_visit(input, settings, out)); });
    }
    save_back_buffer("settings_window.png");

    // The UI size levels and their scaling factors; "Reset to defaults" restores them.
    for (const auto& [level, factor] : {std::pair{2, 1.44f}, std::pair{1, 1.2f}, std::pair{0, 1.f}})
    {
        // Level 1 scales by 1.2 and level 2 by 1.44, which is 1.2 squared; level 0 leaves a factor
        // of 1.
        ui::SettingsWindow::set_ui_size(settings, level);
        EXPECT_EQ(settings.ui_size_hint, level);
        EXPECT_FLOAT_EQ(settings.ui_extra_scaling, factor);
    }
    ui::SettingsWindow::set_ui_size(settings, 2);
    // Set to level 2 first so the reset has something to undo.
    settings.factory_reset();
    EXPECT_EQ(settings.ui_size_hint, 0);
    EXPECT_FLOAT_EQ(settings.ui_extra_scaling, 1.f);
}

TEST_F(SaveExportWindows, ButtonsOfTheSaveAndExportWindows)
{
    // A click takes three frames at one point, hover, press and release, with the body run in
    // each, so the button sees the pointer over it before the press and the release completes the
    // click.
    const auto click = [&](const ImVec2& p, const std::function<void()>& body) {
        frame(test::pointer(p), body);
        frame(test::pointer(p, true), body);
        frame(test::pointer(p), body);
    };
    settings.svg_file_use_source_filename_as_title = true;
    settings.svg_file_indentation = 4;
    ui::SaveSVGWindow window(hub, asset, preview_renderer.get(), preview_settings(true), settings, "/pictures/photo.jpeg", &show_preview);
    ui::SaveSVGWindow::Input in;
    in.can_save = true;
    in.coordinates = {300, 200, 0, 0, 1};
    in.stroke_width_px = 2.5f;
    ui::SaveSVGWindow::Output out;
    bool open = true;
    // ui_visit returns whether the window stays open; open keeps the last frame's answer.
    const auto visit = [&] { open = window.ui_visit(in, out); };
    for (int k = 0; k < 3; ++k) { frame({}, visit); }

    // "Save SVG" returns the request of the preview's choices and keeps the window open.
    const auto primary = window.preview_window().control_box("primary");
    ASSERT_TRUE(primary.has_value());
    click(test::centre(*primary), visit);
    EXPECT_TRUE(open);
    ASSERT_TRUE(out.save_request);
    EXPECT_EQ(out.save_request->title, "photo");
    // The request follows preview_settings(true): no background, fill on, outline off, as
    // make_save_request gives for those toggles.
    EXPECT_FALSE(out.save_request->background.has_value());
    EXPECT_TRUE(out.save_request->fill.has_value());
    EXPECT_FALSE(out.save_request->stroke.has_value());
    EXPECT_EQ(out.save_request->indentation, 4);
    EXPECT_EQ(out.save_request->width, 300);
    EXPECT_EQ(out.save_request->stroke_width, 2.5f);

    // "Save settings" returns the window's SVG settings as the new defaults.
    settings.svg_file_indentation = 0;
    settings.svg_file_use_source_filename_as_title = false;
    const auto secondary = window.preview_window().control_box("secondary");
    ASSERT_TRUE(secondary.has_value());
    click(test::centre(*secondary), visit);
    ASSERT_TRUE(out.settings_to_keep);
    EXPECT_EQ(out.settings_to_keep->indentation, 4);
    EXPECT_TRUE(out.settings_to_keep->use_source_filename_as_title);

    // "Hide preview" removes the preview and survives the window: the flag is the caller's.
    const auto toggle = window.preview_window().control_box("show_preview");
    ASSERT_TRUE(toggle.has_value());
    click(test::centre(*toggle), visit);
    // The click clears the caller's show_preview; the next frame draws no preview, and
    // render_preview with nothing to draw still returns true.
    EXPECT_FALSE(show_preview);
    frame({}, visit);
    EXPECT_TRUE(window.preview_window().preview_area().empty());
    EXPECT_TRUE(window.render_preview(1920, 1080, 1.f));

    // The export window's primary button does nothing while saving is not possible.
    ui::ExportRenderingWindow::Settings export_settings{1, 2.f};
    ui::ExportRenderingWindow export_window(bitmap::io::Format::PNG, hub, asset, preview_renderer.get(), preview_settings(false),
                                            &export_settings, &show_preview);
    ui::ExportRenderingWindow::Input export_in;
    export_in.coordinates = {300, 200, 0, 0, 1};
    ui::ExportRenderingWindow::Output export_out;
    const auto export_visit = [&] { open = export_window.ui_visit(export_in, export_out); };
    for (int k = 0; k < 3; ++k) { frame({}, export_visit); }
    // show_preview is still false from the toggle above, so the new window starts without its
    // preview.
    EXPECT_TRUE(export_window.preview_window().preview_area().empty());  // still hidden
    const auto save_png_button = export_window.preview_window().control_box("primary");
    ASSERT_TRUE(save_png_button.has_value());
    click(test::centre(*save_png_button), export_visit);
    // can_save was never set on export_in, so the click is ignored.
    EXPECT_FALSE(export_out.export_request.has_value());
    // Enabled: the request of the window's scale and antialiasing, the window still open.
    export_in.can_save = true;
    click(test::centre(*save_png_button), export_visit);
    ASSERT_TRUE(export_out.export_request.has_value());
    EXPECT_EQ(export_out.export_request->scale, 2);
    EXPECT_EQ(export_out.export_request->antialiasing.ssaa_factor, 2u);
    EXPECT_EQ(export_out.export_request->coordinates.width, 300);
    EXPECT_TRUE(open);
}

TEST_F(SaveExportWindows, PreviewSitsFourUnitsInsideItsCorner)
{
    constexpr float toolbar_height = 50.f;
    const auto [w, h] = UiWindow::window->framebuffer_size();
    for (std::uint8_t corner = 0; corner < 4; ++corner)
    {
        SCOPED_TRACE(static_cast<int>(corner));
        // Default-constructed export settings: only the preview's place matters here.
        ui::ExportRenderingWindow::Settings export_settings;
        ui::ExportRenderingWindow window(bitmap::io::Format::PNG, hub, asset, preview_renderer.get(), preview_settings(false),
                                         &export_settings, &show_preview);
        ui::ExportRenderingWindow::Input in;
        in.toolbar_height = toolbar_height;
        in.preview_corner = corner;
        in.coordinates = {200, 100, 0, 0, 1};
        ui::ExportRenderingWindow::Output out;
        for (int k = 0; k < 3; ++k)
        {
            frame({}, [&] { window.ui_visit(in, out); });
        }
        const auto area = window.preview_window().preview_area();
        ASSERT_FALSE(area.empty());
        // The area is inside the window's padding (1) and frame (1); a wide image gives u / 2.
        EXPECT_FLOAT_EQ(2.f * (area.y_max - area.y_min), area.x_max - area.x_min);
        // Corner numbering: 1 and 3 sit on the right, 2 and 3 at the bottom, 0 top left.
        const bool right = corner == 1 || corner == 3;
        const bool bottom = corner >= 2;
        if (right) { EXPECT_NEAR(area.x_max, static_cast<float>(w) - 4.f - 2.f, 1.f); }
        else { EXPECT_NEAR(area.x_min, 4.f + 2.f, 1.f); }
        if (bottom) { EXPECT_NEAR(area.y_max, static_cast<float>(h) - 4.f - 1.f, 2.f); }
        else
        {
            // Below the toolbar band and the window's title bar.
            EXPECT_GT(area.y_min, 4.f + toolbar_height + ImGui::GetFontSize());
            // Upper bound: the area must start within two frame heights under the toolbar band,
            // room for one title bar and no more.
            EXPECT_LT(area.y_min, 4.f + toolbar_height + 2.f * ImGui::GetFrameHeight());
        }
    }
}
