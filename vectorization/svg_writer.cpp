/*
 * Builds standalone SVG documents as strings from nested cubic Bézier paths or from colour layers,
 * then writes them to streams or files. Numbers go through append_fixed and text through
 * xml_escape. A Writer collects the output and handles indentation and colour attributes.
 * write_document_start writes the shared header, title, metadata and background. to_svg_string
 * then puts each root path and its descendants into one <path> inside a single <g>, while
 * to_color_svg_string writes one <g> per non-empty layer. save_svg_file builds the whole document
 * before any file is touched. make_request, generator_line and make_metadata assemble the inputs
 * from the image coordinates, style and vectorization.
 */
#include "vectorization/svg_writer.h"

#include "identity/identity.h"
#include "stdutils/io.h"
#include "vectorization/vectorization.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <system_error>

namespace SaveSVG {

// ---------------------------------------------------------------------------------------------
// Numbers and text
// ---------------------------------------------------------------------------------------------

namespace detail {

void append_fixed(std::string& out, double value, int decimals)
{
    // Precision is held to 0..6, and NaN or infinities become 0, so neither "nan" nor "inf" can
    // reach an attribute.
    decimals = std::clamp(decimals, 0, 6);
    if (!std::isfinite(value)) { value = 0.0; }
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::fixed, decimals);
    if (res.ec != std::errc()) {
        // Only magnitudes far beyond any image size get here; write them in the shortest form.
        const auto res2 = std::to_chars(buf, buf + sizeof(buf), value);
        out.append(buf, res2.ptr);
        return;
    }
    const char* end = res.ptr;
    // Trailing zeros are trimmed only when there are decimals: 2.5 at 6 decimals gives "2.500000",
    // then "2.5"; 3.0 gives "3". At 0 decimals "100" keeps its zeros. -0.0000001 at 6 decimals
    // gives "-0.000000", trimmed to "-0", then written "0" below.
    if (decimals > 0) {
        while (end[-1] == '0') { --end; }
        if (end[-1] == '.') { --end; }
    }
    const char* begin = buf;
    // A value that rounds to zero is written "0", whatever its sign.
    if (*begin == '-' && end - begin == 2 && begin[1] == '0') { ++begin; }
    out.append(begin, end);
}

std::string format_fixed(double value, int decimals)
{
    std::string s;
    append_fixed(s, value, decimals);
    return s;
}

namespace {

/// Decodes one UTF-8 sequence at text[i]; returns its length and the code point, or length 0
/// for an invalid sequence (bad lead byte, bad continuation, overlong form, surrogate, > U+10FFFF).
std::size_t decode_utf8(std::string_view text, std::size_t i, char32_t& cp)
{
    // Unchecked indexing: the caller guarantees i < size, and the continuation bytes are read only
    // after the length check below.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b0 = byte(i);
    std::size_t len = 0;
    char32_t min_cp = 0;
    if (b0 < 0x80) { cp = b0; return 1; }
    // The lead byte's high bits give the length (110xxxxx two bytes, 1110xxxx three, 11110xxx
    // four). min_cp is the smallest code point that length may encode, so overlong forms are
    // caught later; for example C0 80 decodes to 0, which is below 0x80 and is rejected.
    if ((b0 & 0xE0) == 0xC0) { len = 2; cp = b0 & 0x1F; min_cp = 0x80; }
    else if ((b0 & 0xF0) == 0xE0) { len = 3; cp = b0 & 0x0F; min_cp = 0x800; }
    else if ((b0 & 0xF8) == 0xF0) { len = 4; cp = b0 & 0x07; min_cp = 0x10000; }
    else { return 0; }
    // A sequence cut off by the end of the text is invalid rather than read past the end.
    if (i + len > text.size()) { return 0; }
    for (std::size_t k = 1; k < len; k++) {
        const unsigned char b = byte(i + k);
        if ((b & 0xC0) != 0x80) { return 0; }
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min_cp || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) { return 0; }
    return len;
}

/// Characters that XML 1.0 does not allow, or discourages, in a document: the C0 and C1 control
/// characters (tab, line feed and carriage return included: a title is one line) and the
/// non-characters U+FDD0..U+FDEF and U+xFFFE/U+xFFFF.
bool is_removed_code_point(char32_t cp)
{
    // DEL (0x7F) is removed along with the C0 and C1 ranges.
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) { return true; }
    if (cp >= 0xFDD0 && cp <= 0xFDEF) { return true; }
    // Masking with 0xFFFE matches the last two code points of every plane: U+FFFE, U+FFFF,
    // U+1FFFE, and so on up to U+10FFFF.
    return (cp & 0xFFFE) == 0xFFFE;
}

}  // namespace

std::string xml_escape(std::string_view text)
{
    std::string out;
    // The output is at least about the input size; escapes can make it longer and removed
    // characters shorter.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t cp = 0;
        const std::size_t len = decode_utf8(text, i, cp);
        // A stray continuation byte such as a lone 0x80 decodes to length 0; it is skipped and
        // decoding is tried again on the following byte.
        if (len == 0) {
            i++;  // drop one byte of an invalid sequence and resynchronise on the next
            continue;
        }
        // Removed code points are dropped without a replacement character.
        if (!is_removed_code_point(cp)) {
            switch (cp) {
                case U'&': out += "&amp;"; break;
                case U'<': out += "&lt;"; break;
                case U'>': out += "&gt;"; break;
                case U'"': out += "&quot;"; break;
                case U'\'': out += "&apos;"; break;
                // Other valid characters are copied as their original bytes, so the output stays
                // valid UTF-8.
                default: out.append(text.substr(i, len)); break;
            }
        }
        i += len;
    }
    return out;
}

}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Document
// ---------------------------------------------------------------------------------------------

namespace {

using detail::append_fixed;

// The document geometry uses up to 6 decimals, while path coordinates use the caller's 0..2.
constexpr int geometry_decimals = 6;  // width, height, viewBox, rectangle, stroke width

struct Writer
{
    std::string out;
    int indentation = 2;

    // Writes level × indentation spaces, so an indentation of 0 gives a flat document.
    void indent(int level) { out.append(static_cast<std::size_t>(level * indentation), ' '); }
    void number(double v, int decimals = geometry_decimals) { append_fixed(out, v, decimals); }

    /// ` name="#rrggbb"`, plus ` name-opacity="a"` when the colour is not opaque.
    void color_attribute(std::string_view name, const std::optional<stdutils::RGBAColor>& color)
    {
        out += ' ';
        out += name;
        // An absent colour is written as the explicit value "none", so nothing is inherited or
        // defaulted.
        if (!color) {
            out += "=\"none\"";
            return;
        }
        out += "=\"";
        out += color->code(false);
        out += '"';
        // Opacity is written only for translucent colours: a = 128 gives 128/255 = 0.50196, which
        // is "0.5020" at 4 decimals and then "0.502".
        if (color->a < 255) {
            out += ' ';
            out += name;
            out += "-opacity=\"";
            append_fixed(out, color->a / 255.0, 4);
            out += '"';
        }
    }
};

/// World box of the image: pixel edges -0.5 .. size - 0.5 through origin and scale, each
/// interval ordered from smaller to larger.
struct WorldBox
{
    double x = 0.0, y = 0.0, w = 0.0, h = 0.0;
};

WorldBox world_box(const Input& in)
{
    // Example: width 10, origin 0, scale 1 gives x0 = -0.5 and x1 = 9.5, so the box starts at -0.5
    // with width 10. A negative scale swaps the ends, and min and abs keep the width positive.
    const double x0 = (-0.5 - in.origin_x) * in.scale;
    const double x1 = (in.width - 0.5 - in.origin_x) * in.scale;
    const double y0 = (-0.5 - in.origin_y) * in.scale;
    const double y1 = (in.height - 0.5 - in.origin_y) * in.scale;
    return {std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0)};
}

/// Appends one subpath: "M x,y C x,y x,y x,y ..." and "Z" when closed. A path without a whole
/// segment writes nothing; returns whether something was written.
bool append_subpath(std::string& d, const shapes::CubicBezierPath<shapes::Vect2d<double>>& path, int decimals)
{
    const auto& cps = path.control_points;
    // A closed path with n control points has n/3 segments, the last one wrapping back to point 0.
    // An open path has (n - 1)/3. For example, 4 open points make 1 segment and 6 closed points
    // make 2.
    const std::size_t nb_segments = path.closed ? cps.size() / 3 : (cps.empty() ? 0 : (cps.size() - 1) / 3);
    if (nb_segments == 0) { return false; }
    const auto point = [&](std::size_t idx) {
        // In a closed path the final endpoint index 3 × nb_segments equals the size and wraps to
        // point 0.
        const auto& p = cps[idx < cps.size() ? idx : idx - cps.size()];
        append_fixed(d, p.x, decimals);
        d += ',';
        append_fixed(d, p.y, decimals);
    };
    // Subpaths of the same <path> are separated by one space.
    if (!d.empty()) { d += ' '; }
    d += 'M';
    point(0);
    d += 'C';
    for (std::size_t k = 0; k < nb_segments; k++) {
        for (std::size_t j = 1; j <= 3; j++) {
            // All segments share one C command, using SVG's implicit repetition, for example
            // "M0,0C1,1 2,2 3,3 4,4 5,5 6,6".
            if (k != 0 || j != 1) { d += ' '; }
            point(3 * k + j);
        }
    }
    if (path.closed) { d += 'Z'; }
    return true;
}

/// The start of the document: the declaration, the <svg> element, the title, the metadata and
/// the background rectangle.
void write_document_start(Writer& w, const Input& input, const FileSettings& settings, const Metadata* metadata)
{
    const WorldBox box = world_box(input);
    std::string& out = w.out;

    if (settings.include_xml_declaration_header) {
        out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n";
    }
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"";
    // Width and height are in pixels and the viewBox is in world units, so a viewer scales the
    // world box to the image's pixel size.
    w.number(input.width);
    out += "\" height=\"";
    w.number(input.height);
    out += "\" viewBox=\"";
    w.number(box.x);
    out += ' ';
    w.number(box.y);
    out += ' ';
    w.number(box.w);
    out += ' ';
    w.number(box.h);
    out += "\">\n";

    // The title is escaped first; a title that escaping empties entirely writes no <title>.
    const std::string title = detail::xml_escape(input.title);
    if (!title.empty()) {
        w.indent(1);
        out += "<title>" + title + "</title>\n";
    }
    // Metadata needs the setting, a non-null pointer and at least one line; each line is escaped
    // text on its own line.
    if (settings.enable_extra_svg_metadata && metadata && !metadata->lines.empty()) {
        w.indent(1);
        out += "<metadata>\n";
        for (const auto& line : metadata->lines) {
            w.indent(2);
            out += detail::xml_escape(line);
            out += '\n';
        }
        w.indent(1);
        out += "</metadata>\n";
    }
    // The background rectangle covers exactly the viewBox.
    if (input.background) {
        w.indent(1);
        out += "<rect x=\"";
        w.number(box.x);
        out += "\" y=\"";
        w.number(box.y);
        out += "\" width=\"";
        w.number(box.w);
        out += "\" height=\"";
        w.number(box.h);
        out += '"';
        w.color_attribute("fill", input.background);
        out += "/>\n";
    }
}

/// ` stroke="..."` and, with a stroke, its width in world units.
void write_stroke(Writer& w, const Input& input)
{
    w.color_attribute("stroke", input.stroke);
    if (input.stroke) {
        // A NaN width becomes 1 and a negative width becomes 0. Pixels are converted to world
        // units by |scale|; for example, 1.5 with scale -2 gives 3.
        const float sw = std::isnan(input.stroke_width) ? 1.0f : std::max(0.0f, input.stroke_width);
        w.out += " stroke-width=\"";
        w.number(static_cast<double>(sw) * std::abs(input.scale));
        w.out += '"';
    }
}

}  // namespace

std::string to_svg_string(const Input& input, const FileSettings& settings, const Paths& paths, const Metadata* metadata)
{
    Writer w;
    // The indentation is clamped to 0..4 and the path decimals to 0..2, separately from
    // geometry_decimals.
    w.indentation = std::clamp(input.indentation, 0, 4);
    const int decimals = std::clamp(input.fp_fixed_precision, 0, 2);
    std::string& out = w.out;
    write_document_start(w, input, settings, metadata);

    // One <path> per top-level curve, its descendants as further subpaths.
    std::string group_body;
    std::string d;
    // Each root adds the elements from its own index up to ends[root] to one d string.
    paths.for_each_root([&](std::size_t root) {
        d.clear();
        for (std::size_t i = root; i < paths.ends[root]; i++) { append_subpath(d, paths.elements[i], decimals); }
        // A root whose subpaths all lack a whole segment produces no element.
        if (d.empty()) { return; }
        // The paths are collected apart, at nesting level 2, because the opening <g> is written
        // only if at least one path exists.
        group_body.append(static_cast<std::size_t>(2 * w.indentation), ' ');
        group_body += "<path fill-rule=\"evenodd\" d=\"";
        group_body += d;
        group_body += "\"/>\n";
    });
    // Fill and stroke are set once on the group and inherited by its paths; with no paths there is
    // no group.
    if (!group_body.empty()) {
        w.indent(1);
        out += "<g";
        w.color_attribute("fill", input.fill);
        write_stroke(w, input);
        out += ">\n";
        out += group_body;
        w.indent(1);
        out += "</g>\n";
    }
    out += "</svg>\n";
    return std::move(w.out);
}

std::string to_color_svg_string(const Input& input, const FileSettings& settings, const std::vector<ColorLayer>& layers, const Metadata* metadata,
                                bool fill_layers)
{
    Writer w;
    w.indentation = std::clamp(input.indentation, 0, 4);
    const int decimals = std::clamp(input.fp_fixed_precision, 0, 2);
    std::string& out = w.out;
    write_document_start(w, input, settings, metadata);
    std::string d;
    for (const ColorLayer& layer : layers) {
        d.clear();
        for (const auto& path : layer.paths) { append_subpath(d, path, decimals); }
        if (d.empty()) { continue; }
        // The id is the colour code without its first character, in upper case; for example
        // "#ff8000" gives "colour-FF8000".
        std::string id = layer.color.code(false).substr(1);
        std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        w.indent(1);
        out += "<g id=\"colour-" + id + "\"";
        // Unlike to_svg_string, a missing stroke writes no stroke attribute at all.
        if (input.stroke) { write_stroke(w, input); }
        out += ">\n";
        w.indent(2);
        out += "<path";
        // The layer fill is rebuilt from r, g and b only. Without fill_layers the paths get
        // fill="none", leaving only any stroke visible.
        if (fill_layers) { w.color_attribute("fill", stdutils::RGBAColor(layer.color.r, layer.color.g, layer.color.b)); }
        else { w.color_attribute("fill", std::nullopt); }
        out += " fill-rule=\"evenodd\" d=\"";
        out += d;
        out += "\"/>\n";
        w.indent(1);
        out += "</g>\n";
    }
    out += "</svg>\n";
    return std::move(w.out);
}

void write_svg(std::ostream& out, const Input& input, const FileSettings& settings, const Paths& paths, const Metadata* metadata)
{
    // The whole document is built before anything is streamed.
    out << to_svg_string(input, settings, paths, metadata);
}

// ---------------------------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------------------------

bool write_file_atomically(const std::filesystem::path& file, std::string_view content, const stdutils::io::LogFn& log)
{
    // Writes the raw bytes with no formatting or conversion.
    const auto writer = [](std::ostream& out, std::string_view text) {
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    };
    return stdutils::io::details::save_file_atomically<std::string_view>(file, true, writer, content, log);
}

bool save_svg_file(const std::filesystem::path& file, const Input& input, const FileSettings& settings, const Paths& paths,
                   const Metadata* metadata, const stdutils::io::LogFn& log)
{
    std::string doc;
    // Building may throw, for example on allocation failure; the exception is logged at EXCPT and
    // false is returned before any file is opened.
    try {
        doc = to_svg_string(input, settings, paths, metadata);
    } catch (const std::exception& e) {
        stdutils::io::log_if(log, stdutils::io::Severity::EXCPT, std::string("Exception while building the SVG document: ") + e.what());
        return false;
    }
    return write_file_atomically(file, doc, log);
}

// ---------------------------------------------------------------------------------------------
// Requests and metadata
// ---------------------------------------------------------------------------------------------

Input make_request(const shapes::ImageCoordinates<double, unsigned int>& source_coordinates, const Style& style)
{
    Input in;
    // Only the geometry, title, colours and layout are copied; the reserved fields stay at their
    // defaults.
    in.width = source_coordinates.size.x;
    in.height = source_coordinates.size.y;
    in.origin_x = source_coordinates.origin.x;
    in.origin_y = source_coordinates.origin.y;
    in.scale = source_coordinates.scale;
    in.title = style.title;
    in.background = style.background;
    in.fill = style.fill;
    in.stroke = style.stroke;
    in.stroke_width = style.stroke_width;
    in.indentation = style.indentation;
    in.fp_fixed_precision = style.fp_fixed_precision;
    return in;
}

std::string generator_line(std::string_view program)
{
    std::string line = "Generated by ";
    // Gives "Generated by <program> (<display name>) <version>", or "Generated by <display name>
    // <version>" when no program is given.
    if (!program.empty()) {
        line += program;
        line += " (";
        line += app::get_display_name();
        line += ")";
    } else {
        line += app::get_display_name();
    }
    line += " ";
    line += project::get_version_string();
    return line;
}

Metadata make_metadata(const Vectorization& v, CurvesSelection curves, std::string generator)
{
    Metadata metadata;
    // The lines in order are the generator, the image info, segmentation and fitting summaries,
    // and the info summary for the chosen curves.
    metadata.lines = {std::move(generator), v.parameters_summary(Vectorization::Params::ImageInfo),
                      v.parameters_summary(Vectorization::Params::Segmentation),
                      v.parameters_summary(Vectorization::Params::Fitting), v.info_summary(curves)};
    return metadata;
}

}  // namespace SaveSVG
