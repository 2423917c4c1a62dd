// Stage costs of the vectorization pipeline on a synthetic line-art image.
#include "bitmap/filters.h"
#include "vectorization/point_cloud.h"
#include "vectorization/source_preparation.h"
#include "vectorization/vectorization.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using ColorBundle = Vectorization::ColorImageBundle;

/// An n x n white image crossed by dark rings and bars, about the boundary density of line art.
ColorBundle line_art(std::uint32_t n)
{
    bitmap::Image<bitmap::ColorPixel> img(n, n);
    for (std::uint32_t y = 0; y < n; y++) {
        for (std::uint32_t x = 0; x < n; x++) {
            // The subtraction is done in double, so columns left of the centre give negative
            // offsets instead of wrapping as unsigned values.
            const double r = std::hypot(x - n / 2.0, y - n / 2.0);
            // A pixel is ink when it lies on a ring 5 pixels wide every 37 pixels of radius, on a
            // bar 4 columns wide every 97, or on a diagonal stripe where (x + 2y) mod 151 is below
            // 3.
            const bool ink = std::fmod(r, 37.0) < 5.0 || (x % 97) < 4 || ((x + 2 * y) % 151) < 3;
            const std::uint8_t v = ink ? 0 : 255;
            img(x, y) = {v, v, v, 255};
        }
    }
    // The alpha is 255 everywhere, which matches the opaque flag set below.
    ColorBundle b(std::move(img), {}, nullptr);
    b.coordinates.size = {double(n), double(n)};
    b.opaque = true;
    return b;
}

void BM_ColorDistance(benchmark::State& state)
{
    // The image and its RGB planes are built before the timed loop, so only the distance
    // extraction is measured.
    const auto rgb = bitmap::bundle_to_rgb_components(line_art(static_cast<std::uint32_t>(state.range(0))));
    for (auto _ : state) { benchmark::DoNotOptimize(bitmap::extract_color_distance(rgb, {0.f, 0.f, 0.f, 1.f})); }
}
BENCHMARK(BM_ColorDistance)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);

void BM_Segmentation(benchmark::State& state)
{
    const auto rgb = bitmap::bundle_to_rgb_components(line_art(static_cast<std::uint32_t>(state.range(0))));
    const auto dist = bitmap::extract_color_distance(rgb, {0.f, 0.f, 0.f, 1.f});
    // The distance field is computed once outside the loop, so only the Sobel stage is timed.
    for (auto _ : state) { benchmark::DoNotOptimize(geom::sobel_preprocessing(dist, {})); }
}
BENCHMARK(BM_Segmentation)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);

void BM_PointCloud(benchmark::State& state)
{
    const auto rgb = bitmap::bundle_to_rgb_components(line_art(static_cast<std::uint32_t>(state.range(0))));
    const auto field = geom::sobel_preprocessing(bitmap::extract_color_distance(rgb, {0.f, 0.f, 0.f, 1.f}), {});
    // Holds the count from the last iteration and is reported as a counter once the loop ends.
    std::size_t points = 0;
    for (auto _ : state) {
        const auto cloud = geom::point_cloud_from_image_boundary_sobel_variant(field, {});
        points = cloud.points.size();
        benchmark::DoNotOptimize(points);
    }
    state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_PointCloud)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);

/// Every stage through the Vectorization object, as pelmora-trace runs them.
void BM_WholePipeline(benchmark::State& state)
{
    const auto n = static_cast<std::uint32_t>(state.range(0));
    // One object serves every iteration. line_art runs inside the loop, so image generation is
    // part of the measured time.
    Vectorization v({});
    for (auto _ : state) {
        v.load_image(line_art(n));
        v.set_source(Vectorization::SourceSelection::Original);
        v.set_curve_fitting_resolution_ratio(1.0);
        // Each stage is started and then waited on, until do_next_stage reports there are no more
        // stages.
        while (!v.do_next_stage()) { v.wait_for_worker(); }
        benchmark::DoNotOptimize(v.get_info(CurvesSelection::All));
    }
    // Reads the path count left by the last iteration.
    state.counters["paths"] = v.get_info(CurvesSelection::All).paths;
}
// The iteration count is fixed at three rather than chosen by the library.
BENCHMARK(BM_WholePipeline)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
