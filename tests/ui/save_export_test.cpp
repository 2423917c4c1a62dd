// The save window's title rules and request. No display needed (the SVG save and the atomic image
// write are the application's: tests/app/output_files_test.cpp).

#include "ui/save_svg_window.h"

#include "renderer/graphics_hub.h"
#include "settings/persistent_settings.h"

#include <gtest/gtest.h>

TEST(SaveSVGWindow, TitleFollowsTheSourceFilenameFlag)
{
    renderer::GraphicsHub hub;
    bool show_preview = true;
    float stroke_width = 1.5f;
    PersistentSettings settings;
    const ui::PreviewSettings preview =
        ui::output::make_preview_settings(renderer::PathStyle::FilledWithOutline, true, false, {}, {}, {}, 0.2f);

    settings.svg_file_use_source_filename_as_title = true;
    ui::SaveSVGWindow on(hub, 0, nullptr, preview, settings, "/pictures/photo.jpeg", &show_preview);
    EXPECT_EQ(on.source_file_stem(), "photo");
    EXPECT_EQ(on.title(), "photo");
    on.clear_title();
    EXPECT_EQ(on.title(), "");
    EXPECT_EQ(on.make_save_request({300, 200, 0, 0, 1}, stroke_width).title, "");

    settings.svg_file_use_source_filename_as_title = false;
    settings.svg_file_indentation = 4;
    settings.svg_file_fp_fixed_precision = 0;
    ui::SaveSVGWindow off(hub, 0, nullptr, preview, settings, "/pictures/photo.jpeg", &show_preview);
    EXPECT_EQ(off.title(), "");
    EXPECT_EQ(off.file_settings().indentation, 4);
    EXPECT_EQ(off.file_settings().fp_fixed_precision, 0);
    off.set_title("My drawing");
    off.on_title_flag_changed();  // switched off: the typed title stays
    EXPECT_EQ(off.title(), "My drawing");

    // Moving the window keeps its actions working on the moved object.
    ui::SaveSVGWindow moved(std::move(off));
    EXPECT_EQ(moved.title(), "My drawing");
    const SaveSVG::Input request = moved.make_save_request({300, 200, 0, 0, 1}, stroke_width);
    EXPECT_EQ(request.title, "My drawing");
    EXPECT_FALSE(request.background.has_value());
    EXPECT_EQ(request.indentation, 4);
    EXPECT_EQ(request.stroke_width, 1.5f);
}
