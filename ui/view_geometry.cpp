/*
 * Implements the window-free arithmetic of the view and its overlays. Geometry keeps geometry_box
 * fixed and changes only user_view. scale_around is the one place the zoom clamp is applied, and
 * zoom_to_box reuses it with k = 1. The overlay helpers turn a screen box and a corner number into
 * positions.
 */
#include "ui/view_geometry.h"

#include <algorithm>

namespace ui {

namespace view {

Box scaled_about_centre(const Box& box, double k) noexcept
{
    const Point c = box.center();
    Box out;
    // Example: x from 0 to 100, k = 1.1: centre 50, x_min = -50 × 1.1 + 50 = -5, x_max = 105.
    out.x_min = (box.x_min - c.x) * k + c.x;
    out.x_max = (box.x_max - c.x) * k + c.x;
    out.y_min = (box.y_min - c.y) * k + c.y;
    out.y_max = (box.y_max - c.y) * k + c.y;
    return out;
}

namespace {

/// Scales every corner of `v` about `p` by `k`.
Box scaled_about(const Box& v, const Point& p, double k) noexcept
{
    Box out;
    out.x_min = (v.x_min - p.x) * k + p.x;
    out.x_max = (v.x_max - p.x) * k + p.x;
    out.y_min = (v.y_min - p.y) * k + p.y;
    out.y_max = (v.y_max - p.y) * k + p.y;
    return out;
}

}  // namespace

Geometry::Geometry(const Box& box) noexcept : geometry_box(box), user_view(scaled_about_centre(box, 1.1)) {}

double Geometry::reference_height() const noexcept
{
    const double h = geometry_box.y_max - geometry_box.y_min;
    // A flat or inverted box would make the ratio in scale_around divide by zero or change sign.
    return h > 0.0 ? h : 1.0;
}

void Geometry::fit() noexcept { user_view = scaled_about_centre(geometry_box, 1.1); }

void Geometry::one_to_one(double area_width, double area_height) noexcept
{
    const Point c = geometry_box.center();
    user_view.x_min = c.x - area_width / 2.0;
    user_view.x_max = c.x + area_width / 2.0;
    user_view.y_min = c.y - area_height / 2.0;
    user_view.y_max = c.y + area_height / 2.0;
}

void Geometry::pan(const Point& d) noexcept
{
    user_view.x_min -= d.x;
    user_view.x_max -= d.x;
    user_view.y_min -= d.y;
    user_view.y_max -= d.y;
}

void Geometry::scale_around(const Point& p, double k) noexcept
{
    const double h = reference_height();
    const double r = (user_view.y_max - user_view.y_min) / h;
    // A zero, negative or NaN view height leaves the view unchanged.
    if (!(r > 0.0)) { return; }
    // Example with h = 100: a view 3 tall (r = 0.03) zoomed by 2/3 gives 0.02, which is clamped to
    // 0.025. The factor is then 0.025 / 0.03 ≈ 0.83, so the new height is 2.5.
    const double clamped = std::clamp(r * k, 2.5 / h, 10.0);
    user_view = scaled_about(user_view, p, clamped / r);
}

void Geometry::zoom_to_box(const Box& b) noexcept
{
    user_view = b;
    // With k = 1 the box is kept unless it is out of range: a box 1 unit tall grows to 2.5 about
    // its centre, both axes alike.
    scale_around(b.center(), 1.0);
}

bool zoom_box_counts(const shapes::Vect2d<float>& start, const shapes::Vect2d<float>& current) noexcept
{
    // Strict comparisons: a drag up or left, or one of exactly 3 units, never counts.
    return current.x > start.x + 3.f && current.y > start.y + 3.f;
}

Point screen_to_world_delta(const shapes::Vect2d<float>& d, double scale, bool flip_y) noexcept
{
    return {static_cast<double>(d.x) / scale, (flip_y ? 1.0 : -1.0) * static_cast<double>(d.y) / scale};
}

int checkerboard_side_log2(int settings_side_log2, float framebuffer_scale) noexcept
{
    // Example: settings 3 (8-unit squares) at scale 2 gives 4, that is 16 framebuffer pixels.
    return settings_side_log2 + (framebuffer_scale >= 2.f ? 1 : 0);
}

float progress_ratio(int state, int stage_count) noexcept
{
    if (stage_count <= 0) { return 0.f; }
    return std::clamp(static_cast<float>(state) / static_cast<float>(stage_count), 0.f, 1.f);
}

}  // namespace view

namespace overlay {

Anchor corner_anchor(const ScreenBox& area, int corner, float inset) noexcept
{
    Anchor a;
    // Example: corner 3, area x from 0 to 800, inset 15: x = 785, and pivot 1 puts the window's
    // right edge there. Corner values outside 1..3 fall to top left.
    a.position.x = is_right(corner) ? area.x_max - inset : area.x_min + inset;
    a.position.y = is_bottom(corner) ? area.y_max - inset : area.y_min + inset;
    a.pivot.x = is_right(corner) ? 1.f : 0.f;
    a.pivot.y = is_bottom(corner) ? 1.f : 0.f;
    return a;
}

}  // namespace overlay

std::optional<RulerLayout> ruler_layout(const overlay::ScreenBox& area, double scale, double length, const RulerStyle& style) noexcept
{
    if (!(length > 0.0) || !(scale > 0.0)) { return std::nullopt; }
    const float tick = style.tick_factor * style.thickness;
    const bool right = overlay::is_right(style.corner);
    const bool bottom = overlay::is_bottom(style.corner);
    RulerLayout r;
    r.tick = tick;
    r.start.x = right ? area.x_max - style.margin_x : area.x_min + style.margin_x;
    // At a top corner the bar moves down by the tick's height, so the ticks rising from it stay
    // inside the margin.
    r.start.y = bottom ? area.y_max - style.margin_y : area.y_min + style.margin_y + tick;
    const float extent = static_cast<float>(length * scale);
    r.end = {right ? r.start.x - extent : r.start.x + extent, r.start.y};
    // Example: right corner, area x from 0 to 800, margin 20, scale 2, length 100: the bar runs
    // from 780 to 580, which is kept.
    if (r.end.x < area.x_min || r.end.x > area.x_max) { return std::nullopt; }
    return r;
}

}  // namespace ui
