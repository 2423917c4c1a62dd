/*
 * Builds the row-major orthographic projection the renderers upload; the 2D overload widens a 2D
 * box with the given z bounds and passes it to the 3D one.
 */
#include "renderer/gl_math.h"

#include <algorithm>

namespace renderer {

Mat4 gl_orth_proj_mat(const shapes::BoundingBox3d<float>& box, bool flip_y) noexcept
{
    const float x0 = std::min(box.x_min, box.x_max);
    const float x1 = std::max(box.x_min, box.x_max);
    const float y0 = std::min(box.y_min, box.y_max);
    const float y1 = std::max(box.y_min, box.y_max);
    const float z0 = std::min(box.z_min, box.z_max);
    const float z1 = std::max(box.z_min, box.z_max);
    Mat4 m{};
    // Example: x from 0 to 10 gives m[0] = 0.2 and m[3] = -1, so x = 0 maps to -1 and x = 10 maps
    // to 1.
    m[0] = 2.f / (x1 - x0);
    m[3] = -(x1 + x0) / (x1 - x0);
    m[5] = 2.f / (y1 - y0);
    m[7] = -(y1 + y0) / (y1 - y0);
    m[10] = 2.f / (z1 - z0);
    m[11] = -(z1 + z0) / (z1 - z0);
    m[15] = 1.f;
    if (flip_y)
    {
        m[5] = -m[5];
        m[7] = -m[7];
    }
    return m;
}

Mat4 gl_orth_proj_mat(const shapes::BoundingBox2d<float>& box, bool flip_y, float z_a, float z_b) noexcept
{
    shapes::BoundingBox3d<float> b3;
    b3.x_min = box.x_min;
    b3.x_max = box.x_max;
    b3.y_min = box.y_min;
    b3.y_max = box.y_max;
    b3.z_min = z_a;
    b3.z_max = z_b;
    return gl_orth_proj_mat(b3, flip_y);
}

}  // namespace renderer
