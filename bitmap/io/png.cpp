// PNG reading and writing through LodePNG. Every colour type and bit depth is decoded to
// 8-bit RGBA; images are written as 8-bit RGBA.

#include "bitmap/io/format_table.h"
#include "bitmap/io/image_io.h"

#include "stdutils/io.h"

#include <libdeflate.h>
#include <lodepng.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace bitmap::io {

using stdutils::io::log_if;
namespace Severity = stdutils::io::Severity;

namespace {

/// Owns a LodePNG state for the C interface.
struct PngState
{
    LodePNGState state;
    PngState() { lodepng_state_init(&state); }
    ~PngState() { lodepng_state_cleanup(&state); }
    PngState(const PngState&) = delete;
    PngState& operator=(const PngState&) = delete;
};

/// Owns a buffer allocated by LodePNG.
struct PngBuffer
{
    unsigned char* ptr = nullptr;
    ~PngBuffer() { std::free(ptr); }
};

const char* color_type_name(LodePNGColorType type)
{
    switch (type)
    {
        case LCT_GREY: return " (Gray)";
        case LCT_RGB: return " (RGB)";
        case LCT_PALETTE: return " (Palette)";
        case LCT_GREY_ALPHA: return " (Gray alpha)";
        case LCT_RGBA: return " (RGBA)";
        default: return "";
    }
}

// Deflate expands at most 1032 times (258-byte matches in 2-bit codes): a file cannot hold
// more scanline bytes than that, whatever size its header declares.
constexpr std::uint64_t max_deflate_ratio = 1032;

// LodePNG holds the inflated scanlines and the decoded image at once, each of the file's own
// bit depth: beyond 4 bytes per pixel of the largest image (16-bit RGB and RGBA above 2^25 and
// 2^25.4 pixels) that working set passes 512 MB, so such images are refused.
constexpr std::uint64_t max_scanline_bytes = 4 * max_image_pixels + 2 * max_image_dimension;

/// Size of the inflated scanlines of a PNG: each row of each pass holds a filter byte and the
/// row's pixels packed at `bpp` bits. Interlaced images hold the seven Adam7 passes; a pass
/// without columns or rows holds nothing.
std::uint64_t inflated_size(std::uint64_t w, std::uint64_t h, std::uint64_t bpp, bool interlaced)
{
    const auto raw = [bpp](std::uint64_t pw, std::uint64_t ph) { return (pw == 0 || ph == 0) ? 0 : ph * (1 + (pw * bpp + 7) / 8); };
    if (!interlaced) { return raw(w, h); }
    constexpr std::array<std::uint64_t, 7> ix{0, 4, 0, 2, 0, 1, 0}, iy{0, 0, 4, 0, 2, 0, 1}, dx{8, 8, 4, 4, 2, 2, 1}, dy{8, 8, 8, 4, 4, 2, 2};
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < 7; i++) { total += raw((w + dx[i] - ix[i] - 1) / dx[i], (h + dy[i] - iy[i] - 1) / dy[i]); }
    return total;
}

/// LodePNG's zlib hook: the concatenated IDAT stream inflated by libdeflate, several times
/// faster than LodePNG's own inflater. The output buffer has the size that the header predicts
/// (the context holds it); a stream that inflates to more is refused, one that inflates to less
/// is returned and refused by LodePNG's own size check, as with its own inflater. The buffer is
/// allocated with malloc, which LodePNG frees.
unsigned inflate_zlib(unsigned char** out, size_t* outsize, const unsigned char* in, size_t insize, const LodePNGDecompressSettings* settings)
{
    const std::size_t capacity = *static_cast<const std::size_t*>(settings->custom_context);
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    if (!decompressor) { return 1; }
    auto* buffer = static_cast<unsigned char*>(std::malloc(capacity == 0 ? 1 : capacity));
    std::size_t produced = 0;
    const libdeflate_result result = buffer ? libdeflate_zlib_decompress(decompressor, in, insize, buffer, capacity, &produced) : LIBDEFLATE_BAD_DATA;
    libdeflate_free_decompressor(decompressor);
    if (result != LIBDEFLATE_SUCCESS) {
        std::free(buffer);
        return 1;
    }
    *out = buffer;
    *outsize = produced;
    return 0;
}

}  // namespace

Image<ColorPixel> read_png(const std::byte* data, std::size_t size, const LogFn& log, ExtraInfo* info, std::string_view name)
{
    const std::string png_name = name.empty() ? std::string("noname") : std::string(name);
    if (!data || size == 0)
    {
        log_if(log, Severity::ERR, "Null PNG stream");
        return {};
    }
    try
    {
        const auto* bytes = reinterpret_cast<const unsigned char*>(data);
        const auto decode_error = [&](unsigned code, bool null_buffer) {
            std::ostringstream msg;
            msg << "Failed to decode PNG image " << png_name << ";" << " lodepng error code: " << code << ";";
            if (null_buffer) { msg << " png_image_internal.ptr is null;"; }
            log_if(log, Severity::ERR, msg.str());
            return Image<ColorPixel>();
        };

        PngState png;
        png.state.info_raw.colortype = LCT_RGBA;
        png.state.info_raw.bitdepth = 8;
        unsigned width = 0;
        unsigned height = 0;
        // The header first: refuse what cannot be allocated before LodePNG allocates it.
        if (const unsigned code = lodepng_inspect(&width, &height, &png.state, bytes, size)) { return decode_error(code, true); }
        const LodePNGColorMode& color = png.state.info_png.color;
        if (info)
        {
            info->gray_type = lodepng_is_greyscale_type(&color) != 0;
            info->has_alpha = lodepng_is_alpha_type(&color) != 0;
            if (info->verbose)
            {
                std::ostringstream msg;
                msg << "PNG info = { " << "color_type: " << static_cast<int>(color.colortype) << color_type_name(color.colortype) << "; "
                    << "bit_depth: " << color.bitdepth << "; " << "gray_type: " << info->gray_type << "; "
                    << "has_alpha: " << info->has_alpha << " }";
                log_if(log, Severity::TRACE, msg.str());
            }
        }
        if (!check_image_size(width, height, log)) { return {}; }
        const std::uint64_t scanline_bytes = (std::uint64_t{width} * lodepng_get_bpp(&color) + 7u) / 8u + 1u;
        if (scanline_bytes * height > max_scanline_bytes)
        {
            std::ostringstream msg;
            msg << "Failed to decode PNG image " << png_name << ";" << " its size " << width << "x" << height << " at "
                << lodepng_get_bpp(&color) << " bits per pixel is too large;";
            log_if(log, Severity::ERR, msg.str());
            return {};
        }
        if (scanline_bytes * height > max_deflate_ratio * size + 4096u)
        {
            std::ostringstream msg;
            msg << "Failed to decode PNG image " << png_name << ";" << " its size " << width << "x" << height
                << " cannot be stored in " << size << " bytes;";
            log_if(log, Severity::ERR, msg.str());
            return {};
        }

        std::size_t inflated = static_cast<std::size_t>(inflated_size(width, height, lodepng_get_bpp(&color), png.state.info_png.interlace_method != 0));
        png.state.decoder.zlibsettings.custom_zlib = inflate_zlib;
        png.state.decoder.zlibsettings.custom_context = &inflated;

        PngBuffer out;
        const unsigned code = lodepng_decode(&out.ptr, &width, &height, &png.state, bytes, size);
        if (code || !out.ptr) { return decode_error(code, out.ptr == nullptr); }
        // LodePNG's RGBA buffer becomes the image's (both 8-bit RGBA, rows packed): no copy.
        static_assert(sizeof(ColorPixel) == 4 && alignof(ColorPixel) == 1);
        auto* pixels = reinterpret_cast<ColorPixel*>(std::exchange(out.ptr, nullptr));
        return Image<ColorPixel>::adopt_malloced(width, height, pixels);
    }
    catch (const std::exception& e)
    {
        log_if(log, Severity::EXCPT, "Exception while decoding PNG image " + png_name + ": " + e.what());
    }
    return {};
}

Image<ColorPixel> read_png(const std::filesystem::path& path, const LogFn& log, ExtraInfo* info)
{
    const stdutils::FixedBuffer<std::byte> bytes = stdutils::io::dump_bin_file_to_memory(path, log);
    return read_png(bytes.data(), bytes.size(), log, info, path.filename().string());
}

bool save_png(std::ostream& out, const Image<ColorPixel>& image, const LogFn& log)
{
    try
    {
        if (image.width() == 0 || image.height() == 0) { throw std::runtime_error("The input image is empty"); }
        if (!image.data()) { throw std::runtime_error("Null pixels ptr"); }
        PngState png;
        png.state.info_raw.colortype = LCT_RGBA;
        png.state.info_raw.bitdepth = 8;
        png.state.info_png.color.colortype = LCT_RGBA;
        png.state.info_png.color.bitdepth = 8;
        png.state.encoder.auto_convert = 0;
        PngBuffer buffer;
        std::size_t size = 0;
        unsigned code = 0;
        try
        {
            code = lodepng_encode(&buffer.ptr, &size, reinterpret_cast<const unsigned char*>(image.data()), image.width(), image.height(),
                                  &png.state);
        }
        catch (const std::exception& e)
        {
            throw std::runtime_error(std::string("While writing the PNG stream an exception occured: ") + e.what());
        }
        if (code)
        {
            throw std::runtime_error("While writing the PNG stream lodepng_encode returned with error [" + std::to_string(code) + "]");
        }
        if (size == 0 || !buffer.ptr)
        {
            std::string text = "While writing the PNG stream lodepng_encode returned an empty buffer; size: " + std::to_string(size);
            if (!buffer.ptr) { text += " the buffer ptr is null;"; }
            throw std::runtime_error(text);
        }
        out.write(reinterpret_cast<const char*>(buffer.ptr), static_cast<std::streamsize>(size));
        return true;
    }
    catch (const std::exception& e)
    {
        log_if(log, Severity::EXCPT, std::string("Exception in save_png(ColorImage& img): ") + e.what());
    }
    return false;
}

bool save_png(const std::filesystem::path& path, const Image<ColorPixel>& image, const LogFn& log)
{
    bool written = false;
    const bool saved = stdutils::io::details::save_file<Image<ColorPixel>>(
        path, true, [&](std::ostream& out, const Image<ColorPixel>& img) { written = save_png(out, img, log); }, image, log);
    return saved && written;
}

bool detail::looks_like_png(const FileHeader& h) noexcept
{
    constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    return std::equal(std::begin(signature), std::end(signature), h.begin());
}

}  // namespace bitmap::io
