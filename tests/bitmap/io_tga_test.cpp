// TGA codec and reader: every supported variant against hand-built bytes (a round trip alone
// cannot catch a flipped image or swapped channels), the refusals, and the writer's layout.
#include "bitmap/io/image_io.h"
#include "io_test_utils.h"

#include <gtest/gtest.h>

namespace bitmap {
namespace {

using namespace bitmap::test;
namespace Severity = stdutils::io::Severity;

// Header fields and trailing data of a TGA file. The defaults describe a 1x1 uncompressed 24-bit
// true-colour image, bottom-up, with no ID and no colour map, so each case sets only what differs.
struct TgaLayout
{
    std::uint8_t image_type = 2;
    std::uint16_t width = 1;
    std::uint16_t height = 1;
    std::uint8_t bpp = 24;
    std::uint8_t descriptor = 0;
    std::uint8_t id_length = 0;
    std::uint16_t map_length = 0;
    std::uint8_t map_depth = 0;
    Bytes map = {};
    Bytes body = {};
};

// Builds the 18-byte header little-endian: ID length, map flag (set when map_length is nonzero),
// type, first map index 0, map length, map depth, X and Y origin 0, width, height, bpp,
// descriptor. Then come id_length filler bytes, the map and the body, unchanged, so malformed
// files can be built too.
Bytes build_tga(const TgaLayout& s)
{
    Bytes b = {s.id_length, std::uint8_t(s.map_length ? 1 : 0), s.image_type};
    put16(b, 0);
    put16(b, s.map_length);
    b.push_back(s.map_depth);
    put16(b, 0);
    put16(b, 0);
    put16(b, s.width);
    put16(b, s.height);
    b.push_back(s.bpp);
    b.push_back(s.descriptor);
    b.resize(b.size() + s.id_length, 'i');
    append(b, s.map);
    append(b, s.body);
    return b;
}

class TgaFiles : public ScratchDir
{
protected:
    // Every call rewrites t.tga, so cases within one test overwrite each other's file.
    Image<ColorPixel> load(const Bytes& bytes, LogRecorder& log, io::ExtraInfo* info = nullptr)
    {
        return io::read_tga(write("t.tga", bytes), log.fn, info);
    }
};

TEST_F(TgaFiles, Variants)
{
    struct Case
    {
        const char* name;
        TgaLayout layout;
        std::uint32_t w, h;
        std::vector<ColorPixel> expected;  ///< top row first
        bool gray_type = false;
    };
    // In RLE bodies, a count byte with the high bit set is a run of its low 7 bits plus 1 pixels
    // of one value (0x82 = 3, 0x83 = 4); otherwise count+1 raw values follow (0x02 = 3). 5-5-5
    // 0x7FFF has all fields at 31, giving 255; 0x001F sets only blue. Map entries are stored B, G,
    // R, A. Index 7 lies past the 2-entry map and gives opaque black.
    const Case cases[] = {
        // Bottom-up (descriptor bit 5 clear): the first stored row is the bottom one. B, G, R order.
        {"24-bit raw bottom-up", {.width = 2, .height = 2, .body = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}, 2, 2,
         {{9, 8, 7, 255}, {12, 11, 10, 255}, {3, 2, 1, 255}, {6, 5, 4, 255}}},
        {"32-bit RLE top-down with alpha", {.image_type = 10, .width = 3, .height = 2, .bpp = 32, .descriptor = 0x28,
                                             .body = {0x82, 1, 2, 3, 4, 0x02, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120}}, 3, 2,
         {{3, 2, 1, 4}, {3, 2, 1, 4}, {3, 2, 1, 4}, {30, 20, 10, 40}, {70, 60, 50, 80}, {110, 100, 90, 120}}},
        {"RLE packet across rows", {.image_type = 10, .width = 2, .height = 2, .bpp = 24, .descriptor = 0x20, .body = {0x83, 5, 6, 7}}, 2, 2,
         {{7, 6, 5, 255}, {7, 6, 5, 255}, {7, 6, 5, 255}, {7, 6, 5, 255}}},
        {"32-bit with no alpha stored is opaque", {.width = 2, .height = 1, .bpp = 32, .body = {1, 2, 3, 0, 4, 5, 6, 0}}, 2, 1,
         {{3, 2, 1, 255}, {6, 5, 4, 255}}},
        {"16-bit 5-5-5", {.width = 2, .height = 1, .bpp = 16, .body = {0xFF, 0x7F, 0x1F, 0x00}}, 2, 1, {{255, 255, 255, 255}, {0, 0, 255, 255}}},
        {"right to left", {.width = 3, .height = 1, .descriptor = 0x10, .body = {1, 1, 1, 2, 2, 2, 3, 3, 3}}, 3, 1,
         {{3, 3, 3, 255}, {2, 2, 2, 255}, {1, 1, 1, 255}}},
        {"gray raw", {.image_type = 3, .width = 2, .height = 2, .bpp = 8, .descriptor = 0x20, .body = {0, 64, 128, 255}}, 2, 2,
         {{0, 0, 0, 255}, {64, 64, 64, 255}, {128, 128, 128, 255}, {255, 255, 255, 255}}, true},
        {"gray RLE", {.image_type = 11, .width = 4, .height = 1, .bpp = 8, .body = {0x81, 16, 0x01, 32, 48}}, 4, 1,
         {{16, 16, 16, 255}, {16, 16, 16, 255}, {32, 32, 32, 255}, {48, 48, 48, 255}}, true},
        {"colour map of 24 bits, with an image ID", {.image_type = 1, .width = 3, .height = 1, .bpp = 8, .id_length = 5, .map_length = 2,
                                                     .map_depth = 24, .map = {0, 0, 255, 0, 255, 0}, .body = {1, 0, 7}}, 3, 1,
         {{0, 255, 0, 255}, {255, 0, 0, 255}, {0, 0, 0, 255}}},
        {"RLE colour map of 32 bits", {.image_type = 9, .width = 2, .height = 1, .bpp = 8, .map_length = 2, .map_depth = 32,
                                       .map = {1, 2, 3, 4, 5, 6, 7, 8}, .body = {0x81, 1}}, 2, 1, {{7, 6, 5, 8}, {7, 6, 5, 8}}},
    };
    for (const Case& t : cases)
    {
        SCOPED_TRACE(t.name);
        LogRecorder log;
        io::ExtraInfo info;
        // Preset to true so the check below proves the reader writes the flag; every variant
        // expects false, even those that store alpha.
        info.has_alpha = true;
        const Image<ColorPixel> img = load(build_tga(t.layout), log, &info);
        ASSERT_EQ(img.width(), t.w) << log.dump();
        ASSERT_EQ(img.height(), t.h);
        // Pixels are compared in buffer order, which each case lists top row first.
        for (std::size_t i = 0; i < t.expected.size(); i++)
        {
            const ColorPixel p = img.data()[i];
            EXPECT_EQ(p, t.expected[i]) << "pixel " << i << " = (" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a) << ")";
        }
        EXPECT_EQ(info.gray_type, t.gray_type);
        EXPECT_FALSE(info.has_alpha);
        // A supported variant logs nothing when not verbose.
        EXPECT_TRUE(log.lines.empty()) << log.dump();
    }
}

TEST_F(TgaFiles, Refusals)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
        std::string message;
    };
    // Declares 2x2 at 24 bits, which needs 12 bytes, but supplies 11.
    Bytes truncated = build_tga({.width = 2, .height = 2, .body = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}});
    // 0xFF is a run of 128 pixels, short of the 200 the single row needs, and the body ends there.
    Bytes truncated_rle = build_tga({.image_type = 10, .width = 200, .height = 1, .body = {0xFF, 1, 2, 3}});
    // An 8-bit colour map fails while the header is decoded; a 16-bit one passes that step and is
    // reported as unsupported with the header fields. 65535 per side exceeds 32767.
    const Case cases[] = {
        {"short header", Bytes(10, 0), "Could not decode the TGA header"},
        {"colour map of 8 bits", build_tga({.image_type = 1, .bpp = 8, .map_length = 1, .map_depth = 8, .map = {0}, .body = {0}}),
         "Could not decode the TGA header"},
        {"colour map of 16 bits", build_tga({.image_type = 1, .bpp = 8, .map_length = 1, .map_depth = 16, .map = {0, 0}, .body = {0}}),
         "Unsupported TGA format. TGA info = { image_type: 1 (Uncompressed indexed); bits_per_pixel: 8; color_map_depth: 16 }"},
        {"no image", build_tga({.image_type = 0}), "Unsupported TGA format. TGA info = { image_type: 0 (No image); bits_per_pixel: 24; color_map_depth: 0 }"},
        {"gray of 16 bits", build_tga({.image_type = 11, .bpp = 16, .body = {0, 0, 0}}),
         "Unsupported TGA format. TGA info = { image_type: 11 (RLE Gray); bits_per_pixel: 16; color_map_depth: 0 }"},
        {"truncated pixels", truncated, "Could not read the TGA image"},
        {"truncated RLE", truncated_rle, "Could not read the TGA image"},
        {"zero size", build_tga({.width = 0}), "Could not read the TGA image"},
        {"decompression bomb", build_tga({.image_type = 10, .width = 65535, .height = 65535, .body = {0xFF, 0, 0, 0}}),
         "Image size 65535x65535 is too large (at most 32767 pixels per side and 67108864 pixels in all)"},
    };
    for (const Case& t : cases)
    {
        SCOPED_TRACE(t.name);
        LogRecorder log;
        EXPECT_TRUE(load(t.bytes, log).empty());
        // Each refusal logs exactly one ERR line with exactly this text.
        ASSERT_EQ(log.lines.size(), 1u) << log.dump();
        EXPECT_EQ(log.lines[0], std::make_pair(int(Severity::ERR), t.message));
    }
    LogRecorder log;
    EXPECT_TRUE(io::read_tga(dir / "missing.tga", log.fn).empty());
    // The message gives the file name only, without its folder.
    EXPECT_TRUE(log.has(Severity::ERR, "Error opening TGA file \"missing.tga\"")) << log.dump();
}

TEST_F(TgaFiles, VerboseDescription)
{
    LogRecorder log;
    io::ExtraInfo info;
    info.verbose = true;
    // 0x00 is a raw packet of one pixel, 4 bytes at 32 bits.
    load(build_tga({.image_type = 10, .width = 1, .height = 1, .bpp = 32, .body = {0, 1, 2, 3, 4}}), log, &info);
    EXPECT_TRUE(log.has(Severity::TRACE, "TGA info = { image_type: 10 (RLE RGB); bits_per_pixel: 32; color_map_depth: 0 }")) << log.dump();
}

TEST_F(TgaFiles, ColorWriterLayoutAndRoundTrip)
{
    // The bottom row (y 1) holds 129 pixels of (1, 2, 3, 4) followed by (5, 5, 5, 0); a run packet
    // holds at most 128 pixels.
    Image<ColorPixel> img(130, 2, ColorPixel{1, 2, 3, 4});  // a run longer than one packet
    img(0, 0) = ColorPixel{9, 8, 7, 6};
    img(129, 1) = ColorPixel{5, 5, 5, 0};
    LogRecorder log;
    const auto path = dir / "c.tga";
    ASSERT_TRUE(io::save_tga(path, img, log.fn));
    const Bytes bytes = read(path);
    // At least the 18-byte header plus the 26-byte footer that ends the file.
    ASSERT_GT(bytes.size(), 18u + 26u);
    EXPECT_EQ(bytes[2], 10);   // RLE true colour
    EXPECT_EQ(bytes[16], 32);
    EXPECT_EQ(bytes[17], 8);   // eight alpha bits, bottom-up
    EXPECT_EQ(bytes[12] | (bytes[13] << 8), 130);
    // Bottom-up: the first packet is a run of the bottom row, whose first 129 pixels are
    // (1, 2, 3, 4), cut at 128 and stored B, G, R, A.
    EXPECT_EQ(Bytes(bytes.begin() + 18, bytes.begin() + 23), (Bytes{0xFF, 3, 2, 1, 4}));
    // The footer ends with this signature and a NUL; the 17 bytes before that final byte are
    // compared.
    EXPECT_EQ(std::string(bytes.end() - 18, bytes.end() - 1), "TRUEVISION-XFILE.");
    const Image<ColorPixel> back = io::read_tga(path, log.fn);
    ASSERT_EQ(back.width(), 130u);
    ASSERT_EQ(back.height(), 2u);
    // The round trip is exact, including the colour of the pixel whose alpha is 0.
    for (std::size_t i = 0; i < img.buffer_length(); i++) ASSERT_EQ(back.data()[i], img.data()[i]) << i;
    EXPECT_TRUE(log.lines.empty()) << log.dump();
}

TEST_F(TgaFiles, GrayRoundTripAndLimits)
{
    Image<BWPixel> img(3, 2);
    for (std::uint32_t i = 0; i < 6; i++) img.data()[i].v = std::uint8_t(40 * i);
    LogRecorder log;
    const auto path = dir / "g.tga";
    ASSERT_TRUE(io::save_tga(path, img, log.fn));
    const Bytes bytes = read(path);
    // Grey images are written as RLE grey (type 11) at 8 bits, with descriptor 0: bottom-up and no
    // alpha.
    EXPECT_EQ(bytes[2], 11);
    EXPECT_EQ(bytes[16], 8);
    EXPECT_EQ(bytes[17], 0);
    io::ExtraInfo info;
    const Image<ColorPixel> back = io::read_tga(path, log.fn, &info);
    EXPECT_TRUE(info.gray_type);
    // Buffer index 5 (x 2, y 1) held 40*5 = 200.
    EXPECT_EQ(back(2, 1), (ColorPixel{200, 200, 200, 255}));
    EXPECT_EQ(back(0, 0), (ColorPixel{0, 0, 0, 255}));

    // 70000 does not fit the 16-bit width field, whose maximum is 65535.
    EXPECT_FALSE(io::save_tga(path, Image<BWPixel>(70000, 1), log.fn));
    EXPECT_TRUE(log.has(Severity::ERR, "Image size (70000x1) is too large for the TGA format (max: 65535x65535)")) << log.dump();
    // The output folder does not exist, so opening fails, and the message again names only the
    // file.
    EXPECT_FALSE(io::save_tga(dir / "no" / "such" / "folder.tga", img, log.fn));
    EXPECT_TRUE(log.has(Severity::ERR, "Error opening output TGA file \"folder.tga\"")) << log.dump();
}

}  // namespace
}  // namespace bitmap
