#pragma once
// Delaunay triangulation of a point set by divide and conquer (Guibas and Stolfi), with exact
// predicates.
//
// The points are split at their median, alternately by x and by y (Dwyer's cuts); each half is
// triangulated on its own and the two triangulations are merged along the seam between them,
// from their lower common tangent upwards, deleting the edges whose circumcircle test fails and
// adding the cross edges that pass. The mesh lives in a quad-edge structure. The orientation
// and in-circle tests are exact (a floating-point filter, then an exact evaluation when the
// filter cannot decide), and
// cocircular points are decided by a symbolic perturbation (points lifted by infinitesimals
// ranked by (x, y)), so the result is the one Delaunay triangulation of the points over their
// convex hull that CGAL's triangulator also builds, face for face. O(n log n), with no point
// location at all.
//
// Degenerate input is handled as by the general triangulator: points with a non-finite
// coordinate are left out; among equal points only the first (lowest index) is used; fewer than
// three distinct points, or all points collinear, give no face.

#include "geometry/graphs/graph.h"
#include "geometry/shapes/vect.h"

#include <vector>

namespace delaunay {

/// Sign of the orientation of (a, b, c): +1 counterclockwise, -1 clockwise, 0 collinear. Exact.
int orientation(const shapes::Vect2d<double>& a, const shapes::Vect2d<double>& b, const shapes::Vect2d<double>& c);
/// For a counterclockwise (a, b, c): +1 when d lies inside their circumcircle, -1 outside. A d
/// exactly on the circle is decided by the symbolic perturbation (never 0). Exact.
int in_circle(const shapes::Vect2d<double>& a, const shapes::Vect2d<double>& b, const shapes::Vect2d<double>& c,
              const shapes::Vect2d<double>& d);

/// The faces of the Delaunay triangulation of `points`: three indices each, counterclockwise.
std::vector<graphs::Triangle<unsigned>> divide_and_conquer_triangulation(const std::vector<shapes::Vect2d<double>>& points);

}  // namespace delaunay
