#include "geometry/graphs/manifold.h"

#include <algorithm>
#include <cassert>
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
//  1. Walk the faces, validate each corner and give every corner its face.
//  2. Group the corners by undirected edge {min(u, t), max(u, t)} with a counting sort on the
//     smaller vertex and an insertion sort on the larger one inside each bucket. Both sorts are
//     stable, so the two corners of a shared edge come in face order: the lower face is face0.
//  3. Walk the groups: the first corner creates the edge, a second one closes it (face1), a
//     third one makes the edge non-manifold.
//  4. List the incident edges of each vertex (counting sort by vertex, edge order inside), then
//     reorder each list into fan order by walking from face to face around the vertex.
// Time O(corners + vertices) for bounded vertex degrees; no hashing, so the result depends on
// the input order only.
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
    Container<I> corner_face(nb_corners, I{0});
    I max_vertex = 0;
    for (std::size_t begin = 0; begin < nb_corners;) {
        const std::size_t end = next_boundary(begin);
        if (end == begin) { throw_ctor_error<I>("Empty face"); }
        if (end < begin || end > nb_corners) { throw_ctor_error<I>(concat("Face past the end of the corner list (face_begin=", begin, ")")); }
        if (faces.size() == static_cast<std::size_t>(null)) { throw_ctor_error<I>("Number of faces greater than the maximum index"); }
        const I face = static_cast<I>(faces.size());
        faces.push_back(MFace{begin, 0});
        for (std::size_t c = begin; c < end; c++) {
            const I u = fv[c];
            const I t = fv[c + 1 == end ? begin : c + 1];
            if (std::find(fv.begin() + static_cast<std::ptrdiff_t>(begin), fv.begin() + static_cast<std::ptrdiff_t>(c), u) != fv.begin() + static_cast<std::ptrdiff_t>(c)) {
                throw_ctor_error<I>(concat("Invalid face with repeated vertex index (", u, ")"));
            }
            if (u == null || t == null || u == t) { throw_ctor_error<I>(concat("Invalid edge (", u, ", ", t, ")")); }
            corner_face[c] = face;
            max_vertex = std::max(max_vertex, u);
            faces.back().size++;
        }
        if (faces.back().size < 3) { throw_ctor_error<I>(concat("Degenerated face (face_begin=", begin, ")")); }
        begin = end;
    }
    const std::size_t nb_vertex_slots = nb_corners == 0 ? 0 : static_cast<std::size_t>(max_vertex) + 1;
    vertices.assign(nb_vertex_slots, MVertex{});

    auto next_corner = [&](std::size_t c) {
        const MFace& f = faces[corner_face[c]];
        return c + 1 == f.first + f.size ? f.first : c + 1;
    };
    auto prev_corner = [&](std::size_t c) {
        const MFace& f = faces[corner_face[c]];
        return c == f.first ? f.first + f.size - 1 : c - 1;
    };
    auto lo_of = [&](std::size_t c) { return std::min(fv[c], fv[next_corner(c)]); };
    auto hi_of = [&](std::size_t c) { return std::max(fv[c], fv[next_corner(c)]); };

    // Step 2
    std::vector<std::size_t> bucket_start(nb_vertex_slots + 1, 0);
    for (std::size_t c = 0; c < nb_corners; c++) { bucket_start[lo_of(c) + 1]++; }
    for (std::size_t v = 0; v < nb_vertex_slots; v++) { bucket_start[v + 1] += bucket_start[v]; }
    std::vector<std::size_t> sorted(nb_corners);
    {
        std::vector<std::size_t> fill(bucket_start.begin(), bucket_start.end() - (nb_vertex_slots ? 1 : 0));
        for (std::size_t c = 0; c < nb_corners; c++) { sorted[fill[lo_of(c)]++] = c; }
    }
    for (std::size_t v = 0; v < nb_vertex_slots; v++) {
        // Stable insertion sort on the larger vertex; buckets hold a handful of corners.
        for (std::size_t k = bucket_start[v] + 1; k < bucket_start[v + 1]; k++) {
            const std::size_t c = sorted[k];
            const I key = hi_of(c);
            std::size_t j = k;
            for (; j > bucket_start[v] && hi_of(sorted[j - 1]) > key; j--) { sorted[j] = sorted[j - 1]; }
            sorted[j] = c;
        }
    }

    // Step 3
    edges.reserve(nb_corners / 2 + 1);
    for (std::size_t k = 0; k < nb_corners; k++) {
        const std::size_t c = sorted[k];
        const I u = fv[c];
        const I t = fv[next_corner(c)];
        const bool same_pair = k > 0 && lo_of(sorted[k - 1]) == std::min(u, t) && hi_of(sorted[k - 1]) == std::max(u, t);
        if (!same_pair) {
            edges.push_back(MEdge{u, t, corner_face[c], null});
            storage.face_edges[c] = static_cast<I>(edges.size() - 1);
            storage.face_edge_dir[c] = 1;
        } else {
            MEdge& e = edges.back();
            if (e.source == u && e.target == t) { is_oriented = false; }
            if (e.face1 != null) { throw_ctor_error<I>(concat("Non-manifold edge (", u, ", ", t, ")")); }
            e.face1 = corner_face[c];
            storage.face_edges[c] = static_cast<I>(edges.size() - 1);
            storage.face_edge_dir[c] = 0;
        }
    }
    is_closed = !faces.empty() && 2 * edges.size() == nb_corners;

    // Step 4: incidences grouped by vertex, in edge order.
    for (const MEdge& e : edges) {
        vertices[e.source].count++;
        vertices[e.target].count++;
    }
    std::size_t offset = 0;
    for (MVertex& mv : vertices) {
        mv.first = offset;
        offset += mv.count;
        if (mv.count > 0) { nb_used_vertices++; }
    }
    storage.vertex_edges.assign(offset, I{0});
    storage.vertex_edge_dir.assign(offset, std::uint8_t{0});
    {
        std::vector<std::size_t> fill(vertices.size());
        for (std::size_t v = 0; v < vertices.size(); v++) { fill[v] = vertices[v].first; }
        for (std::size_t ei = 0; ei < edges.size(); ei++) {
            storage.vertex_edges[fill[edges[ei].source]++] = static_cast<I>(ei);
            storage.vertex_edges[fill[edges[ei].target]++] = static_cast<I>(ei);
        }
    }

    // Fan order. From the current edge `cur` at v, inside face f, the next edge is the other
    // edge of f incident to v; the walk then crosses that edge into its other face.
    auto other_edge_in_face = [&](I v, I cur, I f) -> I {
        const MFace& face = faces[f];
        for (std::size_t c = face.first; c < face.first + face.size; c++) {
            if (fv[c] != v) { continue; }
            const I leaving = storage.face_edges[c];
            return leaving == cur ? storage.face_edges[prev_corner(c)] : leaving;
        }
        assert(false);
        return null;
    };
    auto other_face = [&](I e, I f) -> I { return edges[e].face0 == f ? edges[e].face1 : edges[e].face0; };
    std::vector<I> forward, backward;
    for (std::size_t vi = 0; vi < vertices.size(); vi++) {
        const MVertex& mv = vertices[vi];
        if (mv.count == 0) { continue; }
        const I v = static_cast<I>(vi);
        const I e0 = storage.vertex_edges[mv.first];
        const MEdge& first_edge = edges[e0];
        const I leave_face = first_edge.source == v ? first_edge.face0 : first_edge.face1;
        const I back_face = first_edge.source == v ? first_edge.face1 : first_edge.face0;
        auto walk = [&](I f, std::vector<I>& out, std::size_t room) {
            out.clear();
            I cur = e0;
            while (f != null && out.size() < room) {
                const I next = other_edge_in_face(v, cur, f);
                if (next == e0) { break; }  // full cycle around an interior vertex
                out.push_back(next);
                f = other_face(next, f);
                cur = next;
            }
        };
        walk(leave_face, forward, mv.count - 1);
        backward.clear();
        if (forward.size() + 1 < mv.count) { walk(back_face, backward, mv.count - 1 - forward.size()); }
        if (1 + forward.size() + backward.size() < mv.count) {
            throw_ctor_error<I>(concat("Found a non-manifold vertex (index=", v, ")"));
        }
        std::size_t w = mv.first;
        for (auto it = backward.rbegin(); it != backward.rend(); ++it) { storage.vertex_edges[w++] = *it; }
        storage.vertex_edges[w++] = e0;
        for (const I e : forward) { storage.vertex_edges[w++] = e; }
        for (std::size_t k = mv.first; k < mv.first + mv.count; k++) {
            storage.vertex_edge_dir[k] = edges[storage.vertex_edges[k]].source == v ? 1 : 0;
        }
    }
}

template <typename I, template <typename...> class Container>
bool Manifold<I, Container>::is_valid() const
{
    constexpr I null = null_index<I>;
    const auto& fv = storage.face_vertices;
    if (storage.face_edges.size() != fv.size() || storage.face_edge_dir.size() != fv.size()) { return false; }
    if (storage.vertex_edges.size() != 2 * edges.size() || storage.vertex_edge_dir.size() != storage.vertex_edges.size()) { return false; }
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

template <typename I>
Manifold<I, std::vector> make_triangular_manifold(std::vector<I>&& face_vertices)
{
    if (face_vertices.size() % 3 != 0) { throw std::invalid_argument("make_triangular_manifold<I>: Wrong number of vertices"); }
    const std::size_t nb_faces = face_vertices.size() / 3;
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
template Manifold<unsigned int, std::vector> make_triangular_manifold(std::vector<unsigned int>&&);
template std::vector<Edge<unsigned int>> to_edge_soup(const std::vector<Triangle<unsigned int>>&);

}  // namespace graphs
