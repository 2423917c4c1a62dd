#pragma once
// Four far-away points around a point cloud. Added before triangulating, they make the convex
// hull of the cloud a square much larger than the cloud, so that the outline's outer domain
// is a proper ring of triangles around the shapes instead of thin slivers along the hull.

#include "geometry/shapes/bounding_box.h"
#include "geometry/shapes/primitives.h"
#include "geometry/shapes/vect.h"

#include <cmath>
#include <vector>

namespace geom {

template <typename F>
struct BorderVertices
{
    std::vector<shapes::Vect2d<F>> vertices;  ///< four points
    F diagonal = F(0);                        ///< diagonal of the cloud's bounding box
};

/// With c the centre and d the diagonal of the cloud's bounding box (c = (0, 0) and d = 1 for
/// an empty cloud), and r = 2d: (c.x + r, c.y + r), (c.x + r, c.y - r), (c.x - r, c.y + r),
/// (c.x - r, c.y - r), in this order.
template <typename F>
BorderVertices<F> additional_border_vertices(const shapes::PointCloud<shapes::Vect2d<F>>& cloud)
{
    shapes::Vect2d<F> c(F(0), F(0));
    F d = F(1);
    if (!cloud.points.empty()) {
        const auto box = shapes::bounding_box<F>(cloud.points);
        c = box.center();
        d = std::hypot(box.x_max - box.x_min, box.y_max - box.y_min);
    }
    const F r = F(2) * d;
    BorderVertices<F> result;
    result.vertices = {{c.x + r, c.y + r}, {c.x + r, c.y - r}, {c.x - r, c.y + r}, {c.x - r, c.y - r}};
    result.diagonal = d;
    return result;
}

}  // namespace geom
