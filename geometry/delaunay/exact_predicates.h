#pragma once
// Exact orientation and in-circle signs (CGAL's kernel predicates), for the cases a
// floating-point filter leaves undecided.

namespace delaunay::exact {

/// +1 when (a, b, c) turn counterclockwise, -1 clockwise, 0 when collinear.
int orientation(double ax, double ay, double bx, double by, double cx, double cy);
/// For (a, b, c) counterclockwise: +1 when d lies inside their circumcircle, -1 outside, 0 on it.
int in_circle(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy);

}  // namespace delaunay::exact
