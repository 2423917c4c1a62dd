// Draw2D: an even-odd fill of a 10^5-vertex closed path plus its hairline into a 1920 x 1080
// target with 4x MSAA. "reuse" renders a list whose version did not change (no upload);
// "upload" bumps the version before every render. The uploads counter shows the difference.
#include "renderer/draw_2d.h"
#include "renderer/rgba_texture.h"
#include "tests/support/gui/gl_window.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

namespace {

constexpr int W = 1920, H = 1080;
constexpr unsigned N = 100'000;

/// A wavy closed curve around the centre of the framebuffer, with its fan and its outline.
/// The fan starts at the path's first vertex, as the tessellator builds it, or (centre_fan)
/// at an extra vertex in the middle of the shape.
void build_list(renderer::DrawList& list, bool centre_fan = false)
{
    list.clear_all();
    for (unsigned i = 0; i < N; i++)
    {
        const double a = 2 * std::numbers::pi * i / N;
        const double r = 400 + 120 * std::sin(37 * a);
        list.vertices.push_back({static_cast<float>(960 + r * std::cos(a)), static_cast<float>(540 + r * std::sin(a)), 0.f});
    }
    if (centre_fan) { list.vertices.push_back({960.f, 540.f, 0.f}); }
    for (unsigned i = 0; i < N; i++)
    {
        list.indices.push_back(centre_fan ? N : 0);
        list.indices.push_back(i);
        list.indices.push_back((i + 1) % N);
    }
    const std::size_t fan_end = list.indices.size();
    for (unsigned i = 0; i < N; i++)
    {
        list.indices.push_back(i);
        list.indices.push_back((i + 1) % N);
    }
    for (const auto& c : {std::array<float, 3>{440, 20, 0}, {440, 1060, 0}, {1480, 20, 0}, {1480, 1060, 0}})
    {
        list.evenodd_quads.push_back(c);
    }
    renderer::DrawList::DrawCall fill;
    fill.cmd = renderer::DrawCmd::Triangles_EvenOdd;
    fill.index_range = {0, fan_end};
    fill.color = {0.2f, 0.4f, 0.8f, 1.f};
    fill.screen_box = {439, 1481, 19, 1061};
    renderer::DrawList::DrawCall line;
    line.cmd = renderer::DrawCmd::Lines;
    line.index_range = {fan_end, list.indices.size()};
    line.color = {0.f, 0.f, 0.f, 1.f};
    list.draw_calls = {fill, line};
}

void render_loop(benchmark::State& state, bool bump_version)
{
    if (!test::ensure_gl_context())
    {
        state.SkipWithError("no OpenGL context (run under xvfb-run)");
        return;
    }
    renderer::RGBATexture target({W, H, 4, 1, 0}, nullptr);
    renderer::Draw2D draw({0, target.get_framebuffer_id(), static_cast<int>(target.msaa_samples())}, nullptr);
    draw.update_framebuffer_size(W, H);
    build_list(draw.draw_list());
    shapes::BoundingBox2d<float> view;
    view.add(0.f, 0.f).add(static_cast<float>(W), static_cast<float>(H));
    const auto canvas = renderer::Canvas<float>::reframe_in_screen_space(view, view, true);
    draw.render(canvas, renderer::CanvasHalf::Whole);
    test::gl_finish();
    const unsigned uploads_before = draw.upload_count();
    for (auto _ : state)
    {
        if (bump_version) { draw.draw_list().version++; }
        draw.clear_framebuffer({1.f, 1.f, 1.f, 1.f});
        draw.render(canvas, renderer::CanvasHalf::Whole);
        test::gl_finish();
    }
    state.counters["uploads_per_render"] =
        static_cast<double>(draw.upload_count() - uploads_before) / static_cast<double>(state.iterations());
}

void BM_EvenOddFill100kReuse(benchmark::State& state) { render_loop(state, false); }
void BM_EvenOddFill100kUpload(benchmark::State& state) { render_loop(state, true); }

BENCHMARK(BM_EvenOddFill100kReuse)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EvenOddFill100kUpload)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

namespace {
/// Where the time goes: one call at a time. Arguments: mask samples (0 or 4), the call (0 the
/// even-odd fill, 1 the hairline), the fan's apex (0 the path's first vertex, 1 the centre).
void BM_SingleCall(benchmark::State& state)
{
    const int samples = static_cast<int>(state.range(0));
    const int which = static_cast<int>(state.range(1));
    if (!test::ensure_gl_context()) { return; }
    renderer::RGBATexture target({W, H, static_cast<unsigned>(samples), 1, 0}, nullptr);
    renderer::Draw2D draw({0, target.get_framebuffer_id(), samples}, nullptr);
    draw.update_framebuffer_size(W, H);
    build_list(draw.draw_list(), state.range(2) != 0);
    auto calls = draw.draw_list().draw_calls;
    draw.draw_list().draw_calls = {calls[static_cast<std::size_t>(which)]};
    shapes::BoundingBox2d<float> view;
    view.add(0.f, 0.f).add(static_cast<float>(W), static_cast<float>(H));
    const auto canvas = renderer::Canvas<float>::reframe_in_screen_space(view, view, true);
    for (auto _ : state)
    {
        draw.render(canvas, renderer::CanvasHalf::Whole);
        test::gl_finish();
    }
}
BENCHMARK(BM_SingleCall)
    ->Args({0, 0, 0})
    ->Args({4, 0, 0})
    ->Args({0, 1, 0})
    ->Args({4, 1, 0})
    ->Args({0, 0, 1})
    ->Args({4, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
}  // namespace
