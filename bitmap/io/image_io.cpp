// Shared pieces of the image readers and writers: the size guard, content sniffing and the
// dispatch of saving by format (both through the format table).

#include "bitmap/io/image_io.h"

#include "bitmap/io/format_table.h"

#include "stdutils/io.h"

#include <array>
#include <cstring>
#include <sstream>

namespace bitmap::io {

bool check_image_size(std::uint64_t width, std::uint64_t height, const LogFn& log)
{
    if (width <= max_image_dimension && height <= max_image_dimension && width * height <= max_image_pixels) { return true; }
    std::ostringstream msg;
    msg << "Image size " << width << "x" << height << " is too large (at most " << max_image_dimension << " pixels per side and "
        << max_image_pixels << " pixels in all)";
    stdutils::io::log_if(log, stdutils::io::Severity::ERR, msg.str());
    return false;
}

// Content sniffing ------------------------------------------------------------------------------

namespace {

using detail::FileHeader;
using detail::sniff_size;

/// The first format of the table whose signature test accepts the header.
Format sniff(const FileHeader& h) noexcept
{
    for (const detail::FormatRow& row : detail::format_table())
    {
        if (row.sniff && row.sniff(h)) { return row.format; }
    }
    return Format::Unknown;
}

}  // namespace

Format guess_file_format(const std::byte* data, std::size_t size) noexcept
{
    FileHeader header{};
    if (data) { std::memcpy(header.data(), data, std::min(size, sniff_size)); }
    return sniff(header);
}

Format guess_file_format(const std::filesystem::path& path, bool& failed, const LogFn& log)
{
    // The parser only runs when the file opened; a failure to open or an exception leaves the
    // default result, `failed` set.
    struct Result
    {
        Format format = Format::Unknown;
        bool failed = true;
    };
    const Result result = stdutils::io::details::open_and_parse_file<Result>(
        path, true,
        [](std::istream& in, const LogFn&) {
            FileHeader header{};
            in.read(reinterpret_cast<char*>(header.data()), sniff_size);
            return Result{sniff(header), false};
        },
        log);
    failed = result.failed;
    return result.format;
}

// Save dispatch -----------------------------------------------------------------------------------

namespace {

bool not_supported(Format format, const LogFn& log, std::string_view pixel_name)
{
    std::ostringstream msg;
    msg << "Bitmap save<" << pixel_name << ">(" << format << ", ...) is not supported";
    stdutils::io::log_if(log, stdutils::io::Severity::ERR, msg.str());
    return false;
}

}  // namespace

template <>
bool save<ColorPixel>(Format format, const std::filesystem::path& path, const Image<ColorPixel>& image, const LogFn& log)
{
    const auto writer = detail::format_row(format).save_color;
    return writer ? writer(path, image, log) : not_supported(format, log, "ColorPixel");
}

template <>
bool save<BWPixel>(Format format, const std::filesystem::path& path, const Image<BWPixel>& image, const LogFn& log)
{
    const auto writer = detail::format_row(format).save_gray;
    return writer ? writer(path, image, log) : not_supported(format, log, "BWPixel");
}

}  // namespace bitmap::io
