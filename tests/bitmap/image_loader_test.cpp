// The loader: sniffing, prefixed reader messages, the bundle's coordinates and source record.
#include "bitmap/io/image_loader.h"
#include "bitmap/io/image_io.h"
#include "io_test_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace bitmap {
namespace {

using namespace bitmap::test;
using io::Format;
namespace Severity = stdutils::io::Severity;

// Each test gets a scratch directory (dir) and the write helper.
class Loader : public ScratchDir {};

TEST(LoaderLists, KnownFormatsAndExtensions)
{
    // RAW is absent from both lists. The extension string joins the seven patterns with single
    // spaces, in format order.
    EXPECT_EQ(io::loader::known_file_formats(), (std::vector<Format>{Format::BMP, Format::JPEG, Format::PNG, Format::TGA, Format::TIFF}));
    EXPECT_EQ(io::loader::known_file_extensions().size(), 7u);
    EXPECT_EQ(io::loader::known_extensions_as_string(), "*.bmp *.jpg *.jpeg *.png *.tga *.tif *.tiff");
}

/// Every format that has a colour writer loads back through the loader as itself: its row of the
/// format table pairs the right signature test, reader and writer.
TEST_F(Loader, EveryWrittenFormatLoadsBackAsItself)
{
    LogRecorder log;
    // One pixel differs, at (1, 2), so a reader that flips or shifts rows fails the comparison
    // below.
    Image<ColorPixel> img(4, 3, ColorPixel{10, 20, 30, 255});
    img(1, 2) = ColorPixel{200, 100, 0, 255};
    std::vector<Format> written;
    // Walks every enumeration value up to Unknown. save returns false for a format with no colour
    // writer, and that format is skipped.
    for (int f = 0; f <= static_cast<int>(Format::Unknown); f++)
    {
        const auto format = static_cast<Format>(f);
        const auto path = dir / ("image" + std::to_string(f));
        LogRecorder save_log;
        // A separate recorder keeps the expected save refusals out of the load log.
        if (!io::save(format, path, img, save_log.fn)) { continue; }
        written.push_back(format);
        // RAW has no signature and is loaded only when asked for.
        const auto bundle = io::loader::load<double>(path, log.fn, format == Format::RAW ? Format::RAW : Format::Unknown);
        EXPECT_EQ(bundle.source_info.format, format) << format;
        ASSERT_EQ(bundle.image.width(), 4u) << format << "\n" << log.dump();
        // Compares all 12 pixels (4x3), alpha included.
        EXPECT_TRUE(std::equal(img.data(), img.data() + 12, bundle.image.data())) << format;
        EXPECT_EQ(io::format_from_str(io::format_to_str(format)), format);
    }
    // Only BMP, PNG, TGA and RAW have colour writers.
    EXPECT_EQ(written, (std::vector<Format>{Format::BMP, Format::PNG, Format::TGA, Format::RAW}));
}

TEST_F(Loader, ContentDecidesTheFormat)
{
    LogRecorder log;
    const Image<ColorPixel> img(3, 2, ColorPixel{10, 20, 30, 255});
    ASSERT_TRUE(io::save_bmp(dir / "a.bmp", img, log.fn));
    // The rename leaves BMP bytes under a .png name, so the loader must go by content.
    std::filesystem::rename(dir / "a.bmp", dir / "really-a-bmp.png");
    const auto bundle = io::loader::load<double>(dir / "really-a-bmp.png", log.fn);
    EXPECT_EQ(bundle.image.width(), 3u);
    EXPECT_EQ(bundle.source_info.format, Format::BMP);
    EXPECT_EQ(bundle.source_info.filename, "really-a-bmp.png");
    // filename keeps only the last path component, while path holds the full string.
    EXPECT_EQ(bundle.source_info.path, (dir / "really-a-bmp.png").string());
    EXPECT_TRUE(bundle.opaque);
    EXPECT_FALSE(bundle.source_info.is_grayscale);
    // With the default policy the coordinates equal the pixel size, with origin 0 and scale 1.
    EXPECT_EQ(bundle.coordinates.size.x, 3.);
    EXPECT_EQ(bundle.coordinates.size.y, 2.);
    EXPECT_EQ(bundle.coordinates.origin.x, 0.);
    EXPECT_EQ(bundle.coordinates.scale, 1.);
    // Readers are asked to be verbose, and their lines carry the format prefix.
    EXPECT_TRUE(log.has_prefix("BMP loader: BMP info = { dib_header_size: 40;")) << log.dump();
}

TEST_F(Loader, SourceRecordAndTransparencyPerFormat)
{
    LogRecorder log;
    // gray_pixels has equal r, g and b but is still a colour image; gray is a single-channel
    // image.
    Image<ColorPixel> gray_pixels(5, 4, ColorPixel{7, 7, 7, 255});
    Image<ColorPixel> color(5, 4, ColorPixel{7, 8, 9, 100});
    Image<BWPixel> gray(5, 4, BWPixel{7});
    ASSERT_TRUE(io::save_png(dir / "c.png", color, log.fn));
    ASSERT_TRUE(io::save_bmp(dir / "g.bmp", gray_pixels, log.fn));
    ASSERT_TRUE(io::save_tga(dir / "g.tga", gray, log.fn));
    ASSERT_TRUE(io::save_tga(dir / "c.tga", color, log.fn));
    ASSERT_TRUE(io::save_raw(dir / "c.raw", color, log.fn));
    // opaque follows the format's transparency support, not the pixel alpha: g.tga is all 255 yet
    // not opaque. grayscale_type is set only for the TGA written from BWPixel. is_grayscale is set
    // whenever every pixel is gray.
    struct Case { const char* file; Format format; Format expected; bool opaque; bool gray_type; bool is_gray; ColorPixel pixel; };
    const Case cases[] = {
        {"c.png", Format::Unknown, Format::PNG, false, false, false, {7, 8, 9, 100}},
        {"g.bmp", Format::Unknown, Format::BMP, true, false, true, {7, 7, 7, 255}},
        {"g.tga", Format::Unknown, Format::TGA, false, true, true, {7, 7, 7, 255}},
        {"c.tga", Format::Unknown, Format::TGA, false, false, false, {7, 8, 9, 100}},
        {"c.raw", Format::RAW, Format::RAW, false, false, false, {7, 8, 9, 100}},
    };
    for (const Case& t : cases)
    {
        SCOPED_TRACE(t.file);
        // RAW must be named explicitly; Unknown makes the loader sniff the content.
        const auto bundle = io::loader::load<double>(dir / t.file, log.fn, t.format, shapes::ImageCoordinatesPolicy::Centered);
        ASSERT_EQ(bundle.image.width(), 5u) << log.dump();
        // (4, 3) is the last pixel, so a wrong stride or row order shows up there. The single
        // channel of g.tga comes back as r = g = b = 7 with alpha 255.
        EXPECT_EQ(bundle.image(4, 3), t.pixel);
        EXPECT_EQ(bundle.source_info.format, t.expected);
        EXPECT_EQ(bundle.opaque, t.opaque);
        EXPECT_EQ(bundle.source_info.grayscale_type, t.gray_type);
        EXPECT_EQ(bundle.source_info.is_grayscale, t.is_gray);
        EXPECT_EQ(bundle.coordinates.origin.x, 2.);  // (5 - 1) / 2
        EXPECT_EQ(bundle.coordinates.origin.y, 1.);  // (4 - 1) / 2 in integer division
    }
}

TEST_F(Loader, RawIsNeverSniffed)
{
    LogRecorder log;
    ASSERT_TRUE(io::save_raw(dir / "c.raw", Image<ColorPixel>(2, 2, ColorPixel{}), log.fn));
    // Without an explicit format a RAW file is unrecognised: the result is an empty image and one
    // WARN naming just the file name.
    const auto bundle = io::loader::load<double>(dir / "c.raw", log.fn);
    EXPECT_TRUE(bundle.image.empty());
    EXPECT_EQ(bundle.source_info.format, Format::Unknown);
    EXPECT_EQ(log.lines, (std::vector<std::pair<int, std::string>>{{Severity::WARN, "Unknown image format for file \"c.raw\""}}));
}

TEST_F(Loader, FailuresKeepTheSourceRecord)
{
    LogRecorder log;
    // "BM" then zeros: the header-size test fails, so it is no BMP.
    auto bundle = io::loader::load<double>(write("short.bmp", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0}), log.fn);
    EXPECT_TRUE(bundle.image.empty());
    EXPECT_EQ(log.lines, (std::vector<std::pair<int, std::string>>{{Severity::WARN, "Unknown image format for file \"short.bmp\""}}));
    // A failed load still fills the coordinates (size 1 here) and the file name. is_grayscale is
    // true for the empty image.
    EXPECT_EQ(bundle.coordinates.size.x, 1.);
    EXPECT_EQ(bundle.source_info.filename, "short.bmp");
    EXPECT_TRUE(bundle.source_info.is_grayscale);

    // A missing file: the sniffing reports it, and nothing else follows.
    log.lines.clear();
    bundle = io::loader::load<double>(dir / "missing.png", log.fn);
    EXPECT_TRUE(bundle.image.empty());
    // Only the sniffing's ERR line appears; no "Unknown image format" warning follows it.
    EXPECT_EQ(log.lines, (std::vector<std::pair<int, std::string>>{{Severity::ERR, "Cannot open file: \"" + (dir / "missing.png").string() + "\""}}));

    // A reader's message reaches the caller with the format prefix, at the reader's severity.
    Bytes bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0};
    // Builds a 54-byte header by hand: offset 54 at byte 10, header size 40 at byte 14, width at
    // bytes 18-19, height 1 at byte 22 and 24 bits per pixel at byte 28.
    bmp.resize(54, 0);
    bmp[18] = 0x50;  // width 0x9C50 = 40016
    bmp[19] = 0x9C;
    bmp[22] = 1;
    bmp[28] = 24;
    log.lines.clear();
    // The header passes sniffing, but the width exceeds 32767, so the BMP reader refuses it.
    bundle = io::loader::load<double>(write("wide.png", bmp), log.fn);
    EXPECT_TRUE(bundle.image.empty());
    EXPECT_EQ(bundle.source_info.format, Format::BMP);
    EXPECT_TRUE(log.has(Severity::ERR, "BMP loader: Invalid image width: 40016")) << log.dump();

    // An explicit format that does not match the content.
    log.lines.clear();
    // With PNG given explicitly the PNG reader runs on three bytes, and its failure message
    // carries the "PNG loader: " prefix.
    bundle = io::loader::load<double>(write("x.tga", {1, 2, 3}), log.fn, Format::PNG);
    EXPECT_TRUE(log.has_prefix("PNG loader: Failed to decode PNG image x.tga; lodepng error code: ")) << log.dump();
    // opaque is false here, as PNG supports transparency, even though decoding failed.
    EXPECT_FALSE(bundle.opaque);
}

}  // namespace
}  // namespace bitmap
