/*
 * Axis-aligned boxes in the plane and in space. Each box grows by taking the min and max with
 * added points or boxes. The 2D box also answers overlap tests and gives its extent, diagonal and
 * centre, and bounding_box folds a whole point range into one box.
 */
#pragma once
// Axis-aligned bounding boxes. The empty box has min = the largest finite value and max = its
// negation, so that adding the first point sets all bounds.

#include "geometry/shapes/vect.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace shapes {

template <typename F>
struct BoundingBox2d
{
    F x_min = std::numeric_limits<F>::max();
    F x_max = -std::numeric_limits<F>::max();
    F y_min = std::numeric_limits<F>::max();
    F y_max = -std::numeric_limits<F>::max();

    // A default box is empty because the largest value exceeds its negation.
    bool empty() const noexcept { return x_min > x_max || y_min > y_max; }

    BoundingBox2d& add(F x, F y) noexcept
    {
        x_min = std::min(x_min, x);
        x_max = std::max(x_max, x);
        y_min = std::min(y_min, y);
        y_max = std::max(y_max, y);
        return *this;
    }
    BoundingBox2d& add(const Vect2d<F>& p) noexcept { return add(p.x, p.y); }
    BoundingBox2d& add(const BoundingBox2d& other) noexcept
    {
        // Merging an empty box changes nothing, since its bounds are never tighter than any real
        // bound.
        x_min = std::min(x_min, other.x_min);
        x_max = std::max(x_max, other.x_max);
        y_min = std::min(y_min, other.y_min);
        y_max = std::max(y_max, other.y_max);
        return *this;
    }

    /// Closed intervals: boxes that share an edge intersect; the empty box intersects nothing.
    bool intersects(const BoundingBox2d& o) const noexcept
    {
        return x_min <= o.x_max && x_max >= o.x_min && y_min <= o.y_max && y_max >= o.y_min;
    }

    // Returns 0 for an empty box instead of the huge negative difference of the sentinel bounds.
    F width() const noexcept { return empty() ? F(0) : x_max - x_min; }
    F height() const noexcept { return empty() ? F(0) : y_max - y_min; }
    // A 3 by 4 box gives sqrt(9 + 16) = 5.
    F diagonal() const noexcept { return std::sqrt(width() * width() + height() * height()); }
    Vect2d<F> min() const noexcept { return {x_min, y_min}; }
    Vect2d<F> max() const noexcept { return {x_max, y_max}; }
    // For an empty box the sentinel bounds cancel, so the result is (0, 0).
    Vect2d<F> center() const noexcept { return {(x_min + x_max) / F(2), (y_min + y_max) / F(2)}; }
};

template <typename F>
struct BoundingBox3d
{
    F x_min = std::numeric_limits<F>::max();
    F x_max = -std::numeric_limits<F>::max();
    F y_min = std::numeric_limits<F>::max();
    F y_max = -std::numeric_limits<F>::max();
    F z_min = std::numeric_limits<F>::max();
    F z_max = -std::numeric_limits<F>::max();

    bool empty() const noexcept { return x_min > x_max || y_min > y_max || z_min > z_max; }
    BoundingBox3d& add(const Vect3d<F>& p) noexcept
    {
        x_min = std::min(x_min, p.x);
        x_max = std::max(x_max, p.x);
        y_min = std::min(y_min, p.y);
        y_max = std::max(y_max, p.y);
        z_min = std::min(z_min, p.z);
        z_max = std::max(z_max, p.z);
        return *this;
    }
};

/// The bounding box of any range of 2D points.
template <typename F, typename Range>
BoundingBox2d<F> bounding_box(const Range& points) noexcept
{
    BoundingBox2d<F> box;
    // An empty range returns the empty box.
    for (const auto& p : points) { box.add(p.x, p.y); }
    return box;
}

}  // namespace shapes
