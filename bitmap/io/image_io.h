#pragma once
// Reading and writing image files: content sniffing, one reader per format, and the writers.
//
// Every reader returns an 8-bit RGBA image (straight alpha), empty on failure, and reports
// through the log callback; none throws to its caller. Writers return false after logging.
//
//   format  read                      write
//   BMP     own code                  own code (24-bit colour, 8-bit gray)
//   JPEG    libjpeg-turbo (TurboJPEG) -
//   PNG     LodePNG                   LodePNG (RGBA8)
//   TGA     own codec (tga_codec.h)   own codec (RLE, 32-bit colour, 8-bit gray)
//   TIFF    libtiff                   -
//   RAW     own code                  own code
//
// Decompression bombs: every reader refuses, before any large allocation, images wider or
// taller than max_image_dimension or holding more than max_image_pixels pixels.

#include "bitmap/io/file_format.h"
#include "bitmap/image.h"
#include "stdutils/log_fn.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <istream>
#include <ostream>
#include <string_view>

namespace bitmap::io {

using stdutils::io::LogFn;

/// Optional in/out argument of the readers.
struct ExtraInfo
{
    bool verbose = false;    ///< in: log a one-line description of the file (severity 4)
    bool gray_type = false;  ///< out: the file declares a grayscale pixel type (PNG, TGA)
    bool has_alpha = false;  ///< out: the file declares an alpha channel (PNG)
};

/// The largest width or height any reader accepts, pixels.
inline constexpr std::uint32_t max_image_dimension = 32767;
/// The largest number of pixels any reader accepts (2^26, 256 MB of RGBA).
inline constexpr std::uint64_t max_image_pixels = std::uint64_t{1} << 26;

/// True when a width x height image may be allocated; otherwise logs at severity 1
/// "Image size <w>x<h> is too large (at most 32767 pixels per side and 67108864 pixels in all)".
bool check_image_size(std::uint64_t width, std::uint64_t height, const LogFn& log);

/// Sniffs the format from the first 18 bytes of the file (RAW is never sniffed). Unknown when
/// nothing matches; `failed` is set (and Unknown returned) when the file cannot be read.
Format guess_file_format(const std::filesystem::path& path, bool& failed, const LogFn& log);
/// The same on the first bytes of a file already in memory (fewer than 18 count as zeros).
Format guess_file_format(const std::byte* data, std::size_t size) noexcept;

// Readers

/// BMP (uncompressed 1/2/4/8-bit palette, 16-bit 5-5-5 or 5-6-5, 24 and 32-bit). Widths and
/// heights above max_dimension are refused. A file whose rows end early keeps the rows never
/// read opaque black. `info` is only read for `verbose`.
Image<ColorPixel> read_bmp(const std::filesystem::path& path, const LogFn& log, ExtraInfo* info = nullptr,
                           std::uint32_t max_dimension = max_image_dimension);
Image<ColorPixel> read_bmp(std::istream& in, const LogFn& log, ExtraInfo* info = nullptr,
                           std::uint32_t max_dimension = max_image_dimension);

/// RAW: width and height (32-bit little-endian), 8 reserved bytes, then width x height RGBA8
/// pixels, top row first.
Image<ColorPixel> read_raw(const std::filesystem::path& path, const LogFn& log, ExtraInfo* info = nullptr);
Image<ColorPixel> read_raw(const std::byte* data, std::size_t size, const LogFn& log, ExtraInfo* info = nullptr,
                           std::string_view name = {});

/// PNG, every colour type and depth, delivered as RGBA8.
Image<ColorPixel> read_png(const std::filesystem::path& path, const LogFn& log, ExtraInfo* info = nullptr);
Image<ColorPixel> read_png(const std::byte* data, std::size_t size, const LogFn& log, ExtraInfo* info = nullptr,
                           std::string_view name = {});

/// JPEG, decoded to RGB with opaque alpha.
Image<ColorPixel> read_jpeg(const std::filesystem::path& path, const LogFn& log, ExtraInfo* info = nullptr);

/// TIFF through libtiff's RGBA interface; transparent files come out with straight alpha.
/// TIFF reads are serialised (libtiff's error handler is process-wide).
Image<ColorPixel> read_tiff(const std::filesystem::path& path, const LogFn& log, ExtraInfo* info = nullptr);

/// TGA: true colour (15/16/24/32 bits), gray (8 bits) and colour-mapped (8-bit indices into a
/// 24 or 32-bit map), uncompressed or RLE, any origin.
Image<ColorPixel> read_tga(const std::filesystem::path& path, const LogFn& log, ExtraInfo* info = nullptr);
/// The same from an open file, read from its current position (`name` only for messages).
Image<ColorPixel> read_tga(std::FILE* file, const LogFn& log, ExtraInfo* info = nullptr, std::string_view name = {});

// Writers

/// 24-bit BMP (alpha dropped) / 8-bit gray BMP with a gray palette.
bool save_bmp(const std::filesystem::path& path, const Image<ColorPixel>& image, const LogFn& log);
bool save_bmp(std::ostream& out, const Image<ColorPixel>& image, const LogFn& log);
bool save_bmp(const std::filesystem::path& path, const Image<BWPixel>& image, const LogFn& log);
bool save_bmp(std::ostream& out, const Image<BWPixel>& image, const LogFn& log);

bool save_raw(const std::filesystem::path& path, const Image<ColorPixel>& image, const LogFn& log);

/// RGBA8 PNG.
bool save_png(const std::filesystem::path& path, const Image<ColorPixel>& image, const LogFn& log);
bool save_png(std::ostream& out, const Image<ColorPixel>& image, const LogFn& log);

/// RLE TGA: 32-bit colour with 8 alpha bits, or 8-bit gray.
bool save_tga(const std::filesystem::path& path, const Image<ColorPixel>& image, const LogFn& log);
bool save_tga(const std::filesystem::path& path, const Image<BWPixel>& image, const LogFn& log);

/// Colour images: BMP, PNG, TGA, RAW; gray images: BMP, TGA. Other formats log
/// "Bitmap save<ColorPixel>(<format>, ...) is not supported" (or <BWPixel>) and give false.
template <typename Pixel>
bool save(Format format, const std::filesystem::path& path, const Image<Pixel>& image, const LogFn& log);

template <>
bool save<ColorPixel>(Format format, const std::filesystem::path& path, const Image<ColorPixel>& image, const LogFn& log);
template <>
bool save<BWPixel>(Format format, const std::filesystem::path& path, const Image<BWPixel>& image, const LogFn& log);

}  // namespace bitmap::io
