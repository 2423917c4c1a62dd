#pragma once
// Canvas: the mapping between world coordinates and the framebuffer pixels of a view.
//
// The screen rectangle is given in framebuffer pixels with y pointing down from the top of the
// framebuffer. The world box `view` is drawn with `scale` pixels per world unit, its top-left
// corner at the pixel `offset`. When `flip_y` is set world y grows downwards (image
// convention); otherwise it grows upwards:
//     world x = (px - offset.x) / scale + view.x_min
//     world y = (py - offset.y) / scale + view.y_min        (flip_y)
//             = view.y_max - (py - offset.y) / scale          (otherwise)

#include "geometry/shapes/bounding_box.h"
#include "geometry/shapes/vect.h"

#include <algorithm>
#include <cmath>

namespace renderer {

/// The part of a canvas a layer is drawn into: the split view draws the image in the left half
/// and the curves in the right half.
enum class CanvasHalf : int
{
    Whole = 0,
    Left = 1,
    Right = 2,
};

template <typename F>
struct Canvas
{
    /// A half of the screen rectangle (get_half_canvas); other values mean the whole.
    enum Dir : int
    {
        Left = 0,
        Right = 1,
    };

    shapes::Vect2d<F> screen_origin;  ///< top-left pixel of the screen rectangle (y down)
    shapes::Vect2d<F> screen_size;    ///< width and height in pixels
    shapes::Vect2d<F> screen_offset;  ///< pixel position of the world box's top-left corner
    bool flip_y = true;               ///< world y grows downwards
    shapes::BoundingBox2d<F> view;    ///< the world box shown
    F scale = F(1);                   ///< pixels per world unit

    F world_x(F px) const noexcept { return (px - screen_offset.x) / scale + view.x_min; }
    F world_y(F py) const noexcept
    {
        return flip_y ? (py - screen_offset.y) / scale + view.y_min : view.y_max - (py - screen_offset.y) / scale;
    }

    /// The world box covered by the screen rectangle (it can extend beyond `view` when the
    /// rectangle's aspect differs from the view's).
    shapes::BoundingBox2d<F> visible_world_box() const noexcept
    {
        const F x0 = world_x(screen_origin.x);
        const F x1 = world_x(screen_origin.x + screen_size.x);
        const F y0 = world_y(screen_origin.y);
        const F y1 = world_y(screen_origin.y + screen_size.y);
        shapes::BoundingBox2d<F> box;
        box.x_min = std::min(x0, x1);
        box.x_max = std::max(x0, x1);
        box.y_min = std::min(y0, y1);
        box.y_max = std::max(y0, y1);
        return box;
    }

    /// The screen rectangle as a box of pixels (y down).
    shapes::BoundingBox2d<F> get_screen_bounding_box() const noexcept
    {
        shapes::BoundingBox2d<F> box;
        box.add(screen_origin).add(screen_origin + screen_size);
        return box;
    }

    /// The canvas of the left half (width floor(w / 2)) or of the right half (from x + floor(w / 2),
    /// width ceil(w / 2)) of the screen rectangle, with the same world mapping, so each half
    /// shows what it showed before. Any other direction gives the canvas unchanged.
    Canvas get_half_canvas(int dir) const noexcept
    {
        Canvas half = *this;
        const F w = screen_size.x;
        const F left_w = std::floor(w / F(2));
        if (dir == Left) { half.screen_size.x = left_w; }
        else if (dir == Right)
        {
            half.screen_origin.x = screen_origin.x + left_w;
            half.screen_size.x = std::ceil(w / F(2));
        }
        return half;
    }
    /// The canvas of a part: get_half_canvas of the left or the right half, or this one whole.
    Canvas part(CanvasHalf half) const noexcept
    {
        return half == CanvasHalf::Left ? get_half_canvas(Left) : half == CanvasHalf::Right ? get_half_canvas(Right) : *this;
    }

    /// The canvas that shows `view` in the screen box (pixels, y down): the scale is the smaller
    /// of width / view width and height / view height, and the view is centred along the axis
    /// with room to spare. World y grows downwards unless flip_y is false.
    static Canvas reframe_in_screen_space(const shapes::BoundingBox2d<F>& view, const shapes::BoundingBox2d<F>& screen_box,
                                          bool flip_y = true) noexcept
    {
        Canvas c;
        c.screen_origin = {screen_box.x_min, screen_box.y_min};
        c.screen_size = {screen_box.x_max - screen_box.x_min, screen_box.y_max - screen_box.y_min};
        c.flip_y = flip_y;
        c.view = view;
        const F vw = view.x_max - view.x_min;
        const F vh = view.y_max - view.y_min;
        const F sx = c.screen_size.x / vw;
        const F sy = c.screen_size.y / vh;
        if (sx <= sy)
        {
            c.scale = sx;
            c.screen_offset = {c.screen_origin.x, c.screen_origin.y + (c.screen_size.y - vh * sx) / F(2)};
        }
        else
        {
            c.scale = sy;
            c.screen_offset = {c.screen_origin.x + (c.screen_size.x - vw * sy) / F(2), c.screen_origin.y};
        }
        return c;
    }

    friend bool operator==(const Canvas& a, const Canvas& b) noexcept
    {
        return a.screen_origin == b.screen_origin && a.screen_size == b.screen_size && a.screen_offset == b.screen_offset
               && a.flip_y == b.flip_y && a.view.x_min == b.view.x_min && a.view.x_max == b.view.x_max && a.view.y_min == b.view.y_min
               && a.view.y_max == b.view.y_max && a.scale == b.scale;
    }
};

}  // namespace renderer
