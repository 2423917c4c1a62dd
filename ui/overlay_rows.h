#pragma once
// The rows of the viewport's information overlay, without a window: their table (labels, units,
// precision), how a value is written, and what each row shows in a frame (image size, zoom,
// resolution length, contour counts) with the toolbar's choice of which rows to show. The
// viewport draws the enabled rows (ui/viewport.h); the application updates them every frame.

#include <array>
#include <cstddef>
#include <ostream>
#include <string>
#include <variant>

namespace ui {

/// One row of the information overlay.
struct ExtraInfo
{
    bool enabled = false;
    std::string label;
    std::variant<int, float, bool, std::string> value;
    std::string unit;
    int precision = 0;  ///< decimals of float values
};
/// Ints plainly, floats fixed with `precision` decimals, bools "true"/"false", strings as they
/// are; then the unit.
std::ostream& operator<<(std::ostream& out, const ExtraInfo& info);
std::string to_string(const ExtraInfo& info);

/// Rows of the information overlay.
enum class ExtraInfoRow : std::size_t
{
    ImageSize = 0,
    ZoomValue = 1,
    ResolutionLength = 2,
    ContourGroups = 3,
    ContourPaths = 4,
    ContourNodes = 5,
    Colors = 6,  ///< every colour traced: the palette's colours
    Arcs = 7,    ///< every colour traced: the curves the colours share
};
using ExtraInfoArray = std::array<ExtraInfo, 8>;
/// The eight rows, all disabled; each label is followed by `separator`.
ExtraInfoArray build_extra_info_array(const std::string& separator);

/// The zoom overlay's percentage: zoom factor x 100 rounded half away from zero, in 1..99999.
int zoom_percent(double zoom_factor) noexcept;

/// What the rows show in a frame.
struct OverlayFacts
{
    unsigned image_width = 0;  ///< pixels of the open image (the last one after a close)
    unsigned image_height = 0;
    double zoom_factor = 1.0;        ///< screen units per world unit
    double resolution_length = 0.0;  ///< world units
    int contour_groups = 0;
    int contour_paths = 0;
    int contour_nodes = 0;
    bool all_colors = false;  ///< every colour traced: colours, arcs and nodes instead of groups, contours and nodes
    int colors = 0;
    int arcs = 0;
    bool show_view_info = true;           ///< image size and zoom
    bool show_vectorization_info = true;  ///< the contour counts
};
/// Writes the facts into the rows: "<w> x <h>", the zoom percentage, the resolution length
/// (never shown), the counts of the mode; enabled as the two show flags say.
void update_extra_info(ExtraInfoArray& rows, const OverlayFacts& facts);

}  // namespace ui
