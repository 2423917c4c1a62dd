// PNG scanlines are inflated behind LodePNG's zlib hook: every layout of scanlines (interlaced
// passes, packed bit depths, sizes that leave Adam7 passes empty) must decode to the same pixels
// as LodePNG's own inflater, and streams that inflate to the wrong size must be refused.
#include "bitmap/io/image_io.h"

#include <gtest/gtest.h>

#include <lodepng.h>

#include <cstddef>
#include <string>
#include <vector>

namespace bitmap {
namespace {

std::vector<unsigned char> encode(const std::vector<unsigned char>& rgba, unsigned w, unsigned h, LodePNGColorType type, unsigned depth,
                                  bool interlaced)
{
    lodepng::State state;
    state.info_raw.colortype = LCT_RGBA;
    state.info_raw.bitdepth = 8;
    state.info_png.color.colortype = type;
    state.info_png.color.bitdepth = depth;
    state.info_png.interlace_method = interlaced ? 1 : 0;
    state.encoder.auto_convert = 0;
    std::vector<unsigned char> png;
    EXPECT_EQ(lodepng::encode(png, rgba, w, h, state), 0u);
    return png;
}

Image<ColorPixel> read(const std::vector<unsigned char>& png, std::string* log_text = nullptr)
{
    const io::LogFn log = [log_text](int, std::string_view msg) {
        if (log_text) { *log_text += std::string(msg) + "\n"; }
    };
    return io::read_png(reinterpret_cast<const std::byte*>(png.data()), png.size(), log);
}

TEST(PngInflate, SameImageAsLodePngForEveryScanlineLayout)
{
    struct Case
    {
        unsigned w, h;
        LodePNGColorType type;
        unsigned depth;
    };
    // 1x1 and 3x2 leave most Adam7 passes empty; 1-bit and 4-bit rows end inside a byte.
    const Case cases[] = {{1, 1, LCT_RGBA, 8}, {3, 2, LCT_RGB, 8}, {5, 9, LCT_GREY, 1}, {17, 11, LCT_GREY, 4},
                          {33, 7, LCT_GREY_ALPHA, 8}, {64, 65, LCT_RGBA, 16}, {257, 129, LCT_RGB, 8}};
    for (const auto& c : cases) {
        for (const bool interlaced : {false, true}) {
            SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " type " + std::to_string(c.type) + " depth " +
                         std::to_string(c.depth) + (interlaced ? " interlaced" : ""));
            std::vector<unsigned char> rgba(std::size_t(c.w) * c.h * 4);
            for (std::size_t i = 0; i < rgba.size(); i++) { rgba[i] = static_cast<unsigned char>((i * 37 + i / 7) & 0xFF); }
            if (c.type == LCT_GREY || c.type == LCT_GREY_ALPHA) {  // grey images hold equal channels
                for (std::size_t i = 0; i < rgba.size(); i += 4) { rgba[i + 1] = rgba[i + 2] = rgba[i]; }
            }
            if (c.type == LCT_GREY && c.depth < 8) {  // and only the levels of their depth
                const unsigned levels = (1u << c.depth) - 1;
                for (std::size_t i = 0; i < rgba.size(); i += 4) { rgba[i] = rgba[i + 1] = rgba[i + 2] = static_cast<unsigned char>((rgba[i] % (levels + 1)) * 255 / levels); }
            }
            if (c.type != LCT_RGBA && c.type != LCT_GREY_ALPHA) {
                for (std::size_t i = 3; i < rgba.size(); i += 4) { rgba[i] = 255; }
            }
            const auto png = encode(rgba, c.w, c.h, c.type, c.depth, interlaced);
            std::vector<unsigned char> expected;
            unsigned ew = 0, eh = 0;
            ASSERT_EQ(lodepng::decode(expected, ew, eh, png, LCT_RGBA, 8), 0u);

            const Image<ColorPixel> image = read(png);
            ASSERT_EQ(image.width(), c.w);
            ASSERT_EQ(image.height(), c.h);
            const auto* got = reinterpret_cast<const unsigned char*>(image.data());
            EXPECT_EQ(std::vector<unsigned char>(got, got + expected.size()), expected);
        }
    }
}

TEST(PngInflate, CorruptOrMisSizedStreamsAreRefused)
{
    const unsigned w = 20, h = 10;
    std::vector<unsigned char> rgba(std::size_t(w) * h * 4, 0);
    const auto good = encode(rgba, w, h, LCT_RGBA, 8, false);
    // The 13-byte header data sits at offset 16; its width field is bytes 16..19. A header
    // declaring one column less or more predicts fewer or more scanline bytes than the stream
    // holds (the CRC is not checked against the change: LodePNG's CRC check is fixed below).
    const auto with_width = [&good](unsigned new_w) {
        auto png = good;
        png[16] = static_cast<unsigned char>(new_w >> 24);
        png[17] = static_cast<unsigned char>(new_w >> 16);
        png[18] = static_cast<unsigned char>(new_w >> 8);
        png[19] = static_cast<unsigned char>(new_w);
        const unsigned crc = lodepng_crc32(&png[12], 17);
        png[29] = static_cast<unsigned char>(crc >> 24);
        png[30] = static_cast<unsigned char>(crc >> 16);
        png[31] = static_cast<unsigned char>(crc >> 8);
        png[32] = static_cast<unsigned char>(crc);
        return png;
    };
    auto corrupt = good;
    for (std::size_t i = 45; i < 55 && i < corrupt.size(); i++) { corrupt[i] ^= 0x5A; }  // inside the IDAT data
    for (const auto& [name, png] : {std::pair{"narrower header", with_width(w - 1)}, std::pair{"wider header", with_width(w + 1)},
                                    std::pair{"corrupt data", corrupt}}) {
        SCOPED_TRACE(name);
        std::string log;
        const Image<ColorPixel> image = read(png, &log);
        EXPECT_EQ(image.width(), 0u);
        EXPECT_NE(log.find("Failed to decode PNG image noname; lodepng error code: "), std::string::npos) << log;
    }
    EXPECT_EQ(read(good).width(), w);
}

}  // namespace
}  // namespace bitmap
