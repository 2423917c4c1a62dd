// Speed of the conversions and filters on a 4000x3000 image (upscale_2x on 2000x1500), with
// plain copies of the same planes as the reference: CopyPlanes/k allocates k fresh 4000x3000
// planes and copies a plane into each. The reference of a filter is the copy of as many planes
// as it reads and writes together (RGBA image to three planes: 1 + 3 = 4 plane-sized buffers,
// so CopyPlanes/2 to /4; a 1-in 1-out filter: CopyPlanes/1 to /2). Each filter should stay
// within 3x of its reference.
#include "bitmap/filters.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

using namespace bitmap;

constexpr std::uint32_t W = 4000;
constexpr std::uint32_t H = 3000;

Image<ColorPixel> make_image(std::uint32_t w, std::uint32_t h)
{
    Image<ColorPixel> img(w, h);
    std::mt19937 gen(42);
    for (ColorPixel& p : img)
    {
        const auto v = gen();
        p = ColorPixel{std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), 255};
    }
    return img;
}

const Image<ColorPixel>& image() { static const Image<ColorPixel> img = make_image(W, H); return img; }
const RGBComponents& planes() { static const RGBComponents rgb = conversion().to_rgb_components(image()); return rgb; }
const Component& gray() { static const Component g = conversion().to_grayscale(planes(), ToGrayscalePolicy::Avg); return g; }
const Component& half_gray()
{
    static const Component g = filter().half_resize(gray(), ResizePolicy::NN);
    return g;
}

void set_bytes(benchmark::State& state, double planes_in, double planes_out, std::uint32_t w = W, std::uint32_t h = H)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (planes_in + planes_out) * w * h * sizeof(float)));
}

void CopyPlanes(benchmark::State& state)
{
    const auto k = static_cast<unsigned>(state.range(0));
    const Component& src = gray();
    for (auto _ : state)
    {
        std::vector<Component> out;
        for (unsigned i = 0; i < k; i++)
        {
            out.emplace_back(src.width(), src.height());
            std::memcpy(out.back().row_unchecked(0), src.row_unchecked(0), std::size_t{src.stride()} * src.height() * sizeof(float));
        }
        benchmark::DoNotOptimize(out.back().row_unchecked(0));
    }
    set_bytes(state, k, k);
}
BENCHMARK(CopyPlanes)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

// The reference of upscale_2x: copies of its input (2000x1500) and output (4000x3000) planes.
void CopyUpscalePlanes(benchmark::State& state)
{
    const Component& small = half_gray();
    const Component& large = gray();
    for (auto _ : state)
    {
        Component a(small.width(), small.height());
        std::memcpy(a.row_unchecked(0), small.row_unchecked(0), std::size_t{small.stride()} * small.height() * sizeof(float));
        Component b(large.width(), large.height());
        std::memcpy(b.row_unchecked(0), large.row_unchecked(0), std::size_t{large.stride()} * large.height() * sizeof(float));
        benchmark::DoNotOptimize(a.row_unchecked(0));
        benchmark::DoNotOptimize(b.row_unchecked(0));
    }
    set_bytes(state, 1.25, 1.25);
}
BENCHMARK(CopyUpscalePlanes)->Unit(benchmark::kMillisecond);

void RgbaToRgbComponents(benchmark::State& state)
{
    for (auto _ : state) { benchmark::DoNotOptimize(conversion().to_rgb_components(image())); }
    set_bytes(state, 1, 3);
}
BENCHMARK(RgbaToRgbComponents)->Unit(benchmark::kMillisecond);

void ToGrayscaleAvg(benchmark::State& state)
{
    for (auto _ : state) { benchmark::DoNotOptimize(conversion().to_grayscale(planes(), ToGrayscalePolicy::Avg)); }
    set_bytes(state, 3, 1);
}
BENCHMARK(ToGrayscaleAvg)->Unit(benchmark::kMillisecond);

void BorderAvg(benchmark::State& state)
{
    for (auto _ : state) { benchmark::DoNotOptimize(filter().border_avg(gray())); }
}
BENCHMARK(BorderAvg)->Unit(benchmark::kMillisecond);

void Norm2Distance(benchmark::State& state)
{
    for (auto _ : state) { benchmark::DoNotOptimize(filter().norm2_distance(planes(), {0.2f, 0.4f, 0.6f, 1.f})); }
    set_bytes(state, 3, 1);
}
BENCHMARK(Norm2Distance)->Unit(benchmark::kMillisecond);

void AddMargin(benchmark::State& state)
{
    for (auto _ : state) { benchmark::DoNotOptimize(filter().add_margin(gray(), 4, 1.f)); }
    set_bytes(state, 1, 1);
}
BENCHMARK(AddMargin)->Unit(benchmark::kMillisecond);

void LinearBlur5x5(benchmark::State& state)
{
    for (auto _ : state) { benchmark::DoNotOptimize(filter().linear_blur_5x5(gray())); }
    set_bytes(state, 1, 1);
}
BENCHMARK(LinearBlur5x5)->Unit(benchmark::kMillisecond);

void SobelIntermediates(benchmark::State& state)
{
    for (auto _ : state) { benchmark::DoNotOptimize(filter().sobel_intermediates(gray())); }
    set_bytes(state, 1, 2);
}
BENCHMARK(SobelIntermediates)->Unit(benchmark::kMillisecond);

void Upscale2x(benchmark::State& state)
{
    for (auto _ : state) { benchmark::DoNotOptimize(filter().upscale_2x(half_gray())); }
    set_bytes(state, 0.25, 1);
}
BENCHMARK(Upscale2x)->Unit(benchmark::kMillisecond);

}  // namespace
