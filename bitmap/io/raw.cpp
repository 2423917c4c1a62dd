// RAW, the system's own dump format: width and height (32-bit little-endian), 8 reserved
// bytes, then width x height RGBA8 pixels, top row first. Never sniffed: it has no signature.

#include "bitmap/io/image_io.h"

#include "stdutils/io.h"

#include <cstdint>
#include <cstring>

namespace bitmap::io {

using stdutils::io::log_if;
namespace Severity = stdutils::io::Severity;

namespace {

// Assembles four bytes low byte first, so the bytes 01 02 00 00 give 0x201 = 513.
std::uint32_t le32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) | (static_cast<std::uint32_t>(p[2]) << 16)
           | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

Image<ColorPixel> read_raw(const std::byte* data, std::size_t size, const LogFn& log, ExtraInfo*, std::string_view)
{
    if (!data || size == 0)
    {
        log_if(log, Severity::ERR, "Null RAW stream");
        return {};
    }
    // Below 16 bytes, the width, height and reserved fields are not all present.
    if (size < 16)
    {
        log_if(log, Severity::ERR, "The RAW header is incomplete");
        return {};
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
    const std::uint32_t width = le32(bytes);
    const std::uint32_t height = le32(bytes + 4);
    const std::uint64_t nb_pixels = std::uint64_t{width} * height;  // below 2^64; times 4 might not be
    // Dividing the bytes left after the header avoids multiplying a large pixel count by 4. A
    // 40-byte buffer holds (40 - 16) / 4 = 6 pixels, so 2x3 passes and 3x3 fails. Trailing extra
    // bytes are ignored.
    if (nb_pixels > (size - 16) / 4)
    {
        log_if(log, Severity::ERR, "The RAW pixel array is incomplete");
        return {};
    }
    // Runs after the length check, so a declared size larger than the data is refused first.
    if (!check_image_size(width, height, log)) { return {}; }
    Image<ColorPixel> image(width, height);
    // A zero-area image copies nothing; the copy length is bounded by the check above.
    if (nb_pixels) { std::memcpy(image.data(), bytes + 16, nb_pixels * 4); }
    return image;
}

Image<ColorPixel> read_raw(const std::filesystem::path& path, const LogFn& log, ExtraInfo* info)
{
    const stdutils::FixedBuffer<std::byte> bytes = stdutils::io::dump_bin_file_to_memory(path, log);
    return read_raw(bytes.data(), bytes.size(), log, info, path.filename().string());
}

bool save_raw(const std::filesystem::path& path, const Image<ColorPixel>& image, const LogFn& log)
{
    return stdutils::io::details::save_file<Image<ColorPixel>>(
        path, true,
        [](std::ostream& out, const Image<ColorPixel>& img) {
            // Zero-initialised so that the eight reserved bytes are written as zeros.
            char header[16] = {};
            const std::uint32_t w = img.width();
            const std::uint32_t h = img.height();
            for (unsigned i = 0; i < 4; i++)
            {
                // Writes width and height low byte first, the order le32 reads back.
                header[i] = static_cast<char>((w >> (8 * i)) & 0xFF);
                header[4 + i] = static_cast<char>((h >> (8 * i)) & 0xFF);
            }
            out.write(header, sizeof(header));
            // Without pixel data, only the 16-byte header is written.
            if (img.data())
            {
                out.write(reinterpret_cast<const char*>(img.data()), static_cast<std::streamsize>(img.buffer_length() * sizeof(ColorPixel)));
            }
        },
        image, log);
}

}  // namespace bitmap::io
