// The baseline filters over float planes.
//
// [SECTION] Row helpers and the three-tap separable passes
// [SECTION] Gradients and blurs
// [SECTION] Resizing, margins and crops
// [SECTION] Distances
// [SECTION] 2x upscaling
// [SECTION] Alpha
//
// Vertical passes and point-wise operations run over whole rows up to row_extent() (the stride
// for any component that was not cropped in place): the stride is a multiple of 8 and the rows
// are aligned, so the compiler turns these loops into plain vector loops. The padding floats
// they touch may hold anything; no result depends on them. The filters on the pipeline's path
// run in row bands on separate threads for large planes (bitmap/row_bands.h).

#include "bitmap/filters.h"
#include "bitmap/row_bands.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace bitmap {

namespace {

// [SECTION] Row helpers and the three-tap separable passes

using OOF = Component::OutOfFrameBehavior;

std::uint32_t checked_size(std::uint64_t size)
{
    if (size > std::numeric_limits<std::uint32_t>::max()) { throw std::length_error("Component size too large"); }
    return static_cast<std::uint32_t>(size);
}

/// Floats that can be processed on every row of all the planes at once.
template <typename... Cs>
std::uint32_t common_extent(const Cs&... cs)
{
    return std::min({cs.row_extent()...});
}

struct Kernel3
{
    float k0, k1, k2;  ///< weights of in[x - 1], in[x], in[x + 1]
    float edge;        ///< factor applied to the two edge columns (rows)
};

/// out[x] = k0 in[x-1] + k1 in[x] + k2 in[x+1] inside each row; the edge columns are in x edge.
void horizontal_pass(const Component& in, Component& out, const Kernel3& k) noexcept
{
    const std::uint32_t w = in.width();
    if (w == 0) { return; }
    for (std::uint32_t y = 0; y < in.height(); y++)
    {
        const float* s = in.row_unchecked(y);
        float* d = out.row_unchecked(y);
        for (std::uint32_t x = 1; x + 1 < w; x++) { d[x] = k.k0 * s[x - 1] + k.k1 * s[x] + k.k2 * s[x + 1]; }
        d[0] = s[0] * k.edge;
        d[w - 1] = s[w - 1] * k.edge;
    }
}

/// The same along the columns, over whole rows.
void vertical_pass(const Component& in, Component& out, const Kernel3& k) noexcept
{
    const std::uint32_t h = in.height();
    if (h == 0 || in.width() == 0) { return; }
    const std::uint32_t n = common_extent(in, out);
    for (std::uint32_t y = 1; y + 1 < h; y++)
    {
        const float* a = in.row_unchecked(y - 1);
        const float* b = in.row_unchecked(y);
        const float* c = in.row_unchecked(y + 1);
        float* d = out.row_unchecked(y);
        for (std::uint32_t x = 0; x < n; x++) { d[x] = k.k0 * a[x] + k.k1 * b[x] + k.k2 * c[x]; }
    }
    for (const std::uint32_t y : {0u, h - 1})
    {
        const float* s = in.row_unchecked(y);
        float* d = out.row_unchecked(y);
        for (std::uint32_t x = 0; x < n; x++) { d[x] = s[x] * k.edge; }
    }
}

/// Horizontal pass then vertical pass, through one temporary plane.
Component separable(const Component& in, const Kernel3& horizontal, const Kernel3& vertical)
{
    Component tmp(in.width(), in.height());
    horizontal_pass(in, tmp, horizontal);
    Component out(in.width(), in.height());
    vertical_pass(tmp, out, vertical);
    out.cpy_background_level(in);
    return out;
}

constexpr Kernel3 sobel_diff{1.f, 0.f, -1.f, 0.f};
constexpr Kernel3 sobel_smooth{1.f, 2.f, 1.f, 4.f};
constexpr Kernel3 unit_diff{0.5f, 0.f, -0.5f, 0.f};
constexpr Kernel3 unit_smooth{0.25f, 0.5f, 0.25f, 1.f};
constexpr Kernel3 box3{1.f / 3.f, 1.f / 3.f, 1.f / 3.f, 1.f};
constexpr Kernel3 identity3{0.f, 1.f, 0.f, 1.f};

/// Normalised three-tap Gaussian (g(1), g(0), g(1)) / (g(0) + 2 g(1)); the identity for a
/// sigma that is not positive, where the Gaussian degenerates.
Kernel3 gaussian_kernel(float sigma) noexcept
{
    if (!(sigma > 0.f)) { return identity3; }
    const double v = static_cast<double>(sigma) * sigma;
    const auto g = [v](double d) { return std::exp(-d * d / (2. * v)) / std::sqrt(2. * std::numbers::pi * v); };
    const double g0 = g(0.);
    const double g1 = g(1.);
    const double sum = g0 + 2. * g1;
    const auto side = static_cast<float>(g1 / sum);
    return Kernel3{side, static_cast<float>(g0 / sum), side, 1.f};
}

// Five-tap kernel (1, 2, 3, 2, 1) / 9.
constexpr float k5_0 = 0.11111111f;
constexpr float k5_1 = 0.22222222f;
constexpr float k5_2 = 0.33333334f;

class BaselineFilter final : public FilterInterface
{
public:
    bool is_supported() const override { return true; }

    // [SECTION] Gradients and blurs

    Component sobel(const Component& c) const override
    {
        Component gx = separable(c, sobel_diff, sobel_smooth);
        const Component gy = separable(c, sobel_smooth, sobel_diff);
        const std::uint32_t n = common_extent(gx, gy);
        for (std::uint32_t y = 0; y < c.height(); y++)
        {
            float* a = gx.row_unchecked(y);
            const float* b = gy.row_unchecked(y);
            for (std::uint32_t x = 0; x < n; x++) { a[x] = std::sqrt(a[x] * a[x] + b[x] * b[x]) * 0.25f; }
        }
        return gx;
    }

    std::pair<Component, Component> sobel_intermediates(const Component& c) const override
    {
        std::pair<Component, Component> result{separable(c, unit_diff, unit_smooth), separable(c, unit_smooth, unit_diff)};
        result.first.set_background_level(0.f);
        result.second.set_background_level(0.f);
        return result;
    }

    Component avg_3x3(const Component& c) const override { return separable(c, box3, box3); }

    Component gaussian_blur_3x3(const Component& c, float sigma) const override
    {
        const Kernel3 k = gaussian_kernel(sigma);
        return separable(c, k, k);
    }

    Component gaussian_blur_5x5(const Component& c, float sigma) const override { return gaussian_blur_3x3(c, sigma); }

    Component linear_blur_3x3(const Component& c) const override { return separable(c, unit_smooth, unit_smooth); }

    Component linear_blur_5x5(const Component& c) const override
    {
        Component out = bitmap::linear_blur_5x5(c.width(), c.height(), [&c](std::uint32_t y, float*) { return c.row_unchecked(y); });
        out.cpy_background_level(c);
        return out;
    }

    float border_avg(const Component& c) const override
    {
        if (c.empty()) { return c.get_background_level(); }
        // Kahan summation: the border of a large image sums tens of thousands of values.
        float sum = 0.f;
        float compensation = 0.f;
        const auto add = [&](float v) {
            const float y = v - compensation;
            const float t = sum + y;
            compensation = (t - sum) - y;
            sum = t;
        };
        const std::uint32_t w = c.width();
        const std::uint32_t h = c.height();
        for (const std::uint32_t y : {0u, h - 1})
        {
            const float* row = c.row_unchecked(y);
            for (std::uint32_t x = 0; x < w; x++) { add(row[x]); }
        }
        for (std::uint32_t y = 1; y + 1 < h; y++)
        {
            const float* row = c.row_unchecked(y);
            add(row[0]);
            add(row[w - 1]);
        }
        const std::uint64_t count = 2ull * w + (h > 2 ? 2ull * (h - 2) : 0ull);
        return sum / static_cast<float>(count);
    }

    // [SECTION] Resizing, margins and crops

    Component half_resize(const Component& c, ResizePolicy policy) const override
    {
        const std::uint32_t w = c.width() / 2;
        const std::uint32_t h = c.height() / 2;
        Component out(w, h);
        out.cpy_background_level(c);
        for (std::uint32_t y = 0; y < h; y++)
        {
            const float* a = c.row_unchecked(2 * y);
            const float* b = c.row_unchecked(2 * y + 1);
            float* d = out.row_unchecked(y);
            if (policy == ResizePolicy::NN)
            {
                for (std::uint32_t x = 0; x < w; x++) { d[x] = a[2 * x]; }
            }
            else
            {
                for (std::uint32_t x = 0; x < w; x++) { d[x] = (a[2 * x] + a[2 * x + 1] + b[2 * x] + b[2 * x + 1]) * 0.25f; }
            }
        }
        return out;
    }

    Component add_margin(const Component& c, std::uint32_t margin, float value) const override
    {
        const std::uint32_t w = checked_size(c.width() + 2ull * margin);
        const std::uint32_t h = checked_size(c.height() + 2ull * margin);
        Component out(w, h);
        out.set_background_level(value);
        // Row by row: the frame rows are `value`; the others are `value`, then the source row.
        const std::uint32_t n = out.stride();
        for_row_bands(h, w, [&](std::uint32_t first, std::uint32_t end) {
            for (std::uint32_t y = first; y < end; y++)
            {
                float* d = out.row_unchecked(y);
                std::fill(d, d + n, value);
                if (y >= margin && y - margin < c.height()) { std::memcpy(d + margin, c.row_unchecked(y - margin), c.width() * sizeof(float)); }
            }
        });
        return out;
    }

    Component add_margin(const Component& c, std::uint32_t margin, OOF behavior) const override
    {
        const std::uint32_t w = checked_size(c.width() + 2ull * margin);
        const std::uint32_t h = checked_size(c.height() + 2ull * margin);
        Component out(w, h);
        out.cpy_background_level(c);
        const float bg = c.get_background_level();
        const bool nearest = behavior == OOF::Nearest && !c.empty();
        for (std::uint32_t y = 0; y < h; y++)
        {
            float* d = out.row_unchecked(y);
            const std::int64_t sy = static_cast<std::int64_t>(y) - margin;
            const bool row_inside = sy >= 0 && sy < c.height();
            if (!row_inside && !nearest)
            {
                std::fill(d, d + w, bg);
                continue;
            }
            const float* s = c.row_unchecked(static_cast<std::uint32_t>(std::clamp<std::int64_t>(sy, 0, c.height() - 1)));
            std::fill(d, d + margin, nearest ? s[0] : bg);
            std::memcpy(d + margin, s, c.width() * sizeof(float));
            std::fill(d + margin + c.width(), d + w, nearest ? s[c.width() - 1] : bg);
        }
        return out;
    }

    Component crop(const Component& c, std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) const override
    {
        if (c.empty()) { throw std::out_of_range("Filter: Attempt to crop an empty monochrome component"); }
        if (x >= c.width() || y >= c.height())
        {
            std::stringstream out;
            out << "Out of range crop top left corner (" << x << ", " << y << ") on monochrome component with size " << c.width() << "x"
                << c.height();
            throw std::out_of_range(out.str());
        }
        const auto w = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{x} + width, c.width()) - x);
        const auto h = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{y} + height, c.height()) - y);
        Component out(w, h);
        out.cpy_background_level(c);
        for (std::uint32_t row = 0; row < h; row++)
        {
            std::memcpy(out.row_unchecked(row), c.row_unchecked(y + row) + x, w * sizeof(float));
        }
        return out;
    }

    Component resample(const Component& c, std::uint32_t step, UpsamplingPolicy policy) const override
    {
        if (policy != UpsamplingPolicy::Scatter && policy != UpsamplingPolicy::Replicate) { return Component(); }
        if (step == 0 || c.empty())
        {
            Component out(0, 0);
            out.cpy_background_level(c);
            return out;
        }
        const std::uint32_t w = checked_size(std::uint64_t{step} * c.width());
        const std::uint32_t h = checked_size(std::uint64_t{step} * c.height());
        if (policy == UpsamplingPolicy::Scatter)
        {
            Component out(w, h, c.get_background_level());
            for (std::uint32_t y = 0; y < c.height(); y++)
            {
                const float* s = c.row_unchecked(y);
                float* d = out.row_unchecked(y * step);
                for (std::uint32_t x = 0; x < c.width(); x++) { d[x * step] = s[x]; }
            }
            return out;
        }
        Component out(w, h);
        out.cpy_background_level(c);
        for (std::uint32_t y = 0; y < h; y++)
        {
            const float* s = c.row_unchecked(y / step);
            float* d = out.row_unchecked(y);
            for (std::uint32_t x = 0; x < w; x++) { d[x] = s[x / step]; }
        }
        return out;
    }

    // [SECTION] Distances

    Component abs_distance(const Component& c, float level) const override
    {
        Component out(c.width(), c.height());
        out.set_background_level(1.f);
        const std::uint32_t n = common_extent(c, out);
        for_row_bands(c.height(), c.width(), [&](std::uint32_t first, std::uint32_t end) {
            for (std::uint32_t y = first; y < end; y++)
            {
                abs_distance_row(c.row_unchecked(y), out.row_unchecked(y), n, level);
            }
        });
        return out;
    }

    Component norm2_sq_distance(const RGBComponents& rgb, std::array<float, 4> color) const override { return distance_to_color(rgb, color, false); }

    Component norm2_distance(const RGBComponents& rgb, std::array<float, 4> color) const override { return distance_to_color(rgb, color, true); }

    /// The mean squared distance of each pixel to the colour over the three planes, or its square
    /// root; outside the image counts as far (background level 1).
    static Component distance_to_color(const RGBComponents& rgb, std::array<float, 4> color, bool root)
    {
        Component out(rgb.width(), rgb.height());
        out.set_background_level(1.f);
        const std::uint32_t n = common_extent(rgb.red, rgb.green, rgb.blue, out);
        const std::uint32_t stride = out.stride();
        for_row_bands(rgb.height(), rgb.width(), [&](std::uint32_t first, std::uint32_t end) {
            for (std::uint32_t y = first; y < end; y++)
            {
                const float* r = rgb.red.row_unchecked(y);
                const float* g = rgb.green.row_unchecked(y);
                const float* b = rgb.blue.row_unchecked(y);
                color_distance_row(r, g, b, out.row_unchecked(y), n, root ? stride : 0, color);
            }
        });
        return out;
    }

    // [SECTION] 2x upscaling

    Component upscale_2x(const Component& c) const override;

    RGBComponents upscale_2x(const RGBComponents& rgb) const override
    {
        RGBComponents out;
        out.red = upscale_2x(rgb.red);
        out.green = upscale_2x(rgb.green);
        out.blue = upscale_2x(rgb.blue);
        return out;
    }

    RGBAComponents upscale_2x(const RGBAComponents& rgba) const override
    {
        RGBAComponents out;
        out.red = upscale_2x(rgba.red);
        out.green = upscale_2x(rgba.green);
        out.blue = upscale_2x(rgba.blue);
        out.alpha = upscale_2x(rgba.alpha);
        return out;
    }

    // [SECTION] Alpha

    void premultiplied_alpha_to_straight_alpha_in_place(Image<ColorPixel>& image) const override
    {
        for (ColorPixel& p : image)
        {
            // m = a / 255 is 1 for a = 0 and a = 255: the colour stays as it is.
            if (p.a == 0 || p.a == 255) { continue; }
            const float m = static_cast<float>(p.a) / 255.f;
            const auto unmultiply = [m](std::uint8_t c) -> std::uint8_t {
                float v = static_cast<float>(c) / 255.f / m * 255.f;
                v = v < 255.f ? v : 255.f;
                return static_cast<std::uint8_t>(v);
            };
            p.r = unmultiply(p.r);
            p.g = unmultiply(p.g);
            p.b = unmultiply(p.b);
        }
    }

    Image<ColorPixel> premultiplied_alpha_to_straight_alpha(const Image<ColorPixel>& image) const override
    {
        Image<ColorPixel> out = image.copy();
        premultiplied_alpha_to_straight_alpha_in_place(out);
        return out;
    }
};

Component BaselineFilter::upscale_2x(const Component& c) const
{
    if (c.empty()) { return Component(); }
    const std::uint32_t out_w = checked_size(2ull * c.width());
    const std::uint32_t out_h = checked_size(2ull * c.height());
    Component out(out_w, out_h);
    // Source rows t in bands; each band streams its own rows from its first row on.
    for_row_bands(c.height(), out_w, [&](std::uint32_t first, std::uint32_t end) {
        Upscale2xRows rows(c, first);
        for (std::uint32_t t = first; t < end; t++) { rows.next(out.row_unchecked(2 * t), out.row_unchecked(2 * t + 1)); }
    });
    return out;
}

}  // namespace

const FilterInterface& filter_baseline()
{
    static const BaselineFilter instance;
    return instance;
}
const FilterInterface& filter() { return filter_baseline(); }
const FilterInterface& filter(Impl) { return filter_baseline(); }

void blend_with_solid_color_background(Image<ColorPixel>& image, ColorPixel background) noexcept
{
    for_row_bands(image.height(), image.width(), [&](std::uint32_t first, std::uint32_t end) {
        for (std::uint32_t y = first; y < end; y++)
        {
            ColorPixel* row = image.row(y);
            for (std::uint32_t x = 0; x < image.width(); x++)
            {
                ColorPixel& p = row[x];
                // Most pixels are opaque (left as they are) or fully transparent (the
                // background): the formula gives exactly that, without its arithmetic.
                if (p.a == 255) { continue; }
                if (p.a == 0)
                {
                    p = ColorPixel{background.r, background.g, background.b, 255};
                    continue;
                }
                const unsigned w = p.a + (p.a >> 7u);
                const auto mix = [w](unsigned c, unsigned bg) { return static_cast<std::uint8_t>((w * c + (256u - w) * bg) >> 8u); };
                p.r = mix(p.r, background.r);
                p.g = mix(p.g, background.g);
                p.b = mix(p.b, background.b);
                p.a = 255;
            }
        }
    });
}

void abs_distance_row(const float* in, float* out, std::uint32_t n, float level) noexcept
{
    for (std::uint32_t x = 0; x < n; x++) { out[x] = std::fabs(in[x] - level); }
}

void color_distance_row(const float* r, const float* g, const float* b, float* out, std::uint32_t n, std::uint32_t root_n,
                        const std::array<float, 4>& color) noexcept
{
    for (std::uint32_t x = 0; x < n; x++)
    {
        const float dr = r[x] - color[0];
        const float dg = g[x] - color[1];
        const float db = b[x] - color[2];
        out[x] = (dr * dr + dg * dg + db * db) / 3.f;
    }
    for (std::uint32_t x = 0; x < root_n; x++) { out[x] = std::sqrt(out[x]); }
}

// Horizontal pass (1, 2, 3, 2, 1) / 9 inside each row, the two edge columns on each side
// copied; then the vertical pass over the results, the two edge rows on each side copied.
// The horizontal results live in a ring of five rows per band of output rows rather than in
// a full temporary plane: output row y needs rows y - 2 .. y + 2, each computed once per band.
Component linear_blur_5x5(std::uint32_t w, std::uint32_t h, const RowSource& source)
{
    return linear_blur_5x5_streamed(w, h, [&source] { return source; });
}

namespace {

/// The blur of rows [lo, hi) of one band, from the band's own source: each row is computed into
/// target(y) (stride floats), then done(y, row) is called.
template <typename Target, typename Done>
void blur_band_rows(std::uint32_t w, std::uint32_t h, std::uint32_t n, const RowSource& source, std::uint32_t lo, std::uint32_t hi,
                    const Target& target, const Done& done)
{
    std::vector<float> ring(5ull * n);
    std::vector<float> scratch(w);
    const auto ring_row = [&](std::uint32_t y) { return ring.data() + static_cast<std::size_t>(y % 5) * n; };
    const auto horizontal = [&](std::uint32_t y) {
        const float* s = source(y, scratch.data());
        float* d = ring_row(y);
        if (w < 5)
        {
            std::copy(s, s + w, d);
            return;
        }
        for (std::uint32_t x = 2; x + 2 < w; x++)
        {
            d[x] = k5_0 * s[x - 2] + k5_1 * s[x - 1] + k5_2 * s[x] + k5_1 * s[x + 1] + k5_0 * s[x + 2];
        }
        d[0] = s[0];
        d[1] = s[1];
        d[w - 2] = s[w - 2];
        d[w - 1] = s[w - 1];
    };
    std::uint32_t next = lo < 2 ? 0 : lo - 2;  // the next row to pass horizontally
    for (std::uint32_t y = lo; y < hi; y++)
    {
        for (const std::uint32_t last = std::min(y + 2, h - 1); next <= last; next++) { horizontal(next); }
        float* d = target(y);
        if (h < 5 || y < 2 || y + 2 >= h)
        {
            std::memcpy(d, ring_row(y), n * sizeof(float));
        }
        else
        {
            const float* r0 = ring_row(y - 2);
            const float* r1 = ring_row(y - 1);
            const float* r2 = ring_row(y);
            const float* r3 = ring_row(y + 1);
            const float* r4 = ring_row(y + 2);
            for (std::uint32_t x = 0; x < n; x++) { d[x] = k5_0 * r0[x] + k5_1 * r1[x] + k5_2 * r2[x] + k5_1 * r3[x] + k5_0 * r4[x]; }
        }
        done(y, d);
    }
}

}  // namespace

Component linear_blur_5x5_streamed(std::uint32_t w, std::uint32_t h, const std::function<RowSource()>& band_source)
{
    Component out(w, h);
    const std::uint32_t n = out.stride();
    for_row_bands(h, w, [&](std::uint32_t first, std::uint32_t end) {
        blur_band_rows(w, h, n, band_source(), first, end, [&out](std::uint32_t y) { return out.row_unchecked(y); },
                       [](std::uint32_t, const float*) {});
    });
    return out;
}

void linear_blur_5x5_rows(std::uint32_t w, std::uint32_t h, std::uint32_t halo, const std::function<RowSource()>& band_source,
                          const std::function<RowSink(std::size_t band, std::uint32_t first, std::uint32_t end)>& band_sink)
{
    if (w == 0 || h == 0) { return; }
    stdutils::for_index_ranges(h, row_band_count(h, w), [&](std::size_t band, std::size_t first, std::size_t end) {
        const auto f = static_cast<std::uint32_t>(first);
        const auto e = static_cast<std::uint32_t>(end);
        const RowSink sink = band_sink(band, f, e);
        std::vector<float> row(w);
        blur_band_rows(w, h, w, band_source(), f < halo ? 0 : f - halo, static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t(e) + halo, h)),
                       [&row](std::uint32_t) { return row.data(); }, sink);
    });
}

// 2x interpolation, with E the plane c with a two-pixel frame of replicated edge pixels and
// S(E) the plane twice as large holding E's pixels at even coordinates and 0 elsewhere:
//   1. on the even rows of S, every odd column x gets
//        0.5625 (S[x-1] + S[x+1]) + k (S[x-3] + S[x+3]),   k = -0.062499993 (bits 0xBD7FFFFE);
//   2. every odd row y gets 0.5625 (S[y-1] + S[y+1]) + k (S[y-3] + S[y+3]) column-wise;
//   3. values are clamped to 0..1 and the result is S cropped at (4, 4) to 2w x 2h.
// The four weights are the cubic (Catmull-Rom) half-pixel weights 9/16 and -1/16, k being two
// units in the last place short of -1/16. Source pixels stay at even output coordinates.
//
// The same values are computed here without materialising S: output row 2t uses the
// horizontally interpolated frame row t + 2 (U[t + 2]); output row 2t + 1 combines U[t + 1] ..
// U[t + 4]. Only those four rows of U are alive at a time (a ring), so the working set stays in
// cache.
namespace {

constexpr float upscale_near = 0.5625f;
const float upscale_far = [] {
    const std::uint32_t bits = 0xBD7FFFFEu;
    float k;
    std::memcpy(&k, &bits, sizeof(k));
    return k;
}();

}  // namespace

Upscale2xRows::Upscale2xRows(const Component& c, std::uint32_t first_source_row)
    : Upscale2xRows(c.width(), c.height(), [&c](std::uint32_t y, float*) { return c.row_unchecked(y); }, first_source_row)
{
}

Upscale2xRows::Upscale2xRows(std::uint32_t width, std::uint32_t height, RowSource source, std::uint32_t first_source_row)
    : m_width(width)
    , m_height(height)
    , m_source(std::move(source))
    , m_ring_stride((2 * width + 7u) & ~7u)
    , m_ring(4ull * m_ring_stride)
    , m_frame(width + 4ull)
    , m_odd(width)
    , m_next(first_source_row)
{
    make_u(m_next + 1);
    make_u(m_next + 2);
    make_u(m_next + 3);
}

// U[j] for frame row j (source row clamp(j - 2, 0, h - 1)), output columns 0 .. 2w - 1.
void Upscale2xRows::make_u(std::uint32_t j)
{
    const std::uint32_t w = m_width;
    const std::uint32_t sy = j < 2 ? 0 : std::min(j - 2, m_height - 1);
    float* frame = m_frame.data();
    // The row goes into the frame, with room for two pixels on each side.
    const float* s = m_source(sy, frame + 2);
    if (s != frame + 2) { std::memcpy(frame + 2, s, w * sizeof(float)); }
    frame[0] = frame[1] = frame[2];
    frame[w + 2] = frame[w + 3] = frame[w + 1];
    const float* m = frame;
    // Indices of std::size_t: 32-bit index arithmetic, which may wrap, keeps these loops scalar.
    for (std::size_t i = 0; i < w; i++) { m_odd[i] = upscale_near * (m[i + 2] + m[i + 3]) + upscale_far * (m[i + 1] + m[i + 4]); }
    float* u = u_row(j);
    for (std::size_t i = 0; i < w; i++)
    {
        u[2 * i] = m[i + 2];
        u[2 * i + 1] = m_odd[i];
    }
}

void Upscale2xRows::next(float* even, float* odd)
{
    const std::uint32_t t = m_next++;
    make_u(t + 4);
    const float* u1 = u_row(t + 1);
    const float* u2 = u_row(t + 2);
    const float* u3 = u_row(t + 3);
    const float* u4 = u_row(t + 4);
    const auto clamp01 = [](float v) { return v < 0.f ? 0.f : (v > 1.f ? 1.f : v); };
    const std::uint32_t out_w = 2 * m_width;
    for (std::uint32_t x = 0; x < out_w; x++)
    {
        even[x] = clamp01(u2[x]);
        odd[x] = clamp01(upscale_near * (u2[x] + u3[x]) + upscale_far * (u1[x] + u4[x]));
    }
}

}  // namespace bitmap
