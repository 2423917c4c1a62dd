/*
 * Tests the RGBA colour type and the float colour helpers: parsing hex codes with or without '#'
 * and alpha, writing codes back, the messages for malformed codes, conversion to and from float
 * channels, and the contrast and blend functions.
 */
#include "stdutils/color.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

using stdutils::RGBAColor;
using Color = std::array<float, 4>;

TEST(RGBAColor, FromAndToCodes)
{
    struct Case
    {
        const char* code;
        RGBAColor color;
        const char* with_alpha;
        const char* without_alpha;
    };
    // Each case holds a code, the colour expected, and its code written with and without alpha. A
    // missing alpha reads as 255, the '#' is optional, and codes are written lowercase with a '#'.
    const Case cases[] = {
        {"#ff8000", {255, 128, 0, 255}, "#ff8000ff", "#ff8000"},
        {"FF8000", {255, 128, 0, 255}, "#ff8000ff", "#ff8000"},
        {"#0a0B0c80", {10, 11, 12, 128}, "#0a0b0c80", "#0a0b0c"},
        {"#1z0000", {1, 0, 0, 255}, "#010000ff", "#010000"},  // the conversion stops at the first non-digit
    };
    for (const Case& c : cases)
    {
        const RGBAColor color(std::string_view(c.code));
        EXPECT_EQ(color, c.color) << c.code;
        EXPECT_EQ(color.code(true), c.with_alpha) << c.code;
        EXPECT_EQ(color.code(false), c.without_alpha) << c.code;
    }
    std::ostringstream out;
    out << RGBAColor(1, 2, 3, 4);
    EXPECT_EQ(out.str(), "#01020304");
    EXPECT_EQ(RGBAColor(), RGBAColor(0, 0, 0, 255));
}

TEST(RGBAColor, MalformedCodesThrowWithTheirMessage)
{
    const auto message_of = [](std::string_view code) -> std::string {
        try
        {
            RGBAColor c(code);
        }
        catch (const std::invalid_argument& e)
        {
            return e.what();
        }
        return "no exception";
    };
    EXPECT_EQ(message_of(""), "Color code is empty");
    // The message quotes the code after one leading '#' is removed, so ##ff8000 counts seven
    // characters and is refused.
    EXPECT_EQ(message_of("#fff"), "Color code length is wrong [fff]");
    EXPECT_EQ(message_of("#"), "Color code length is wrong []");
    EXPECT_EQ(message_of("##ff8000"), "Color code length is wrong [#ff8000]");
    // A pair that starts with no hex digit throws, unlike 1z above.
    EXPECT_THROW(RGBAColor(std::string_view("#zz0000")), std::invalid_argument);
}

TEST(RGBAColor, FloatConversions)
{
    // Float channels are clamped to 0–1, scaled by 255 and truncated: 0.5 gives 127.5, so 127;
    // 0.999 gives 254.7, so 254; 1.7 and -0.3 give 255 and 0.
    EXPECT_EQ(RGBAColor(Color{1.0f, 0.5f, 0.0f, 1.0f}), RGBAColor(255, 127, 0, 255));
    EXPECT_EQ(RGBAColor(Color{1.7f, -0.3f, 0.999f, 0.f}), RGBAColor(255, 0, 254, 0));
    // Back to floats, each channel is divided by 255, so 51 gives 0.2.
    const Color back = RGBAColor(255, 0, 51, 255).to_color_data();
    EXPECT_FLOAT_EQ(back[0], 1.f);
    EXPECT_FLOAT_EQ(back[1], 0.f);
    EXPECT_FLOAT_EQ(back[2], 0.2f);
    EXPECT_FLOAT_EQ(back[3], 1.f);
}

TEST(ColorHelpers, Contrast)
{
    // A light colour gets the dark grey 1 - 0.85 = 0.15, a mid grey gets the light grey 0.85, and
    // every case comes back opaque; the level is clamped to 1, so 1.5 gives white.
    const Color dark = stdutils::contrasted_grayscale_color(Color{1, 1, 1, 0.2f}, 0.85f);  // light colour
    EXPECT_FLOAT_EQ(dark[0], 0.15f);
    EXPECT_EQ(dark[0], dark[1]);
    EXPECT_EQ(dark[0], dark[2]);
    EXPECT_EQ(dark[3], 1.f);
    EXPECT_EQ(stdutils::contrasted_grayscale_color(Color{0.5f, 0.5f, 0.5f, 1}, 0.85f), (Color{0.85f, 0.85f, 0.85f, 1.f}));
    EXPECT_EQ(stdutils::contrasted_grayscale_color(Color{0, 0, 0, 1}, 1.5f), (Color{1, 1, 1, 1}));  // clamped

    const Color c{0.2f, 0.6f, 1.0f, 0.3f};
    // contrasted_color moves each channel from x towards 1 - x by the factor and keeps alpha: 0
    // returns c, 1 the complement, and 0.5 meets at 0.5 in every channel.
    EXPECT_EQ(stdutils::contrasted_color(c, 0.f), c);
    const Color complement = stdutils::contrasted_color(c, 1.f);
    EXPECT_FLOAT_EQ(complement[0], 0.8f);
    EXPECT_FLOAT_EQ(complement[1], 0.4f);
    EXPECT_FLOAT_EQ(complement[2], 0.0f);
    EXPECT_FLOAT_EQ(complement[3], 0.3f);
    EXPECT_EQ(stdutils::contrasted_color(c, 0.5f), (Color{0.5f, 0.5f, 0.5f, 0.3f}));
}

TEST(ColorHelpers, BlendAOverB)
{
    const Color b{0.1f, 0.2f, 0.3f, 0.4f};
    // A fully transparent A leaves B unchanged; an opaque A replaces it.
    EXPECT_EQ(stdutils::blend_a_over_b(Color{0.9f, 0.9f, 0.9f, 0.f}, b), b);
    EXPECT_EQ(stdutils::blend_a_over_b(Color{0.9f, 0.8f, 0.7f, 1.f}, b), (Color{0.9f, 0.8f, 0.7f, 1.f}));
    // Half-transparent white over opaque black: alpha 1, a middle grey.
    const Color grey = stdutils::blend_a_over_b(Color{1, 1, 1, 0.5f}, Color{0, 0, 0, 1});
    EXPECT_FLOAT_EQ(grey[0], 0.5f);
    EXPECT_FLOAT_EQ(grey[3], 1.f);
    // Straight alpha: both half-transparent gives alpha 0.75 and weights 2/3, 1/3.
    const Color mix = stdutils::blend_a_over_b(Color{1, 0, 0, 0.5f}, Color{0, 0, 1, 0.5f});
    // Alpha is 0.5 + 0.5 × 0.5 = 0.75; red is 0.5 / 0.75 = 2/3 and blue is 0.25 / 0.75 = 1/3.
    EXPECT_FLOAT_EQ(mix[0], 2.f / 3.f);
    EXPECT_FLOAT_EQ(mix[2], 1.f / 3.f);
    EXPECT_FLOAT_EQ(mix[3], 0.75f);
}
