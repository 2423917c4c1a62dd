/*
 * Keeps one table row per image format and answers every format question (name, transparency,
 * extensions, reader, writers) by looking it up. A compile-time check keeps row i at Format value
 * i, so format_row indexes the array directly, and any value past the end falls to the last row,
 * Unknown. The extension list is flattened from the rows once, on first use, and the extension
 * queries scan that shared list.
 */
#include "bitmap/io/format_table.h"

namespace bitmap::io {

namespace detail {

namespace {

// The BMP reader takes an extra max_dimension parameter, so it cannot sit in the row's reader
// pointer directly; this adapter fixes that parameter to max_image_dimension.
Image<ColorPixel> read_bmp_file(const std::filesystem::path& path, const LogFn& log, ExtraInfo* info)
{
    return read_bmp(path, log, info, max_image_dimension);
}

// TIFF files carry alpha (extra samples); the TIFF reader hands it over as straight alpha.
constexpr std::array<FormatRow, 7> rows{{
    //  format         name       alpha  offered  extensions          sniff            read           colour     gray
    {Format::BMP,     "BMP",     false, true,  {".bmp", ""},      looks_like_bmp,  read_bmp_file, save_bmp,  save_bmp},
    {Format::JPEG,    "JPEG",    false, true,  {".jpg", ".jpeg"}, looks_like_jpeg, read_jpeg,     nullptr,   nullptr},
    {Format::PNG,     "PNG",     true,  true,  {".png", ""},      looks_like_png,  read_png,      save_png,  nullptr},
    {Format::TGA,     "TGA",     true,  true,  {".tga", ""},      looks_like_tga,  read_tga,      save_tga,  save_tga},
    {Format::TIFF,    "TIFF",    true,  true,  {".tif", ".tiff"}, looks_like_tiff, read_tiff,     nullptr,   nullptr},
    {Format::RAW,     "RAW",     true,  false, {"", ""},          nullptr,         read_raw,      save_raw,  nullptr},
    {Format::Unknown, "Unknown", false, false, {"", ""},          nullptr,         nullptr,       nullptr,   nullptr},
}};

static_assert([] {
    for (std::size_t i = 0; i < rows.size(); i++) {
        if (static_cast<std::size_t>(rows[i].format) != i) { return false; }
    }
    return true;
}(), "the rows follow the order of Format");

}  // namespace

const std::array<FormatRow, 7>& format_table() noexcept { return rows; }

const FormatRow& format_row(Format format) noexcept
{
    const auto idx = static_cast<unsigned>(format);
    // Example: a Format holding 9 gives idx 9, which is not below 7, so row 6 (Unknown) is
    // returned instead of reading past the array.
    return rows[idx < rows.size() ? idx : rows.size() - 1];
}

}  // namespace detail

std::string_view format_to_str(Format format) noexcept { return detail::format_row(format).name; }

Format format_from_str(std::string_view name) noexcept
{
    for (const detail::FormatRow& row : detail::format_table())
    {
        // The Unknown row is skipped, so "Unknown" comes out only through the final fallback. The
        // match is an exact, case-sensitive string_view comparison, so "bmp" gives Unknown.
        if (row.format != Format::Unknown && row.name == name) { return row.format; }
    }
    return Format::Unknown;
}

std::ostream& operator<<(std::ostream& out, Format format) { return out << format_to_str(format); }

bool supports_transparency(Format format) noexcept { return detail::format_row(format).transparency; }

const std::vector<ExtToFormat>& all_file_extensions()
{
    // The function-local static is built once, even under concurrent first calls. Empty extension
    // slots are dropped and the order follows rows, then slots: .bmp, .jpg, .jpeg, .png, .tga,
    // .tif, .tiff.
    static const std::vector<ExtToFormat> table = [] {
        std::vector<ExtToFormat> result;
        for (const detail::FormatRow& row : detail::format_table())
        {
            for (const std::string_view ext : row.extensions)
            {
                if (!ext.empty()) { result.push_back({ext, row.format}); }
            }
        }
        return result;
    }();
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
    // The first match in table order wins, so JPEG gives ".jpg" and TIFF gives ".tif". RAW and
    // Unknown have no entries and fall through to an empty view.
    for (const ExtToFormat& row : all_file_extensions())
    {
        if (row.format == format) { return row.extension; }
    }
    return {};
}

}  // namespace bitmap::io
