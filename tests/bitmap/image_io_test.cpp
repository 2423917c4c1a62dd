// Format table, content sniffing and the save dispatch.
#include "bitmap/io/file_format.h"
#include "bitmap/io/image_io.h"
#include "io_test_utils.h"

#include <gtest/gtest.h>

#include <sstream>

namespace bitmap {
namespace {

using namespace bitmap::test;
using io::Format;
namespace Severity = stdutils::io::Severity;

TEST(FileFormat, NamesAndTransparency)
{
    // Each row gives a format's printed name, its transparency support and its main extension. The
    // cast value 42 shows that an out-of-range format prints as "Unknown" and has no extension.
    struct Case { Format format; const char* name; bool transparency; const char* extension; };
    const Case cases[] = {
        {Format::BMP, "BMP", false, ".bmp"},  {Format::JPEG, "JPEG", false, ".jpg"}, {Format::PNG, "PNG", true, ".png"},
        {Format::TGA, "TGA", true, ".tga"},   {Format::TIFF, "TIFF", true, ".tif"},  {Format::RAW, "RAW", true, ""},
        {Format::Unknown, "Unknown", false, ""}, {static_cast<Format>(42), "Unknown", false, ""},
    };
    for (const Case& t : cases)
    {
        std::ostringstream out;
        out << t.format;
        EXPECT_EQ(out.str(), t.name);
        EXPECT_EQ(io::supports_transparency(t.format), t.transparency) << t.name;
        EXPECT_EQ(io::main_file_extension(t.format), t.extension) << t.name;
        // The bound keeps the cast value 42 out of the name round trip, because its printed name
        // "Unknown" maps back to Format::Unknown.
        if (static_cast<int>(t.format) <= 6) { EXPECT_EQ(io::format_from_str(t.name), t.format); }
    }
    // Name lookup is case-sensitive, so lower-case "png" is not recognised.
    EXPECT_EQ(io::format_from_str("png"), Format::Unknown);
    // TIFF has two extensions, ".tif" then ".tiff", and the whole table has seven.
    ASSERT_EQ(io::file_extensions(Format::TIFF).size(), 2u);
    EXPECT_EQ(io::file_extensions(Format::TIFF)[1].extension, ".tiff");
    EXPECT_EQ(io::all_file_extensions().size(), 7u);
}

TEST(Sniffing, Rules)
{
    // Builds an 18-byte TGA header that is zero except for the ID length (byte 0), colour-map type
    // (1), image type (2), colour-map entry depth (7) and pixel depth (16).
    const auto tga = [](std::uint8_t id, std::uint8_t map_type, std::uint8_t type, std::uint8_t map_depth, std::uint8_t depth) {
        Bytes b(18, 0);
        b[0] = id; b[1] = map_type; b[2] = type; b[7] = map_depth; b[16] = depth;
        return b;
    };
    // The smallest accepted BMP start is "BM", twelve zero header bytes, then a DIB header size of
    // 40 at offset 14.
    Bytes bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40, 0, 0, 0};
    Bytes bmp_reserved = bmp;
    // Byte 7 lies in the reserved field of the file header; a non-zero value there makes sniffing
    // refuse the BMP.
    bmp_reserved[7] = 1;
    Bytes bmp_dib20 = bmp;
    bmp_dib20[14] = 20;
    struct Case { const char* name; Bytes bytes; Format expected; };
    // The table pins down these rules. JPEG needs FF D8 followed by an APP0 or APP1 marker. TGA
    // true colour passes at 16 or 24 bits, while gray passes only at 8 bits. Colour-mapped TGA
    // needs a declared map; an image ID, or a map on a true-colour type, is refused. Ten bytes
    // starting with "BM" are too short. RAW bytes never match.
    const Case cases[] = {
        {"BMP", bmp, Format::BMP},
        {"BMP with reserved bytes", bmp_reserved, Format::Unknown},
        {"BMP with an unknown header size", bmp_dib20, Format::Unknown},
        {"BM alone", {'B', 'M', 1, 2, 3, 4, 0, 0, 0, 0}, Format::Unknown},
        {"TIFF little-endian", {'I', 'I', 0x2A, 0}, Format::TIFF},
        {"TIFF big-endian", {'M', 'M', 0, 0x2A}, Format::TIFF},
        {"PNG", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, Format::PNG},
        {"JPEG JFIF", {0xFF, 0xD8, 0xFF, 0xE0}, Format::JPEG},
        {"JPEG Exif", {0xFF, 0xD8, 0xFF, 0xE1}, Format::JPEG},
        {"JPEG other marker", {0xFF, 0xD8, 0xFF, 0xC4}, Format::Unknown},
        {"TGA true colour", tga(0, 0, 2, 0, 24), Format::TGA},
        {"TGA RLE true colour of 16 bits", tga(0, 0, 10, 0, 16), Format::TGA},
        {"TGA gray", tga(0, 0, 3, 0, 8), Format::TGA},
        {"TGA gray of 16 bits", tga(0, 0, 11, 0, 16), Format::Unknown},
        {"TGA colour-mapped", tga(0, 1, 1, 24, 8), Format::TGA},
        {"TGA colour-mapped RLE", tga(0, 1, 9, 32, 16), Format::TGA},
        {"TGA with an image ID", tga(3, 0, 2, 0, 24), Format::Unknown},
        {"TGA colour map on true colour", tga(0, 1, 2, 24, 24), Format::Unknown},
        {"empty", {}, Format::Unknown},
        {"RAW is never sniffed", {2, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, Format::Unknown},
    };
    for (const Case& t : cases)
    {
        EXPECT_EQ(io::guess_file_format(reinterpret_cast<const std::byte*>(t.bytes.data()), t.bytes.size()), t.expected) << t.name;
    }
}

class SniffFiles : public ScratchDir {};

TEST_F(SniffFiles, FromFiles)
{
    LogRecorder log;
    bool failed = true;
    // Content wins over the name: x.png holds BMP bytes (header size 124) and is sniffed as BMP.
    // failed started true and is reset to false.
    EXPECT_EQ(io::guess_file_format(write("x.png", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 124}), failed, log.fn), Format::BMP);
    EXPECT_FALSE(failed);
    // Unrecognised content is not a failure: failed stays false and nothing is logged. Only a file
    // that cannot be opened sets failed and logs one ERR line.
    EXPECT_EQ(io::guess_file_format(write("y", {1, 2, 3}), failed, log.fn), Format::Unknown);
    EXPECT_FALSE(failed);
    EXPECT_TRUE(log.lines.empty());

    EXPECT_EQ(io::guess_file_format(dir / "missing.bmp", failed, log.fn), Format::Unknown);
    EXPECT_TRUE(failed);
    EXPECT_EQ(log.lines, (std::vector<std::pair<int, std::string>>{{Severity::ERR, "Cannot open file: \"" + (dir / "missing.bmp").string() + "\""}}));
}

TEST_F(SniffFiles, SaveDispatch)
{
    LogRecorder log;
    const Image<ColorPixel> color(2, 2, ColorPixel{1, 2, 3, 255});
    Image<BWPixel> gray(2, 2, BWPixel{9});
    // Each format with a colour writer is saved. Every one except RAW, which has no signature, is
    // then sniffed back as itself.
    for (const Format f : {Format::BMP, Format::PNG, Format::TGA, Format::RAW})
    {
        // The ".img" name ensures the check rests on the file content and not on an extension.
        std::string name(io::format_to_str(f));
        name += ".img";
        const auto path = dir / name;
        EXPECT_TRUE(io::save(f, path, color, log.fn)) << f;
        bool failed = false;
        if (f != Format::RAW) { EXPECT_EQ(io::guess_file_format(path, failed, log.fn), f); }
    }
    // Grayscale images have BMP and TGA writers, but no PNG writer (see below).
    EXPECT_TRUE(io::save(Format::BMP, dir / "g.bmp", gray, log.fn));
    EXPECT_TRUE(io::save(Format::TGA, dir / "g.tga", gray, log.fn));
    EXPECT_TRUE(log.lines.empty()) << log.dump();

    // An unsupported pair returns false and logs one ERR line naming the pixel type and the
    // format.
    EXPECT_FALSE(io::save(Format::JPEG, dir / "c.jpg", color, log.fn));
    EXPECT_FALSE(io::save(Format::TIFF, dir / "c.tif", color, log.fn));
    EXPECT_FALSE(io::save(Format::PNG, dir / "g.png", gray, log.fn));
    EXPECT_EQ(log.lines, (std::vector<std::pair<int, std::string>>{
                             {Severity::ERR, "Bitmap save<ColorPixel>(JPEG, ...) is not supported"},
                             {Severity::ERR, "Bitmap save<ColorPixel>(TIFF, ...) is not supported"},
                             {Severity::ERR, "Bitmap save<BWPixel>(PNG, ...) is not supported"},
                         }));
}

TEST(ImageSize, Limits)
{
    LogRecorder log;
    // The limits are 32767 per side and 67108864 (8192 x 8192) pixels in all. 32767x2048 =
    // 67106816 passes, while 8193x8192 = 67117056 fails on the total although each side is within
    // range.
    EXPECT_TRUE(io::check_image_size(32767, 2048, log.fn));
    EXPECT_TRUE(io::check_image_size(8192, 8192, log.fn));
    EXPECT_TRUE(log.lines.empty());
    // Fails on the side limit alone, with only 32768 pixels in all.
    EXPECT_FALSE(io::check_image_size(32768, 1, log.fn));
    EXPECT_FALSE(io::check_image_size(8193, 8192, log.fn));
    EXPECT_TRUE(log.has(Severity::ERR, "Image size 8193x8192 is too large (at most 32767 pixels per side and 67108864 pixels in all)"));
}

}  // namespace
}  // namespace bitmap
