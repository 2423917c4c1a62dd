#pragma once
// A named drawing built into the program: nested polylines and Bézier paths.

#include "geometry/shapes/bounding_box.h"
#include "geometry/shapes/primitives.h"
#include "stdutils/nested_set.h"

#include <string_view>

namespace shapes {

template <typename V>
struct PathAsset
{
    using F = typename V::scalar;
    stdutils::NestedSet<PointPath<V>> point_paths;
    stdutils::NestedSet<CubicBezierPath<V>> cubic_bezier_paths;
    BoundingBox2d<F> bounding_box;  ///< the box of all the asset's points
    std::string_view name;
};

}  // namespace shapes
