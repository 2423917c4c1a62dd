#pragma once
// The mapping from the pixels of an image to world coordinates, in which all geometry lives.
//
// A pixel centre (x, y) has world coordinates ((x - origin.x) * scale, (y - origin.y) * scale);
// both axes keep the pixel orientation (y grows downwards). The image covers the pixel edges
// -0.5 .. size - 0.5 on each axis.

namespace shapes {

template <typename F>
struct ImageAxes
{
    F x = F(0);
    F y = F(0);
};

template <typename F, typename I>
struct ImageCoordinates
{
    ImageAxes<F> size{F(1), F(1)};  ///< width and height, pixels
    ImageAxes<F> origin{F(0), F(0)};  ///< pixel coordinates of the world origin
    F scale = F(1);                  ///< world units per pixel

    I width() const noexcept { return static_cast<I>(size.x); }
    I height() const noexcept { return static_cast<I>(size.y); }

    /// World position of the pixel position (px, py).
    ImageAxes<F> to_world(F px, F py) const noexcept { return {(px - origin.x) * scale, (py - origin.y) * scale}; }
    /// Pixel position of the world position (wx, wy).
    ImageAxes<F> to_pixel(F wx, F wy) const noexcept { return {wx / scale + origin.x, wy / scale + origin.y}; }
};

/// How a loaded image gets its origin.
enum class ImageCoordinatesPolicy
{
    TopLeft = 0,   ///< (0, 0)
    Centered = 1,  ///< ((width - 1) / 2, (height - 1) / 2) in unsigned integer division
};

}  // namespace shapes
