#pragma once
// Shape tessellation: draw commands (styled groups of shapes) turned into the draw lists of the
// low-level renderer. Nothing here needs OpenGL; Draw2DShapes uploads and draws the lists.
//
// Two lists are built. "draw_cbps" holds the cubic Bézier paths, sampled into polylines at a
// resolution that depends on the zoom, so its geometry is rebuilt whenever the view changes.
// "draw_main" holds every other shape (point clouds, polylines, edge sets, triangle meshes),
// whose geometry only changes with the commands. A rebuild computes the geometry and appends it
// to the list's buffers, then locks them; a reuse walks the same passes over the locked buffers
// and only produces the draw calls again (colours, visibility and opacity never touch the
// geometry). Joins and widths are baked into the geometry.
//
// Outlines are hairlines (one-pixel lines) or thick contours: one quad per segment, offset by
// half the width on both sides, with an optional bevel triangle on the outer side of each turn.
// Closed paths are filled with the even-odd rule through triangle fans: a plain fan from the first
// vertex for small paths, a hierarchy of short fans for long ones.
// Only the 2D shapes are drawn; 3D shapes are ignored.

#include "geometry/shapes/bounding_box.h"
#include "geometry/shapes/mesh.h"
#include "geometry/shapes/primitives.h"
#include "geometry/shapes/shape_variant.h"
#include "renderer/canvas.h"
#include "renderer/draw_command.h"
#include "renderer/draw_list.h"
#include "stdutils/span.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace renderer {

/// Side of a path vertex's bevel: +1, -1, or 0 (none).
using BevelDir = std::int8_t;

/// A thick contour: per segment its start and end moved by +/- half the width along the
/// segment's normal (side A: +, side B: -), two points per segment on each side; one bevel
/// direction per path vertex.
template <typename F>
struct PathThickness
{
    F width = F(0);
    std::vector<shapes::Vect2d<F>> side_a;
    std::vector<shapes::Vect2d<F>> side_b;
    std::vector<BevelDir> bevel_dirs;
};

/// The thick contour of a polyline (see LineJoin). An open path of n vertices has n - 1
/// segments, a closed one n; fewer than 2 vertices give an empty contour.
template <typename F>
PathThickness<F> path_with_thickness(const shapes::PointPath<shapes::Vect2d<F>>& path, F width, LineJoin join);

/// One quad per edge, no joins.
template <typename F>
PathThickness<F> edges_with_thickness(const shapes::Edges<shapes::Vect2d<F>, unsigned>& edges, F width);

/// The float canvas of a double one: same screen rectangle and y direction, the world box
/// widened where it is degenerate (a reversed range becomes 0..2^-23, a zero-width range gets a
/// tiny width), the zoom recomputed to fit, the box centred along the axis with room to spare.
Canvas<float> convert_canvas(const Canvas<double>& canvas) noexcept;

// ---------------------------------------------------------------------------------------------
// Buffer writers
//
// Every writer appends to its buffer only while the buffer is unlocked; it always adds its
// element count to the range it is given (whose `begin` is the buffer's write index at the
// start of the pass). Index writers number vertices from the first vertex of the shape, which
// is vertex_cursor.begin + vertex_cursor.count at the time of the call, and then advance the
// cursor over the shape's vertices.
// ---------------------------------------------------------------------------------------------
namespace buffers {

using VertexBuffer = stdutils::LockedBuffer<std::array<float, 3>>;
using IndexBuffer = stdutils::LockedBuffer<unsigned>;

/// Each point as (x, y, 0).
template <typename F>
void write_vertices(VertexBuffer& buffer, const std::vector<shapes::Vect2d<F>>& points, Range& range);
/// The corners (x min, y min), (x min, y max), (x max, y min), (x max, y max): a triangle strip.
template <typename F>
void write_bb_corners(VertexBuffer& buffer, const shapes::BoundingBox2d<F>& box, Range& range);

/// One index per vertex of a shape of nb_vertices vertices.
void write_indices_for_points(IndexBuffer& buffer, std::size_t nb_vertices, Range& vertex_cursor, Range& range);
/// Pairs (i, i + 1 mod n): n - 1 for an open path (none below 1 vertex), n for a closed one (none below 2).
template <typename F>
void write_indices_for_lines(IndexBuffer& buffer, const shapes::PointPath<shapes::Vect2d<F>>& path, Range& vertex_cursor, Range& range);
/// The two vertices of every edge.
template <typename F>
void write_indices_for_lines(IndexBuffer& buffer, const shapes::Edges<shapes::Vect2d<F>, unsigned>& edges, Range& vertex_cursor,
                             Range& range);
/// The three sides of every triangle.
template <typename F>
void write_indices_for_lines(IndexBuffer& buffer, const shapes::Triangles<shapes::Vect2d<F>, unsigned>& mesh, Range& vertex_cursor,
                             Range& range);
/// The three vertices of every triangle.
template <typename F>
void write_indices_for_faces(IndexBuffer& buffer, const shapes::Triangles<shapes::Vect2d<F>, unsigned>& mesh, Range& vertex_cursor,
                             Range& range);
/// Closed paths of at least 3 vertices only. Up to 16 vertices: the fan (0, i, i + 1 mod n),
/// i = 0 .. n - 1 (its first and last triangles are degenerate, harmless under the invert
/// rule). Longer paths: fans over chunks of 16 consecutive vertices from each chunk's first
/// vertex, then the same over the polygon of the chunks' first vertices, until it is small;
/// the same points are covered an odd number of times, with triangles no longer than a chunk.
template <typename F>
void write_indices_for_evenodd_fill(IndexBuffer& buffer, const shapes::PointPath<shapes::Vect2d<F>>& path, Range& vertex_cursor,
                                    Range& range);
/// Two triangles per segment over side A (vertices 0 .. m - 1) and side B (m .. 2m - 1). The
/// vertex cursor advances over both sides.
template <typename F>
void write_indices_for_contour_thickness(IndexBuffer& buffer, const PathThickness<F>& thickness, Range& vertex_cursor, Range& range);
/// A triangle (side point, path vertex, side point) at every vertex whose bevel direction is not
/// 0, joining the end of the segment before the vertex to the start of the one after it. The
/// path cursor advances over the path's nb_path_vertices, the thickness cursor over both sides.
template <typename F>
void write_indices_for_contour_bevel_triangles(IndexBuffer& buffer, const PathThickness<F>& thickness, std::size_t nb_path_vertices,
                                               Range& path_cursor, Range& thickness_cursor, Range& range);

/// Ends a pass: moves the buffer's write index to range.begin + range.count. Throws
/// std::runtime_error "buffer size exceeded" when that passes the buffer's size (a reuse over
/// locked geometry that no longer matches the commands).
template <typename Buffer>
void end_pass(Buffer& buffer, const Range& range)
{
    const std::size_t index = range.begin + range.count;
    if (index > buffer.size()) { throw std::runtime_error("buffer size exceeded"); }
    buffer.set_index(index);
}

}  // namespace buffers

/// Counts of the last build.
struct RenderStats
{
    std::size_t nb_commands = 0;
    std::size_t nb_cbps = 0;
    std::size_t nb_cbp_nodes = 0;
    std::size_t nb_cbp_samples = 0;
    std::size_t nb_point_paths = 0;
    std::size_t nb_point_path_vertices = 0;
    unsigned draw_main_version = 0;
    unsigned draw_cbps_version = 0;
    /// How many times each list's geometry was computed (not reused) since construction.
    unsigned cbps_geometry_builds = 0;
    unsigned main_geometry_builds = 0;
};

/// The Bézier sampling of one path for one view.
struct CBPSegmentation
{
    shapes::PointPath<shapes::Vect2d<double>> nodes;     ///< segment end points
    shapes::PointPath<shapes::Vect2d<double>> polyline;  ///< adaptive samples
    PathThickness<double> thickness;                     ///< of the polyline
    shapes::BoundingBox2d<double> cp_box;                ///< of the control points
};

/// Builds the two draw lists from the commands and keeps the geometry between builds.
class ShapeTessellator
{
public:
    /// `cbp_length_resolution`: the largest length on screen (pixels) of one sampled piece of a
    /// Bézier curve; must be > 0.
    explicit ShapeTessellator(double cbp_length_resolution) noexcept : m_resolution(cbp_length_resolution) {}

    /// The Bézier list. Its geometry is recomputed unless `reuse` is set and the list was built
    /// before. `canvas` is the converted float canvas the list will be drawn with; `screen_canvas`
    /// the caller's canvas, which maps the fills' boxes to pixels.
    void build_cbps(DrawList& list, stdutils::Span<const DrawCommand<double>> commands, bool reuse, const Canvas<float>& canvas,
                    const Canvas<double>& screen_canvas, const DrawOptions& options);
    /// The list of the other shapes; geometry recomputed unless `reuse` is set and the list was
    /// built before.
    void build_main(DrawList& list, stdutils::Span<const DrawCommand<double>> commands, bool reuse, const Canvas<double>& screen_canvas,
                    const DrawOptions& options);

    /// The segmentation of one path for a canvas (also used by the tests).
    CBPSegmentation segment_cbp(const shapes::CubicBezierPath<shapes::Vect2d<double>>& path, const Canvas<float>& canvas, double width,
                                LineJoin join) const;

    const RenderStats& stats() const noexcept { return m_stats; }
    RenderStats& stats() noexcept { return m_stats; }

private:
    double m_resolution;
    std::vector<CBPSegmentation> m_segmentations;
    std::vector<PathThickness<double>> m_path_thickness;      ///< per point path or edge set, in command order
    std::vector<shapes::BoundingBox2d<double>> m_path_boxes;  ///< per point path or edge set (empty for edge sets)
    RenderStats m_stats;
};

extern template PathThickness<double> path_with_thickness(const shapes::PointPath<shapes::Vect2d<double>>&, double, LineJoin);
extern template PathThickness<double> edges_with_thickness(const shapes::Edges<shapes::Vect2d<double>, unsigned>&, double);

}  // namespace renderer
