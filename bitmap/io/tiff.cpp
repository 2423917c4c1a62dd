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
//
// libtiff is opened the first time a TIFF file is read (see stdutils::SharedLibrary): its
// functions are called through the table below.

#include "bitmap/filters.h"
#include "bitmap/io/format_table.h"
#include "bitmap/io/image_io.h"

#include "stdutils/io.h"
#include "stdutils/shared_library.h"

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

/// The libtiff functions this reader calls.
struct Libtiff
{
    decltype(TIFFSetErrorHandler)* set_error_handler = nullptr;
    decltype(TIFFSetWarningHandler)* set_warning_handler = nullptr;
    decltype(TIFFSetErrorHandlerExt)* set_error_handler_ext = nullptr;
    decltype(TIFFSetWarningHandlerExt)* set_warning_handler_ext = nullptr;
    decltype(TIFFOpen)* open = nullptr;
    decltype(TIFFClose)* close = nullptr;
    decltype(TIFFGetField)* get_field = nullptr;
    decltype(TIFFGetFieldDefaulted)* get_field_defaulted = nullptr;
    decltype(TIFFReadRGBAImageOriented)* read_rgba_image_oriented = nullptr;
    std::string error;  ///< why the library or one of its functions is missing; empty when usable
};

/// The table, loaded once; every entry is set unless `error` says why not.
const Libtiff& libtiff()
{
    static const Libtiff table = [] {
        static stdutils::SharedLibrary library(PELMORA_TIFF_SONAME);
        Libtiff t;
        t.set_error_handler = library.function<decltype(TIFFSetErrorHandler)>("TIFFSetErrorHandler");
        t.set_warning_handler = library.function<decltype(TIFFSetWarningHandler)>("TIFFSetWarningHandler");
        t.set_error_handler_ext = library.function<decltype(TIFFSetErrorHandlerExt)>("TIFFSetErrorHandlerExt");
        t.set_warning_handler_ext = library.function<decltype(TIFFSetWarningHandlerExt)>("TIFFSetWarningHandlerExt");
        t.open = library.function<decltype(TIFFOpen)>("TIFFOpen");
        t.close = library.function<decltype(TIFFClose)>("TIFFClose");
        t.get_field = library.function<decltype(TIFFGetField)>("TIFFGetField");
        t.get_field_defaulted = library.function<decltype(TIFFGetFieldDefaulted)>("TIFFGetFieldDefaulted");
        t.read_rgba_image_oriented = library.function<decltype(TIFFReadRGBAImageOriented)>("TIFFReadRGBAImageOriented");
        t.error = library.error();
        return t;
    }();
    return table;
}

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
        const Libtiff& lib = libtiff();
        lib.set_error_handler(tiff_error_handler);
        lib.set_warning_handler(nullptr);
        lib.set_error_handler_ext(nullptr);
        lib.set_warning_handler_ext(nullptr);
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
        if (tif) { libtiff().close(tif); }
    }
};

/// True when the RGBA raster of this file holds premultiplied colour (see the banner).
bool raster_is_premultiplied(TIFF* tif)
{
    std::uint16_t nb_extra = 0;
    std::uint16_t* extra_types = nullptr;
    const Libtiff& lib = libtiff();
    if (!lib.get_field(tif, TIFFTAG_EXTRASAMPLES, &nb_extra, &extra_types) || nb_extra == 0 || !extra_types) { return false; }
    std::uint16_t photometric = PHOTOMETRIC_RGB;
    lib.get_field_defaulted(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    const bool gray = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
    return gray ? extra_types[0] == EXTRASAMPLE_ASSOCALPHA : true;
}

}  // namespace

Image<ColorPixel> read_tiff(const std::filesystem::path& path, const LogFn& log, ExtraInfo* info)
{
    try
    {
        const Libtiff& lib = libtiff();
        if (!lib.error.empty()) {
            log_if(log, Severity::ERR, "Error opening TIFF file " + stdutils::io::details::quoted(path.filename()) + ": " + lib.error);
            return {};
        }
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
        file.tif = lib.open(path.c_str(), "r");
        if (!file.tif) { return fail(); }
        lib.get_field(file.tif, TIFFTAG_IMAGEWIDTH, &width);
        lib.get_field(file.tif, TIFFTAG_IMAGELENGTH, &height);
        lib.get_field_defaulted(file.tif, TIFFTAG_BITSPERSAMPLE, &bits_per_sample);
        lib.get_field_defaulted(file.tif, TIFFTAG_COMPRESSION, &compression);
        if (width == 0 || height == 0) { return fail(); }
        if (!check_image_size(width, height, log)) { return fail(); }

        // The raster is decoded straight into the image: each 32-bit word holds red in its
        // lowest byte, then green, blue and alpha, which is the ColorPixel byte order on a
        // little-endian machine (a big-endian one reorders the bytes in place below).
        Image<ColorPixel> image(width, height);
        static_assert(sizeof(ColorPixel) == sizeof(std::uint32_t) && alignof(ColorPixel) <= alignof(std::uint32_t));
        auto* raster = reinterpret_cast<std::uint32_t*>(image.data());
        // stop_on_error = 0: strips that fail to decode are skipped, the others are kept.
        if (!lib.read_rgba_image_oriented(file.tif, width, height, raster, ORIENTATION_TOPLEFT, 0)) { return fail(); }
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
