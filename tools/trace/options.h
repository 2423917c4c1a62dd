#pragma once
// The command line of pelmora-trace: its options, their checks and where each SVG goes.

#include "stdutils/color.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace trace {

enum class Upscale
{
    Auto,  ///< upscale when the larger side is below 1024 pixels, as the application does
    On,
    Off,
};

struct Options
{
    std::vector<std::string> inputs;
    std::string output;   ///< -o: one input only; "-" is the standard output
    std::string out_dir;  ///< --out-dir: STEM.svg per input

    // Region
    stdutils::RGBAColor color{0, 0, 0};           ///< segmentation colour
    float tolerance = 0.5f;                       ///< 0..1
    bool invert = false;
    bool grayscale = false;
    Upscale upscale = Upscale::Auto;
    int precision = 50;                           ///< 1..100, the precision slider
    bool corners = false;
    bool simplify = false;                        ///< loose merges of neighbouring segments
    bool silhouette = false;
    stdutils::RGBAColor background{255, 255, 255};  ///< under transparent pixels

    // Colour mode: every colour at once (with --colors or --palette)
    int colors = 0;                               ///< --colors N (2..256); 0 without
    std::vector<stdutils::RGBAColor> palette;     ///< --palette: the colours, as given
    int speckle = 16;                             ///< areas below this many pixels join a neighbour
    float min_width = 2.f;                        ///< areas thinner than this on average join a neighbour
    bool cutout = false;                          ///< --layering cutout (else stacked)
    bool kmeans = false;                          ///< --quantizer kmeans (else libimagequant)
    bool color_mode() const noexcept { return colors > 0 || !palette.empty(); }

    // Output
    std::optional<stdutils::RGBAColor> fill;      ///< none: fill="none"
    std::optional<stdutils::RGBAColor> stroke;
    float stroke_width = 1.f;                     ///< source pixels
    std::optional<stdutils::RGBAColor> svg_background;
    int indent = 2;                               ///< 0..4
    int fp_precision = 1;                         ///< 0..2
    std::string title;
    bool xml_declaration = false;
    bool metadata = false;

    // Run
    bool stats = false;
    int verbosity = 0;  ///< 0: warnings and worse; 1: INFO; 2: TRACE
    unsigned jobs = 1;
};

/// What parsing decided: run with the options, or exit at once with the code and the texts.
struct ParseOutcome
{
    std::optional<Options> options;
    int exit_code = 0;     ///< when there are no options: 0 for --help and --version, 2 for bad usage
    std::string out_text;  ///< for the standard output
    std::string err_text;  ///< for the standard error
};

ParseOutcome parse_command_line(int argc, const char* const* argv);

/// Where the SVG of `input` goes: the -o file, DIR/STEM.svg with --out-dir, else STEM.svg
/// beside the input (STEM: the file name without its extension).
std::filesystem::path output_path_for(const std::string& input, const Options& options);

}  // namespace trace
