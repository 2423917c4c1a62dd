#pragma once
// The vector file formats the application saves: SVG only, with its extension table and the
// texts that name it.

#include "localize/static_string.h"

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace ui::vector_file {

enum class Format : int
{
    SVG = 0,
};

/// "SVG"; "Unknown" for any other value.
std::string_view format_to_str(Format format) noexcept;
/// Exactly "SVG" gives SVG; anything else gives the value 1 (unknown).
Format format_from_str(std::string_view name) noexcept;
std::ostream& operator<<(std::ostream& out, Format format);

struct ExtToFormat
{
    std::string_view extension;  ///< with its dot
    Format format;
};

/// The whole table: ".svg" for SVG.
const std::vector<ExtToFormat>& all_file_extensions();
/// The rows of one format.
std::vector<ExtToFormat> file_extensions(Format format);
/// The first extension of the format (".svg"); empty for an unknown format.
std::string_view main_file_extension(Format format);

/// A text of the save window and dialogs with "__VECTOR_FORMAT__" replaced by "SVG", made once
/// per text (the reference stays valid).
const std::string& svg_text(const localize::StaticString& text);

}  // namespace ui::vector_file
