#pragma once
// The palette of a colour tracing: at most N representative colours of an image, and the image
// cut into labels, one per pixel (the index of the nearest palette colour, or transparent).
//
//   colour image --quantiser--> palette (libimagequant, or our k-means in Oklab)
//   colour image --2x interpolation (optional)--> nearest palette colour per pixel (Oklab)
//       --speckle merging--> label image
//
// Distances between colours are taken in Oklab, a perceptual space in which the Euclidean
// distance follows the perceived difference; the CIELAB conversion serves the CIE76 colour
// difference (Delta E) that the benchmarks report.

#include "bitmap/image_bundle.h"
#include "geometry/geom/planar_map.h"
#include "stdutils/color.h"
#include "stdutils/stage_progress.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace vectorization {

using geom::Label;
/// The label of a transparent pixel (alpha below one half): no colour.
inline constexpr Label transparent_label = 0xFFFF;
/// Palettes hold at most this many colours.
inline constexpr int max_palette_colors = 256;

using Palette = std::vector<stdutils::RGBAColor>;  ///< opaque colours

enum class Quantizer
{
    LibImageQuant = 0,  ///< libimagequant's palette (no dithering)
    OklabKMeans = 1,    ///< median cut, then k-means, in Oklab
};

/// sRGB (8 bits per channel) to Oklab: L in 0..1, a and b about -0.4..0.4.
std::array<float, 3> srgb_to_oklab(std::uint8_t r, std::uint8_t g, std::uint8_t b) noexcept;
/// Oklab back to 8-bit sRGB, clamped to the gamut.
stdutils::RGBAColor oklab_to_srgb(const std::array<float, 3>& lab) noexcept;
/// sRGB to CIELAB (D65 white): L in 0..100.
std::array<float, 3> srgb_to_cielab(std::uint8_t r, std::uint8_t g, std::uint8_t b) noexcept;
/// The CIE76 colour difference: the Euclidean distance in CIELAB.
float delta_e76(const std::array<float, 3>& lab1, const std::array<float, 3>& lab2) noexcept;

/// The distinct colours of the opaque pixels (alpha >= 128), most frequent first (ties by
/// increasing RRGGBB), when there are at most `max_colors`; none otherwise.
std::optional<Palette> exact_colors(const bitmap::Image<bitmap::ColorPixel>& image, int max_colors);

/// At most `max_colors` (clamped to 1..256) colours that represent the opaque pixels: the
/// colours present when there are no more than that, else the quantiser's choice. Empty when
/// no pixel is opaque. The order is the quantiser's (exact colours: most frequent first).
Palette quantize(const bitmap::Image<bitmap::ColorPixel>& image, int max_colors, Quantizer quantizer,
                 stdutils::StageProgress* progress = nullptr);

/// The nearest palette colour of a pixel, in Oklab; ties go to the lower index. Keeps a small
/// cache of recent colours, so it is not shared between threads.
class PaletteMatcher
{
public:
    explicit PaletteMatcher(const Palette& palette);
    Label operator()(std::uint8_t r, std::uint8_t g, std::uint8_t b);

private:
    std::vector<std::array<float, 3>> m_lab;
    std::vector<std::uint32_t> m_cache_keys;  ///< 0: empty; else RRGGBB + 2^24
    std::vector<Label> m_cache_labels;
};

/// One label per pixel, in row-major order, with the coordinates of the traced plane.
struct LabelImage
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<Label> labels;
    shapes::ImageCoordinates<double, unsigned int> coordinates;

    Label at(std::uint32_t x, std::uint32_t y) const { return labels[static_cast<std::size_t>(y) * width + x]; }
};

/// Every pixel's nearest palette colour, or transparent_label when its alpha is below one half.
/// With `upscale` the planes (alpha included) are interpolated 2x first, as the single-colour
/// segmentation does, and the coordinates are those of the 2x upscale.
LabelImage label_pixels(const bitmap::ImageBundle<double, bitmap::Image<bitmap::ColorPixel>>& image, const Palette& palette, bool upscale,
                        stdutils::StageProgress* progress = nullptr);

/// Merges every 4-connected area of one label smaller than `min_area` pixels, or thinner than
/// `min_width` pixels on average (2 x area / border, the border counted in pixel sides against
/// other areas; 0: no such test), into the neighbour it shares the longest border with (ties: the
/// larger neighbour, then the lower label), the smallest areas first; an area that grows out of
/// both conditions stays. Returns the number of areas merged. Transparent areas take part like
/// the colours.
std::size_t merge_speckles(LabelImage& labels, std::size_t min_area, double min_width = 0.0, stdutils::StageProgress* progress = nullptr);

}  // namespace vectorization
