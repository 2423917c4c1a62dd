// CurveFitting on sampled clouds of about 10^4 and 10^5 points: a grid of cells, each holding
// a ring with a dot in its hole (three nested boundaries per cell), rasterised as the
// segmentation field the pipeline produces and sampled by the pipeline's boundary sampler.
//
//   BM_CurveFittingConstruction  mesh, crust, domains and haircut (the constructor)
//   BM_CurveFittingFit           control points and Bézier fitting (one fit)

#include "geometry/geom/curve_fitting.h"
#include "vectorization/point_cloud.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace {

using V = shapes::Vect2d<double>;
using Bundle = bitmap::ImageBundle<double, bitmap::Component>;

struct Scene
{
    std::unique_ptr<Bundle> bundle;
    shapes::PointCloud<V> cloud;
    double resolution_length = 1.0;
};

/// A square grid of `cells` x `cells` cells of 60 pixels.
const Scene& scene(int cells)
{
    static std::map<int, Scene> scenes;
    auto [it, inserted] = scenes.try_emplace(cells);
    Scene& s = it->second;
    if (!inserted) { return s; }
    const unsigned size = static_cast<unsigned>(cells * 60 + 20);
    bitmap::Component plane(size, size, 1.0f);
    for (unsigned y = 0; y < size; y++) {
        for (unsigned x = 0; x < size; x++) {
            const double cx = 10 + 60 * std::floor((x - 10.0) / 60) + 30;
            const double cy = 10 + 60 * std::floor((y - 10.0) / 60) + 30;
            const double r = std::hypot(x - cx, y - cy);
            // Ring between radii 12 and 25, and a dot of radius 5: negative inside.
            const double f = std::min(std::max(r - 25, 12 - r), r - 5);
            plane.pixel(x, y) = static_cast<float>(std::clamp(0.5 + f / 3.0, 0.0, 1.0));
        }
    }
    shapes::ImageCoordinates<double, unsigned> coords;
    coords.size = {double(size), double(size)};
    s.bundle = std::make_unique<Bundle>(std::move(plane), coords, nullptr);
    s.cloud = geom::point_cloud_from_image_boundary_sobel_variant<double>(*s.bundle, geom::BoundaryPointCloudParams{});
    // The pipeline's resolution length: 0.004 x the image diagonal, within 1 .. 100.
    s.resolution_length = std::clamp(0.004 * std::hypot(double(size), double(size)), 1.0, 100.0);
    return s;
}

// 6 x 6 cells give about 1.1 10^4 points, 18 x 18 about 10^5.
constexpr int small_grid = 6;
constexpr int large_grid = 18;

void BM_CurveFittingConstruction(benchmark::State& state)
{
    const Scene& s = scene(static_cast<int>(state.range(0)));
    const auto algos = geom::get_geometry_algos_for_curve_fitting(nullptr);
    for (auto _ : state) {
        geom::CurveFitting<double> cf(s.cloud, algos, s.bundle.get(), {}, nullptr);
        benchmark::DoNotOptimize(cf.mesh_crust_and_domains().domains.data());
    }
    state.counters["points"] = static_cast<double>(s.cloud.points.size());
    state.SetComplexityN(static_cast<benchmark::IterationCount>(s.cloud.points.size()));
}

void BM_CurveFittingFit(benchmark::State& state)
{
    const Scene& s = scene(static_cast<int>(state.range(0)));
    const auto algos = geom::get_geometry_algos_for_curve_fitting(nullptr);
    geom::CurveFitting<double> cf(s.cloud, algos, s.bundle.get(), {}, nullptr);
    geom::CurveFittingParameters<double> params;
    params.resolution_length = s.resolution_length;
    std::size_t paths = 0;
    for (auto _ : state) {
        auto result = cf.fit(params, nullptr, nullptr);
        paths = result.size();
        benchmark::DoNotOptimize(result.elements.data());
    }
    state.counters["points"] = static_cast<double>(s.cloud.points.size());
    state.counters["paths"] = static_cast<double>(paths);
    state.SetComplexityN(static_cast<benchmark::IterationCount>(s.cloud.points.size()));
}

}  // namespace

BENCHMARK(BM_CurveFittingConstruction)->Arg(small_grid)->Arg(large_grid)->Unit(benchmark::kMillisecond)->Complexity();
// The fit runs on several threads: wall time, not the main thread's CPU time.
BENCHMARK(BM_CurveFittingFit)->Arg(small_grid)->Arg(large_grid)->Unit(benchmark::kMillisecond)->UseRealTime()->Complexity();
