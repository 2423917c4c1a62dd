#include "vectorization/source_preparation.h"

#include "bitmap/filters.h"
#include "bitmap/row_bands.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

namespace bitmap {

namespace {

template <typename F>
using Coordinates = shapes::ImageCoordinates<F, unsigned int>;

template <typename F>
Coordinates<F> same_coordinates(const Coordinates<F>& c)
{
    return c;
}

}  // namespace

template <typename F>
ImageBundle<F, RGBComponents> bundle_to_rgb_components(const ImageBundle<F, Image<ColorPixel>>& bundle)
{
    return bundle_map<F, RGBComponents, Image<ColorPixel>>(
        bundle, [](const Image<ColorPixel>& img) { return conversion().to_rgb_components(img); }, same_coordinates<F>);
}

template <typename F>
ImageBundle<F, Component> extract_brightness_component(const ImageBundle<F, RGBComponents>& bundle)
{
    return bundle_map<F, Component, RGBComponents>(
        bundle,
        [](const RGBComponents& rgb) {
            Component gray = conversion().to_grayscale(rgb, ToGrayscalePolicy::Avg);
            gray.set_background_level(filter().border_avg(gray));
            return gray;
        },
        same_coordinates<F>);
}

template <typename F>
ImageBundle<F, RGBComponents> upscale_2x(const ImageBundle<F, RGBComponents>& bundle)
{
    // The three planes are independent: interpolate them on separate threads. Each plane gets
    // exactly the computation of the sequential form, so the result does not depend on timing.
    return bundle_map<F, RGBComponents, RGBComponents>(
        bundle,
        [](const RGBComponents& rgb) {
            const auto upscale = [](const Component& c) { return filter().upscale_2x(c); };
            RGBComponents out;
            if (std::thread::hardware_concurrency() > 1) {
                auto red = std::async(std::launch::async, upscale, std::cref(rgb.red));
                auto green = std::async(std::launch::async, upscale, std::cref(rgb.green));
                out.blue = upscale(rgb.blue);
                out.red = red.get();
                out.green = green.get();
            } else {
                out = filter().upscale_2x(rgb);
            }
            return out;
        },
        upscale_2x_coordinates<F>);
}

template <typename F>
Coordinates<F> upscale_2x_coordinates(const Coordinates<F>& c)
{
    constexpr F ratio = F(2);  // new width over old width
    Coordinates<F> out = c;
    out.size.x = ratio * static_cast<F>(static_cast<unsigned int>(c.size.x));
    out.size.y = ratio * static_cast<F>(static_cast<unsigned int>(c.size.y));
    out.origin.x = std::round(c.origin.x * ratio);
    out.origin.y = std::round(c.origin.y * ratio);
    out.scale = c.scale / ratio;
    return out;
}

namespace {

/// True when every pixel has r = g = b: the three planes of the image are then equal.
bool gray_pixels(const Image<ColorPixel>& image)
{
    for (std::uint32_t y = 0; y < image.height(); y++) {
        const ColorPixel* row = image.row(y);
        for (std::uint32_t x = 0; x < image.width(); x++) {
            if (row[x].r != row[x].g || row[x].r != row[x].b) { return false; }
        }
    }
    return true;
}

/// The rows of one plane made from the red, green and blue planes of a colour image, or from
/// their 2x upscale: combine(r, g, b, out, n) makes an output row from the rows of the three
/// planes, which are made a few rows at a time and never held whole. Rows are asked for in
/// increasing order from `first_row` on. A gray image's three planes are equal: one is made and
/// passed three times.
template <typename Combine>
class PlaneRows
{
public:
    PlaneRows(const Image<ColorPixel>& image, bool upscale, bool gray_image, const Combine& combine, std::uint32_t first_row)
        : m_image(image)
        , m_upscale(upscale)
        , m_nb_planes(gray_image ? 1 : 3)
        , m_width(upscale ? 2 * image.width() : image.width())
        , m_combine(combine)
        , m_rows(static_cast<std::size_t>(m_nb_planes) * 2 * m_width)
        , m_next_pair(first_row / 2)
    {
        if (!upscale) { return; }
        m_upscaled.reserve(static_cast<std::size_t>(m_nb_planes));
        for (int k = 0; k < m_nb_planes; k++) {
            m_upscaled.emplace_back(image.width(), image.height(), [&image, k](std::uint32_t y, float* scratch) {
                channel_row(image.row(y), image.width(), k, scratch);
                return static_cast<const float*>(scratch);
            }, m_next_pair);
        }
    }

    std::uint32_t width() const noexcept { return m_width; }

    /// Writes output row y (width() floats).
    void operator()(std::uint32_t y, float* out)
    {
        const std::size_t n = m_width;
        const auto plane = [&](int k) { return m_rows.data() + (m_nb_planes == 1 ? 0 : static_cast<std::size_t>(k) * 2 * n); };
        if (!m_upscale) {
            for (int k = 0; k < m_nb_planes; k++) { channel_row(m_image.row(y), m_image.width(), k, plane(k)); }
            m_combine(plane(0), plane(1), plane(2), out, m_width);
            return;
        }
        // Rows 2t and 2t + 1 come from the interpolation of source row t, made together.
        for (const std::uint32_t t = y / 2; m_next_pair <= t; m_next_pair++) {
            for (int k = 0; k < m_nb_planes; k++) { m_upscaled[static_cast<std::size_t>(k)].next(plane(k), plane(k) + n); }
        }
        const std::size_t odd = y % 2 == 1 ? n : 0;
        m_combine(plane(0) + odd, plane(1) + odd, plane(2) + odd, out, m_width);
    }

private:
    const Image<ColorPixel>& m_image;
    bool m_upscale;
    int m_nb_planes;
    std::uint32_t m_width;
    Combine m_combine;
    std::vector<float> m_rows;  ///< per plane: the current row, or the current pair of rows
    std::vector<Upscale2xRows> m_upscaled;
    std::uint32_t m_next_pair;  ///< the next source row to interpolate
};

/// The whole plane of PlaneRows, in bands of rows on separate threads for large images.
template <typename Combine>
Component combine_planes(const Image<ColorPixel>& image, bool upscale, const Combine& combine)
{
    const std::uint32_t w = image.width();
    const std::uint32_t h = image.height();
    if (w == 0 || h == 0) { return Component(); }
    const std::uint32_t scale = upscale ? 2 : 1;
    Component out(scale * w, scale * h);
    const bool gray = gray_pixels(image);
    for_row_bands(h, scale * w, [&](std::uint32_t first, std::uint32_t end) {
        PlaneRows<Combine> rows(image, upscale, gray, combine, scale * first);
        for (std::uint32_t y = scale * first; y < scale * end; y++) { rows(y, out.row_unchecked(y)); }
    });
    return out;
}

/// The combinations of the distance planes: to the colour, or of the brightness to its level.
struct ColorDistanceRow
{
    std::array<float, 4> color;
    void operator()(const float* r, const float* g, const float* b, float* out, std::uint32_t n) const
    {
        color_distance_row(r, g, b, out, n, n, color);
    }
};
struct BrightnessDistanceRow
{
    float level;
    void operator()(const float* r, const float* g, const float* b, float* out, std::uint32_t n) const
    {
        gray_row(r, g, b, out, n, ToGrayscalePolicy::Avg);
        abs_distance_row(out, out, n, level);
    }
};
struct BrightnessRow
{
    void operator()(const float* r, const float* g, const float* b, float* out, std::uint32_t n) const
    {
        gray_row(r, g, b, out, n, ToGrayscalePolicy::Avg);
    }
};
/// The brightness level of a segmentation colour: the mean of its red, green and blue.
float brightness_level(const std::array<float, 4>& color)
{
    return (color[0] + color[1] + color[2]) / 3.f;
}

}  // namespace

template <typename F>
ImageBundle<F, Component> distance_from_color_image(const ImageBundle<F, Image<ColorPixel>>& image, const std::array<float, 4>& color,
                                                    bool grayscale, bool upscale)
{
    ImageBundle<F, Component> result;
    result.image = grayscale ? combine_planes(image.image, upscale, BrightnessDistanceRow{brightness_level(color)})
                             : combine_planes(image.image, upscale, ColorDistanceRow{color});
    result.image.set_background_level(1.f);
    result.coordinates = upscale ? upscale_2x_coordinates(image.coordinates) : image.coordinates;
    result.opaque = true;
    result.source_info = image.source_info;
    return result;
}

template <typename F>
ImageBundle<F, Component> brightness_from_color_image(const ImageBundle<F, Image<ColorPixel>>& image)
{
    ImageBundle<F, Component> result;
    result.image = combine_planes(image.image, false, BrightnessRow{});
    result.image.set_background_level(filter().border_avg(result.image));
    result.coordinates = image.coordinates;
    result.opaque = true;
    result.source_info = image.source_info;
    return result;
}

template <typename F>
ImageBundle<F, Component> extract_color_distance(const ImageBundle<F, RGBComponents>& bundle, const std::array<float, 4>& color)
{
    return bundle_map<F, Component, RGBComponents>(
        bundle, [&color](const RGBComponents& rgb) { return filter().norm2_distance(rgb, color); }, same_coordinates<F>);
}

template <typename F>
ImageBundle<F, Component> extract_component_distance(const ImageBundle<F, Component>& bundle, float level)
{
    return bundle_map<F, Component, Component>(
        bundle, [level](const Component& c) { return filter().abs_distance(c, level); }, same_coordinates<F>);
}


template ImageBundle<double, RGBComponents> bundle_to_rgb_components(const ImageBundle<double, Image<ColorPixel>>&);
template ImageBundle<double, Component> extract_brightness_component(const ImageBundle<double, RGBComponents>&);
template ImageBundle<double, Component> brightness_from_color_image(const ImageBundle<double, Image<ColorPixel>>&);
template ImageBundle<double, RGBComponents> upscale_2x(const ImageBundle<double, RGBComponents>&);
template ImageBundle<double, Component> extract_color_distance(const ImageBundle<double, RGBComponents>&, const std::array<float, 4>&);
template ImageBundle<double, Component> extract_component_distance(const ImageBundle<double, Component>&, float);
template Coordinates<double> upscale_2x_coordinates(const Coordinates<double>&);
template ImageBundle<double, Component> distance_from_color_image(const ImageBundle<double, Image<ColorPixel>>&, const std::array<float, 4>&, bool,
                                                                  bool);

}  // namespace bitmap

namespace geom {

namespace {

constexpr std::uint32_t segmentation_margin = 4;  // pixels of frame around the distance plane

/// The thresholding of the mode over n values (modes other than 0 and 1 copy them).
void threshold_row(const float* in, float* out, std::uint32_t n, const SobelPreprocessingParams& params)
{
    const float t = params.threshold;
    if (params.mode == 0) {
        for (std::uint32_t x = 0; x < n; x++) { out[x] = std::clamp(in[x] + 0.5f - t, 0.f, 1.f); }
    } else if (params.mode == 1) {
        const float low = (1.f - params.ramp) * t;
        const float width = 2.f * params.ramp * t;
        for (std::uint32_t x = 0; x < n; x++) { out[x] = std::clamp((in[x] - low) / width, 0.f, 1.f); }
    } else {
        std::copy(in, in + n, out);
    }
}

/// The coordinates of the segmented field: the frame moves the origin by the margin.
template <typename F>
shapes::ImageCoordinates<F, unsigned int> segmentation_coordinates(const shapes::ImageCoordinates<F, unsigned int>& in)
{
    constexpr F m = static_cast<F>(segmentation_margin);
    shapes::ImageCoordinates<F, unsigned int> out = in;
    out.size.x = static_cast<F>(static_cast<unsigned int>(in.size.x) + 2 * segmentation_margin);
    out.size.y = static_cast<F>(static_cast<unsigned int>(in.size.y) + 2 * segmentation_margin);
    out.origin.x = std::trunc(std::round(in.origin.x + m));
    out.origin.y = std::trunc(std::round(in.origin.y + m));
    return out;
}

/// The background level of the segmented field: the frame's value before the threshold.
float segmentation_background(const SobelPreprocessingParams& params) { return params.invert ? 0.f : 1.f; }

/// The rows of the segmented field of a dw x dh distance plane given row by row, before the
/// blur: make_rows(first_row) gives each band of the blur its own stream of rows, called as
/// rows(y, out) with y increasing from first_row. The rows are framed and thresholded as they
/// come. Calls blur(w, h, band_source) with the framed size and the blur's band sources; the
/// sources live until it returns.
template <typename MakeRows, typename Blur>
void with_segmentation_rows(std::uint32_t dw, std::uint32_t dh, const SobelPreprocessingParams& params, const MakeRows& make_rows, const Blur& blur)
{
    const float margin_value = segmentation_background(params);
    constexpr std::uint32_t m = segmentation_margin;
    const std::uint32_t w = dw + 2 * m;
    const std::uint32_t h = dh + 2 * m;
    float edge = 0.f;
    threshold_row(&margin_value, &edge, 1, params);
    const std::vector<float> edge_row(w, edge);
    blur(w, h, [&]() -> bitmap::RowSource {
        // The band's rows of the distance plane, made from its first inside row on.
        auto rows = std::make_shared<std::optional<decltype(make_rows(0u))>>();
        return [&, rows](std::uint32_t y, float* scratch) -> const float* {
            if (y < m || y - m >= dh) { return edge_row.data(); }
            if (!*rows) { rows->emplace(make_rows(y - m)); }
            std::fill(scratch, scratch + m, edge);
            (**rows)(y - m, scratch + m);
            threshold_row(scratch + m, scratch + m, dw, params);
            std::fill(scratch + m + dw, scratch + w, edge);
            return scratch;
        };
    });
}

/// The segmented field of a dw x dh distance plane given row by row (see with_segmentation_rows),
/// blurred into a plane.
template <typename MakeRows>
bitmap::Component segment_rows(std::uint32_t dw, std::uint32_t dh, const SobelPreprocessingParams& params, const MakeRows& make_rows)
{
    bitmap::Component out;
    with_segmentation_rows(dw, dh, params, make_rows, [&out](std::uint32_t w, std::uint32_t h, const std::function<bitmap::RowSource()>& source) {
        out = bitmap::linear_blur_5x5_streamed(w, h, source);
    });
    out.set_background_level(segmentation_background(params));
    return out;
}

/// The boundary of the segmented field of a dw x dh distance plane given row by row (see
/// with_segmentation_rows), from the blur's rows as they are made.
template <typename F, typename MakeRows>
FieldBoundary<F> segment_boundary(std::uint32_t dw, std::uint32_t dh, const shapes::ImageCoordinates<F, unsigned int>& coordinates,
                                  const SobelPreprocessingParams& params, const BoundaryPointCloudParams& cloud_params, const MakeRows& make_rows)
{
    FieldBoundary<F> out;
    with_segmentation_rows(dw, dh, params, make_rows, [&](std::uint32_t w, std::uint32_t h, const std::function<bitmap::RowSource()>& source) {
        out = boundary_from_field_rows<F>(w, h, coordinates, segmentation_background(params), cloud_params,
                                          [&](const auto& band_sink) { bitmap::linear_blur_5x5_rows(w, h, 1, source, band_sink); });
    });
    return out;
}

/// Calls fn(dw, dh, make_rows) with the size of the distance plane of a colour image to a
/// colour (of its 2x upscale when asked) and the maker of its row streams (see
/// with_segmentation_rows), which make the rows from the image's pixels.
template <typename Fn>
void with_distance_rows(const bitmap::Image<bitmap::ColorPixel>& img, const std::array<float, 4>& color, bool grayscale, bool upscale, const Fn& fn)
{
    const std::uint32_t scale = upscale ? 2 : 1;
    const bool gray = bitmap::gray_pixels(img);
    const auto with = [&](const auto& combine) {
        using Rows = bitmap::PlaneRows<std::decay_t<decltype(combine)>>;
        fn(scale * img.width(), scale * img.height(), [&](std::uint32_t first_row) { return Rows(img, upscale, gray, combine, first_row); });
    };
    if (grayscale) {
        with(bitmap::BrightnessDistanceRow{bitmap::brightness_level(color)});
    } else {
        with(bitmap::ColorDistanceRow{color});
    }
}

/// The row streams of a stored distance plane.
auto plane_row_maker(const bitmap::Component& d)
{
    return [&d](std::uint32_t) {
        return [&d](std::uint32_t y, float* out) { std::copy(d.row_unchecked(y), d.row_unchecked(y) + d.width(), out); };
    };
}

}  // namespace

template <typename F>
bitmap::ImageBundle<F, bitmap::Component> segmentation_from_color_image(const bitmap::ImageBundle<F, bitmap::Image<bitmap::ColorPixel>>& image,
                                                                        const std::array<float, 4>& color, bool grayscale, bool upscale,
                                                                        const SobelPreprocessingParams& params)
{
    bitmap::ImageBundle<F, bitmap::Component> result;
    with_distance_rows(image.image, color, grayscale, upscale, [&](std::uint32_t dw, std::uint32_t dh, const auto& make_rows) {
        result.image = segment_rows(dw, dh, params, make_rows);
    });
    result.coordinates = segmentation_coordinates(upscale ? bitmap::upscale_2x_coordinates(image.coordinates) : image.coordinates);
    result.opaque = true;
    result.source_info = image.source_info;
    return result;
}

template <typename F>
bitmap::ImageBundle<F, bitmap::Component> sobel_preprocessing(const bitmap::ImageBundle<F, bitmap::Component>& distance,
                                                              const SobelPreprocessingParams& params)
{
    auto result = bitmap::bundle_map<F, bitmap::Component, bitmap::Component>(
        distance,
        [&params](const bitmap::Component& d) { return segment_rows(d.width(), d.height(), params, plane_row_maker(d)); },
        segmentation_coordinates<F>);
    result.opaque = true;
    return result;
}

template <typename F>
FieldBoundary<F> boundary_from_color_image(const bitmap::ImageBundle<F, bitmap::Image<bitmap::ColorPixel>>& image, const std::array<float, 4>& color,
                                           bool grayscale, bool upscale, const SobelPreprocessingParams& params,
                                           const BoundaryPointCloudParams& cloud_params)
{
    const auto coordinates = segmentation_coordinates(upscale ? bitmap::upscale_2x_coordinates(image.coordinates) : image.coordinates);
    FieldBoundary<F> result;
    with_distance_rows(image.image, color, grayscale, upscale, [&](std::uint32_t dw, std::uint32_t dh, const auto& make_rows) {
        result = segment_boundary(dw, dh, coordinates, params, cloud_params, make_rows);
    });
    return result;
}

template <typename F>
FieldBoundary<F> boundary_from_distance(const bitmap::ImageBundle<F, bitmap::Component>& distance, const SobelPreprocessingParams& params,
                                        const BoundaryPointCloudParams& cloud_params)
{
    const bitmap::Component& d = distance.image;
    return segment_boundary(d.width(), d.height(), segmentation_coordinates(distance.coordinates), params, cloud_params, plane_row_maker(d));
}

template bitmap::ImageBundle<double, bitmap::Component> sobel_preprocessing(const bitmap::ImageBundle<double, bitmap::Component>&,
                                                                            const SobelPreprocessingParams&);
template bitmap::ImageBundle<double, bitmap::Component> segmentation_from_color_image(
    const bitmap::ImageBundle<double, bitmap::Image<bitmap::ColorPixel>>&, const std::array<float, 4>&, bool, bool, const SobelPreprocessingParams&);

template FieldBoundary<double> boundary_from_color_image(const bitmap::ImageBundle<double, bitmap::Image<bitmap::ColorPixel>>&,
                                                         const std::array<float, 4>&, bool, bool, const SobelPreprocessingParams&,
                                                         const BoundaryPointCloudParams&);
template FieldBoundary<double> boundary_from_distance(const bitmap::ImageBundle<double, bitmap::Component>&, const SobelPreprocessingParams&,
                                                      const BoundaryPointCloudParams&);

}  // namespace geom
