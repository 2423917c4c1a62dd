#pragma once
// Colours: the 8-bit RGBA form with hexadecimal codes, and the helpers on the float form
// (red, green, blue, alpha; nominally 0..1, straight alpha) used for contrast and blending.

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace stdutils {

/// Four 8-bit components, straight (not premultiplied) alpha. Defaults to opaque black.
struct RGBAColor
{
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;

    constexpr RGBAColor() noexcept = default;
    constexpr RGBAColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha = 255) noexcept
        : r(red), g(green), b(blue), a(alpha)
    {}
    /// From a code "#rrggbb" or "#rrggbbaa" (the '#' is optional, hexadecimal digits of either
    /// case). Throws std::invalid_argument "Color code is empty", "Color code length is wrong
    /// [<code>]", or the standard conversion's exception for a pair that does not start with a
    /// hexadecimal digit.
    explicit RGBAColor(std::string_view code);
    /// Each component times 255, clamped to 0..255 and truncated towards zero.
    explicit RGBAColor(const std::array<float, 4>& color) noexcept;

    /// "#rrggbb", or "#rrggbbaa" when `with_alpha`; lower-case digits.
    std::string code(bool with_alpha) const;
    /// Each component divided by 255.
    std::array<float, 4> to_color_data() const noexcept;

    friend constexpr bool operator==(const RGBAColor&, const RGBAColor&) noexcept = default;
};

/// Prints `code(true)`.
std::ostream& operator<<(std::ostream& out, const RGBAColor& color);

/// An opaque grey that stands out against `color`: level 1 - amount over a light colour
/// (r + g + b > 1.5), else `amount`; clamped to 0..1.
std::array<float, 4> contrasted_grayscale_color(const std::array<float, 4>& color, float amount) noexcept;

/// Each of red, green and blue mapped to amount + (1 - 2 amount) * c, clamped to 0..1; alpha
/// kept. Amount 0 gives the colour, 0.5 a middle grey, 1 the complement.
std::array<float, 4> contrasted_color(const std::array<float, 4>& color, float amount) noexcept;

/// `a` composited over `b` (the "over" operator on straight alpha). A fully transparent `a`
/// returns `b` exactly.
std::array<float, 4> blend_a_over_b(const std::array<float, 4>& a, const std::array<float, 4>& b) noexcept;

}  // namespace stdutils
