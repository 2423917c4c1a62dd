/*
 * Traces one input file into an SVG string and a one-line JSON statistics record, in one of two
 * modes: trace_file drives a Vectorization on a single segmentation colour, and trace_color_file
 * drives a ColorTracing over every colour. Both run through traced, which opens the record with
 * the file name. On a returned failure or a caught exception, traced closes the record with the
 * error and the total time. On success, each mode closes the record itself with its counts and
 * per-stage timings. Both modes keep one order: set the pixel limit, load, configure, run the
 * stages to the end, check the state and the logged errors, then write the SVG.
 */
#include "tools/trace/trace.h"

#include "bitmap/io/file_format.h"
#include "tools/trace/input.h"
#include "vectorization/image_defaults.h"
#include "vectorization/svg_writer.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>

namespace trace {

namespace {

using Clock = std::chrono::steady_clock;

// The pixel limit is given to both pipelines before each load, so an oversized image fails at
// loading.
constexpr std::uint64_t max_pixels = std::uint64_t(1) << 27;  // 134 megapixels, e.g. 11585 x 11585

// Elapsed steady-clock time in milliseconds as a double, so stages shorter than a millisecond
// still show a value in the statistics.
double ms_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Counts cubic segments from the control points. An open path of n points has (n - 1) / 3
// segments, so 7 points give 2. A closed path has n / 3, so 6 points give 2. An open path with no
// points counts 0, which keeps the unsigned n - 1 from wrapping around.
std::size_t nb_segments(const Vectorization::BezierPaths& paths)
{
    std::size_t n = 0;
    for (const auto& p : paths.elements) { n += p.closed ? p.control_points.size() / 3 : (p.control_points.empty() ? 0 : (p.control_points.size() - 1) / 3); }
    return n;
}

/// The application's configuration of a newly opened file, with the command line's choices.
void configure(Vectorization& v, const Vectorization::ColorImageBundle& source, const Options& o)
{
    // On forces upscaling, Off skips it, and Auto leaves the choice to upscale_by_default on the
    // source size. The precision 1..100 goes through the same resolution-ratio helper that the
    // colour mode uses.
    vectorization::NewImageParameters p;
    p.upscale = o.upscale == Upscale::On
                || (o.upscale == Upscale::Auto && vectorization::upscale_by_default(source.image.width(), source.image.height()));
    p.grayscale = o.grayscale;
    p.segmentation_color = o.color.to_color_data();
    p.color_tolerance = o.tolerance;
    p.inversion = o.invert;
    p.resolution_ratio = vectorization::resolution_ratio_for_precision(o.precision);
    p.enable_corners = o.corners;
    p.simplify = o.simplify;
    vectorization::configure_new_image(v, source, p);
}

// The output options are copied field by field into the writer's style; fill, stroke and
// background stay optional, exactly as they are in Options.
SaveSVG::Style svg_style(const Options& o)
{
    SaveSVG::Style style;
    style.title = o.title;
    style.background = o.svg_background;
    style.fill = o.fill;
    style.stroke = o.stroke;
    style.stroke_width = o.stroke_width;
    style.indentation = o.indent;
    style.fp_fixed_precision = o.fp_precision;
    return style;
}

// Appends one "name":ms member with three decimals. With first set, the leading comma is left out
// so the member can open a JSON object: the first call gives "load":1.250 and a later call gives
// ,"svg":0.400.
void append_ms(std::ostringstream& out, const char* name, double ms, bool first = false)
{
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%s\"%s\":%.3f", first ? "" : ",", name, ms);
    out << buf;
}


/// Runs `body(result, stats, start)` for one input: the statistics line starts with the file
/// name, and a failure (returned, or an exception as an internal error) ends it with the error
/// and the total time.
template <typename Body>
TraceResult traced(const std::string& input, const Body& body)
{
    // The result starts as not ok, so a body that returns without setting ok is reported as a
    // failure.
    TraceResult result;
    const auto start = Clock::now();
    std::ostringstream stats;
    stats << "{\"file\":\"" << json_escape(input) << "\"";
    // An exception anywhere in the body discards what the body had written: the SVG is cleared and
    // the statistics restart from the file name, so the record never holds part of a success line.
    try {
        body(result, stats, start);
    } catch (const std::exception& e) {
        result.ok = false;
        result.svg.clear();
        result.error = std::string("internal error: ") + e.what();
        stats.str("");
        stats << "{\"file\":\"" << json_escape(input) << "\"";
    }
    // Only failures are closed here. A successful body has already closed both its "ms" object and
    // the record with "}}".
    if (!result.ok) {
        stats << ",\"ok\":false,\"error\":\"" << json_escape(result.error) << "\"";
        append_ms(stats, "total_ms", ms_since(start));
        stats << "}";
    }
    result.stats_json = stats.str();
    return result;
}

}  // namespace

std::string json_escape(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 2);
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = byte(i);
        if (c < 0x80) {
            if (c == '"' || c == '\\') { out += '\\'; out += static_cast<char>(c); }
            else if (c < 0x20 || c == 0x7F) {
                char buf[8];
                std::snprintf(buf, sizeof(buf), "\\u%04x", c);
                out += buf;
            } else { out += static_cast<char>(c); }
            i++;
            continue;
        }
        // A well-formed UTF-8 sequence is copied; anything else becomes U+FFFD.
        std::size_t len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        // The lead byte sets the length and gives the payload bits, and each continuation byte
        // adds six more bits. For example, C3 A9 gives len 2 and cp = 0x03 << 6 | 0x29 = 0xE9,
        // which is copied unchanged.
        char32_t cp = len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        bool ok = len != 0 && i + len <= text.size();
        for (std::size_t k = 1; ok && k < len; k++) {
            ok = (byte(i + k) & 0xC0) == 0x80;
            cp = (cp << 6) | (byte(i + k) & 0x3F);
        }
        // Overlong forms, values past U+10FFFF and surrogates are refused. C0 80 decodes to 0,
        // which is below the minimum 0x80, and ED A0 80 decodes to U+D800; both are replaced.
        const char32_t min_cp = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
        ok = ok && cp >= min_cp && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        if (ok) {
            out.append(text.substr(i, len));
            i += len;
        } else {
            // An invalid sequence skips only its first byte. Each stray continuation byte after it
            // is then judged on its own and gets its own U+FFFD, so C0 80 yields two replacements.
            out += "\\ufffd";
            i++;
        }
    }
    return out;
}

TraceResult trace_file(Vectorization& v, const std::string& input, const Options& o)
{
    // The body fills the result and, on success, writes the whole statistics record; on failure it
    // only sets the error and leaves the closing of the record to traced.
    return traced(input, [&](TraceResult& result, std::ostringstream& stats, Clock::time_point start) {
        // The pipeline holds a dozen float planes of the image at once: refuse sizes that would
        // exhaust the memory rather than be killed halfway.
        v.set_max_image_pixels(max_pixels);
        // Nothing is shown: the stages make only what the curves are computed from.
        v.set_keep_view_images(false);
        const InputFile file(input);
        const Vectorization::ColorImageBundle* source =
            file.error().empty() ? vectorization::open_image_file(v, file.path(), o.background.to_color_data()) : nullptr;
        if (!source) {
            // The error text is chosen in this order: the input's own error first, then the
            // Vectorization's message, then a generic text when that message is empty.
            result.error = !file.error().empty()       ? file.error()
                           : v.what().message.empty() ? "cannot load the image"
                                                      : v.what().message;
        } else {
            configure(v, *source, o);
            // The loop ends when do_next_stage returns true; while it returns false, the worker is
            // waited for before the next call.
            while (!v.do_next_stage()) { v.wait_for_worker(); }
            const CurvesSelection curves = o.silhouette ? CurvesSelection::Silhouette : CurvesSelection::All;
            const Vectorization::BezierPaths* paths = v.cubic_bezier_paths(curves);
            // Success needs both the final state and non-null paths. Even then, a logged severe
            // error still turns the run into a failure.
            if (v.state() != Vectorization::State::VectorizationIsDone || !paths) {
                result.error = "the vectorization did not complete";
            } else if (!v.err_handler().last_severe_error().empty()) {
                result.error = v.err_handler().last_severe_error();
            } else {
                const auto svg_start = Clock::now();
                SaveSVG::FileSettings settings;
                settings.include_xml_declaration_header = o.xml_declaration;
                settings.enable_extra_svg_metadata = o.metadata;
                SaveSVG::Metadata metadata;
                // Metadata is built only on request. Otherwise an empty default is passed,
                // together with settings whose metadata flag is off.
                if (o.metadata) { metadata = SaveSVG::make_metadata(v, curves, SaveSVG::generator_line("pelmora-trace")); }
                result.svg = SaveSVG::to_svg_string(SaveSVG::make_request(source->coordinates, svg_style(o)), settings, *paths, &metadata);
                result.ok = true;
                // An empty path list still counts as success: the SVG is written, and a notice
                // tells why it holds no path.
                if (paths->elements.empty()) { result.notice = empty_region_notice(v, o); }

                const CurveStats info = v.get_info(curves);
                const auto& t = v.stage_times();
                // The width and height are those of the source image. "upscaled" tells whether an
                // upscaled image exists, not what the option asked for.
                stats << ",\"ok\":true,\"width\":" << source->image.width() << ",\"height\":" << source->image.height()
                      << ",\"upscaled\":" << (v.get_color_image(Vectorization::SourceSelection::Upscaled2x) ? "true" : "false")
                      << ",\"groups\":" << info.groups << ",\"paths\":" << info.paths << ",\"nodes\":" << info.nodes
                      << ",\"segments\":" << nb_segments(*paths) << ",\"svg_bytes\":" << result.svg.size() << ",\"ms\":{";
                append_ms(stats, "load", t.load_ms, true);
                append_ms(stats, "upscale", t.upscale_ms);
                append_ms(stats, "color_distance", t.color_distance_ms);
                append_ms(stats, "point_cloud", t.point_cloud_ms);
                append_ms(stats, "mesh", t.mesh_ms);
                append_ms(stats, "fitting", t.fitting_ms);
                append_ms(stats, "statistics", t.statistics_ms);
                append_ms(stats, "svg", ms_since(svg_start));
                append_ms(stats, "total", ms_since(start));
                // Closes the "ms" object and then the record.
                stats << "}}";
            }
        }
    });
}

TraceResult trace_color_file(vectorization::ColorTracing& tracing, const std::string& input, const Options& o)
{
    using vectorization::ColorTracing;
    // Same order as trace_file, with every setting given to the tracing before its first stage
    // runs.
    return traced(input, [&](TraceResult& result, std::ostringstream& stats, Clock::time_point start) {
        tracing.set_max_image_pixels(max_pixels);
        const InputFile file(input);
        const ColorTracing::ColorImageBundle* source = file.error().empty() ? tracing.load_file(file.path()) : nullptr;
        if (!source) {
            result.error = !file.error().empty()          ? file.error()
                           : tracing.load_error().empty() ? "cannot load the image"
                                                          : tracing.load_error();
        } else {
            const unsigned w = source->image.width(), h = source->image.height();
            // Same upscale rule as configure, computed here because the colour pipeline takes the
            // flag directly and the statistics report it.
            const bool upscale = o.upscale == Upscale::On || (o.upscale == Upscale::Auto && vectorization::upscale_by_default(w, h));
            tracing.set_palette(vectorization::Palette(o.palette.begin(), o.palette.end()));
            // With only a palette given (colors is 0), a count of 2 is still passed.
            tracing.set_max_colors(o.colors > 0 ? o.colors : 2);
            tracing.set_quantizer(o.kmeans ? vectorization::Quantizer::OklabKMeans : vectorization::Quantizer::LibImageQuant);
            tracing.set_upscale(upscale);
            tracing.set_speckle(static_cast<std::size_t>(o.speckle));
            tracing.set_min_width(o.min_width);
            tracing.set_resolution_ratio(vectorization::resolution_ratio_for_precision(o.precision));
            tracing.set_enable_corners(o.corners);
            tracing.set_simplify(o.simplify);
            while (!tracing.do_next_stage()) { tracing.wait_for_worker(); }
            // A tracing that did not reach Done reports its logged severe error if there is one,
            // otherwise a generic text.
            if (tracing.state() != ColorTracing::State::Done) {
                result.error = tracing.last_severe_error().empty() ? "the colour tracing did not complete" : tracing.last_severe_error();
            } else if (!tracing.last_severe_error().empty()) {
                result.error = tracing.last_severe_error();
            } else {
                // The layers are built after the stages and timed on their own, so "layers" and
                // "svg" appear as separate timings.
                const auto layers_start = Clock::now();
                const auto layering = o.cutout ? vectorization::Layering::Cutout : vectorization::Layering::Stacked;
                const std::vector<SaveSVG::ColorLayer> layers = tracing.layers(layering);
                const double layers_ms = ms_since(layers_start);
                const auto svg_start = Clock::now();
                SaveSVG::FileSettings settings;
                settings.include_xml_declaration_header = o.xml_declaration;
                settings.enable_extra_svg_metadata = o.metadata;
                const ColorTracing::Counts counts = tracing.counts();
                SaveSVG::Metadata metadata;
                if (o.metadata) { metadata = vectorization::color_metadata(tracing, layering, SaveSVG::generator_line("pelmora-trace")); }
                result.svg = SaveSVG::to_color_svg_string(SaveSVG::make_request(source->coordinates, svg_style(o)), settings, layers, &metadata);
                result.ok = true;
                // An empty layer list is still a success; the notice gives the opacity threshold
                // as the reason.
                if (layers.empty()) { result.notice = "no pixel is opaque (alpha of one half or more); the SVG is empty"; }

                std::size_t segments = 0;
                for (const auto& layer : layers) {
                    for (const auto& p : layer.paths) { segments += p.nb_segments(); }
                }
                const auto& t = tracing.stage_times();
                stats << ",\"ok\":true,\"width\":" << w << ",\"height\":" << h << ",\"upscaled\":" << (upscale ? "true" : "false")
                      << ",\"layering\":\"" << (o.cutout ? "cutout" : "stacked") << "\",\"palette\":[";
                // The palette the tracing holds is listed with the first character of each colour
                // code dropped; a null palette gives an empty list.
                const vectorization::Palette* palette = tracing.palette();
                for (std::size_t i = 0; palette && i < palette->size(); i++) {
                    stats << (i ? "," : "") << "\"" << (*palette)[i].code(false).substr(1) << "\"";
                }
                stats << "],\"layers\":" << layers.size() << ",\"speckles_merged\":" << counts.speckles_merged << ",\"points\":" << counts.points
                      << ",\"regions\":" << counts.regions << ",\"arcs\":" << counts.arcs << ",\"junctions\":" << counts.junctions
                      << ",\"arc_segments\":" << counts.segments << ",\"segments\":" << segments << ",\"svg_bytes\":" << result.svg.size()
                      << ",\"ms\":{";
                append_ms(stats, "load", t.load_ms, true);
                append_ms(stats, "palette", t.palette_ms);
                append_ms(stats, "labels", t.labels_ms);
                append_ms(stats, "planar_map", t.planar_map_ms);
                append_ms(stats, "fitting", t.fitting_ms);
                append_ms(stats, "layers", layers_ms);
                append_ms(stats, "svg", ms_since(svg_start));
                append_ms(stats, "total", ms_since(start));
                stats << "}}";
            }
        }
    });
}

}  // namespace trace
