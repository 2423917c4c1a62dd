// PNG, JPEG and TIFF through their libraries: what the readers ask for, the pixel conversions,
// the alpha handling of TIFF, and the failure messages.
#include "bitmap/io/image_io.h"
#include "bitmap/io/image_loader.h"
#include "io_test_utils.h"

#include <gtest/gtest.h>

#include <lodepng.h>
#include <tiffio.h>
#include <turbojpeg.h>

#include <cstdlib>
#include <thread>

namespace bitmap {
namespace {

using namespace bitmap::test;
namespace Severity = stdutils::io::Severity;

// Fixture whose helpers encode real PNG, TIFF and JPEG files with the codec libraries themselves,
// so each reader is checked against independently encoded input; every helper writes into the
// per-test scratch folder.
class Codecs : public ScratchDir
{
protected:
    /// Encodes raw samples of the given LodePNG colour type and depth as a PNG file.
    std::filesystem::path png_file(const std::string& name, const Bytes& samples, unsigned w, unsigned h, LodePNGColorType type,
                                   unsigned depth, const Bytes& palette_rgba = {})
    {
        // Raw and file colour modes get the same type and depth, and auto_convert is off, so
        // LodePNG stores exactly the requested format instead of picking a smaller one; this is
        // what lets a test force 16-bit RGBA or a palette.
        lodepng::State state;
        state.info_raw.colortype = type;
        state.info_raw.bitdepth = depth;
        state.info_png.color.colortype = type;
        state.info_png.color.bitdepth = depth;
        // Palette entries come as groups of four bytes R, G, B, A, and a trailing partial group is
        // ignored. Each entry goes into both the raw and the file mode, because with LCT_PALETTE
        // the input indices and the stored file both refer to it.
        for (std::size_t i = 0; i + 3 < palette_rgba.size(); i += 4)
        {
            lodepng_palette_add(&state.info_png.color, palette_rgba[i], palette_rgba[i + 1], palette_rgba[i + 2], palette_rgba[i + 3]);
            lodepng_palette_add(&state.info_raw, palette_rgba[i], palette_rgba[i + 1], palette_rgba[i + 2], palette_rgba[i + 3]);
        }
        state.encoder.auto_convert = 0;
        std::vector<unsigned char> out;
        // LodePNG returns 0 on success; on failure the test is marked failed and the empty output
        // is still written.
        EXPECT_EQ(lodepng::encode(out, samples, w, h, state), 0u);
        return write(name, Bytes(out.begin(), out.end()));
    }

    /// An 8-bit TIFF with the given photometric interpretation and optional extra sample.
    std::filesystem::path tiff_file(const std::string& name, const Bytes& samples, std::uint32_t w, std::uint32_t h, std::uint16_t spp,
                                    std::uint16_t photometric, int extra_type = -1)
    {
        const std::filesystem::path p = dir / name;
        // With "w" libtiff creates the file. The fields below describe one 8-bit,
        // pixel-interleaved image in a single deflate strip of h rows, so samples must hold
        // exactly w*h*spp bytes in row order.
        TIFF* tif = TIFFOpen(p.c_str(), "w");
        EXPECT_NE(tif, nullptr);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
        // extra_type -1 writes no ExtraSamples tag, so every sample is a colour channel; otherwise
        // the last sample is declared as one extra sample of that type, such as
        // EXTRASAMPLE_ASSOCALPHA for premultiplied alpha.
        if (extra_type >= 0)
        {
            const std::uint16_t types[1] = {static_cast<std::uint16_t>(extra_type)};
            TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, types);
        }
        // libtiff's strip writer takes a non-const buffer, hence the cast.
        TIFFWriteEncodedStrip(tif, 0, const_cast<std::uint8_t*>(samples.data()), static_cast<tmsize_t>(samples.size()));
        TIFFClose(tif);
        return p;
    }

    std::filesystem::path jpeg_file(const std::string& name, const Bytes& rgb, int w, int h, int subsamp)
    {
        tjhandle tj = tjInitCompress();
        unsigned char* out = nullptr;
        unsigned long size = 0;
        // Pitch 0 packs rows at w*3 bytes; quality is 95 with the requested chroma subsampling.
        // The encoder allocates out, which must be released with tjFree.
        EXPECT_EQ(tjCompress2(tj, rgb.data(), w, 0, h, TJPF_RGB, &out, &size, subsamp, 95, 0), 0);
        const Bytes bytes(out, out + size);
        tjFree(out);
        tjDestroy(tj);
        return write(name, bytes);
    }
};

// PNG

TEST_F(Codecs, PngRoundTripIsExact)
{
    // Every channel varies per pixel, alpha included (i*7), so a channel swap, a row flip or
    // dropped alpha would change some pixel.
    Image<ColorPixel> img(4, 3);
    for (std::uint32_t i = 0; i < 12; i++) img.data()[i] = ColorPixel{std::uint8_t(20 * i), std::uint8_t(255 - i), std::uint8_t(i), std::uint8_t(i * 7)};
    LogRecorder log;
    const auto path = dir / "a.png";
    ASSERT_TRUE(io::save_png(path, img, log.fn));
    io::ExtraInfo info;
    const Image<ColorPixel> back = io::read_png(path, log.fn, &info);
    ASSERT_EQ(back.width(), 4u);
    for (std::uint32_t i = 0; i < 12; i++) EXPECT_EQ(back.data()[i], img.data()[i]);
    EXPECT_TRUE(info.has_alpha);
    EXPECT_FALSE(info.gray_type);
    // A successful non-verbose save and read log nothing.
    EXPECT_TRUE(log.lines.empty()) << log.dump();
}

TEST_F(Codecs, PngColorTypesArriveAsRgba8)
{
    LogRecorder log;
    io::ExtraInfo info;
    // verbose makes the reader log a TRACE line describing the file's header.
    info.verbose = true;
    // 16-bit RGBA: the high byte of each sample.
    const Image<ColorPixel> rgba16 = io::read_png(png_file("a.png", {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0xFF, 0x80, 0x00}, 1, 1, LCT_RGBA, 16),
                                                  log.fn, &info);
    ASSERT_EQ(rgba16.width(), 1u);
    // LodePNG's 16-bit samples are big-endian: 0x1234, 0xABCD, 0xFFFF, 0x8000. Keeping the high
    // byte of each gives 0x12, 0xAB, 0xFF, 0x80.
    EXPECT_EQ(rgba16(0, 0), (ColorPixel{0x12, 0xAB, 0xFF, 0x80}));
    EXPECT_TRUE(info.has_alpha);
    EXPECT_TRUE(log.has(Severity::TRACE, "PNG info = { color_type: 6 (RGBA); bit_depth: 16; gray_type: 0; has_alpha: 1 }")) << log.dump();

    // Reset between reads so flags left by the previous file cannot mask the next file's values.
    info = {};
    const Image<ColorPixel> palette = io::read_png(png_file("p.png", {1, 0}, 2, 1, LCT_PALETTE, 8, {10, 20, 30, 255, 40, 50, 60, 128}),
                                                   log.fn, &info);
    // Indices {1, 0}: the first pixel takes palette entry 1 and the second takes entry 0, alpha
    // included.
    EXPECT_EQ(palette(0, 0), (ColorPixel{40, 50, 60, 128}));
    EXPECT_EQ(palette(1, 0), (ColorPixel{10, 20, 30, 255}));
    EXPECT_FALSE(info.gray_type);

    info = {};
    const Image<ColorPixel> gray = io::read_png(png_file("g.png", {0x5A}, 1, 1, LCT_GREY, 8), log.fn, &info);
    // A grey sample is copied to R, G and B, and alpha is 255 because the file stores none.
    EXPECT_EQ(gray(0, 0), (ColorPixel{0x5A, 0x5A, 0x5A, 255}));
    EXPECT_TRUE(info.gray_type);
    EXPECT_FALSE(info.has_alpha);
}

TEST_F(Codecs, PngFailures)
{
    LogRecorder log;
    // The in-memory overload fails on a null pointer before any decoding.
    EXPECT_TRUE(io::read_png(nullptr, 0, log.fn).empty());
    EXPECT_TRUE(log.has(Severity::ERR, "Null PNG stream"));

    // A valid file with one byte of its image data flipped fails its checksum.
    const Bytes good = read(png_file("g.png", Bytes(16, 7), 4, 4, LCT_GREY, 8));
    Bytes bad = good;
    // A PNG ends with the 12-byte IEND chunk, preceded by the 4-byte CRC of the last IDAT. So 20
    // bytes from the end lands in the last four bytes of that chunk's data.
    bad[bad.size() - 20] ^= 0xFF;
    log.lines.clear();
    EXPECT_TRUE(io::read_png(reinterpret_cast<const std::byte*>(bad.data()), bad.size(), log.fn, nullptr, "bad.png").empty());
    // Exactly one ERR line, naming the file by the name argument given to the in-memory reader.
    ASSERT_EQ(log.lines.size(), 1u) << log.dump();
    EXPECT_EQ(log.lines[0].first, Severity::ERR);
    EXPECT_TRUE(log.has_prefix("Failed to decode PNG image bad.png; lodepng error code: ")) << log.dump();

    // Headers declaring what cannot be: beyond the size limits, more than the decoder's working
    // set allows at the file's bit depth, or more pixels than the file could hold compressed.
    const Bytes good16 = read(png_file("g16.png", Bytes(128, 7), 4, 4, LCT_RGBA, 16));
    // file is a reference; good and good16 outlive the loop.
    struct Case { const Bytes& file; unsigned w, h; std::string message; };
    // 40000 exceeds 32767 per side. 8000x8000 is 64,000,000 pixels, under the 67,108,864 total, so
    // it fails only because good.size() bytes cannot hold that many pixels. 8192x8192 equals the
    // total exactly and passes it, then fails because 16-bit RGBA is 64 bits per pixel, 512 MiB.
    // With no name argument, messages say "noname".
    const Case cases[] = {
        {good, 40000, 1, "Image size 40000x1 is too large (at most 32767 pixels per side and 67108864 pixels in all)"},
        {good, 8000, 8000, "Failed to decode PNG image noname; its size 8000x8000 cannot be stored in " + std::to_string(good.size()) + " bytes;"},
        {good16, 8192, 8192, "Failed to decode PNG image noname; its size 8192x8192 at 64 bits per pixel is too large;"},
    };
    for (const Case& t : cases)
    {
        Bytes forged = t.file;
        for (unsigned i = 0; i < 4; i++)
        {
            // IHDR data follows the 8-byte signature, the 4-byte length and the 4-byte type, so
            // width is bytes 16..19 and height is 20..23, both big-endian; the shift 24 - 8*i
            // writes the high byte first.
            forged[16 + i] = static_cast<std::uint8_t>(t.w >> (24 - 8 * i));
            forged[20 + i] = static_cast<std::uint8_t>(t.h >> (24 - 8 * i));
        }
        // The CRC at bytes 29..32 covers the chunk type and 13 data bytes, starting at offset 12.
        // Recomputing it lets the decoder reach the size checks instead of stopping at a bad
        // checksum.
        const unsigned crc = lodepng_crc32(forged.data() + 12, 17);  // IHDR type and data
        for (unsigned i = 0; i < 4; i++) forged[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
        log.lines.clear();
        EXPECT_TRUE(io::read_png(reinterpret_cast<const std::byte*>(forged.data()), forged.size(), log.fn).empty());
        EXPECT_TRUE(log.has(Severity::ERR, t.message)) << log.dump();
    }

    log.lines.clear();
    // An empty image makes save_png fail, and the message is logged at EXCPT severity, not ERR.
    EXPECT_FALSE(io::save_png(dir / "e.png", Image<ColorPixel>(), log.fn));
    EXPECT_TRUE(log.has(Severity::EXCPT, "Exception in save_png(ColorImage& img): The input image is empty")) << log.dump();
}

// JPEG

TEST_F(Codecs, JpegDecodesToOpaqueRgb)
{
    Bytes rgb;
    // A uniform colour keeps compression error small, so any pixel can be checked within 3 levels.
    for (int i = 0; i < 16 * 16; i++) { rgb.insert(rgb.end(), {200, 100, 50}); }
    LogRecorder log;
    io::ExtraInfo info;
    info.verbose = true;
    const Image<ColorPixel> img = io::read_jpeg(jpeg_file("a.jpg", rgb, 16, 16, TJSAMP_444), log.fn, &info);
    ASSERT_EQ(img.width(), 16u);
    ASSERT_EQ(img.height(), 16u);
    const ColorPixel p = img(7, 9);
    EXPECT_NEAR(p.r, 200, 3);
    EXPECT_NEAR(p.g, 100, 3);
    EXPECT_NEAR(p.b, 50, 3);
    // JPEG carries no alpha; the reader fills in 255.
    EXPECT_EQ(p.a, 255);
    // subsamp 0 matches the TJSAMP_444 used to encode.
    EXPECT_TRUE(log.has(Severity::TRACE, "JPEG info = { width: 16; height: 16; subsamp: 0; lossless: 0; precision: 8; colorspace: 1 }"))
        << log.dump();
}

TEST_F(Codecs, JpegFailures)
{
    Bytes rgb(8 * 8 * 3, 90);
    // A valid 8x8 4:2:0 file; each case below writes a truncated copy under its own name.
    const Bytes good = read(jpeg_file("a.jpg", rgb, 8, 8, TJSAMP_420));

    LogRecorder log;
    EXPECT_TRUE(io::read_jpeg(write("h.jpg", Bytes(good.begin(), good.end() - 40)), log.fn).empty());  // cut before the scan
    EXPECT_TRUE(log.has_prefix("Failed to read the JPEG header. tj3GetErrorStr: ")) << log.dump();
    // Each failure logs its specific cause, then a general ERR line with the file name in quotes.
    EXPECT_TRUE(log.has(Severity::ERR, "Error processing the JPEG image \"h.jpg\"")) << log.dump();

    log.lines.clear();
    EXPECT_TRUE(io::read_jpeg(write("t.jpg", Bytes(good.begin(), good.end() - 3)), log.fn).empty());  // cut inside the scan
    EXPECT_TRUE(log.has_prefix("Error decompressing the JPEG image. tj3GetErrorStr: ")) << log.dump();

    log.lines.clear();
    // An empty file fails while being loaded into memory, before any header is parsed.
    EXPECT_TRUE(io::read_jpeg(write("e.jpg", {}), log.fn).empty());
    EXPECT_TRUE(log.has(Severity::ERR, "Failed to dump the JPEG file to memory")) << log.dump();
    EXPECT_TRUE(log.has(Severity::ERR, "Error processing the JPEG image \"e.jpg\"")) << log.dump();
}

TEST_F(Codecs, JpegDecompressionBombIsRefusedBeforeDecoding)
{
    Bytes bytes = read(jpeg_file("a.jpg", Bytes(8 * 8 * 3, 90), 8, 8, TJSAMP_444));
    // Frame header: FF C0, length, precision, then height and width (big-endian).
    std::size_t sof = 2;
    while (sof + 9 < bytes.size() && !(bytes[sof] == 0xFF && bytes[sof + 1] == 0xC0)) sof++;
    // The search stops at FF C0 or near the end of the data; this stops the test if the frame
    // header was not found.
    ASSERT_LT(sof + 9, bytes.size());
    // 0x9C40 is 40000, written big-endian. That exceeds the 32767-per-side limit, so the refusal
    // comes from the header alone.
    bytes[sof + 5] = 0x9C;  // height 40000
    bytes[sof + 6] = 0x40;
    bytes[sof + 7] = 0x9C;  // width 40000
    bytes[sof + 8] = 0x40;
    LogRecorder log;
    EXPECT_TRUE(io::read_jpeg(write("bomb.jpg", bytes), log.fn).empty());
    EXPECT_TRUE(log.has(Severity::ERR, "Image size 40000x40000 is too large (at most 32767 pixels per side and 67108864 pixels in all)"))
        << log.dump();
    EXPECT_TRUE(log.has(Severity::ERR, "Error processing the JPEG image \"bomb.jpg\"")) << log.dump();
}

// TIFF

TEST_F(Codecs, TiffOpaqueAndTransparent)
{
    struct Case
    {
        const char* name;
        Bytes samples;
        std::uint16_t spp;
        std::uint16_t photometric;
        int extra;
        ColorPixel expected;
    };
    // Associated samples are already premultiplied, so the reader divides by alpha: 100*255/128 ≈
    // 199, 50*255/128 ≈ 99.6, and for grey 50*255/100 = 127.5. Alpha 0 gives colour 0.
    const Case cases[] = {
        {"RGB", {10, 20, 30}, 3, PHOTOMETRIC_RGB, -1, {10, 20, 30, 255}},
        // libtiff premultiplies unassociated alpha; the reader gives it back straight.
        {"RGBA unassociated", {200, 100, 0, 128}, 4, PHOTOMETRIC_RGB, EXTRASAMPLE_UNASSALPHA, {200, 100, 0, 128}},
        {"RGBA associated", {100, 50, 0, 128}, 4, PHOTOMETRIC_RGB, EXTRASAMPLE_ASSOCALPHA, {199, 99, 0, 128}},
        {"transparent RGBA", {0, 0, 0, 0}, 4, PHOTOMETRIC_RGB, EXTRASAMPLE_UNASSALPHA, {0, 0, 0, 0}},
        {"gray", {77}, 1, PHOTOMETRIC_MINISBLACK, -1, {77, 77, 77, 255}},
        {"gray unassociated alpha", {200, 100}, 2, PHOTOMETRIC_MINISBLACK, EXTRASAMPLE_UNASSALPHA, {200, 200, 200, 100}},
        {"gray associated alpha", {50, 100}, 2, PHOTOMETRIC_MINISBLACK, EXTRASAMPLE_ASSOCALPHA, {127, 127, 127, 100}},
    };
    for (const Case& t : cases)
    {
        // Every case rewrites a.tif, and SCOPED_TRACE labels any failure with the case name.
        SCOPED_TRACE(t.name);
        LogRecorder log;
        const Image<ColorPixel> img = io::read_tiff(tiff_file("a.tif", t.samples, 1, 1, t.spp, t.photometric, t.extra), log.fn);
        ASSERT_EQ(img.width(), 1u) << log.dump();
        const ColorPixel p = img(0, 0);
        // Colour is compared within 1 because premultiplying and dividing back round; alpha must
        // be exact.
        EXPECT_NEAR(p.r, t.expected.r, 1);
        EXPECT_NEAR(p.g, t.expected.g, 1);
        EXPECT_NEAR(p.b, t.expected.b, 1);
        EXPECT_EQ(p.a, t.expected.a);
    }
}

TEST_F(Codecs, TransparentTiffLoadsForBlending)
{
    // A logo on a transparent background: the bundle is not opaque, so the pipeline blends it
    // over its background colour instead of tracing black where it is transparent.
    LogRecorder log;
    // Pixel 0 is fully transparent black and pixel 1 is opaque red, with unassociated alpha.
    const auto path = tiff_file("logo.tif", {0, 0, 0, 0, 255, 0, 0, 255}, 2, 1, 4, PHOTOMETRIC_RGB, EXTRASAMPLE_UNASSALPHA);
    const auto bundle = io::loader::load<double>(path, log.fn);
    ASSERT_EQ(bundle.image.width(), 2u) << log.dump();
    EXPECT_EQ(bundle.source_info.format, io::Format::TIFF);
    // With a pixel of alpha 0 present, the bundle is reported as not opaque, and that pixel keeps
    // alpha 0 rather than being flattened.
    EXPECT_FALSE(bundle.opaque);
    EXPECT_EQ(bundle.image(0, 0).a, 0);
    EXPECT_EQ(bundle.image(1, 0), (ColorPixel{255, 0, 0, 255}));
}

TEST_F(Codecs, TiffRowsAreTopFirstAndDescribed)
{
    LogRecorder log;
    io::ExtraInfo info;
    info.verbose = true;
    // 1x2 RGB with distinct rows: an upside-down read would swap (1, 2, 3) and (4, 5, 6).
    const Image<ColorPixel> img = io::read_tiff(tiff_file("a.tif", {1, 2, 3, 4, 5, 6}, 1, 2, 3, PHOTOMETRIC_RGB), log.fn, &info);
    ASSERT_EQ(img.height(), 2u);
    EXPECT_EQ(img(0, 0), (ColorPixel{1, 2, 3, 255}));
    EXPECT_EQ(img(0, 1), (ColorPixel{4, 5, 6, 255}));
    // compression: 8 is the deflate value that tiff_file sets.
    EXPECT_TRUE(log.has(Severity::TRACE, "TIFF info = { bits_per_sample: 8; compression: 8 }")) << log.dump();
}

TEST_F(Codecs, TiffFailures)
{
    // A header declaring 40000x40000 RGB pixels in a file of a few bytes.
    const Bytes bomb = [] {
        // Little-endian TIFF header: byte order, the value 42, then offset 8 of the first
        // directory.
        Bytes b = {'I', 'I', 0x2A, 0};
        put32(b, 8);
        // Each entry is written as 12 bytes (tag, field type, count 1, value inline). The
        // directory is 2 + 9*12 + 4 = 114 bytes, ending at offset 122.
        const std::uint32_t entries[][3] = {{256, 4, 40000}, {257, 4, 40000}, {258, 3, 8}, {259, 3, 1}, {262, 3, 2},
                                            {273, 4, 200}, {277, 3, 3}, {278, 4, 40000}, {279, 4, 16}};
        put16(b, 9);
        for (const auto& e : entries)
        {
            put16(b, e[0]);
            put16(b, e[1]);
            put32(b, 1);
            put32(b, e[2]);
        }
        put32(b, 0);
        // Filler up to 216 bytes makes the 16 bytes the directory points to at offset 200 present,
        // so the refusal rests on the declared size.
        b.resize(216, 7);
        return b;
    }();
    LogRecorder bomb_log;
    EXPECT_TRUE(io::read_tiff(write("bomb.tif", bomb), bomb_log.fn).empty());
    EXPECT_TRUE(bomb_log.has(Severity::ERR, "Image size 40000x40000 is too large (at most 32767 pixels per side and 67108864 pixels in all)"))
        << bomb_log.dump();
    // After the size error, the general open error appends the header fields read so far,
    // including compression 1 from the directory.
    EXPECT_TRUE(bomb_log.has(Severity::ERR, "Error opening TIFF file \"bomb.tif\" TIFF info = { bits_per_sample: 8; compression: 1 }"))
        << bomb_log.dump();

    LogRecorder log;
    // Directory offset 99 points past the 8-byte file, so the open fails before any field is read
    // and both print 0.
    EXPECT_TRUE(io::read_tiff(write("x.tif", {'I', 'I', 0x2A, 0, 99, 0, 0, 0}), log.fn).empty());
    EXPECT_TRUE(log.has(Severity::ERR, "Error opening TIFF file \"x.tif\" TIFF info = { bits_per_sample: 0; compression: 0 }")) << log.dump();
    EXPECT_TRUE(std::any_of(log.lines.begin(), log.lines.end(), [](const auto& l) { return l.first == Severity::WARN; }))
        << "libtiff's own message is relayed as a warning\n" << log.dump();
}

TEST_F(Codecs, TiffReadsFromSeveralThreads)
{
    const auto path = tiff_file("a.tif", Bytes(64 * 64 * 3, 9), 64, 64, 3, PHOTOMETRIC_RGB);
    // A big-endian header whose directory offset 8 is the end of its own 8-byte file.
    const auto bad = write("bad.tif", {'M', 'M', 0, 0x2A, 0, 0, 0, 8});
    std::vector<std::thread> threads;
    std::atomic<int> good{0};
    for (int t = 0; t < 4; t++)
    {
        // Each thread has its own LogRecorder; only good is shared, as an atomic counter.
        threads.emplace_back([&, t] {
            LogRecorder log;
            for (int i = 0; i < 20; i++)
            {
                // (i + t) % 2 alternates bad and good reads with a phase that differs per thread,
                // so failures and successes overlap across threads. Each thread makes 10 good
                // reads, and 4 x 10 = 40.
                if ((i + t) % 2) { io::read_tiff(bad, log.fn); }
                else if (io::read_tiff(path, log.fn).width() == 64) { good++; }
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(good.load(), 40);
}

}  // namespace
}  // namespace bitmap
