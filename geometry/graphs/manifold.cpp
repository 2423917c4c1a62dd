#include "geometry/graphs/manifold.h"

#include "stdutils/parallel.h"

#include <algorithm>
#include <cassert>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

namespace graphs {

namespace {

template <typename... Args>
std::string concat(const Args&... args)
{
    std::ostringstream out;
    (out << ... << args);
    return out.str();
}

template <typename I>
[[noreturn]] void throw_ctor_error(const std::string& what)
{
    throw std::invalid_argument("graphs::Manifold<I> ctor: " + what);
}

}  // namespace

// Construction, in four steps:
//  1. Walk the faces and validate each corner.
//  2. Group the corners by vertex with a counting sort; a vertex's corners come in face order,
//     one per face (a face never repeats a vertex). The corner of face f at v links the two
//     edges of f that meet at v: the one entering v (from the previous corner) and the one
//     leaving it (to the next corner).
//  3. Vertex by vertex, in ascending order, create the edges {v, x} with x > v in ascending x.
//     The corners of such an edge are found among v's own corners: the corner at v when the
//     face goes v -> x, the previous corner when it goes x -> v. Sorted stably on x they come in
//     face order, so the lower face is face0 and gives the edge its orientation; a third corner
//     makes the edge non-manifold. Edge indices are therefore those of a sort of all edges by
//     (smaller vertex, larger vertex).
//  4. Once every edge has its index, chain each vertex's corners into its fan. (All the edges
//     are built first, so an invalid edge is reported before a non-manifold vertex, wherever
//     both are.)
// Time O(corners + vertices) for bounded vertex degrees (O(d log d) for a vertex of degree d);
// no hashing, so the result depends on the input order only. Step 2 scatters the corners once;
// steps 3 and 4 then read them sequentially. On large meshes each step runs over ranges of faces
// or vertices on separate threads; the ranges' results are joined in order, which gives every
// edge, fan and error the index and place that one pass over all the faces and vertices would.
template <typename I, template <typename...> class Container>
Manifold<I, Container>::Manifold(Container<I>&& face_vertices, std::size_t nb_faces_hint, const FaceBoundaryFn& next_boundary)
{
    constexpr I null = null_index<I>;
    storage.face_vertices = std::move(face_vertices);
    const auto& fv = storage.face_vertices;
    const std::size_t nb_corners = fv.size();
    storage.face_edges.assign(nb_corners, I{0});
    storage.face_edge_dir.assign(nb_corners, std::uint8_t{0});
    faces.reserve(nb_faces_hint);

    // Step 1
    I max_vertex = 0;
    for (std::size_t begin = 0; begin < nb_corners;) {
        const std::size_t end = next_boundary(begin);
        if (end == begin) { throw_ctor_error<I>("Empty face"); }
        if (end < begin || end > nb_corners) { throw_ctor_error<I>(concat("Face past the end of the corner list (face_begin=", begin, ")")); }
        if (faces.size() == static_cast<std::size_t>(null)) { throw_ctor_error<I>("Number of faces greater than the maximum index"); }
        faces.push_back(MFace{begin, 0});
        for (std::size_t c = begin; c < end; c++) {
            const I u = fv[c];
            const I t = fv[c + 1 == end ? begin : c + 1];
            if (std::find(fv.begin() + static_cast<std::ptrdiff_t>(begin), fv.begin() + static_cast<std::ptrdiff_t>(c), u) != fv.begin() + static_cast<std::ptrdiff_t>(c)) {
                throw_ctor_error<I>(concat("Invalid face with repeated vertex index (", u, ")"));
            }
            if (u == null || t == null || u == t) { throw_ctor_error<I>(concat("Invalid edge (", u, ", ", t, ")")); }
            max_vertex = std::max(max_vertex, u);
            faces.back().size++;
        }
        if (faces.back().size < 3) { throw_ctor_error<I>(concat("Degenerated face (face_begin=", begin, ")")); }
        begin = end;
    }
    const std::size_t nb_vertex_slots = nb_corners == 0 ? 0 : static_cast<std::size_t>(max_vertex) + 1;
    vertices.assign(nb_vertex_slots, MVertex{});

    // Step 2
    struct Link
    {
        std::size_t corner;  ///< the corner at v: its edge leaves v
        I face;
        I prev;              ///< the face's vertex before v
        I next;              ///< the face's vertex after v
        I wrap;              ///< 0, or for a face's first corner the face size - 1 (fits: no repeated vertex)
        /// The face's previous corner: its edge enters v.
        std::size_t prev_corner() const noexcept { return wrap == 0 ? corner - 1 : corner + wrap; }
    };
    // Counting sort in ranges of faces, on separate threads for large meshes: each range counts
    // its corners per vertex, and a vertex's corners from range r are placed after those from the
    // ranges before it, which keeps them in face order.
    const std::size_t nb_face_ranges = stdutils::index_range_count(faces.size(), 1u << 14);
    std::vector<std::vector<std::size_t>> fill(nb_face_ranges, std::vector<std::size_t>(nb_vertex_slots, 0));
    stdutils::for_index_ranges(faces.size(), nb_face_ranges, [&](std::size_t r, std::size_t first, std::size_t end) {
        if (first == end) { return; }
        for (std::size_t c = faces[first].first; c < faces[end - 1].first + faces[end - 1].size; c++) { fill[r][fv[c]]++; }
    });
    std::vector<std::size_t> link_start(nb_vertex_slots + 1, 0);
    for (std::size_t v = 0; v < nb_vertex_slots; v++) {
        std::size_t position = link_start[v];
        for (auto& range_fill : fill) {
            const std::size_t count = range_fill[v];
            range_fill[v] = position;
            position += count;
        }
        link_start[v + 1] = position;
    }
    const auto links = std::make_unique_for_overwrite<Link[]>(nb_corners);  // every slot is written below
    stdutils::for_index_ranges(faces.size(), nb_face_ranges, [&](std::size_t r, std::size_t first, std::size_t end) {
        std::vector<std::size_t>& next_slot = fill[r];
        for (std::size_t fi = first; fi < end; fi++) {
            const MFace& f = faces[fi];
            for (std::size_t k = 0; k < f.size; k++) {
                const std::size_t c = f.first + k;
                const std::size_t prev = k == 0 ? f.first + f.size - 1 : c - 1;
                const std::size_t next = k + 1 == f.size ? f.first : c + 1;
                links[next_slot[fv[c]]++] = {c, static_cast<I>(fi), fv[prev], fv[next], static_cast<I>(k == 0 ? f.size - 1 : 0)};
            }
        }
    });
    fill.clear();

    // Steps 3 and 4 run over ranges of vertices, on separate threads for large meshes. A range's
    // edges are numbered from 0 in its own list, then shifted past the edges of the ranges before
    // it; a range's fans go to its own list, then after the fans of the ranges before it. Every
    // index is therefore that of one pass over all the vertices in ascending order.
    const std::size_t nb_ranges = stdutils::index_range_count(nb_vertex_slots, 1u << 13);
    std::vector<std::size_t> range_first(nb_ranges + 1);
    for (std::size_t r = 0; r <= nb_ranges; r++) { range_first[r] = stdutils::index_range_begin(nb_vertex_slots, nb_ranges, r); }

    // Step 3
    struct EdgeCorner
    {
        I other;            ///< x, the edge's larger vertex
        bool flipped;       ///< the face goes x -> v
        I face;
        std::size_t corner;
    };
    struct RangeEdges
    {
        std::vector<MEdge> edges;
        bool is_oriented = true;
    };
    std::vector<RangeEdges> range_edges(nb_ranges);
    stdutils::for_index_ranges(nb_vertex_slots, nb_ranges, [&](std::size_t r, std::size_t first, std::size_t end) {
        RangeEdges& out = range_edges[r];
        out.edges.reserve((link_start[end] - link_start[first]) / 2 + 1);
        std::vector<EdgeCorner> edge_corners;
        for (std::size_t vi = first; vi < end; vi++) {
            const I v = static_cast<I>(vi);
            edge_corners.clear();
            for (std::size_t j = link_start[vi]; j < link_start[vi + 1]; j++) {
                const Link& l = links[j];
                if (l.next > v) { edge_corners.push_back({l.next, false, l.face, l.corner}); }
                if (l.prev > v) { edge_corners.push_back({l.prev, true, l.face, l.prev_corner()}); }
            }
            if (edge_corners.size() <= 32) {
                // Stable insertion sort.
                for (std::size_t k = 1; k < edge_corners.size(); k++) {
                    const EdgeCorner rec = edge_corners[k];
                    std::size_t j = k;
                    for (; j > 0 && edge_corners[j - 1].other > rec.other; j--) { edge_corners[j] = edge_corners[j - 1]; }
                    edge_corners[j] = rec;
                }
            } else {
                std::stable_sort(edge_corners.begin(), edge_corners.end(), [](const EdgeCorner& a, const EdgeCorner& b) { return a.other < b.other; });
            }
            for (std::size_t k = 0; k < edge_corners.size(); k++) {
                const EdgeCorner& rec = edge_corners[k];
                const I u = rec.flipped ? rec.other : v;
                const I t = rec.flipped ? v : rec.other;
                if (k == 0 || edge_corners[k - 1].other != rec.other) {
                    out.edges.push_back(MEdge{u, t, rec.face, null});
                    storage.face_edge_dir[rec.corner] = 1;
                } else {
                    MEdge& e = out.edges.back();
                    if (e.source == u && e.target == t) { out.is_oriented = false; }
                    if (e.face1 != null) { throw_ctor_error<I>(concat("Non-manifold edge (", u, ", ", t, ")")); }
                    e.face1 = rec.face;
                    storage.face_edge_dir[rec.corner] = 0;
                }
                storage.face_edges[rec.corner] = static_cast<I>(out.edges.size() - 1);  // in the range's list
            }
        }
    });
    std::vector<std::size_t> edge_base(nb_ranges, 0);
    for (std::size_t r = 1; r < nb_ranges; r++) { edge_base[r] = edge_base[r - 1] + range_edges[r - 1].edges.size(); }
    if (nb_ranges == 1) {
        edges = std::move(range_edges[0].edges);
    } else {
        edges.reserve(edge_base.back() + range_edges.back().edges.size());
        for (const RangeEdges& re : range_edges) { edges.insert(edges.end(), re.edges.begin(), re.edges.end()); }
        // The corners of the edges created at v are v's corners with a larger next or previous
        // vertex: shift their indices past the ranges before.
        stdutils::for_index_ranges(nb_vertex_slots, nb_ranges, [&](std::size_t r, std::size_t first, std::size_t end) {
            const auto base = static_cast<I>(edge_base[r]);
            if (base == 0) { return; }
            for (std::size_t j = link_start[first]; j < link_start[end]; j++) {
                const Link& l = links[j];
                const I v = fv[l.corner];
                if (l.next > v) { storage.face_edges[l.corner] += base; }
                if (l.prev > v) { storage.face_edges[l.prev_corner()] += base; }
            }
        });
    }
    if (edges.size() >= static_cast<std::size_t>(null)) { throw_ctor_error<I>("Number of edges greater than the maximum index"); }
    for (const RangeEdges& re : range_edges) { is_oriented = is_oriented && re.is_oriented; }
    range_edges.clear();

    // Step 4
    struct RangeFans
    {
        std::vector<I> vertex_edges;
        std::vector<std::uint8_t> vertex_edge_dir;
        std::size_t nb_used_vertices = 0;
        bool has_bad_vertex = false;
        I bad_vertex = null_index<I>;  ///< the first non-manifold vertex of the range
    };
    std::vector<RangeFans> range_fans(nb_ranges);
    stdutils::for_index_ranges(nb_vertex_slots, nb_ranges, [&](std::size_t r, std::size_t first, std::size_t end) {
        RangeFans& out = range_fans[r];
        out.vertex_edges.reserve(link_start[end] - link_start[first] + 8);
        out.vertex_edge_dir.reserve(out.vertex_edges.capacity());
        std::vector<I> link_in, link_out;  // per corner of v: the edge entering v, the edge leaving v
        std::vector<std::size_t> mate_in, mate_out;  // per corner of v: v's other corner on that edge
        std::vector<I> forward, backward;
        std::vector<std::pair<I, std::size_t>> ends;  // (edge, corner of v), sorted, for large fans
        constexpr std::size_t none = static_cast<std::size_t>(-1);
        constexpr std::size_t small_fan = 16;  // up to this many corners, pairwise comparisons beat a sort
        for (std::size_t vi = first; vi < end; vi++) {
            MVertex& mv = vertices[vi];
            mv.first = out.vertex_edges.size();  // in the range's list
            const std::size_t nb_links = link_start[vi + 1] - link_start[vi];
            if (nb_links == 0 || out.has_bad_vertex) { continue; }
            const I v = static_cast<I>(vi);
            const Link* vlinks = links.get() + link_start[vi];

            // Start at v's incident edge of lowest index e0. Walk forward into the face where e0
            // leaves v (face0 when v is e0's source, else face1): in that face the next edge is
            // the other edge at v; continue into that edge's other face, until a boundary or back
            // at e0. If the ring is not full, walk backward from e0 through its other face. Fewer
            // edges placed than incident means two fans meet at v.
            // Each edge at v lies in one or two of v's corners (one per face); the "mate" of a
            // corner on one of its two edges is v's other corner on that edge (`none` on the
            // boundary).
            link_in.resize(nb_links);
            link_out.resize(nb_links);
            for (std::size_t j = 0; j < nb_links; j++) {
                link_in[j] = storage.face_edges[vlinks[j].prev_corner()];
                link_out[j] = storage.face_edges[vlinks[j].corner];
            }
            mate_in.assign(nb_links, none);
            mate_out.assign(nb_links, none);
            const auto set_mate = [&](std::size_t j, I e, std::size_t k) { (link_out[j] == e ? mate_out : mate_in)[j] = k; };
            if (nb_links <= small_fan) {
                for (std::size_t j = 0; j < nb_links; j++) {
                    for (std::size_t k = j + 1; k < nb_links; k++) {
                        for (const I e : {link_in[j], link_out[j]}) {
                            if (link_in[k] == e || link_out[k] == e) {
                                set_mate(j, e, k);
                                set_mate(k, e, j);
                            }
                        }
                    }
                }
            } else {
                ends.clear();
                for (std::size_t j = 0; j < nb_links; j++) {
                    ends.emplace_back(link_in[j], j);
                    ends.emplace_back(link_out[j], j);
                }
                std::sort(ends.begin(), ends.end());
                for (std::size_t k = 1; k < ends.size(); k++) {
                    if (ends[k].first != ends[k - 1].first) { continue; }
                    set_mate(ends[k - 1].second, ends[k].first, ends[k].second);
                    set_mate(ends[k].second, ends[k].first, ends[k - 1].second);
                }
            }
            // Each edge counted once, at its first corner; e0 and that first corner.
            std::size_t count = 0;
            I e0 = null;
            std::size_t e0_link = none;
            for (std::size_t j = 0; j < nb_links; j++) {
                count += (mate_in[j] == none || mate_in[j] > j) ? 1 : 0;
                count += (mate_out[j] == none || mate_out[j] > j) ? 1 : 0;
                for (const I e : {link_in[j], link_out[j]}) {
                    if (e < e0) {
                        e0 = e;
                        e0_link = j;
                    }
                }
            }
            const std::size_t e0_mate = link_out[e0_link] == e0 ? mate_out[e0_link] : mate_in[e0_link];
            // The corner in e0's first face (face0, the lower face index): there e0 runs source -> target.
            const std::size_t first_link = (e0_mate == none || vlinks[e0_link].face < vlinks[e0_mate].face) ? e0_link : e0_mate;
            const std::size_t other_link = first_link == e0_link ? e0_mate : e0_link;
            const bool source = link_out[first_link] == e0;
            auto walk = [&](std::size_t link, std::vector<I>& walked, std::size_t room) {
                walked.clear();
                I cur = e0;
                while (link != none && walked.size() < room) {
                    const bool leaves = link_out[link] == cur;
                    const I next = leaves ? link_in[link] : link_out[link];
                    if (next == e0) { break; }  // full cycle around an interior vertex
                    walked.push_back(next);
                    link = leaves ? mate_in[link] : mate_out[link];
                    cur = next;
                }
            };
            walk(source ? first_link : other_link, forward, count - 1);
            backward.clear();
            if (forward.size() + 1 < count) { walk(source ? other_link : first_link, backward, count - 1 - forward.size()); }
            if (1 + forward.size() + backward.size() < count) {
                out.has_bad_vertex = true;
                out.bad_vertex = v;
                continue;
            }
            for (auto it = backward.rbegin(); it != backward.rend(); ++it) { out.vertex_edges.push_back(*it); }
            out.vertex_edges.push_back(e0);
            for (const I e : forward) { out.vertex_edges.push_back(e); }
            // The edge runs source -> target in its face0, whose corner at v tells the direction.
            for (std::size_t k = mv.first; k < mv.first + count; k++) { out.vertex_edge_dir.push_back(edges[out.vertex_edges[k]].source == v ? 1 : 0); }
            mv.count = count;
            out.nb_used_vertices++;
        }
    });
    for (const RangeFans& rf : range_fans) {
        if (rf.has_bad_vertex) { throw_ctor_error<I>(concat("Found a non-manifold vertex (index=", rf.bad_vertex, ")")); }
    }
    if (nb_ranges == 1) {
        storage.vertex_edges = std::move(range_fans[0].vertex_edges);
        storage.vertex_edge_dir = std::move(range_fans[0].vertex_edge_dir);
    } else {
        for (std::size_t r = 0; r < nb_ranges; r++) {
            const std::size_t base = storage.vertex_edges.size();
            for (std::size_t vi = range_first[r]; vi < range_first[r + 1]; vi++) { vertices[vi].first += base; }
            storage.vertex_edges.insert(storage.vertex_edges.end(), range_fans[r].vertex_edges.begin(), range_fans[r].vertex_edges.end());
            storage.vertex_edge_dir.insert(storage.vertex_edge_dir.end(), range_fans[r].vertex_edge_dir.begin(), range_fans[r].vertex_edge_dir.end());
        }
    }
    for (const RangeFans& rf : range_fans) { nb_used_vertices += rf.nb_used_vertices; }
    is_closed = !faces.empty() && 2 * edges.size() == nb_corners;
}

template <typename I, template <typename...> class Container>
bool Manifold<I, Container>::is_valid() const
{
    constexpr I null = null_index<I>;
    const auto& fv = storage.face_vertices;
    if (storage.face_edges.size() != fv.size() || storage.face_edge_dir.size() != fv.size()) { return false; }
    if (!has_vertex_fans) {
        if (!vertices.empty() || !storage.vertex_edges.empty() || !storage.vertex_edge_dir.empty() || nb_used_vertices != 0) { return false; }
    } else if (storage.vertex_edges.size() != 2 * edges.size() || storage.vertex_edge_dir.size() != storage.vertex_edges.size()) {
        return false;
    }
    // Corners: each corner's edge joins it to the next corner, and the direction flag says
    // whether this face is the edge's face0.
    std::size_t expected_first = 0;
    for (std::size_t f = 0; f < faces.size(); f++) {
        const MFace& face = faces[f];
        if (face.first != expected_first || face.size < 3) { return false; }
        expected_first += face.size;
        for (std::size_t k = 0; k < face.size; k++) {
            const std::size_t c = face.first + k;
            const I u = fv[c];
            const I t = fv[face.first + (k + 1) % face.size];
            const I ei = storage.face_edges[c];
            if (ei >= edges.size()) { return false; }
            const MEdge& e = edges[ei];
            if (std::minmax(u, t) != std::minmax(e.source, e.target)) { return false; }
            const bool is_face0 = e.face0 == f;
            if (!is_face0 && e.face1 != f) { return false; }
            if (storage.face_edge_dir[c] != (is_face0 ? 1 : 0)) { return false; }
            if (is_face0 && (e.source != u || e.target != t)) { return false; }
        }
    }
    if (expected_first != fv.size()) { return false; }
    for (const MEdge& e : edges) {
        if (e.face0 >= faces.size() || (e.face1 != null && e.face1 >= faces.size())) { return false; }
    }
    if (!has_vertex_fans) { return true; }
    // Fans: consecutive incident edges share a face; a slice that is not a cycle starts and
    // ends at boundary edges.
    std::size_t used = 0;
    for (std::size_t v = 0; v < vertices.size(); v++) {
        const auto slice = vertex_edges(v);
        if (slice.empty()) { continue; }
        used++;
        auto shares_face = [&](I a, I b) {
            const MEdge& ea = edges[a];
            const MEdge& eb = edges[b];
            for (const I fa : {ea.face0, ea.face1}) {
                if (fa != null && (fa == eb.face0 || fa == eb.face1)) { return true; }
            }
            return false;
        };
        for (std::size_t k = 0; k < slice.size(); k++) {
            const MEdge& e = edges[slice[k]];
            if (e.source != v && e.target != v) { return false; }
            if (storage.vertex_edge_dir[vertices[v].first + k] != (e.source == v ? 1 : 0)) { return false; }
            if (k + 1 < slice.size() && !shares_face(slice[k], slice[k + 1])) { return false; }
        }
        const bool boundary = is_boundary_edge(slice[0]) || is_boundary_edge(slice[slice.size() - 1]);
        if (boundary) {
            if (slice.size() < 2 || !is_boundary_edge(slice[0]) || !is_boundary_edge(slice[slice.size() - 1])) { return false; }
        } else if (!shares_face(slice[slice.size() - 1], slice[0])) {
            return false;
        }
    }
    return used == nb_used_vertices;
}

namespace {

// The triangle meshes of the pipeline (Delaunay triangulations of up to millions of points)
// are always valid manifolds: they take a lighter road to the very same structure. Any input
// it does not expect (a repeated or null vertex, an edge of three faces, two fans at a vertex,
// sizes near the index limit) goes to the general constructor instead, which then reports the
// fault exactly as it always does.
//
//  - Edges: each corner c (the edge from its vertex to the next corner's) is filed under the
//    smaller end vertex, in corner order, by a counting sort; each vertex's list is sorted
//    stably on the larger end. Edges are then numbered in (smaller, larger) order, the first
//    face of each (in face order) being its face0, as in the general construction.
//  - Fans: the walk of the general construction, step by step. Rather than matching each
//    vertex's corners in pairs, every corner learns, while the edges are numbered, the same
//    vertex's corner in the face across each of its two edges: a step of the walk then reads
//    three numbers of one face. Without the fans (VertexFans::Skip) none of that is gathered.
template <typename I>
bool build_triangular_manifold(Manifold<I, std::vector>& m, VertexFans fans)
{
    using M = Manifold<I, std::vector>;
    constexpr I null = null_index<I>;
    const auto& fv = m.storage.face_vertices;
    const std::size_t nb_corners = fv.size();
    const std::size_t nb_faces = nb_corners / 3;
    if (nb_corners == 0 || nb_corners >= static_cast<std::size_t>(null)) { return false; }
    I max_vertex = 0;
    for (std::size_t f = 0; f < nb_faces; f++) {
        const I a = fv[3 * f], b = fv[3 * f + 1], c = fv[3 * f + 2];
        if (a == null || b == null || c == null || a == b || b == c || a == c) { return false; }
        max_vertex = std::max({max_vertex, a, b, c});
    }
    const std::size_t nb_vertices = static_cast<std::size_t>(max_vertex) + 1;
    const auto next_corner = [](std::size_t c) { return c % 3 == 2 ? c - 2 : c + 1; };
    const auto prev_corner = [](std::size_t c) { return c % 3 == 0 ? c + 2 : c - 1; };

    // Edges
    struct Record
    {
        I other;       ///< the edge's larger end
        I corner;      ///< the corner whose edge it is
        bool forward;  ///< the corner's face runs from the smaller end to the larger
    };
    // Face by face, the corners' edges (a, b), (b, c), (c, a): no modulo per corner.
    std::vector<I> start(nb_vertices + 1, 0);
    for (std::size_t c = 0; c < nb_corners; c += 3) {
        const I a = fv[c], b = fv[c + 1], d = fv[c + 2];
        start[std::min(a, b) + 1]++;
        start[std::min(b, d) + 1]++;
        start[std::min(d, a) + 1]++;
    }
    for (std::size_t v = 0; v < nb_vertices; v++) { start[v + 1] += start[v]; }
    std::vector<Record> records(nb_corners);
    {
        std::vector<I> slot(start.begin(), start.end() - 1);
        const auto file = [&](I a, I b, std::size_t c) { records[slot[std::min(a, b)]++] = {std::max(a, b), static_cast<I>(c), a < b}; };
        for (std::size_t c = 0; c < nb_corners; c += 3) {
            const I a = fv[c], b = fv[c + 1], d = fv[c + 2];
            file(a, b, c);
            file(b, d, c + 1);
            file(d, a, c + 2);
        }
    }
    m.storage.face_edges.assign(nb_corners, I{0});
    m.storage.face_edge_dir.assign(nb_corners, std::uint8_t{0});
    m.edges.reserve(nb_corners / 2 + 2);
    // For the fans: per corner, the same vertex's corner in the face across its outgoing
    // (across_out) and incoming (across_in) edges, null on the boundary; per edge, its corner in
    // face0.
    const bool with_fans = fans == VertexFans::Build;
    std::vector<I> across_out, across_in, corner0;
    if (with_fans) {
        across_out.assign(nb_corners, null);
        across_in.assign(nb_corners, null);
        corner0.reserve(nb_corners / 2 + 2);
    }
    for (std::size_t v = 0; v < nb_vertices; v++) {
        Record* const first = records.data() + start[v];
        Record* const last = records.data() + start[v + 1];
        if (last - first <= 32) {
            for (Record* r = first + 1; r < last; r++) {  // stable insertion sort
                const Record rec = *r;
                Record* q = r;
                for (; q > first && (q - 1)->other > rec.other; q--) { *q = *(q - 1); }
                *q = rec;
            }
        } else {
            std::stable_sort(first, last, [](const Record& a, const Record& b) { return a.other < b.other; });
        }
        for (const Record* r = first; r < last; r++) {
            const I u = r->forward ? static_cast<I>(v) : r->other;
            const I t = r->forward ? r->other : static_cast<I>(v);
            const I face = static_cast<I>(r->corner / 3);
            if (r == first || (r - 1)->other != r->other) {
                m.edges.push_back(typename M::MEdge{u, t, face, null});
                if (with_fans) { corner0.push_back(r->corner); }
                m.storage.face_edge_dir[r->corner] = 1;
            } else {
                auto& e = m.edges.back();
                if (e.face1 != null) { return false; }  // an edge of three faces
                if (e.source == u && e.target == t) { m.is_oriented = false; }
                e.face1 = face;
                if (!with_fans) {
                    m.storage.face_edges[r->corner] = static_cast<I>(m.edges.size() - 1);
                    continue;
                }
                // Face0 holds a (at the source) and next(a); this face b (at u) and next(b).
                const std::size_t a = corner0.back(), b = r->corner;
                across_out[a] = static_cast<I>(u == e.source ? b : next_corner(b));
                across_in[next_corner(a)] = static_cast<I>(u == e.target ? b : next_corner(b));
                across_out[b] = static_cast<I>(u == e.source ? a : next_corner(a));
                across_in[next_corner(b)] = static_cast<I>(t == e.source ? a : next_corner(a));
            }
            m.storage.face_edges[r->corner] = static_cast<I>(m.edges.size() - 1);
        }
    }
    if (m.edges.size() >= static_cast<std::size_t>(null)) { return false; }
    records = {};
    start = {};
    m.faces.resize(nb_faces);
    for (std::size_t f = 0; f < nb_faces; f++) { m.faces[f] = {3 * f, 3}; }
    m.is_closed = 2 * m.edges.size() == nb_corners;
    if (!with_fans) {
        m.has_vertex_fans = false;
        return true;
    }

    // Fans
    std::vector<I> degree(nb_vertices, 0);
    std::vector<I> lowest(nb_vertices, null);  // each vertex's incident edge of lowest index
    for (std::size_t e = m.edges.size(); e-- > 0;) {
        for (const I v : {m.edges[e].source, m.edges[e].target}) {
            degree[v]++;
            lowest[v] = static_cast<I>(e);
        }
    }
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    const auto corner_or_none = [](I c) { return c == null ? none : static_cast<std::size_t>(c); };
    const auto& fe = m.storage.face_edges;
    m.vertices.assign(nb_vertices, typename M::MVertex{});
    m.storage.vertex_edges.reserve(2 * m.edges.size());
    m.storage.vertex_edge_dir.reserve(2 * m.edges.size());
    std::vector<I> forward, backward;
    for (std::size_t vi = 0; vi < nb_vertices; vi++) {
        auto& mv = m.vertices[vi];
        mv.first = m.storage.vertex_edges.size();
        const std::size_t count = degree[vi];
        if (count == 0) { continue; }
        const I v = static_cast<I>(vi);
        const I e0 = lowest[vi];
        const bool source = m.edges[e0].source == v;
        // v's corners in e0's two faces: e0 leaves v in face0 when v is its source.
        const std::size_t first_corner = source ? corner0[e0] : next_corner(corner0[e0]);
        const std::size_t other_corner = corner_or_none(source ? across_out[first_corner] : across_in[first_corner]);
        // From a corner of v on edge `cur`, to the other edge of v in that face, then across it
        // to v's corner in the face beyond, until the boundary or back at e0.
        const auto walk = [&](std::size_t corner, std::vector<I>& walked, std::size_t room) {
            walked.clear();
            I cur = e0;
            while (corner != none && walked.size() < room) {
                const I out = fe[corner];
                const bool leaves = out == cur;
                const I next = leaves ? fe[prev_corner(corner)] : out;
                if (next == e0) { break; }
                walked.push_back(next);
                corner = corner_or_none(leaves ? across_in[corner] : across_out[corner]);
                cur = next;
            }
        };
        walk(source ? first_corner : other_corner, forward, count - 1);
        backward.clear();
        if (forward.size() + 1 < count) { walk(source ? other_corner : first_corner, backward, count - 1 - forward.size()); }
        if (1 + forward.size() + backward.size() < count) { return false; }  // two fans meet at v
        for (auto it = backward.rbegin(); it != backward.rend(); ++it) { m.storage.vertex_edges.push_back(*it); }
        m.storage.vertex_edges.push_back(e0);
        for (const I e : forward) { m.storage.vertex_edges.push_back(e); }
        for (std::size_t k = mv.first; k < mv.first + count; k++) {
            m.storage.vertex_edge_dir.push_back(m.edges[m.storage.vertex_edges[k]].source == v ? 1 : 0);
        }
        mv.count = count;
        m.nb_used_vertices++;
    }
    return true;
}

}  // namespace

template <typename I>
Manifold<I, std::vector> make_triangular_manifold(std::vector<I>&& face_vertices, VertexFans fans)
{
    if (face_vertices.size() % 3 != 0) { throw std::invalid_argument("make_triangular_manifold<I>: Wrong number of vertices"); }
    const std::size_t nb_faces = face_vertices.size() / 3;
    {
        Manifold<I, std::vector> m;
        m.storage.face_vertices = std::move(face_vertices);
        if (build_triangular_manifold(m, fans)) { return m; }
        face_vertices = std::move(m.storage.face_vertices);
    }
    return Manifold<I, std::vector>(std::move(face_vertices), nb_faces, [](std::size_t begin) { return begin + 3; });
}

template <typename I>
std::vector<Edge<I>> to_edge_soup(const std::vector<Triangle<I>>& triangles)
{
    std::vector<Edge<I>> soup;
    soup.reserve(3 * triangles.size());
    for (const auto& t : triangles) {
        for (std::size_t k = 0; k < 3; k++) { soup.push_back(std::minmax(t[k], t[(k + 1) % 3])); }
    }
    std::sort(soup.begin(), soup.end());
    soup.erase(std::unique(soup.begin(), soup.end()), soup.end());
    return soup;
}

template struct Manifold<unsigned int, std::vector>;
template Manifold<unsigned int, std::vector> make_triangular_manifold(std::vector<unsigned int>&&, VertexFans);
template std::vector<Edge<unsigned int>> to_edge_soup(const std::vector<Triangle<unsigned int>>&);

}  // namespace graphs
