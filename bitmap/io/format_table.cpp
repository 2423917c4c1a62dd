#include "bitmap/io/file_format.h"

#include <array>

namespace bitmap::io {

namespace {

struct FormatRow
{
    Format format;
    std::string_view name;
    bool transparency;
};

// TIFF files carry alpha (extra samples); the TIFF reader hands it over as straight alpha.
constexpr std::array<FormatRow, 7> format_table{{
    {Format::BMP, "BMP", false},
    {Format::JPEG, "JPEG", false},
    {Format::PNG, "PNG", true},
    {Format::TGA, "TGA", true},
    {Format::TIFF, "TIFF", true},
    {Format::RAW, "RAW", true},
    {Format::Unknown, "Unknown", false},
}};

const FormatRow& row_of(Format format) noexcept
{
    const auto idx = static_cast<unsigned>(format);
    return format_table[idx < format_table.size() ? idx : format_table.size() - 1];
}

}  // namespace

std::string_view format_to_str(Format format) noexcept { return row_of(format).name; }

Format format_from_str(std::string_view name) noexcept
{
    for (const FormatRow& row : format_table)
    {
        if (row.format != Format::Unknown && row.name == name) { return row.format; }
    }
    return Format::Unknown;
}

std::ostream& operator<<(std::ostream& out, Format format) { return out << format_to_str(format); }

bool supports_transparency(Format format) noexcept { return row_of(format).transparency; }

const std::vector<ExtToFormat>& all_file_extensions()
{
    static const std::vector<ExtToFormat> table{
        {".bmp", Format::BMP}, {".jpg", Format::JPEG}, {".jpeg", Format::JPEG}, {".png", Format::PNG},
        {".tga", Format::TGA}, {".tif", Format::TIFF}, {".tiff", Format::TIFF},
    };
    return table;
}

std::vector<ExtToFormat> file_extensions(Format format)
{
    std::vector<ExtToFormat> result;
    for (const ExtToFormat& row : all_file_extensions())
    {
        if (row.format == format) { result.push_back(row); }
    }
    return result;
}

std::string_view main_file_extension(Format format)
{
    for (const ExtToFormat& row : all_file_extensions())
    {
        if (row.format == format) { return row.extension; }
    }
    return {};
}

}  // namespace bitmap::io
