#pragma once
// 8-bit images: colour pixels (straight RGBA), gray pixels, and the owning image type.
//
// An Image<Pixel> is a row-major array of width x height pixels, top row first, rows
// contiguous with no padding. A colour image buffer is therefore a plain RGBA8 byte array,
// which the codecs and the GPU upload rely on.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <type_traits>

namespace bitmap {

/// One colour pixel: red, green, blue, alpha in this memory order. Alpha 255 is opaque;
/// colours are straight (not premultiplied by alpha).
struct ColorPixel
{
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    friend constexpr bool operator==(const ColorPixel&, const ColorPixel&) noexcept = default;
};
static_assert(sizeof(ColorPixel) == 4 && std::is_trivially_copyable_v<ColorPixel>);

/// One gray level, 0 black .. 255 white.
struct BWPixel
{
    std::uint8_t v = 0;

    friend constexpr bool operator==(const BWPixel&, const BWPixel&) noexcept = default;
};
static_assert(sizeof(BWPixel) == 1 && std::is_trivially_copyable_v<BWPixel>);

/// An owning 8-bit image. Move-only; copy() makes a deep copy.
template <typename Pixel>
class Image
{
public:
    using pixel_type = Pixel;

    Image() noexcept = default;
    /// Allocates width x height pixels, left uninitialised.
    Image(std::uint32_t width, std::uint32_t height)
        : m_width(width)
        , m_height(height)
        , m_length(static_cast<std::size_t>(width) * height)
        , m_pixels(m_length ? new Pixel[m_length] : nullptr, Release{})
    {}
    /// Allocates width x height pixels all set to `value`.
    Image(std::uint32_t width, std::uint32_t height, Pixel value);

    /// Takes ownership of width x height pixels allocated with std::malloc (as C codecs hand
    /// out their buffers), freed with std::free: no copy is made.
    static Image adopt_malloced(std::uint32_t width, std::uint32_t height, Pixel* pixels) noexcept
    {
        Image image;
        image.m_width = width;
        image.m_height = height;
        image.m_length = pixels ? static_cast<std::size_t>(width) * height : 0;
        image.m_pixels = Pixels(pixels, Release{&free_malloced});
        return image;
    }

    Image(Image&& other) noexcept { swap(other); }
    Image& operator=(Image&& other) noexcept
    {
        Image tmp(std::move(other));
        swap(tmp);
        return *this;
    }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    /// Deep copy. Throws std::invalid_argument "Buffers size mismatch" when the buffer does
    /// not hold exactly width x height pixels.
    Image copy() const
    {
        if (m_length != static_cast<std::size_t>(m_width) * m_height) { throw std::invalid_argument("Buffers size mismatch"); }
        Image result(m_width, m_height);
        for (std::size_t i = 0; i < m_length; i++) { result.m_pixels[i] = m_pixels[i]; }
        return result;
    }

    std::uint32_t width() const noexcept { return m_width; }
    std::uint32_t height() const noexcept { return m_height; }
    /// Number of pixels in the buffer (0 when there is none).
    std::size_t buffer_length() const noexcept { return m_length; }
    bool empty() const noexcept { return m_width == 0 || m_height == 0; }

    Pixel* data() noexcept { return m_pixels.get(); }
    const Pixel* data() const noexcept { return m_pixels.get(); }
    Pixel* begin() noexcept { return data(); }
    Pixel* end() noexcept { return data() + m_length; }
    const Pixel* begin() const noexcept { return data(); }
    const Pixel* end() const noexcept { return data() + m_length; }

    /// Row y (unchecked).
    Pixel* row(std::uint32_t y) noexcept { return data() + static_cast<std::size_t>(y) * m_width; }
    const Pixel* row(std::uint32_t y) const noexcept { return data() + static_cast<std::size_t>(y) * m_width; }
    /// Pixel (x, y) (unchecked).
    Pixel& operator()(std::uint32_t x, std::uint32_t y) noexcept { return row(y)[x]; }
    const Pixel& operator()(std::uint32_t x, std::uint32_t y) const noexcept { return row(y)[x]; }

private:
    void swap(Image& other) noexcept
    {
        std::swap(m_width, other.m_width);
        std::swap(m_height, other.m_height);
        std::swap(m_length, other.m_length);
        std::swap(m_pixels, other.m_pixels);
    }

    std::uint32_t m_width = 0;   ///< pixels
    std::uint32_t m_height = 0;  ///< pixels
    std::size_t m_length = 0;    ///< pixels in the buffer

    /// How the buffer goes: delete[] (allocated here) or std::free (adopted).
    static void delete_array(Pixel* p) noexcept { delete[] p; }
    static void free_malloced(Pixel* p) noexcept { std::free(p); }
    struct Release
    {
        void (*release)(Pixel*) noexcept = &delete_array;
        void operator()(Pixel* p) const noexcept { release(p); }
    };
    using Pixels = std::unique_ptr<Pixel[], Release>;
    Pixels m_pixels;
};

template <typename Pixel>
Image<Pixel>::Image(std::uint32_t width, std::uint32_t height, Pixel value) : Image(width, height)
{
    std::fill_n(m_pixels.get(), m_length, value);
}

using ColorImage = Image<ColorPixel>;
using GrayscaleImage = Image<BWPixel>;

extern template class Image<ColorPixel>;
extern template class Image<BWPixel>;

/// Float RGBA (nominally 0..1) to a pixel: each channel v becomes trunc(clamp(v * 255, 0, 255))
/// (truncation, not rounding; NaN gives 0).
ColorPixel to_color_pixel(const std::array<float, 4>& rgba) noexcept;

/// A pixel to float RGBA: each byte b becomes min(b / 255, 1).
std::array<float, 4> to_color_data(ColorPixel pixel) noexcept;

/// True when every pixel has red = green = blue (true for an empty image).
bool all_pixels_gray(const Image<ColorPixel>& image) noexcept;

}  // namespace bitmap
