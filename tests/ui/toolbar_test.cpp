// The toolbar in a real window under Xvfb: layout, clicks and keys through Dear ImGui's input,
// pickers and pipettes, the preferences it keeps, and a screenshot with the colour selection
// window.

#include "settings/persistent_settings.h"
#include "tests/support/gui/ui_window.h"
#include "ui/color_selection_window.h"
#include "ui/toolbar.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <iostream>

namespace {

using test::centre;
using test::FrameInput;
using test::pointer;
using ui::toolbar::PickerDestination;
using ui::toolbar::ViewMode;
using ui::toolbar::ZoomCommand;
namespace Changes = ui::toolbar::Changes;

// Fixture for the suite: one window with fonts, opened once, plus a fresh toolbar, settings and
// colour selection window for each test. Every helper goes through visit, so the member state and
// height always hold the values of the last frame drawn.
class ToolbarWindow : public test::UiWindow
{
protected:
    static void SetUpTestSuite() { open_window_with_fonts(PELMORA_FONTS_DIR); }
    // The base set-up runs first because the toolbar is built with its log. hard_reset takes the
    // settings before set_preferences copies the preferences out of them.
    void SetUp() override
    {
        UiWindow::SetUp();
        bar = std::make_unique<ui::Toolbar>(log->fn);
        bar->hard_reset(settings);
        bar->set_preferences(ui::toolbar::preferences_from(settings));
        // Points at the fixture's flag. Clicking the colour selection button is what sets it to
        // true, and visit only changes it once it is already true, so the toolbar opens the window
        // through this pointer.
        input.color_selection_open = &color_selection_open;
        // control_box answers from the last laid-out frame, so a click right after set-up would
        // find no box without this frame.
        visit({});  // lays the windows out
    }

    /// A frame of the toolbar, and of the colour selection window while it is open (as the
    /// application draws it, its edits applied by the toolbar).
    ui::Toolbar::State visit(const FrameInput& in)
    {
        // bar->visit writes the band height into the height member. The later tests read it after
        // each frame.
        frame(in, [&] {
            state = bar->visit(input, height);
            if (color_selection_open)
            {
                ui::toolbar::PathColorEdits edits;
                // Drawn after the toolbar in the same frame, from the toolbar's current state. Its
                // return value keeps the window open or closes it. Its edits go back into the
                // toolbar before the frame ends, so the next frame shows them.
                color_selection_open = color_selection.ui_visit(ui::ColorSelectionWindow::input_of(bar->state()), edits);
                bar->apply_path_color_edits(edits);
            }
        });
        return state;
    }
    /// Hover, press, release on the centre of a control; the state of the release frame.
    ui::Toolbar::State click(std::string_view id, std::vector<int> keys_at_release = {})
    {
        // The box comes from the previous frame's layout, not from the frame about to be drawn.
        const auto box = bar->control_box(id);
        EXPECT_TRUE(box.has_value()) << id;
        // A missing control records a failure and returns the last state unchanged, so a loop over
        // cases keeps going.
        if (!box) { return state; }
        const ImVec2 p = centre(*box);
        // A hover frame comes before the press so that Dear ImGui already sees the pointer over
        // the item. The click itself registers on the release frame, and its state is the one
        // returned.
        visit(pointer(p));
        visit(pointer(p, true));
        FrameInput release = pointer(p);
        // Keys held on the release frame let a click and a shortcut arrive in the same frame, as
        // in the zoom precedence test.
        release.keys = std::move(keys_at_release);
        const ui::Toolbar::State s = visit(release);
        // Without this frame the pointer would stay over the control and the keys stay down for
        // the next step.
        visit({});  // pointer away, keys up
        return s;
    }
    // Key down for one frame, then an empty frame releases it. The returned state is that of the
    // key-down frame.
    ui::Toolbar::State press(int key)
    {
        FrameInput in;
        in.keys = {key};
        const ui::Toolbar::State s = visit(in);
        visit({});
        return s;
    }

    PersistentSettings settings;
    ui::Toolbar::Input input;
    ui::Toolbar::State state;
    float height = 0.f;
    bool color_selection_open = false;
    ui::ColorSelectionWindow color_selection;
    // Held by pointer because it can only be built in SetUp, once the log exists.
    std::unique_ptr<ui::Toolbar> bar;
};

}  // namespace

TEST_F(ToolbarWindow, ThreeSectionsAcrossTheTopAndTheBandHeight)
{
    float frame_h = 0.f, pad_y = 0.f;
    frame({}, [&] {
        frame_h = ImGui::GetFrameHeight();
        pad_y = ImGui::GetStyle().FramePadding.y;
        bar->visit(input, height);
    });
    // Two frame heights, plus two rows of at least 24 pixels, plus one vertical frame padding. For
    // example, a frame height of 19 and a padding of 3 give 38 + 48 + 3 = 89, so the band is 4 +
    // max(85, 1) = 89.
    const float section_h = 2.f * frame_h + 2.f * std::max(24.f, frame_h) + pad_y;
    EXPECT_FLOAT_EQ(height, 4.f + std::max(section_h - 4.f, 1.f));
    struct Case
    {
        const char* id;
        float x_min, x_max;
    };
    // The bounds assume three equal thirds of a 1920-pixel-wide display with 4-pixel gaps. Each
    // box is read as [left, top, right, bottom].
    const Case cases[] = {
        {"zoom_to_fit_button", 4.f, 640.f}, {"image_view_multistate", 644.f, 1280.f}, {"show_vectorization_info", 1284.f, 1920.f}};
    for (const Case& c : cases)
    {
        const auto box = bar->control_box(c.id);
        ASSERT_TRUE(box) << c.id;
        EXPECT_GT((*box)[0], c.x_min) << c.id;
        EXPECT_LT((*box)[2], c.x_max) << c.id;
        EXPECT_GT((*box)[1], 4.f) << c.id;
        EXPECT_LT((*box)[3], height) << c.id;
    }
    EXPECT_FALSE(bar->control_box("background_color_picker")) << "no pipette without a project";
}

// Every control fits: at each window width and user-interface size, each control's box lies
// inside its section's window and inside the window, no control is missing, and the sliders keep
// a usable width. Narrow sections drop their labels, then wrap; the band grows with them.
TEST_F(ToolbarWindow, EveryControlInsideItsSectionAtEachWidthAndSize)
{
    input.project_open = true;  // the pipettes are buttons
    // Each control id is paired with the section it must land in: 0 View, 1 Source image, 2
    // Vectorization.
    const std::vector<std::pair<const char*, int>> common = {
        {"background_color_swatch", 0}, {"background_color_picker", 0}, {"checkerboard_background_button", 0},
        {"view_split_button", 0}, {"view_flip_button", 0}, {"zoom_to_actual_size", 0}, {"zoom_to_fit_button", 0},
        {"zoom_in_button", 0}, {"zoom_out_button", 0}, {"show_view_info", 0}, {"image_view_multistate", 1}, {"all_colors", 1},
        {"upscale_image", 1}, {"curve_fitting_view_multistate", 2}, {"curve_fitting_corners", 2}, {"vectorization_path_style", 2},
        {"color_selection_button", 2}, {"show_vectorization_nodes", 2}, {"show_vectorization_info", 2}, {"##curve_fitting_resolution", 2}};
    const std::vector<std::pair<const char*, int>> one_color = {
        {"segmentation_color_swatch", 1}, {"segmentation_color_picker", 1}, {"grayscale_image", 1},
        {"segmentation_selection_inversion", 1}, {"##segmentation_color_tolerance", 1}, {"curve_fitting_silhouette_only", 2}};
    // Every colour, with the largest palette.
    const std::vector<std::pair<const char*, int>> all_colors = {
        {"##color_count", 1}, {"palette_pipette", 1}, {"palette_swatch:0", 1}, {"palette_swatch:63", 1}, {"color_layering", 2}};
    std::vector<ui::toolbar::Color> palette(64);
    // A 4×4×4 grid of levels 0, 1/3, 2/3 and 1, so all 64 colours differ. For example, i = 37
    // gives (37 % 4, 9 % 4, 2) / 3 = (1/3, 1/3, 2/3).
    for (std::size_t i = 0; i < palette.size(); ++i) { palette[i] = {float(i % 4) / 3.f, float(i / 4 % 4) / 3.f, float(i / 16) / 3.f, 1.f}; }
    struct Case
    {
        float width, height, ui_size;
        bool all_labels;  // every section keeps its labels
        bool every_color;
    };
    // Only the widest window at the smallest size is expected to keep every label.
    const Case cases[] = {{1024.f, 600.f, 1.f, false, false},  {1280.f, 720.f, 1.f, false, false}, {1920.f, 1080.f, 1.f, true, false},
                          {1024.f, 600.f, 1.44f, false, false}, {1280.f, 720.f, 1.44f, false, false}, {1920.f, 1080.f, 1.44f, false, false},
                          {1024.f, 600.f, 1.f, false, true},   {1280.f, 720.f, 1.f, false, true},   {1280.f, 720.f, 1.44f, false, true}};
    for (const Case& c : cases)
    {
        auto preferences = bar->state().preferences;
        preferences.all_colors = c.every_color;
        bar->set_preferences(preferences);
        // An empty palette when not all colours are shown, so the palette controls have nothing to
        // draw.
        input.palette = c.every_color ? std::span<const ui::toolbar::Color>(palette) : std::span<const ui::toolbar::Color>();
        std::vector<std::pair<const char*, int>> controls = common;
        for (const auto& control : c.every_color ? all_colors : one_color) { controls.push_back(control); }
        imgui->set_ui_scaling(c.ui_size);
        FrameInput in;
        in.display_size = ImVec2(c.width, c.height);
        // Changing the scaling rebakes the fonts on the first frame. The layout is only trusted
        // after two more frames.
        for (int i = 0; i < 3; ++i) { visit(in); }  // fonts rebaked, then two laid-out frames
        const std::string name = std::to_string(int(c.width)) + " at " + std::to_string(c.ui_size);
        float frame_h = 0.f;
        frame(in, [&] {
            frame_h = ImGui::GetFrameHeight();
            state = bar->visit(input, height);
        });
        // The toolbar reports each section's window as an entry with the id "section", indexed by
        // its section number.
        std::array<std::optional<std::array<float, 4>>, 3> sections;
        for (const auto& b : bar->control_boxes())
        {
            if (b.id == "section") { sections[b.section] = b.box; }
        }
        for (int k = 0; k < 3; ++k)
        {
            ASSERT_TRUE(sections[k]) << name << " section " << k;
            EXPECT_GE((*sections[k])[0], 0.f) << name;
            EXPECT_LE((*sections[k])[2], c.width) << name;
            // Section bottoms may reach 4 pixels past the band height.
            EXPECT_LE((*sections[k])[3], height + 4.f) << name << " the band covers the sections";
        }
        for (const auto& [id, k] : controls)
        {
            bool found = false;
            for (const auto& b : bar->control_boxes())
            {
                if (b.id != id) { continue; }
                found = true;
                const auto& s = *sections[b.section];
                EXPECT_EQ(b.section, k) << name << " " << id;
                EXPECT_GE(b.box[0], s[0]) << name << " " << id;
                EXPECT_LE(b.box[2], s[2]) << name << " " << id;
                EXPECT_GE(b.box[1], s[1]) << name << " " << id;
                EXPECT_LE(b.box[3], s[3]) << name << " " << id;
                // Ids starting with '#' are the sliders. Each must be at least five frame heights
                // wide, with half a pixel allowed for rounding.
                if (id[0] == '#') { EXPECT_GE(b.box[2] - b.box[0], 5.f * frame_h - 0.5f) << name << " " << id << " usable"; }
            }
            EXPECT_TRUE(found) << name << " " << id;
        }
        if (c.all_labels)
        {
            for (const char* label : {"label:Background color", "label:Zoom", "label:Tolerance", "label:Precision"})
            {
                EXPECT_TRUE(bar->control_box(label)) << name << " " << label;
            }
        }
        std::cout << name << ": band height " << height << "; "
                  << save_back_buffer("ui_toolbar_" + std::string(c.every_color ? "colours_" : "") + std::to_string(int(c.width)) + "_"
                                      + std::to_string(int(c.ui_size * 100)) + ".png")
                  << "\n";
    }
    // Puts back the one-colour preferences, the empty palette and the normal size before the width
    // scan.
    auto preferences = bar->state().preferences;
    preferences.all_colors = false;
    bar->set_preferences(preferences);
    input.palette = {};
    imgui->set_ui_scaling(1.f);
    visit({});

    // The smallest window width at which each section still has every control on one line.
    for (const float ui_size : {1.f, 1.44f})
    {
        std::array<int, 3> one_line{0, 0, 0};
        imgui->set_ui_scaling(ui_size);
        visit({});
        // Widths descend in steps of 8, so the last width that passes is the narrowest, even if a
        // wider one failed. A section whose controls' top edges span less than 8 pixels counts as
        // one line. A section with no controls at all also passes, because its top stays 1e9 while
        // its bottom stays 0.
        for (int w = 1920; w >= 600; w -= 8)
        {
            FrameInput in;
            in.display_size = ImVec2(static_cast<float>(w), 720.f);
            visit(in);
            std::array<float, 3> top{1e9f, 1e9f, 1e9f}, bottom{0.f, 0.f, 0.f};
            for (const auto& b : bar->control_boxes())
            {
                if (b.id == "section") { continue; }
                top[b.section] = std::min(top[b.section], b.box[1]);
                // Only top edges are compared. The bottom entry holds the lowest top edge, not a
                // bottom edge.
                bottom[b.section] = std::max(bottom[b.section], b.box[1]);
            }
            for (int k = 0; k < 3; ++k)
            {
                if (bottom[k] - top[k] < 8.f) { one_line[k] = w; }
            }
        }
        std::cout << "UI size " << ui_size << ", narrowest window with each section on one line: View " << one_line[0]
                  << ", Source image " << one_line[1] << ", Vectorization " << one_line[2] << "\n";
    }
    // Two frames at the normal size so that the rebaked fonts and the layout both settle.
    imgui->set_ui_scaling(1.f);
    visit({});
    visit({});
}

TEST_F(ToolbarWindow, ShortcutsAndZoomPrecedence)
{
    // S steps the view modes: both Shown, then both Split. F then hides the image and shows the
    // curve fitting.
    ui::Toolbar::State s = press(GLFW_KEY_S);
    EXPECT_EQ(s.changes, Changes::ViewMode);
    EXPECT_EQ(std::make_pair(s.image_view, s.curve_fitting_view), std::make_pair(ViewMode::Shown, ViewMode::Shown));
    s = press(GLFW_KEY_S);
    EXPECT_EQ(std::make_pair(s.image_view, s.curve_fitting_view), std::make_pair(ViewMode::Split, ViewMode::Split));
    s = press(GLFW_KEY_F);
    EXPECT_EQ(std::make_pair(s.image_view, s.curve_fitting_view), std::make_pair(ViewMode::Hidden, ViewMode::Shown));

    // "Zoom to fit" clicked while Page Up is pressed: fit wins.
    s = click("zoom_to_fit_button", {GLFW_KEY_PAGE_UP});
    // The click and Page Up arrive in the same frame. Only the fit command and the Zoom bit come
    // out.
    EXPECT_EQ(s.zoom_command, ZoomCommand::Fit);
    EXPECT_EQ(s.changes, Changes::Zoom);
    EXPECT_EQ(visit({}).zoom_command, ZoomCommand::None) << "rewritten every visit";

    // With shortcuts off, a key press changes nothing at all.
    input.shortcuts_enabled = false;
    s = press(GLFW_KEY_S);
    EXPECT_EQ(s.changes, 0u);
    input.shortcuts_enabled = true;

    // A collapsed "View" section draws no button, but its shortcuts still work.
    frame({}, [&] {
        // The window is named by its ### id and collapsed inside the frame that draws the toolbar.
        // The following empty frame records the collapsed layout before the box is checked.
        ImGui::SetWindowCollapsed("View###toolbar-view-section-title", true);
        bar->visit(input, height);
    });
    visit({});
    EXPECT_FALSE(bar->control_box("zoom_to_fit_button"));
    s = press(GLFW_KEY_PAGE_DOWN);
    EXPECT_EQ(s.zoom_command, ZoomCommand::ZoomOut);
    s = press(GLFW_KEY_0);
    EXPECT_EQ(s.zoom_command, ZoomCommand::Fit);
    // Expands the section again inside a toolbar frame.
    frame({}, [&] {
        ImGui::SetWindowCollapsed("View###toolbar-view-section-title", false);
        bar->visit(input, height);
    });
}

TEST_F(ToolbarWindow, PipettesAndTheCheckerboard)
{
    input.project_open = true;
    visit({});
    ui::Toolbar::State s = click("segmentation_color_picker");
    EXPECT_EQ(s.color_picker_destination, PickerDestination::Segmentation);
    // Arming the background pipette disarms the segmentation one, so only one destination is armed
    // at a time.
    s = click("background_color_picker");
    EXPECT_EQ(s.color_picker_destination, PickerDestination::Background);
    EXPECT_FALSE(bar->pickers().segmentation.pipette_armed);

    // The checkerboard on: 0x20000, and from the next frame the background picker is greyed out
    // with its pipette disarmed (the disabled icon is no button).
    s = click("checkerboard_background_button");
    EXPECT_EQ(s.changes, Changes::CheckerboardOn);
    // The greying-out only shows up on the frame after the click, which is why the next visit is
    // checked.
    s = visit({});
    EXPECT_EQ(s.color_picker_destination, PickerDestination::None);
    EXPECT_FALSE(bar->pickers().background.enabled);
    EXPECT_FALSE(bar->control_box("background_color_picker"));
    s = click("checkerboard_background_button");
    EXPECT_EQ(s.changes, 0u) << "switching it off sets no bit";
    visit({});
    EXPECT_TRUE(bar->control_box("background_color_picker"));

    // A colour from the viewport's pipette reaches the armed picker at once.
    click("segmentation_color_picker");
    // The returned value is a bit set of changes. The colour lands in the armed picker without
    // drawing a frame, so the state is read directly.
    EXPECT_TRUE(bar->take_picked_color(ui::toolbar::Color{0.25f, 0.5f, 0.75f, 1.f}, false) & Changes::SegmentationColor);
    s = bar->state();
    EXPECT_EQ(s.segmentation_color, (ui::toolbar::Color{0.25f, 0.5f, 0.75f, 1.f}));
    // The fill colour follows the segmentation colour.
    EXPECT_EQ(s.fill_color, s.segmentation_color);
}

TEST_F(ToolbarWindow, TogglesSetTheirBitsAndPreferences)
{
    // The settings only reach the toolbar through another hard_reset. The frame after it lays the
    // controls out for the clicks.
    settings.initial_segmentation_color = {1.f, 0.f, 0.f, 1.f};
    bar->hard_reset(settings);
    visit({});
    struct Case
    {
        const char* id;
        std::uint32_t bit;
    };
    const Case cases[] = {
        {"show_view_info", Changes::ShowViewInfo},
        {"upscale_image", Changes::Upscale},
        {"segmentation_selection_inversion", Changes::SelectionInversion},
        {"curve_fitting_corners", Changes::Corners},
        {"curve_fitting_silhouette_only", Changes::Silhouette},
        {"show_vectorization_nodes", Changes::ShowVectorizationNodes},
        {"show_vectorization_info", Changes::ShowVectorizationInfo},
        {"vectorization_path_style", Changes::PathStyle},
    };
    // Each click must set exactly its own bit and no other.
    for (const Case& c : cases) { EXPECT_EQ(click(c.id).changes, c.bit) << c.id; }
    // A reference into the member state, which by now holds the frame after the last click.
    const ui::toolbar::Preferences& prefs = state.preferences;
    EXPECT_FALSE(prefs.show_view_info);
    EXPECT_TRUE(prefs.show_vectorization_nodes);
    EXPECT_FALSE(prefs.show_vectorization_info);
    EXPECT_EQ(prefs.path_style, renderer::PathStyle::OutlineOnly) << "filled cycles to outline only";
    // The toolbar changes its own copy of the preferences, not the settings it was reset from.
    EXPECT_TRUE(settings.show_view_info) << "the settings are left alone";
    EXPECT_TRUE(state.upscale && state.selection_inversion && state.enable_corners && state.silhouette_only);

    // Grayscale: the toggle's bit, then the red segmentation colour turns grey.
    ui::Toolbar::State s = click("grayscale_image");
    EXPECT_TRUE(s.changes & Changes::Grayscale);
    // The grey colour shows up in the state of the following frame, so the member state is read
    // instead of the click's state. Red (1, 0, 0) averages to 1/3 in each channel.
    s = state;
    EXPECT_FLOAT_EQ(s.segmentation_color[0], 1.f / 3.f);
    EXPECT_FLOAT_EQ(s.segmentation_color[2], 1.f / 3.f);

    // The view mode buttons follow their table.
    s = click("image_view_multistate");
    // From the reset modes, the image button gives (Shown, Hidden), and the curve fitting button
    // then gives (Shown, Shown).
    EXPECT_EQ(std::make_pair(s.image_view, s.curve_fitting_view), std::make_pair(ViewMode::Shown, ViewMode::Hidden));
    s = click("curve_fitting_view_multistate");
    EXPECT_EQ(std::make_pair(s.image_view, s.curve_fitting_view), std::make_pair(ViewMode::Shown, ViewMode::Shown));

    // Read directly after soft_reset, without a frame: the image view stays Shown.
    bar->soft_reset();
    EXPECT_EQ(bar->state().image_view, ViewMode::Shown);
}

TEST_F(ToolbarWindow, ScreenshotWithTheColourSelectionWindow)
{
    input.project_open = true;
    // The hard reset carries this colour into the toolbar for the screenshot.
    settings.initial_segmentation_color = {0.85f, 0.3f, 0.1f, 1.f};
    bar->hard_reset(settings);
    visit({});
    click("color_selection_button");
    ASSERT_TRUE(color_selection_open);
    click("segmentation_color_picker");  // armed pipette: the pressed icon
    // Two frames so that the window opened by the click and the pressed pipette icon are both
    // drawn.
    visit({});
    visit({});
    int w = 0, h = 0;
    const auto pixels = read_back(w, h);
    std::cout << "Screenshot: " << test::save_png(pixels, w, h, "ui_toolbar.png") << "\n";
    // The section background of the toolbar just inside the first window's left edge, below its
    // title bar.
    const std::size_t i = (static_cast<std::size_t>(height - 12) * w + 10) * 4;
    EXPECT_EQ(pixels[i + 0], 246);
    EXPECT_EQ(pixels[i + 2], 249);
    present();

    // The segmentation picker's popup on a grayscale image: the grey bar, the current and the
    // previous colour; dragging the bar is a segmentation preview.
    click("color_selection_button");
    // With a grayscale image the picker keeps the segmentation colour grey, so all three channels
    // must be equal on the next frame.
    input.grayscale_image = true;
    click("segmentation_color_swatch");
    const ui::Toolbar::State grey = visit({});
    EXPECT_EQ(grey.segmentation_color[0], grey.segmentation_color[1]);
    EXPECT_EQ(grey.segmentation_color[1], grey.segmentation_color[2]);
    int w2 = 0, h2 = 0;
    const auto popup = read_back(w2, h2);
    std::cout << "Screenshot: " << test::save_png(popup, w2, h2, "ui_toolbar_picker.png") << "\n";
    present();
}
