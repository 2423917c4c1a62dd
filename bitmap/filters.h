#pragma once
// Pixel-level services: conversions between 8-bit images and float planes, and filters that
// compute new planes from planes (gradients, blurs, resizing, margins, distances, upscaling).
//
// Both services sit behind abstract interfaces so that an accelerated implementation could be
// slotted in; the portable "baseline" is the only one. They hold no state and may be used from
// any thread. Every operation is const and returns a new object.
//
// Byte/float rules: byte b -> float b / 255; float v -> byte trunc(clamp(v * 255, 0, 255)).

#include "bitmap/component.h"
#include "bitmap/image.h"

#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <utility>
#include <vector>

namespace bitmap {

enum class ToGrayscalePolicy
{
    Avg = 0,   ///< (r + g + b) / 3
    CieY = 1,  ///< 0.2125 r + 0.7154 g + 0.0721 b
    Max = 2,   ///< max(r, g, b)
};
std::ostream& operator<<(std::ostream& out, ToGrayscalePolicy policy);  // "avg", "cie_y", "max", "unknown"

enum class ResizePolicy
{
    Avg = 0,  ///< mean of each 2x2 block
    NN = 1,   ///< top-left pixel of each block
};
std::ostream& operator<<(std::ostream& out, ResizePolicy policy);  // "avg", "nn"

enum class UpsamplingPolicy
{
    Scatter = 0,    ///< source pixels at multiples of the step, background level elsewhere
    Replicate = 1,  ///< each source pixel repeated step x step times
};

/// Implementation selector; every value selects the baseline.
enum class Impl
{
    Baseline = 0,
};

class ConversionInterface
{
public:
    virtual ~ConversionInterface() = default;
    virtual bool is_supported() const = 0;
    /// Red, green, blue planes from the bytes; alpha ignored; background levels 0.
    virtual RGBComponents to_rgb_components(const Image<ColorPixel>& image) const = 0;
    virtual RGBAComponents to_rgba_components(const Image<ColorPixel>& image) const = 0;
    virtual Component to_component(const Image<BWPixel>& image) const = 0;
    /// Alpha 255.
    virtual Image<ColorPixel> to_color_image(const RGBComponents& rgb) const = 0;
    virtual Image<ColorPixel> to_color_image(const RGBAComponents& rgba) const = 0;
    /// Red = green = blue = the plane's byte, alpha 255.
    virtual Image<ColorPixel> to_color_image(const Component& c) const = 0;
    virtual Image<BWPixel> to_grayscale_image(const Component& c) const = 0;
    /// One plane by the policy (alpha ignored); background level 0. An unknown policy gives
    /// an empty component.
    virtual Component to_grayscale(const RGBComponents& rgb, ToGrayscalePolicy policy) const = 0;
    virtual Component to_grayscale(const RGBAComponents& rgba, ToGrayscalePolicy policy) const = 0;
    virtual Component to_grayscale(const Image<ColorPixel>& image, ToGrayscalePolicy policy) const = 0;
};

/// Gradients, blurs, resizing, margins and distances. Results copy the input's background
/// level unless stated. The three-tap separable passes write out[x] = k0 in[x-1] + k1 in[x] +
/// k2 in[x+1] inside, and in x e on the two edge columns (rows), e being the pass's edge factor.
class FilterInterface
{
public:
    virtual ~FilterInterface() = default;
    virtual bool is_supported() const = 0;
    /// Gradient magnitude: sqrt(gx^2 + gy^2) / 4 with the unnormalised Sobel kernels (edge
    /// factor 4 for the smoothing pass, 0 for the difference pass).
    virtual Component sobel(const Component& c) const = 0;
    /// (gx, gy) with difference (0.5, 0, -0.5) (edge 0) and smoothing (0.25, 0.5, 0.25)
    /// (edge 1): gx = vertical smoothing of the horizontal difference, gy the converse. The
    /// difference gives in[x-1] - in[x+1], the negated derivative. Background levels 0.
    virtual std::pair<Component, Component> sobel_intermediates(const Component& c) const = 0;
    /// (width / 2) x (height / 2); an odd last row or column is dropped.
    virtual Component half_resize(const Component& c, ResizePolicy policy) const = 0;
    /// Box blur (1/3, 1/3, 1/3) both ways, edge factor 1.
    virtual Component avg_3x3(const Component& c) const = 0;
    /// Normalised (g(1), g(0), g(1)) with g the Gaussian of the sigma, both ways, edge factor 1.
    /// A sigma <= 0 (or NaN) leaves the plane unchanged.
    virtual Component gaussian_blur_3x3(const Component& c, float sigma) const = 0;
    /// The same three-tap computation as gaussian_blur_3x3.
    virtual Component gaussian_blur_5x5(const Component& c, float sigma) const = 0;
    /// (0.25, 0.5, 0.25) both ways, edge factor 1.
    virtual Component linear_blur_3x3(const Component& c) const = 0;
    /// (1, 2, 3, 2, 1) / 9 horizontally then vertically; the two outermost columns (rows) on
    /// each side are copied; a plane narrower (shorter) than 5 passes through in that direction.
    virtual Component linear_blur_5x5(const Component& c) const = 0;
    /// Mean of the border pixels (first and last rows, first and last pixel of the other rows),
    /// summed with error compensation. The background level for an empty component.
    virtual float border_avg(const Component& c) const = 0;
    /// (width + 2m) x (height + 2m) filled with value (also the background level), c at (m, m).
    virtual Component add_margin(const Component& c, std::uint32_t margin, float value) const = 0;
    /// The same size; margin pixel (x, y) = c.pixel_slow(x - m, y - m, behavior).
    virtual Component add_margin(const Component& c, std::uint32_t margin, Component::OutOfFrameBehavior behavior) const = 0;
    /// Copying crop of the pixels x .. min(x + width, c.width) - 1 (likewise for rows).
    /// Throws std::out_of_range on an empty c ("Filter: Attempt to crop an empty monochrome
    /// component") or a corner outside the frame.
    virtual Component crop(const Component& c, std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) const = 0;
    /// |v - level|; background level 1.
    virtual Component abs_distance(const Component& c, float level) const = 0;
    /// ((r - cr)^2 + (g - cg)^2 + (b - cb)^2) / 3, colour alpha ignored; background level 1.
    virtual Component norm2_sq_distance(const RGBComponents& rgb, std::array<float, 4> color) const = 0;
    /// The square root of norm2_sq_distance; background level 1.
    virtual Component norm2_distance(const RGBComponents& rgb, std::array<float, 4> color) const = 0;
    /// (step x width) x (step x height), background copied; an unknown policy gives an empty component.
    virtual Component resample(const Component& c, std::uint32_t step, UpsamplingPolicy policy) const = 0;
    /// 2x interpolation with the four-tap kernel (-1/16, 9/16, 9/16, -1/16) over replicated
    /// edges, clamped to 0..1; source pixels stay at even coordinates; background level 0.
    virtual Component upscale_2x(const Component& c) const = 0;
    virtual RGBComponents upscale_2x(const RGBComponents& rgb) const = 0;
    virtual RGBAComponents upscale_2x(const RGBAComponents& rgba) const = 0;
    /// Each colour byte c of a pixel with alpha a becomes trunc(clamp(c / 255 / m x 255, 0, 255))
    /// with m = a / 255 (1 when a = 0); alpha unchanged.
    virtual void premultiplied_alpha_to_straight_alpha_in_place(Image<ColorPixel>& image) const = 0;
    virtual Image<ColorPixel> premultiplied_alpha_to_straight_alpha(const Image<ColorPixel>& image) const = 0;
};

/// The process-wide services (created on first use, alive until exit).
const ConversionInterface& conversion();
const ConversionInterface& conversion(Impl impl);
const ConversionInterface& conversion_baseline();
const FilterInterface& filter();
const FilterInterface& filter(Impl impl);
const FilterInterface& filter_baseline();

/// Blends every pixel over an opaque background in place: with w = a + (a >> 7) (0..256),
/// each colour channel becomes (w c + (256 - w) bg) >> 8; alpha becomes 255. The background's
/// own alpha is ignored.
void blend_with_solid_color_background(Image<ColorPixel>& image, ColorPixel background) noexcept;

// Row-level forms of the filters, for pipelines that stream rows from one step to the next
// instead of holding every intermediate plane. Each computes exactly the values of the
// whole-plane operation named.

/// One row of the red (channel 0), green (1) or blue (2) plane of conversion().to_rgb_components.
void channel_row(const ColorPixel* pixels, std::uint32_t n, int channel, float* out) noexcept;
/// One row of conversion().to_grayscale: n pixels.
void gray_row(const float* r, const float* g, const float* b, float* out, std::uint32_t n, ToGrayscalePolicy policy) noexcept;
/// One row of filter().abs_distance: n pixels.
void abs_distance_row(const float* in, float* out, std::uint32_t n, float level) noexcept;
/// One row of filter().norm2_sq_distance over n pixels, then the square root of the first
/// root_n values (norm2_distance: root_n >= n; 0 keeps the squares).
void color_distance_row(const float* r, const float* g, const float* b, float* out, std::uint32_t n, std::uint32_t root_n,
                        const std::array<float, 4>& color) noexcept;

/// The rows of a plane made on demand: source(y, scratch) returns row y (width floats), either
/// a row stored elsewhere or `scratch` (width floats) after filling it. It is called from
/// several threads at once, with a scratch row of each thread's own.
using RowSource = std::function<const float*(std::uint32_t y, float* scratch)>;

/// filter().linear_blur_5x5 of the width x height plane that `source` gives, without that
/// plane existing as a whole. Background level 0.
Component linear_blur_5x5(std::uint32_t width, std::uint32_t height, const RowSource& source);
/// The same with a source made for each band of output rows, for sources that stream their
/// rows: a band asks its own source for rows in increasing order, from two rows above its
/// first row on (bands run on separate threads).
Component linear_blur_5x5_streamed(std::uint32_t width, std::uint32_t height, const std::function<RowSource()>& band_source);

/// Receives rows of a plane in increasing order: sink(y, row), `row` valid during the call only.
using RowSink = std::function<void(std::uint32_t y, const float* row)>;
/// The rows of linear_blur_5x5_streamed given away as they are made instead of stored. The rows
/// are split into the bands of row_band_count(height, width) (bands run on separate threads);
/// band b of rows [first, end) makes band_sink(b, first, end) and hands it its rows and `halo`
/// rows more on each side (within the plane), each row with the values of the stored plane.
void linear_blur_5x5_rows(std::uint32_t width, std::uint32_t height, std::uint32_t halo, const std::function<RowSource()>& band_source,
                          const std::function<RowSink(std::size_t band, std::uint32_t first, std::uint32_t end)>& band_sink);

/// The rows of filter().upscale_2x(c), streamed two at a time from a first source row on,
/// with a working set of four rows: the upscaled plane never needs to exist as a whole. The
/// source is a plane, or a width x height plane given row by row.
/// \pre the source is not empty and outlives this object.
class Upscale2xRows
{
public:
    Upscale2xRows(const Component& c, std::uint32_t first_source_row);
    Upscale2xRows(std::uint32_t width, std::uint32_t height, RowSource source, std::uint32_t first_source_row);
    /// Writes the output rows 2t and 2t + 1 (2 x width floats each) of the next source row t.
    void next(float* even, float* odd);

private:
    void make_u(std::uint32_t j);
    float* u_row(std::uint32_t j) { return m_ring.data() + static_cast<std::size_t>(j % 4) * m_ring_stride; }

    std::uint32_t m_width;
    std::uint32_t m_height;
    RowSource m_source;
    std::uint32_t m_ring_stride;
    std::vector<float> m_ring;   ///< four horizontally interpolated frame rows
    std::vector<float> m_frame;  ///< a source row with two replicated pixels on each side
    std::vector<float> m_odd;
    std::uint32_t m_next;        ///< the next source row
};

}  // namespace bitmap
