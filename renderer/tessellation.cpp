/*
 * Turns the shapes of draw commands into the vertex and index buffers and the draw calls of a
 * DrawList. Strokes become one quad per segment, offset by half the width on each side, with bevel
 * triangles at the vertices where a path turns; closed paths are filled even-odd with a
 * hierarchical fan plus four bounding-box corners; hairlines and points index the same vertices.
 * Every writer advances its Range counts but appends data only while its buffer is unlocked, and
 * each build ends by locking all three buffers, so a build with reuse set recomputes the same
 * ranges and draw calls over the data already there. build_cbps and build_main cache their derived
 * geometry on a rebuild and then consume it in command and shape order, so that order must match
 * between the two steps.
 */
#include "renderer/tessellation.h"

#include "geometry/shapes/bezier_sampling.h"
#include "geometry/shapes/path_traversal.h"

#include <algorithm>
#include <cmath>

namespace renderer {

namespace {

using V2 = shapes::Vect2d<double>;
using PointPath2 = shapes::PointPath<V2>;
using Cbp2 = shapes::CubicBezierPath<V2>;
using Edges2 = shapes::Edges<V2, unsigned>;
using Mesh2 = shapes::Triangles<V2, unsigned>;

/// The offset of a segment's sides: the left normal (-dy, dx) scaled to half the width, left
/// unscaled when the segment's length is 0, infinite or not a number.
template <typename F>
shapes::Vect2d<F> side_offset(const shapes::Vect2d<F>& a, const shapes::Vect2d<F>& b, F width)
{
    // Example: a = (0, 0), b = (2, 0), width 1 gives n = (0, 2) and len 2, scaled by 0.5 / 2 to
    // (0, 0.5). The sides then run 0.5 above and below the segment. A zero-length segment keeps n
    // = (0, 0), so both of its sides collapse onto the point.
    shapes::Vect2d<F> n(-(b.y - a.y), b.x - a.x);
    const F len = n.norm();
    if (len > F(0) && std::isfinite(len)) { n *= (width / F(2)) / len; }
    return n;
}

template <typename F>
void add_segment(PathThickness<F>& t, const shapes::Vect2d<F>& a, const shapes::Vect2d<F>& b)
{
    // Each segment adds exactly two points to each side: side_a[2k] and side_a[2k + 1] are segment
    // k's start and end on the +offset side, and side_b holds the same points at the same indices
    // on the -offset side. The contour and bevel index writers depend on this pairing.
    const auto off = side_offset(a, b, t.width);
    t.side_a.push_back(a + off);
    t.side_a.push_back(b + off);
    t.side_b.push_back(a - off);
    t.side_b.push_back(b - off);
}

// Even-odd fill of a closed polygon as a hierarchy of short fans.
//
// Under the invert rule a set of triangles fills exactly the points covered an odd number of
// times, so a closed chain of edges is filled by the fan (a, v_i, v_i+1) from any apex a: a point
// is covered by as many fan triangles as the chain crosses a ray from it, modulo 2. Parities add,
// so the polygon v_0 .. v_m-1 can be cut into chunks v_k .. v_e (e = k + B, the last one ending
// at v_0): each chunk closed by its chord v_e -> v_k, plus the coarse polygon of the chunk starts
// v_0, v_B, v_2B, ... whose edges are the chords reversed. The chords cancel, modulo 2, and what
// is left is the polygon's own boundary. Each chunk is fanned from its first vertex and the
// coarse polygon is cut again, until it has at most B vertices.
//
// A single fan from v_0 draws long slivers across the whole shape, which a tile-based software
// rasteriser bins into every tile they cross; here a triangle is as long as its chunk, and the
// coarse levels hold B times fewer triangles each. Polygons of at most B vertices keep the plain
// fan (0, i, i + 1 mod m), degenerate first and last triangles included.
constexpr std::size_t evenodd_fan_chunk = 16;

/// Number of indices the hierarchical fan writes for a closed polygon of m vertices.
std::size_t evenodd_fill_index_count(std::size_t m)
{
    // Must equal what hierarchical_fan emits times 3, because the index range is counted from this
    // even when the buffer is locked and nothing is emitted. Example m = 40: chunks = 3; each
    // chunk emits its size minus 1 triangles (15 + 15 + 7 = 37 = m - chunks), giving 111 indices.
    // The coarse triangle of 3 vertices takes the plain fan, 9 indices, for 120 in total.
    if (m < 3) { return 0; }
    if (m <= evenodd_fan_chunk) { return 3 * m; }
    const std::size_t chunks = (m + evenodd_fan_chunk - 1) / evenodd_fan_chunk;
    return 3 * (m - chunks) + evenodd_fill_index_count(chunks);
}

/// Calls emit(a, b, c) for every triangle of the hierarchical fan over `ring` (vertex offsets of
/// a closed polygon, in order).
template <typename Emit>
void hierarchical_fan(const std::vector<std::size_t>& ring, Emit&& emit)
{
    const std::size_t m = ring.size();
    if (m < 3) { return; }
    if (m <= evenodd_fan_chunk)
    {
        // m triangles for m vertices. The first, (0, 0, 1), and the last, (0, m-1, 0), have zero
        // area but still count in 3 * m.
        for (std::size_t i = 0; i < m; i++) { emit(ring[0], ring[i], ring[(i + 1) % m]); }
        return;
    }
    std::vector<std::size_t> coarse;
    coarse.reserve((m + evenodd_fan_chunk - 1) / evenodd_fan_chunk);
    // Chunk k fans from ring[k] over ring[k+1 .. end-1]. The last triangle reaches ring[end mod
    // m], the next chunk's start or ring[0], so consecutive chunks share their boundary vertex.
    for (std::size_t k = 0; k < m; k += evenodd_fan_chunk)
    {
        const std::size_t end = std::min(k + evenodd_fan_chunk, m);
        for (std::size_t i = k + 1; i < end; i++) { emit(ring[k], ring[i], ring[(i + 1) % m]); }
        coarse.push_back(ring[k]);
    }
    // Terminates because the coarse ring has ceil(m / 16) < m vertices whenever m > 16. The same
    // emit callback receives the coarse triangles, so they land in the same index range.
    hierarchical_fan(coarse, emit);
}

/// Fills the range's data only while the buffer is unlocked; counts always.
template <typename Buffer, typename T>
void put(Buffer& buffer, const T& value)
{
    // The caller adds to the range's count itself, so locked and unlocked builds produce the same
    // ranges.
    if (!buffer.is_locked()) { buffer.push_back(value); }
}

// The vertex offset of the next shape in a pass: where the pass began plus the vertices that
// earlier shapes of that pass have claimed. Each index writer reads it before advancing the
// cursor, so shapes must be visited in the same order in which their vertices were written.
std::size_t first_vertex(const buffers::Range& cursor) noexcept { return cursor.begin + cursor.count; }

/// A face whose three vertices exist (a face pointing past the vertex list is not drawn, so
/// the GPU never reads outside the shape's vertices).
template <typename Face>
bool valid_face(const Face& t, std::size_t nb_vertices) noexcept
{
    // Face indices are relative to the shape's own vertex list; the shape's base offset is added
    // only after this check.
    return t[0] < nb_vertices && t[1] < nb_vertices && t[2] < nb_vertices;
}

float clamp01(float v) noexcept { return std::clamp(v, 0.f, 1.f); }

/// The command box in pixels of the caller's canvas, rounded outwards and grown by 1 pixel.
std::array<float, 4> screen_box_of(const shapes::BoundingBox2d<double>& box, const Canvas<double>& c)
{
    // World to pixels: x = (wx - view.x_min) * scale + screen_offset.x. Example: view.x_min 0,
    // scale 2, offset 10, box x from 1 to 3.2 gives 12 to 16.4. After rounding outwards and
    // growing by 1 pixel, that becomes 11 to 18.
    const double x0 = (box.x_min - c.view.x_min) * c.scale + c.screen_offset.x;
    const double x1 = (box.x_max - c.view.x_min) * c.scale + c.screen_offset.x;
    double y0 = 0;
    double y1 = 0;
    // With flip_y, pixel y grows with world y. Otherwise it is measured downward from view.y_max,
    // so box.y_max gives the smaller pixel y.
    if (c.flip_y)
    {
        y0 = (box.y_min - c.view.y_min) * c.scale + c.screen_offset.y;
        y1 = (box.y_max - c.view.y_min) * c.scale + c.screen_offset.y;
    }
    else
    {
        y0 = (c.view.y_max - box.y_max) * c.scale + c.screen_offset.y;
        y1 = (c.view.y_max - box.y_min) * c.scale + c.screen_offset.y;
    }
    // min and max make the order independent of the sign of scale. The result is ordered {x_min,
    // x_max, y_min, y_max}.
    return {static_cast<float>(std::floor(std::min(x0, x1)) - 1.0), static_cast<float>(std::ceil(std::max(x0, x1)) + 1.0),
            static_cast<float>(std::floor(std::min(y0, y1)) - 1.0), static_cast<float>(std::ceil(std::max(y0, y1)) + 1.0)};
}

DrawList::DrawCall make_call(DrawCmd cmd, const buffers::Range& indices, const std::array<float, 4>& color)
{
    DrawList::DrawCall call;
    call.cmd = cmd;
    // index_range is half-open, [begin, begin + count). Callers add a call only when count > 0.
    call.index_range = {indices.begin, indices.begin + indices.count};
    call.color = color;
    return call;
}

DrawList::DrawCall make_fill_call(const buffers::Range& indices, const DrawCommand<double>& cmd, const DrawOptions& options,
                                  const buffers::Range& quad, const shapes::BoundingBox2d<double>& box, const Canvas<double>& canvas)
{
    auto color = cmd.fill_color;
    // Only alpha is scaled. Example: alpha 0.8 with fill_opacity 1.5 stays 0.8 after the clamp,
    // and with fill_opacity 0.5 it becomes 0.4.
    color[3] *= clamp01(options.fill_opacity);
    auto call = make_call(DrawCmd::Triangles_EvenOdd, indices, color);
    // The fill needs both the four corners written to evenodd_quads, starting at quad.begin, and
    // the command's box in pixels of the caller's double canvas.
    call.quad_first_vertex = quad.begin;
    call.screen_box = screen_box_of(box, canvas);
    return call;
}

DrawList::DrawCall make_points_call(const buffers::Range& indices, const DrawCommand<double>& cmd, const DrawOptions& options)
{
    // A point_shape of 1 selects round points; any other value selects square ones. The size is at
    // least 1 pixel, and the outline is 1 pixel when either the options or the command ask for
    // one.
    auto call = make_call(cmd.point_shape == 1 ? DrawCmd::RoundPoints : DrawCmd::SquarePoints, indices, cmd.point_color);
    call.outline_color = cmd.point_outline_color;
    call.size = std::max(options.point_size, 1.f);
    call.outline_size = (options.point_outline || cmd.point_outline) ? 1.f : 0.f;
    return call;
}

/// A pass over one buffer: starts at its write index.
template <typename Buffer>
buffers::Range begin_pass(const Buffer& buffer) noexcept
{
    // The range starts at the buffer's current index with nothing counted yet; the writers grow
    // count.
    return {buffer.index(), 0};
}

/// Starts a build: a reuse keeps the data and rewinds; a rebuild empties the list (new version).
void start_build(DrawList& list, bool reuse)
{
    // A reuse keeps the vertex and index data and rebuilds only the draw calls, which is what lets
    // a change of options alone skip retessellation.
    if (reuse) { list.clear_draw_calls(); }
    else { list.clear_all(); }
}

/// Ends a build: locks the buffers that are not locked yet.
void lock_all(DrawList& list)
{
    // Each lock is guarded so a buffer already locked by a reused build is not locked again. After
    // locking, the writers of later reused builds only count.
    if (!list.vertices.is_locked()) { list.vertices.lock(); }
    if (!list.indices.is_locked()) { list.indices.lock(); }
    if (!list.evenodd_quads.is_locked()) { list.evenodd_quads.lock(); }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Thick contours
// ---------------------------------------------------------------------------------------------

template <typename F>
PathThickness<F> path_with_thickness(const shapes::PointPath<shapes::Vect2d<F>>& path, F width, LineJoin join)
{
    using Vec = shapes::Vect2d<F>;
    // For n < 2 there is no segment; otherwise a closed path has n segments and an open one has n
    // - 1, each taking 2 points per side.
    PathThickness<F> t;
    t.width = width;
    const std::size_t n = path.vertices.size();
    const std::size_t nb_segments = n < 2 ? 0 : (path.closed ? n : n - 1);
    t.side_a.reserve(2 * nb_segments);
    t.side_b.reserve(2 * nb_segments);
    t.bevel_dirs.reserve(n);
    // The bevel writer reads bevel_dirs[i] as the turn at vertex i and side entries 2i and 2i + 1
    // as the segment leaving vertex i. These callbacks must therefore push segments and directions
    // in vertex order, one direction per vertex.
    shapes::traverse_vertices_and_edges(
        path,
        [&](const Vec& p0, const Vec& p1) {
            add_segment(t, p0, p1);
            t.bevel_dirs.push_back(0);
        },
        [&](const Vec& p, const Vec& v, const Vec& q) {
            switch (join)
            {
                // Hairline and Plain joins record no turn, so no bevel triangle is ever drawn for
                // them.
                case LineJoin::Hairline:
                case LineJoin::Plain:
                    add_segment(t, v, q);
                    t.bevel_dirs.push_back(0);
                    break;
                case LineJoin::Bevel:
                {
                    // The sign of the turn at v: the cross product of the incoming and the
                    // outgoing direction, (v - p) x (q - v) with the y axis's sign convention.
                    add_segment(t, v, q);
                    // Example p = (0, 0), v = (1, 0), q = (1, 1): turn = 0 * 0 - 1 * 1 = -1, so
                    // the direction is -1. A left turn (y up) opens its gap on side_b, the -offset
                    // side, which is the side a negative direction selects in the bevel writer.
                    // Collinear points give 0 and no bevel.
                    const F turn = (v.y - p.y) * (q.x - v.x) - (v.x - p.x) * (q.y - v.y);
                    t.bevel_dirs.push_back(turn > F(0) ? BevelDir{1} : (turn < F(0) ? BevelDir{-1} : BevelDir{0}));
                    break;
                }
                default: break;
            }
        },
        [&](const Vec&, const Vec&) { t.bevel_dirs.push_back(0); });
    return t;
}

template <typename F>
PathThickness<F> edges_with_thickness(const shapes::Edges<shapes::Vect2d<F>, unsigned>& edges, F width)
{
    // Edges that name a missing vertex are skipped here exactly as the hairline writer skips them.
    // bevel_dirs stays empty, which matches the fact that edge sets get no bevels.
    PathThickness<F> t;
    t.width = width;
    t.side_a.reserve(2 * edges.edges.size());
    t.side_b.reserve(2 * edges.edges.size());
    for (const auto& e : edges.edges)
    {
        if (e.first >= edges.vertices.size() || e.second >= edges.vertices.size()) { continue; }
        add_segment(t, edges.vertices[e.first], edges.vertices[e.second]);
    }
    return t;
}

// The template bodies live only in this file, so the double versions used by the builders are
// instantiated here.
template PathThickness<double> path_with_thickness(const shapes::PointPath<shapes::Vect2d<double>>&, double, LineJoin);
template PathThickness<double> edges_with_thickness(const shapes::Edges<shapes::Vect2d<double>, unsigned>&, double);

// ---------------------------------------------------------------------------------------------
// Canvas conversion
// ---------------------------------------------------------------------------------------------

Canvas<float> convert_canvas(const Canvas<double>& c) noexcept
{
    // The float machine epsilon, 2^-23, used as the smallest widening of a degenerate range.
    constexpr float eps = 1.1920929e-7f;
    // Makes every view range have hi > lo in float. An inverted range becomes [0, eps]. An empty
    // one is widened by eps near 0, and by a relative step when its magnitude is above 1, where lo
    // + eps could round back to lo; example: 1000.f + eps == 1000.f in float.
    const auto fix_range = [](float& lo, float& hi) {
        if (hi < lo)
        {
            lo = 0.f;
            hi = eps;
        }
        else if (hi == lo)
        {
            if (std::abs(lo) <= 1.f) { hi = lo + eps; }
            else if (lo > 0.f) { hi = lo * 1.0000001f; }
            else { lo = hi * 1.0000001f; }
        }
    };
    Canvas<float> f;
    // The double canvas values are narrowed to float here; the scale and offsets come only from
    // the reframe below.
    f.screen_origin = shapes::Vect2d<float>(c.screen_origin);
    f.screen_size = shapes::Vect2d<float>(c.screen_size);
    f.flip_y = c.flip_y;
    f.view.x_min = static_cast<float>(c.view.x_min);
    f.view.x_max = static_cast<float>(c.view.x_max);
    f.view.y_min = static_cast<float>(c.view.y_min);
    f.view.y_max = static_cast<float>(c.view.y_max);
    fix_range(f.view.x_min, f.view.x_max);
    fix_range(f.view.y_min, f.view.y_max);
    shapes::BoundingBox2d<float> screen;
    screen.x_min = f.screen_origin.x;
    screen.x_max = f.screen_origin.x + f.screen_size.x;
    screen.y_min = f.screen_origin.y;
    screen.y_max = f.screen_origin.y + f.screen_size.y;
    // The result is rebuilt from the widened float view and the screen rectangle rather than cast
    // field by field from c.
    return Canvas<float>::reframe_in_screen_space(f.view, screen, f.flip_y);
}

// ---------------------------------------------------------------------------------------------
// Buffer writers
// ---------------------------------------------------------------------------------------------

namespace buffers {

template <typename F>
void write_vertices(VertexBuffer& buffer, const std::vector<shapes::Vect2d<F>>& points, Range& range)
{
    if (!buffer.is_locked())
    {
        // Every vertex gets z = 0. The count grows by the full point count whether or not anything
        // was written.
        for (const auto& p : points) { buffer.push_back({static_cast<float>(p.x), static_cast<float>(p.y), 0.f}); }
    }
    range.count += points.size();
}

template <typename F>
void write_bb_corners(VertexBuffer& buffer, const shapes::BoundingBox2d<F>& box, Range& range)
{
    const auto x0 = static_cast<float>(box.x_min), x1 = static_cast<float>(box.x_max);
    const auto y0 = static_cast<float>(box.y_min), y1 = static_cast<float>(box.y_max);
    // Corner order: (x0, y0), (x0, y1), (x1, y0), (x1, y1). Each even-odd fill owns exactly these
    // 4 quad vertices from its quad_first_vertex.
    put(buffer, std::array<float, 3>{x0, y0, 0.f});
    put(buffer, std::array<float, 3>{x0, y1, 0.f});
    put(buffer, std::array<float, 3>{x1, y0, 0.f});
    put(buffer, std::array<float, 3>{x1, y1, 0.f});
    range.count += 4;
}

// One index per vertex. It advances both the index range and the vertex cursor, so the next
// shape's points start right after these.
void write_indices_for_points(IndexBuffer& buffer, std::size_t nb_vertices, Range& vertex_cursor, Range& range)
{
    const std::size_t base = first_vertex(vertex_cursor);
    if (!buffer.is_locked())
    {
        for (std::size_t i = 0; i < nb_vertices; i++) { buffer.push_back(static_cast<unsigned>(base + i)); }
    }
    range.count += nb_vertices;
    vertex_cursor.count += nb_vertices;
}

template <typename F>
void write_indices_for_lines(IndexBuffer& buffer, const shapes::PointPath<shapes::Vect2d<F>>& path, Range& vertex_cursor, Range& range)
{
    const std::size_t n = path.vertices.size();
    const std::size_t base = first_vertex(vertex_cursor);
    // Example: a closed path of 4 vertices draws 0-1, 1-2, 2-3, 3-0, while an open one stops at
    // 2-3. A closed path of 2 vertices draws the pair twice. The modulo runs only when pairs > 0,
    // which implies n > 0.
    const std::size_t pairs = path.closed ? (n >= 2 ? n : 0) : (n >= 1 ? n - 1 : 0);
    if (!buffer.is_locked())
    {
        for (std::size_t i = 0; i < pairs; i++)
        {
            buffer.push_back(static_cast<unsigned>(base + i));
            buffer.push_back(static_cast<unsigned>(base + (i + 1) % n));
        }
    }
    range.count += 2 * pairs;
    // The cursor moves by all n vertices even when no line is drawn (n = 1). That keeps the next
    // shape's base aligned with the vertices written for it.
    vertex_cursor.count += n;
}

template <typename F>
void write_indices_for_lines(IndexBuffer& buffer, const shapes::Edges<shapes::Vect2d<F>, unsigned>& edges, Range& vertex_cursor,
                             Range& range)
{
    const std::size_t base = first_vertex(vertex_cursor);
    const std::size_t n = edges.vertices.size();
    const bool write = !buffer.is_locked();
    for (const auto& e : edges.edges)
    {
        if (e.first >= n || e.second >= n) { continue; }  // an edge to a missing vertex is not drawn
        if (write)
        {
            buffer.push_back(static_cast<unsigned>(base + e.first));
            buffer.push_back(static_cast<unsigned>(base + e.second));
        }
        range.count += 2;
    }
    // The cursor moves by the whole vertex list, including vertices that no valid edge uses.
    vertex_cursor.count += n;
}

template <typename F>
void write_indices_for_lines(IndexBuffer& buffer, const shapes::Triangles<shapes::Vect2d<F>, unsigned>& mesh, Range& vertex_cursor,
                             Range& range)
{
    const std::size_t base = first_vertex(vertex_cursor);
    const bool write = !buffer.is_locked();
    for (const auto& t : mesh.faces)
    {
        if (!valid_face(t, mesh.vertices.size())) { continue; }
        if (write)
        {
            const unsigned a = static_cast<unsigned>(base + t[0]), b = static_cast<unsigned>(base + t[1]),
                           c = static_cast<unsigned>(base + t[2]);
            // Each triangle becomes three lines, so an edge shared by two faces is drawn twice.
            for (unsigned i : {a, b, b, c, c, a}) { buffer.push_back(i); }
        }
        range.count += 6;
    }
    vertex_cursor.count += mesh.vertices.size();
}

template <typename F>
void write_indices_for_faces(IndexBuffer& buffer, const shapes::Triangles<shapes::Vect2d<F>, unsigned>& mesh, Range& vertex_cursor,
                             Range& range)
{
    // Unlike the even-odd path fill, these are plain triangles drawn as they are.
    const std::size_t base = first_vertex(vertex_cursor);
    const bool write = !buffer.is_locked();
    for (const auto& t : mesh.faces)
    {
        if (!valid_face(t, mesh.vertices.size())) { continue; }
        if (write)
        {
            for (int k = 0; k < 3; k++) { buffer.push_back(static_cast<unsigned>(base + t[k])); }
        }
        range.count += 3;
    }
    vertex_cursor.count += mesh.vertices.size();
}

template <typename F>
void write_indices_for_evenodd_fill(IndexBuffer& buffer, const shapes::PointPath<shapes::Vect2d<F>>& path, Range& vertex_cursor,
                                    Range& range)
{
    const std::size_t n = path.vertices.size();
    const std::size_t base = first_vertex(vertex_cursor);
    // The cursor moves before the early return, so an open path or one of fewer than 3 vertices
    // still claims the vertex slots that write_vertices gave it.
    vertex_cursor.count += n;
    if (!path.closed || n < 3) { return; }
    if (!buffer.is_locked())
    {
        // The path's vertices are contiguous, so the ring is simply 0 .. n-1 and base is added on
        // emit.
        std::vector<std::size_t> ring(n);
        for (std::size_t i = 0; i < n; i++) { ring[i] = i; }
        hierarchical_fan(ring, [&](std::size_t a, std::size_t b, std::size_t c) {
            buffer.push_back(static_cast<unsigned>(base + a));
            buffer.push_back(static_cast<unsigned>(base + b));
            buffer.push_back(static_cast<unsigned>(base + c));
        });
    }
    // Counted from the formula rather than from what was pushed, so a locked buffer yields the
    // same range as the build that wrote it.
    range.count += evenodd_fill_index_count(n);
}

template <typename F>
void write_indices_for_contour_thickness(IndexBuffer& buffer, const PathThickness<F>& thickness, Range& vertex_cursor, Range& range)
{
    // Layout written by the builders: side_a's m points at base, then side_b's points at base + m.
    const std::size_t m = thickness.side_a.size();
    const std::size_t base = first_vertex(vertex_cursor);
    vertex_cursor.count += m + thickness.side_b.size();
    // One quad per segment: fewer than 3 side points (A and B together) hold no segment.
    if (m + thickness.side_b.size() < 3 || thickness.side_b.size() != m) { return; }
    const std::size_t nb_segments = m / 2;
    if (!buffer.is_locked())
    {
        for (std::size_t k = 0; k < nb_segments; k++)
        {
            const std::size_t j = 2 * k;
            // Segment k is the quad A(j), B(j), A(j+1), B(j+1), drawn as two triangles. Example:
            // with one segment (m = 2), the indices are base + {0, 2, 1, 1, 2, 3}.
            for (std::size_t i : {j, m + j, j + 1, j + 1, m + j, m + j + 1}) { buffer.push_back(static_cast<unsigned>(base + i)); }
        }
    }
    range.count += 6 * nb_segments;
}

template <typename F>
void write_indices_for_contour_bevel_triangles(IndexBuffer& buffer, const PathThickness<F>& thickness, std::size_t n, Range& path_cursor,
                                               Range& thickness_cursor, Range& range)
{
    // Two cursors advance together: path_cursor over the polyline vertices, which are the bevel
    // apexes, and thickness_cursor over the side points of the same shape.
    const std::size_t path_base = first_vertex(path_cursor);
    const std::size_t m = thickness.side_a.size();
    const std::size_t a_base = first_vertex(thickness_cursor);
    const std::size_t b_base = a_base + m;
    path_cursor.count += n;
    thickness_cursor.count += m + thickness.side_b.size();
    // A path of fewer than 2 vertices, or one whose bevel list is shorter than its vertex count
    // (edge sets have none), gives no bevels. Its cursors still move.
    if (n < 2 || thickness.bevel_dirs.size() < n) { return; }
    const bool write = !buffer.is_locked();
    const auto tri = [&](std::size_t a, std::size_t c, std::size_t b) {
        if (write)
        {
            buffer.push_back(static_cast<unsigned>(a));
            buffer.push_back(static_cast<unsigned>(c));
            buffer.push_back(static_cast<unsigned>(b));
        }
        range.count += 3;
    };
    for (std::size_t i = 0; i < n; i++)
    {
        const BevelDir dir = thickness.bevel_dirs[i];
        if (dir == 0) { continue; }
        // The end of the segment that arrives at vertex i (the last segment for vertex 0) and
        // the start of the one that leaves it.
        const std::size_t end_prev = i == 0 ? 2 * n - 1 : 2 * i - 1;
        const std::size_t start_next = 2 * i;
        // An open path has 2(n - 1) side points, so vertex 0's index 2n - 1 is out of range and
        // vertex 0 never gets a bevel.
        if (end_prev >= m || start_next >= m) { continue; }
        // The triangle fills the wedge between the arriving and the leaving segment on the side
        // the turn opens. A negative direction uses side_b's points and a positive one uses
        // side_a's.
        if (dir < 0) { tri(b_base + start_next, path_base + i, b_base + end_prev); }
        else { tri(a_base + end_prev, path_base + i, a_base + start_next); }
    }
}

// Double instantiations of the writers, used by the builders below and available to other files.
template void write_vertices(VertexBuffer&, const std::vector<shapes::Vect2d<double>>&, Range&);
template void write_bb_corners(VertexBuffer&, const shapes::BoundingBox2d<double>&, Range&);
template void write_indices_for_lines(IndexBuffer&, const PointPath2&, Range&, Range&);
template void write_indices_for_lines(IndexBuffer&, const Edges2&, Range&, Range&);
template void write_indices_for_lines(IndexBuffer&, const Mesh2&, Range&, Range&);
template void write_indices_for_faces(IndexBuffer&, const Mesh2&, Range&, Range&);
template void write_indices_for_evenodd_fill(IndexBuffer&, const PointPath2&, Range&, Range&);
template void write_indices_for_contour_thickness(IndexBuffer&, const PathThickness<double>&, Range&, Range&);
template void write_indices_for_contour_bevel_triangles(IndexBuffer&, const PathThickness<double>&, std::size_t, Range&, Range&, Range&);

}  // namespace buffers

// ---------------------------------------------------------------------------------------------
// Draw-list building
// ---------------------------------------------------------------------------------------------

CBPSegmentation ShapeTessellator::segment_cbp(const Cbp2& path, const Canvas<float>& canvas, double width, LineJoin join) const
{
    CBPSegmentation seg;
    // The float canvas's visible box, widened into a double box for the sampler.
    const auto vis_f = canvas.visible_world_box();
    shapes::BoundingBox2d<double> visible;
    visible.add(vis_f.x_min, vis_f.y_min).add(vis_f.x_max, vis_f.y_max);
    // The largest piece on screen is the resolution in pixels: in world units, divided by the zoom.
    const double tolerance = static_cast<double>(static_cast<float>(m_resolution)) / static_cast<double>(canvas.scale);
    seg.nodes = shapes::extract_endpoints(path);
    // The sampler receives the stroke width and the visible box along with the tolerance; the
    // thick contour is then built on its polyline.
    seg.polyline = shapes::CasteljauSamplingCubicBezier<double, shapes::Point2d>::sample(path, tolerance, width, &visible);
    seg.thickness = path_with_thickness(seg.polyline, width, join);
    // A cubic Bézier curve lies within the convex hull of its control points, so this box contains
    // the whole curve and is a valid bound for the even-odd fill quad.
    seg.cp_box = shapes::bounding_box<double>(path.control_points);
    return seg;
}

void ShapeTessellator::build_cbps(DrawList& list, stdutils::Span<const DrawCommand<double>> commands, bool reuse,
                                  const Canvas<float>& canvas, const Canvas<double>& screen_canvas, const DrawOptions& options)
{
    using namespace buffers;
    // A list never built has no geometry to reuse.
    reuse = reuse && list.version != 0;
    if (!reuse)
    {
        // Rebuild: one segmentation per CBP, in command order then shape order, which is the order
        // the loop below consumes them.
        m_segmentations.clear();
        for (const auto& cmd : commands)
        {
            for (const auto* shape : cmd.shapes)
            {
                if (const auto* cbp = shape ? std::get_if<Cbp2>(shape) : nullptr)
                {
                    m_segmentations.push_back(segment_cbp(*cbp, canvas, static_cast<double>(cmd.stroke_width), options.cbp_line_join));
                }
            }
        }
        m_stats.cbps_geometry_builds++;
    }
    start_build(list, reuse);
    m_stats.nb_commands = commands.size();
    m_stats.nb_cbps = m_stats.nb_cbp_nodes = m_stats.nb_cbp_samples = 0;

    std::size_t seg_index = 0;
    for (const auto& cmd : commands)
    {
        // This command's segmentations, in shape order.
        std::vector<const CBPSegmentation*> segs;
        std::vector<const Cbp2*> paths;
        for (const auto* shape : cmd.shapes)
        {
            if (const auto* cbp = shape ? std::get_if<Cbp2>(shape) : nullptr)
            {
                // Reached when the commands hold more CBPs than the cached segmentations, i.e.
                // they changed while reuse was requested.
                if (seg_index >= m_segmentations.size()) { throw std::runtime_error("buffer size exceeded"); }
                segs.push_back(&m_segmentations[seg_index++]);
                paths.push_back(cbp);
            }
        }
        if (!cmd.draw_cbps || cmd.shapes.empty()) { continue; }
        for (std::size_t k = 0; k < segs.size(); k++)
        {
            const std::size_t p = paths[k]->control_points.size();
            m_stats.nb_cbps++;
            // Example: an open path with 7 control points (2 cubic segments) has 3 nodes; a closed
            // one with 6 control points has 2.
            m_stats.nb_cbp_nodes += paths[k]->closed ? p / 3 : p / 3 + 1;
            m_stats.nb_cbp_samples += segs[k]->polyline.vertices.size();
        }

        // 1. Polyline vertices (P); the command box from the control points.
        Range P = begin_pass(list.vertices);
        shapes::BoundingBox2d<double> box;
        for (const auto* s : segs)
        {
            write_vertices(list.vertices, s->polyline.vertices, P);
            box.add(s->cp_box);
        }
        end_pass(list.vertices, P);
        // An empty box means no CBP with control points in this command. The fill quad needs a
        // box, so nothing further is built for it.
        if (box.empty()) { continue; }
        // 2. Box corners (Q).
        Range Q = begin_pass(list.evenodd_quads);
        write_bb_corners(list.evenodd_quads, box, Q);
        end_pass(list.evenodd_quads, Q);
        // 3. Even-odd fill.
        Range I = begin_pass(list.indices);
        // Each index pass restarts a cursor at its vertex range's begin and walks the shapes in
        // the same order the vertices were written.
        Range cursor{P.begin, 0};
        for (const auto* s : segs) { write_indices_for_evenodd_fill(list.indices, s->polyline, cursor, I); }
        end_pass(list.indices, I);
        if (options.draw_shapes && options.fill_cbps && options.fill_enabled && cmd.draw_fill && I.count > 0)
        {
            list.draw_calls.push_back(make_fill_call(I, cmd, options, Q, box, screen_canvas));
        }
        const bool outline = options.draw_shapes && options.draw_outline && cmd.draw_outline;
        // The hairline and thick-outline conditions complement each other, so a command's outline
        // is drawn in exactly one of the two ways.
        const bool hairline = cmd.stroke_width == 0.f || options.cbp_line_join == LineJoin::Hairline;
        // 4. Hairlines.
        I = begin_pass(list.indices);
        cursor = {P.begin, 0};
        for (const auto* s : segs) { write_indices_for_lines(list.indices, s->polyline, cursor, I); }
        end_pass(list.indices, I);
        if (outline && hairline && I.count > 0) { list.draw_calls.push_back(make_call(DrawCmd::Lines, I, cmd.line_color)); }
        // 5. Thick contours (T).
        Range T = begin_pass(list.vertices);
        // side_a then side_b per segmentation, the layout write_indices_for_contour_thickness
        // expects at its base.
        for (const auto* s : segs)
        {
            write_vertices(list.vertices, s->thickness.side_a, T);
            write_vertices(list.vertices, s->thickness.side_b, T);
        }
        end_pass(list.vertices, T);
        I = begin_pass(list.indices);
        cursor = {T.begin, 0};
        for (const auto* s : segs) { write_indices_for_contour_thickness(list.indices, s->thickness, cursor, I); }
        end_pass(list.indices, I);
        const bool thick = outline && cmd.stroke_width > 0.f && options.cbp_line_join != LineJoin::Hairline;
        if (thick && I.count > 0) { list.draw_calls.push_back(make_call(DrawCmd::Triangles, I, cmd.line_color)); }
        // 6. Bevels.
        I = begin_pass(list.indices);
        // Bevel apexes come from the polyline range P, while the bevel's side points come from T.
        cursor = {P.begin, 0};
        Range t_cursor{T.begin, 0};
        for (const auto* s : segs)
        {
            write_indices_for_contour_bevel_triangles(list.indices, s->thickness, s->polyline.vertices.size(), cursor, t_cursor, I);
        }
        end_pass(list.indices, I);
        if (thick && I.count > 0) { list.draw_calls.push_back(make_call(DrawCmd::Triangles, I, cmd.line_color)); }
        // 7. Nodes (N).
        Range N = begin_pass(list.vertices);
        // Nodes get their own vertex range N, separate from the sampled polyline.
        for (const auto* s : segs) { write_vertices(list.vertices, s->nodes.vertices, N); }
        end_pass(list.vertices, N);
        I = begin_pass(list.indices);
        cursor = {N.begin, 0};
        for (const auto* s : segs) { write_indices_for_points(list.indices, s->nodes.vertices.size(), cursor, I); }
        end_pass(list.indices, I);
        if (options.show_points && cmd.show_points && I.count > 0) { list.draw_calls.push_back(make_points_call(I, cmd, options)); }
    }
    // Locking makes the next build with reuse count only, keeping the data written here.
    lock_all(list);
    // Records which list version the statistics were computed from.
    m_stats.draw_cbps_version = list.version;
}

void ShapeTessellator::build_main(DrawList& list, stdutils::Span<const DrawCommand<double>> commands, bool reuse,
                                  const Canvas<double>& screen_canvas, const DrawOptions& options)
{
    using namespace buffers;
    // As in build_cbps, an unbuilt list (version 0) always rebuilds.
    reuse = reuse && list.version != 0;
    if (!reuse)
    {
        // m_path_thickness and m_path_boxes hold one entry per point path or edge set, in command
        // then shape order, so one index addresses both.
        m_path_thickness.clear();
        m_path_boxes.clear();
        for (const auto& cmd : commands)
        {
            for (const auto* shape : cmd.shapes)
            {
                if (!shape) { continue; }
                if (const auto* path = std::get_if<PointPath2>(shape))
                {
                    m_path_thickness.push_back(path_with_thickness(*path, static_cast<double>(cmd.stroke_width), options.path_line_join));
                    m_path_boxes.push_back(shapes::bounding_box<double>(path->vertices));
                }
                else if (const auto* edges = std::get_if<Edges2>(shape))
                {
                    m_path_thickness.push_back(edges_with_thickness(*edges, static_cast<double>(cmd.stroke_width)));
                    // An edge set gets an empty box, which keeps the two caches aligned; edge sets
                    // do not grow the fill box.
                    m_path_boxes.emplace_back();
                }
            }
        }
        m_stats.main_geometry_builds++;
    }
    start_build(list, reuse);
    m_stats.nb_point_paths = m_stats.nb_point_path_vertices = 0;

    std::size_t thick_index = 0;
    for (const auto& cmd : commands)
    {
        // Skipping a command with no shapes leaves thick_index untouched, since such a command
        // owns no cached entries.
        if (cmd.shapes.empty()) { continue; }
        // The command's shapes by kind, in order; paths and edge sets with their thickness.
        std::vector<const Mesh2*> meshes;
        std::vector<const shapes::AllShapes<double>*> lines;  // point paths and edge sets
        std::vector<const PathThickness<double>*> thick;
        std::vector<const shapes::PointCloud<V2>*> clouds;
        shapes::BoundingBox2d<double> box;
        for (const auto* shape : cmd.shapes)
        {
            if (!shape) { continue; }
            if (const auto* mesh = std::get_if<Mesh2>(shape)) { meshes.push_back(mesh); }
            else if (const auto* cloud = std::get_if<shapes::PointCloud<V2>>(shape)) { clouds.push_back(cloud); }
            else if (std::holds_alternative<PointPath2>(*shape) || std::holds_alternative<Edges2>(*shape))
            {
                // Reached when the commands hold more paths and edge sets than were cached, i.e.
                // they changed while reuse was requested.
                if (thick_index >= m_path_thickness.size()) { throw std::runtime_error("buffer size exceeded"); }
                lines.push_back(shape);
                thick.push_back(&m_path_thickness[thick_index]);
                if (const auto* path = std::get_if<PointPath2>(shape))
                {
                    // Only point paths grow the command box, because only they are filled
                    // even-odd.
                    box.add(m_path_boxes[thick_index]);
                    m_stats.nb_point_paths++;
                    m_stats.nb_point_path_vertices += path->vertices.size();
                }
                thick_index++;
            }
        }
        // std::get throws on any other alternative. It is called only on entries of lines, which
        // holds just point paths and edge sets.
        const auto vertices_of = [](const shapes::AllShapes<double>* s) -> const std::vector<V2>& {
            if (const auto* path = std::get_if<PointPath2>(s)) { return path->vertices; }
            return std::get<Edges2>(*s).vertices;
        };

        // 1. Vertices: meshes (M), paths and edge sets (V), their contours (T), point clouds (C).
        Range M = begin_pass(list.vertices);
        for (const auto* mesh : meshes) { write_vertices(list.vertices, mesh->vertices, M); }
        end_pass(list.vertices, M);
        Range Vr = begin_pass(list.vertices);
        for (const auto* s : lines) { write_vertices(list.vertices, vertices_of(s), Vr); }
        end_pass(list.vertices, Vr);
        Range T = begin_pass(list.vertices);
        for (const auto* t : thick)
        {
            write_vertices(list.vertices, t->side_a, T);
            write_vertices(list.vertices, t->side_b, T);
        }
        end_pass(list.vertices, T);
        Range C = begin_pass(list.vertices);
        for (const auto* cloud : clouds) { write_vertices(list.vertices, cloud->points, C); }
        end_pass(list.vertices, C);
        // 2. Box corners (Q).
        Range Q = begin_pass(list.evenodd_quads);
        // Corners exist only for commands with a point path. When box is empty, Q keeps count 0,
        // and the fill call below also requires a non-empty box.
        if (!box.empty())
        {
            write_bb_corners(list.evenodd_quads, box, Q);
            end_pass(list.evenodd_quads, Q);
        }
        // 3. Mesh faces.
        Range I = begin_pass(list.indices);
        Range cursor{M.begin, 0};
        for (const auto* mesh : meshes) { write_indices_for_faces(list.indices, *mesh, cursor, I); }
        end_pass(list.indices, I);
        // Mesh faces are plain triangles. Their fill does not depend on draw_shapes or fill_paths,
        // unlike the even-odd path fill.
        if (options.fill_enabled && cmd.draw_fill && I.count > 0)
        {
            list.draw_calls.push_back(make_call(DrawCmd::Triangles, I, cmd.fill_color));
        }
        // 4. Even-odd fills of the closed paths (edge sets only move the cursor).
        I = begin_pass(list.indices);
        cursor = {Vr.begin, 0};
        for (const auto* s : lines)
        {
            if (const auto* path = std::get_if<PointPath2>(s)) { write_indices_for_evenodd_fill(list.indices, *path, cursor, I); }
            else { cursor.count += vertices_of(s).size(); }
        }
        end_pass(list.indices, I);
        if (options.draw_shapes && options.fill_paths && options.fill_enabled && cmd.draw_fill && I.count > 0 && !box.empty())
        {
            list.draw_calls.push_back(make_fill_call(I, cmd, options, Q, box, screen_canvas));
        }
        const bool outline = options.draw_shapes && options.draw_outline && cmd.draw_outline;
        // 5. Mesh edges.
        I = begin_pass(list.indices);
        cursor = {M.begin, 0};
        for (const auto* mesh : meshes) { write_indices_for_lines(list.indices, *mesh, cursor, I); }
        end_pass(list.indices, I);
        if (outline && I.count > 0) { list.draw_calls.push_back(make_call(DrawCmd::Lines, I, cmd.line_color)); }
        // 6. Hairlines of paths and edge sets.
        I = begin_pass(list.indices);
        cursor = {Vr.begin, 0};
        for (const auto* s : lines)
        {
            if (const auto* path = std::get_if<PointPath2>(s)) { write_indices_for_lines(list.indices, *path, cursor, I); }
            else { write_indices_for_lines(list.indices, std::get<Edges2>(*s), cursor, I); }
        }
        end_pass(list.indices, I);
        // The same split as in build_cbps: a hairline when the width is 0 or the join is Hairline,
        // otherwise a thick outline.
        const bool hairline = cmd.stroke_width == 0.f || options.path_line_join == LineJoin::Hairline;
        if (outline && hairline && I.count > 0) { list.draw_calls.push_back(make_call(DrawCmd::Lines, I, cmd.line_color)); }
        // 7. Thick contours, then bevels (edge sets have none).
        const bool thick_outline = outline && cmd.stroke_width > 0.f && options.path_line_join != LineJoin::Hairline;
        I = begin_pass(list.indices);
        cursor = {T.begin, 0};
        // Edge sets have side points too (one quad per valid edge), so they get thick contours
        // here.
        for (const auto* t : thick) { write_indices_for_contour_thickness(list.indices, *t, cursor, I); }
        end_pass(list.indices, I);
        if (thick_outline && I.count > 0) { list.draw_calls.push_back(make_call(DrawCmd::Triangles, I, cmd.line_color)); }
        I = begin_pass(list.indices);
        cursor = {Vr.begin, 0};
        Range t_cursor{T.begin, 0};
        for (std::size_t k = 0; k < lines.size(); k++)
        {
            if (const auto* path = std::get_if<PointPath2>(lines[k]))
            {
                write_indices_for_contour_bevel_triangles(list.indices, *thick[k], path->vertices.size(), cursor, t_cursor, I);
            }
            else
            {
                // Edge sets have no bevels but still own vertices and side points, so both cursors
                // skip them.
                cursor.count += vertices_of(lines[k]).size();
                t_cursor.count += thick[k]->side_a.size() + thick[k]->side_b.size();
            }
        }
        end_pass(list.indices, I);
        if (thick_outline && I.count > 0) { list.draw_calls.push_back(make_call(DrawCmd::Triangles, I, cmd.line_color)); }
        // 8. Points of meshes, paths and edge sets, clouds.
        I = begin_pass(list.indices);
        // One points call covers meshes, paths, edge sets and clouds; the cursor restarts at each
        // vertex range.
        cursor = {M.begin, 0};
        for (const auto* mesh : meshes) { write_indices_for_points(list.indices, mesh->vertices.size(), cursor, I); }
        cursor = {Vr.begin, 0};
        for (const auto* s : lines) { write_indices_for_points(list.indices, vertices_of(s).size(), cursor, I); }
        cursor = {C.begin, 0};
        for (const auto* cloud : clouds) { write_indices_for_points(list.indices, cloud->points.size(), cursor, I); }
        end_pass(list.indices, I);
        if (options.show_points && cmd.show_points && I.count > 0) { list.draw_calls.push_back(make_points_call(I, cmd, options)); }
    }
    // The same lock as in build_cbps. It also makes m_path_thickness the geometry that later reuse
    // builds index into.
    lock_all(list);
    m_stats.draw_main_version = list.version;
}

}  // namespace renderer
