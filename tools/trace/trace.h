#pragma once
// Tracing one input file: the same Vectorization and the same SVG writer as the application,
// configured as the application configures a file it opens.

#include "stdutils/log_fn.h"
#include "tools/trace/options.h"
#include "vectorization/color_tracing.h"
#include "vectorization/vectorization.h"

#include <string>

namespace trace {

struct TraceResult
{
    bool ok = false;
    std::string error;       ///< why the input failed (when not ok)
    std::string svg;         ///< the document (when ok)
    std::string notice;      ///< when ok but the SVG has no path: why, for the standard error
    std::string stats_json;  ///< one JSON object, without line feed
};

/// Loads, configures and runs every stage of `vectorization` on the input, then writes the SVG
/// document in memory. The input "-" is the standard input. Failures (the file cannot be loaded
/// or is a directory, a stage logged an error) are returned, never thrown. The vectorization is
/// reused from one input to the next.
TraceResult trace_file(Vectorization& vectorization, const std::string& input, const Options& options);

/// The same in colour mode (Options::color_mode()): every colour of the input into one SVG.
/// The notice reports an image without an opaque pixel.
TraceResult trace_color_file(vectorization::ColorTracing& tracing, const std::string& input, const Options& options);

/// Text made safe inside a JSON string (quotes, backslashes, control characters escaped; invalid
/// UTF-8 replaced by U+FFFD).
std::string json_escape(std::string_view text);

}  // namespace trace
