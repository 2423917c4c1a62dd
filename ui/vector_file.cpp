/*
 * Converts the SVG format to and from its name, looks up file extensions in a one-row table, and
 * builds the save window's texts with the format's name filled in. Both extension lookups scan
 * all_file_extensions, so a row added there reaches them both; svg_text keeps a cache for the
 * whole process, keyed by text id.
 */
#include "ui/vector_file.h"

#include <cstring>
#include <deque>

namespace ui::vector_file {

std::string_view format_to_str(Format format) noexcept
{
    return format == Format::SVG ? std::string_view("SVG") : std::string_view("Unknown");
}

// Only the exact, case-sensitive "SVG" matches; any other name gives the value 1, which
// format_to_str prints as "Unknown".
Format format_from_str(std::string_view name) noexcept { return name == "SVG" ? Format::SVG : static_cast<Format>(1); }

std::ostream& operator<<(std::ostream& out, Format format) { return out << format_to_str(format); }

const std::vector<ExtToFormat>& all_file_extensions()
{
    static const std::vector<ExtToFormat> table{{".svg", Format::SVG}};
    return table;
}

std::vector<ExtToFormat> file_extensions(Format format)
{
    std::vector<ExtToFormat> rows;
    for (const ExtToFormat& row : all_file_extensions())
    {
        if (row.format == format) { rows.push_back(row); }
    }
    return rows;
}

std::string_view main_file_extension(Format format)
{
    for (const ExtToFormat& row : all_file_extensions())
    {
        if (row.format == format) { return row.extension; }
    }
    return {};
}

const std::string& svg_text(const localize::StaticString& text)
{
    // One entry per key: the few texts of the save window and dialogs.
    struct Entry
    {
        const char* key;
        std::string text;
    };
    static std::deque<Entry> cache;  // references stay valid as it grows
    for (const Entry& e : cache)
    {
        // Keys are compared by content, not by pointer, so two StaticString objects with the same
        // id share one entry; the scan is linear.
        if (std::strcmp(e.key, text.id()) == 0) { return e.text; }
    }
    // The replacement runs only on the first request for an id; later calls return the same stored
    // string.
    cache.push_back({text.id(), localize::replace_placeholders(text, {{"__VECTOR_FORMAT__", std::string(format_to_str(Format::SVG))}})});
    return cache.back().text;
}

}  // namespace ui::vector_file
