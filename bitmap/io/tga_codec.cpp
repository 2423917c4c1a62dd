/*
 * Reads and writes TGA images through a FileInterface byte stream, with every multi-byte value
 * little-endian. Decoding runs read_header (18 fixed bytes, the image ID read and dropped, the
 * colour map turned into MapColor entries), then read_image into caller-owned memory in stored row
 * order, then post_process_image to reorient rows and fix all-zero alpha. minimum_pixel_bytes lets
 * a caller compare a header against remaining() before allocating pixels. Encoding runs
 * write_header, write_image and write_footer, and write_image applies the descriptor's row order
 * and RLE packing itself. Pixels move between B, G, R[, A] file order and R, G, B, A memory order.
 */
#include "bitmap/io/tga_codec.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace bitmap::io::tga {

// File interfaces -------------------------------------------------------------------------------

std::uint8_t FileInterface::read8()
{
    // Starts at 0 so the result is defined even when the interface leaves the byte untouched on a
    // short read; failure shows only through ok().
    std::uint8_t v = 0;
    read(&v, 1);
    return v;
}

std::uint16_t FileInterface::read16()
{
    std::uint8_t b[2] = {0, 0};
    read(b, 2);
    // Low byte first: bytes 0x34, 0x12 give 0x1234.
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

void FileInterface::write16(std::uint16_t v)
{
    // Low byte first, the inverse of read16.
    const std::uint8_t b[2] = {static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>(v >> 8)};
    write(b, 2);
}

std::size_t StdioFileInterface::read(std::uint8_t* dst, std::size_t n)
{
    const std::size_t got = std::fread(dst, 1, n, m_file);
    // A short read clears m_ok for good and zero-fills the unread tail, so a caller that ignores
    // the count sees zeros rather than stale buffer contents.
    if (got < n)
    {
        m_ok = false;
        std::memset(dst + got, 0, n - got);
    }
    return got;
}

void StdioFileInterface::write(const std::uint8_t* src, std::size_t n)
{
    // Any partial write marks the stream failed; nothing ever sets m_ok back to true.
    if (std::fwrite(src, 1, n, m_file) != n) { m_ok = false; }
}

std::uint64_t StdioFileInterface::remaining()
{
    // Measured by seeking to the end and back: at offset 18 in a 1018-byte file this returns 1000.
    // A failing ftell or seek gives 0.
    const long here = std::ftell(m_file);
    if (here < 0 || std::fseek(m_file, 0, SEEK_END) != 0) { return 0; }
    const long end = std::ftell(m_file);
    std::fseek(m_file, here, SEEK_SET);
    return end > here ? static_cast<std::uint64_t>(end - here) : 0u;
}

// Pixels ------------------------------------------------------------------------------------

namespace {

// Copies the top bits into the freed low bits so the range fills 0..255: 31 gives 255, 0 gives 0,
// 16 gives 128 | 4 = 132.
inline std::uint8_t expand5(unsigned v) { return static_cast<std::uint8_t>((v << 3) | (v >> 2)); }

/// A 15/16-bit A1-R5-G5-B5 word as opaque RGBA (the attribute bit is not used as alpha).
MapColor from_555(std::uint16_t v)
{
    // Red is bits 10-14, green 5-9, blue 0-4; 0x7C00 gives pure red.
    return MapColor{expand5((v >> 10) & 31u), expand5((v >> 5) & 31u), expand5(v & 31u), 255};
}

/// One stored pixel (little-endian B, G, R[, A], or a 16-bit word, or one byte) to the
/// decoder's memory form.
inline void decode_pixel(const std::uint8_t* src, unsigned stored_bytes, std::uint8_t* dst, unsigned dst_bytes)
{
    // One-byte output (gray or colour-map index) takes the stored byte as is.
    if (dst_bytes == 1)
    {
        dst[0] = src[0];
        return;
    }
    switch (stored_bytes)
    {
        case 2:
        {
            const MapColor c = from_555(static_cast<std::uint16_t>(src[0] | (src[1] << 8)));
            dst[0] = c.r; dst[1] = c.g; dst[2] = c.b; dst[3] = c.a;
            break;
        }
        case 3: dst[0] = src[2]; dst[1] = src[1]; dst[2] = src[0]; dst[3] = 255; break;
        // Four stored bytes; one-byte pixels never reach this switch with four-byte output because
        // layout_supported rejects that pairing.
        default: dst[0] = src[2]; dst[1] = src[1]; dst[2] = src[0]; dst[3] = src[3]; break;
    }
}

// Four-byte output needs base type 2, raw or RLE, with 15- or 16-bit pixels stored in 2 bytes.
// One-byte output accepts any 8-bit image type, indexed or gray alike.
bool layout_supported(const Header& header, const Image& image)
{
    if (!image.pixels || header.width == 0 || header.height == 0) { return false; }
    if (image.bytes_per_pixel == 4)
    {
        const unsigned bpp = header.bits_per_pixel;
        return header.base_type() == UncompressedRgb && (bpp == 15 || bpp == 16 || bpp == 24 || bpp == 32);
    }
    return image.bytes_per_pixel == 1 && header.bits_per_pixel == 8;
}

}  // namespace

// Decoder ---------------------------------------------------------------------------------------

bool Decoder::read_header(Header& header)
{
    std::array<std::uint8_t, 18> h{};
    // All 18 bytes are read at once, so a short header fails before any field is parsed.
    m_file->read(h.data(), h.size());
    if (!m_file->ok()) { return false; }
    const auto le16 = [&h](std::size_t i) { return static_cast<std::uint16_t>(h[i] | (h[i + 1] << 8)); };
    header.id_length = h[0];
    header.colormap_type = h[1];
    header.image_type = h[2];
    header.colormap_origin = le16(3);
    header.colormap_length = le16(5);
    header.colormap_depth = h[7];
    header.x_origin = le16(8);
    header.y_origin = le16(10);
    header.width = le16(12);
    header.height = le16(14);
    header.bits_per_pixel = h[16];
    header.image_descriptor = h[17];

    // 255 bytes holds the largest ID length a uint8 can state; the contents are discarded.
    std::array<std::uint8_t, 255> id{};
    m_file->read(id.data(), header.id_length);

    header.colormap.clear();
    // Colour-map types other than 0 and 1 are refused.
    if (header.colormap_type > 1) { return false; }
    if (header.colormap_type == 1)
    {
        const unsigned depth = header.colormap_depth;
        if (depth != 15 && depth != 16 && depth != 24 && depth != 32) { return false; }
        // 15 or 16 bits give 2-byte entries, 24 gives 3, 32 gives 4.
        const unsigned entry_bytes = (depth + 7u) / 8u;
        std::vector<std::uint8_t> entries(std::size_t{header.colormap_length} * entry_bytes);
        m_file->read(entries.data(), entries.size());
        header.colormap.resize(header.colormap_length);
        for (std::size_t i = 0; i < header.colormap.size(); i++)
        {
            const std::uint8_t* e = entries.data() + i * entry_bytes;
            // 2-byte entries go through the 5-5-5 expansion; 3- and 4-byte entries are B, G, R[,
            // A], with alpha 255 when absent.
            if (entry_bytes == 2) { header.colormap[i] = from_555(static_cast<std::uint16_t>(e[0] | (e[1] << 8))); }
            else { header.colormap[i] = MapColor{e[2], e[1], e[0], entry_bytes == 4 ? e[3] : std::uint8_t{255}}; }
        }
    }
    // The ID and colour-map reads are not checked one by one; ok() reports whether any of them
    // came up short.
    return m_file->ok();
}

std::uint64_t Decoder::minimum_pixel_bytes(const Header& header)
{
    // Computed in 64 bits, since 65535 × 65535 pixels overflows 32.
    const std::uint64_t nb_pixels = std::uint64_t{header.width} * header.height;
    const unsigned stored = header.stored_bytes_per_pixel();
    if (!header.is_rle()) { return nb_pixels * stored; }
    // Best case for RLE: every packet is a 128-pixel run costing a header byte plus one pixel. 300
    // pixels at 24 bits need 3 packets of 4 bytes, so 12 bytes.
    return (nb_pixels + 127u) / 128u * (1u + stored);  // packets of at most 128 pixels
}

bool Decoder::read_image(const Header& header, Image& image)
{
    if (!layout_supported(header, image)) { return false; }
    const std::uint32_t width = header.width;
    const std::uint32_t height = header.height;
    const unsigned stored = header.stored_bytes_per_pixel();
    const unsigned out_bytes = image.bytes_per_pixel;
    // Maps a linear file-order index to row and column through row_stride, so RLE packets that
    // cross row ends land correctly.
    const auto out_pixel = [&](std::uint64_t i) {
        return image.pixels + (i / width) * image.row_stride + (i % width) * out_bytes;
    };

    if (!header.is_rle())
    {
        std::vector<std::uint8_t> row(std::size_t{width} * stored);
        for (std::uint32_t y = 0; y < height; y++)
        {
            // A short row fails the read, leaving earlier rows already written.
            if (m_file->read(row.data(), row.size()) != row.size()) { return false; }
            std::uint8_t* dst = image.pixels + std::size_t{y} * image.row_stride;
            for (std::uint32_t x = 0; x < width; x++) { decode_pixel(row.data() + x * stored, stored, dst + x * out_bytes, out_bytes); }
        }
        return true;
    }

    // RLE: a packet header byte, then one pixel repeated (high bit set) or (n & 127) + 1 raw
    // pixels. Packets may run across rows; a packet that runs past the image is cut.
    const std::uint64_t nb_pixels = std::uint64_t{width} * height;
    // Large enough for the biggest raw packet: 128 pixels of 4 bytes.
    std::array<std::uint8_t, 4 * 128> packet{};
    std::uint64_t i = 0;
    while (i < nb_pixels)
    {
        std::uint8_t head = 0;
        if (m_file->read(&head, 1) != 1) { return false; }
        // The count is clipped to the pixels left: with 5 left, head 0x8F (16 pixels) writes only
        // 5.
        const auto count = static_cast<unsigned>(std::min<std::uint64_t>((head & 0x7Fu) + 1u, nb_pixels - i));
        if (head & 0x80u)
        {
            if (m_file->read(packet.data(), stored) != stored) { return false; }
            // Four bytes covers both output sizes, 1 and 4.
            std::uint8_t pixel[4];
            decode_pixel(packet.data(), stored, pixel, out_bytes);
            for (unsigned k = 0; k < count; k++, i++) { std::memcpy(out_pixel(i), pixel, out_bytes); }
        }
        else
        {
            // Reads the packet's full stored length, not the clipped count, so the bytes of a cut
            // packet are all consumed.
            const std::size_t n = std::size_t{(head & 0x7Fu) + 1u} * stored;
            if (m_file->read(packet.data(), n) != n) { return false; }
            for (unsigned k = 0; k < count; k++, i++) { decode_pixel(packet.data() + k * stored, stored, out_pixel(i), out_bytes); }
        }
    }
    return true;
}

void Decoder::post_process_image(const Header& header, Image& image)
{
    if (!image.pixels) { return; }
    const std::uint32_t width = header.width;
    const std::uint32_t height = header.height;
    const unsigned bytes = image.bytes_per_pixel;
    // Bottom-up storage is the default: rows y and height-1-y are swapped, and the middle row of
    // an odd height stays put.
    if (!header.top_to_bottom())
    {
        // Sized to the pixel bytes of a row, not the stride, so row padding is left untouched.
        std::vector<std::uint8_t> tmp(std::size_t{width} * bytes);
        for (std::uint32_t y = 0; y < height / 2; y++)
        {
            std::uint8_t* a = image.pixels + std::size_t{y} * image.row_stride;
            std::uint8_t* b = image.pixels + std::size_t{height - 1 - y} * image.row_stride;
            std::memcpy(tmp.data(), a, tmp.size());
            std::memcpy(a, b, tmp.size());
            std::memcpy(b, tmp.data(), tmp.size());
        }
    }
    if (header.right_to_left())
    {
        for (std::uint32_t y = 0; y < height; y++)
        {
            std::uint8_t* row = image.pixels + std::size_t{y} * image.row_stride;
            for (std::uint32_t x = 0; x < width / 2; x++)
            {
                // Swaps the bytes of pixel x with its mirror at width-1-x.
                std::swap_ranges(row + x * bytes, row + (x + 1) * bytes, row + (width - 1 - x) * bytes);
            }
        }
    }
    // Only 32-bit true colour can carry all-zero alpha; the 16- and 24-bit paths already wrote
    // 255.
    if (bytes == 4 && header.bits_per_pixel == 32)
    {
        bool any_alpha = false;
        // The scan stops after the first row that holds any nonzero alpha.
        for (std::uint32_t y = 0; y < height && !any_alpha; y++)
        {
            const std::uint8_t* row = image.pixels + std::size_t{y} * image.row_stride;
            for (std::uint32_t x = 0; x < width; x++) { any_alpha |= row[4 * x + 3] != 0; }
        }
        if (!any_alpha)
        {
            for (std::uint32_t y = 0; y < height; y++)
            {
                std::uint8_t* row = image.pixels + std::size_t{y} * image.row_stride;
                for (std::uint32_t x = 0; x < width; x++) { row[4 * x + 3] = 255; }
            }
        }
    }
}

// Encoder ---------------------------------------------------------------------------------------

void Encoder::write_header(const Header& header)
{
    std::array<std::uint8_t, 18> h{};
    const auto put16 = [&h](std::size_t i, std::uint16_t v) {
        h[i] = static_cast<std::uint8_t>(v & 0xFF);
        h[i + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    // The header's id_length is not used; writing 0 means no ID bytes follow.
    h[0] = 0;  // no image ID
    h[1] = header.colormap_type;
    h[2] = header.image_type;
    put16(3, header.colormap_origin);
    put16(5, header.colormap_length);
    h[7] = header.colormap_depth;
    put16(8, header.x_origin);
    put16(10, header.y_origin);
    put16(12, header.width);
    put16(14, header.height);
    h[16] = header.bits_per_pixel;
    h[17] = header.image_descriptor;
    m_file->write(h.data(), h.size());
    if (header.colormap_type == 1)
    {
        for (const MapColor& c : header.colormap)
        {
            const std::uint8_t e[4] = {c.b, c.g, c.r, c.a};
            // Entries go out as B, G, R, with alpha only when the map depth is 32.
            m_file->write(e, header.colormap_depth == 32 ? 4 : 3);
        }
    }
}

void Encoder::write_image(const Header& header, const Image& image)
{
    const std::uint32_t width = header.width;
    const std::uint32_t height = header.height;
    const unsigned stored = header.stored_bytes_per_pixel();
    const unsigned in_bytes = image.bytes_per_pixel;
    std::vector<std::uint8_t> row(std::size_t{width} * stored);
    for (std::uint32_t i = 0; i < height; i++)
    {
        // For bottom-up files, file row i comes from memory row height-1-i.
        const std::uint32_t y = header.top_to_bottom() ? i : height - 1 - i;
        const std::uint8_t* src = image.pixels + std::size_t{y} * image.row_stride;
        for (std::uint32_t x = 0; x < width; x++)
        {
            // A right-to-left descriptor reads each memory row backwards.
            const std::uint8_t* p = src + std::size_t{header.right_to_left() ? width - 1 - x : x} * in_bytes;
            std::uint8_t* d = row.data() + std::size_t{x} * stored;
            if (stored == 1) { d[0] = p[0]; }
            else
            {
                // Red and blue swap places to give the file's B, G, R order.
                d[0] = p[2];
                d[1] = p[1];
                d[2] = p[0];
                if (stored == 4) { d[3] = p[3]; }
            }
        }
        // Raw images write the converted row unchanged.
        if (!header.is_rle())
        {
            m_file->write(row.data(), row.size());
            continue;
        }
        // RLE, packets within the row: runs of 2 to 128 equal pixels, raw packets otherwise.
        const auto same = [&](std::uint32_t a, std::uint32_t b) {
            return std::memcmp(row.data() + std::size_t{a} * stored, row.data() + std::size_t{b} * stored, stored) == 0;
        };
        std::uint32_t x = 0;
        while (x < width)
        {
            std::uint32_t run = 1;
            // Counts equal pixels starting at x, up to 128 and the row end. For A A A B the run is
            // 3, written as head 0x82 and one pixel.
            while (x + run < width && run < 128 && same(x, x + run)) { run++; }
            if (run >= 2)
            {
                m_file->write8(static_cast<std::uint8_t>(0x80u | (run - 1u)));
                m_file->write(row.data() + std::size_t{x} * stored, stored);
                x += run;
                continue;
            }
            std::uint32_t count = 1;
            // A raw packet grows until the next two pixels are equal (they will start a run), 128
            // pixels, or the row end. For A B C C it takes A and B (head 0x01), then C C becomes a
            // run.
            while (x + count < width && count < 128 && !(x + count + 1 < width && same(x + count, x + count + 1))) { count++; }
            m_file->write8(static_cast<std::uint8_t>(count - 1u));
            m_file->write(row.data() + std::size_t{x} * stored, std::size_t{count} * stored);
            x += count;
        }
    }
}

void Encoder::write_footer()
{
    const std::uint8_t zeros[8] = {};
    // Eight zero bytes: extension-area and developer-area offsets of 0, meaning neither area is
    // present.
    m_file->write(zeros, sizeof(zeros));
    const char signature[] = "TRUEVISION-XFILE.";  // with its terminating zero: 18 bytes
    m_file->write(reinterpret_cast<const std::uint8_t*>(signature), sizeof(signature));
}

}  // namespace bitmap::io::tga
