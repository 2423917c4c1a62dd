// Windows bitmap (BMP) reading and writing.
//
// BMP layout: a 14-byte file header ("BM", file size, reserved, pixel data offset), a DIB
// header (size, signed width and height, planes, bits per pixel, compression, ..., colours
// used, and bit-field masks past 40 bytes), an optional palette of 4-byte BGRx entries, and
// rows of pixels padded to 4 bytes, bottom-up when the height is positive.
//
// The reader accepts the uncompressed variants and refuses RLE, non-standard bit fields and
// OS/2 headers with one precise message; every size and offset is checked before use.

#include "bitmap/io/format_table.h"
#include "bitmap/io/image_io.h"

#include "stdutils/io.h"
#include "stdutils/string.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace bitmap::io {

using stdutils::io::log_if;
namespace Severity = stdutils::io::Severity;

namespace dib {

// parse_bmp maps the DIB compression field onto these values: 0 to None, 1 and 2 to RLE, 3 to
// Bitfields, and any other value to Unsupported.
enum class Compression
{
    None,
    RLE,
    Bitfields,
    Unsupported,
};

// Used only by the verbose trace. The return after the switch covers values outside the four
// enumerators.
const char* to_str(Compression c)
{
    switch (c)
    {
        case Compression::None: return "None";
        case Compression::RLE: return "RLE";
        case Compression::Bitfields: return "Bitfields";
        case Compression::Unsupported: return "Unsupported";
    }
    return "Unsupported";
}

/// The reader's description of a BMP image.
struct ImageInfo
{
    std::uint32_t width = 0;   ///< pixels (absolute value of the stored width)
    std::int32_t height = 0;   ///< rows; positive: stored bottom-up, negative: top-down
    std::uint32_t bpp = 0;     ///< bits per pixel
    std::uint64_t row_stride = 0;  ///< bytes per stored row, a multiple of 4
    std::uint32_t nb_palette_colors = 0;
    Compression compression = Compression::None;
};

}  // namespace dib

namespace {

// DIB headers longer than 256 bytes are kept only in part. The palette read then seeks past the
// rest of the header.
constexpr std::size_t file_header_size = 14;
constexpr std::size_t max_dib_header_kept = 256;

// These helpers assemble little-endian fields byte by byte, so the result does not depend on the
// host's byte order.
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t le32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) | (static_cast<std::uint32_t>(p[2]) << 16)
           | (static_cast<std::uint32_t>(p[3]) << 24);
}

// These are the red, green and blue masks of a Bitfields file. Only the three exact mask sets
// below are accepted; any other set is refused in parse_bmp.
struct BMPBitfields
{
    std::uint32_t red = 0, green = 0, blue = 0;
    bool is(std::uint32_t r, std::uint32_t g, std::uint32_t b) const { return red == r && green == g && blue == b; }
    bool standard_888() const { return is(0xFF0000u, 0xFF00u, 0xFFu); }
    bool is_555() const { return is(0x7C00u, 0x3E0u, 0x1Fu); }
    bool is_565() const { return is(0xF800u, 0x7E0u, 0x1Fu); }
};

/// How the pixel bytes of a row are decoded.
enum class PixelLayout
{
    Palette,  ///< 1, 2, 4, 8 bits: indices, most significant bits first
    RGB555,
    RGB565,
    BGR24,
    BGRX32,
};

// The top bits are copied into the freed low bits so the full range maps onto 0..255. For example,
// 31 gives 255, 0 gives 0 and 16 gives 128|4 = 132; expand6 turns 63 into 252|3 = 255.
inline std::uint8_t expand5(unsigned v) { return static_cast<std::uint8_t>((v << 3) | (v >> 2)); }
inline std::uint8_t expand6(unsigned v) { return static_cast<std::uint8_t>((v << 2) | (v >> 4)); }

// src must hold a whole stored row. For Palette the table needs 2^bpp entries: the mask keeps
// every index below 2^bpp, so any index is in range. Every layout writes alpha 255.
void decode_row(const std::uint8_t* src, ColorPixel* dst, std::uint32_t width, std::uint32_t bpp, PixelLayout layout,
                const std::vector<ColorPixel>& palette)
{
    switch (layout)
    {
        case PixelLayout::Palette:
        {
            const unsigned per_byte = 8u / bpp;
            const unsigned mask = (1u << bpp) - 1u;
            for (std::uint32_t x = 0; x < width; x++)
            {
                // Example: with bpp 4, per_byte is 2, so even x reads the high nibble (shift 4)
                // and odd x the low nibble (shift 0). With bpp 1, x % 8 == 0 gives shift 7, the
                // top bit.
                const unsigned shift = 8u - bpp * (x % per_byte + 1u);
                dst[x] = palette[(src[x / per_byte] >> shift) & mask];
            }
            break;
        }
        case PixelLayout::RGB555:
            for (std::uint32_t x = 0; x < width; x++)
            {
                // In 5-5-5, red is in bits 10-14, green in 5-9 and blue in 0-4; the top bit is
                // ignored.
                const unsigned v = le16(src + 2 * x);
                dst[x] = ColorPixel{expand5((v >> 10) & 31u), expand5((v >> 5) & 31u), expand5(v & 31u), 255};
            }
            break;
        case PixelLayout::RGB565:
            for (std::uint32_t x = 0; x < width; x++)
            {
                const unsigned v = le16(src + 2 * x);
                dst[x] = ColorPixel{expand5(v >> 11), expand6((v >> 5) & 63u), expand5(v & 31u), 255};
            }
            break;
        case PixelLayout::BGR24:
            // The file stores blue, green, red, so the bytes are swapped into RGB order.
            for (std::uint32_t x = 0; x < width; x++) { dst[x] = ColorPixel{src[3 * x + 2], src[3 * x + 1], src[3 * x], 255}; }
            break;
        case PixelLayout::BGRX32:
            // The fourth byte of each pixel is ignored and alpha is forced opaque.
            for (std::uint32_t x = 0; x < width; x++) { dst[x] = ColorPixel{src[4 * x + 2], src[4 * x + 1], src[4 * x], 255}; }
            break;
    }
}

void log_signature_error(const std::uint8_t* sig, const LogFn& log)
{
    std::ostringstream msg;
    msg << "Invalid BMP file signature [";
    const char c0 = static_cast<char>(sig[0]);
    const char c1 = static_cast<char>(sig[1]);
    // The two bytes are printed as characters when both are printable; otherwise both are
    // hex-escaped.
    if (stdutils::ascii::isprint(c0) && stdutils::ascii::isprint(c1)) { msg << c0 << c1; }
    else { msg << stdutils::ascii::HexEscape{c0} << stdutils::ascii::HexEscape{c1}; }
    msg << "]";
    log_if(log, Severity::ERR, msg.str());
}

// Each refusal logs one error and returns an empty image. Exceptions are not caught here: read_bmp
// catches them. The numbered steps below run in order, and each one relies on where the stream was
// left by the step before.
Image<ColorPixel> parse_bmp(std::istream& in, const LogFn& log, const ExtraInfo* info, std::uint32_t max_dimension)
{
    // The parts are joined with a fold expression and logged at ERR. The lambda returns an empty
    // image, so "return error(...)" both reports and ends the parse.
    const auto error = [&log](const auto&... parts) {
        std::ostringstream msg;
        (msg << ... << parts);
        log_if(log, Severity::ERR, msg.str());
        return Image<ColorPixel>();
    };

    // 1. File header and DIB header size
    std::array<std::uint8_t, file_header_size + 4> head{};
    // Reads the 14-byte file header plus the 4-byte DIB size. On a short stream the missing bytes
    // stay zero from head{}, so a tiny file fails the signature test.
    in.read(reinterpret_cast<char*>(head.data()), head.size());
    if (head[0] != 'B' || head[1] != 'M')
    {
        log_signature_error(head.data(), log);
        return {};
    }
    const std::uint32_t pixel_offset = le32(&head[10]);
    const std::uint32_t dib_size = le32(&head[14]);

    // 2. DIB header size
    if (dib_size < 40 || dib_size % 4 != 0)
    {
        // Sizes 12 and 16 are OS/2 headers and get their own message. Anything else below 40 or
        // not a multiple of 4 is refused as invalid.
        if (dib_size == 12 || dib_size == 16) { return error("Old BMP files with DIB header size [", dib_size, "] (OS/2) are not supported"); }
        return error("Invalid DIB header size [", dib_size, "]");
    }

    // 3. The rest of the DIB header, at most 256 bytes in all
    std::array<std::uint8_t, max_dib_header_kept> dib{};
    // The kept part is copied into dib so that offsets count from the DIB start (dib[4] is the
    // width). For example, a size of 124 reads 120 more bytes, while a size of 1000 reads 252 and
    // leaves the stream inside the header.
    const std::size_t kept = std::min<std::size_t>(dib_size, max_dib_header_kept);
    std::memcpy(dib.data(), &head[14], 4);
    in.read(reinterpret_cast<char*>(dib.data() + 4), static_cast<std::streamsize>(kept - 4));
    switch (dib_size)
    {
        // Unlisted sizes only draw a warning, and parsing continues with the fields at their usual
        // offsets.
        case 40: case 52: case 56: case 108: case 124: break;
        default: log_if(log, Severity::WARN, "Unexpected DIB header size: " + std::to_string(dib_size)); break;
    }

    // 4. Image information
    dib::ImageInfo image_info;
    const auto raw_width = static_cast<std::int32_t>(le32(&dib[4]));
    // Negating in unsigned arithmetic avoids signed overflow: for INT32_MIN, 0u - 0x80000000 gives
    // 0x80000000. Such widths are refused later by max_dimension.
    image_info.width = raw_width < 0 ? 0u - static_cast<std::uint32_t>(raw_width) : static_cast<std::uint32_t>(raw_width);
    image_info.height = static_cast<std::int32_t>(le32(&dib[8]));
    image_info.bpp = le16(&dib[14]);
    const std::uint32_t compression = le32(&dib[16]);
    image_info.nb_palette_colors = le32(&dib[32]);
    // The clamps exist only so the stride can be computed before bpp and width are validated: bpp
    // 0 counts as 1 bit, and the width cap keeps the product small. For example, width 3 at 24
    // bits gives (72 + 31) / 32 * 4 = 12 bytes, and width 5 at 1 bit gives 4.
    const std::uint64_t bits = image_info.bpp == 0 ? 1u : std::min<std::uint32_t>(image_info.bpp, 32u);
    image_info.row_stride = (bits * std::min<std::uint32_t>(image_info.width, 0x7FFFFFFu) + 31u) / 32u * 4u;
    switch (compression)
    {
        case 0: image_info.compression = dib::Compression::None; break;
        case 1: case 2: image_info.compression = dib::Compression::RLE; break;
        case 3: image_info.compression = dib::Compression::Bitfields; break;
        // An unknown type is logged here but parsing goes on, so the verbose trace can still
        // describe the file. Step 7 then returns without a second message.
        default:
            error("Unsupported compression type (", compression, ")");
            image_info.compression = dib::Compression::Unsupported;
            break;
    }

    // 5. Description
    if (info && info->verbose)
    {
        std::ostringstream msg;
        msg << "BMP info = { " << "dib_header_size: " << dib_size << "; " << "nb_dib_words: " << kept / 4 << "; " << "image_info: "
            << "{ " << "width: " << image_info.width << "; " << "height: " << image_info.height << "; " << "bpp: " << image_info.bpp
            << "; " << "row_stride: " << image_info.row_stride << " bytes" << "; " << "nb_palette_colors: "
            << image_info.nb_palette_colors << "; " << "compression: " << dib::to_str(image_info.compression) << " }" << " }";
        log_if(log, Severity::TRACE, msg.str());
    }

    // 6. and 7. What cannot be read
    const std::uint32_t bpp = image_info.bpp;
    // The checks run in a fixed order: an invalid bpp first, then compression, then the legal but
    // unreadable bpp 0.
    if (bpp != 0 && bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    {
        return error("Invalid bits per pixel [", bpp, "]");
    }
    if (image_info.compression == dib::Compression::Unsupported) { return {}; }
    if (image_info.compression == dib::Compression::RLE) { return error("RLE compression is not supported yet"); }
    if (bpp == 0) { return error("0 bits per pixel is not supported"); }

    // 8. and 9. Pixel layout
    PixelLayout layout = PixelLayout::Palette;
    // 16-bit files without Bitfields use 5-5-5, and 1 to 8 bits use a palette. Bitfields may
    // change the layout below.
    if (bpp == 16) { layout = PixelLayout::RGB555; }
    else if (bpp == 24) { layout = PixelLayout::BGR24; }
    else if (bpp == 32) { layout = PixelLayout::BGRX32; }
    if (image_info.compression == dib::Compression::Bitfields)
    {
        std::array<std::uint8_t, 12> masks{};
        // With a 40-byte header the three masks follow it in the stream, where the read position
        // already is. Longer headers hold them at offset 40, which is always inside the kept
        // bytes.
        if (dib_size == 40) { in.read(reinterpret_cast<char*>(masks.data()), masks.size()); }
        else { std::memcpy(masks.data(), &dib[40], masks.size()); }
        const BMPBitfields fields{le32(&masks[0]), le32(&masks[4]), le32(&masks[8])};
        // For 24 and 32 bits only the standard masks are accepted, and the layout chosen above
        // stays. Bitfields at 8 bits or fewer reach the error.
        if ((bpp == 24 || bpp == 32) && fields.standard_888()) {}
        else if (bpp == 16 && fields.is_555()) { layout = PixelLayout::RGB555; }
        else if (bpp == 16 && fields.is_565()) { layout = PixelLayout::RGB565; }
        else { return error("Non-standard Bitfields are not supported"); }
    }

    // 10. Palette: 2^bpp entries; those the file does not store are opaque red.
    std::vector<ColorPixel> palette;
    if (bpp <= 8)
    {
        // Example: at 8 bits, a colour count of 0 reads 256 entries, 300 is capped to 256, and 16
        // reads 16 and leaves 240 entries red.
        const std::uint32_t size = 1u << bpp;
        const std::uint32_t stored = image_info.nb_palette_colors == 0 ? size : std::min(image_info.nb_palette_colors, size);
        palette.assign(size, ColorPixel{255, 0, 0, 255});
        // Only a header cut at 256 bytes leaves the stream short of the palette, so only then is a
        // seek to 14 + dib_size needed.
        if (dib_size > max_dib_header_kept) { in.seekg(static_cast<std::streamoff>(file_header_size + dib_size)); }
        std::vector<std::uint8_t> entries(4u * stored);
        in.read(reinterpret_cast<char*>(entries.data()), static_cast<std::streamsize>(entries.size()));
        // gcount gives the bytes actually read; only complete 4-byte BGRx entries are copied. A
        // short read leaves the stream failed, so the later seek fails and the pixel buffer is
        // reported unreachable.
        const auto got = static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)) / 4u;
        for (std::size_t i = 0; i < got; i++) { palette[i] = ColorPixel{entries[4 * i + 2], entries[4 * i + 1], entries[4 * i], 255}; }
    }

    // 11. Pixel data offset
    if (in.good() && in.tellg() > static_cast<std::streamoff>(pixel_offset)) { return error("Invalid pixel buffer offset: ", pixel_offset); }
    in.seekg(static_cast<std::streamoff>(pixel_offset));
    // The position is checked after the seek as well as the fail state.
    if (in.fail() || in.tellg() != static_cast<std::streamoff>(pixel_offset))
    {
        return error("The pixel buffer is unreachable (offset: ", pixel_offset, ")");
    }

    // 12. Sizes
    const std::uint32_t width = image_info.width;
    // The height's magnitude is taken the same way as the width's; its sign only picks the row
    // order.
    const std::uint32_t height = image_info.height < 0 ? 0u - static_cast<std::uint32_t>(image_info.height)
                                                       : static_cast<std::uint32_t>(image_info.height);
    // Both sides must lie in 1..max_dimension before check_image_size tests the total pixel count.
    // All of this happens before the image is allocated.
    if (width == 0 || width > max_dimension) { return error("Invalid image width: ", width); }
    if (height == 0 || height > max_dimension) { return error("Invalid image height: ", image_info.height); }
    if (!check_image_size(width, height, log)) { return {}; }

    // 13. and 14. Rows in file order; rows never read stay opaque black.
    Image<ColorPixel> image(width, height, ColorPixel{0, 0, 0, 255});
    // A positive height stores the bottom row first. For example, with height 3, file row 0 fills
    // image row 2.
    const bool bottom_up = image_info.height > 0;
    // The buffer holds one stored row, padding included. Since width is at most max_dimension, the
    // stride clamp is never reached here, and decode_row never reads past the buffer.
    std::vector<std::uint8_t> row(image_info.row_stride);
    for (std::uint32_t i = 0; i < height; i++)
    {
        // A short read ends the loop without an error; the partial image is returned.
        if (!in.read(reinterpret_cast<char*>(row.data()), static_cast<std::streamsize>(row.size()))) { break; }
        decode_row(row.data(), image.row(bottom_up ? height - 1 - i : i), width, bpp, layout, palette);
    }
    return image;
}

}  // namespace

// This test is stricter than parse_bmp on the reserved bytes 6-9, but it accepts header sizes 12,
// 16 and 64, so a sniffed BMP can still be refused or warned about by the reader.
bool detail::looks_like_bmp(const FileHeader& h) noexcept
{
    // "BM", zero reserved words, and a known DIB header size.
    if (h[0] != 'B' || h[1] != 'M' || le16(&h[6]) != 0 || le16(&h[8]) != 0) { return false; }
    switch (le32(&h[14]))
    {
        case 12: case 16: case 40: case 52: case 56: case 64: case 108: case 124: return true;
        default: return false;
    }
}

Image<ColorPixel> read_bmp(std::istream& in, const LogFn& log, ExtraInfo* info, std::uint32_t max_dimension)
{
    try
    {
        // Any exception from the parse, such as a failed allocation, is logged at EXCPT and
        // becomes an empty image.
        return parse_bmp(in, log, info, max_dimension);
    }
    catch (const std::exception& e)
    {
        log_if(log, Severity::EXCPT, std::string("Exception while parsing a BMP stream: ") + e.what());
    }
    return {};
}

Image<ColorPixel> read_bmp(const std::filesystem::path& path, const LogFn& log, ExtraInfo* info, std::uint32_t max_dimension)
{
    // The file is opened and handed to the stream overload, with the caller's info and
    // max_dimension passed through the lambda.
    return stdutils::io::details::open_and_parse_file<Image<ColorPixel>>(
        path, true, [info, max_dimension](std::istream& in, const LogFn& l) { return read_bmp(in, l, info, max_dimension); }, log);
}

// Writers ------------------------------------------------------------------------------------

namespace {

// put16 and put32 write the low byte first, giving the little-endian order the BMP fields need.
void put16(std::ostream& out, std::uint16_t v)
{
    const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    out.write(b, 2);
}
void put32(std::ostream& out, std::uint32_t v)
{
    const char b[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF), static_cast<char>((v >> 16) & 0xFF),
                       static_cast<char>(v >> 24)};
    out.write(b, 4);
}

/// File header and 40-byte DIB header of a bottom-up uncompressed BMP.
void write_headers(std::ostream& out, std::uint32_t width, std::uint32_t height, std::uint16_t bpp, std::uint32_t pixel_offset,
                   std::uint64_t image_bytes)
{
    // The file-size field is 32 bits wide, and width and height are stored as signed 32-bit
    // values. pixel_offset is promoted to 64 bits, so the sum cannot wrap before the check.
    if (pixel_offset + image_bytes > std::numeric_limits<std::uint32_t>::max() || height > 0x7FFFFFFFu || width > 0x7FFFFFFFu)
    {
        throw std::runtime_error("The image is too large for the BMP format");
    }
    out.write("BM", 2);
    put32(out, static_cast<std::uint32_t>(pixel_offset + image_bytes));
    put32(out, 0);
    put32(out, pixel_offset);
    put32(out, 40);
    put32(out, width);
    // A positive height marks the file as bottom-up, so both writers emit the image's last row
    // first.
    put32(out, height);
    put16(out, 1);
    put16(out, bpp);
    // Compression 0, then the image size. The four zeros that follow are the two resolutions and
    // the colour counts; a zero colour count makes the reader take all 2^bpp palette entries.
    put32(out, 0);
    put32(out, static_cast<std::uint32_t>(image_bytes));
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
}

// Throws rather than returns, so the save_bmp try blocks turn an empty or pixel-less image into a
// logged false.
template <typename Pixel>
void check_writable(const Image<Pixel>& image)
{
    if (image.width() == 0 || image.height() == 0) { throw std::runtime_error("The input image is empty"); }
    if (!image.data()) { throw std::runtime_error("Null pixels ptr"); }
}

/// Runs a stream writer through the generic save function: true only when both succeed.
template <typename Pixel, typename Writer>
bool save_through_file(const std::filesystem::path& path, const Image<Pixel>& image, Writer&& writer, const LogFn& log)
{
    // written is set only when save_file runs the lambda, so a file that never opened gives false
    // even if save_file reports nothing.
    bool written = false;
    const bool saved = stdutils::io::details::save_file<Image<Pixel>>(
        path, true, [&](std::ostream& out, const Image<Pixel>& img) { written = writer(out, img, log); }, image, log);
    return saved && written;
}

}  // namespace

bool save_bmp(std::ostream& out, const Image<ColorPixel>& image, const LogFn& log)
{
    try
    {
        check_writable(image);
        // Each row is width * 3 bytes rounded up to 4; for example, width 5 gives (15 + 3) & ~3 =
        // 16. The row buffer starts zeroed and only the first 3 * width bytes are rewritten, so
        // the padding bytes stay zero.
        const std::uint64_t stride = (std::uint64_t{std::min<std::uint32_t>(image.width(), 0x7FFFFFFu)} * 3u + 3u) & ~std::uint64_t{3};
        // 54 = 14 + 40: no palette sits between the headers and the pixels.
        write_headers(out, image.width(), image.height(), 24, 54, stride * image.height());
        std::vector<char> row(stride, 0);
        for (std::uint32_t i = 0; i < image.height(); i++)
        {
            const ColorPixel* src = image.row(image.height() - 1 - i);
            for (std::uint32_t x = 0; x < image.width(); x++)
            {
                // Pixels are written in BGR byte order, and alpha is dropped.
                row[3 * x] = static_cast<char>(src[x].b);
                row[3 * x + 1] = static_cast<char>(src[x].g);
                row[3 * x + 2] = static_cast<char>(src[x].r);
            }
            out.write(row.data(), static_cast<std::streamsize>(stride));
        }
        return true;
    }
    catch (const std::exception& e)
    {
        log_if(log, Severity::EXCPT, std::string("Exception in save_bmp(ColorImage& img): ") + e.what());
    }
    return false;
}

bool save_bmp(std::ostream& out, const Image<BWPixel>& image, const LogFn& log)
{
    try
    {
        check_writable(image);
        // For example, width 5 gives a stride of 8 bytes.
        const std::uint64_t stride = (std::uint64_t{image.width()} + 3u) & ~std::uint64_t{3};
        // 1078 = 54 + 256 * 4, the headers followed by the gray palette.
        write_headers(out, image.width(), image.height(), 8, 1078, stride * image.height());
        for (unsigned i = 0; i < 256; i++)
        {
            // Entry i is gray level i in blue, green and red. The reader ignores the fourth byte.
            const char entry[4] = {static_cast<char>(i), static_cast<char>(i), static_cast<char>(i), static_cast<char>(255)};
            out.write(entry, 4);
        }
        std::vector<char> row(stride, 0);
        for (std::uint32_t i = 0; i < image.height(); i++)
        {
            const BWPixel* src = image.row(image.height() - 1 - i);
            for (std::uint32_t x = 0; x < image.width(); x++) { row[x] = static_cast<char>(src[x].v); }
            out.write(row.data(), static_cast<std::streamsize>(stride));
        }
        return true;
    }
    catch (const std::exception& e)
    {
        log_if(log, Severity::EXCPT, std::string("Exception in save_bmp(GrayscaleImage& img): ") + e.what());
    }
    return false;
}

bool save_bmp(const std::filesystem::path& path, const Image<ColorPixel>& image, const LogFn& log)
{
    // The path overloads delegate to the stream overloads, so both kinds of call share one encoder
    // and one error report.
    return save_through_file(path, image, [](std::ostream& o, const Image<ColorPixel>& i, const LogFn& l) { return save_bmp(o, i, l); }, log);
}

bool save_bmp(const std::filesystem::path& path, const Image<BWPixel>& image, const LogFn& log)
{
    return save_through_file(path, image, [](std::ostream& o, const Image<BWPixel>& i, const LogFn& l) { return save_bmp(o, i, l); }, log);
}

}  // namespace bitmap::io
