/*
 * Turns the command line into Options, or into the text and exit code to print instead.
 * parse_command_line builds the cxxopts parser from make_parser, answers --help and --version
 * before any value is checked, and otherwise hands the result to options_from. options_from reads
 * every value as text and checks it with parse_color, parse_palette and parse_number, throwing
 * UsageError on the first bad one; parse_command_line catches that and any parser exception,
 * formats one message and sets exit code 2. output_path_for is shared with the tracing loop, so
 * the collision check here sees exactly the names that will be written.
 */
#include "tools/trace/options.h"

#include "identity/identity.h"
#include "stdutils/platform.h"

#include <cxxopts.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <set>
#include <sstream>

namespace trace {

namespace {

constexpr const char* program = "pelmora-trace";
constexpr const char* description =
    "Traces the region of one colour of each image into cubic Bezier paths and writes\n"
    "them as SVG; with --colors or --palette, every colour of the image at once, the\n"
    "neighbours sharing their boundary curves. The INPUT \"-\" is the standard input.";

// The exception for a bad command line; only options_from and the parse helpers it calls throw it,
// and parse_command_line turns its message into the usage error text.
struct UsageError
{
    std::string message;
};

/// "RRGGBB" or "#RRGGBB", exactly six hexadecimal digits.
stdutils::RGBAColor parse_color(const std::string& option, const std::string& text)
{
    // A single leading '#' is dropped, so "#1F3A93" and "1F3A93" give the same colour, while
    // "##1F3A93" fails the length check.
    const std::string_view hex = (!text.empty() && text[0] == '#') ? std::string_view(text).substr(1) : std::string_view(text);
    const bool ok = hex.size() == 6 && std::all_of(hex.begin(), hex.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
    if (!ok) { throw UsageError{"--" + option + ": expected a colour RRGGBB, got \"" + text + "\""}; }
    return stdutils::RGBAColor(hex);
}

/// "RRGGBB,RRGGBB,...": 1 to 256 distinct colours; a bad entry is named in the message.
std::vector<stdutils::RGBAColor> parse_palette(const std::string& text)
{
    std::vector<stdutils::RGBAColor> palette;
    std::size_t begin = 0;
    // Entries are numbered from 1 for the messages; an empty text, a trailing comma or ",," yields
    // an empty item that fails the hex check, so the loop never returns an empty palette.
    for (int entry = 1;; entry++) {
        const std::size_t comma = text.find(',', begin);
        const std::string item = text.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin);
        const std::string_view hex = (!item.empty() && item[0] == '#') ? std::string_view(item).substr(1) : std::string_view(item);
        const bool ok = hex.size() == 6 && std::all_of(hex.begin(), hex.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
        if (!ok) { throw UsageError{"--palette: entry " + std::to_string(entry) + " \"" + item + "\" is not a colour RRGGBB"}; }
        const stdutils::RGBAColor color(hex);
        const auto same = std::find(palette.begin(), palette.end(), color);
        if (same != palette.end()) {
            throw UsageError{"--palette: entry " + std::to_string(entry) + " \"" + item + "\" repeats entry "
                             + std::to_string(same - palette.begin() + 1)};
        }
        palette.push_back(color);
        // Checked after the push, so the 257th distinct entry is the one that throws; a repeat is
        // caught first by the duplicate search above.
        if (palette.size() > 256) { throw UsageError{"--palette: more than 256 colours"}; }
        // The last item is the one with no comma after it; otherwise scanning resumes just past
        // the comma.
        if (comma == std::string::npos) { break; }
        begin = comma + 1;
    }
    return palette;
}

// "none" is the only word accepted besides a colour, and it turns the SVG option off.
std::optional<stdutils::RGBAColor> parse_color_or_none(const std::string& option, const std::string& text)
{
    if (text == "none") { return std::nullopt; }
    return parse_color(option, text);
}

// Parses the whole text as one T within [min, max], both ends included; for example "0.5" is
// accepted for --tolerance, while "0.5x", " 0.5", "+1" and "1.5" are rejected.
template <typename T>
T parse_number(const std::string& option, const std::string& text, T min, T max)
{
    T value{};
    const char* end = text.data() + text.size();
    const auto res = std::from_chars(text.data(), end, value);
    // res.ptr != end rejects trailing characters, and the negated range test also rejects NaN
    // ("nan" parses as a float but compares false against both bounds); for unsigned T a minus
    // sign fails from_chars itself.
    if (text.empty() || res.ec != std::errc() || res.ptr != end || !(value >= min && value <= max)) {
        std::ostringstream msg;
        // The bounds go through a stream so that floats print as "0..1" rather than with the
        // trailing zeros of std::to_string.
        msg << "--" << option << ": expected a number in " << min << ".." << max << ", got \"" << text << "\"";
        throw UsageError{msg.str()};
    }
    return value;
}

/// The end of --help (and of the man page made from it): examples and the exit codes.
constexpr const char* help_epilogue = R"(
Thin lines:
  Strokes under 2 pixels wide vanish at native size (the smoothing before
  the boundary is sampled lifts them above the region's level): trace small
  text and thin lines with --upscale on.

Colours:
  With --colors N (or --palette), every colour of the image is traced into
  one SVG: one <path> per colour in a group "colour-RRGGBB", larger colours
  first. Each boundary between two colours is fitted once and used by both,
  so neighbours share their curves exactly. Pixels with alpha below one half
  stay empty. Stacked layering extends each colour under the colours above
  it (no seam can show the background); cutout keeps each colour to its own
  area, abutting its neighbours.

Examples:
  Trace the black region of logo.png into logo.svg beside it:
    $ pelmora-trace logo.png
  Trace every colour of an icon, at most 8 of them, shapes abutting:
    $ pelmora-trace --colors 8 --layering cutout icon.png
  Trace the dark blue regions of the scans into svg/, two at a time:
    $ pelmora-trace --color 1F3A93 -j 2 --out-dir svg scans/*
  Trace an image read from the standard input into the standard output:
    $ curl -s "$URL" | pelmora-trace - -o - | gzip > logo.svgz

Exit status:
  0   every input was traced (an empty region writes an empty SVG and a notice)
  1   an input failed: it could not be read or traced, or its SVG could not
      be written; one line on the standard error names it and the reason
  2   bad usage: an unknown option, a bad value, no input
)";

/// The help in the layout of the usual Unix tools (and of help2man, which makes the man page
/// from it): "Usage: ..." on the first line, the description, the option groups with their
/// headings at the left margin, then the examples and the exit codes.
std::string help_text(const cxxopts::Options& parser)
{
    // The group names must match those given to add_options in make_parser; the list sets the
    // order in which the groups appear.
    const std::string generated = parser.help({"Output files", "Region", "Colours", "SVG", "Run"});
    // The generated text starts with the description and its own usage block, up to the first
    // blank line; the groups follow, each under a heading " NAME options:".
    std::istringstream groups(generated.substr(std::min(generated.size(), generated.find("\n\n") + 2)));
    // This replaces the usage block the parser wrote, which was cut off with the text before the
    // first blank line.
    std::string out = std::string("Usage: ") + program + " [options] INPUT...\n" + description + "\n\n";
    for (std::string line; std::getline(groups, line);) {
        // A group heading has exactly one leading space, while option lines start with two, so
        // line[1] != ' ' keeps option lines as they are; " Region options:" becomes "Region
        // options:".
        const bool heading = line.size() > 1 && line[0] == ' ' && line[1] != ' ' && line.ends_with(" options:");
        out += heading ? line.substr(1) : line;
        out += '\n';
    }
    return out + help_epilogue;
}

// The first line gives the program, display name and version; the platform details follow on
// separate lines.
std::string version_text()
{
    std::ostringstream out;
    out << program << " (" << app::get_display_name() << ") " << project::get_version_string() << " ("
        << project::get_version_combined() << ")\n";
    namespace info = stdutils::platform::info;
    stdutils::platform::stream_out_info(out, info::os | info::arch | info::compiler | info::compilation_date,
                                        stdutils::platform::InfoStyle::MultiLine);
    return out.str();
}

cxxopts::Options make_parser()
{
    cxxopts::Options parser(program, description);
    parser.custom_help("[options]");
    parser.positional_help("INPUT...");
    // Values are taken as text and checked here, so that every bad value is a usage error with
    // a clear message.
    const auto text = [] { return cxxopts::value<std::string>(); };
    parser.add_options("Output files")
        ("o,output", "Output file for a single input; \"-\" for the standard output (required for the input \"-\")", text(), "FILE")
        ("out-dir", "Write STEM.svg for each input into DIR (default: beside the input)", text(), "DIR");
    parser.add_options("Region")
        ("color", "Segmentation colour", text()->default_value("000000"), "RRGGBB")
        ("tolerance", "Colour tolerance, 0..1", text()->default_value("0.5"), "T")
        ("invert", "Trace everything but the colour")
        ("grayscale", "Segment the grayscale image (always on for grayscale images)")
        ("upscale", "Trace the 2x upscaled image: auto (larger side below 1024), on, off", text()->default_value("auto"), "MODE")
        ("precision", "Curve precision, 1..100", text()->default_value("50"), "P")
        ("corners", "Allow sharp corners and straight segments")
        ("simplify", "Merge neighbouring curve segments more loosely: fewer segments, a looser fit")
        ("silhouette", "Keep only the outermost curves")
        ("background", "Colour under transparent pixels", text()->default_value("FFFFFF"), "RRGGBB");
    parser.add_options("Colours")
        ("colors", "Trace every colour: at most N colours, 2..256", text(), "N")
        ("palette", "Trace every colour with these colours", text(), "RRGGBB,...")
        ("speckle", "Areas below this many pixels (as traced) join a neighbour", text()->default_value("16"), "PX")
        ("min-width", "Areas thinner than this on average (as traced) join a neighbour; 0: none", text()->default_value("2"), "PX")
        ("layering", "stacked (each colour under those above it) or cutout", text()->default_value("stacked"), "MODE")
        ("quantizer", "Palette maker: liq (libimagequant) or kmeans (k-means in Oklab)", text()->default_value("liq"), "Q");
    parser.add_options("SVG")
        ("fill", "Fill colour, or none (default: the segmentation colour)", text(), "RRGGBB|none")
        ("stroke", "Stroke colour, or none", text()->default_value("none"), "RRGGBB|none")
        ("stroke-width", "Stroke width in source pixels", text()->default_value("1"), "W")
        ("svg-background", "Background rectangle colour, or none", text()->default_value("none"), "RRGGBB|none")
        ("indent", "Indentation, 0..4 spaces", text()->default_value("2"), "N")
        ("fp-precision", "Decimals of the coordinates, 0..2", text()->default_value("1"), "N")
        ("title", "Document title", text(), "TEXT")
        ("xml-declaration", "Start the file with an XML declaration")
        ("metadata", "Add the vectorization parameters as metadata");
    parser.add_options("Run")
        ("stats", "One JSON line of statistics and stage times per input on the standard error")
        ("v,verbose", "Log lines on the standard error (-v: warnings and INFO, -vv: also TRACE)")
        ("j,jobs", "Inputs traced in parallel", text()->default_value("1"), "N")
        ("h,help", "Print this help and exit")
        ("version", "Print the version and exit")
        ("inputs", "Input images", cxxopts::value<std::vector<std::string>>());
    // Every argument that is not an option is appended to "inputs", so INPUT... may be given in
    // any position among the options.
    parser.parse_positional({"inputs"});
    return parser;
}

// Each value is checked in the order below, so a bad value is reported before the cross-option
// checks and before "no input image".
Options options_from(const cxxopts::ParseResult& r)
{
    Options o;
    // Usable only for options with a default or options already checked with r.count; any other
    // name is left to the parser's own exception.
    const auto str = [&r](const char* name) { return r[name].as<std::string>(); };
    if (r.count("inputs")) { o.inputs = r["inputs"].as<std::vector<std::string>>(); }
    if (r.count("output")) { o.output = str("output"); }
    if (r.count("out-dir")) { o.out_dir = str("out-dir"); }

    o.color = parse_color("color", str("color"));
    o.tolerance = parse_number<float>("tolerance", str("tolerance"), 0.f, 1.f);
    o.invert = r.count("invert") > 0;
    o.grayscale = r.count("grayscale") > 0;
    const std::string upscale = str("upscale");
    if (upscale == "auto") { o.upscale = Upscale::Auto; }
    else if (upscale == "on") { o.upscale = Upscale::On; }
    else if (upscale == "off") { o.upscale = Upscale::Off; }
    else { throw UsageError{"--upscale: expected auto, on or off, got \"" + upscale + "\""}; }
    o.precision = parse_number<int>("precision", str("precision"), 1, 100);
    o.corners = r.count("corners") > 0;
    o.simplify = r.count("simplify") > 0;
    o.silhouette = r.count("silhouette") > 0;
    o.background = parse_color("background", str("background"));

    // With no --fill, the fill follows the segmentation colour, so "--color 1F3A93" alone fills
    // with 1F3A93.
    o.fill = r.count("fill") ? parse_color_or_none("fill", str("fill")) : std::optional(o.color);
    o.stroke = parse_color_or_none("stroke", str("stroke"));
    o.stroke_width = parse_number<float>("stroke-width", str("stroke-width"), 0.f, 1000.f);
    o.svg_background = parse_color_or_none("svg-background", str("svg-background"));
    o.indent = parse_number<int>("indent", str("indent"), 0, 4);
    o.fp_precision = parse_number<int>("fp-precision", str("fp-precision"), 0, 2);
    if (r.count("title")) { o.title = str("title"); }
    o.xml_declaration = r.count("xml-declaration") > 0;
    o.metadata = r.count("metadata") > 0;

    if (r.count("colors")) { o.colors = parse_number<int>("colors", str("colors"), 2, 256); }
    if (r.count("palette")) { o.palette = parse_palette(str("palette")); }
    // Speckle, min-width, layering and quantizer are always parsed through their defaults, so a
    // bad explicit value is reported even where the mode check below would also reject it.
    o.speckle = parse_number<int>("speckle", str("speckle"), 0, 1000000);
    o.min_width = parse_number<float>("min-width", str("min-width"), 0.f, 100.f);
    const std::string layering = str("layering");
    if (layering == "cutout") { o.cutout = true; }
    else if (layering != "stacked") { throw UsageError{"--layering: expected stacked or cutout, got \"" + layering + "\""}; }
    const std::string quantizer = str("quantizer");
    if (quantizer == "kmeans") { o.kmeans = true; }
    else if (quantizer != "liq") { throw UsageError{"--quantizer: expected liq or kmeans, got \"" + quantizer + "\""}; }
    // The mode checks below rely on r.count counting only options written on the command line; a
    // default value never triggers them.
    if (r.count("colors") && r.count("palette")) { throw UsageError{"--colors and --palette exclude each other"}; }
    // In colour mode, giving even the default value explicitly (for example "--color 000000") is
    // an error, because the check tests the option's presence, not its value.
    if (o.color_mode()) {
        // The options of a single colour's region have no meaning when every colour is traced.
        for (const char* single : {"color", "tolerance", "invert", "grayscale", "fill", "silhouette"}) {
            // The message names whichever of --colors and --palette was given; both together were
            // already rejected above.
            if (r.count(single)) {
                throw UsageError{std::string(r.count("colors") ? "--colors" : "--palette") + " traces every colour: --" + single + " does not apply"};
            }
        }
    } else {
        for (const char* colour_only : {"speckle", "min-width", "layering", "quantizer"}) {
            if (r.count(colour_only)) { throw UsageError{std::string("--") + colour_only + " needs --colors or --palette"}; }
        }
    }

    o.stats = r.count("stats") > 0;
    // Repeats add up, so "-v -v" and "-vv" both count 2, and a third v is capped at 2.
    o.verbosity = static_cast<int>(std::min<std::size_t>(r.count("verbose"), 2));
    o.jobs = parse_number<unsigned>("jobs", str("jobs"), 1u, 256u);

    // An empty input list is reported here, after the option values, so "pelmora-trace --tolerance
    // 2" names the tolerance first.
    if (o.inputs.empty()) { throw UsageError{"no input image"}; }
    if (!o.output.empty() && !o.out_dir.empty()) { throw UsageError{"-o/--output and --out-dir exclude each other"}; }
    if (!o.output.empty() && o.inputs.size() > 1) { throw UsageError{"-o/--output takes a single input"}; }
    // The standard input has no name to derive the output name from.
    if (o.output.empty() && std::find(o.inputs.begin(), o.inputs.end(), "-") != o.inputs.end()) {
        throw UsageError{"the input \"-\" (the standard input) needs -o FILE, or -o - for the standard output"};
    }
    // Two inputs must not write the same file (same stem in the output folder).
    std::set<std::filesystem::path> outputs;
    // Two inputs such as "scans/a.png" and "scans/a.jpg" both map to "scans/a.svg"; with --out-dir
    // svg, "p/a.png" and "q/a.png" both map to "svg/a.svg".
    for (const auto& input : o.inputs) {
        // lexically_normal makes "./a.png" (giving "./a.svg") and "a.png" (giving "a.svg") compare
        // as the same output.
        const auto out = output_path_for(input, o).lexically_normal();
        if (!outputs.insert(out).second) {
            throw UsageError{"two inputs would write the same file " + out.string() + " (same name without extension)"};
        }
    }
    return o;
}

}  // namespace

// On success, or after --help or --version, options and err_text are left as they are; --help wins
// over --version and over every other check, so it works even with no input.
ParseOutcome parse_command_line(int argc, const char* const* argv)
{
    ParseOutcome outcome;
    cxxopts::Options parser = make_parser();
    try {
        const cxxopts::ParseResult result = parser.parse(argc, argv);
        // Help and version are answered before options_from, so their output never depends on the
        // other values being valid.
        if (result.count("help")) {
            outcome.out_text = help_text(parser);
            return outcome;
        }
        if (result.count("version")) {
            outcome.out_text = version_text();
            return outcome;
        }
        outcome.options = options_from(result);
        return outcome;
    } catch (const UsageError& e) {
        outcome.err_text = std::string(program) + ": " + e.message + "\nTry '" + program + " --help'.\n";
    } catch (const std::exception& e) {
        // Parser errors such as an unknown option or a missing value come here and get the same
        // "Try --help" line as UsageError.
        outcome.err_text = std::string(program) + ": " + e.what() + "\nTry '" + program + " --help'.\n";
    }
    // Reached only through one of the two catch blocks; each success path above has already
    // returned.
    outcome.exit_code = 2;
    return outcome;
}

// Called before any tracing (for the collision check) and again by the caller for each input, so
// both calls must agree on the name.
std::filesystem::path output_path_for(const std::string& input, const Options& options)
{
    // -o is taken as written, "-" included; the caller checks for "-" before calling this and
    // writes to the standard output instead.
    if (!options.output.empty()) { return options.output; }
    const std::filesystem::path in(input);
    // stem drops only the last extension: "logo.png" gives "logo.svg", and "a.tar.gz" gives
    // "a.tar.svg".
    std::filesystem::path name = in.stem();
    name += ".svg";
    if (!options.out_dir.empty()) { return std::filesystem::path(options.out_dir) / name; }
    return in.parent_path() / name;
}

}  // namespace trace
