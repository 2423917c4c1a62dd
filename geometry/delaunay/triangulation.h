#pragma once
// Delaunay triangulation of point sets, optionally constrained by polylines.
//
// The interface collects the input (an outer polyline, holes, open polylines, free "Steiner"
// points) and triangulates it on demand:
//  - PointCloud: the Delaunay triangulation of all input points over their convex hull; the
//    paths are used as plain points.
//  - Constrained: the constrained Delaunay triangulation of the region inside the outer
//    polyline and outside the closed holes, with the open polylines as constrained edges and
//    the Steiner points inside.
//
// Output: `vertices` is a copy of every input point, in the order added, and each face holds
// three indices into it. Degenerate input is handled as follows:
//  - fewer than three points, or all points collinear: no face;
//  - duplicate points: every copy stays in `vertices`; the faces use the first copy (lowest
//    index) and the others have no face;
//  - points with a non-finite coordinate are left out of the triangulation (no face);
//  - among cocircular points any valid Delaunay diagonal may be chosen; the choice is the same
//    from run to run for the same input.
// Constrained edges that cross (which would need new vertices) are an error: the result is
// empty and the error is logged. Constraints may share input points, and a point lying on a
// constraint splits it. (When open polylines are present as well, the region is bounded by the
// closed polylines' segments taken between consecutive vertices, so an input point lying
// exactly on such a segment must be avoided there.)
//
// Triangulation never throws: failures are logged and give an empty result.
//
// Face order: each implementation lists the faces in its own order, and what is built from them
// (edge orientations, skeleton graphs, where a closed curve starts) follows that order, so two
// triangulators of the same points give the same triangles but not the same curves.
// canonical_face_order puts a face list in one order that depends only on which triangles there
// are (used to compare triangulators).

#include "geometry/shapes/mesh.h"
#include "geometry/shapes/primitives.h"
#include "geometry/shapes/vect.h"
#include "stdutils/log_fn.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

namespace delaunay {

enum class TriangulationPolicy
{
    PointCloud = 0,   ///< all points, the whole convex hull
    Constrained = 1,  ///< the region of the outer polyline minus the holes
};

/// Puts a face list in its canonical order: each face rotated to start at its smallest vertex
/// (the cyclic order, hence the orientation, is kept), the faces sorted by (first, second,
/// third) vertex. A counting sort on the first vertex, then a sort of each vertex's few faces.
template <typename I>
void canonical_face_order(std::vector<graphs::Triangle<I>>& faces)
{
    if (faces.empty()) { return; }
    I max_vertex = 0;
    for (auto& t : faces) {
        if (t[1] < t[0] && t[1] < t[2]) {
            t = {t[1], t[2], t[0]};
        } else if (t[2] < t[0] && t[2] < t[1]) {
            t = {t[2], t[0], t[1]};
        }
        max_vertex = std::max(max_vertex, t[0]);
    }
    std::vector<std::size_t> start(static_cast<std::size_t>(max_vertex) + 2, 0);
    for (const auto& t : faces) { start[static_cast<std::size_t>(t[0]) + 1]++; }
    for (std::size_t v = 1; v < start.size(); v++) { start[v] += start[v - 1]; }
    std::vector<graphs::Triangle<I>> sorted(faces.size());
    {
        std::vector<std::size_t> slot(start.begin(), start.end() - 1);
        for (const auto& t : faces) { sorted[slot[t[0]]++] = t; }
    }
    for (std::size_t v = 0; v + 1 < start.size(); v++) {
        const auto first = sorted.begin() + static_cast<std::ptrdiff_t>(start[v]);
        const auto last = sorted.begin() + static_cast<std::ptrdiff_t>(start[v + 1]);
        if (last - first > 1) { std::sort(first, last); }
    }
    faces = std::move(sorted);
}

template <typename F, typename I>
class Interface
{
public:
    using Point = shapes::Vect2d<F>;
    using Path = shapes::PointPath<Point>;
    using Cloud = shapes::PointCloud<Point>;
    using Result = shapes::Triangles<Point, I>;

    /// Keeps a copy of the log callback; an empty callback logs nothing.
    explicit Interface(stdutils::io::LogFn log) : m_log(std::move(log)) {}
    virtual ~Interface() = default;
    Interface(const Interface&) = delete;
    Interface& operator=(const Interface&) = delete;

    virtual void add_path(const Path& path) = 0;
    virtual void add_hole(const Path& path) = 0;
    virtual void add_steiner(const Cloud& cloud) = 0;
    virtual void clear_input() = 0;

    /// Triangulates the current input (which stays in place). Exceptions of the triangulator
    /// are logged with severity EXCPT and give an empty result.
    Result triangulate(TriangulationPolicy policy) const
    {
        Result result;
        try {
            triangulate_impl(policy, result);
        } catch (const std::exception& e) {
            result.vertices.clear();
            result.faces.clear();
            stdutils::io::log_if(m_log, stdutils::io::Severity::EXCPT, e.what());
        } catch (...) {
            result.vertices.clear();
            result.faces.clear();
            stdutils::io::log_if(m_log, stdutils::io::Severity::EXCPT, "An unknown exception occured");
        }
        return result;
    }

protected:
    virtual void triangulate_impl(TriangulationPolicy policy, Result& out) const = 0;

    stdutils::io::LogFn m_log;
};

/// How a plain point cloud (policy PointCloud) is triangulated. Both give the same faces (the
/// same tie-break among cocircular points); CGAL's incremental insertion is the default, as
/// divide and conquer is not faster on boundary samples yet.
enum class PointCloudMethod
{
    Cgal,              ///< CGAL's incremental Delaunay triangulation over a spatial sort
    DivideAndConquer,  ///< divide_and_conquer.h
};

/// The implementation: point clouds by CGAL's Delaunay triangulation or by divide and conquer
/// (divide_and_conquer.h), constrained input by CGAL's constrained Delaunay triangulation
/// (exact predicates, inexact constructions). Each call builds a fresh triangulation. CGAL
/// sorts the points spatially and inserts them with a hint; divide and conquer sorts them by
/// (x, y) and merges halves without any point location.
template <typename F, typename I>
class CgalDelaunayImpl final : public Interface<F, I>
{
public:
    using typename Interface<F, I>::Point;
    using typename Interface<F, I>::Path;
    using typename Interface<F, I>::Cloud;
    using typename Interface<F, I>::Result;
    /// A half-open range [first, last) of indices into `points`.
    using Range = std::pair<std::size_t, std::size_t>;

    /// Copies the log callback when the pointer is not null.
    explicit CgalDelaunayImpl(const stdutils::io::LogFn* log = nullptr, PointCloudMethod method = PointCloudMethod::Cgal);

    /// Adds a polyline and makes it the outer one: the last path added is the outer polyline,
    /// the earlier ones become holes (closed) or constrained polylines (open). A closed path
    /// needs 3 vertices, an open one 2; shorter ones are ignored with an error.
    void add_path(const Path& path) override;
    /// Adds a hole (closed) or a constrained polyline (open), with the same size checks.
    void add_hole(const Path& path) override;
    void add_steiner(const Cloud& cloud) override;
    void clear_input() override;

    const std::vector<Point>& input_points() const noexcept { return points; }

private:
    void triangulate_impl(TriangulationPolicy policy, Result& out) const override;
    bool accept_path(const Path& path, const char* caller) const;

    std::vector<Point> points;
    std::vector<Range> path_ranges;  ///< the outer path first
    std::vector<bool> path_closed;   ///< parallel to path_ranges
    std::vector<Range> steiner_ranges;
    bool has_outer_path = false;
    PointCloudMethod m_method;
};

/// The triangulator the pipeline uses.
template <typename F, typename I>
std::unique_ptr<Interface<F, I>> get_hardcoded_ref_impl(const stdutils::io::LogFn* log);
/// Kept for callers of the former name: the same implementation as get_hardcoded_ref_impl.
template <typename F, typename I>
std::unique_ptr<Interface<F, I>> get_poly2tri_impl(const stdutils::io::LogFn* log);

extern template class CgalDelaunayImpl<double, unsigned int>;
extern template std::unique_ptr<Interface<double, unsigned int>> get_hardcoded_ref_impl(const stdutils::io::LogFn*);
extern template std::unique_ptr<Interface<double, unsigned int>> get_poly2tri_impl(const stdutils::io::LogFn*);

}  // namespace delaunay
