// The toolbar's rules without widgets: view modes, zoom precedence, the precision table, the
// pickers and pipettes, and the change bits.

#include "ui/toolbar_logic.h"

#include "settings/persistent_settings.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ui::toolbar;

TEST(ToolbarLogic, ViewModeTransitions)
{
    struct Case
    {
        ViewControl control;
        int i_before, c_before, i_after, c_after;  // 0 hidden, 1 split, 2 shown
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
        auto i = static_cast<ViewMode>(c.i_before), v = static_cast<ViewMode>(c.c_before);
        apply_view_transition(c.control, i, v);
        EXPECT_EQ(i, static_cast<ViewMode>(c.i_after)) << static_cast<int>(c.control) << " from " << c.i_before << "," << c.c_before;
        EXPECT_EQ(v, static_cast<ViewMode>(c.c_after)) << static_cast<int>(c.control) << " from " << c.i_before << "," << c.c_before;
    }

    // S twice from the reset state (1, 1): (2, 2) then (1, 1). F from a hidden source shows it
    // and hides the contours; F again swaps back.
    using enum ViewMode;
    ViewMode i = Split, v = Split;
    apply_view_transition(ViewControl::Split, i, v);
    EXPECT_EQ(std::make_pair(i, v), std::make_pair(Shown, Shown));
    apply_view_transition(ViewControl::Split, i, v);
    EXPECT_EQ(std::make_pair(i, v), std::make_pair(Split, Split));
    i = Hidden;
    v = Shown;
    apply_view_transition(ViewControl::Flip, i, v);
    EXPECT_EQ(std::make_pair(i, v), std::make_pair(Shown, Hidden));
    apply_view_transition(ViewControl::Flip, i, v);
    EXPECT_EQ(std::make_pair(i, v), std::make_pair(Hidden, Shown));
}

TEST(ToolbarLogic, ZoomPrecedenceIsFitActualOutIn)
{
    struct Case
    {
        bool fit, actual, out, in;
        ZoomCommand command;
    };
    const Case cases[] = {
        {false, false, false, false, ZoomCommand::None},    {true, true, true, true, ZoomCommand::Fit},
        {false, true, true, true, ZoomCommand::ActualSize}, {false, false, true, true, ZoomCommand::ZoomOut},
        {false, false, false, true, ZoomCommand::ZoomIn},   {true, false, false, true, ZoomCommand::Fit},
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
        EXPECT_EQ((state.changes & Changes::Zoom) != 0, c.command != ZoomCommand::None);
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
    pickers.set_armed(PickerDestination::Background, true);
    pickers.set_armed(PickerDestination::Segmentation, true);
    EXPECT_FALSE(pickers.background.pipette_armed);
    EXPECT_TRUE(pickers.segmentation.pipette_armed);
    end_frame(state, pickers, {}, 50, 50);
    EXPECT_EQ(state.color_picker_destination, PickerDestination::Segmentation);

    // The pipette's colour goes to the segmentation picker at once; it changed, so 0x8 and the
    // stroke and fill colours follow; the pipette stays armed.
    state.changes = 0;
    EXPECT_EQ(take_picked_color(state, pickers, Color{0.2f, 0.4f, 0.6f, 1.f}, false),
              Changes::SegmentationColor | Changes::StrokeColor | Changes::FillColor);
    EXPECT_EQ(state.changes, Changes::SegmentationColor | Changes::StrokeColor | Changes::FillColor);
    EXPECT_EQ(state.segmentation_color, (Color{0.2f, 0.4f, 0.6f, 1.f}));
    EXPECT_EQ(pickers.segmentation.color, state.segmentation_color);
    EXPECT_EQ(state.fill_color, state.segmentation_color);
    EXPECT_TRUE(pickers.segmentation.pipette_armed);
    state.changes = 0;
    end_frame(state, pickers, {}, 50, 50);
    EXPECT_EQ(state.changes, 0u) << "nothing left for the next frame";

    // Picking the current background colour again still counts (0x2) and disarms the other
    // pipette; destination none drops the colour.
    pickers.set_armed(PickerDestination::Background, true);
    end_frame(state, pickers, {}, 50, 50);
    ASSERT_EQ(state.color_picker_destination, PickerDestination::Background);
    pickers.segmentation.pipette_armed = true;  // as if armed again behind the rule's back
    state.changes = 0;
    EXPECT_EQ(take_picked_color(state, pickers, state.background_color, false), Changes::BackgroundColor);
    EXPECT_FALSE(pickers.segmentation.pipette_armed);

    pickers = {};
    state.color_picker_destination = PickerDestination::None;
    const Color before = state.background_color;
    state.changes = 0;
    EXPECT_EQ(take_picked_color(state, pickers, Color{1.f, 0.f, 0.f, 1.f}, false), 0u);
    EXPECT_EQ(state.background_color, before);
    EXPECT_EQ(state.changes, 0u);

    // On a grayscale image the segmentation picker takes the colour's grey.
    pickers.set_armed(PickerDestination::Segmentation, true);
    end_frame(state, pickers, {}, 50, 50);
    take_picked_color(state, pickers, Color{0.9f, 0.3f, 0.f, 1.f}, true);
    EXPECT_FLOAT_EQ(state.segmentation_color[0], 0.4f);
    EXPECT_EQ(state.segmentation_color[0], state.segmentation_color[2]);
}

TEST(ToolbarLogic, CheckerboardGreysOutTheBackgroundPickerOnlyWithAProject)
{
    State state;
    state.checkerboard_background = true;
    Pickers pickers;
    pickers.set_armed(PickerDestination::Background, true);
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

TEST(ToolbarLogic, ViewModeBitsAndFollowingColours)
{
    State state;
    Pickers pickers;
    // Split and visibility in one frame: split wins; the view mode change disarms both pipettes.
    pickers.set_armed(PickerDestination::Segmentation, true);
    Fired fired;
    fired.split = true;
    fired.contours_visibility = true;
    end_frame(state, pickers, fired, 50, 50);
    EXPECT_EQ(state.changes, Changes::ViewMode);
    EXPECT_EQ(state.image_view, ViewMode::Shown);
    EXPECT_EQ(state.curve_fitting_view, ViewMode::Shown);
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

TEST(ToolbarLogic, EditsFromTheColourSelectionWindow)
{
    const Color red{1.f, 0.f, 0.f, 1.f}, green{0.f, 1.f, 0.f, 1.f}, blue{0.f, 0.f, 1.f, 1.f};
    struct Case
    {
        const char* what;
        PathColorEdits edits;
        std::uint32_t bits;
        Color stroke, fill;
        float width;
    };
    // From: segmentation red, stroke set apart in green, fill following (red), width 2.
    const Case cases[] = {
        {"nothing", {}, 0u, green, red, 2.f},
        {"a fill colour edited while it follows: edited, then following again", {.fill_color = blue}, Changes::FillColor, green, red, 2.f},
        {"the fill set apart, then edited", {.fill_color_follows = false, .fill_color = blue}, Changes::FillColor, green, blue, 2.f},
        {"the stroke follows again", {.stroke_color_follows = true}, Changes::StrokeColor, red, red, 2.f},
        {"the width", {.stroke_width_px = 3.5f}, Changes::StrokeWidth, green, red, 3.5f},
        {"reset: default width, both follow", {.reset_to_defaults = true}, Changes::StrokeWidth | Changes::StrokeColor, red, red, 1.f},
    };
    for (const Case& c : cases)
    {
        State state;
        state.segmentation_color = state.fill_color = red;
        state.stroke_color = green;
        state.stroke_color_follows = false;
        state.preferences.stroke_width_px = 2.f;
        EXPECT_EQ(apply_path_color_edits(state, c.edits, 1.f), c.bits) << c.what;
        EXPECT_EQ(state.changes, c.bits) << c.what;
        EXPECT_EQ(state.stroke_color, c.stroke) << c.what;
        EXPECT_EQ(state.fill_color, c.fill) << c.what;
        EXPECT_EQ(state.preferences.stroke_width_px, c.width) << c.what;
    }
}

TEST(ToolbarLogic, PreferencesComeFromAndGoBackToTheSettings)
{
    PersistentSettings settings;
    settings.vectorization_path_style = 0;
    settings.vectorization_stroke_width_px = 2.5f;
    settings.show_view_info = false;
    settings.show_vectorization_nodes = true;
    State state;
    EXPECT_EQ(set_preferences(state, preferences_from(settings)),
              Changes::PathStyle | Changes::StrokeWidth | Changes::ShowViewInfo | Changes::ShowVectorizationNodes);
    EXPECT_EQ(state.preferences.path_style, renderer::PathStyle::OutlineOnly);
    EXPECT_EQ(set_preferences(state, preferences_from(settings)), 0u) << "the same again";

    // Another editor's stroke width: a bit only when it differs.
    EXPECT_EQ(set_stroke_width(state, 2.5f), 0u);
    EXPECT_EQ(set_stroke_width(state, 4.f), Changes::StrokeWidth);

    PersistentSettings written;
    store_preferences(state.preferences, written);
    EXPECT_EQ(written.vectorization_path_style, 0);
    EXPECT_EQ(written.vectorization_stroke_width_px, 4.f);
    EXPECT_FALSE(written.show_view_info);
    EXPECT_TRUE(written.show_vectorization_info);
    EXPECT_TRUE(written.show_vectorization_nodes);
}
