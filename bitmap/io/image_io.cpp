// Shared pieces of the image readers and writers: the size guard, content sniffing and the
// dispatch of saving by format.

#include "bitmap/io/image_io.h"

#include "stdutils/io.h"

#include <array>
#include <cstring>
#include <sstream>

namespace bitmap::io {

bool check_image_size(std::uint64_t width, std::uint64_t height, const LogFn& log)
{
    if (width <= max_image_dimension && height <= max_image_dimension && width * height <= max_image_pixels) { return true; }
    std::ostringstream msg;
    msg << "Image size " << width << "x" << height << " is too large (at most " << max_image_dimension << " pixels per side and "
        << max_image_pixels << " pixels in all)";
    stdutils::io::log_if(log, stdutils::io::Severity::ERR, msg.str());
    return false;
}

// Content sniffing ------------------------------------------------------------------------------

namespace {

constexpr std::size_t sniff_size = 18;

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t le32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) | (static_cast<std::uint32_t>(p[2]) << 16)
           | (static_cast<std::uint32_t>(p[3]) << 24);
}

/// The tests in order: BMP, TIFF, PNG, JPEG, TGA (header heuristics, as TGA has no signature).
Format sniff(const std::array<std::uint8_t, sniff_size>& h) noexcept
{
    // BMP: "BM", zero reserved words, and a known DIB header size.
    if (h[0] == 'B' && h[1] == 'M' && le16(&h[6]) == 0 && le16(&h[8]) == 0)
    {
        switch (le32(&h[14]))
        {
            case 12: case 16: case 40: case 52: case 56: case 64: case 108: case 124: return Format::BMP;
            default: break;
        }
    }
    if ((h[0] == 'I' && h[1] == 'I' && h[2] == 0x2A && h[3] == 0x00) || (h[0] == 'M' && h[1] == 'M' && h[2] == 0x00 && h[3] == 0x2A))
    {
        return Format::TIFF;
    }
    constexpr std::uint8_t png_signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (std::memcmp(h.data(), png_signature, 8) == 0) { return Format::PNG; }
    if (h[0] == 0xFF && h[1] == 0xD8 && h[2] == 0xFF && (h[3] == 0xDB || h[3] == 0xE0 || h[3] == 0xE1 || h[3] == 0xEE))
    {
        return Format::JPEG;
    }
    // TGA: byte 0 ID length, 1 colour-map type, 2 image type, 7 colour-map entry size, 16 pixel depth.
    const std::uint8_t id_length = h[0];
    const std::uint8_t map_type = h[1];
    const std::uint8_t image_type = h[2];
    const std::uint8_t map_depth = h[7];
    const std::uint8_t depth = h[16];
    const unsigned low = image_type & 7u;
    if (image_type <= 15 && (low == 1 || low == 2 || low == 3) && id_length == 0)
    {
        if (map_type == 0 && map_depth == 0 && (low == 2 || low == 3))
        {
            if (low == 2 && depth >= 15 && depth <= 32) { return Format::TGA; }
            if (low == 3 && depth == 8) { return Format::TGA; }
        }
        else if (map_type == 1 && map_depth >= 15 && map_depth <= 32 && low == 1 && depth >= 8 && depth <= 16)
        {
            return Format::TGA;
        }
    }
    return Format::Unknown;
}

}  // namespace

Format guess_file_format(const std::byte* data, std::size_t size) noexcept
{
    std::array<std::uint8_t, sniff_size> header{};
    if (data) { std::memcpy(header.data(), data, std::min(size, sniff_size)); }
    return sniff(header);
}

Format guess_file_format(const std::filesystem::path& path, bool& failed, const LogFn& log)
{
    // The parser only runs when the file opened; a failure to open or an exception leaves the
    // default result, `failed` set.
    struct Result
    {
        Format format = Format::Unknown;
        bool failed = true;
    };
    const Result result = stdutils::io::details::open_and_parse_file<Result>(
        path, true,
        [](std::istream& in, const LogFn&) {
            std::array<std::uint8_t, sniff_size> header{};
            in.read(reinterpret_cast<char*>(header.data()), sniff_size);
            return Result{sniff(header), false};
        },
        log);
    failed = result.failed;
    return result.format;
}

// Save dispatch -----------------------------------------------------------------------------------

namespace {
template <typename Pixel>
bool not_supported(Format format, const LogFn& log, std::string_view pixel_name)
{
    std::ostringstream msg;
    msg << "Bitmap save<" << pixel_name << ">(" << format << ", ...) is not supported";
    stdutils::io::log_if(log, stdutils::io::Severity::ERR, msg.str());
    return false;
}
}  // namespace

template <>
bool save<ColorPixel>(Format format, const std::filesystem::path& path, const Image<ColorPixel>& image, const LogFn& log)
{
    switch (format)
    {
        case Format::BMP: return save_bmp(path, image, log);
        case Format::PNG: return save_png(path, image, log);
        case Format::TGA: return save_tga(path, image, log);
        case Format::RAW: return save_raw(path, image, log);
        default: return not_supported<ColorPixel>(format, log, "ColorPixel");
    }
}

template <>
bool save<BWPixel>(Format format, const std::filesystem::path& path, const Image<BWPixel>& image, const LogFn& log)
{
    switch (format)
    {
        case Format::BMP: return save_bmp(path, image, log);
        case Format::TGA: return save_tga(path, image, log);
        default: return not_supported<BWPixel>(format, log, "BWPixel");
    }
}

}  // namespace bitmap::io
