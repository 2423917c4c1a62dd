// BMP and RAW codecs: decoding of each variant against hand-built bytes, every refusal with its
// message, and round trips through the writers.
#include "bitmap/io/image_io.h"
#include "io_test_utils.h"

#include <gtest/gtest.h>

#include <sstream>

namespace bitmap {
namespace {

using namespace bitmap::test;
namespace Severity = stdutils::io::Severity;

// Expected opaque colours; black is also what rows that were never read come back as.
constexpr ColorPixel black{0, 0, 0, 255};
constexpr ColorPixel red{255, 0, 0, 255};
constexpr ColorPixel white{255, 255, 255, 255};

// Describes a BMP to build. The defaults give a 1x1, 24-bit, uncompressed image with a 40-byte
// header.
struct BmpLayout
{
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint16_t bpp = 24;
    std::uint32_t compression = 0;
    std::uint32_t dib_size = 40;
    std::uint32_t nb_colors = 0;     ///< "colours used" field
    Bytes palette = {};              ///< raw BGRx entries
    Bytes masks = {};                ///< written after a 40-byte header, or inside a longer one
    std::vector<Bytes> rows = {};    ///< in file order, each padded to 4 bytes here
    std::int64_t offset = -1;        ///< pixel data offset; -1: right after the palette
};

// Lays out the 14-byte file header, the DIB header, the masks, the palette, zero padding up to the
// offset, and then the padded rows. The image-size field holds the padded pixel byte count, and
// the plane count is 1.
Bytes build_bmp(const BmpLayout& s)
{
    Bytes pixels;
    for (Bytes row : s.rows)
    {
        while (row.size() % 4) row.push_back(0);
        append(pixels, row);
    }
    Bytes dib;
    put32(dib, s.dib_size);
    put32(dib, static_cast<std::uint32_t>(s.width));
    put32(dib, static_cast<std::uint32_t>(s.height));
    put16(dib, 1);
    put16(dib, s.bpp);
    put32(dib, s.compression);
    put32(dib, static_cast<std::uint32_t>(pixels.size()));
    put32(dib, 0);
    put32(dib, 0);
    put32(dib, s.nb_colors);
    put32(dib, 0);
    Bytes extra = s.masks;
    // A longer header holds the masks inside it, zero-filled to the declared size, so nothing
    // extra follows. For dib_size 108 with 12 mask bytes, the 68 bytes after the first 40 start
    // with the masks.
    if (s.dib_size > 40)
    {
        extra.resize(s.dib_size - 40, 0);
        append(dib, extra);
        extra.clear();
    }
    // Default offset is 14 + header + masks + palette, which is 54 for a plain 24-bit image.
    const std::size_t offset = s.offset >= 0 ? static_cast<std::size_t>(s.offset) : 14 + dib.size() + extra.size() + s.palette.size();
    Bytes file = {'B', 'M'};
    put32(file, static_cast<std::uint32_t>(offset + pixels.size()));
    put32(file, 0);
    put32(file, static_cast<std::uint32_t>(offset));
    append(file, dib);
    append(file, extra);
    append(file, s.palette);
    while (file.size() < offset) file.push_back(0);
    append(file, pixels);
    return file;
}

// Decodes from memory through the stream overload, with a maximum side chosen by the caller.
Image<ColorPixel> decode(const Bytes& bytes, LogRecorder& log, bool verbose = false, std::uint32_t max_dim = 32767)
{
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    io::ExtraInfo info;
    info.verbose = verbose;
    return io::read_bmp(in, log.fn, &info, max_dim);
}

void expect_pixels(const Image<ColorPixel>& img, std::uint32_t w, std::uint32_t h, const std::vector<ColorPixel>& pixels)
{
    ASSERT_EQ(img.width(), w);
    ASSERT_EQ(img.height(), h);
    // Checks only the first pixels.size() pixels, in the storage order of data().
    for (std::size_t i = 0; i < pixels.size(); i++)
        EXPECT_EQ(img.data()[i], pixels[i]) << "pixel " << i << " = (" << int(img.data()[i].r) << ", " << int(img.data()[i].g) << ", "
                                            << int(img.data()[i].b) << ", " << int(img.data()[i].a) << ")";
}

// Four entries in BGRx order: red, green, blue and white, so index 3 is white.
const Bytes bgr_palette = {0, 0, 255, 0, /* red */ 0, 255, 0, 0, /* green */ 255, 0, 0, 0, /* blue */ 255, 255, 255, 0};

TEST(ReadBmp, Variants)
{
    struct Case
    {
        const char* name;
        BmpLayout layout;
        std::uint32_t w, h;
        std::vector<ColorPixel> expected;
    };
    // g and b are opaque green and blue, the same colours as palette entries 1 and 2.
    const ColorPixel g{0, 255, 0, 255}, b{0, 0, 255, 255};
    // Worked numbers: 2-bit 0x1B splits into 0, 1, 2, 3, and 0x80 gives 2. 1-bit 0xA0 is 1010
    // 0000. The 5-5-5 value 0x7C1F has red 31, green 0 and blue 31, giving (255, 0, 255). The
    // 5-6-5 value 0x8410 has red 16, green 32 and blue 16, which expand by bit replication to 132,
    // 130 and 132.
    const Case cases[] = {
        // Bottom-up: the first stored row is the bottom image row.
        {"24-bit bottom-up", {.width = 2, .height = 2, .rows = {{255, 0, 0, 0, 255, 0}, {0, 0, 255, 1, 2, 3}}}, 2, 2,
         {red, ColorPixel{3, 2, 1, 255}, b, g}},
        {"24-bit width 1 rows of 4 bytes", {.width = 1, .height = 2, .rows = {{1, 2, 3}, {4, 5, 6}}}, 1, 2,
         {ColorPixel{6, 5, 4, 255}, ColorPixel{3, 2, 1, 255}}},
        {"32-bit top-down, 4th byte ignored", {.width = 2, .height = -1, .bpp = 32, .rows = {{1, 2, 3, 0, 4, 5, 6, 9}}}, 2, 1,
         {ColorPixel{3, 2, 1, 255}, ColorPixel{6, 5, 4, 255}}},
        {"8-bit palette", {.width = 3, .height = 1, .bpp = 8, .nb_colors = 4, .palette = bgr_palette, .rows = {{3, 1, 0}}}, 3, 1, {white, g, red}},
        // Three colours stored: indices 3..15 are opaque red.
        {"4-bit, 3 colours", {.width = 3, .height = 1, .bpp = 4, .nb_colors = 3, .palette = Bytes(bgr_palette.begin(), bgr_palette.begin() + 12),
                              .rows = {{0x12, 0xF0}}}, 3, 1, {g, b, red}},
        {"2-bit, most significant first", {.width = 5, .height = 1, .bpp = 2, .palette = bgr_palette, .rows = {{0x1B, 0x80}}}, 5, 1,
         {red, g, b, white, b}},
        {"1-bit", {.width = 9, .height = 1, .bpp = 1, .palette = Bytes(bgr_palette.begin(), bgr_palette.begin() + 8), .rows = {{0xA0, 0x80}}},
         9, 1, {g, red, g, red, red, red, red, red, g}},
        {"16-bit without bit fields is 5-5-5", {.width = 2, .height = 1, .bpp = 16, .rows = {{0xFF, 0x7F, 0x1F, 0x7C}}}, 2, 1,
         {white, ColorPixel{255, 0, 255, 255}}},
        {"16-bit 5-6-5 bit fields", {.width = 2, .height = 1, .bpp = 16, .compression = 3, .masks = {0, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0},
                                     .rows = {{0xE0, 0x07, 0x10, 0x84}}}, 2, 1,
         {ColorPixel{0, 255, 0, 255}, ColorPixel{132, 130, 132, 255}}},
        {"32-bit standard bit fields in a v4 header", {.width = 1, .height = 1, .bpp = 32, .compression = 3, .dib_size = 108,
                                                       .masks = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0}, .rows = {{7, 8, 9, 0}}},
         1, 1, {ColorPixel{9, 8, 7, 255}}},
    };
    // Every variant must decode without any log line.
    for (const Case& t : cases)
    {
        SCOPED_TRACE(t.name);
        LogRecorder log;
        expect_pixels(decode(build_bmp(t.layout), log), t.w, t.h, t.expected);
        EXPECT_TRUE(log.lines.empty()) << log.dump();
    }
}

TEST(ReadBmp, Refusals)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
        std::string message;
    };
    // Returns a copy with one byte replaced.
    auto patched = [](Bytes b, std::size_t at, std::uint8_t value) {
        b[at] = value;
        return b;
    };
    const BmpLayout plain{.width = 1, .height = 1, .rows = {{1, 2, 3}}};
    // Each case must give an empty image and exactly one ERR line. Unprintable signature bytes
    // show as \xNN. Headers of 36 or 42 bytes are refused, while 64 is read with a warning (next
    // test). 30000x30000 passes the side limit but its 900000000 pixels exceed the total. The
    // missing-palette file ends at byte 54, with neither palette nor pixels.
    const Case cases[] = {
        {"signature", patched(build_bmp(plain), 0, 'X'), "Invalid BMP file signature [XM]"},
        {"unprintable signature", patched(patched(build_bmp(plain), 0, 0), 1, 0x1B), "Invalid BMP file signature [\\x00\\x1B]"},
        {"OS/2 header", build_bmp({.dib_size = 12, .rows = {{0}}}), "Old BMP files with DIB header size [12] (OS/2) are not supported"},
        {"small header", build_bmp({.dib_size = 36, .rows = {{0}}}), "Invalid DIB header size [36]"},
        {"unaligned header", build_bmp({.dib_size = 42, .rows = {{0}}}), "Invalid DIB header size [42]"},
        {"bits per pixel", build_bmp({.bpp = 3, .rows = {{0}}}), "Invalid bits per pixel [3]"},
        {"zero bits per pixel", build_bmp({.bpp = 0, .rows = {{0}}}), "0 bits per pixel is not supported"},
        {"RLE", build_bmp({.bpp = 8, .compression = 1, .palette = bgr_palette, .rows = {{0}}}), "RLE compression is not supported yet"},
        {"unknown compression", build_bmp({.compression = 7, .rows = {{0}}}), "Unsupported compression type (7)"},
        {"non-standard bit fields", build_bmp({.bpp = 32, .compression = 3, .masks = {0xFF, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF, 0}, .rows = {{0}}}),
         "Non-standard Bitfields are not supported"},
        {"bit fields on 8 bits", build_bmp({.bpp = 8, .compression = 3, .masks = Bytes(12, 0), .rows = {{0}}}), "Non-standard Bitfields are not supported"},
        {"offset inside the header", build_bmp({.rows = {{0, 0, 0}}, .offset = 20}), "Invalid pixel buffer offset: 20"},
        {"zero width", build_bmp({.width = 0, .rows = {{0}}}), "Invalid image width: 0"},
        {"width above the maximum", build_bmp({.width = 40000, .rows = {{0}}}), "Invalid image width: 40000"},
        {"height above the maximum", build_bmp({.height = -40000, .rows = {{0}}}), "Invalid image height: -40000"},
        {"decompression bomb", build_bmp({.width = 30000, .height = 30000, .rows = {{0}}}),
         "Image size 30000x30000 is too large (at most 32767 pixels per side and 67108864 pixels in all)"},
        // 256 palette entries expected (colours used 0), none stored.
        {"missing palette", build_bmp({.bpp = 8}), "The pixel buffer is unreachable (offset: 54)"},
    };
    for (const Case& t : cases)
    {
        SCOPED_TRACE(t.name);
        LogRecorder log;
        EXPECT_TRUE(decode(t.bytes, log).empty());
        // A refusal stops at its first error.
        ASSERT_EQ(log.lines.size(), 1u) << log.dump();
        EXPECT_EQ(log.lines[0], std::make_pair(int(Severity::ERR), t.message));
    }
}

TEST(ReadBmp, UnexpectedHeaderSizeWarnsAndReads)
{
    LogRecorder log;
    // The 24 extra header bytes are skipped, since the default offset 14 + 64 = 78 points past
    // them.
    const Image<ColorPixel> img = decode(build_bmp({.dib_size = 64, .rows = {{1, 2, 3}}}), log);
    expect_pixels(img, 1, 1, {ColorPixel{3, 2, 1, 255}});
    EXPECT_EQ(log.lines, (std::vector<std::pair<int, std::string>>{{Severity::WARN, "Unexpected DIB header size: 64"}}));
}

TEST(ReadBmp, VerboseDescription)
{
    LogRecorder log;
    // Three pixels at 4 bits take 2 bytes, padded to a 4-byte row stride. nb_dib_words is 40 / 4 =
    // 10.
    decode(build_bmp({.width = 3, .height = -2, .bpp = 4, .nb_colors = 3, .palette = Bytes(12, 0), .rows = {{0, 0}, {0, 0}}}), log, true);
    EXPECT_TRUE(log.has(Severity::TRACE, "BMP info = { dib_header_size: 40; nb_dib_words: 10; image_info: { width: 3; height: -2; bpp: 4; "
                                         "row_stride: 4 bytes; nb_palette_colors: 3; compression: None } }"))
        << log.dump();
}

TEST(ReadBmp, TruncatedFileKeepsTheRowsNeverReadBlack)
{
    // Bottom-up 1x3 with only the first stored (bottom) row present.
    Bytes bytes = build_bmp({.width = 1, .height = 3, .rows = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}});
    // Each 3-byte row is padded to 4, so cutting 6 bytes removes the third stored row and half of
    // the second. Both upper image rows stay black.
    bytes.erase(bytes.end() - 6, bytes.end());
    LogRecorder log;
    expect_pixels(decode(bytes, log), 1, 3, {black, black, ColorPixel{3, 2, 1, 255}});
}

TEST(ReadBmp, MaximumDimensionIsTheCallers)
{
    LogRecorder log;
    // With a maximum of 4, a width of 5 gives the same message as any width over the limit.
    EXPECT_TRUE(decode(build_bmp({.width = 5, .rows = {{0}}}), log, false, 4).empty());
    EXPECT_TRUE(log.has(Severity::ERR, "Invalid image width: 5"));
}

class BmpFiles : public ScratchDir {};

TEST_F(BmpFiles, ColorRoundTripDropsAlpha)
{
    Image<ColorPixel> img(3, 2);
    // Every pixel has alpha 7. The 24-bit writer stores no alpha, so the read-back value is 255.
    for (std::uint32_t i = 0; i < 6; i++) img.data()[i] = ColorPixel{std::uint8_t(10 * i), std::uint8_t(100 + i), std::uint8_t(250 - i), 7};
    LogRecorder log;
    const auto path = dir / "c.bmp";
    ASSERT_TRUE(io::save_bmp(path, img, log.fn));
    const Bytes bytes = read(path);
    // With no palette the pixels start right after the 54 header bytes, as byte 10 shows.
    EXPECT_EQ(bytes.size(), 54u + 2 * 12);  // rows of 9 bytes padded to 12
    EXPECT_EQ(bytes[10], 54);
    const Image<ColorPixel> back = io::read_bmp(path, log.fn);
    ASSERT_EQ(back.width(), 3u);
    for (std::uint32_t i = 0; i < 6; i++)
    {
        ColorPixel expected = img.data()[i];
        expected.a = 255;
        EXPECT_EQ(back.data()[i], expected);
    }
    EXPECT_TRUE(log.lines.empty()) << log.dump();
}

TEST_F(BmpFiles, GrayWritesAPaletteImage)
{
    Image<BWPixel> img(5, 2);
    for (std::uint32_t i = 0; i < 10; i++) img.data()[i].v = std::uint8_t(25 * i);
    LogRecorder log;
    const auto path = dir / "g.bmp";
    ASSERT_TRUE(io::save_bmp(path, img, log.fn));
    const Bytes bytes = read(path);
    // 1078 = 54 + 256 palette entries of 4 bytes each; each 5-byte row is padded to 8.
    EXPECT_EQ(bytes.size(), 1078u + 2 * 8);
    EXPECT_EQ(bytes[28], 8);                                    // bits per pixel
    // Entry 200 is gray 200 with 255 as its fourth byte, so that index maps to its own gray level.
    EXPECT_EQ(Bytes(bytes.begin() + 54 + 4 * 200, bytes.begin() + 54 + 4 * 201), (Bytes{200, 200, 200, 255}));
    const Image<ColorPixel> back = io::read_bmp(path, log.fn);
    ASSERT_EQ(back.height(), 2u);
    // Pixel i holds 25 * i: (4, 1) is index 9, giving 225, and (1, 0) is index 1, giving 25. So
    // the rows keep their order.
    EXPECT_EQ(back(4, 1), (ColorPixel{225, 225, 225, 255}));
    EXPECT_EQ(back(1, 0), (ColorPixel{25, 25, 25, 255}));
}

TEST_F(BmpFiles, WritersRefuseEmptyImages)
{
    LogRecorder log;
    EXPECT_FALSE(io::save_bmp(dir / "e.bmp", Image<ColorPixel>(), log.fn));
    // A 0x3 image is empty too. Each refusal logs an EXCPT line naming its overload.
    EXPECT_FALSE(io::save_bmp(dir / "e.bmp", Image<BWPixel>(0, 3), log.fn));
    EXPECT_TRUE(log.has(Severity::EXCPT, "Exception in save_bmp(ColorImage& img): The input image is empty")) << log.dump();
    EXPECT_TRUE(log.has(Severity::EXCPT, "Exception in save_bmp(GrayscaleImage& img): The input image is empty")) << log.dump();
}

// RAW

class RawFiles : public ScratchDir {};

// A RAW file is a 16-byte header holding width and height as little-endian 32-bit values plus
// eight zero bytes. Four bytes per pixel follow, with alpha kept.
TEST_F(RawFiles, RoundTrip)
{
    Image<ColorPixel> img(3, 2);
    for (std::uint32_t i = 0; i < 6; i++) img.data()[i] = ColorPixel{std::uint8_t(i), std::uint8_t(2 * i), std::uint8_t(3 * i), std::uint8_t(4 * i)};
    LogRecorder log;
    const auto path = dir / "x.raw";
    ASSERT_TRUE(io::save_raw(path, img, log.fn));
    const Bytes bytes = read(path);
    ASSERT_EQ(bytes.size(), 16u + 24u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 16), (Bytes{3, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    const Image<ColorPixel> back = io::read_raw(path, log.fn);
    ASSERT_EQ(back.width(), 3u);
    ASSERT_EQ(back.height(), 2u);
    for (std::uint32_t i = 0; i < 6; i++) EXPECT_EQ(back.data()[i], img.data()[i]);
    EXPECT_TRUE(log.lines.empty()) << log.dump();
}

TEST(ReadRaw, Refusals)
{
    // A valid header for a 2x2 image, with no pixel bytes after it.
    Bytes header;
    put32(header, 2);
    put32(header, 2);
    put32(header, 0);
    put32(header, 0);
    Bytes huge;
    // 0xFFFFFFFF per side, followed by 64 bytes of pixel data.
    put32(huge, 0xFFFFFFFFu);
    put32(huge, 0xFFFFFFFFu);
    huge.resize(16 + 64, 0);
    struct Case { Bytes bytes; const char* message; };
    const Case cases[] = {
        {{}, "Null RAW stream"},
        {Bytes(10, 0), "The RAW header is incomplete"},
        {header, "The RAW pixel array is incomplete"},
        {huge, "The RAW pixel array is incomplete"},  // the size product must not wrap
    };
    for (const Case& t : cases)
    {
        LogRecorder log;
        EXPECT_TRUE(io::read_raw(reinterpret_cast<const std::byte*>(t.bytes.data()), t.bytes.size(), log.fn).empty());
        EXPECT_EQ(log.lines, (std::vector<std::pair<int, std::string>>{{Severity::ERR, t.message}}));
    }
    // Extra bytes after the pixels are ignored.
    header.resize(16 + 16 + 5, 9);
    LogRecorder log;
    // A 2x2 image needs 16 pixel bytes, and the 5 extra bytes are ignored. The resize filled with
    // 9, so pixel (1, 1) reads 9, 9, 9, 9.
    const Image<ColorPixel> img = io::read_raw(reinterpret_cast<const std::byte*>(header.data()), header.size(), log.fn);
    EXPECT_EQ(img.width(), 2u);
    EXPECT_EQ(img(1, 1), (ColorPixel{9, 9, 9, 9}));
}

}  // namespace
}  // namespace bitmap
