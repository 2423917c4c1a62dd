/*
 * Maps each path style to its outline and fill parts, cycles and names the styles, and writes a
 * style into the draw options.
 */
#include "renderer/draw_command.h"

#include <algorithm>

namespace renderer {

DrawCommand<double> standard_draw_command() noexcept { return DrawCommand<double>{}; }

PathStyleParts parts_of(PathStyle style) noexcept
{
    switch (style)
    {
        case PathStyle::OutlineOnly: return {true, false};
        case PathStyle::FilledWithOutline: return {true, true};
        case PathStyle::Filled: return {false, true};
    }
    // Reached only for a value outside the enum, and then nothing is drawn.
    return {};
}

// For example, -3 gives OutlineOnly and 7 gives Filled.
PathStyle path_style_from_int(int style) noexcept { return static_cast<PathStyle>(std::clamp(style, 0, 2)); }

// Filled (2) wraps to OutlineOnly (0).
PathStyle next_path_style(PathStyle style) noexcept { return static_cast<PathStyle>((static_cast<int>(style) + 1) % 3); }

std::string_view to_string(PathStyle style) noexcept
{
    switch (style)
    {
        case PathStyle::OutlineOnly: return "Outline only";
        case PathStyle::FilledWithOutline: return "Filled with outline";
        case PathStyle::Filled: return "Filled";
    }
    return {};
}

void apply_path_style(DrawOptions& options, PathStyle style) noexcept
{
    const auto index = static_cast<int>(style);
    if (index < 0 || index > 2) { return; }
    const PathStyleParts parts = parts_of(style);
    options.draw_outline = parts.outline;
    // One fill flag drives both closed Bézier paths and closed point paths.
    options.fill_cbps = options.fill_paths = parts.fill;
}

}  // namespace renderer
