// TGA reading and writing with the codec of tga_codec.h.
//
// Read: true colour (15, 16, 24, 32 bits), gray (8 bits) and colour-mapped (8-bit indices into
// a 24 or 32-bit map), raw or RLE, any origin. Written: RLE 32-bit colour with 8 alpha bits,
// or RLE 8-bit gray, bottom-up as TGA files usually are.

#include "bitmap/io/format_table.h"
#include "bitmap/io/image_io.h"
#include "bitmap/io/tga_codec.h"

#include "stdutils/io.h"

#include <cstdio>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace bitmap::io {

using stdutils::io::log_if;
namespace Severity = stdutils::io::Severity;

namespace {

// Deleter that closes the stream when the owning unique_ptr goes out of scope.
struct FileCloser
{
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

// Builds the trace and error text from the header's type, pixel depth and colour-map depth;
// unlisted image types get no name.
std::string describe(const tga::Header& h)
{
    const char* type_name = "";
    switch (h.image_type)
    {
        case tga::NoImage: type_name = " (No image)"; break;
        case tga::UncompressedIndexed: type_name = " (Uncompressed indexed)"; break;
        case tga::UncompressedRgb: type_name = " (Uncompressed RGB)"; break;
        case tga::UncompressedGray: type_name = " (Uncompressed gray)"; break;
        case tga::RleIndexed: type_name = " (RLE indexed)"; break;
        case tga::RleRgb: type_name = " (RLE RGB)"; break;
        case tga::RleGray: type_name = " (RLE Gray)"; break;
        default: break;
    }
    std::ostringstream msg;
    msg << "TGA info = { " << "image_type: " << static_cast<int>(h.image_type) << type_name << "; " << "bits_per_pixel: "
        << static_cast<int>(h.bits_per_pixel) << "; " << "color_map_depth: " << static_cast<int>(h.colormap_depth) << " }";
    return msg.str();
}

/// The pixel layouts converted to colour images.
bool supported(const tga::Header& h)
{
    // Checks base_type against the three uncompressed types. Colour-mapped files need a present
    // map of 24 or 32-bit entries and 8-bit indices.
    const unsigned bpp = h.bits_per_pixel;
    switch (h.base_type())
    {
        case tga::UncompressedRgb: return bpp == 15 || bpp == 16 || bpp == 24 || bpp == 32;
        case tga::UncompressedGray: return bpp == 8;
        case tga::UncompressedIndexed: return h.colormap_type == 1 && (h.colormap_depth == 24 || h.colormap_depth == 32) && bpp == 8;
        default: return false;
    }
}

// Reads and validates the header, then decodes the pixels into the image or into a one-byte plane,
// and expands gray levels or map indices to RGBA. Each refusal after the header returns an empty
// image through finish.
Image<ColorPixel> decode(tga::FileInterface& file, const LogFn& log, ExtraInfo* info)
{
    tga::Decoder decoder(&file);
    tga::Header header;
    if (!decoder.read_header(header))
    {
        log_if(log, Severity::ERR, "Could not decode the TGA header");
        return {};
    }
    // Records gray_type and a false has_alpha in info, and traces the header. This happens on
    // success and failure alike once the header has been read.
    const auto finish = [&](Image<ColorPixel>&& image) {
        if (info)
        {
            info->gray_type = header.base_type() == tga::UncompressedGray;
            info->has_alpha = false;
            if (info->verbose) { log_if(log, Severity::TRACE, describe(header)); }
        }
        return std::move(image);
    };
    if (!supported(header))
    {
        log_if(log, Severity::ERR, "Unsupported TGA format. " + describe(header));
        return finish({});
    }
    if (!check_image_size(header.width, header.height, log)) { return finish({}); }
    // A zero side, or a file shorter than the least pixel data the header needs, is refused before
    // the image is allocated.
    if (header.width == 0 || header.height == 0 || file.remaining() < tga::Decoder::minimum_pixel_bytes(header))
    {
        log_if(log, Severity::ERR, "Could not read the TGA image");
        return finish({});
    }

    const bool true_color = header.base_type() == tga::UncompressedRgb;
    Image<ColorPixel> image(header.width, header.height);
    // True colour is decoded straight into the image (R, G, B, A bytes); gray levels and
    // colour-map indices go through a one-byte plane.
    std::vector<std::uint8_t> plane(true_color ? 0u : image.buffer_length());
    tga::Image codec_image;
    codec_image.bytes_per_pixel = true_color ? 4u : 1u;
    // Rows are packed: 4 bytes per pixel for true colour and 1 for the plane, so a 100-pixel row
    // takes 400 or 100 bytes.
    codec_image.row_stride = header.width * codec_image.bytes_per_pixel;
    codec_image.pixels = true_color ? reinterpret_cast<std::uint8_t*>(image.data()) : plane.data();
    if (!decoder.read_image(header, codec_image))
    {
        log_if(log, Severity::ERR, "Could not read the TGA image");
        return finish({});
    }
    // Runs on the decoded buffer before the expansion to RGBA below.
    decoder.post_process_image(header, codec_image);

    if (header.base_type() == tga::UncompressedGray)
    {
        // Each gray level becomes an opaque pixel with equal R, G and B.
        for (std::size_t i = 0; i < plane.size(); i++) { image.data()[i] = ColorPixel{plane[i], plane[i], plane[i], 255}; }
    }
    else if (header.base_type() == tga::UncompressedIndexed)
    {
        // A 32-bit map whose alpha bytes are all 0 stores no alpha.
        bool any_alpha = header.colormap_depth != 32;
        // Maps other than 32-bit always use their alpha bytes; a 32-bit map uses them only if at
        // least one entry is nonzero.
        for (const tga::MapColor& c : header.colormap) { any_alpha |= c.a != 0; }
        for (std::size_t i = 0; i < plane.size(); i++)
        {
            // Indices are offset by the map's origin, and an index below the origin becomes the
            // map size, which takes the black branch. With origin 16, index 20 reads entry 4 and
            // index 10 gives black.
            const std::size_t entry = plane[i] >= header.colormap_origin ? plane[i] - header.colormap_origin : header.colormap.size();
            ColorPixel& p = image.data()[i];
            if (entry < header.colormap.size())
            {
                const tga::MapColor& c = header.colormap[entry];
                p = ColorPixel{c.r, c.g, c.b, any_alpha ? c.a : std::uint8_t{255}};
            }
            else { p = ColorPixel{0, 0, 0, 255}; }  // an index outside the map
        }
    }
    return finish(std::move(image));
}

// Shared by the colour and gray overloads: the size of Pixel, 4 or 1, sets the bytes per pixel,
// and the pixel type sets the header type.
template <typename Pixel>
bool save_tga_impl(const std::filesystem::path& path, const Image<Pixel>& image, const LogFn& log)
{
    try
    {
        constexpr bool color = std::is_same_v<Pixel, ColorPixel>;
        // TGA stores width and height in 16 bits, so larger images are refused before the casts
        // below.
        if (image.width() > 65535 || image.height() > 65535)
        {
            std::ostringstream msg;
            msg << "Image size (" << image.width() << "x" << image.height() << ") is too large for the TGA format (max: " << 65535 << "x"
                << 65535 << ")";
            log_if(log, Severity::ERR, msg.str());
            return false;
        }
        if (image.empty()) { throw std::runtime_error("The input image is empty"); }
        UniqueFile file(std::fopen(path.c_str(), "wb"));
        if (!file)
        {
            log_if(log, Severity::ERR, "Error opening output TGA file " + stdutils::io::details::quoted(path.filename()));
            return false;
        }
        tga::Header header;
        header.image_type = color ? tga::RleRgb : tga::RleGray;
        header.bits_per_pixel = color ? 32 : 8;
        // A value of 8 for colour declares eight alpha bits per pixel; gray has none. The origin
        // bits are left zero, which in TGA means rows stored bottom-up.
        header.image_descriptor = color ? 8 : 0;
        header.width = static_cast<std::uint16_t>(image.width());
        header.height = static_cast<std::uint16_t>(image.height());
        tga::Image codec_image;
        codec_image.bytes_per_pixel = sizeof(Pixel);
        codec_image.row_stride = image.width() * static_cast<std::uint32_t>(sizeof(Pixel));
        codec_image.pixels = const_cast<std::uint8_t*>(reinterpret_cast<const std::uint8_t*>(image.data()));

        tga::StdioFileInterface out(file.get());
        tga::Encoder encoder(&out);
        encoder.write_header(header);
        encoder.write_image(header, codec_image);
        encoder.write_footer();
        // The stream is released before closing, so the deleter does not close it again, and a
        // failing fclose counts as a write error.
        const bool closed = std::fclose(file.release()) == 0;
        // Header, image and footer are written without checks in between; their failures surface
        // here through out.ok() and the close result.
        if (!out.ok() || !closed)
        {
            log_if(log, Severity::ERR, "Error writing TGA file " + stdutils::io::details::quoted(path.filename()));
            return false;
        }
        return true;
    }
    catch (const std::exception& e)
    {
        std::ostringstream msg;
        msg << "Exception while saving TGA file " << path << ": " << e.what();
        log_if(log, Severity::EXCPT, msg.str());
    }
    return false;
}

}  // namespace

Image<ColorPixel> read_tga(std::FILE* file, const LogFn& log, ExtraInfo* info, std::string_view name)
{
    try
    {
        // The caller keeps ownership of file; name is used only in the exception message.
        tga::StdioFileInterface in(file);
        return decode(in, log, info);
    }
    catch (const std::exception& e)
    {
        log_if(log, Severity::EXCPT, "Exception while loading TGA file " + std::string(name) + ": " + e.what());
    }
    return {};
}

Image<ColorPixel> read_tga(const std::filesystem::path& path, const LogFn& log, ExtraInfo* info)
{
    UniqueFile file(std::fopen(path.c_str(), "rb"));
    if (!file)
    {
        log_if(log, Severity::ERR, "Error opening TGA file " + stdutils::io::details::quoted(path.filename()));
        return {};
    }
    // Streaming a filesystem path writes it quoted, the form then used in the exception message.
    std::ostringstream name;
    name << path;
    return read_tga(file.get(), log, info, name.str());
}

bool save_tga(const std::filesystem::path& path, const Image<ColorPixel>& image, const LogFn& log) { return save_tga_impl(path, image, log); }
bool save_tga(const std::filesystem::path& path, const Image<BWPixel>& image, const LogFn& log) { return save_tga_impl(path, image, log); }

bool detail::looks_like_tga(const FileHeader& h) noexcept
{
    // TGA has no signature: the header must describe an image this reader knows. Byte 0 is the
    // ID length, 1 the colour-map type, 2 the image type, 7 the colour-map entry size and 16
    // the pixel depth.
    const std::uint8_t id_length = h[0];
    const std::uint8_t map_type = h[1];
    const std::uint8_t image_type = h[2];
    const std::uint8_t map_depth = h[7];
    const std::uint8_t depth = h[16];
    const unsigned low = image_type & 7u;
    // The low three bits must name a colour-mapped (1), true-colour (2) or gray (3) type. With bit
    // 3 marking RLE, only types 1 to 3 and 9 to 11 pass. A non-empty image ID field is refused.
    if (image_type > 15 || (low != 1 && low != 2 && low != 3) || id_length != 0) { return false; }
    // Without a colour map, only true colour of 15 to 32 bits or 8-bit gray passes.
    if (map_type == 0 && map_depth == 0 && (low == 2 || low == 3))
    {
        return (low == 2 && depth >= 15 && depth <= 32) || (low == 3 && depth == 8);
    }
    // Otherwise, only a present map of 15 to 32-bit entries with 8 to 16-bit indices passes.
    return map_type == 1 && map_depth >= 15 && map_depth <= 32 && low == 1 && depth >= 8 && depth <= 16;
}

}  // namespace bitmap::io
