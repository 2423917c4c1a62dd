#pragma once
// The orthographic projection that maps a world box onto OpenGL's clip cube.

#include "geometry/shapes/bounding_box.h"

#include <array>

namespace renderer {

/// A 4x4 matrix stored row by row; uploaded with the transpose flag set.
using Mat4 = std::array<float, 16>;

inline constexpr Mat4 identity_mat4{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

/// Maps x0..x1, y0..y1, z0..z1 of the box (each interval taken from its smaller to its larger
/// bound) onto -1..1:
///     [ 2/(x1-x0)  0          0          -(x1+x0)/(x1-x0) ]
///     [ 0          2/(y1-y0)  0          -(y1+y0)/(y1-y0) ]
///     [ 0          0          2/(z1-z0)  -(z1+z0)/(z1-z0) ]
///     [ 0          0          0           1               ]
/// With flip_y the y row changes sign, so y0 maps to the top of the viewport (y down).
Mat4 gl_orth_proj_mat(const shapes::BoundingBox3d<float>& box, bool flip_y) noexcept;

/// The 2D form: the box's x and y intervals, z from z_a and z_b (the renderers pass 1 and -1).
Mat4 gl_orth_proj_mat(const shapes::BoundingBox2d<float>& box, bool flip_y, float z_a, float z_b) noexcept;

}  // namespace renderer
