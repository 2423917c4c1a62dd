#pragma once
// A small Truevision TGA codec: header, colour map, raw and RLE pixel data, both origins, and
// the TGA 2.0 footer.
//
// File layout (little-endian): an 18-byte header (ID length, colour-map type, image type,
// colour-map first index, length and entry size, x and y origin, width, height, pixel depth,
// image descriptor), the image ID, the colour map, then the pixels. Image types: 1/2/3
// colour-mapped / true colour / gray, plus 8 for RLE. Descriptor bits 0-3 count alpha bits,
// bit 4 stores rows right to left, bit 5 top to bottom (bottom-up otherwise).
//
// The decoder delivers true-colour pixels as R, G, B, A bytes (4 bytes per pixel) and gray or
// colour-map index pixels as one byte each, always top row first, left to right, once
// post_process_image() has run.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace bitmap::io::tga {

/// Byte source and sink of the codec.
class FileInterface
{
public:
    virtual ~FileInterface() = default;
    /// False once a read or write failed (end of file included).
    virtual bool ok() const = 0;
    /// Reads up to n bytes; returns the number read (fewer at the end of the file).
    virtual std::size_t read(std::uint8_t* dst, std::size_t n) = 0;
    virtual void write(const std::uint8_t* src, std::size_t n) = 0;
    /// Bytes left to read from the current position (used to refuse truncated files before
    /// allocating their pixels).
    virtual std::uint64_t remaining() = 0;

    std::uint8_t read8();
    std::uint16_t read16();
    void write8(std::uint8_t v) { write(&v, 1); }
    void write16(std::uint16_t v);
};

/// A FileInterface over a stdio file that the caller opened and closes.
class StdioFileInterface final : public FileInterface
{
public:
    explicit StdioFileInterface(std::FILE* file) : m_file(file) {}
    bool ok() const override { return m_ok; }
    std::size_t read(std::uint8_t* dst, std::size_t n) override;
    void write(const std::uint8_t* src, std::size_t n) override;
    std::uint64_t remaining() override;

private:
    std::FILE* m_file;
    bool m_ok = true;
};

enum ImageType : std::uint8_t
{
    NoImage = 0,
    UncompressedIndexed = 1,
    UncompressedRgb = 2,
    UncompressedGray = 3,
    RleIndexed = 9,
    RleRgb = 10,
    RleGray = 11,
};

/// One colour-map entry as R, G, B, A bytes.
struct MapColor
{
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

struct Header
{
    std::uint8_t id_length = 0;
    std::uint8_t colormap_type = 0;
    std::uint8_t image_type = 0;
    std::uint16_t colormap_origin = 0;
    std::uint16_t colormap_length = 0;
    std::uint8_t colormap_depth = 0;
    std::uint16_t x_origin = 0;
    std::uint16_t y_origin = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t bits_per_pixel = 0;
    std::uint8_t image_descriptor = 0;
    std::vector<MapColor> colormap;  ///< entries colormap_origin .. origin + length - 1

    bool is_rle() const { return (image_type & 8u) != 0; }
    std::uint8_t base_type() const { return image_type & 7u; }
    bool top_to_bottom() const { return (image_descriptor & 0x20u) != 0; }
    bool right_to_left() const { return (image_descriptor & 0x10u) != 0; }
    /// Bytes of one stored pixel.
    unsigned stored_bytes_per_pixel() const { return (bits_per_pixel + 7u) / 8u; }
};

/// Pixel memory the decoder fills or the encoder reads; not owned.
struct Image
{
    std::uint8_t* pixels = nullptr;
    std::uint32_t bytes_per_pixel = 0;  ///< 4 for true colour (R, G, B, A), 1 for gray and indices
    std::uint32_t row_stride = 0;       ///< bytes
};

class Decoder
{
public:
    explicit Decoder(FileInterface* file) : m_file(file) {}

    /// Reads the header, skips the image ID and reads the colour map. False on a truncated file
    /// or a colour map the codec cannot read (entry size other than 15, 16, 24 or 32 bits).
    bool read_header(Header& header);
    /// Reads the pixels in file order into `image` (rows as stored). False when the layout is
    /// not supported (true colour of 15, 16, 24 or 32 bits into 4 bytes per pixel; 8-bit gray
    /// or indices into 1 byte) or the data ends early.
    bool read_image(const Header& header, Image& image);
    /// Puts the rows top first, left to right, and makes a 32-bit image whose alpha bytes are
    /// all 0 opaque (writers that store no alpha leave 0 there).
    void post_process_image(const Header& header, Image& image);

    /// The smallest number of bytes the pixel data of the header can take.
    static std::uint64_t minimum_pixel_bytes(const Header& header);

private:
    FileInterface* m_file;
};

class Encoder
{
public:
    explicit Encoder(FileInterface* file) : m_file(file) {}

    void write_header(const Header& header);
    /// Writes the pixels of `image` (top row first in memory) in the order the header's
    /// descriptor states, RLE-packed row by row when the image type asks for it.
    void write_image(const Header& header, const Image& image);
    /// The TGA 2.0 footer: no extension or developer area, and the signature.
    void write_footer();

private:
    FileInterface* m_file;
};

}  // namespace bitmap::io::tga
