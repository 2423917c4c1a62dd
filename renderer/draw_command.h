#pragma once
// The renderer's vocabulary: what a draw command holds (a styled group of shapes owned
// elsewhere), the options shared by all the commands of one renderer, how outlines are joined,
// and the path styles the user chooses between. Nothing here needs OpenGL; the tessellation
// (renderer/tessellation.h) turns commands into draw lists and the shape renderers draw them.

#include "geometry/shapes/shape_variant.h"
#include "renderer/canvas.h"
#include "stdutils/span.h"

#include <array>
#include <string_view>

namespace renderer {

/// How outlines are drawn.
enum class LineJoin : int
{
    Hairline = 0,  ///< one-pixel lines, whatever the stroke width
    Bevel = 1,     ///< one quad per segment and a bevel triangle on the outer side of every turn
    Plain = 2,     ///< one quad per segment, no joins
};

/// One styled group of shapes. The shapes are owned elsewhere (the graphics hub).
template <typename F>
struct DrawCommand
{
    bool draw_cbps = true;  ///< the Bézier paths are drawn
    stdutils::Span<const shapes::AllShapes<F>* const> shapes;
    std::array<float, 4> point_color{0.f, 0.f, 0.f, 1.f};
    bool show_points = false;
    std::array<float, 4> point_outline_color{1.f, 0.f, 0.f, 1.f};
    int point_shape = 0;  ///< 1 round, else square
    bool point_outline = false;
    std::array<float, 4> line_color{0.f, 0.f, 0.f, 1.f};
    bool draw_outline = true;
    float stroke_width = 0.f;  ///< world units; 0 = hairlines
    std::array<float, 4> fill_color{0.f, 0.f, 0.f, 1.f};
    bool draw_fill = true;
};

/// Settings shared by all the commands of one renderer.
struct DrawOptions
{
    CanvasHalf canvas_half = CanvasHalf::Whole;  ///< the part of the canvas drawn into
    bool show_points = true;
    float point_size = 1.f;  ///< pixels (at least 1 is used)
    bool point_outline = false;
    bool draw_shapes = true;  ///< master switch for outlines and even-odd fills
    bool draw_outline = true;
    bool fill_cbps = false;   ///< closed Bézier paths are filled
    bool fill_paths = false;  ///< closed point paths are filled
    LineJoin cbp_line_join = LineJoin::Hairline;
    LineJoin path_line_join = LineJoin::Hairline;
    bool fill_enabled = true;  ///< master switch for every fill, mesh faces included
    float fill_opacity = 1.f;  ///< multiplies the alpha of even-odd fills (clamped to 0..1)

    friend bool operator==(const DrawOptions&, const DrawOptions&) = default;
};

/// The draw command that "background" and "render_to_texture" add: Bézier paths drawn, no
/// shapes, black lines and fills, hairlines, no points.
DrawCommand<double> standard_draw_command() noexcept;

/// How vector paths look (the toolbar's choice, kept in the settings as 0, 1, 2).
enum class PathStyle : int
{
    OutlineOnly = 0,
    FilledWithOutline = 1,
    Filled = 2,
};

/// What a path style draws: the outline for the first two styles, the fill for the last two.
struct PathStyleParts
{
    bool outline = false;
    bool fill = false;
};
/// The parts of a style; an out-of-range value draws nothing.
PathStyleParts parts_of(PathStyle style) noexcept;
/// A style from the settings' number, clamped to 0..2.
PathStyle path_style_from_int(int style) noexcept;
/// The style after `style` in the button's cycle: outline only, filled with outline, filled, and
/// round again.
PathStyle next_path_style(PathStyle style) noexcept;
/// "Outline only", "Filled with outline", "Filled"; empty for other values.
std::string_view to_string(PathStyle style) noexcept;
/// Sets draw_outline, fill_cbps and fill_paths for the style (nothing for an out-of-range
/// value).
void apply_path_style(DrawOptions& options, PathStyle style) noexcept;

}  // namespace renderer
