#pragma once
// The viewport's geometry and overlay layout, without a window: the user view over the image's
// world box (fit, one to one, pan, zoom around a point, zoom to a box, with the zoom clamps),
// the zoom-box rule, the resolution ruler, overlay anchoring in a screen corner and the progress
// ratio. The rows of the information overlay are in ui/overlay_rows.h.
//
// World units: one unit is one pixel of the source image, y growing downwards. Screen units are
// those of the user interface (framebuffer pixels divided by the framebuffer scale).

#include "geometry/shapes/bounding_box.h"
#include "geometry/shapes/vect.h"

#include <array>
#include <optional>

namespace ui {

// ---------------------------------------------------------------------------------------------
// View operations
// ---------------------------------------------------------------------------------------------

namespace view {

using Box = shapes::BoundingBox2d<double>;
using Point = shapes::Vect2d<double>;

/// The box scaled by `k` about its centre: each bound becomes (v - centre) k + centre.
Box scaled_about_centre(const Box& box, double k) noexcept;

/// The user view over a geometry box (the image's world extent).
///
/// Zoom clamps: with h the geometry box's height (1 when it is 0 or negative), the view's height
/// stays between 2.5 world units and 10 h: at the deepest zoom 2.5 image pixels fill the height,
/// at the widest ten image heights do.
struct Geometry
{
    Box geometry_box;
    Box user_view;

    /// The view of a new geometry: the box enlarged by 10 % around its centre.
    explicit Geometry(const Box& box) noexcept;

    double reference_height() const noexcept;
    /// v = the geometry box enlarged by 10 %.
    void fit() noexcept;
    /// One world unit per screen unit: v gets the size of the drawing area, centred on the
    /// geometry box's centre.
    void one_to_one(double area_width, double area_height) noexcept;
    /// v -= d.
    void pan(const Point& d) noexcept;
    /// Zooms by `k` around `p` (k < 1 zooms in): the ratio r = view height / h becomes r k,
    /// clamped to [2.5 / h, 10]; every corner c of v becomes (c - p) k' + p with k' the clamped
    /// ratio / r.
    void scale_around(const Point& p, double k) noexcept;
    /// v = b, then the same clamp around b's centre.
    void zoom_to_box(const Box& b) noexcept;
};

/// A zoom box counts only when dragged more than 3 screen units right of and below its start.
bool zoom_box_counts(const shapes::Vect2d<float>& start, const shapes::Vect2d<float>& current) noexcept;

/// The world displacement of a screen displacement at `scale` screen units per world unit; the
/// vertical component follows the canvas orientation (`flip_y`: world y grows downwards).
Point screen_to_world_delta(const shapes::Vect2d<float>& d, double scale, bool flip_y) noexcept;

/// The square side of the checkerboard as a power of two: the settings' value, plus one at a
/// framebuffer scale of 2 or more (so squares keep their size in screen units).
int checkerboard_side_log2(int settings_side_log2, float framebuffer_scale) noexcept;

/// The filled fraction of the progress bar: state / stage count, clamped to 0..1 (0 for no
/// stages).
float progress_ratio(int state, int stage_count) noexcept;

}  // namespace view

// ---------------------------------------------------------------------------------------------
// Overlays
// ---------------------------------------------------------------------------------------------

/// Screen corners: 0 top left, 1 top right, 2 bottom left, 3 bottom right.
namespace overlay {

using ScreenBox = shapes::BoundingBox2d<float>;
using ScreenPoint = shapes::Vect2d<float>;

inline bool is_right(int corner) noexcept { return corner == 1 || corner == 3; }
inline bool is_bottom(int corner) noexcept { return corner == 2 || corner == 3; }

/// Where a window anchored by its own `corner` sits `inset` units inside the same corner of
/// `area`, and the pivot (0 or 1 on each axis) that anchors it.
struct Anchor
{
    ScreenPoint position;
    ScreenPoint pivot;
};
Anchor corner_anchor(const ScreenBox& area, int corner, float inset) noexcept;

}  // namespace overlay

struct RulerStyle
{
    std::array<float, 4> color{0.f, 0.f, 0.f, 1.f};
    unsigned char corner = 0;
    float margin_x = 20.f;
    float margin_y = 20.f;
    float thickness = 1.f;
    float tick_factor = 4.f;
};

/// The ruler's bar and ticks in screen units: a horizontal line from `start` to `end` and two
/// ticks rising `tick` units from its ends.
struct RulerLayout
{
    overlay::ScreenPoint start;
    overlay::ScreenPoint end;
    float tick = 0.f;
};
/// The ruler of `length` world units at `scale` screen units per world unit in `area`: it starts
/// `margin_x` inside the corner's side and runs towards the inside; empty when its end would
/// leave the area horizontally (or the length is not positive).
std::optional<RulerLayout> ruler_layout(const overlay::ScreenBox& area, double scale, double length, const RulerStyle& style) noexcept;

}  // namespace ui
