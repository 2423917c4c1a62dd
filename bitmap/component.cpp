/*
 * Implements the float plane Component, which allocates a padded buffer with pixel (0, 0) on a
 * 32-byte boundary, gives checked and unchecked pixel access, crops in place by moving the offset,
 * and makes deep copies; it also builds the RGB and RGBA sets from planes of one size. Pixel reads
 * go through row_unchecked, which adds y times stride to buffer plus offset, so a crop only
 * changes offset, width and height. A move hands over the buffer and leaves the source with zero
 * sizes and no buffer.
 */
#include "bitmap/component.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>

namespace bitmap {

namespace {

constexpr std::uint32_t round_up_to_8(std::uint32_t width)
{
    // The rounding is done in 64 bits so a width near the 32-bit limit cannot wrap. Adding 7 and
    // clearing the low three bits turns 13 into 16, and leaves 16 as 16.
    const std::uint64_t stride = (static_cast<std::uint64_t>(width) + 7u) & ~std::uint64_t{7};
    if (stride > std::numeric_limits<std::uint32_t>::max()) { throw std::length_error("Component width too large"); }
    return static_cast<std::uint32_t>(stride);
}

[[noreturn]] void throw_out_of_range_pixel(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h)
{
    std::stringstream out;
    out << "Out of range pixel(" << x << ", " << y << ") on monochrome component with size " << w << "x" << h;
    throw std::out_of_range(out.str());
}

}  // namespace

Component::Component(std::uint32_t width, std::uint32_t height) : Component(width, height, round_up_to_8(width)) {}

// The stride is raised to at least the width, so rows never overlap even when a smaller stride is
// passed.
Component::Component(std::uint32_t width, std::uint32_t height, std::uint32_t stride)
    : m_width(width)
    , m_stride(std::max(stride, width))
    , m_height(height)
{
    allocate();
}

Component::Component(std::uint32_t width, std::uint32_t height, float value) : Component(width, height)
{
    m_background = value;
    fill(value);
}

void Component::allocate()
{
    // new[] aligns floats to at least 4 bytes, so the misalignment is at most 28 bytes; that shift
    // of up to 7 floats needs the 7 spare floats.
    m_length = static_cast<std::size_t>(m_stride) * m_height + 7u;
    m_buffer.reset(new float[m_length]);
    // Shift pixel (0, 0) to the first 32-byte boundary at or after the buffer start.
    const auto address = reinterpret_cast<std::uintptr_t>(m_buffer.get());
    // The outer % 32 makes an aligned address give 0 rather than 32. An address at 20 mod 32 needs
    // 12 bytes, so the offset is 3 floats.
    m_offset = ((32u - address % 32u) % 32u) / sizeof(float);
}

Component::Component(Component&& other) noexcept
    : m_width(other.m_width)
    , m_stride(other.m_stride)
    , m_height(other.m_height)
    , m_offset(other.m_offset)
    , m_background(other.m_background)
    , m_length(other.m_length)
    , m_buffer(std::move(other.m_buffer))
{
    // The source ends up empty, with a null buffer and zero length, so copy(), fill(), clamp() and
    // row_extent() on it do nothing harmful.
    other.m_width = other.m_stride = other.m_height = 0;
    other.m_offset = 0;
    other.m_length = 0;
}

Component& Component::operator=(Component&& other) noexcept
{
    // Guards against self-move, where clearing other would also clear this object.
    if (this != &other)
    {
        m_width = other.m_width;
        m_stride = other.m_stride;
        m_height = other.m_height;
        m_offset = other.m_offset;
        m_background = other.m_background;
        m_length = other.m_length;
        m_buffer = std::move(other.m_buffer);
        other.m_width = other.m_stride = other.m_height = 0;
        other.m_offset = 0;
        other.m_length = 0;
    }
    return *this;
}

Component Component::copy() const
{
    // An empty source gives an empty copy that keeps only the background level.
    if (!m_buffer) { Component result; result.m_background = m_background; return result; }
    // The result is never cropped: its offset comes from its own allocation, so only the row
    // contents are copied.
    Component result(m_width, m_height, m_stride);
    result.m_background = m_background;
    // Row by row: after an in-place crop the last row may have fewer than `stride` floats left.
    const std::uint32_t extent = row_extent();
    for (std::uint32_t y = 0; y < m_height; y++)
    {
        const float* src = row_unchecked(y);
        float* dst = result.row_unchecked(y);
        std::memcpy(dst, src, extent * sizeof(float));
        // The padding past the copied extent is zeroed rather than left uninitialised.
        std::fill(dst + extent, dst + m_stride, 0.f);
    }
    return result;
}

std::uint32_t Component::row_extent() const noexcept
{
    if (m_height == 0 || !m_buffer) { return m_stride; }
    const std::size_t last_row_start = m_offset + static_cast<std::size_t>(m_height - 1) * m_stride;
    // Example: width and stride 16, height 4, offset 0, length 71, cropped at (10, 3). The offset
    // becomes 58 and the height 1, so 13 floats are left. That is fewer than the stride but still
    // at least the new width of 6.
    const std::size_t left = m_length - last_row_start;
    return static_cast<std::uint32_t>(std::min<std::size_t>(m_stride, left));
}

float* Component::row(std::uint32_t y)
{
    // Both overloads share the const version's bounds check.
    return const_cast<float*>(static_cast<const Component*>(this)->row(y));
}

const float* Component::row(std::uint32_t y) const
{
    if (y >= m_height)
    {
        std::stringstream out;
        out << "Out of range pixel row(" << y << ") on monochrome component with size " << m_width << "x" << m_height;
        throw std::out_of_range(out.str());
    }
    return row_unchecked(y);
}

float& Component::pixel(std::uint32_t x, std::uint32_t y)
{
    return const_cast<float&>(static_cast<const Component*>(this)->pixel(x, y));
}

const float& Component::pixel(std::uint32_t x, std::uint32_t y) const
{
    if (x >= m_width || y >= m_height) { throw_out_of_range_pixel(x, y, m_width, m_height); }
    return row_unchecked(y)[x];
}

float Component::pixel_slow(std::int64_t x, std::int64_t y, OutOfFrameBehavior behavior) const noexcept
{
    if (empty()) { return m_background; }
    const bool inside = x >= 0 && y >= 0 && x < m_width && y < m_height;
    if (!inside)
    {
        if (behavior != OutOfFrameBehavior::Nearest) { return m_background; }
        // The component is not empty here, so width - 1 and height - 1 cannot wrap.
        x = std::clamp<std::int64_t>(x, 0, m_width - 1);
        y = std::clamp<std::int64_t>(y, 0, m_height - 1);
    }
    return row_unchecked(static_cast<std::uint32_t>(y))[x];
}

std::uint8_t Component::discretized_pixel(std::uint32_t x, std::uint32_t y) const
{
    // std::round rounds halves away from zero, so 0.5 becomes 127.5 and then 128.
    const float v = std::round(pixel(x, y) * 255.f);
    // The negated test maps both negative values and NaN to 0.
    if (!(v > 0.f)) { return 0; }
    return v < 255.f ? static_cast<std::uint8_t>(v) : std::uint8_t{255};
}

void Component::fill(float value) noexcept
{
    // The fill covers the whole buffer, including the floats before the offset and past every
    // row's width.
    if (m_buffer) { std::fill(m_buffer.get(), m_buffer.get() + m_length, value); }
}

void Component::clamp(float low, float high) noexcept
{
    float* data = m_buffer.get();
    for (std::size_t i = 0; i < m_length; i++)
    {
        const float v = data[i];
        // A NaN fails both comparisons and stays NaN.
        data[i] = v < low ? low : (v > high ? high : v);
    }
}

void Component::crop(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height)
{
    if (empty()) { throw std::out_of_range("Attempt to crop an empty monochrome component"); }
    if (x >= m_width || y >= m_height)
    {
        std::stringstream out;
        out << "Out of range crop top left corner (" << x << ", " << y << ") on monochrome component with size " << m_width << "x" << m_height;
        throw std::out_of_range(out.str());
    }
    const auto new_extent = [](std::uint32_t start, std::uint32_t length, std::uint32_t old_length) -> std::uint32_t {
        const std::uint32_t last = start + length - 1u;  // wraps on purpose for a zero length
        if (last < start) { return 1u; }
        // Example: x = 3, width 10, old width 8 gives last = 12, so min(12, 7) - 3 + 1 = 5
        // columns.
        return std::min(last, old_length - 1u) - start + 1u;
    };
    const std::uint32_t new_width = new_extent(x, width, m_width);
    const std::uint32_t new_height = new_extent(y, height, m_height);
    // Only the offset moves. The stride and buffer stay, so the cropped rows still step by the old
    // stride.
    m_offset += static_cast<std::size_t>(y) * m_stride + x;
    m_width = new_width;
    m_height = new_height;
}

bool operator==(const Component& a, const Component& b) noexcept
{
    // The background levels are compared with ==, so a NaN background makes the components
    // unequal.
    if (a.m_width != b.m_width || a.m_height != b.m_height || !(a.m_background == b.m_background)) { return false; }
    for (std::uint32_t y = 0; y < a.m_height; y++)
    {
        const float* ra = a.row_unchecked(y);
        const float* rb = b.row_unchecked(y);
        for (std::uint32_t x = 0; x < a.m_width; x++)
        {
            if (!(ra[x] == rb[x])) { return false; }
        }
    }
    return true;
}

// RGB and RGBA sets

RGBComponents::RGBComponents(std::uint32_t width, std::uint32_t height)
    : red(width, height)
    , green(width, height)
    , blue(width, height)
{}

RGBComponents RGBComponents::copy() const
{
    RGBComponents result;
    // Planes have no copy constructor, so each plane is deep-copied and move-assigned into a
    // default-constructed result.
    result.red = red.copy();
    result.green = green.copy();
    result.blue = blue.copy();
    return result;
}

namespace {
void init_alpha(Component& alpha, unsigned flags)
{
    // When both flags are set, opaque wins.
    if (flags & RGBAComponents::AlphaOpaque) { alpha.fill(1.f); }
    else if (flags & RGBAComponents::AlphaTransparent) { alpha.fill(0.f); }
}
}  // namespace

RGBAComponents::RGBAComponents(std::uint32_t width, std::uint32_t height, unsigned flags)
    : red(width, height)
    , green(width, height)
    , blue(width, height)
    , alpha(width, height)
{
    init_alpha(alpha, flags);
}

// red is declared before alpha, so it is already initialised when alpha reads red.width(), and
// alpha takes the size of the moved-in plane.
RGBAComponents::RGBAComponents(RGBComponents&& rgb, unsigned flags)
    : red(std::move(rgb.red))
    , green(std::move(rgb.green))
    , blue(std::move(rgb.blue))
    , alpha(red.width(), red.height())
{
    init_alpha(alpha, flags);
}

RGBAComponents RGBAComponents::copy() const
{
    RGBAComponents result;
    result.red = red.copy();
    result.green = green.copy();
    result.blue = blue.copy();
    result.alpha = alpha.copy();
    return result;
}

}  // namespace bitmap
