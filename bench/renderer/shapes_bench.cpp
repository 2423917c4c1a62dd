// ShapeRenderer at 1920 x 1080 with 4x MSAA: a render that rebuilds the tessellation (Bézier
// sampling, thick contours, upload) against one that reuses it, at three zoom levels.
//
// Data sets: 0 a generated set of 10^4 Bézier segments (100 closed wavy rings of 100 segments);
// 1 the traced lineart.png of `pelmora-bench-tool images DIR` at precision 100, read from the
// folder named by the environment variable PELMORA_BENCH_IMAGES (skipped when it is not set).
// 2 no shapes at all: the fixed cost of a frame (clearing the multisampled target).
// Styles: 0 hairline outlines; 1 filled with outline (even-odd fills through the mask).
#include "renderer/graphics_hub.h"
#include "renderer/rgba_texture.h"
#include "renderer/shape_renderer.h"
#include "tests/support/gui/gl_window.h"
#include "tools/trace/trace.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <optional>

namespace {

constexpr int W = 1920, H = 1080;
using V = shapes::Vect2d<double>;
using Paths = renderer::GraphicsHub::BezierPaths;

/// 100 closed rings of 100 segments on a 10 x 10 grid over a 1920 x 1080 world.
Paths generated_set()
{
    Paths paths;
    for (int gy = 0; gy < 10; gy++)
    {
        for (int gx = 0; gx < 10; gx++)
        {
            const double cx = 96 + 192 * gx, cy = 54 + 108 * gy;
            shapes::CubicBezierPath<V> ring;
            ring.closed = true;
            constexpr int n = 100;
            const auto point = [&](double t) {
                const double a = 2 * std::numbers::pi * t / n;
                const double r = 40 + 8 * std::sin(7 * a);
                return V(cx + r * std::cos(a), cy + r * std::sin(a));
            };
            for (int k = 0; k < n; k++)
            {
                const V p0 = point(k), p3 = point(k + 1);
                const V d = (point(k + 1) - point(k - 1)) * (1.0 / 6.0);
                const V e = (point(k + 2) - point(k)) * (1.0 / 6.0);
                ring.control_points.push_back(p0);
                ring.control_points.push_back(p0 + d);
                ring.control_points.push_back(p3 - e);
            }
            paths.push_back(std::move(ring));
        }
    }
    return paths;
}

/// The traced line art (precision 100), or nothing when the images folder is not given.
std::optional<std::pair<Paths, shapes::BoundingBox2d<double>>> traced_lineart()
{
    const char* dir = std::getenv("PELMORA_BENCH_IMAGES");
    if (!dir) { return std::nullopt; }
    Vectorization v({});
    trace::Options options;
    options.precision = 100;
    const auto result = trace::trace_file(v, std::string(dir) + "/lineart.png", options);
    const auto* paths = result.ok ? v.cubic_bezier_paths(CurvesSelection::All) : nullptr;
    if (!paths) { return std::nullopt; }
    shapes::BoundingBox2d<double> box;
    for (const auto& p : paths->elements) { box.add(shapes::bounding_box<double>(p.control_points)); }
    return std::make_pair(*paths, box);
}

struct Scene
{
    Paths paths;
    shapes::BoundingBox2d<double> box;
    std::size_t segments = 0;
};

const Scene* scene(int data_set)
{
    static std::optional<Scene> generated, lineart, empty;
    static bool lineart_tried = false;
    if (data_set == 2)
    {
        if (!empty)
        {
            empty = Scene{};
            empty->box.add(0.0, 0.0).add(double(W), double(H));
        }
        return &*empty;
    }
    if (data_set == 0)
    {
        if (!generated)
        {
            Scene s;
            s.paths = generated_set();
            s.box.add(0.0, 0.0).add(double(W), double(H));
            generated = std::move(s);
        }
        return &*generated;
    }
    if (!lineart_tried)
    {
        lineart_tried = true;
        if (auto traced = traced_lineart()) { lineart = Scene{std::move(traced->first), traced->second, 0}; }
    }
    return lineart ? &*lineart : nullptr;
}

/// Arguments: data set, zoom (1, 4 or 16: the view is the scene's box shrunk about its centre),
/// style, rebuild (1) or reuse (0).
void BM_ShapeRender(benchmark::State& state)
{
    if (!test::ensure_gl_context())
    {
        state.SkipWithError("no OpenGL context (run under xvfb-run)");
        return;
    }
    const Scene* s = scene(static_cast<int>(state.range(0)));
    if (!s)
    {
        state.SkipWithError("set PELMORA_BENCH_IMAGES to the folder of pelmora-bench-tool images");
        return;
    }
    const double zoom = static_cast<double>(state.range(1));
    const bool filled = state.range(2) != 0;
    const bool rebuild = state.range(3) != 0;

    renderer::RGBATexture target({W, H, 4, 1, 0}, nullptr);
    renderer::DrawOptions options;
    options.show_points = false;
    renderer::apply_path_style(options, filled ? renderer::PathStyle::FilledWithOutline : renderer::PathStyle::OutlineOnly);
    renderer::ShapeRenderer viewport(0, target.get_framebuffer_id(), {static_cast<int>(target.msaa_samples()), 1.5}, options, nullptr,
                                     "viewport", nullptr);
    viewport.background_set_type(renderer::BackgroundType::Clear);
    viewport.background_uniform_color({1.f, 1.f, 1.f, 1.f});
    viewport.draw_commands_add(renderer::standard_draw_command(), 1);
    viewport.update_framebuffer_size(W, H);
    renderer::GraphicsHub hub;
    const unsigned asset = hub.add_geometric_asset();
    hub.update_geometry(asset, s->paths);
    auto [cmd, version] = viewport.draw_commands_get(0);
    hub.populate_shapes(asset, *cmd, version);

    const auto c = s->box.center();
    const double hw = s->box.width() / (2 * zoom), hh = s->box.height() / (2 * zoom);
    shapes::BoundingBox2d<double> view;
    view.add(c.x - hw, c.y - hh).add(c.x + hw, c.y + hh);
    shapes::BoundingBox2d<double> screen;
    screen.add(0.0, 0.0).add(double(W), double(H));
    const auto canvas = renderer::Canvas<double>::reframe_in_screen_space(view, screen, true);

    viewport.render(canvas, renderer::RenderLayers::All);
    test::gl_finish();
    for (auto _ : state)
    {
        if (rebuild) { ++*version; }
        viewport.render(canvas, renderer::RenderLayers::All);
        test::gl_finish();
    }
    const auto stats = viewport.render_stats();
    std::size_t segments = 0;
    for (const auto& p : s->paths.elements) { segments += p.control_points.size() / 3; }
    state.counters["segments"] = static_cast<double>(segments);
    state.counters["samples"] = static_cast<double>(stats.nb_cbp_samples);
}

void zoom_table(benchmark::internal::Benchmark* b)
{
    b->Args({2, 1, 0, 0});
    for (int data : {0, 1})
    {
        for (int style : {0, 1})
        {
            for (int zoom : {1, 4, 16})
            {
                for (int rebuild : {1, 0}) { b->Args({data, zoom, style, rebuild}); }
            }
        }
    }
}

BENCHMARK(BM_ShapeRender)->Apply(zoom_table)->ArgNames({"data", "zoom", "filled", "rebuild"})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
