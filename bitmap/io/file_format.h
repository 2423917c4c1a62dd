#pragma once
// The image file formats the system knows, their names, extensions and transparency.
//
// Everything here is read from the format table (format_table.h): adding a format means a
// value below, one row there and one reader/writer pair.

#include <ostream>
#include <string_view>
#include <vector>

namespace bitmap::io {

enum class Format
{
    BMP = 0,
    JPEG = 1,
    PNG = 2,
    TGA = 3,
    TIFF = 4,
    RAW = 5,   ///< the system's own dump format; never sniffed
    Unknown = 6,
};

/// "BMP", "JPEG", "PNG", "TGA", "TIFF", "RAW", and "Unknown" for any other value.
std::string_view format_to_str(Format format) noexcept;
/// The exact (case-sensitive) names above; anything else is Unknown.
Format format_from_str(std::string_view name) noexcept;
std::ostream& operator<<(std::ostream& out, Format format);

/// True when files of the format can carry transparency: PNG, TGA, TIFF and RAW.
bool supports_transparency(Format format) noexcept;

/// One row of the extension table: the extension with its dot, and its format.
struct ExtToFormat
{
    std::string_view extension;
    Format format;
};

/// The extension table, built once: .bmp, .jpg, .jpeg, .png, .tga, .tif, .tiff.
const std::vector<ExtToFormat>& all_file_extensions();
/// The rows of one format, in table order.
std::vector<ExtToFormat> file_extensions(Format format);
/// The first extension of the format, or an empty text (RAW, Unknown).
std::string_view main_file_extension(Format format);

}  // namespace bitmap::io
