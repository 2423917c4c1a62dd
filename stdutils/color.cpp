/*
 * Converts between hexadecimal colour codes, 8-bit components and float components, and computes
 * contrast and "over" blending on the float form. Parsing takes fixed two-character pairs after an
 * optional '#' and converts each one with std::stoul in base 16. Printing indexes a lower-case
 * digit table by nibble. A float becomes a byte by scaling by 255, clamping and truncating.
 */
#include "stdutils/color.h"

#include <algorithm>
#include <stdexcept>

namespace stdutils {

namespace {

std::uint8_t parse_hex_pair(std::string_view pair)
{
    // std::stoul throws std::invalid_argument when the pair does not start with a hexadecimal
    // digit, and stops at the first non-digit ("1z" reads as 1).
    return static_cast<std::uint8_t>(std::stoul(std::string(pair), nullptr, 16));
}

std::uint8_t to_byte(float c) noexcept
{
    // Clamping before the cast keeps it in range: 0.5 gives 127.5, which truncates to 127, and 2.0
    // clamps to 255.
    const float scaled = std::clamp(c * 255.f, 0.f, 255.f);
    // std::clamp lets NaN through because every comparison with it is false, so the
    // self-comparison catches it before the cast.
    return static_cast<std::uint8_t>(scaled == scaled ? scaled : 0.f);  // NaN gives 0
}

float clamp01(float v) noexcept { return std::clamp(v, 0.f, 1.f); }

}  // namespace

RGBAColor::RGBAColor(std::string_view code)
{
    if (code.empty()) { throw std::invalid_argument("Color code is empty"); }
    if (code.front() == '#') { code.remove_prefix(1); }
    if (code.size() != 6 && code.size() != 8)
    {
        throw std::invalid_argument("Color code length is wrong [" + std::string(code) + "]");
    }
    r = parse_hex_pair(code.substr(0, 2));
    g = parse_hex_pair(code.substr(2, 2));
    b = parse_hex_pair(code.substr(4, 2));
    // A six-digit code leaves alpha at its default of 255, which is opaque.
    if (code.size() == 8) { a = parse_hex_pair(code.substr(6, 2)); }
}

RGBAColor::RGBAColor(const std::array<float, 4>& color) noexcept
    : r(to_byte(color[0])), g(to_byte(color[1])), b(to_byte(color[2])), a(to_byte(color[3]))
{}

std::string RGBAColor::code(bool with_alpha) const
{
    constexpr char digits[] = "0123456789abcdef";
    std::string result = "#";
    const std::uint8_t components[4] = {r, g, b, a};
    for (int i = 0; i < (with_alpha ? 4 : 3); ++i)
    {
        // The high nibble comes first: component 0xA7 gives 'a', then '7'.
        result.push_back(digits[components[i] >> 4]);
        result.push_back(digits[components[i] & 0xF]);
    }
    return result;
}

std::array<float, 4> RGBAColor::to_color_data() const noexcept
{
    const auto f = [](std::uint8_t c) { return std::min(static_cast<float>(c) / 255.f, 1.f); };
    return {f(r), f(g), f(b), f(a)};
}

std::ostream& operator<<(std::ostream& out, const RGBAColor& color) { return out << color.code(true); }

std::array<float, 4> contrasted_grayscale_color(const std::array<float, 4>& color, float amount) noexcept
{
    // A colour counts as light when the channel sum passes 1.5, half of the maximum 3; alpha plays
    // no part.
    const bool light = color[0] + color[1] + color[2] > 1.5f;
    const float level = clamp01(light ? 1.f - amount : amount);
    return {level, level, level, 1.f};
}

std::array<float, 4> contrasted_color(const std::array<float, 4>& color, float amount) noexcept
{
    // With amount 0.2, a channel of 1 maps to 0.2 + 0.6 = 0.8 and a channel of 0 maps to 0.2, so
    // the range narrows towards the middle.
    const auto map = [amount](float c) { return clamp01(amount + (1.f - 2.f * amount) * c); };
    return {map(color[0]), map(color[1]), map(color[2]), color[3]};
}

std::array<float, 4> blend_a_over_b(const std::array<float, 4>& a, const std::array<float, 4>& b) noexcept
{
    if (a[3] == 0.f) { return b; }
    // wb is the share of b that shows through a. For a at alpha 0.5 over an opaque b, wb is 0.5
    // and alpha is 1, so each colour is weighted 0.5. Because of the early return, alpha is
    // positive for any positive a[3], and dividing by it turns the weighted sum back into straight
    // alpha.
    const float wb = (1.f - a[3]) * b[3];
    const float alpha = a[3] + wb;
    const float ka = a[3] / alpha;
    const float kb = wb / alpha;
    return {ka * a[0] + kb * b[0], ka * a[1] + kb * b[1], ka * a[2] + kb * b[2], alpha};
}

}  // namespace stdutils
