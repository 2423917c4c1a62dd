/*
 * Converts sRGB bytes to Oklab or CIELAB and builds a palette for an image. When the image has few
 * enough opaque colours, they become the palette exactly; otherwise libimagequant or median cut
 * followed by k-means in Oklab picks them. label_pixels then gives each pixel its nearest palette
 * entry through a per-band cached PaletteMatcher, optionally on the 2x upscaled image.
 * merge_speckles then folds small or thin 4-connected areas of that label image into their
 * neighbours. Pixels with alpha below 128, or below 0.5 after upscaling, take transparent_label.
 */
#include "vectorization/palette.h"

#include "bitmap/filters.h"
#include "bitmap/row_bands.h"
#include "vectorization/source_preparation.h"

#include "stdutils/shared_library.h"

#include <libimagequant.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <unordered_map>

namespace vectorization {

// =============================================================================================
// Colour spaces
// =============================================================================================

namespace {

/// The sRGB transfer function undone, for the 256 byte values.
const std::array<float, 256>& linear_lut()
{
    // The table is built once, on the first call, as a function-local static; byte 0 maps to 0 and
    // byte 255 maps to 1.
    static const std::array<float, 256> lut = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; i++) {
            const double c = i / 255.0;
            t[static_cast<std::size_t>(i)] = static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
        return t;
    }();
    return lut;
}

std::uint8_t to_byte_srgb(double linear)
{
    // Colours outside the gamut, such as those coming back from Oklab, are clamped to 0..255 after
    // rounding; a negative linear value takes the first branch and ends as byte 0.
    const double c = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(std::max(linear, 0.0), 1.0 / 2.4) - 0.055;
    return static_cast<std::uint8_t>(std::clamp(std::lround(c * 255.0), 0L, 255L));
}

}  // namespace

std::array<float, 3> srgb_to_oklab(std::uint8_t r8, std::uint8_t g8, std::uint8_t b8) noexcept
{
    const auto& lut = linear_lut();
    const float r = lut[r8], g = lut[g8], b = lut[b8];
    // This is the standard Oklab transform: a matrix takes linear sRGB to an LMS-like space, each
    // channel is cube-rooted, and a second matrix gives L, a and b.
    const float l = std::cbrt(0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * b);
    const float m = std::cbrt(0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * b);
    const float s = std::cbrt(0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * b);
    return {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s, 1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
            0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
}

stdutils::RGBAColor oklab_to_srgb(const std::array<float, 3>& lab) noexcept
{
    const double L = lab[0], a = lab[1], b = lab[2];
    // This inverts srgb_to_oklab: the first matrix is undone, each value is cubed, and the result
    // is mapped back to linear sRGB. Nothing is clamped until to_byte_srgb.
    const double l = std::pow(L + 0.3963377774 * a + 0.2158037573 * b, 3);
    const double m = std::pow(L - 0.1055613458 * a - 0.0638541728 * b, 3);
    const double s = std::pow(L - 0.0894841775 * a - 1.2914855480 * b, 3);
    return {to_byte_srgb(4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s), to_byte_srgb(-1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s),
            to_byte_srgb(-0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s)};
}

std::array<float, 3> srgb_to_cielab(std::uint8_t r8, std::uint8_t g8, std::uint8_t b8) noexcept
{
    const auto& lut = linear_lut();
    const float r = lut[r8], g = lut[g8], b = lut[b8];
    // This is CIELAB with the D65 white point: X and Z are divided by the white's X and Z, while Y
    // is already relative to white.
    const float x = (0.4124564f * r + 0.3575761f * g + 0.1804375f * b) / 0.95047f;
    const float y = 0.2126729f * r + 0.7151522f * g + 0.0721750f * b;
    const float z = (0.0193339f * r + 0.1191920f * g + 0.9503041f * b) / 1.08883f;
    const auto f = [](float t) {
        constexpr float d = 6.f / 29.f;
        // Below (6/29)^3 the cube root is replaced by its linear tangent form, so that very dark
        // values do not get a steep slope.
        return t > d * d * d ? std::cbrt(t) : t / (3.f * d * d) + 4.f / 29.f;
    };
    const float fx = f(x), fy = f(y), fz = f(z);
    return {116.f * fy - 16.f, 500.f * (fx - fy), 200.f * (fy - fz)};
}

// Plain Euclidean distance over the three components. It works for any 3-vector, Oklab or CIELAB.
float delta_e76(const std::array<float, 3>& p, const std::array<float, 3>& q) noexcept
{
    const float d0 = p[0] - q[0], d1 = p[1] - q[1], d2 = p[2] - q[2];
    return std::sqrt(d0 * d0 + d1 * d1 + d2 * d2);
}

// =============================================================================================
// Palettes
// =============================================================================================

namespace {

// Pixels at half alpha or more count as opaque; the others count as transparent everywhere in this
// file.
bool opaque(const bitmap::ColorPixel& p) { return p.a >= 128; }
// Packs 8 bits per channel into 24 bits; for example (1, 2, 3) becomes 0x010203.
std::uint32_t rgb_key(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | b; }

/// The libimagequant functions the quantiser calls. The library is opened the first time a
/// palette is made (see stdutils::SharedLibrary); `usable` is false when it or one of these
/// functions is missing.
struct Libimagequant
{
    decltype(liq_attr_create)* attr_create = nullptr;
    decltype(liq_attr_destroy)* attr_destroy = nullptr;
    decltype(liq_set_max_colors)* set_max_colors = nullptr;
    decltype(liq_image_create_rgba)* image_create_rgba = nullptr;
    decltype(liq_image_destroy)* image_destroy = nullptr;
    decltype(liq_image_quantize)* image_quantize = nullptr;
    decltype(liq_set_dithering_level)* set_dithering_level = nullptr;
    decltype(liq_get_palette)* get_palette = nullptr;
    decltype(liq_result_destroy)* result_destroy = nullptr;
    bool usable = false;
};

const Libimagequant& libimagequant()
{
    // The library object is static, so the function pointers read from it stay valid for the rest
    // of the program. Callers must test usable before calling any of them.
    static const Libimagequant table = [] {
        static stdutils::SharedLibrary library(PELMORA_IMAGEQUANT_SONAME);
        Libimagequant t;
        t.attr_create = library.function<decltype(liq_attr_create)>("liq_attr_create");
        t.attr_destroy = library.function<decltype(liq_attr_destroy)>("liq_attr_destroy");
        t.set_max_colors = library.function<decltype(liq_set_max_colors)>("liq_set_max_colors");
        t.image_create_rgba = library.function<decltype(liq_image_create_rgba)>("liq_image_create_rgba");
        t.image_destroy = library.function<decltype(liq_image_destroy)>("liq_image_destroy");
        t.image_quantize = library.function<decltype(liq_image_quantize)>("liq_image_quantize");
        t.set_dithering_level = library.function<decltype(liq_set_dithering_level)>("liq_set_dithering_level");
        t.get_palette = library.function<decltype(liq_get_palette)>("liq_get_palette");
        t.result_destroy = library.function<decltype(liq_result_destroy)>("liq_result_destroy");
        t.usable = library.loaded() && library.error().empty();
        return t;
    }();
    return table;
}

/// Owners of libimagequant's objects.
struct LiqDelete
{
    void operator()(liq_attr* p) const noexcept { libimagequant().attr_destroy(p); }
    void operator()(liq_image* p) const noexcept { libimagequant().image_destroy(p); }
    void operator()(liq_result* p) const noexcept { libimagequant().result_destroy(p); }
};

/// libimagequant's palette of the opaque pixels (the others are given as fully transparent,
/// and a transparent entry it may add is left out).
Palette quantize_libimagequant(const bitmap::Image<bitmap::ColorPixel>& image, int max_colors)
{
    // Large images are quantised from a regular subsample of about half a million pixels (every
    // s-th pixel of every s-th row): the palette hardly changes and the time drops with the area.
    const std::uint64_t n = static_cast<std::uint64_t>(image.width()) * image.height();
    // A 4096 x 4096 image has 16,777,216 pixels, which is 32 times 2^19. The square root of 32 is
    // about 5.66, rounded up to 6, so the sample is 683 x 683 = 466,489 pixels. Images of at most
    // 2^19 pixels keep step 1.
    const std::uint32_t step = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::ceil(std::sqrt(static_cast<double>(n) / double(1u << 19)))));
    // Rounding up keeps x * step and y * step inside the image while still reaching its last
    // columns and rows.
    const std::uint32_t w = (image.width() + step - 1) / step, h = (image.height() + step - 1) / step;
    std::vector<bitmap::ColorPixel> rgba(static_cast<std::size_t>(w) * h);
    for (std::uint32_t y = 0; y < h; y++) {
        const bitmap::ColorPixel* row = image.row(y * step);
        for (std::uint32_t x = 0; x < w; x++) {
            const bitmap::ColorPixel& p = row[x * step];
            // Every pixel under the opacity threshold becomes the same fully transparent pixel, so
            // the quantiser sees a single transparent colour.
            rgba[static_cast<std::size_t>(y) * w + x] = opaque(p) ? bitmap::ColorPixel{p.r, p.g, p.b, 255} : bitmap::ColorPixel{0, 0, 0, 0};
        }
    }
    const Libimagequant& liq = libimagequant();
    // An empty palette is the failure result. Through quantize it reaches label_pixels, which then
    // leaves every pixel transparent.
    if (!liq.usable) { return {}; }
    const std::unique_ptr<liq_attr, LiqDelete> attr(liq.attr_create());
    if (!attr) { return {}; }
    // One more entry than asked for: the transparent one, when there are transparent pixels.
    const bool any_transparent = std::any_of(rgba.begin(), rgba.end(), [](const bitmap::ColorPixel& p) { return p.a == 0; });
    liq.set_max_colors(attr.get(), std::min(256, max_colors + (any_transparent ? 1 : 0)));
    const std::unique_ptr<liq_image, LiqDelete> img(
        liq.image_create_rgba(attr.get(), rgba.data(), static_cast<int>(w), static_cast<int>(h), 0));
    if (!img) { return {}; }
    liq_result* raw = nullptr;
    // Ownership of the result passes to the unique_ptr only after a successful quantisation.
    if (liq.image_quantize(img.get(), attr.get(), &raw) != LIQ_OK || !raw) { return {}; }
    const std::unique_ptr<liq_result, LiqDelete> result(raw);
    liq.set_dithering_level(result.get(), 0.f);
    const liq_palette* pal = liq.get_palette(result.get());
    Palette palette;
    for (unsigned i = 0; pal && i < pal->count; i++) {
        // The loop drops the transparent entry and caps the count at max_colors. The extra slot
        // asked for above therefore never adds an opaque colour.
        if (pal->entries[i].a >= 128 && static_cast<int>(palette.size()) < max_colors) {
            palette.emplace_back(pal->entries[i].r, pal->entries[i].g, pal->entries[i].b);
        }
    }
    return palette;
}

/// Median cut, then k-means, in Oklab, over the colours gathered in bins of 5 bits per channel
/// (each bin standing for its pixels' mean colour, weighted by their count).
Palette quantize_kmeans(const bitmap::Image<bitmap::ColorPixel>& image, int max_colors, stdutils::StageProgress* progress)
{
    struct Bin
    {
        std::uint64_t count = 0;
        std::uint64_t r = 0, g = 0, b = 0;
    };
    // The table has 32,768 bins, keyed by the top 5 bits of each channel. For example, (200, 100,
    // 50) goes to (25 << 10) | (12 << 5) | 6 = 25990.
    std::vector<Bin> bins(1u << 15);
    for (const auto& p : image) {
        if (!opaque(p)) { continue; }
        Bin& bin = bins[(std::size_t(p.r >> 3) << 10) | (std::size_t(p.g >> 3) << 5) | (p.b >> 3)];
        bin.count++;
        bin.r += p.r;
        bin.g += p.g;
        bin.b += p.b;
    }
    struct Point
    {
        std::array<float, 3> lab;
        double weight;
    };
    std::vector<Point> points;
    for (const Bin& bin : bins) {
        if (bin.count == 0) { continue; }
        // The mean is rounded to the nearest byte by adding half the count before dividing.
        const auto mean = [&bin](std::uint64_t sum) { return static_cast<std::uint8_t>((sum + bin.count / 2) / bin.count); };
        points.push_back({srgb_to_oklab(mean(bin.r), mean(bin.g), mean(bin.b)), static_cast<double>(bin.count)});
    }
    // An image with no opaque pixel gets an empty palette.
    if (points.empty()) { return {}; }
    stdutils::check_cancel(progress);

    // Median cut: split the box of largest weighted spread along its widest axis, at the
    // weighted median.
    struct Box
    {
        std::size_t begin, end;
    };
    const auto spread = [&points](const Box& box, int& axis) {
        std::array<float, 3> lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
        double w = 0;
        for (std::size_t i = box.begin; i < box.end; i++) {
            for (int k = 0; k < 3; k++) {
                lo[k] = std::min(lo[k], points[i].lab[k]);
                hi[k] = std::max(hi[k], points[i].lab[k]);
            }
            w += points[i].weight;
        }
        axis = 0;
        for (int k = 1; k < 3; k++) {
            if (hi[k] - lo[k] > hi[axis] - lo[axis]) { axis = k; }
        }
        // A box's spread is its extent on its widest Oklab axis times the square root of its
        // weight, so heavy, wide boxes split first. A box with a single point gets 0 and is never
        // split.
        return box.end - box.begin < 2 ? 0.0 : static_cast<double>(hi[axis] - lo[axis]) * std::sqrt(w);
    };
    std::vector<Box> boxes{{0, points.size()}};
    while (static_cast<int>(boxes.size()) < max_colors) {
        std::size_t best = 0;
        double best_spread = 0;
        int best_axis = 0;
        for (std::size_t i = 0; i < boxes.size(); i++) {
            int axis = 0;
            const double s = spread(boxes[i], axis);
            if (s > best_spread) {
                best_spread = s;
                best = i;
                best_axis = axis;
            }
        }
        // Splitting stops early when every box is a single point or has no extent, so there can be
        // fewer boxes than max_colors.
        if (best_spread <= 0) { break; }
        Box box = boxes[best];
        const auto first = points.begin() + static_cast<std::ptrdiff_t>(box.begin);
        const auto last = points.begin() + static_cast<std::ptrdiff_t>(box.end);
        // Boxes are disjoint, contiguous index ranges of points, so sorting one range never
        // disturbs another box.
        std::sort(first, last, [best_axis](const Point& a, const Point& b) { return a.lab[best_axis] < b.lab[best_axis]; });
        double total = 0;
        for (auto it = first; it != last; ++it) { total += it->weight; }
        double acc = 0;
        std::size_t cut = box.begin + 1;
        // The cut falls after the first point at which the running weight reaches half. The loop
        // stops one point short of the end, so both halves keep at least one point. With weights
        // 1, 1, 5, 1 the total is 8, the sum reaches 7 at the third point, and the split is 3
        // points and 1 point.
        for (std::size_t i = box.begin; i + 1 < box.end; i++) {
            acc += points[i].weight;
            cut = i + 1;
            if (acc >= total / 2) { break; }
        }
        boxes[best] = {box.begin, cut};
        boxes.push_back({cut, box.end});
    }
    std::vector<std::array<double, 3>> centres(boxes.size());
    for (std::size_t c = 0; c < boxes.size(); c++) {
        std::array<double, 3> sum{0, 0, 0};
        double w = 0;
        for (std::size_t i = boxes[c].begin; i < boxes[c].end; i++) {
            for (int k = 0; k < 3; k++) { sum[k] += points[i].lab[k] * points[i].weight; }
            w += points[i].weight;
        }
        // Every box holds at least one point, and each weight is a pixel count of at least 1, so w
        // is never 0.
        for (int k = 0; k < 3; k++) { centres[c][k] = sum[k] / w; }
    }

    // K-means (Lloyd) from the boxes' means.
    std::vector<std::size_t> assignment(points.size(), 0);
    // The loop runs at most 24 rounds. Assignments start at 0, so round 0 always counts as changed
    // and always recomputes the centres.
    for (int iteration = 0; iteration < 24; iteration++) {
        stdutils::check_cancel(progress);
        stdutils::report_fraction(progress, 0.2f + 0.8f * static_cast<float>(iteration) / 24.f);
        bool changed = false;
        std::vector<std::array<double, 4>> sums(centres.size(), {0, 0, 0, 0});
        for (std::size_t i = 0; i < points.size(); i++) {
            std::size_t best = 0;
            double best_d = std::numeric_limits<double>::max();
            for (std::size_t c = 0; c < centres.size(); c++) {
                double d = 0;
                for (int k = 0; k < 3; k++) { d += (points[i].lab[k] - centres[c][k]) * (points[i].lab[k] - centres[c][k]); }
                if (d < best_d) {
                    best_d = d;
                    best = c;
                }
            }
            changed = changed || best != assignment[i] || iteration == 0;
            assignment[i] = best;
            for (int k = 0; k < 3; k++) { sums[best][k] += points[i].lab[k] * points[i].weight; }
            sums[best][3] += points[i].weight;
        }
        for (std::size_t c = 0; c < centres.size(); c++) {
            // A centre that lost all its points keeps its previous position.
            if (sums[c][3] > 0) {
                for (int k = 0; k < 3; k++) { centres[c][k] = sums[c][k] / sums[c][3]; }
            }
        }
        if (!changed) { break; }
    }
    Palette palette;
    for (const auto& c : centres) {
        const auto rgb = oklab_to_srgb({static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2])});
        // Different Oklab centres can round to the same sRGB bytes, so duplicates are dropped and
        // the palette may end up shorter than max_colors.
        if (std::find(palette.begin(), palette.end(), rgb) == palette.end()) { palette.push_back(rgb); }
    }
    return palette;
}

}  // namespace

std::optional<Palette> exact_colors(const bitmap::Image<bitmap::ColorPixel>& image, int max_colors)
{
    std::unordered_map<std::uint32_t, std::uint64_t> counts;
    for (const auto& p : image) {
        if (!opaque(p)) { continue; }
        counts[rgb_key(p.r, p.g, p.b)]++;
        // The scan stops as soon as one colour too many appears, so images with many colours are
        // not counted through to the end.
        if (static_cast<int>(counts.size()) > max_colors) { return std::nullopt; }
    }
    std::vector<std::pair<std::uint32_t, std::uint64_t>> sorted(counts.begin(), counts.end());
    // The most frequent colours come first, with ties broken by ascending key, so the order is the
    // same on every run.
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second != b.second ? a.second > b.second : a.first < b.first; });
    Palette palette;
    for (const auto& [key, count] : sorted) {
        palette.emplace_back(static_cast<std::uint8_t>(key >> 16), static_cast<std::uint8_t>(key >> 8), static_cast<std::uint8_t>(key));
    }
    return palette;
}

Palette quantize(const bitmap::Image<bitmap::ColorPixel>& image, int max_colors, Quantizer quantizer, stdutils::StageProgress* progress)
{
    max_colors = std::clamp(max_colors, 1, max_palette_colors);
    // An image with at most max_colors opaque colours keeps them exactly, and no quantiser runs.
    if (auto exact = exact_colors(image, max_colors)) { return std::move(*exact); }
    stdutils::check_cancel(progress);
    stdutils::report_fraction(progress, 0.1f);
    return quantizer == Quantizer::LibImageQuant ? quantize_libimagequant(image, max_colors) : quantize_kmeans(image, max_colors, progress);
}

// =============================================================================================
// Labels
// =============================================================================================

namespace {
// 16,384 slots, matching the 14-bit shift of the hash below.
constexpr std::size_t cache_size = 1u << 14;
}

PaletteMatcher::PaletteMatcher(const Palette& palette)
    : m_cache_keys(cache_size, 0)
    , m_cache_labels(cache_size, 0)
{
    for (const auto& c : palette) { m_lab.push_back(srgb_to_oklab(c.r, c.g, c.b)); }
}

Label PaletteMatcher::operator()(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    // Adding 2^24 makes every real key nonzero. Empty slots hold key 0, so black, whose packed
    // value is 0, cannot match an empty slot and wrongly return label 0.
    const std::uint32_t key = rgb_key(r, g, b) + (1u << 24);
    // This is a multiplicative hash: the top 14 bits of the 32-bit product pick the slot. Each
    // slot holds one entry, so a colliding colour simply overwrites it.
    const std::size_t slot = (key * 2654435761u) >> (32 - 14);
    if (m_cache_keys[slot] == key) { return m_cache_labels[slot]; }
    const auto lab = srgb_to_oklab(r, g, b);
    Label best = 0;
    float best_d = std::numeric_limits<float>::max();
    // The nearest entry is found by squared Oklab distance, with ties going to the lower index.
    // With an empty palette the result is 0; label_pixels returns before matching in that case.
    for (std::size_t i = 0; i < m_lab.size(); i++) {
        const float d0 = lab[0] - m_lab[i][0], d1 = lab[1] - m_lab[i][1], d2 = lab[2] - m_lab[i][2];
        const float d = d0 * d0 + d1 * d1 + d2 * d2;
        if (d < best_d) {
            best_d = d;
            best = static_cast<Label>(i);
        }
    }
    m_cache_keys[slot] = key;
    m_cache_labels[slot] = best;
    return best;
}

LabelImage label_pixels(const bitmap::ImageBundle<double, bitmap::Image<bitmap::ColorPixel>>& bundle, const Palette& palette, bool upscale,
                        stdutils::StageProgress* progress)
{
    const auto& image = bundle.image;
    LabelImage out;
    const std::uint32_t scale = upscale ? 2 : 1;
    out.width = scale * image.width();
    out.height = scale * image.height();
    // Upscaling doubles both sides and switches to the upscaled coordinate mapping, so world
    // positions stay the same.
    out.coordinates = upscale ? bitmap::upscale_2x_coordinates(bundle.coordinates) : bundle.coordinates;
    out.labels.assign(static_cast<std::size_t>(out.width) * out.height, transparent_label);
    if (palette.empty() || out.width == 0 || out.height == 0) { return out; }
    const auto to_byte = [](float v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v * 255.f), 0L, 255L)); };
    std::atomic<std::uint32_t> rows_done{0};
    // Bands split the source rows. Each band builds its own matcher, because calling a matcher
    // writes to its cache.
    bitmap::for_row_bands(image.height(), out.width, [&](std::uint32_t first, std::uint32_t end) {
        PaletteMatcher match(palette);
        if (!upscale) {
            for (std::uint32_t y = first; y < end; y++) {
                if (progress && progress->cancel_requested()) { return; }
                const bitmap::ColorPixel* row = image.row(y);
                Label* labels = out.labels.data() + static_cast<std::size_t>(y) * out.width;
                for (std::uint32_t x = 0; x < out.width; x++) { labels[x] = opaque(row[x]) ? match(row[x].r, row[x].g, row[x].b) : transparent_label; }
                stdutils::report_fraction(progress, static_cast<float>(++rows_done) / static_cast<float>(image.height()));
            }
            return;
        }
        // The four planes interpolated 2x, two output rows per source row, a few rows at a time.
        std::vector<bitmap::Upscale2xRows> planes;
        for (int k = 0; k < 4; k++) {
            // Each plane reads one channel of the source rows, scaled to 0..1, starting at the
            // band's first row. Every call to next then yields two interpolated output rows.
            planes.emplace_back(image.width(), image.height(), [&image, k](std::uint32_t y, float* scratch) {
                const bitmap::ColorPixel* row = image.row(y);
                for (std::uint32_t x = 0; x < image.width(); x++) {
                    const bitmap::ColorPixel& p = row[x];
                    scratch[x] = static_cast<float>(k == 0 ? p.r : k == 1 ? p.g : k == 2 ? p.b : p.a) / 255.f;
                }
                return static_cast<const float*>(scratch);
            }, first);
        }
        const std::size_t n = out.width;
        std::vector<float> rows(8 * n);
        for (std::uint32_t t = first; t < end; t++) {
            if (progress && progress->cancel_requested()) { return; }
            // The buffer holds eight rows of n values in the order r0, r1, g0, g1, b0, b1, a0, a1;
            // the plane loop and the pointers below depend on this order.
            for (std::size_t k = 0; k < 4; k++) { planes[k].next(rows.data() + 2 * k * n, rows.data() + (2 * k + 1) * n); }
            for (std::uint32_t half = 0; half < 2; half++) {
                const float* r = rows.data() + (0 + half) * n;
                const float* g = rows.data() + (2 + half) * n;
                const float* b = rows.data() + (4 + half) * n;
                const float* a = rows.data() + (6 + half) * n;
                Label* labels = out.labels.data() + static_cast<std::size_t>(2 * t + half) * out.width;
                // An interpolated alpha of at least 0.5 corresponds to the byte threshold of 128
                // used for unscaled pixels.
                for (std::size_t x = 0; x < n; x++) { labels[x] = a[x] >= 0.5f ? match(to_byte(r[x]), to_byte(g[x]), to_byte(b[x])) : transparent_label; }
            }
            stdutils::report_fraction(progress, static_cast<float>(++rows_done) / static_cast<float>(image.height()));
        }
    });
    // Bands return early on cancellation and leave unfinished rows transparent; this check raises
    // the cancellation before that partial image can be used.
    stdutils::check_cancel(progress);
    return out;
}

std::size_t merge_speckles(LabelImage& img, std::size_t min_area, double min_width, stdutils::StageProgress* progress)
{
    const std::uint32_t W = img.width, H = img.height;
    const std::size_t n = static_cast<std::size_t>(W) * H;
    // The test !(min_width > 0) also treats a NaN width as disabled.
    if (n == 0 || (min_area <= 1 && !(min_width > 0))) { return 0; }
    // 4-connected areas of one label: a flood fill per area, the pixels of each area kept
    // together (area k holds pixels[start[k] .. start[k + 1])).
    constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> area_of(n, none);
    std::vector<std::uint32_t> pixels;
    pixels.reserve(n);
    std::vector<std::size_t> start;
    std::vector<Label> label;
    // This is a breadth-first fill, with pixels acting as the queue. Area ids follow scan order,
    // and each area's pixels end up contiguous in pixels.
    for (std::size_t seed = 0; seed < n; seed++) {
        if (area_of[seed] != none) { continue; }
        // The cancel check runs only at seeds that start a block of 64 rows and are still
        // unvisited.
        if (seed % (std::size_t(W) * 64) == 0) { stdutils::check_cancel(progress); }
        const auto id = static_cast<std::uint32_t>(start.size());
        const Label l = img.labels[seed];
        start.push_back(pixels.size());
        label.push_back(l);
        area_of[seed] = id;
        pixels.push_back(static_cast<std::uint32_t>(seed));
        for (std::size_t q = start.back(); q < pixels.size(); q++) {
            const std::uint32_t p = pixels[q];
            const std::uint32_t x = p % W, y = p / W;
            const auto visit = [&](std::uint32_t np) {
                if (area_of[np] == none && img.labels[np] == l) {
                    area_of[np] = id;
                    pixels.push_back(np);
                }
            };
            if (x > 0) { visit(p - 1); }
            if (x + 1 < W) { visit(p + 1); }
            if (y > 0) { visit(p - W); }
            if (y + 1 < H) { visit(p + W); }
        }
    }
    const std::size_t nb_areas = start.size();
    // A sentinel entry lets start[k + 1] bound the last area as well.
    start.push_back(pixels.size());

    // Small areas, smallest first; each joins (union-find) the neighbour with the longest
    // shared border. A merged area's members are listed with its root.
    std::vector<std::uint32_t> parent(nb_areas);
    std::iota(parent.begin(), parent.end(), 0u);
    std::vector<std::size_t> size(nb_areas);
    for (std::size_t k = 0; k < nb_areas; k++) { size[k] = start[k + 1] - start[k]; }
    // Path halving shortens the chains as it walks them.
    const auto find = [&parent](std::uint32_t a) {
        while (parent[a] != a) {
            parent[a] = parent[parent[a]];
            a = parent[a];
        }
        return a;
    };
    // Thin areas too: a mean width 2 x area / border (the border counted in pixel sides
    // against other areas) below min_width, such as the strips of blended colours that
    // anti-aliasing leaves along an edge.
    std::vector<std::size_t> border_of(nb_areas, 0);
    // Each pixel side between two different areas is counted once for each of them. A 1 x 5 strip
    // surrounded on all sides has area 5 and border 12, giving a mean width of 2 x 5 / 12, about
    // 0.83.
    if (min_width > 0) {
        for (std::uint32_t y = 0; y < H; y++) {
            for (std::uint32_t x = 0; x < W; x++) {
                const std::size_t p = std::size_t(y) * W + x;
                if (x + 1 < W && area_of[p] != area_of[p + 1]) {
                    border_of[area_of[p]]++;
                    border_of[area_of[p + 1]]++;
                }
                if (y + 1 < H && area_of[p] != area_of[p + W]) {
                    border_of[area_of[p]]++;
                    border_of[area_of[p + W]]++;
                }
            }
        }
    }
    const auto too_small = [&](std::uint32_t k) {
        // An area is too small if it has too few pixels or if its mean width falls below
        // min_width. For example, the 1 x 5 strip is thin once min_width exceeds 0.83.
        return size[k] < min_area || 2.0 * static_cast<double>(size[k]) < min_width * static_cast<double>(border_of[k]);
    };
    std::vector<std::uint32_t> small;
    for (std::uint32_t k = 0; k < nb_areas; k++) {
        if (too_small(k)) { small.push_back(k); }
    }
    // A stable sort keeps scan order among areas of equal size.
    std::stable_sort(small.begin(), small.end(), [&size](std::uint32_t a, std::uint32_t b) { return size[a] < size[b]; });
    std::vector<std::vector<std::uint32_t>> members(nb_areas);
    std::unordered_map<std::uint32_t, std::size_t> border;
    std::size_t merged = 0;
    for (std::size_t s = 0; s < small.size(); s++) {
        if (s % 4096 == 0) {
            stdutils::check_cancel(progress);
            stdutils::report_fraction(progress, static_cast<float>(s) / static_cast<float>(small.size()));
        }
        const std::uint32_t k = small[s];
        // Areas already merged into another are skipped. Areas that have grown to min_area are
        // skipped unless they are still thin by their original border count, which merges never
        // update.
        if (find(k) != k || size[k] >= min_area) {
            if (find(k) != k || !(2.0 * static_cast<double>(size[k]) < min_width * static_cast<double>(border_of[k]))) { continue; }
        }
        border.clear();
        const auto scan = [&](std::uint32_t area) {
            for (std::size_t q = start[area]; q < start[area + 1]; q++) {
                const std::uint32_t p = pixels[q];
                const std::uint32_t x = p % W, y = p / W;
                const auto look = [&](std::uint32_t np) {
                    const std::uint32_t r = find(area_of[np]);
                    if (r != k) { border[r]++; }
                };
                if (x > 0) { look(p - 1); }
                if (x + 1 < W) { look(p + 1); }
                if (y > 0) { look(p - W); }
                if (y + 1 < H) { look(p + W); }
            }
        };
        scan(k);
        // The border is measured over the area's own pixels and those of every area it has
        // absorbed. Sides toward any of them resolve to k and are not counted.
        for (const std::uint32_t m : members[k]) { scan(m); }
        std::uint32_t best = none;
        std::size_t best_border = 0;
        for (const auto& [r, len] : border) {
            // The neighbour with the longest shared border wins; ties go to the larger area, then
            // to the lower label.
            const bool better = best == none || len > best_border
                                || (len == best_border && (size[r] > size[best] || (size[r] == size[best] && label[r] < label[best])));
            if (better) {
                best = r;
                best_border = len;
            }
        }
        if (best == none) { continue; }  // the whole image
        // best is already a root, because it came from find. k is hung directly under it, and its
        // members move with it.
        parent[k] = best;
        size[best] += size[k];
        members[best].push_back(k);
        members[best].insert(members[best].end(), members[k].begin(), members[k].end());
        members[k].clear();
        merged++;
    }
    if (merged == 0) { return 0; }
    // Each pixel takes its root area's label, so merged areas now carry the label of the neighbour
    // they joined.
    for (std::size_t p = 0; p < n; p++) { img.labels[p] = label[find(area_of[p])]; }
    return merged;
}

}  // namespace vectorization
