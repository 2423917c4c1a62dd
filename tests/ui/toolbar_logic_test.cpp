// The toolbar's rules without widgets: view modes, zoom precedence, the precision table, the
// pickers and pipettes, and the change bits.

#include "ui/toolbar_logic.h"

#include "settings/persistent_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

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

    // Every colour: the mode, the count (clamped to 2..64) and the layering.
    settings.all_colors = true;
    settings.all_colors_count = 100;
    settings.all_colors_layering = 1;
    EXPECT_EQ(set_preferences(state, preferences_from(settings)) & (Changes::AllColors | Changes::ColorCount | Changes::Layering),
              Changes::AllColors | Changes::ColorCount | Changes::Layering);
    EXPECT_EQ(state.preferences.color_count, 64);
    store_preferences(state.preferences, written);
    EXPECT_TRUE(written.all_colors);
    EXPECT_EQ(written.all_colors_count, 64);
    EXPECT_EQ(written.all_colors_layering, 1);
}

// The palette strip: a swatch click hides or shows its colour; with the palette's pipette armed
// it chooses the colour the pick replaces instead; the pick makes the palette edit once and
// disarms. A palette of another size shows every colour again; a mode switch or a new colour
// count disarms the pipettes.
TEST(ToolbarLogic, PaletteStripSwatchesAndItsPipette)
{
    State state;
    Pickers pickers;
    state.preferences.all_colors = true;
    const std::vector<Color> palette = {{1.f, 0.f, 0.f, 1.f}, {0.f, 1.f, 0.f, 1.f}, {0.f, 0.f, 1.f, 1.f}};
    Input input;
    input.palette = palette;
    begin_frame(state, pickers, input);
    ASSERT_EQ(state.hidden_colors, (std::vector<char>{0, 0, 0}));

    struct Step
    {
        bool armed;                  // the palette's pipette before the click
        std::size_t swatch;
        std::uint32_t bits;          // raised by the click
        std::vector<char> hidden;    // after it
        int target;                  // the pipette's target after it
    };
    const Step steps[] = {
        {false, 1, Changes::LayerVisibility, {0, 1, 0}, -1},
        {false, 1, Changes::LayerVisibility, {0, 0, 0}, -1},
        {false, 7, 0u, {0, 0, 0}, -1},  // no such swatch
        {true, 2, 0u, {0, 0, 0}, 2},
        {true, 0, 0u, {0, 0, 0}, 0},
        {true, 0, 0u, {0, 0, 0}, -1},  // the same again: no target
        {true, 2, 0u, {0, 0, 0}, 2},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.swatch);
        pickers.palette.pipette_armed = step.armed;
        state.changes = 0;
        EXPECT_EQ(click_swatch(state, pickers, step.swatch), step.bits);
        EXPECT_EQ(state.changes, step.bits);
        EXPECT_EQ(state.hidden_colors, step.hidden);
        EXPECT_EQ(state.palette_target, step.target);
    }

    // The pick: the edit of swatch 2, once; the pipette disarmed, the target forgotten.
    end_frame(state, pickers, {}, 50, 50);
    ASSERT_EQ(state.color_picker_destination, PickerDestination::Palette);
    EXPECT_EQ(take_picked_color(state, pickers, Color{0.5f, 0.5f, 0.f, 1.f}, false), Changes::PaletteColor);
    ASSERT_TRUE(state.palette_edit);
    EXPECT_EQ(state.palette_edit->index, 2);
    EXPECT_EQ(state.palette_edit->color, (Color{0.5f, 0.5f, 0.f, 1.f}));
    EXPECT_FALSE(pickers.palette.pipette_armed);
    EXPECT_EQ(state.palette_target, -1);
    begin_frame(state, pickers, input);
    EXPECT_FALSE(state.palette_edit) << "an edit lasts one frame";

    // Hidden colours stay while the palette keeps its size, and all show again when it changes.
    click_swatch(state, pickers, 0);
    begin_frame(state, pickers, input);
    EXPECT_EQ(state.hidden_colors, (std::vector<char>{1, 0, 0}));
    const std::vector<Color> larger(5, Color{0.f, 0.f, 0.f, 1.f});
    input.palette = larger;
    begin_frame(state, pickers, input);
    EXPECT_EQ(state.hidden_colors, (std::vector<char>(5, 0)));

    // What disarms the pipettes: a mode switch, a new colour count; one colour has no palette
    // pipette and every colour no segmentation pipette.
    const std::pair<std::uint32_t, bool> cases[] = {{Changes::AllColors, true}, {Changes::ColorCount, true}, {Changes::PathStyle, false}};
    for (const auto& [bit, disarms] : cases)
    {
        pickers.set_armed(PickerDestination::Palette, true);
        state.changes = bit;
        end_frame(state, pickers, {}, 50, 50);
        EXPECT_EQ(pickers.palette.pipette_armed, !disarms) << bit;
    }
    pickers.set_armed(PickerDestination::Segmentation, true);
    state.changes = 0;
    end_frame(state, pickers, {}, 50, 50);
    EXPECT_EQ(state.color_picker_destination, PickerDestination::None) << "no segmentation colour in every colour mode";
    state.preferences.all_colors = false;
    pickers.set_armed(PickerDestination::Palette, true);
    end_frame(state, pickers, {}, 50, 50);
    EXPECT_EQ(state.color_picker_destination, PickerDestination::None) << "no palette in one colour";
}

// A section gives way step by step as its width shrinks: the labels go first, then the slider
// shrinks to its minimum, then whole groups wrap (a separator never starts a line), and a group
// wider than the section wraps item by item. Items: [label 60] [20] [20] | [20] [label 50] [slider].
TEST(ToolbarFit, LabelsThenSliderThenWrapping)
{
    using K = ItemKind;
    const std::vector<LayoutItem> items = {{K::Label, 60.f}, {K::Control, 20.f}, {K::Control, 20.f}, {K::Separator, 4.f},
                                           {K::Control, 20.f}, {K::Label, 50.f},  {K::Slider, 0.f}};
    LayoutMetrics m;
    m.spacing = 10.f;
    m.slider_min = 100.f;
    m.slider_preferred = 150.f;
    // One line with labels: 60 + 20 + 20 + 4 + 20 + 50 + 150 + 6 spacings = 384.
    // Without labels, at the preferred width: 20 + 20 + 4 + 20 + 150 + 4 spacings = 254; at the
    // minimum 204.
    struct Case
    {
        float room;
        bool labels;
        int lines;
        float slider_width;
        int slider_line;
    };
    const Case cases[] = {
        {500.f, true, 1, 266.f, 0},  // the spare width goes to the slider
        {384.f, true, 1, 150.f, 0},
        {383.f, false, 1, 279.f, 0},  // labels dropped; the slider takes the room left
        {204.f, false, 1, 100.f, 0},  // the slider at its minimum
        {203.f, false, 2, 173.f, 1},  // the second group wraps, its separator dropped
        {120.f, false, 3, 120.f, 2},  // the second group is wider than the room: item by item
    };
    for (const Case& c : cases)
    {
        m.room = c.room;
        const SectionLayout layout = fit_section(items, m);
        ASSERT_EQ(layout.items.size(), items.size());
        EXPECT_EQ(layout.labels_shown, c.labels) << c.room;
        EXPECT_EQ(layout.items[0].shown, c.labels) << c.room;
        EXPECT_EQ(layout.items[5].shown, c.labels) << c.room;
        EXPECT_EQ(layout.lines, c.lines) << c.room;
        EXPECT_FLOAT_EQ(layout.items[6].width, c.slider_width) << c.room;
        EXPECT_EQ(layout.items[6].line, c.slider_line) << c.room;
        EXPECT_EQ(layout.items[3].shown, c.lines == 1) << c.room << " separator";
        // Every shown item inside the room, none overlapping the one before on its line.
        float end = -1.f;
        int line = -1;
        for (std::size_t i = 0; i < items.size(); ++i)
        {
            const ItemPlace& p = layout.items[i];
            if (!p.shown) { continue; }
            if (p.line != line) { line = p.line, end = -m.spacing; }
            EXPECT_GE(p.x, end + m.spacing - 1e-3f) << c.room << " item " << i;
            EXPECT_LE(p.x + p.width, c.room + 1e-3f) << c.room << " item " << i;
            end = p.x + p.width;
        }
    }
}
