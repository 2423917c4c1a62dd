#pragma once
// The SVG writer: one module for every caller that saves vector paths (the save window and the
// command-line tracer).
//
// The document is a standalone SVG 1.1 file whose width and height are the source image's size
// in pixels and whose viewBox is the image's world box (pixel edges -0.5 .. size - 0.5 mapped
// through origin and scale), so the drawing lies exactly over the image. The paths are written
// in world coordinates. Each top-level path of the nested set, with all its descendants, becomes
// one <path> element with the even-odd fill rule, so that holes and islands render right.

#include "geometry/shapes/primitives.h"
#include "stdutils/color.h"
#include "stdutils/log_fn.h"
#include "stdutils/nested_set.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace SaveSVG {

using Paths = stdutils::NestedSet<shapes::CubicBezierPath<shapes::Vect2d<double>>>;

/// A save request: the image it belongs to, its title, its colours and the file layout.
struct Input
{
    std::uint64_t reserved_word_0 = 0;  ///< left zero by the save window; not used
    std::uint64_t reserved_word_1 = 0;  ///< left zero by the save window; not used
    double width = 0.0;                 ///< source image width, pixels
    double height = 0.0;                ///< source image height, pixels
    double origin_x = 0.0;              ///< pixel coordinates of the world origin
    double origin_y = 0.0;
    double scale = 1.0;                 ///< world units per pixel
    std::uint64_t reserved_word_2 = 0;  ///< left zero by the save window; not used
    std::string reserved_text;          ///< left empty by the save window; not used
    std::string title;                  ///< the <title> element; none when empty
    std::optional<stdutils::RGBAColor> background;  ///< a full-size rectangle; none: transparent
    std::optional<stdutils::RGBAColor> fill;        ///< none: fill="none"
    std::optional<stdutils::RGBAColor> stroke;      ///< none: stroke="none"
    float stroke_width = 1.0f;          ///< source image pixels
    int indentation = 2;                ///< spaces per nesting level, 0..4 (clamped)
    int fp_fixed_precision = 1;         ///< decimals of the path coordinates, 0..2 (clamped)
};

/// The persistent settings that shape the document.
struct FileSettings
{
    bool enable_extra_svg_metadata = false;       ///< write the <metadata> element below
    bool include_xml_declaration_header = false;  ///< start with <?xml ...?>
};

/// The content of the <metadata> element when the extra metadata is enabled: one line per
/// entry (the generator, the vectorization's parameter summaries). Written as escaped text.
struct Metadata
{
    std::vector<std::string> lines;
};

/// Writes the whole document to the stream.
void write_svg(std::ostream& out, const Input& input, const FileSettings& settings, const Paths& paths,
               const Metadata* metadata = nullptr);

/// The whole document as a string.
std::string to_svg_string(const Input& input, const FileSettings& settings, const Paths& paths,
                          const Metadata* metadata = nullptr);

/// Writes the document to a file atomically: into a temporary file beside the target, checked,
/// then renamed over the target. On failure nothing is left behind (the target keeps its old
/// content), the reason is logged at ERROR and false is returned. Never throws.
bool save_svg_file(const std::filesystem::path& file, const Input& input, const FileSettings& settings,
                   const Paths& paths, const Metadata* metadata, const stdutils::io::LogFn& log);

/// Writes text to a file atomically, as save_svg_file does.
bool write_file_atomically(const std::filesystem::path& file, std::string_view content,
                           const stdutils::io::LogFn& log);

namespace detail {

/// A number in fixed notation with at most `decimals` decimals (0..6), without trailing zeros
/// or a trailing dot, and never "-0". Non-finite values are written as 0.
void append_fixed(std::string& out, double value, int decimals);
std::string format_fixed(double value, int decimals);

/// Text made safe for XML character data and attribute values: the five markup characters are
/// escaped; control characters, non-characters and invalid UTF-8 sequences are removed.
std::string xml_escape(std::string_view text);

}  // namespace detail
}  // namespace SaveSVG
