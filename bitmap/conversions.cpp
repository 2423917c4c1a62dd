// The baseline conversions between 8-bit images and float planes.
//
// Byte b -> float b / 255 (a true division, so every byte maps to the correctly rounded
// quotient); float v -> byte trunc(clamp(v * 255, 0, 255)), NaN giving 0. Loops run over the
// width of each row: the 8-bit images have no padding to spill into. The conversions on the
// pipeline's path run in row bands on separate threads for large images (bitmap/row_bands.h).

#include "bitmap/filters.h"
#include "bitmap/row_bands.h"

#include <algorithm>
#include <array>

namespace bitmap {

// Writes the policy's lower-case name. A value outside the three enumerators falls out of the
// switch and prints "unknown".
std::ostream& operator<<(std::ostream& out, ToGrayscalePolicy policy)
{
    switch (policy)
    {
        case ToGrayscalePolicy::Avg: return out << "avg";
        case ToGrayscalePolicy::CieY: return out << "cie_y";
        case ToGrayscalePolicy::Max: return out << "max";
    }
    return out << "unknown";
}

// Uses the same scheme as the grayscale policy: "avg", "nn", and "unknown" for any other value.
std::ostream& operator<<(std::ostream& out, ResizePolicy policy)
{
    switch (policy)
    {
        case ResizePolicy::Avg: return out << "avg";
        case ResizePolicy::NN: return out << "nn";
    }
    return out << "unknown";
}

// Fills out[0..n) from the three rows by the chosen policy, and an unknown policy leaves out
// untouched. For r = 1, g = 0.5, b = 0, Avg gives 0.5, CieY gives 0.2125 + 0.3577 = 0.5702 and Max
// gives 1. The CieY weights add up to 1, so a grey input with r = g = b keeps about its value.
void gray_row(const float* r, const float* g, const float* b, float* out, std::uint32_t n, ToGrayscalePolicy policy) noexcept
{
    switch (policy)
    {
        case ToGrayscalePolicy::Avg:
            for (std::uint32_t x = 0; x < n; x++) { out[x] = (r[x] + g[x] + b[x]) / 3.f; }
            break;
        case ToGrayscalePolicy::CieY:
            for (std::uint32_t x = 0; x < n; x++) { out[x] = 0.2125f * r[x] + 0.7154f * g[x] + 0.0721f * b[x]; }
            break;
        case ToGrayscalePolicy::Max:
            for (std::uint32_t x = 0; x < n; x++) { out[x] = std::max(std::max(r[x], g[x]), b[x]); }
            break;
    }
}

namespace {

// Maps 0 to 0 and 255 to 1 exactly, and every byte in between to its own quotient, for example 128
// to about 0.50196.
inline float to_float(std::uint8_t b) noexcept { return static_cast<float>(b) / 255.f; }

/// to_float of every byte, computed once: the loops over whole images look the quotient up
/// instead of dividing.
const std::array<float, 256>& byte_to_float() noexcept
{
    // The table is a function-local static, so it is built once, on the first call, and C++ makes
    // that initialisation happen once even if several threads call at the same time.
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (unsigned b = 0; b < 256; b++) { t[b] = to_float(static_cast<std::uint8_t>(b)); }
        return t;
    }();
    return table;
}

inline std::uint8_t to_byte(float v) noexcept
{
    v *= 255.f;
    v = v > 0.f ? v : 0.f;
    v = v < 255.f ? v : 255.f;
    return static_cast<std::uint8_t>(v);
}

// Lets callers reject an out-of-range enum value before they allocate anything. They then return
// an empty Component.
inline bool known_policy(ToGrayscalePolicy policy) noexcept
{
    return policy == ToGrayscalePolicy::Avg || policy == ToGrayscalePolicy::CieY || policy == ToGrayscalePolicy::Max;
}

}  // namespace

// Channel 0 reads red, channel 1 reads green, and every other value reads blue. The values come
// from the byte table, so the results are the same as to_float.
void channel_row(const ColorPixel* pixels, std::uint32_t n, int channel, float* out) noexcept
{
    const auto& f = byte_to_float();
    switch (channel)
    {
        case 0: for (std::uint32_t x = 0; x < n; x++) { out[x] = f[pixels[x].r]; } break;
        case 1: for (std::uint32_t x = 0; x < n; x++) { out[x] = f[pixels[x].g]; } break;
        default: for (std::uint32_t x = 0; x < n; x++) { out[x] = f[pixels[x].b]; } break;
    }
}

namespace {

// Puts together the byte and float converters above as the conversion implementation that is
// always available.
class BaselineConversion final : public ConversionInterface
{
public:
    bool is_supported() const override { return true; }

    // Each band writes only its own rows [first, end) of the three planes, so the threads never
    // write the same row. Each pixel's three bytes are split into the matching positions of three
    // separate planes.
    RGBComponents to_rgb_components(const Image<ColorPixel>& image) const override
    {
        RGBComponents result(image.width(), image.height());
        const auto& f = byte_to_float();
        for_row_bands(image.height(), image.width(), [&](std::uint32_t first, std::uint32_t end) {
            for (std::uint32_t y = first; y < end; y++)
            {
                const ColorPixel* src = image.row(y);
                float* r = result.red.row_unchecked(y);
                float* g = result.green.row_unchecked(y);
                float* b = result.blue.row_unchecked(y);
                for (std::uint32_t x = 0; x < image.width(); x++)
                {
                    r[x] = f[src[x].r];
                    g[x] = f[src[x].g];
                    b[x] = f[src[x].b];
                }
            }
        });
        return result;
    }

    // Splits the pixels the same way, into four planes, on one thread. It divides directly instead
    // of using the table, which gives the same quotients.
    RGBAComponents to_rgba_components(const Image<ColorPixel>& image) const override
    {
        RGBAComponents result(image.width(), image.height());
        for (std::uint32_t y = 0; y < image.height(); y++)
        {
            const ColorPixel* src = image.row(y);
            float* r = result.red.row_unchecked(y);
            float* g = result.green.row_unchecked(y);
            float* b = result.blue.row_unchecked(y);
            float* a = result.alpha.row_unchecked(y);
            for (std::uint32_t x = 0; x < image.width(); x++)
            {
                r[x] = to_float(src[x].r);
                g[x] = to_float(src[x].g);
                b[x] = to_float(src[x].b);
                a[x] = to_float(src[x].a);
            }
        }
        return result;
    }

    // Converts each grey byte to one float in 0..1. For example, 51 gives 0.2.
    Component to_component(const Image<BWPixel>& image) const override
    {
        Component result(image.width(), image.height());
        for (std::uint32_t y = 0; y < image.height(); y++)
        {
            const BWPixel* src = image.row(y);
            float* out = result.row_unchecked(y);
            for (std::uint32_t x = 0; x < image.width(); x++) { out[x] = to_float(src[x].v); }
        }
        return result;
    }

    // Recombines the three planes in bands and sets alpha to 255, because the RGB planes carry no
    // opacity.
    Image<ColorPixel> to_color_image(const RGBComponents& rgb) const override
    {
        Image<ColorPixel> result(rgb.width(), rgb.height());
        for_row_bands(rgb.height(), rgb.width(), [&](std::uint32_t first, std::uint32_t end) {
            for (std::uint32_t y = first; y < end; y++)
            {
                const float* r = rgb.red.row_unchecked(y);
                const float* g = rgb.green.row_unchecked(y);
                const float* b = rgb.blue.row_unchecked(y);
                ColorPixel* out = result.row(y);
                for (std::uint32_t x = 0; x < rgb.width(); x++) { out[x] = ColorPixel{to_byte(r[x]), to_byte(g[x]), to_byte(b[x]), 255}; }
            }
        });
        return result;
    }

    // Converts alpha like the colours. For example, an alpha of 0.5 gives byte 127.
    Image<ColorPixel> to_color_image(const RGBAComponents& rgba) const override
    {
        Image<ColorPixel> result(rgba.width(), rgba.height());
        for (std::uint32_t y = 0; y < rgba.height(); y++)
        {
            const float* r = rgba.red.row_unchecked(y);
            const float* g = rgba.green.row_unchecked(y);
            const float* b = rgba.blue.row_unchecked(y);
            const float* a = rgba.alpha.row_unchecked(y);
            ColorPixel* out = result.row(y);
            for (std::uint32_t x = 0; x < rgba.width(); x++) { out[x] = ColorPixel{to_byte(r[x]), to_byte(g[x]), to_byte(b[x]), to_byte(a[x])}; }
        }
        return result;
    }

    // Copies one plane into all three colour channels. The result is a grey, fully opaque image.
    Image<ColorPixel> to_color_image(const Component& c) const override
    {
        Image<ColorPixel> result(c.width(), c.height());
        for (std::uint32_t y = 0; y < c.height(); y++)
        {
            const float* src = c.row_unchecked(y);
            ColorPixel* out = result.row(y);
            for (std::uint32_t x = 0; x < c.width(); x++)
            {
                const std::uint8_t v = to_byte(src[x]);
                out[x] = ColorPixel{v, v, v, 255};
            }
        }
        return result;
    }

    // Converts one plane to single-byte pixels with the same clamp and truncation as to_byte.
    Image<BWPixel> to_grayscale_image(const Component& c) const override
    {
        Image<BWPixel> result(c.width(), c.height());
        for (std::uint32_t y = 0; y < c.height(); y++)
        {
            const float* src = c.row_unchecked(y);
            BWPixel* out = result.row(y);
            for (std::uint32_t x = 0; x < c.width(); x++) { out[x] = BWPixel{to_byte(src[x])}; }
        }
        return result;
    }

    // The RGB and RGBA forms share one routine, which ignores alpha when computing the grey value.
    Component to_grayscale(const RGBComponents& rgb, ToGrayscalePolicy policy) const override
    {
        return gray_from_planes(rgb.red, rgb.green, rgb.blue, policy);
    }

    Component to_grayscale(const RGBAComponents& rgba, ToGrayscalePolicy policy) const override
    {
        return gray_from_planes(rgba.red, rgba.green, rgba.blue, policy);
    }

    // Checks the policy first, so an unknown policy returns an empty Component without first
    // converting the whole image into three planes.
    Component to_grayscale(const Image<ColorPixel>& image, ToGrayscalePolicy policy) const override
    {
        if (!known_policy(policy)) { return Component(); }
        return to_grayscale(to_rgb_components(image), policy);
    }

private:
    // Takes the output size and the band split from the red plane. n is the smallest row extent of
    // all four planes, so gray_row covers whole padded rows wherever every plane has them. The
    // padding values it writes or reads never reach pixels inside the width.
    static Component gray_from_planes(const Component& r, const Component& g, const Component& b, ToGrayscalePolicy policy)
    {
        if (!known_policy(policy)) { return Component(); }
        Component result(r.width(), r.height());
        // Whole strides where every input allows it (the padding is free to hold anything).
        const std::uint32_t n = std::min({r.row_extent(), g.row_extent(), b.row_extent(), result.stride()});
        for_row_bands(r.height(), r.width(), [&](std::uint32_t first, std::uint32_t end) {
            for (std::uint32_t y = first; y < end; y++)
            {
                gray_row(r.row_unchecked(y), g.row_unchecked(y), b.row_unchecked(y), result.row_unchecked(y), n, policy);
            }
        });
        return result;
    }
};

}  // namespace

// Creates one static instance on the first call and returns it ever after. Both conversion()
// overloads also return it, and the Impl argument is not used.
const ConversionInterface& conversion_baseline()
{
    static const BaselineConversion instance;
    return instance;
}
const ConversionInterface& conversion() { return conversion_baseline(); }
const ConversionInterface& conversion(Impl) { return conversion_baseline(); }

}  // namespace bitmap
