/*
 * Instantiates both image templates here, matching the extern declarations in the header, and
 * converts pixels between bytes and float RGBA, truncating rather than rounding; also tests
 * whether every pixel is gray.
 */
#include "bitmap/image.h"

#include <algorithm>

namespace bitmap {

template class Image<ColorPixel>;
template class Image<BWPixel>;

namespace {
/// trunc(clamp(v * 255, 0, 255)), with NaN mapped to 0.
inline std::uint8_t to_byte(float v) noexcept
{
    v *= 255.f;
    // A NaN fails both comparisons and ends as 0; e.g. 0.5 scales to 127.5 and casts to 127.
    v = v > 0.f ? v : 0.f;
    v = v < 255.f ? v : 255.f;
    return static_cast<std::uint8_t>(v);
}
}  // namespace

ColorPixel to_color_pixel(const std::array<float, 4>& rgba) noexcept
{
    return ColorPixel{to_byte(rgba[0]), to_byte(rgba[1]), to_byte(rgba[2]), to_byte(rgba[3])};
}

std::array<float, 4> to_color_data(ColorPixel pixel) noexcept
{
    const auto f = [](std::uint8_t b) { return std::min(static_cast<float>(b) / 255.f, 1.f); };
    return {f(pixel.r), f(pixel.g), f(pixel.b), f(pixel.a)};
}

bool all_pixels_gray(const Image<ColorPixel>& image) noexcept
{
    return std::all_of(image.begin(), image.end(), [](const ColorPixel& p) { return p.r == p.g && p.g == p.b; });
}

}  // namespace bitmap
