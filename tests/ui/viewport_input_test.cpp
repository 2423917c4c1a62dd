// The viewport's input made from the toolbar's state, the settings' look and the project's
// facts, without a window: the view modes decoded into layers and halves, the start screen
// without a project, and the colours of the overlays and nodes.

#include "ui/viewport_input.h"

#include "stdutils/color.h"

#include <gtest/gtest.h>

namespace {

using namespace ui;
using renderer::CanvasHalf;
using toolbar::ViewMode;

// An open project with asset 7, the point-cloud state, the given overlay rows and a resolution
// length of 2.5; the tests change single fields from here.
viewport::Project open_project(const ExtraInfoArray* rows)
{
    viewport::Project p;
    p.open = true;
    p.asset_id = 7;
    p.state = Vectorization::State::PointCloud;
    p.overlay_rows = rows;
    p.resolution_length = 2.5;
    return p;
}

}  // namespace

TEST(ViewportInput, ViewModesDecodeIntoLayersAndHalves)
{
    using enum ViewMode;
    struct Case
    {
        ViewMode image, curves;
        bool show_image, show_curves;
        CanvasHalf image_half, curves_half;
        bool split;
    };
    // Each Split mode puts its layer in its own half, the image on the left and the curves on the
    // right, and sets split_view; Shown gives the whole canvas; Hidden turns the layer off and
    // keeps its half Whole even when the other layer splits.
    const Case cases[] = {
        {Split, Split, true, true, CanvasHalf::Left, CanvasHalf::Right, true},
        {Shown, Shown, true, true, CanvasHalf::Whole, CanvasHalf::Whole, false},
        {Shown, Hidden, true, false, CanvasHalf::Whole, CanvasHalf::Whole, false},
        {Hidden, Shown, false, true, CanvasHalf::Whole, CanvasHalf::Whole, false},
        {Split, Hidden, true, false, CanvasHalf::Left, CanvasHalf::Whole, true},
        {Hidden, Split, false, true, CanvasHalf::Whole, CanvasHalf::Right, true},
    };
    const ExtraInfoArray rows = build_extra_info_array(":");
    for (const Case& c : cases)
    {
        toolbar::State t;
        t.image_view = c.image;
        t.curve_fitting_view = c.curves;
        // The look and the frame are left default, so only the toolbar's two modes vary.
        const viewport::Input in = viewport::make_input(t, {}, open_project(&rows), {});
        // Labels a failing case with the two modes' underlying values as digits of a base-3
        // number.
        const int at = static_cast<int>(c.image) * 3 + static_cast<int>(c.curves);
        EXPECT_EQ(in.show_image, c.show_image) << at;
        EXPECT_EQ(in.show_curves, c.show_curves) << at;
        EXPECT_EQ(in.image_half, c.image_half) << at;
        EXPECT_EQ(in.curves_half, c.curves_half) << at;
        EXPECT_EQ(in.split_view, c.split) << at;
    }
}

TEST(ViewportInput, WithoutAProjectOnlyTheStartScreen)
{
    toolbar::State t;
    t.background_color = {0.2f, 0.2f, 0.2f, 1.f};
    // Fit and a picker destination are requested so that the test shows a closed project dropping
    // them.
    t.zoom_command = toolbar::ZoomCommand::Fit;
    t.color_picker_destination = toolbar::PickerDestination::Segmentation;
    const ExtraInfoArray rows = build_extra_info_array(":");
    viewport::Project project = open_project(&rows);
    project.open = false;
    // Width 1280, scale 2, toolbar height 90 and frame time 123 are expected to come through
    // unchanged.
    const viewport::Frame frame{1280, 720, 2.f, 90.f, 123};
    const viewport::Input in = viewport::make_input(t, {}, project, frame);
    EXPECT_TRUE(in.show_start_screen_info);
    // The start screen's text gets a gray contrasted against the background with 0.65; the
    // overlays of an open project use 0.85.
    EXPECT_EQ(in.start_screen_text_color, stdutils::contrasted_grayscale_color(t.background_color, 0.65f));
    EXPECT_FALSE(in.project_open || in.show_image || in.show_curves || in.split_view || in.show_progress_bar);
    // Every field tied to a project is reset (asset 0, no rows, no zoom, no picker, zero
    // resolution), although the project struct still carries 7, its rows and 2.5.
    EXPECT_EQ(in.asset_id, 0u);
    EXPECT_EQ(in.extra_info, nullptr);
    EXPECT_EQ(in.zoom_command, toolbar::ZoomCommand::None);
    EXPECT_FALSE(in.color_picker_active);
    EXPECT_EQ(in.resolution_length, 0.0);
    EXPECT_EQ(in.framebuffer_width, 1280);
    EXPECT_EQ(in.framebuffer_scale, 2.f);
    EXPECT_EQ(in.toolbar_height, 90.f);
    EXPECT_EQ(in.frame_time_ns, 123);
    EXPECT_EQ(in.background_color, t.background_color) << "the renderers' background all the same";
}

TEST(ViewportInput, ColoursOverlaysAndPointer)
{
    const ExtraInfoArray rows = build_extra_info_array(":");
    viewport::Look look;
    look.checkerboard_text_color = {0.1f, 0.2f, 0.3f, 1.f};
    look.node_size = 6.f;
    toolbar::State t;
    t.background_color = {0.9f, 0.9f, 0.9f, 1.f};
    t.segmentation_color = {1.f, 0.f, 0.f, 1.f};
    t.preferences.show_view_info = false;
    t.preferences.show_vectorization_info = false;
    t.preferences.show_vectorization_nodes = true;
    t.preferences.path_style = renderer::PathStyle::OutlineOnly;
    // With an open project, the Background destination makes the picker active.
    t.color_picker_destination = toolbar::PickerDestination::Background;
    t.zoom_command = toolbar::ZoomCommand::ZoomOut;

    viewport::Input in = viewport::make_input(t, look, open_project(&rows), {});
    // Rows are handed on only when a show preference is on, so the pointer is null here even
    // though the project has rows.
    EXPECT_EQ(in.extra_info, nullptr) << "both show flags off";
    EXPECT_EQ(in.overlay_color, stdutils::contrasted_grayscale_color(t.background_color, 0.85f));
    // With the look's default black_and_white_nodes, node_colors stays empty; once that is set to
    // false below, it holds the background and segmentation colours.
    EXPECT_FALSE(in.node_colors.has_value()) << "black and white nodes";
    EXPECT_TRUE(in.show_nodes);
    EXPECT_EQ(in.node_size, 6.f);
    EXPECT_EQ(in.path_style, renderer::PathStyle::OutlineOnly);
    EXPECT_TRUE(in.color_picker_active);
    EXPECT_EQ(in.zoom_command, toolbar::ZoomCommand::ZoomOut);
    EXPECT_EQ(in.asset_id, 7u);
    EXPECT_EQ(in.resolution_length, 2.5);
    EXPECT_FALSE(in.grayscale);

    // With the checkerboard on, the overlay colour switches from the contrasted gray to the look's
    // checkerboard text colour.
    t.checkerboard_background = true;
    t.preferences.show_vectorization_info = true;
    look.black_and_white_nodes = false;
    viewport::Project project = open_project(&rows);
    project.grayscale_image = true;
    in = viewport::make_input(t, look, project, {});
    // The result points at the very array the project points to.
    EXPECT_EQ(in.extra_info, &rows);
    EXPECT_TRUE(in.checkerboard);
    EXPECT_EQ(in.overlay_color, look.checkerboard_text_color);
    ASSERT_TRUE(in.node_colors.has_value());
    EXPECT_EQ((*in.node_colors)[0], t.background_color);
    EXPECT_EQ((*in.node_colors)[1], t.segmentation_color);
    // grayscale is taken from the project, not from the toolbar.
    EXPECT_TRUE(in.grayscale) << "a grayscale image";
}
