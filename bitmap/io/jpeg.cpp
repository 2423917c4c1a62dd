// JPEG reading through libjpeg-turbo's TurboJPEG interface (the 2.x API: tjDecompressHeader3,
// tjDecompress2). Pixels are decoded straight into the RGBA image; libjpeg-turbo fills the
// fourth byte with 255.
//
// The 2.x API does not report the sample precision nor the lossless flag: both are read from
// the frame header (SOFn marker) here, for the description. This libjpeg-turbo decodes 8-bit
// lossy files only; other files fail in tjDecompress2 with the library's own message.

#include "bitmap/io/format_table.h"
#include "bitmap/io/image_io.h"

#include "stdutils/io.h"

#include <turbojpeg.h>

#include <sstream>

namespace bitmap::io {

using stdutils::io::log_if;
namespace Severity = stdutils::io::Severity;

namespace {

/// Owns a TurboJPEG instance.
struct TjHandle
{
    tjhandle handle = tjInitDecompress();
    ~TjHandle()
    {
        if (handle) { tjDestroy(handle); }
    }
    TjHandle() = default;
    TjHandle(const TjHandle&) = delete;
    TjHandle& operator=(const TjHandle&) = delete;
};

struct FrameHeader
{
    int precision = 8;   ///< bits per sample
    bool lossless = false;
};

/// Walks the markers up to the first frame header (SOF0..SOF15 but DHT, JPG and DAC).
/// Missing or malformed markers leave the defaults.
FrameHeader read_frame_header(const unsigned char* data, std::size_t size)
{
    FrameHeader frame;
    std::size_t pos = 2;  // after SOI
    while (pos + 4 < size)
    {
        if (data[pos] != 0xFF) { break; }
        const unsigned char marker = data[pos + 1];
        if (marker == 0xFF) { pos++; continue; }                                      // fill byte
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9)) { pos += 2; continue; }  // no length
        if (marker == 0xDA) { break; }                                               // start of scan
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
        {
            frame.precision = data[pos + 4];
            frame.lossless = marker == 0xC3 || marker == 0xC7 || marker == 0xCB || marker == 0xCF;
            break;
        }
        pos += 2u + ((static_cast<std::size_t>(data[pos + 2]) << 8) | data[pos + 3]);
    }
    return frame;
}

}  // namespace

Image<ColorPixel> read_jpeg(const std::filesystem::path& path, const LogFn& log, ExtraInfo* info)
{
    try
    {
        const std::string quoted_name = stdutils::io::details::quoted(path.filename());
        TjHandle tj;
        const auto report = [&](const char* text) {
            std::string msg = text;
            if (tj.handle)
            {
                const char* codec_text = tjGetErrorStr2(tj.handle);
                if (codec_text && *codec_text) { msg += std::string(". tj3GetErrorStr: ") + codec_text; }
            }
            log_if(log, Severity::ERR, msg);
        };
        if (!tj.handle)
        {
            report("Failed to initialize a TurboJPEG instance");
            log_if(log, Severity::ERR, "Error opening JPEG file " + quoted_name);
            return {};
        }
        const auto fail = [&](const char* text) {
            if (text) { report(text); }
            log_if(log, Severity::ERR, "Error processing the JPEG image " + quoted_name);
            return Image<ColorPixel>();
        };

        const stdutils::FixedBuffer<std::byte> file = stdutils::io::dump_bin_file_to_memory(path, log);
        if (file.empty())
        {
            log_if(log, Severity::ERR, "Failed to dump the JPEG file to memory");
            return fail(nullptr);
        }
        const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
        const auto size = static_cast<unsigned long>(file.size());

        int width = 0;
        int height = 0;
        int subsamp = 0;
        int colorspace = 0;
        if (tjDecompressHeader3(tj.handle, bytes, size, &width, &height, &subsamp, &colorspace) != 0)
        {
            return fail("Failed to read the JPEG header");
        }
        const FrameHeader frame = read_frame_header(bytes, file.size());
        if (info && info->verbose)
        {
            std::ostringstream msg;
            msg << "JPEG info = { " << "width: " << width << "; " << "height: " << height << "; " << "subsamp: " << subsamp << "; "
                << "lossless: " << frame.lossless << "; " << "precision: " << frame.precision << "; " << "colorspace: " << colorspace
                << " }";
            log_if(log, Severity::TRACE, msg.str());
        }
        if (width < 0 || height < 0)
        {
            log_if(log, Severity::ERR, "Invalid JPEG size: " + std::to_string(width) + "x" + std::to_string(height));
            return fail(nullptr);
        }
        if (!check_image_size(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height), log)) { return fail(nullptr); }

        Image<ColorPixel> image(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
        if (tjDecompress2(tj.handle, bytes, size, reinterpret_cast<unsigned char*>(image.data()), width, 0, height, TJPF_RGBA, 0) != 0)
        {
            return fail("Error decompressing the JPEG image");
        }
        return image;
    }
    catch (const std::exception& e)
    {
        std::ostringstream msg;
        msg << "Exception while loading JPEG file " << path << ": " << e.what();
        log_if(log, Severity::EXCPT, msg.str());
    }
    return {};
}

bool detail::looks_like_jpeg(const FileHeader& h) noexcept
{
    // SOI, then the first marker: DQT, JFIF (APP0), Exif (APP1) or Adobe (APP14).
    return h[0] == 0xFF && h[1] == 0xD8 && h[2] == 0xFF && (h[3] == 0xDB || h[3] == 0xE0 || h[3] == 0xE1 || h[3] == 0xEE);
}

}  // namespace bitmap::io
