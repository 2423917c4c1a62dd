// Frame times of the application's main view, measured by hand under Xvfb:
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" env LIBGL_ALWAYS_SOFTWARE=1 build/bench/ui_viewport_frames IMAGE [SHOT.png]
//
// Traces IMAGE with the application's defaults, then draws 300 frames at 1920 x 1080 with the
// toolbar, the viewport in split view (image left, traced result right), the animated stripes
// of the segmentation preview, the ruler, the information table and the progress bar; then 60
// frames that each pan or zoom, so the Bézier geometry is sampled again for the new view.
// Prints the median and the worst frame of each series (wall time from the start of the frame
// to the end of the buffer swap, after glFinish; vertical sync off). VIEWPORT_FRAMES_COLOURS=N
// shows every colour of the image traced at once in N colours (stacked layers, the arcs' nodes)
// instead of the one-colour curves.

#include "gui/fonts.h"
#include "gui/glfw_window_context.h"
#include "gui/ui_context.h"
#include "renderer/graphics_hub.h"
#include "renderer/shape_renderer.h"
#include "settings/persistent_settings.h"
#include "tests/support/gui/gl_window.h"
#include "ui/start_screen.h"
#include "ui/toolbar.h"
#include "ui/viewport.h"
#include "vectorization/color_tracing.h"
#include "vectorization/image_defaults.h"
#include "vectorization/vectorization.h"

#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>
#include <lodepng.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds elapsed from t to now on the steady clock, as a double so sub-millisecond frames
// keep their fraction.
double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// Frame times of one series in milliseconds, in the order they were recorded; every series printed
// here holds at least 30 frames.
struct Series
{
    std::vector<double> ms;
    void print(const char* name) const
    {
        // Sorts a copy so the recorded order of ms is kept; the median is the element at size / 2,
        // e.g. index 150 of 300 frames, the upper of the two middle values.
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        double sum = 0.0;
        for (double v : ms) { sum += v; }
        std::cout << name << ": " << ms.size() << " frames, median " << sorted[sorted.size() / 2] << " ms, mean "
                  << sum / static_cast<double>(ms.size()) << " ms, worst " << sorted.back() << " ms\n";
    }
};

}  // namespace

int main(int argc, char** argv)
{
    // Exit codes: 2 for a wrong command line, 1 when the image, the tracing, the window or the
    // viewport fails.
    if (argc < 2)
    {
        std::cerr << "usage: ui_viewport_frames IMAGE [SCREENSHOT.png]\n";
        return 2;
    }
    // Prints to stderr only messages whose code compares at or below Severity::WARN; quieter
    // messages are dropped so they do not disturb the timing output.
    const stdutils::io::LogFn log = [](int code, std::string_view text) {
        if (code <= stdutils::io::Severity::WARN) { std::cerr << stdutils::io::str_severity_code(code) << ": " << text << "\n"; }
    };

    // The traced result, with the defaults a new image gets in the application.
    Vectorization vectorization(log);
    // The reported tracing time includes loading the file and every stage.
    const auto trace_start = Clock::now();
    const auto* source = vectorization::open_image_file(vectorization, argv[1], {1.f, 1.f, 1.f, 1.f});
    if (!source)
    {
        std::cerr << "cannot load " << argv[1] << "\n";
        return 1;
    }
    vectorization::NewImageParameters parameters;
    // The same size-based choice the application makes; parameters.upscale is used again for the
    // colour tracing and for choosing the colour distance component.
    parameters.upscale = vectorization::upscale_by_default(source->image.width(), source->image.height());
    vectorization::configure_new_image(vectorization, *source, parameters);
    // Drives the stages from this thread: each call that returns false is followed by a wait for
    // the worker, until do_next_stage reports the last stage done.
    while (!vectorization.do_next_stage()) { vectorization.wait_for_worker(); }
    const auto* paths = vectorization.cubic_bezier_paths(CurvesSelection::All);
    if (!paths)
    {
        std::cerr << "the vectorization did not complete\n";
        return 1;
    }
    const CurveStats stats = vectorization.get_info(CurvesSelection::All);
    std::cout << "Traced " << argv[1] << " (" << source->image.width() << "x" << source->image.height() << ") in " << ms_since(trace_start)
              << " ms: " << vectorization.info_summary(CurvesSelection::All) << "\n";
    (void)stats;

    // Window, user interface, renderers.
    test::GlWindow::Spec spec;
    spec.width = 1920;
    spec.height = 1080;
    spec.msaa_samples = 4;
    spec.title = "Pelmora viewport frames";
    spec.imgui = true;
    spec.fonts_folder = PELMORA_FONTS_DIR;
    // The window comes with a Dear ImGui context and the fonts folder, 1920 x 1080 with 4
    // requested samples; the code below draws into its back framebuffer.
    test::GlWindow gl(spec, &log);
    if (!gl.ok()) { return 1; }
    gui::GLFWWindowContext& window = *gl.window;
    gui::DearImGuiContext& imgui = *gl.imgui;
    const unsigned back_framebuffer = gl.back_framebuffer;

    // As the application chooses: the window's 4 samples on a GPU; under a software rasteriser
    // (whose window then has none) no samples and the curves' cached layer at twice the size.
    // VIEWPORT_FRAMES_MSAA, VIEWPORT_FRAMES_SSAA and VIEWPORT_FRAMES_CACHE=0 override.
    const auto env_or = [](const char* name, unsigned fallback) {
        // An unset variable gives the fallback; a set one goes through atoi, so a non-numeric
        // value reads as 0, e.g. VIEWPORT_FRAMES_CACHE=off disables the cache and
        // VIEWPORT_FRAMES_MSAA=8 asks for 8 samples.
        return std::getenv(name) ? static_cast<unsigned>(std::atoi(std::getenv(name))) : fallback;
    };
    const bool software = window.software_renderer();
    const unsigned msaa = env_or("VIEWPORT_FRAMES_MSAA", software ? 0u : 4u);
    const unsigned ssaa = env_or("VIEWPORT_FRAMES_SSAA", software ? 2u : 1u);
    const bool cache = env_or("VIEWPORT_FRAMES_CACHE", 1u) != 0;
    std::cout << "Window MSAA samples: " << window.msaa_samples() << (software ? " (software rasteriser)" : "") << "; MSAA samples: " << msaa
              << "; curves cached: " << (cache ? "yes, supersampled " + std::to_string(ssaa) + "x" : std::string("no")) << "\n";
    renderer::ShapeRenderer::RenderingSettings rendering;
    rendering.msaa_samples = static_cast<int>(msaa);
    // The background renderer draws into the window's back framebuffer; the viewport draws through
    // it and the start screen variant renders into it directly.
    renderer::ShapeRenderer background(back_framebuffer, rendering, renderer::DrawOptions{}, &log, "background", nullptr);
    ui::Viewport::Settings viewport_settings;
    viewport_settings.back_framebuffer_id = back_framebuffer;
    viewport_settings.msaa_samples = msaa;
    viewport_settings.cache_curves = cache;
    viewport_settings.cache_msaa_samples = msaa;
    viewport_settings.cache_ssaa_factor = ssaa;
    ui::Viewport viewport(viewport_settings, &background, log);
    if (!viewport.initialized()) { return 1; }
    PersistentSettings settings;
    ui::Toolbar toolbar(log);
    // Resets the toolbar and settings to their defaults, so the stroke width and background colour
    // read below are the application's defaults.
    toolbar.hard_reset(settings);
    ui::Toolbar::Input toolbar_input;
    toolbar_input.project_open = true;

    renderer::GraphicsHub hub;
    const unsigned asset = hub.add_geometric_asset();
    hub.update_geometry(asset, *paths);
    // Geometry and stroke width go into the hub before the first frame, so the first frame
    // includes the tessellation of every path.
    hub.update_geometric_properties(asset, {settings.vectorization_stroke_width_px});
    if (const char* colours = std::getenv("VIEWPORT_FRAMES_COLOURS"))
    {
        // Every colour, as the application's session puts it into the hub.
        vectorization::ColorTracing tracing(log);
        const auto colour_start = Clock::now();
        if (!tracing.load_file(argv[1])) { return 1; }
        tracing.set_max_colors(std::atoi(colours));
        tracing.set_upscale(parameters.upscale);
        while (!tracing.do_next_stage()) { tracing.wait_for_worker(); }
        const std::vector<SaveSVG::ColorLayer> layers = tracing.layers(vectorization::Layering::Stacked);
        std::vector<renderer::GraphicsHub::LayerInput> inputs;
        for (const auto& layer : layers)
        {
            // Layer colours are 0 to 255 per channel and become 0 to 1 floats with full alpha;
            // each input points at the paths of an element of layers, which lives until the end of
            // this block.
            inputs.push_back({{layer.color.r / 255.f, layer.color.g / 255.f, layer.color.b / 255.f, 1.f}, &layer.paths});
        }
        std::vector<renderer::GraphicsHub::BezierPath> arcs;
        // Arcs without control points are left out of the hub.
        for (const auto& arc : *tracing.arc_paths())
        {
            if (!arc.control_points.empty()) { arcs.push_back(arc); }
        }
        hub.update_color_layers(asset, inputs, arcs);
        std::cout << "Every colour in " << ms_since(colour_start) << " ms: " << layers.size() << " layers, " << arcs.size() << " arcs, "
                  << hub.nb_shapes(asset) << " shapes in the hub\n";
    }

    const auto& c = source->coordinates;
    shapes::BoundingBox2d<double> world;
    // Pixel centres sit at integer coordinates, so the image covers -0.5 to size - 0.5 before the
    // shift by origin and the scale; e.g. width 100, origin 0 and scale 1 give x from -0.5 to
    // 99.5.
    world.add((-0.5 - c.origin.x) * c.scale, (-0.5 - c.origin.y) * c.scale);
    world.add((c.size.x - 0.5 - c.origin.x) * c.scale, (c.size.y - 0.5 - c.origin.y) * c.scale);
    viewport.setup_geometry(world);
    viewport.upload_image_bundle(ui::Viewport::ImageId::SourceColor, *source);
    // The colour distance comes from the image the tracing ran on (the 2x upscaled one when
    // upscaling was chosen) and is uploaded only when it exists.
    const auto selection = parameters.upscale ? Vectorization::SourceSelection::Upscaled2x : Vectorization::SourceSelection::Original;
    if (const auto* distance = vectorization.get_color_distance_component(selection))
    {
        viewport.upload_image_bundle(ui::Viewport::ImageId::ColorDistance, *distance);
    }

    // Every row is shown; row 0 holds the image size and row 1 the zoom in percent, refreshed in
    // each frame.
    ui::ExtraInfoArray rows = ui::build_extra_info_array(":");
    for (auto& row : rows) { row.enabled = true; }
    rows[0].value = std::to_string(source->image.width()) + " x " + std::to_string(source->image.height());

    // The input of a finished project as the application shows it: image on the left half, filled
    // black curves on the right, colour distance stripes, ruler, table and progress bar.
    ui::Viewport::Input input;
    input.framebuffer_width = 1920;
    input.framebuffer_height = 1080;
    input.asset_id = asset;
    input.project_open = true;
    input.show_image = true;
    input.show_curves = true;
    input.image_half = renderer::CanvasHalf::Left;
    input.curves_half = renderer::CanvasHalf::Right;
    input.split_view = true;
    input.show_color_distance = true;
    input.color_tolerance = 0.5f;
    input.resolution_length = vectorization.read_curve_fitting_latest_main_parameters().resolution_length;
    input.resolution_bar_thickness = 1.5f;
    input.extra_info = &rows;
    input.show_progress_bar = true;
    input.vectorization_state = Vectorization::State::VectorizationIsDone;
    input.overlay_color = {1.f, 1.f, 1.f, 1.f};
    input.background_color = settings.viewport_background_color;
    input.stroke_color = {0.f, 0.f, 0.f, 1.f};
    input.fill_color = {0.f, 0.f, 0.f, 1.f};
    input.path_style = renderer::PathStyle::Filled;

    // Variants: "no-stripes" (a completed project at rest: split view, overlays), "stages" (the
    // image and the progress bar while the stages run, no curves yet), "start-screen" (no
    // project: the bird and its texts); and, to see where the time goes, "no-image", "no-curves".
    bool start_screen = false;
    shapes::BoundingBox2d<double> start_screen_box;
    // The checks are independent, so an unknown variant name changes nothing but is still printed.
    if (const char* v = std::getenv("VIEWPORT_FRAMES_VARIANT"))
    {
        const std::string variant = v;
        if (variant == "no-stripes") { input.show_color_distance = false; }
        if (variant == "no-image") { input.show_image = false; }
        if (variant == "no-curves") { input.show_curves = false; }
        if (variant == "stages")
        {
            input.show_color_distance = false;
            input.show_curves = false;
            input.vectorization_state = Vectorization::State::PointCloud;
        }
        if (variant == "start-screen")
        {
            start_screen = true;
            viewport.close_geometry();
            viewport.clear_images();
            // The start screen drops the project: the input keeps only the framebuffer size and
            // the start screen flag, and the asset prepared here gives the box the bird is drawn
            // in.
            input = ui::Viewport::Input{};
            input.framebuffer_width = 1920;
            input.framebuffer_height = 1080;
            input.show_start_screen_info = true;
            start_screen_box = ui::start_screen::prepare_asset(&background, hub, settings).second;
        }
        std::cout << "Variant: " << variant << "\n";
    }
    // frame_time_ns is measured from here and drives the animated stripes.
    const auto start = Clock::now();
    // Where the time of the still frames goes: interface pass, viewport rendering, interface
    // drawing, buffer swap (each closed by glFinish).
    std::array<double, 4> phases{};
    // Cleared only for the screenshot, so the last frame stays in the back buffer.
    bool swap = true;
    // Draws and times one whole frame; before runs after ImGui::NewFrame and before
    // viewport.visit, so a zoom or scroll event is handled in the same frame.
    const auto one_frame = [&](ImVec2 mouse, const std::function<void()>& before) {
        const auto t = Clock::now();
        glfwPollEvents();
        gui::rebuild_font_atlas_if_needed();
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplGlfw_NewFrame();
        // The cursor is forced each frame; 1300, 600 lies in the right half, over the curves.
        ImGui::GetIO().MousePos = mouse;
        ImGui::NewFrame();
        if (before) { before(); }
        float toolbar_height = 0.f;
        toolbar.visit(toolbar_input, toolbar_height);
        input.toolbar_height = toolbar_height;
        input.frame_time_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
        // Zoom factor 1.0 shows as 100.
        rows[1].value = static_cast<float>(viewport.get_geometry_zoom_factor() * 100.0);
        viewport.visit(input, hub);
        auto p = Clock::now();
        // The back framebuffer is cleared to black before the viewport draws; this clear and the
        // start screen count in the interface phase.
        glBindFramebuffer(GL_FRAMEBUFFER, back_framebuffer);
        glViewport(0, 0, 1920, 1080);
        glClearColor(0.f, 0.f, 0.f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT);
        background.update_framebuffer_size(1920, 1080);
        if (start_screen) { ui::start_screen::render(&background, settings.viewport_background_color, 1920, 1080, start_screen_box); }
        phases[0] += std::chrono::duration<double, std::milli>(p - t).count();
        p = Clock::now();
        if (!viewport.render()) { std::cerr << "render failed\n"; }
        // Each phase ends with glFinish, so GPU work is charged to the phase that queued it and
        // not to the next one.
        glFinish();
        phases[1] += ms_since(p);
        p = Clock::now();
        imgui.render();
        glFinish();
        phases[2] += ms_since(p);
        p = Clock::now();
        // The wall time includes the swap, followed by glFinish, so frames are not queued ahead.
        if (swap) { glfwSwapBuffers(window.window()); }
        glFinish();
        phases[3] += ms_since(p);
        return ms_since(t);
    };

    const ImVec2 over_canvas(1300.f, 600.f);
    // The first frame builds the tessellation and is reported apart from the still series.
    const double first = one_frame(over_canvas, {});
    std::cout << "First frame (tessellation of " << paths->size() << " paths): " << first << " ms\n";
    Series still;
    // Phases restart here, so the means below divide the sums of the 300 still frames by 300.
    phases = {};
    for (int i = 0; i < 300; ++i) { still.ms.push_back(one_frame(over_canvas, {})); }
    still.print("Split view, stripes, overlays");
    std::cout << "  mean per phase: interface pass " << phases[0] / 300 << " ms, viewport render " << phases[1] / 300
              << " ms, interface drawing " << phases[2] / 300 << " ms, swap " << phases[3] / 300 << " ms\n";
    // The difference below counts the Bézier geometry rebuilds caused by the zoom and pan frames
    // only.
    const auto builds_before = viewport.renderer().render_stats().cbps_geometry_builds;

    Series zoom;
    Series pan;
    // 30 rounds of one zoom frame and one pan frame give 60 frames; zoom alternates 1.1 and 1 /
    // 1.1 and the scroll +10 and -10, so the view keeps returning near where it started.
    for (int i = 0; i < 30; ++i)
    {
        zoom.ms.push_back(one_frame(over_canvas, [&] { viewport.signal_zoom_event(i % 2 ? 1.0 / 1.1 : 1.1); }));
        pan.ms.push_back(one_frame(over_canvas, [&] { viewport.signal_scroll_event({0.f, i % 2 ? 10.f : -10.f}); }));
    }
    zoom.print("Trackpad zoom frames");
    pan.print("Wheel pan frames");
    // The pause lets the view count as at rest, so the next frame draws the curves for the final
    // view.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the view rests
    std::cout << "First frame at rest after them (the curves drawn again for the new view): " << one_frame(over_canvas, {}) << " ms\n";
    std::cout << "Bezier geometry builds during those 60 frames: "
              << viewport.renderer().render_stats().cbps_geometry_builds - builds_before << "\n";
    std::cout << "Curves' cached layer drawn " << viewport.curves_cache_draws() << " times in " << 2 + 300 + 60 + 1 << " frames\n";

    if (argc >= 3)
    {
        // One more swapped frame, then one without a swap, so the back buffer holds a complete
        // frame when it is read.
        one_frame(over_canvas, {});
        swap = false;
        one_frame(over_canvas, {});
        std::vector<unsigned char> pixels(1920u * 1080u * 4u);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, 1920, 1080, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        std::vector<unsigned char> flipped(pixels.size());
        // OpenGL rows start at the bottom and PNG rows at the top: row y goes to row 1079 - y.
        for (int y = 0; y < 1080; ++y) { std::copy_n(pixels.begin() + y * 1920 * 4, 1920 * 4, flipped.begin() + (1079 - y) * 1920 * 4); }
        // Writes the flipped pixels as an 8-bit RGBA PNG of 1920 x 1080.
        lodepng::encode(argv[2], flipped, 1920, 1080);
        std::cout << "Screenshot: " << argv[2] << "\n";
    }
    return 0;
}
