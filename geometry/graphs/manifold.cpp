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

// Construction, in five steps:
//  1. Walk the faces and validate each corner.
//  2. Group the corners by undirected edge {min(u, t), max(u, t)} with a counting sort on the
//     smaller vertex and an insertion sort on the larger one inside each bucket. Both sorts are
//     stable, so the two corners of a shared edge come in face order: the lower face is face0.
//  3. Walk the groups: the first corner creates the edge, a second one closes it (face1), a
//     third one makes the edge non-manifold.
//  4. Group the corners by vertex: each links the two edges of its face that meet there.
//  5. Chain each vertex's links into its fan.
// Time O(corners + vertices) for bounded vertex degrees (O(d log d) for a vertex of degree d);
// no hashing, so the result depends on the input order only. The passes read their inputs
// sequentially, which matters when the vertex indices are in random order.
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

    // Step 2. One sequential pass computes each corner's undirected edge; the records are then
    // placed in buckets by smaller vertex and sorted on the larger one inside each bucket, so
    // the later passes read contiguous memory instead of chasing corners.
    struct CornerRecord
    {
        I hi;                ///< the larger vertex of the corner's edge
        bool flipped;        ///< the corner goes from the larger vertex to the smaller one
        I face;
        std::size_t corner;
    };
    std::vector<std::size_t> bucket_start(nb_vertex_slots + 1, 0);
    for (const MFace& f : faces) {
        for (std::size_t k = 0; k < f.size; k++) {
            const I u = fv[f.first + k];
            const I t = fv[f.first + (k + 1 == f.size ? 0 : k + 1)];
            bucket_start[std::min(u, t) + 1]++;
        }
    }
    for (std::size_t v = 0; v < nb_vertex_slots; v++) { bucket_start[v + 1] += bucket_start[v]; }
    std::vector<CornerRecord> records(nb_corners);
    {
        std::vector<std::size_t> fill(bucket_start.begin(), bucket_start.begin() + static_cast<std::ptrdiff_t>(nb_vertex_slots));
        for (std::size_t fi = 0; fi < faces.size(); fi++) {
            const MFace& f = faces[fi];
            for (std::size_t k = 0; k < f.size; k++) {
                const I u = fv[f.first + k];
                const I t = fv[f.first + (k + 1 == f.size ? 0 : k + 1)];
                records[fill[std::min(u, t)]++] = {std::max(u, t), u > t, static_cast<I>(fi), f.first + k};
            }
        }
    }
    for (std::size_t v = 0; v < nb_vertex_slots; v++) {
        // Stable insertion sort on the larger vertex; buckets hold a handful of records.
        for (std::size_t k = bucket_start[v] + 1; k < bucket_start[v + 1]; k++) {
            const CornerRecord rec = records[k];
            std::size_t j = k;
            for (; j > bucket_start[v] && records[j - 1].hi > rec.hi; j--) { records[j] = records[j - 1]; }
            records[j] = rec;
        }
    }

    // Step 3
    edges.reserve(nb_corners / 2 + 1);
    for (std::size_t v = 0; v < nb_vertex_slots; v++) {
        const I lo = static_cast<I>(v);
        for (std::size_t k = bucket_start[v]; k < bucket_start[v + 1]; k++) {
            const CornerRecord& rec = records[k];
            const I u = rec.flipped ? rec.hi : lo;
            const I t = rec.flipped ? lo : rec.hi;
            if (k == bucket_start[v] || records[k - 1].hi != rec.hi) {
                edges.push_back(MEdge{u, t, rec.face, null});
                storage.face_edge_dir[rec.corner] = 1;
            } else {
                MEdge& e = edges.back();
                if (e.source == u && e.target == t) { is_oriented = false; }
                if (e.face1 != null) { throw_ctor_error<I>(concat("Non-manifold edge (", u, ", ", t, ")")); }
                e.face1 = rec.face;
                storage.face_edge_dir[rec.corner] = 0;
            }
            storage.face_edges[rec.corner] = static_cast<I>(edges.size() - 1);
        }
    }
    records.clear();
    records.shrink_to_fit();
    is_closed = !faces.empty() && 2 * edges.size() == nb_corners;

    // Step 4: the corners around each vertex, grouped by vertex (counting sort, corner order).
    // A corner at v links the two edges of its face that meet at v: the one entering v and the
    // one leaving it. A vertex's fan is the chain of these links; it is built from the vertex's
    // own links only, so no face or edge is looked up again.
    struct Link
    {
        I in;    ///< the face's edge ending at v
        I out;   ///< the face's edge starting at v
        I face;
    };
    std::vector<std::size_t> link_start(nb_vertex_slots + 1, 0);
    for (std::size_t c = 0; c < nb_corners; c++) { link_start[fv[c] + 1]++; }
    for (std::size_t v = 0; v < nb_vertex_slots; v++) { link_start[v + 1] += link_start[v]; }
    std::vector<Link> links(nb_corners);
    {
        std::vector<std::size_t> fill(link_start.begin(), link_start.begin() + static_cast<std::ptrdiff_t>(nb_vertex_slots));
        for (std::size_t fi = 0; fi < faces.size(); fi++) {
            const MFace& f = faces[fi];
            for (std::size_t k = 0; k < f.size; k++) {
                const std::size_t c = f.first + k;
                const std::size_t prev = k == 0 ? f.first + f.size - 1 : c - 1;
                links[fill[fv[c]]++] = {storage.face_edges[prev], storage.face_edges[c], static_cast<I>(fi)};
            }
        }
    }

    // Step 5: fans. For vertex v, start at its incident edge of lowest index e0. Walk forward
    // into the face where e0 leaves v (face0 when v is e0's source, else face1): in that face
    // the next edge is the other edge at v; continue into that edge's other face, until a
    // boundary or back at e0. If the ring is not full, walk backward from e0 through its other
    // face. Fewer edges placed than incident means two fans meet at v.
    storage.vertex_edges.assign(2 * edges.size(), I{0});
    storage.vertex_edge_dir.assign(2 * edges.size(), std::uint8_t{0});
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::vector<std::pair<I, std::size_t>> ends;  // (edge, link) for the links of one vertex
    std::vector<I> forward, backward;
    std::size_t offset = 0;
    for (std::size_t vi = 0; vi < nb_vertex_slots; vi++) {
        MVertex& mv = vertices[vi];
        mv.first = offset;
        const std::size_t nb_links = link_start[vi + 1] - link_start[vi];
        if (nb_links == 0) { continue; }
        const I v = static_cast<I>(vi);
        const Link* vlinks = links.data() + link_start[vi];
        ends.clear();
        for (std::size_t j = 0; j < nb_links; j++) {
            ends.emplace_back(vlinks[j].in, j);
            ends.emplace_back(vlinks[j].out, j);
        }
        std::sort(ends.begin(), ends.end());
        std::size_t count = 0;
        for (std::size_t j = 0; j < ends.size(); j++) { count += (j == 0 || ends[j].first != ends[j - 1].first) ? 1 : 0; }
        // The one or two links of edge e at v (the second is `none` on a boundary edge).
        auto links_of = [&](I e) {
            const auto it = std::lower_bound(ends.begin(), ends.end(), std::pair<I, std::size_t>(e, 0));
            const std::size_t a = it->second;
            const std::size_t b = (it + 1 != ends.end() && (it + 1)->first == e) ? (it + 1)->second : none;
            return std::pair<std::size_t, std::size_t>(a, b);
        };
        // The link of e's first face (face0, the lower face index): there e runs source -> target.
        auto face0_link = [&](I e) {
            const auto [a, b] = links_of(e);
            return (b == none || vlinks[a].face < vlinks[b].face) ? a : b;
        };
        auto is_source = [&](I e) { return vlinks[face0_link(e)].out == e; };
        auto walk = [&](I e0, std::size_t link, std::vector<I>& out, std::size_t room) {
            out.clear();
            I cur = e0;
            while (link != none && out.size() < room) {
                const I next = vlinks[link].out == cur ? vlinks[link].in : vlinks[link].out;
                if (next == e0) { break; }  // full cycle around an interior vertex
                out.push_back(next);
                const auto [a, b] = links_of(next);
                link = a == link ? b : a;
                cur = next;
            }
        };
        const I e0 = ends.front().first;
        const auto [la, lb] = links_of(e0);
        const std::size_t first_link = face0_link(e0);
        const std::size_t other_link = first_link == la ? lb : la;
        const bool source = vlinks[first_link].out == e0;
        walk(e0, source ? first_link : other_link, forward, count - 1);
        backward.clear();
        if (forward.size() + 1 < count) { walk(e0, source ? other_link : first_link, backward, count - 1 - forward.size()); }
        if (1 + forward.size() + backward.size() < count) {
            throw_ctor_error<I>(concat("Found a non-manifold vertex (index=", v, ")"));
        }
        std::size_t w = offset;
        for (auto it = backward.rbegin(); it != backward.rend(); ++it) { storage.vertex_edges[w++] = *it; }
        storage.vertex_edges[w++] = e0;
        for (const I e : forward) { storage.vertex_edges[w++] = e; }
        for (std::size_t k = offset; k < offset + count; k++) { storage.vertex_edge_dir[k] = is_source(storage.vertex_edges[k]) ? 1 : 0; }
        mv.count = count;
        offset += count;
        nb_used_vertices++;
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
