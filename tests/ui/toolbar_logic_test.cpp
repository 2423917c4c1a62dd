// The toolbar's rules without widgets: view modes, zoom precedence, the precision table, the
// pickers and pipettes, and the change bits.

#include "ui/toolbar_logic.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ui::toolbar;

TEST(ToolbarLogic, ViewModeTransitions)
{
    struct Case
    {
        ViewControl control;
        int i_before, c_before, i_after, c_after;
    };
    const Case cases[] = {
        {ViewControl::Split, 1, 1, 2, 2},
        {ViewControl::Split, 2, 2, 1, 1},
        {ViewControl::Split, 0, 2, 1, 1},
        {ViewControl::Flip, 0, 2, 2, 0},
        {ViewControl::Flip, 1, 1, 0, 2},
        {ViewControl::Flip, 2, 0, 0, 2},
        {ViewControl::ImageVisibility, 0, 2, 2, 2},
        {ViewControl::ImageVisibility, 1, 1, 2, 0},
        {ViewControl::ImageVisibility, 2, 2, 0, 2},
        {ViewControl::ContoursVisibility, 2, 0, 2, 2},
        {ViewControl::ContoursVisibility, 0, 2, 0, 0},
        {ViewControl::ContoursVisibility, 1, 1, 0, 2},
    };
    for (const Case& c : cases)
    {
        int i = c.i_before, v = c.c_before;
        apply_view_transition(c.control, i, v);
        EXPECT_EQ(i, c.i_after) << static_cast<int>(c.control) << " from " << c.i_before << "," << c.c_before;
        EXPECT_EQ(v, c.c_after) << static_cast<int>(c.control) << " from " << c.i_before << "," << c.c_before;
    }

    // S twice from the reset state (1, 1): (2, 2) then (1, 1). F from a hidden source shows it
    // and hides the contours; F again swaps back.
    int i = 1, v = 1;
    apply_view_transition(ViewControl::Split, i, v);
    EXPECT_EQ(std::make_pair(i, v), std::make_pair(2, 2));
    apply_view_transition(ViewControl::Split, i, v);
    EXPECT_EQ(std::make_pair(i, v), std::make_pair(1, 1));
    i = 0;
    v = 2;
    apply_view_transition(ViewControl::Flip, i, v);
    EXPECT_EQ(std::make_pair(i, v), std::make_pair(2, 0));
    apply_view_transition(ViewControl::Flip, i, v);
    EXPECT_EQ(std::make_pair(i, v), std::make_pair(0, 2));
}

TEST(ToolbarLogic, ZoomPrecedenceIsFitActualOutIn)
{
    struct Case
    {
        bool fit, actual, out, in;
        int command;
    };
    const Case cases[] = {
        {false, false, false, false, 0}, {true, true, true, true, 2},    {false, true, true, true, 1},
        {false, false, true, true, 4},   {false, false, false, true, 3}, {true, false, false, true, 2},
    };
    for (const Case& c : cases)
    {
        Fired fired;
        fired.zoom_fit = c.fit;
        fired.zoom_actual_size = c.actual;
        fired.zoom_out = c.out;
        fired.zoom_in = c.in;
        EXPECT_EQ(zoom_command(fired), c.command);
        State state;
        Pickers pickers;
        end_frame(state, pickers, fired, 50, 50);
        EXPECT_EQ(state.zoom_command, c.command);
        EXPECT_EQ((state.changes & Changes::Zoom) != 0, c.command != 0);
    }
}

TEST(ToolbarLogic, PrecisionSliderThroughTheSharedTable)
{
    EXPECT_FLOAT_EQ(resolution_ratio(50), 1.f);
    EXPECT_FLOAT_EQ(resolution_ratio(100), 0.125f);
    EXPECT_FLOAT_EQ(resolution_ratio(1), std::exp2(2.94f));
    EXPECT_FLOAT_EQ(resolution_ratio(51), std::exp2(-0.06f));

    // From 50 to 51: 0x40 once, the ratio stored, both pipettes disarmed.
    State state;
    Pickers pickers;
    pickers.background.pipette_armed = true;
    end_frame(state, pickers, {}, 50, 50);
    EXPECT_EQ(state.changes & Changes::Precision, 0u);
    state.changes = 0;
    end_frame(state, pickers, {}, 50, 51);
    EXPECT_EQ(state.changes, Changes::Precision);
    EXPECT_FLOAT_EQ(state.curve_fitting_resolution_ratio, std::exp2(-0.06f));
    EXPECT_FALSE(pickers.background.pipette_armed);

    state.changes = 0;
    end_frame(state, pickers, {}, 37, 51);
    EXPECT_EQ(state.changes, Changes::ColorTolerance);
    EXPECT_FLOAT_EQ(state.color_tolerance, 0.37f);
}

TEST(ToolbarLogic, PipettesArmOneAtATimeAndDeliverToTheArmedPicker)
{
    State state;
    Pickers pickers;
    pickers.set_armed(1, true);
    pickers.set_armed(2, true);
    EXPECT_FALSE(pickers.background.pipette_armed);
    EXPECT_TRUE(pickers.segmentation.pipette_armed);
    end_frame(state, pickers, {}, 50, 50);
    EXPECT_EQ(state.color_picker_destination, 2);

    // The pipette's colour goes to the segmentation picker; it changed, so 0x8 and the stroke and
    // fill colours follow.
    Input input;
    input.picked_color = Color{0.2f, 0.4f, 0.6f, 1.f};
    begin_frame(state, pickers, input);
    EXPECT_FALSE(input.picked_color.has_value());
    EXPECT_TRUE(pickers.segmentation.picked_this_frame);
    end_frame(state, pickers, {}, 50, 50);
    EXPECT_EQ(state.changes, Changes::SegmentationColor | Changes::StrokeColor | Changes::FillColor);
    EXPECT_EQ(state.segmentation_color, (Color{0.2f, 0.4f, 0.6f, 1.f}));
    EXPECT_EQ(state.fill_color, state.segmentation_color);

    // Picking the current background colour again still counts (0x2) and disarms the other
    // pipette; destination 0 drops the colour.
    pickers.set_armed(1, true);
    end_frame(state, pickers, {}, 50, 50);
    ASSERT_EQ(state.color_picker_destination, 1);
    pickers.segmentation.pipette_armed = true;  // as if armed again behind the rule's back
    input.picked_color = state.background_color;
    begin_frame(state, pickers, input);
    end_frame(state, pickers, {}, 50, 50);
    EXPECT_EQ(state.changes, Changes::BackgroundColor);
    EXPECT_FALSE(pickers.segmentation.pipette_armed);

    pickers = {};
    state.color_picker_destination = 0;
    const Color before = state.background_color;
    input.picked_color = Color{1.f, 0.f, 0.f, 1.f};
    begin_frame(state, pickers, input);
    pickers.background.color = before;
    pickers.segmentation.color = state.segmentation_color;
    end_frame(state, pickers, {}, 50, 50);
    EXPECT_EQ(state.changes, 0u);
    EXPECT_FALSE(input.picked_color.has_value());
}

TEST(ToolbarLogic, CheckerboardGreysOutTheBackgroundPickerOnlyWithAProject)
{
    State state;
    state.checkerboard_background = true;
    Pickers pickers;
    pickers.set_armed(1, true);
    Input input;
    begin_frame(state, pickers, input);
    EXPECT_TRUE(pickers.background.enabled) << "no project";
    EXPECT_TRUE(pickers.background.pipette_armed);
    input.project_open = true;
    begin_frame(state, pickers, input);
    EXPECT_FALSE(pickers.background.enabled);
    EXPECT_FALSE(pickers.background.pipette_armed);
    state.checkerboard_background = false;
    begin_frame(state, pickers, input);
    EXPECT_TRUE(pickers.background.enabled);
}

TEST(ToolbarLogic, GrayscaleForcesTheSegmentationColourToGrey)
{
    State state;
    Pickers pickers;
    pickers.segmentation.color = state.segmentation_color = {1.f, 0.f, 0.f, 1.f};
    Input input;
    input.grayscale_image = true;
    begin_frame(state, pickers, input);
    end_frame(state, pickers, {}, 50, 50);
    EXPECT_TRUE(state.changes & Changes::SegmentationColor);
    EXPECT_FLOAT_EQ(state.segmentation_color[0], 1.f / 3.f);
    EXPECT_FLOAT_EQ(state.segmentation_color[1], 1.f / 3.f);
    EXPECT_FLOAT_EQ(state.segmentation_color[2], 1.f / 3.f);
    EXPECT_EQ(state.segmentation_color[3], 1.f);

    // The grayscale toggle does the same on a colour image; a grey colour stays as it is.
    state.changes = 0;
    input.grayscale_image = false;
    state.grayscale = true;
    begin_frame(state, pickers, input);
    end_frame(state, pickers, {}, 50, 50);
    EXPECT_EQ(state.changes & Changes::SegmentationColor, 0u);
}

TEST(ToolbarLogic, OneShotInputsAndViewModeBits)
{
    State state;
    Pickers pickers;
    Input input;
    input.force_upscale = true;
    input.apply_force_upscale = true;
    begin_frame(state, pickers, input);
    EXPECT_TRUE(state.upscale);
    EXPECT_FALSE(input.apply_force_upscale);
    state.upscale = false;
    begin_frame(state, pickers, input);
    EXPECT_FALSE(state.upscale) << "applied once";

    // Split and visibility in one frame: split wins; the view mode change disarms both pipettes.
    pickers.set_armed(2, true);
    Fired fired;
    fired.split = true;
    fired.contours_visibility = true;
    end_frame(state, pickers, fired, 50, 50);
    EXPECT_EQ(state.changes, Changes::ViewMode);
    EXPECT_EQ(state.image_view, 2);
    EXPECT_EQ(state.curve_fitting_view, 2);
    EXPECT_FALSE(pickers.segmentation.pipette_armed);

    // Stroke follows again after it was set apart.
    state.changes = 0;
    state.stroke_color = {0.f, 1.f, 0.f, 1.f};
    state.stroke_color_follows = false;
    end_frame(state, pickers, {}, 50, 50);
    EXPECT_EQ(state.changes, 0u);
    state.stroke_color_follows = true;
    end_frame(state, pickers, {}, 50, 50);
    EXPECT_EQ(state.changes, Changes::StrokeColor);
    EXPECT_EQ(state.stroke_color, state.segmentation_color);
}
