#include "vectorization/source_preparation.h"

#include "bitmap/filters.h"
#include "bitmap/row_bands.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <future>
#include <thread>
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

/// One plane from the red, green and blue planes of a colour image, or from their 2x upscale,
/// streamed: combine(r, g, b, out, n) makes each output row from the rows of the three planes,
/// which are made a few rows at a time and never held whole. A gray image's three planes are
/// equal: one is made and passed three times.
template <typename Combine>
Component combine_planes(const Image<ColorPixel>& image, bool upscale, const Combine& combine)
{
    const std::uint32_t w = image.width();
    const std::uint32_t h = image.height();
    if (w == 0 || h == 0) { return Component(); }
    const std::uint32_t out_w = upscale ? 2 * w : w;
    Component out(out_w, upscale ? 2 * h : h);
    const int nb_planes = gray_pixels(image) ? 1 : 3;
    const auto channel = [&image](int k) {
        return [&image, k](std::uint32_t y, float* scratch) {
            channel_row(image.row(y), image.width(), k, scratch);
            return static_cast<const float*>(scratch);
        };
    };
    for_row_bands(h, out_w, [&](std::uint32_t first, std::uint32_t end) {
        const std::size_t n = out_w;
        std::vector<float> rows(static_cast<std::size_t>(nb_planes) * 2 * n);
        float* const plane[3] = {rows.data(), rows.data() + (nb_planes == 1 ? 0 : 2 * n), rows.data() + (nb_planes == 1 ? 0 : 4 * n)};
        if (!upscale) {
            for (std::uint32_t y = first; y < end; y++) {
                for (int k = 0; k < nb_planes; k++) { channel_row(image.row(y), w, k, plane[k]); }
                combine(plane[0], plane[1], plane[2], out.row_unchecked(y), w);
            }
            return;
        }
        std::vector<Upscale2xRows> upscaled;
        upscaled.reserve(static_cast<std::size_t>(nb_planes));
        for (int k = 0; k < nb_planes; k++) { upscaled.emplace_back(w, h, channel(k), first); }
        for (std::uint32_t t = first; t < end; t++) {
            for (int k = 0; k < nb_planes; k++) { upscaled[static_cast<std::size_t>(k)].next(plane[k], plane[k] + n); }
            combine(plane[0], plane[1], plane[2], out.row_unchecked(2 * t), out_w);
            combine(plane[0] + n, plane[1] + n, plane[2] + n, out.row_unchecked(2 * t + 1), out_w);
        }
    });
    return out;
}

}  // namespace

template <typename F>
ImageBundle<F, Component> distance_from_color_image(const ImageBundle<F, Image<ColorPixel>>& image, const std::array<float, 4>& color,
                                                    bool grayscale, bool upscale)
{
    ImageBundle<F, Component> result;
    if (grayscale) {
        const float level = (color[0] + color[1] + color[2]) / 3.f;
        result.image = combine_planes(image.image, upscale, [level](const float* r, const float* g, const float* b, float* out, std::uint32_t n) {
            gray_row(r, g, b, out, n, ToGrayscalePolicy::Avg);
            abs_distance_row(out, out, n, level);
        });
    } else {
        result.image = combine_planes(image.image, upscale, [&color](const float* r, const float* g, const float* b, float* out, std::uint32_t n) {
            color_distance_row(r, g, b, out, n, n, color);
        });
    }
    result.image.set_background_level(1.f);
    result.coordinates = upscale ? upscale_2x_coordinates(image.coordinates) : image.coordinates;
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

}  // namespace

template <typename F>
bitmap::ImageBundle<F, bitmap::Component> sobel_preprocessing(const bitmap::ImageBundle<F, bitmap::Component>& distance,
                                                              const SobelPreprocessingParams& params)
{
    using Coordinates = shapes::ImageCoordinates<F, unsigned int>;
    auto result = bitmap::bundle_map<F, bitmap::Component, bitmap::Component>(
        distance,
        [&params](const bitmap::Component& d) {
            // The distance plane in a frame of `margin_value`, thresholded, then blurred: the
            // framed and thresholded plane is made a row at a time for the blur and never held.
            const float margin_value = params.invert ? 0.f : 1.f;
            constexpr std::uint32_t m = segmentation_margin;
            const std::uint32_t w = d.width() + 2 * m;
            const std::uint32_t h = d.height() + 2 * m;
            float edge = 0.f;
            threshold_row(&margin_value, &edge, 1, params);
            const std::vector<float> edge_row(w, edge);
            bitmap::Component out = bitmap::linear_blur_5x5(w, h, [&](std::uint32_t y, float* scratch) {
                if (y < m || y - m >= d.height()) { return edge_row.data(); }
                std::fill(scratch, scratch + m, edge);
                threshold_row(d.row_unchecked(y - m), scratch + m, d.width(), params);
                std::fill(scratch + m + d.width(), scratch + w, edge);
                return static_cast<const float*>(scratch);
            });
            out.set_background_level(margin_value);
            return out;
        },
        [](const Coordinates& in) {
            constexpr F m = static_cast<F>(segmentation_margin);
            Coordinates out = in;
            out.size.x = static_cast<F>(static_cast<unsigned int>(in.size.x) + 2 * segmentation_margin);
            out.size.y = static_cast<F>(static_cast<unsigned int>(in.size.y) + 2 * segmentation_margin);
            out.origin.x = std::trunc(std::round(in.origin.x + m));
            out.origin.y = std::trunc(std::round(in.origin.y + m));
            return out;
        });
    result.opaque = true;
    return result;
}

template bitmap::ImageBundle<double, bitmap::Component> sobel_preprocessing(const bitmap::ImageBundle<double, bitmap::Component>&,
                                                                            const SobelPreprocessingParams&);

}  // namespace geom
