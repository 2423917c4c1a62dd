// The Delaunay triangulator over CGAL (point clouds also by divide and conquer, on request).
// With exact_predicates.cpp, the only file of the project that includes CGAL.

#include "geometry/delaunay/triangulation.h"

#include "geometry/delaunay/divide_and_conquer.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Constrained_triangulation_face_base_2.h>
#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Spatial_sort_traits_adapter_2.h>
#include <CGAL/Triangulation_data_structure_2.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>
#include <CGAL/property_map.h>
#include <CGAL/spatial_sort.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

namespace delaunay {

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using CgalPoint = Kernel::Point_2;

constexpr std::size_t no_index = std::numeric_limits<std::size_t>::max();

// The input index of a vertex. CGAL default-initialises the info of the vertices it creates
// itself, so the initialiser matters: such a vertex reads as "no input point".
struct VertexInfo
{
    std::size_t index = no_index;
};
using VertexBase = CGAL::Triangulation_vertex_base_with_info_2<VertexInfo, Kernel>;

using DtTds = CGAL::Triangulation_data_structure_2<VertexBase>;
using Dt = CGAL::Delaunay_triangulation_2<Kernel, DtTds>;

// Faces of the constrained triangulation carry their nesting level: the number of closed
// polylines crossed from the outside; -1 before the flood fill reaches them.
struct FaceInfo
{
    int nesting = -1;
};
using CdtFaceBase = CGAL::Constrained_triangulation_face_base_2<Kernel, CGAL::Triangulation_face_base_with_info_2<FaceInfo, Kernel>>;
using CdtTds = CGAL::Triangulation_data_structure_2<VertexBase, CdtFaceBase>;
// Constraints may meet at input points but never cross: a crossing would need a new vertex,
// and CGAL throws instead of creating it.
using Cdt = CGAL::Constrained_Delaunay_triangulation_2<Kernel, CdtTds, CGAL::No_constraint_intersection_requiring_constructions_tag>;

// Inserts the points in a spatial order (a Hilbert sort, reproducible: CGAL shuffles with a
// fixed seed), each with the previous vertex's face as the location hint. A point equal to one
// already inserted lands on the existing vertex, which keeps the lowest input index. Points
// with a non-finite coordinate are skipped. With `handles`, records the vertex of every input
// point there (null for skipped points).
// The sort moves (point, input index) pairs rather than indices into the point list: the sort
// decides by coordinates alone, so it makes the same moves and yields the same order either
// way, but reads the coordinates it compares sequentially instead of through the indices.
template <typename Triangulation, typename F>
void insert_points(Triangulation& tri, const std::vector<shapes::Vect2d<F>>& points, std::vector<typename Triangulation::Vertex_handle>* handles)
{
    using IndexedPoint = std::pair<CgalPoint, std::size_t>;
    std::vector<IndexedPoint> sorted;
    sorted.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); i++) {
        const auto& p = points[i];
        if (std::isfinite(p.x) && std::isfinite(p.y)) { sorted.emplace_back(CgalPoint(static_cast<double>(p.x), static_cast<double>(p.y)), i); }
    }
    using SortTraits = CGAL::Spatial_sort_traits_adapter_2<Kernel, CGAL::First_of_pair_property_map<IndexedPoint>>;
    CGAL::spatial_sort(sorted.begin(), sorted.end(), SortTraits());

    if (handles) { handles->assign(points.size(), nullptr); }
    typename Triangulation::Face_handle hint;
    for (const auto& [point, i] : sorted) {
        const auto v = tri.insert(point, hint);
        if (v->info().index == no_index || i < v->info().index) { v->info().index = i; }
        if (handles) { (*handles)[i] = v; }
        hint = v->face();
    }
}

// Appends a face as a triple of input indices, skipping (and reporting) a face with a corner
// that is not an input point or with two equal corners.
template <typename I, typename FaceHandle>
void append_face(const FaceHandle& face, std::size_t nb_points, std::vector<graphs::Triangle<I>>& out, const stdutils::io::LogFn& log)
{
    const std::size_t a = face->vertex(0)->info().index;
    const std::size_t b = face->vertex(1)->info().index;
    const std::size_t c = face->vertex(2)->info().index;
    if (a >= nb_points || b >= nb_points || c >= nb_points || a == b || b == c || a == c) {
        stdutils::io::log_if(log, stdutils::io::Severity::ERR, "Invalid triangle");
        return;
    }
    out.push_back({static_cast<I>(a), static_cast<I>(b), static_cast<I>(c)});
}

}  // namespace

template <typename F, typename I>
CgalDelaunayImpl<F, I>::CgalDelaunayImpl(const stdutils::io::LogFn* log, PointCloudMethod method)
    : Interface<F, I>(log ? *log : stdutils::io::LogFn{})
    , m_method(method)
{
}

template <typename F, typename I>
bool CgalDelaunayImpl<F, I>::accept_path(const Path& path, const char* caller) const
{
    using stdutils::io::Severity::ERR;
    if (path.closed && path.vertices.size() < 3) {
        stdutils::io::log_if(this->m_log, ERR, std::string(caller) + ": Ignoring a closed polyline with less than 3 vertices");
        return false;
    }
    if (!path.closed && path.vertices.size() < 2) {
        stdutils::io::log_if(this->m_log, ERR, std::string(caller) + ": Ignoring an open polyline with less than 2 vertices");
        return false;
    }
    return true;
}

template <typename F, typename I>
void CgalDelaunayImpl<F, I>::add_path(const Path& path)
{
    if (!accept_path(path, "add_path()")) { return; }
    const Range range(points.size(), points.size() + path.vertices.size());
    points.insert(points.end(), path.vertices.begin(), path.vertices.end());
    path_ranges.insert(path_ranges.begin(), range);
    path_closed.insert(path_closed.begin(), path.closed);
    has_outer_path = true;
}

template <typename F, typename I>
void CgalDelaunayImpl<F, I>::add_hole(const Path& path)
{
    if (!accept_path(path, "add_hole()")) { return; }
    path_ranges.emplace_back(points.size(), points.size() + path.vertices.size());
    path_closed.push_back(path.closed);
    points.insert(points.end(), path.vertices.begin(), path.vertices.end());
}

template <typename F, typename I>
void CgalDelaunayImpl<F, I>::add_steiner(const Cloud& cloud)
{
    steiner_ranges.emplace_back(points.size(), points.size() + cloud.points.size());
    points.insert(points.end(), cloud.points.begin(), cloud.points.end());
}

template <typename F, typename I>
void CgalDelaunayImpl<F, I>::clear_input()
{
    points.clear();
    path_ranges.clear();
    path_closed.clear();
    steiner_ranges.clear();
    has_outer_path = false;
}

// Triangulation:
//  - PointCloud: Delaunay triangulation of every input point over their convex hull: all finite
//    faces of CGAL's triangulation, or the faces of divide_and_conquer_triangulation.
//  - Constrained: the points are inserted first, then the polyline segments as constraints.
//    A flood fill from the infinite face gives each face its nesting level, incremented when
//    crossing a segment of a closed polyline. With a closed outer polyline the faces of odd
//    level are inside (level 1 between the outer polyline and the holes, level 3 inside an
//    island within a hole, ...). With an open outer polyline nothing is enclosed by it, so the
//    faces of even level are kept: the convex hull minus the closed holes.
// The output lists faces in CGAL's face order and corners counterclockwise.
template <typename F, typename I>
void CgalDelaunayImpl<F, I>::triangulate_impl(TriangulationPolicy policy, Result& out) const
{
    using stdutils::io::Severity::WARN;
    out.vertices.clear();
    out.faces.clear();
    if (points.size() < 3) {
        stdutils::io::log_if(this->m_log, WARN, "Not enough points to triangulate. The output will be empty.");
        return;
    }
    if (policy == TriangulationPolicy::Constrained && !has_outer_path) {
        stdutils::io::log_if(this->m_log, WARN, "Missing the outer polyline for the constrained Delaunay triangulation. The output will be empty.");
        return;
    }
    std::vector<graphs::Triangle<I>> faces;

    if constexpr (std::is_same_v<F, double> && std::is_same_v<I, unsigned>) {
        if (policy != TriangulationPolicy::Constrained && m_method == PointCloudMethod::DivideAndConquer) {
            out.faces = divide_and_conquer_triangulation(points);
            out.vertices = points;
            return;
        }
    }
    if (policy != TriangulationPolicy::Constrained) {
        Dt dt;
        insert_points(dt, points, static_cast<std::vector<Dt::Vertex_handle>*>(nullptr));
        faces.reserve(dt.number_of_faces());
        for (const auto f : dt.finite_face_handles()) { append_face<I>(f, points.size(), faces, this->m_log); }
    } else {
        Cdt cdt;
        std::vector<Cdt::Vertex_handle> handles;
        insert_points(cdt, points, &handles);
        // Segments of the closed polylines, as pairs of canonical input indices (min, max).
        std::vector<std::pair<std::size_t, std::size_t>> borders;
        for (std::size_t r = 0; r < path_ranges.size(); r++) {
            const auto [first, last] = path_ranges[r];
            const std::size_t n = last - first;
            const std::size_t nb_segments = path_closed[r] ? n : n - 1;
            for (std::size_t k = 0; k < nb_segments; k++) {
                const auto va = handles[first + k];
                const auto vb = handles[first + (k + 1) % n];
                if (va == nullptr || vb == nullptr || va == vb) { continue; }
                cdt.insert_constraint(va, vb);
                if (path_closed[r]) { borders.emplace_back(std::minmax(va->info().index, vb->info().index)); }
            }
        }
        std::sort(borders.begin(), borders.end());
        // Without open polylines every constrained edge is a border: that also covers the
        // pieces of a segment that CGAL split at an input point lying on it. With open
        // polylines the borders are looked up by their end points.
        const bool any_open = std::find(path_closed.begin(), path_closed.end(), false) != path_closed.end();
        auto is_border = [&](const Cdt::Face_handle& f, int i) {
            if (!any_open) { return f->is_constrained(i); }
            const std::pair<std::size_t, std::size_t> key = std::minmax(f->vertex(Cdt::cw(i))->info().index, f->vertex(Cdt::ccw(i))->info().index);
            return std::binary_search(borders.begin(), borders.end(), key);
        };
        // Flood fill, one level at a time: faces reached without crossing a border get the
        // current level; the faces across borders seed the next level.
        std::deque<Cdt::Face_handle> next_level{cdt.infinite_face()};
        for (int level = 0; !next_level.empty(); level++) {
            std::deque<Cdt::Face_handle> queue;
            queue.swap(next_level);
            while (!queue.empty()) {
                const auto f = queue.front();
                queue.pop_front();
                if (f->info().nesting != -1) { continue; }
                f->info().nesting = level;
                for (int i = 0; i < 3; i++) {
                    const auto n = f->neighbor(i);
                    if (n->info().nesting != -1) { continue; }
                    (is_border(f, i) ? next_level : queue).push_back(n);
                }
            }
        }
        const bool closed_outer = path_closed.front();
        for (const auto f : cdt.finite_face_handles()) {
            const int level = f->info().nesting;
            if (level >= 0 && (level % 2 == 1) == closed_outer) { append_face<I>(f, points.size(), faces, this->m_log); }
        }
    }

    out.vertices = points;
    out.faces = std::move(faces);
}

template <typename F, typename I>
std::unique_ptr<Interface<F, I>> get_hardcoded_ref_impl(const stdutils::io::LogFn* log)
{
    return std::make_unique<CgalDelaunayImpl<F, I>>(log);
}

template <typename F, typename I>
std::unique_ptr<Interface<F, I>> get_poly2tri_impl(const stdutils::io::LogFn* log)
{
    return get_hardcoded_ref_impl<F, I>(log);
}

template class CgalDelaunayImpl<double, unsigned int>;
template std::unique_ptr<Interface<double, unsigned int>> get_hardcoded_ref_impl(const stdutils::io::LogFn*);
template std::unique_ptr<Interface<double, unsigned int>> get_poly2tri_impl(const stdutils::io::LogFn*);

}  // namespace delaunay
