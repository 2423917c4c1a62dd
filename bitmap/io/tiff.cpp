// TIFF reading through libtiff's RGBA interface (TIFFReadRGBAImageOriented), which handles
// every photometric interpretation, bit depth and compression libtiff knows.
//
// libtiff's error handler is process-wide: it formats the message into one shared buffer and
// sends it through the callback of the read in progress. TIFF reads therefore hold one lock
// from the moment the handler is installed until the read ends.
//
// Alpha: the RGBA raster holds premultiplied colour for colour images with an alpha sample
// (libtiff premultiplies unassociated alpha itself) and for gray images with associated alpha;
// gray images with unassociated alpha come out unchanged. The premultiplied cases are turned
// back into straight alpha, which the rest of the system expects.

#include "bitmap/filters.h"
#include "bitmap/io/format_table.h"
#include "bitmap/io/image_io.h"

#include "stdutils/io.h"

#include <tiffio.h>

#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sstream>

namespace bitmap::io {

using stdutils::io::log_if;
namespace Severity = stdutils::io::Severity;

namespace {

std::mutex tiff_mutex;
const LogFn* tiff_log = nullptr;  // the callback of the read in progress, guarded by tiff_mutex
char tiff_message[512];

void tiff_error_handler(const char*, const char* fmt, va_list args)
{
    const int n = std::vsnprintf(tiff_message, sizeof(tiff_message), fmt, args);
    if (n >= 1 && n <= 511 && tiff_log) { log_if(*tiff_log, Severity::WARN, tiff_message); }
}

/// Installs the handlers and publishes the callback for the duration of one read.
class TiffHandlerScope
{
public:
    explicit TiffHandlerScope(const LogFn& log) : m_lock(tiff_mutex)
    {
        TIFFSetErrorHandler(tiff_error_handler);
        TIFFSetWarningHandler(nullptr);
        TIFFSetErrorHandlerExt(nullptr);
        TIFFSetWarningHandlerExt(nullptr);
        tiff_log = &log;
    }
    ~TiffHandlerScope() { tiff_log = nullptr; }
    TiffHandlerScope(const TiffHandlerScope&) = delete;
    TiffHandlerScope& operator=(const TiffHandlerScope&) = delete;

private:
    std::lock_guard<std::mutex> m_lock;
};

struct TiffFile
{
    TIFF* tif = nullptr;
    ~TiffFile()
    {
        if (tif) { TIFFClose(tif); }
    }
};

/// True when the RGBA raster of this file holds premultiplied colour (see the banner).
bool raster_is_premultiplied(TIFF* tif)
{
    std::uint16_t nb_extra = 0;
    std::uint16_t* extra_types = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &nb_extra, &extra_types) || nb_extra == 0 || !extra_types) { return false; }
    std::uint16_t photometric = PHOTOMETRIC_RGB;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    const bool gray = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
    return gray ? extra_types[0] == EXTRASAMPLE_ASSOCALPHA : true;
}

}  // namespace

Image<ColorPixel> read_tiff(const std::filesystem::path& path, const LogFn& log, ExtraInfo* info)
{
    try
    {
        const TiffHandlerScope handlers(log);
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::uint16_t bits_per_sample = 0;
        std::uint16_t compression = 0;
        const auto description = [&] {
            std::ostringstream msg;
            msg << "TIFF info = { " << "bits_per_sample: " << bits_per_sample << "; " << "compression: " << compression << " }";
            return msg.str();
        };
        const auto fail = [&] {
            log_if(log, Severity::ERR, "Error opening TIFF file " + stdutils::io::details::quoted(path.filename()) + " " + description());
            return Image<ColorPixel>();
        };

        TiffFile file;
        file.tif = TIFFOpen(path.c_str(), "r");
        if (!file.tif) { return fail(); }
        TIFFGetField(file.tif, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(file.tif, TIFFTAG_IMAGELENGTH, &height);
        TIFFGetFieldDefaulted(file.tif, TIFFTAG_BITSPERSAMPLE, &bits_per_sample);
        TIFFGetFieldDefaulted(file.tif, TIFFTAG_COMPRESSION, &compression);
        if (width == 0 || height == 0) { return fail(); }
        if (!check_image_size(width, height, log)) { return fail(); }

        // The raster is decoded straight into the image: each 32-bit word holds red in its
        // lowest byte, then green, blue and alpha, which is the ColorPixel byte order on a
        // little-endian machine (a big-endian one reorders the bytes in place below).
        Image<ColorPixel> image(width, height);
        static_assert(sizeof(ColorPixel) == sizeof(std::uint32_t) && alignof(ColorPixel) <= alignof(std::uint32_t));
        auto* raster = reinterpret_cast<std::uint32_t*>(image.data());
        // stop_on_error = 0: strips that fail to decode are skipped, the others are kept.
        if (!TIFFReadRGBAImageOriented(file.tif, width, height, raster, ORIENTATION_TOPLEFT, 0)) { return fail(); }
        if (info && info->verbose) { log_if(log, Severity::TRACE, description()); }
        if constexpr (std::endian::native == std::endian::big)
        {
            ColorPixel* out = image.data();
            for (std::size_t i = 0; i < image.buffer_length(); i++)
            {
                const std::uint32_t v = raster[i];
                out[i] = ColorPixel{static_cast<std::uint8_t>(TIFFGetR(v)), static_cast<std::uint8_t>(TIFFGetG(v)),
                                    static_cast<std::uint8_t>(TIFFGetB(v)), static_cast<std::uint8_t>(TIFFGetA(v))};
            }
        }
        if (raster_is_premultiplied(file.tif)) { filter().premultiplied_alpha_to_straight_alpha_in_place(image); }
        return image;
    }
    catch (const std::exception& e)
    {
        std::ostringstream msg;
        msg << "Exception while loading TIFF file " << path << ": " << e.what();
        log_if(log, Severity::EXCPT, msg.str());
    }
    return {};
}

bool detail::looks_like_tiff(const FileHeader& h) noexcept
{
    // Byte order mark and the magic number 42 in that order.
    return (h[0] == 'I' && h[1] == 'I' && h[2] == 0x2A && h[3] == 0x00) || (h[0] == 'M' && h[1] == 'M' && h[2] == 0x00 && h[3] == 0x2A);
}

}  // namespace bitmap::io
