/*
 * Turns an image file into a bundle holding a colour image, its coordinate frame and a source
 * record, and lists what the loader offers. The three listings are each built once in a
 * function-local static, each from the one before: offered table rows give formats, formats give
 * extensions, and extensions give the filter string. load sniffs a missing format, calls the table
 * row's reader, then fills in coordinates and source info.
 */
#include "bitmap/io/image_loader.h"

#include "bitmap/io/format_table.h"
#include "bitmap/io/image_io.h"

#include "stdutils/io.h"

#include <algorithm>

namespace bitmap::io::loader {

const std::vector<Format>& known_file_formats()
{
    // Built on the first call and kept; only rows flagged offered are listed, in table order.
    static const std::vector<Format> formats = [] {
        std::vector<Format> result;
        for (const detail::FormatRow& row : detail::format_table())
        {
            if (row.offered) { result.push_back(row.format); }
        }
        return result;
    }();
    return formats;
}

const std::vector<ExtToFormat>& known_file_extensions()
{
    static const std::vector<ExtToFormat> extensions = [] {
        std::vector<ExtToFormat> result;
        for (const Format format : known_file_formats())
        {
            const std::vector<ExtToFormat> rows = file_extensions(format);
            result.insert(result.end(), rows.begin(), rows.end());
        }
        return result;
    }();
    return extensions;
}

const std::string& known_extensions_as_string()
{
    static const std::string text = [] {
        std::string result;
        for (const ExtToFormat& row : known_file_extensions())
        {
            // A space goes only between entries, so the string has no leading or trailing blank.
            if (!result.empty()) { result += ' '; }
            result += '*';
            result += row.extension;
        }
        return result;
    }();
    return text;
}

namespace {

Image<ColorPixel> read(Format format, const std::filesystem::path& path, const LogFn& log, ExtraInfo* info)
{
    // A row without a reader yields an empty image instead of a call through a null function.
    const auto reader = detail::format_row(format).read;
    return reader ? reader(path, log, info) : Image<ColorPixel>();
}

}  // namespace

template <typename F>
ImageBundle<F, Image<ColorPixel>> load(const std::filesystem::path& path, const LogFn& log, Format format,
                                       shapes::ImageCoordinatesPolicy policy)
{
    ImageBundle<F, Image<ColorPixel>> bundle;
    try
    {
        bool sniff_failed = false;
        // Values past Unknown are treated as Unknown and are sniffed too.
        if (format == Format::Unknown || static_cast<unsigned>(format) > static_cast<unsigned>(Format::Unknown))
        {
            format = guess_file_format(path, sniff_failed, log);
        }

        const std::string prefix = std::string(format_to_str(format)) + " loader: ";
        // Captures log and prefix by reference; it is used only by the read call below, while both
        // are alive.
        const LogFn reader_log = [&log, &prefix](int code, std::string_view message) {
            if (log) { log(code, prefix + std::string(message)); }
        };
        ExtraInfo info;
        info.verbose = true;
        if (format == Format::Unknown)
        {
            // The warning is skipped when the sniff itself set sniff_failed.
            if (log && !sniff_failed) { log(stdutils::io::Severity::WARN, "Unknown image format for file " + stdutils::io::details::quoted(path.filename())); }
        }
        else { bundle.image = read(format, path, reader_log, &info); }

        if (!bundle.image.empty())
        {
            const std::uint32_t w = bundle.image.width();
            const std::uint32_t h = bundle.image.height();
            bundle.coordinates.size = {static_cast<F>(w), static_cast<F>(h)};
            if (policy == shapes::ImageCoordinatesPolicy::Centered)
            {
                // Integer halving of the last index: a 5x4 image gets origin (4/2, 3/2) = (2, 1).
                bundle.coordinates.origin = {static_cast<F>((w - 1) / 2), static_cast<F>((h - 1) / 2)};
            }
            else { bundle.coordinates.origin = {F(0), F(0)}; }
            bundle.coordinates.scale = F(1);
        }
        else { bundle.image = Image<ColorPixel>(); }
        bundle.opaque = !supports_transparency(format);
        bundle.source_info.filename = path.filename().string();
        bundle.source_info.path = path.string();
        bundle.source_info.format = format;
        bundle.source_info.grayscale_type = info.gray_type;
        // Short-circuits: all_pixels_gray scans the pixels only when the reader reported no
        // grayscale colour type.
        bundle.source_info.is_grayscale = info.gray_type || all_pixels_gray(bundle.image);
    }
    catch (const std::exception& e)
    {
        // The bundle is returned with whatever fields were set before the throw.
        stdutils::io::log_if(log, stdutils::io::Severity::EXCPT, std::string("Exception while loading an image: ") + e.what());
    }
    return bundle;
}

template ImageBundle<double, Image<ColorPixel>> load<double>(const std::filesystem::path&, const LogFn&, Format, shapes::ImageCoordinatesPolicy);

}  // namespace bitmap::io::loader
