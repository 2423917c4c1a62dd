// The viewport in a real window under Xvfb: an image and a traced result drawn in split view
// (pixels checked, screenshot saved), pan with the wheel and the right button, trackpad zoom,
// the zoom box, the colour picker, the zoom commands and the overlays.

#include "renderer/graphics_hub.h"
#include "renderer/shape_renderer.h"
#include "settings/persistent_settings.h"
#include "tests/support/gui/ui_window.h"
#include "ui/toolbar.h"
#include "ui/viewport.h"

#include <imgui_internal.h>

#include <cmath>
#include <iostream>

namespace {

using test::centre;
using test::FrameInput;
using test::pointer;
using ui::toolbar::ZoomCommand;

constexpr float toolbar_band = 100.f;

ui::view::Box box(double x0, double y0, double x1, double y1)
{
    ui::view::Box b;
    b.add(x0, y0).add(x1, y1);
    return b;
}

/// A closed cubic Bézier path along the rectangle's sides (straight segments).
shapes::CubicBezierPath<shapes::Vect2d<double>> rectangle_path(double x0, double y0, double x1, double y1)
{
    const shapes::Vect2d<double> corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    shapes::CubicBezierPath<shapes::Vect2d<double>> path;
    path.closed = true;
    for (int k = 0; k < 4; ++k)
    {
        const auto a = corners[k];
        const auto b = corners[(k + 1) % 4];
        path.control_points.push_back(a);
        path.control_points.push_back(a + (b - a) * (1.0 / 3.0));
        path.control_points.push_back(a + (b - a) * (2.0 / 3.0));
    }
    return path;
}

class ViewportWindow : public test::UiWindow
{
protected:
    static void SetUpTestSuite() { open_window_with_fonts(PELMORA_FONTS_DIR); }
    void SetUp() override
    {
        UiWindow::SetUp();
        renderer::ShapeRenderer::RenderingSettings rendering;
        rendering.msaa_samples = 4;
        background = std::make_unique<renderer::ShapeRenderer>(back_framebuffer, rendering, renderer::DrawOptions{}, &log->fn, "background",
                                                               nullptr);
        ASSERT_TRUE(background->initialized());
        ui::Viewport::Settings settings;
        settings.back_framebuffer_id = back_framebuffer;
        settings.msaa_samples = 4;
        viewport = std::make_unique<ui::Viewport>(settings, background.get(), log->fn);
        ASSERT_TRUE(viewport->initialized());

        bitmap::Image<bitmap::ColorPixel> image(200, 100);
        for (unsigned y = 0; y < 100; ++y)
        {
            for (unsigned x = 0; x < 200; ++x) { image(x, y) = bitmap::ColorPixel{255, 0, 0, 255}; }
        }
        viewport->upload_image(ui::Viewport::ImageId::SourceColor, image, 1.f);
        viewport->setup_geometry(box(-0.5, -0.5, 199.5, 99.5));

        asset = hub.add_geometric_asset();
        renderer::GraphicsHub::BezierPaths paths;
        paths.push_back(rectangle_path(20.0, 20.0, 180.0, 80.0));
        hub.update_geometry(asset, paths);

        input.framebuffer_width = 1920;
        input.framebuffer_height = 1080;
        input.toolbar_height = toolbar_band;
        input.asset_id = asset;
        input.project_open = true;
        input.show_image = true;
        input.show_curves = true;
        input.background_color = bg;
        input.stroke_color = {0.f, 0.f, 0.f, 1.f};
        input.fill_color = {0.f, 1.f, 0.f, 1.f};
        input.path_style = renderer::PathStyle::Filled;
    }
    void TearDown() override
    {
        viewport.reset();
        background.reset();
    }

    /// One frame; the start-screen renderer (the owner of the shared resources) is told the
    /// framebuffer size first, as the project actions do.
    void visit(const FrameInput& in)
    {
        frame(
            in, [&] { output = viewport->visit(input, hub); },
            [&] {
                background->update_framebuffer_size(input.framebuffer_width, input.framebuffer_height);
                rendered = viewport->render();
            });
    }
    const ui::view::Box& user_view() const { return viewport->geometry()->user_view; }
    shapes::Vect2d<double> world(float x, float y) const
    {
        const auto& c = viewport->canvas();
        return {c.world_x(x), c.world_y(y)};
    }

    std::array<float, 4> bg{0.2f, 0.2f, 0.25f, 1.f};
    std::unique_ptr<renderer::ShapeRenderer> background;
    std::unique_ptr<ui::Viewport> viewport;
    renderer::GraphicsHub hub;
    unsigned asset = 0;
    ui::Viewport::Input input;
    ui::Viewport::Output output;
    bool rendered = false;
};

}  // namespace

TEST_F(ViewportWindow, ImageAndTracedResultInSplitViewWithOverlays)
{
    input.image_half = renderer::CanvasHalf::Left;
    input.curves_half = renderer::CanvasHalf::Right;
    input.split_view = true;
    input.resolution_length = 50.0;
    input.resolution_bar_thickness = 1.5f;
    input.overlay_color = {1.f, 1.f, 1.f, 1.f};
    ui::ExtraInfoArray rows = ui::build_extra_info_array(":");
    rows[0].enabled = true;
    rows[0].value = std::string("200 x 100");
    rows[1].enabled = true;
    rows[1].value = 250.f;
    input.extra_info = &rows;
    input.show_progress_bar = true;
    input.vectorization_state = Vectorization::State::PointCloud;
    visit({});
    visit({});
    EXPECT_TRUE(rendered);
    const double scale = viewport->get_geometry_zoom_factor();
    EXPECT_NEAR(scale, 1920.0 / 220.0, 1e-9);

    int w = 0, h = 0;
    const auto pixels = read_back(w, h);
    std::cout << "Screenshot: " << test::save_png(pixels, w, h, "ui_viewport_split.png") << "\n";
    const auto px = [&](int x, int y) {
        const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 4;
        return std::array<int, 3>{pixels[i], pixels[i + 1], pixels[i + 2]};
    };
    const int cy = static_cast<int>(toolbar_band + 490.f);
    EXPECT_EQ(px(760, cy), (std::array<int, 3>{255, 0, 0})) << "the image in the left half";
    EXPECT_EQ(px(1160, cy), (std::array<int, 3>{0, 255, 0})) << "the traced fill in the right half";
    EXPECT_EQ(px(1880, cy), (std::array<int, 3>{51, 51, 64})) << "background beyond the image";
    EXPECT_EQ(px(960, cy), (std::array<int, 3>{51, 51, 64})) << "the split line in the background colour";
    present();

    // The overlays: the information table in the bottom-right corner, the progress bar a third
    // of the area wide and 30 high in the bottom-left corner, both 15 units inside.
    const ImGuiWindow* info = ImGui::FindWindowByName("extra_info_overlay");
    ASSERT_NE(info, nullptr);
    EXPECT_FLOAT_EQ(info->Pos.x + info->Size.x, 1920.f - 15.f);
    EXPECT_FLOAT_EQ(info->Pos.y + info->Size.y, 1080.f - 15.f);
    const ImGuiWindow* progress = ImGui::FindWindowByName("progress_bar");
    ASSERT_NE(progress, nullptr);
    EXPECT_FLOAT_EQ(progress->Pos.x, 15.f);
    EXPECT_FLOAT_EQ(progress->Size.x, 640.f);
    EXPECT_FLOAT_EQ(progress->Size.y, 30.f);
}

TEST_F(ViewportWindow, WheelPansOverTheCanvasOnly)
{
    visit({});
    const ui::view::Box before = user_view();
    const double scale = viewport->get_geometry_zoom_factor();
    viewport->signal_scroll_event({0.f, -10.f});  // one wheel step down
    visit(pointer(ImVec2(900.f, 600.f)));
    EXPECT_NEAR(user_view().y_min - before.y_min, 10.0 / scale, 1e-9);
    EXPECT_NEAR(user_view().x_min, before.x_min, 1e-12);

    const ui::view::Box after = user_view();
    viewport->signal_scroll_event({0.f, -10.f});
    visit(pointer(ImVec2(900.f, 50.f)));  // over the toolbar band
    EXPECT_EQ(user_view().y_min, after.y_min);
    visit(pointer(ImVec2(900.f, 600.f)));
    EXPECT_EQ(user_view().y_min, after.y_min) << "pending offsets last one frame";
}

TEST_F(ViewportWindow, TrackpadZoomAroundThePointer)
{
    const ImVec2 p(700.f, 500.f);
    visit(pointer(p));
    const ui::view::Box before = user_view();
    const auto anchor = world(p.x, p.y);
    viewport->signal_zoom_event(1.25);
    visit(pointer(p));
    EXPECT_NEAR(user_view().height(), 0.8 * before.height(), 1e-9);
    const auto after = world(p.x, p.y);
    EXPECT_NEAR(after.x, anchor.x, 1e-9);
    EXPECT_NEAR(after.y, anchor.y, 1e-9);

    const ui::view::Box zoomed = user_view();
    for (double z : {0.0, 1.0})
    {
        viewport->signal_zoom_event(z);
        visit(pointer(p));
        EXPECT_EQ(user_view().height(), zoomed.height()) << z;
    }
    viewport->signal_zoom_event(2.0);
    visit(pointer(ImVec2(700.f, 50.f)));  // outside the canvas: dropped
    visit(pointer(p));
    EXPECT_EQ(user_view().height(), zoomed.height());
}

// Ctrl+wheel zooms about the pointer: the world point under it stays there, notch after notch,
// up to the clamps the zoom buttons have; Shift+wheel pans sideways.
TEST_F(ViewportWindow, CtrlWheelZoomsAboutThePointerShiftWheelPansSideways)
{
    const ImVec2 p(1300.f, 400.f);
    FrameInput ctrl = pointer(p);
    ctrl.ctrl = true;
    visit(ctrl);
    const auto anchor = world(p.x, p.y);
    const double h0 = user_view().height();
    struct Case
    {
        float offset_y;  // 10 per notch; positive: away from the user
        double height_ratio;
    };
    const Case cases[] = {{10.f, 0.8}, {20.f, 0.64}, {-10.f, 1.25}, {-5.f, std::sqrt(1.25)}};
    for (const Case& c : cases)
    {
        const double before = user_view().height();
        viewport->signal_scroll_event({0.f, c.offset_y});
        visit(ctrl);
        EXPECT_NEAR(user_view().height(), c.height_ratio * before, 1e-9 * h0) << c.offset_y;
        const auto after = world(p.x, p.y);
        EXPECT_NEAR(after.x, anchor.x, 1e-6) << c.offset_y;
        EXPECT_NEAR(after.y, anchor.y, 1e-6) << c.offset_y;
    }

    // Far in: the view stops at 2.5 world units high, as with the zoom-in button; far out at ten
    // image heights. The pointer's world point still stays.
    const double image_h = viewport->geometry()->geometry_box.height();
    for (const float offset : {2000.f, -4000.f})
    {
        viewport->signal_scroll_event({0.f, offset});
        visit(ctrl);
        EXPECT_NEAR(user_view().height(), offset > 0.f ? 2.5 : 10.0 * image_h, 1e-6) << offset;
        const auto after = world(p.x, p.y);
        EXPECT_NEAR(after.x, anchor.x, 1e-6) << offset;
        EXPECT_NEAR(after.y, anchor.y, 1e-6) << offset;
    }

    // Shift+wheel: a vertical notch pans horizontally; the plain wheel still pans vertically.
    const ui::view::Box before = user_view();
    const double scale = viewport->get_geometry_zoom_factor();
    FrameInput shift = pointer(p);
    shift.shift = true;
    viewport->signal_scroll_event({0.f, -10.f});
    visit(shift);
    EXPECT_NEAR(user_view().x_min - before.x_min, 10.0 / scale, 1e-9 * image_h);
    EXPECT_NEAR(user_view().y_min, before.y_min, 1e-9 * image_h);
    EXPECT_NEAR(user_view().height(), before.height(), 1e-9 * image_h);
}

TEST_F(ViewportWindow, ZoomBoxRightAndDownOnly)
{
    visit({});
    const auto a = world(500.f, 400.f);
    const auto b = world(900.f, 700.f);
    visit(pointer(ImVec2(500.f, 400.f)));
    visit(pointer(ImVec2(500.f, 400.f), true));
    visit(pointer(ImVec2(900.f, 700.f), true));
    visit(pointer(ImVec2(900.f, 700.f)));
    EXPECT_NEAR(user_view().x_min, a.x, 1e-9);
    EXPECT_NEAR(user_view().y_min, a.y, 1e-9);
    EXPECT_NEAR(user_view().x_max, b.x, 1e-9);
    EXPECT_NEAR(user_view().y_max, b.y, 1e-9);

    const ui::view::Box zoomed = user_view();
    struct Drag
    {
        ImVec2 from, to;
    };
    const Drag drags[] = {{{900.f, 700.f}, {500.f, 400.f}}, {{500.f, 400.f}, {502.f, 700.f}}, {{500.f, 400.f}, {900.f, 403.f}}};
    for (const Drag& d : drags)
    {
        visit(pointer(d.from));
        visit(pointer(d.from, true));
        visit(pointer(d.to, true));
        visit(pointer(d.to));
        EXPECT_EQ(user_view().x_min, zoomed.x_min) << d.to.x << "," << d.to.y;
        EXPECT_EQ(user_view().y_max, zoomed.y_max) << d.to.x << "," << d.to.y;
    }
}

TEST_F(ViewportWindow, RightDragPansAndPipetteReportsWorldPoints)
{
    visit({});
    const double scale = viewport->get_geometry_zoom_factor();
    const ui::view::Box before = user_view();
    visit(pointer(ImVec2(800.f, 600.f)));
    visit(pointer(ImVec2(800.f, 600.f), false, true));
    visit(pointer(ImVec2(850.f, 640.f), false, true));
    visit(pointer(ImVec2(850.f, 640.f)));
    EXPECT_NEAR(user_view().x_min, before.x_min - 50.0 / scale, 1e-9);
    EXPECT_NEAR(user_view().y_min, before.y_min - 40.0 / scale, 1e-9);

    std::vector<shapes::Vect2d<double>> picked;
    const auto visit_and_pick = [&](const FrameInput& in) {
        visit(in);
        if (output.picked_point) { picked.push_back(*output.picked_point); }
    };
    input.color_picker_active = true;
    const ui::view::Box no_zoom = user_view();
    visit_and_pick(pointer(ImVec2(960.f, 590.f)));
    const auto expected = world(960.f, 590.f);
    visit_and_pick(pointer(ImVec2(960.f, 590.f), true));
    visit_and_pick(pointer(ImVec2(960.f, 590.f)));
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_NEAR(picked[0].x, expected.x, 1e-9);
    EXPECT_NEAR(picked[0].y, expected.y, 1e-9);
    EXPECT_EQ(user_view().x_min, no_zoom.x_min) << "no zoom box while picking";
}

TEST_F(ViewportWindow, ZoomCommandsAndTheStartScreen)
{
    visit({});
    const ui::view::Box fitted = user_view();
    input.zoom_command = ZoomCommand::ZoomIn;
    visit({});
    EXPECT_NEAR(user_view().height(), fitted.height() * 2.0 / 3.0, 1e-9);
    EXPECT_NEAR(user_view().center().x, fitted.center().x, 1e-9) << "around the view's centre when not hovered";
    input.zoom_command = ZoomCommand::ActualSize;
    visit({});
    EXPECT_NEAR(viewport->get_geometry_zoom_factor(), 1.0, 1e-9);
    input.zoom_command = ZoomCommand::Fit;
    visit({});
    EXPECT_NEAR(user_view().x_min, fitted.x_min, 1e-9);
    EXPECT_NEAR(user_view().y_max, fitted.y_max, 1e-9);
    input.zoom_command = ZoomCommand::None;

    // Without a geometry: the start screen's texts, and nothing rendered.
    viewport->close_geometry();
    EXPECT_EQ(viewport->get_geometry_zoom_factor(), 1.0);
    input.show_start_screen_info = true;
    visit({});
    EXPECT_TRUE(rendered);
    const ImGuiWindow* text = ImGui::FindWindowByName("general_info_overlay_1");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->Active);
}

TEST_F(ViewportWindow, LayersFollowTheInput)
{
    const auto centre_pixel = [&] {
        int w = 0, h = 0;
        const auto pixels = read_back(w, h);
        const std::size_t i = (static_cast<std::size_t>(toolbar_band + 490.f) * w + 960) * 4;
        return std::array<int, 3>{pixels[i], pixels[i + 1], pixels[i + 2]};
    };
    // Full view: the traced fill covers the centre.
    visit({});
    EXPECT_EQ(centre_pixel(), (std::array<int, 3>{0, 255, 0}));

    // The grayscale layer instead of the colour image, curves hidden.
    viewport->upload_image(ui::Viewport::ImageId::SourceGrayscale, bitmap::Component(200, 100, 0.5f), 1.f);
    input.grayscale = true;
    input.show_curves = false;
    visit({});
    const auto grey = centre_pixel();
    EXPECT_NEAR(grey[0], 128, 1);
    EXPECT_EQ(grey[0], grey[1]);
    EXPECT_EQ(grey[1], grey[2]);

    // The segmentation preview over the whole image hides the curves even when they are asked
    // for; the stripes of the colour distance cover the image where the test holds.
    input.grayscale = false;
    input.show_curves = true;
    input.show_color_distance = true;
    input.color_tolerance = 0.9f;
    viewport->upload_image(ui::Viewport::ImageId::ColorDistance, bitmap::Component(200, 100, 0.2f), 1.f);
    visit({});
    const auto striped = centre_pixel();
    EXPECT_NE(striped, (std::array<int, 3>{0, 255, 0}));
    EXPECT_NE(striped, (std::array<int, 3>{255, 0, 0})) << "a stripe over the red image";

    // Images dropped: only the background is left under the hidden image layer.
    viewport->clear_images();
    input.show_color_distance = false;
    input.show_curves = false;
    visit({});
    EXPECT_EQ(centre_pixel(), (std::array<int, 3>{51, 51, 64}));
    present();
}

TEST_F(ViewportWindow, ToolbarStaysClickableOverTheViewportWindow)
{
    // The viewport's window covers the whole work area, toolbar band included; it stays behind
    // the toolbar, so the toolbar's buttons get the pointer and its zoom command reaches the view.
    PersistentSettings settings;
    ui::Toolbar toolbar(log->fn);
    toolbar.hard_reset(settings);
    ui::Toolbar::Input toolbar_input;
    toolbar_input.project_open = true;
    const auto both = [&](const FrameInput& in) {
        frame(
            in,
            [&] {
                float height = 0.f;
                const ui::Toolbar::State& s = toolbar.visit(toolbar_input, height);
                input.toolbar_height = height;
                input.zoom_command = s.zoom_command;
                viewport->visit(input, hub);
            },
            [&] {
                background->update_framebuffer_size(input.framebuffer_width, input.framebuffer_height);
                rendered = viewport->render();
            });
    };
    both({});
    const ui::view::Box fitted = user_view();
    const auto box = toolbar.control_box("zoom_in_button");
    ASSERT_TRUE(box);
    const ImVec2 p = centre(*box);
    both(pointer(p));
    both(pointer(p, true));
    both(pointer(p));
    EXPECT_EQ(toolbar.state().zoom_command, ZoomCommand::ZoomIn);
    EXPECT_NEAR(user_view().height(), fitted.height() * 2.0 / 3.0, 1e-9);
}

// The curves go through a cached layer, drawn again exactly when what it shows changes: their
// geometry, the view, their look, the framebuffer's size or the interface's scale; never for
// the pointer, the background, the overlays or the stripes' clock. A change of the view alone
// first moves the layer into place and draws it at the next frame, at rest.
TEST_F(ViewportWindow, CachedCurvesAreDrawnAgainExactlyWhenTheyChange)
{
    const ImVec2 over_canvas(900.f, 600.f);
    visit(test::pointer(over_canvas));
    visit(test::pointer(over_canvas));
    ASSERT_TRUE(rendered);
    ASSERT_GE(viewport->curves_cache_draws(), 1u);

    struct Case
    {
        const char* change;
        std::function<void()> apply;
        bool redraw;
        bool view = false;  // moved first, drawn at rest
    };
    ImVec2 mouse = over_canvas;
    ui::ExtraInfoArray rows = ui::build_extra_info_array(":");
    rows[0].enabled = true;
    const std::vector<Case> cases = {
        {"nothing", [] {}, false},
        {"the pointer moves", [&] { mouse = ImVec2(1000.f, 650.f); }, false},
        {"the background colour", [&] { input.background_color = {0.5f, 0.5f, 0.5f, 1.f}; }, false},
        {"the stripes' clock", [&] { input.frame_time_ns += 500'000'000; }, false},
        {"the overlays", [&] { input.extra_info = &rows, input.show_progress_bar = true; }, false},
        {"the geometry",
         [&] {
             renderer::GraphicsHub::BezierPaths paths;
             paths.push_back(rectangle_path(40.0, 30.0, 160.0, 70.0));
             hub.update_geometry(asset, paths);
         },
         true},
        {"the stroke width", [&] { hub.update_geometric_properties(asset, {2.f}); }, true},
        {"the view: zoom in", [&] { input.zoom_command = ZoomCommand::ZoomIn; }, true, true},
        {"the view: the wheel pans", [&] { viewport->signal_scroll_event({0.f, 10.f}); }, true, true},
        {"the stroke colour", [&] { input.stroke_color = {1.f, 0.f, 1.f, 1.f}; }, true},
        {"the fill colour", [&] { input.fill_color = {0.f, 0.f, 1.f, 1.f}; }, true},
        {"the path style", [&] { input.path_style = renderer::PathStyle::OutlineOnly; }, true},
        {"the nodes shown", [&] { input.show_nodes = !input.show_nodes; }, true},
        {"the split view", [&] { input.curves_half = renderer::CanvasHalf::Right, input.split_view = true; }, true},
        {"the framebuffer's size", [&] { input.framebuffer_width = 1600, input.framebuffer_height = 900; }, true},
        {"the framebuffer's size back", [&] { input.framebuffer_width = 1920, input.framebuffer_height = 1080; }, true},
        {"the interface's scale", [&] { input.framebuffer_scale = 2.f; }, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.change);
        const auto before = viewport->curves_cache_draws();
        c.apply();
        visit(test::pointer(mouse));
        EXPECT_TRUE(rendered);
        EXPECT_EQ(viewport->curves_cache_draws() - before, c.redraw && !c.view ? 1u : 0u);
        EXPECT_EQ(viewport->animating(), c.view);
        // The same frame again, once the view rests (a zoom command lasts one frame), draws
        // nothing new, or the moved layer.
        input.zoom_command = ZoomCommand::None;
        input.frame_time_ns += 200'000'000;
        visit(test::pointer(mouse));
        EXPECT_EQ(viewport->curves_cache_draws() - before, c.redraw ? 1u : 0u);
    }
}

// While the view moves the last layer drawn is moved into place (not drawn), also between the
// steps of the wheel; the first frame after the view rested a moment, which animating() asks
// for, draws it again, supersampled; then nothing. A pan by whole pixels shows the very pixels
// the layer drawn at rest shows.
TEST_F(ViewportWindow, MovingViewShowsTheLastLayerMovedThenDrawsItAtRest)
{
    ui::Viewport::Settings settings;
    settings.back_framebuffer_id = back_framebuffer;
    settings.cache_ssaa_factor = 2;
    viewport = std::make_unique<ui::Viewport>(settings, background.get(), log->fn);
    ASSERT_TRUE(viewport->initialized());
    viewport->setup_geometry(box(-0.5, -0.5, 199.5, 99.5));
    const ImVec2 over_canvas(900.f, 600.f);
    visit(test::pointer(over_canvas));
    visit(test::pointer(over_canvas));
    ASSERT_TRUE(rendered);
    ASSERT_FALSE(viewport->animating());

    struct Step
    {
        const char* frame;
        bool pan;
        int ms;          // since the frame before
        unsigned draws;  // of the layer in this frame
        bool animating;  // after it
    };
    const Step steps[] = {
        {"the wheel pans", true, 16, 0, true},     {"it pans on", true, 16, 0, true},      {"between two steps", false, 50, 0, true},
        {"a step more", true, 16, 0, true},        {"at rest", false, 200, 1, false},      {"still at rest", false, 16, 0, false},
        {"one more pan", true, 16, 0, true},       {"at rest again", false, 200, 1, false},
    };
    int w = 0, h = 0;
    std::vector<unsigned char> moved;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.frame);
        const auto before = viewport->curves_cache_draws();
        if (step.pan) { viewport->signal_scroll_event({0.f, 10.f}); }
        input.frame_time_ns += std::int64_t(step.ms) * 1'000'000;
        visit(test::pointer(over_canvas));
        EXPECT_TRUE(rendered);
        EXPECT_EQ(viewport->curves_cache_draws() - before, step.draws);
        EXPECT_EQ(viewport->animating(), step.animating);
        if (step.frame == std::string("one more pan")) { moved = read_back(w, h); }
        if (step.frame == std::string("at rest again"))
        {
            const auto drawn = read_back(w, h);
            ASSERT_EQ(drawn.size(), moved.size());
            std::size_t differ = 0;
            for (std::size_t i = 0; i < drawn.size(); ++i) { differ += drawn[i] != moved[i]; }
            EXPECT_EQ(differ, 0u) << "of " << drawn.size() << " bytes";
        }
    }
}

// A frame drawn through the cached layer shows the pixels a direct render shows: translucent
// fills and nodes over the image included (the layer holds premultiplied colour).
TEST_F(ViewportWindow, CachedCurvesLookLikeADirectRender)
{
    // Without samples anywhere, so that both paths rasterise alike.
    renderer::ShapeRenderer::RenderingSettings rendering;
    rendering.msaa_samples = 0;
    auto owner = std::make_unique<renderer::ShapeRenderer>(back_framebuffer, rendering, renderer::DrawOptions{}, &log->fn, "background", nullptr);
    ui::Viewport::Settings settings;
    settings.back_framebuffer_id = back_framebuffer;
    settings.msaa_samples = 0;
    settings.cache_curves = true;
    ui::Viewport cached(settings, owner.get(), log->fn);
    settings.cache_curves = false;
    ui::Viewport direct(settings, owner.get(), log->fn);
    ASSERT_TRUE(cached.initialized());
    ASSERT_TRUE(direct.initialized());

    bitmap::Image<bitmap::ColorPixel> image(200, 100);
    for (unsigned y = 0; y < 100; ++y)
    {
        for (unsigned x = 0; x < 200; ++x) { image(x, y) = bitmap::ColorPixel{static_cast<std::uint8_t>(x), 40, static_cast<std::uint8_t>(2 * y), 255}; }
    }
    input.fill_color = {0.f, 0.8f, 0.2f, 0.6f};
    input.stroke_color = {1.f, 1.f, 1.f, 0.7f};
    input.path_style = renderer::PathStyle::FilledWithOutline;
    input.show_nodes = true;
    input.node_size = 6.f;
    input.zoom_command = ZoomCommand::None;
    std::vector<unsigned char> pixels[2];
    int w = 0, h = 0;
    ui::Viewport* viewports[2] = {&cached, &direct};
    for (int k = 0; k < 2; ++k)
    {
        ui::Viewport& v = *viewports[k];
        v.upload_image(ui::Viewport::ImageId::SourceColor, image, 1.f);
        v.setup_geometry(box(-0.5, -0.5, 199.5, 99.5));
        for (int f = 0; f < 2; ++f)
        {
            frame(
                test::FrameInput{}, [&] { v.visit(input, hub); },
                [&] {
                    owner->update_framebuffer_size(1920, 1080);
                    EXPECT_TRUE(v.render());
                });
        }
        pixels[k] = read_back(w, h);
    }
    EXPECT_EQ(cached.curves_cache_draws(), 1u);
    EXPECT_EQ(direct.curves_cache_draws(), 0u);
    std::size_t differ = 0;
    int worst = 0;
    for (std::size_t i = 0; i < pixels[0].size(); ++i)
    {
        const int d = std::abs(static_cast<int>(pixels[0][i]) - static_cast<int>(pixels[1][i]));
        worst = std::max(worst, d);
        if (d > 2) { ++differ; }
    }
    EXPECT_EQ(differ, 0u) << "worst difference " << worst;
    present();
}
