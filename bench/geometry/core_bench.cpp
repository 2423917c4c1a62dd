// Triangulation, dual mesh construction (with and without the vertex fans), and the whole
// crust-and-skeleton step, on 10^4 to 10^6 points. Compare BM_CrustAndSkeleton with
// BM_TriangulateRings at the same size: both run on the same point set (many groups of
// concentric circles), the first including the second. The triangulations run with both
// point-cloud methods (divide and conquer, CGAL), also on pixel boundary samples, where
// collinear and cocircular points are the rule.

#include "geometry/crust/crust.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <numbers>
#include <random>
#include <vector>

namespace {

using V = shapes::Vect2d<double>;
using Mesh = shapes::DelaunayDualMesh2d<double, unsigned>;

const std::vector<V>& random_points(std::size_t n)
{
    static std::map<std::size_t, std::vector<V>> cache;
    auto& pts = cache[n];
    if (pts.empty()) {
        std::mt19937 rng(42);
        std::uniform_real_distribution<double> u(0.0, 1000.0);
        pts.resize(n);
        for (auto& p : pts) { p = {u(rng), u(rng)}; }
    }
    return pts;
}

// Groups of five concentric circles (radii 0.2 .. 1.0) on a grid of cells of side 2.5, sampled
// evenly with about n points in all, plus four far corners. A point's colour is the parity of
// the number of circles of its cell around it: rings of alternating colours.
constexpr double cell = 2.5;
constexpr double radii[] = {0.2, 0.4, 0.6, 0.8, 1.0};

struct Rings
{
    std::size_t grid;
    std::vector<V> points;
};

const Rings& rings(std::size_t n)
{
    static std::map<std::size_t, Rings> cache;
    Rings& r = cache[n];
    if (!r.points.empty()) { return r; }
    const double group_length = 2 * std::numbers::pi * 3.0;  // sum of the circumferences
    r.grid = static_cast<std::size_t>(std::max(1.0, std::round(std::sqrt(static_cast<double>(n) / 900.0))));
    const double spacing = static_cast<double>(r.grid * r.grid) * group_length / static_cast<double>(n);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> phase(0.0, 2 * std::numbers::pi);
    for (std::size_t gy = 0; gy < r.grid; gy++) {
        for (std::size_t gx = 0; gx < r.grid; gx++) {
            const V centre((static_cast<double>(gx) + 0.5) * cell, (static_cast<double>(gy) + 0.5) * cell);
            for (const double radius : radii) {
                const auto count = static_cast<std::size_t>(2 * std::numbers::pi * radius / spacing);
                const double start = phase(rng);
                for (std::size_t k = 0; k < count; k++) {
                    const double t = start + 2 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(count);
                    r.points.push_back(centre + V(std::cos(t), std::sin(t)) * radius);
                }
            }
        }
    }
    const double side = cell * static_cast<double>(r.grid);
    for (const V corner : {V(-side, -side), V(2 * side, -side), V(2 * side, 2 * side), V(-side, 2 * side)}) { r.points.push_back(corner); }
    return r;
}

unsigned char ring_color(const V& p, std::size_t grid)
{
    const double gx = std::floor(p.x / cell);
    const double gy = std::floor(p.y / cell);
    if (gx < 0 || gy < 0 || gx >= static_cast<double>(grid) || gy >= static_cast<double>(grid)) { return 0; }
    const double d = (p - V((gx + 0.5) * cell, (gy + 0.5) * cell)).norm();
    unsigned inside = 0;
    for (const double radius : radii) { inside += d < radius ? 1 : 0; }
    return static_cast<unsigned char>(inside % 2);
}

// Corners and edge midpoints of the pixel boundaries of digitised discs (radii 3 to 30 pixels)
// tiled over a grid, about n points in all: the kind of samples a traced bitmap gives.
const std::vector<V>& pixel_boundary_points(std::size_t n)
{
    static std::map<std::size_t, std::vector<V>> cache;
    auto& pts = cache[n];
    int tile = 0;
    while (pts.size() < n) {
        const int radius = 3 + (tile * 7) % 28;
        const double ox = 64.0 * (tile % 64), oy = 64.0 * (tile / 64);
        const auto in = [radius](int x, int y) { return x * x + y * y <= radius * radius; };
        for (int y = -radius - 1; y <= radius; y++) {
            for (int x = -radius - 1; x <= radius; x++) {
                if (in(x, y) != in(x + 1, y)) { pts.push_back({ox + x + 1, oy + y}), pts.push_back({ox + x + 1, oy + y + 0.5}); }
                if (in(x, y) != in(x, y + 1)) { pts.push_back({ox + x, oy + y + 1}), pts.push_back({ox + x + 0.5, oy + y + 1}); }
            }
        }
        tile++;
    }
    return pts;
}

template <delaunay::PointCloudMethod method>
shapes::Triangles<V, unsigned> triangulate(const std::vector<V>& pts)
{
    delaunay::CgalDelaunayImpl<double, unsigned> dt(nullptr, method);
    dt.add_steiner({pts});
    return dt.triangulate(delaunay::TriangulationPolicy::PointCloud);
}

shapes::Triangles<V, unsigned> triangulate(const std::vector<V>& pts)
{
    return triangulate<delaunay::PointCloudMethod::DivideAndConquer>(pts);
}

template <delaunay::PointCloudMethod method>
void BM_TriangulateRandom(benchmark::State& state)
{
    const auto& pts = random_points(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) { benchmark::DoNotOptimize(triangulate<method>(pts)); }
    state.SetComplexityN(state.range(0));
}

template <delaunay::PointCloudMethod method>
void BM_TriangulatePixelBoundary(benchmark::State& state)
{
    const auto& pts = pixel_boundary_points(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) { benchmark::DoNotOptimize(triangulate<method>(pts)); }
    state.counters["points"] = static_cast<double>(pts.size());
}

// The dual mesh with its whole manifold, or without the vertex fans (as the crust builds it).
template <graphs::VertexFans fans>
void BM_DualMeshRandom(benchmark::State& state)
{
    const auto tris = triangulate(random_points(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) { benchmark::DoNotOptimize(Mesh(shapes::Triangles<V, unsigned>(tris), fans)); }
    state.SetComplexityN(state.range(0));
}

template <delaunay::PointCloudMethod method>
void BM_TriangulateRings(benchmark::State& state)
{
    const auto& r = rings(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) { benchmark::DoNotOptimize(triangulate<method>(r.points)); }
    state.counters["points"] = static_cast<double>(r.points.size());
}

void BM_CrustAndSkeleton(benchmark::State& state)
{
    const auto& r = rings(static_cast<std::size_t>(state.range(0)));
    auto dt = delaunay::get_hardcoded_ref_impl<double, unsigned>(nullptr);
    auto algo = crust::get_hardcoded_impl<double>(1, nullptr);
    const std::size_t grid = r.grid;
    algo->setup(dt.get(), [grid](Mesh& mesh) -> unsigned char {
        for (auto& fd : mesh.face_data) { fd.color = fd.is_degenerate ? 0 : ring_color(fd.circumcenter, grid); }
        return 0;
    });
    std::size_t curves = 0;
    for (auto _ : state) {
        const auto out = algo->run({r.points}, nullptr);
        curves = out.curves.size();
        benchmark::DoNotOptimize(out);
    }
    state.counters["points"] = static_cast<double>(r.points.size());
    state.counters["curves"] = static_cast<double>(curves);
}

#define SIZES Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)
using delaunay::PointCloudMethod;
BENCHMARK_TEMPLATE(BM_TriangulateRandom, PointCloudMethod::DivideAndConquer)->SIZES;
BENCHMARK_TEMPLATE(BM_TriangulateRandom, PointCloudMethod::Cgal)->SIZES;
BENCHMARK_TEMPLATE(BM_TriangulatePixelBoundary, PointCloudMethod::DivideAndConquer)->SIZES;
BENCHMARK_TEMPLATE(BM_TriangulatePixelBoundary, PointCloudMethod::Cgal)->SIZES;
BENCHMARK_TEMPLATE(BM_DualMeshRandom, graphs::VertexFans::Build)->SIZES;
BENCHMARK_TEMPLATE(BM_DualMeshRandom, graphs::VertexFans::Skip)->SIZES;
BENCHMARK_TEMPLATE(BM_TriangulateRings, PointCloudMethod::DivideAndConquer)->SIZES;
BENCHMARK_TEMPLATE(BM_TriangulateRings, PointCloudMethod::Cgal)->SIZES;
BENCHMARK(BM_CrustAndSkeleton)->SIZES;

}  // namespace
