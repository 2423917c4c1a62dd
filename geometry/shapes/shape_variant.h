#pragma once
// The shapes that the renderer's shape lists and the debug outputs carry, as one variant.

#include "geometry/shapes/mesh.h"
#include "geometry/shapes/primitives.h"
#include "geometry/shapes/vect.h"

#include <variant>

namespace shapes {

/// The alternatives, in this order (the index is part of the contract).
template <typename F>
using AllShapes = std::variant<PointCloud<Vect2d<F>>,
                               PointCloud<Vect3d<F>>,
                               PointPath<Vect2d<F>>,
                               PointPath<Vect3d<F>>,
                               CubicBezierPath<Vect2d<F>>,
                               CubicBezierPath<Vect3d<F>>,
                               Edges<Vect2d<F>, unsigned int>,
                               Edges<Vect3d<F>, unsigned int>,
                               Triangles<Vect2d<F>, unsigned int>,
                               Triangles<Vect3d<F>, unsigned int>>;

namespace io {
/// One shape of any kind.
template <typename F>
struct ShapeWrapper
{
    AllShapes<F> shape;
};
}  // namespace io

}  // namespace shapes
