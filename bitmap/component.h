#pragma once
// Float planes: Component (one channel) and the RGB / RGBA sets of them.
//
// Layout of a Component, made for 8-wide float vector loops:
//   - stride: floats per buffer row, a multiple of 8 unless given explicitly;
//   - buffer: stride x height + 7 floats; the 7 spare floats make room to shift pixel (0, 0)
//     onto a 32-byte boundary (`offset`, 0..7 floats from the buffer start);
//   - pixel (x, y) lives at buffer[offset + y * stride + x].
// Padding floats (columns width..stride-1 and the spare floats) may hold anything; they are
// never visible through pixel(), equality, or row() up to the width.
//
// Cropping in place moves the offset, so after a crop the last row may have fewer than
// `stride` floats left in the buffer: loops that run over whole strides use row_extent().
//
// Values are nominally 0..1 (0 black or empty, 1 white or full); nothing enforces it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace bitmap {

/// Pixel coordinates of a component, in pixels.
struct PixelPos
{
    std::uint32_t x = 0;
    std::uint32_t y = 0;
};

/// A size in pixels.
struct PixelSize
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

class Component
{
public:
    /// How pixel_slow() reads outside the frame.
    enum class OutOfFrameBehavior
    {
        Background = 0,  ///< the background level
        Nearest = 1,     ///< the pixel at the coordinates clamped into the frame
    };

    /// Empty: no buffer, all sizes 0, background level 0.
    Component() noexcept = default;
    /// stride = width rounded up to a multiple of 8; pixels uninitialised; background level 0.
    Component(std::uint32_t width, std::uint32_t height);
    /// The same with an explicit stride (at least the width).
    Component(std::uint32_t width, std::uint32_t height, std::uint32_t stride);
    /// Every float of the buffer (padding included) and the background level set to `value`.
    Component(std::uint32_t width, std::uint32_t height, float value);

    Component(Component&& other) noexcept;
    Component& operator=(Component&& other) noexcept;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    ~Component() = default;

    /// Deep copy: same width, stride, height and background level; the pixels are copied row by
    /// row from the first pixel, so a cropped component copies safely.
    Component copy() const;

    std::uint32_t width() const noexcept { return m_width; }
    std::uint32_t height() const noexcept { return m_height; }
    std::uint32_t stride() const noexcept { return m_stride; }
    /// Index (in floats) of pixel (0, 0) in the buffer.
    std::size_t offset() const noexcept { return m_offset; }
    /// Floats in the buffer.
    std::size_t buffer_length() const noexcept { return m_length; }
    const float* buffer() const noexcept { return m_buffer.get(); }
    bool empty() const noexcept { return m_width == 0 || m_height == 0; }

    /// Number of floats that can be read or written from the start of every row, up to the
    /// stride: the stride for a component that was never cropped, at least the width always.
    std::uint32_t row_extent() const noexcept;

    /// First pixel of row y. Throws std::out_of_range when y >= height.
    float* row(std::uint32_t y);
    const float* row(std::uint32_t y) const;
    /// Pixel (x, y). Throws std::out_of_range when x >= width or y >= height.
    float& pixel(std::uint32_t x, std::uint32_t y);
    const float& pixel(std::uint32_t x, std::uint32_t y) const;
    float& pixel(PixelPos p) { return pixel(p.x, p.y); }
    const float& pixel(PixelPos p) const { return pixel(p.x, p.y); }

    /// Unchecked row access for the filters' inner loops (y < height).
    float* row_unchecked(std::uint32_t y) noexcept { return first_pixel() + static_cast<std::size_t>(y) * m_stride; }
    const float* row_unchecked(std::uint32_t y) const noexcept { return first_pixel() + static_cast<std::size_t>(y) * m_stride; }

    /// Never throws: the pixel inside the frame; outside (or on an empty component) the
    /// background level, except Nearest on a non-empty component, which clamps the coordinates.
    float pixel_slow(std::int64_t x, std::int64_t y, OutOfFrameBehavior behavior = OutOfFrameBehavior::Background) const noexcept;

    /// The pixel as a byte: value x 255 rounded half away from zero, clamped to 0..255.
    /// Throws like pixel().
    std::uint8_t discretized_pixel(std::uint32_t x, std::uint32_t y) const;

    float get_background_level() const noexcept { return m_background; }
    void set_background_level(float level) noexcept { m_background = level; }
    void cpy_background_level(const Component& other) noexcept { m_background = other.m_background; }

    /// Writes value into every float of the buffer, padding included.
    void fill(float value) noexcept;
    /// fill() with the background level.
    void fill() noexcept { fill(m_background); }
    /// Every float v of the buffer (padding included) becomes low when v < low, high when v > high.
    void clamp(float low, float high) noexcept;

    /// Crops in place without copying (buffer, stride and background level stay). The new width
    /// is min(x + width - 1, old width - 1) - x + 1 in unsigned 32-bit arithmetic, and 1 when
    /// x + width - 1 wraps below x; likewise the height.
    /// Throws std::out_of_range on an empty component or when x >= width or y >= height.
    void crop(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height);
    void crop(PixelPos corner, PixelSize size) { crop(corner.x, corner.y, size.width, size.height); }

    /// Equal sizes, background levels and pixels inside the frame (compared as floats, so any
    /// NaN makes them unequal); stride, offset and padding play no part.
    friend bool operator==(const Component& a, const Component& b) noexcept;
    friend bool operator!=(const Component& a, const Component& b) noexcept { return !(a == b); }

private:
    float* first_pixel() noexcept { return m_buffer.get() + m_offset; }
    const float* first_pixel() const noexcept { return m_buffer.get() + m_offset; }
    void allocate();

    std::uint32_t m_width = 0;   ///< pixels
    std::uint32_t m_stride = 0;  ///< floats per buffer row
    std::uint32_t m_height = 0;  ///< rows
    std::size_t m_offset = 0;    ///< floats from the buffer start to pixel (0, 0)
    float m_background = 0.f;    ///< the level of every pixel outside the frame
    std::size_t m_length = 0;    ///< floats in the buffer
    std::unique_ptr<float[]> m_buffer;
};

/// Three planes of equal size.
struct RGBComponents
{
    RGBComponents() noexcept = default;
    /// Three planes of the size, uninitialised.
    RGBComponents(std::uint32_t width, std::uint32_t height);
    RGBComponents(RGBComponents&&) noexcept = default;
    RGBComponents& operator=(RGBComponents&&) noexcept = default;
    RGBComponents copy() const;

    std::uint32_t width() const noexcept { return red.width(); }
    std::uint32_t height() const noexcept { return red.height(); }
    bool empty() const noexcept { return red.empty(); }

    Component red;
    Component green;
    Component blue;
};

/// Four planes of equal size; the alpha plane is straight coverage 0..1.
struct RGBAComponents
{
    /// Construction flags for the alpha plane: AlphaOpaque fills it with 1, else
    /// AlphaTransparent fills it with 0, else it stays uninitialised.
    static constexpr unsigned AlphaOpaque = 1u << 0;
    static constexpr unsigned AlphaTransparent = 1u << 1;

    RGBAComponents() noexcept = default;
    RGBAComponents(std::uint32_t width, std::uint32_t height, unsigned flags = 0);
    /// Takes the three planes of rgb and adds an alpha plane of their size.
    RGBAComponents(RGBComponents&& rgb, unsigned flags = 0);
    RGBAComponents(RGBAComponents&&) noexcept = default;
    RGBAComponents& operator=(RGBAComponents&&) noexcept = default;
    RGBAComponents copy() const;

    std::uint32_t width() const noexcept { return red.width(); }
    std::uint32_t height() const noexcept { return red.height(); }
    bool empty() const noexcept { return red.empty(); }

    Component red;
    Component green;
    Component blue;
    Component alpha;
};

}  // namespace bitmap
