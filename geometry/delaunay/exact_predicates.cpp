// The exact evaluations behind the sweep's filtered predicates: CGAL's kernel with exact
// predicates, used only when the floating-point filter cannot decide a sign.

#include "geometry/delaunay/exact_predicates.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

namespace delaunay::exact {

namespace {
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Point = Kernel::Point_2;
}  // namespace

int orientation(double ax, double ay, double bx, double by, double cx, double cy)
{
    return static_cast<int>(CGAL::orientation(Point(ax, ay), Point(bx, by), Point(cx, cy)));
}

int in_circle(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy)
{
    return static_cast<int>(CGAL::side_of_oriented_circle(Point(ax, ay), Point(bx, by), Point(cx, cy), Point(dx, dy)));
}

}  // namespace delaunay::exact
