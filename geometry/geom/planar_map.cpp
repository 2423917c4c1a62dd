#include "geometry/geom/planar_map.h"

#include "geometry/geom/border_vertices.h"
#include "geometry/graphs/paths.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <utility>

namespace geom {

namespace {

using I = unsigned;
constexpr I null = graphs::null_index<I>;
using Path = graphs::EdgePath<I>;

/// Turns a closed path so that it starts at position `k`.
void rotate_closed(Path& p, std::size_t k)
{
    std::rotate(p.elts.begin(), p.elts.begin() + static_cast<std::ptrdiff_t>(k), p.elts.end());
}

/// The canonical form of an arc, from the vertex numbers alone: an open arc runs from its
/// smaller end (on equal ends, from the side whose next vertex is smaller); a closed arc starts
/// at its smallest vertex and goes towards the smaller of its two neighbours there.
void canonicalize(Path& p)
{
    if (p.elts.empty()) { return; }
    if (p.closed) {
        std::size_t best = 0;
        for (std::size_t k = 1; k < p.elts.size(); k++) {
            if (p.elts[k].start() < p.elts[best].start()) { best = k; }
        }
        rotate_closed(p, best);
        if (p.elts.size() > 1 && p.elts.back().start() < p.elts.front().end()) {
            p.reverse();  // still starts at the smallest vertex, now towards the other neighbour
        }
        return;
    }
    const I first = p.first_vertex();
    const I last = p.last_vertex();
    if (last < first || (last == first && p.elts.back().start() < p.elts.front().end())) { p.reverse(); }
}

/// Key of an arc in the canonical order: its first two vertices.
std::pair<I, I> arc_key(const Path& p)
{
    return {p.first_vertex(), p.elts.front().end()};
}

}  // namespace

PlanarMap build_planar_map(const shapes::PointCloud<shapes::Vect2d<double>>& cloud, delaunay::Interface<double, unsigned>& dt,
                           const FaceLabelFn& face_labels, Label outside, const PlanarMapOptions& options, stdutils::StageProgress* progress)
{
    PlanarMap map;
    auto& mcd = map.mcd;

    // 1. The mesh of the samples, with the four far points around them.
    shapes::PointCloud<shapes::Vect2d<double>> points;
    points.points.reserve(cloud.points.size() + 4);
    points.points = cloud.points;
    if (options.add_border_vertices) {
        const BorderVertices<double> border = additional_border_vertices(cloud);
        points.points.insert(points.points.end(), border.vertices.begin(), border.vertices.end());
        mcd.diagonal = border.diagonal;
        mcd.nb_input_points = static_cast<std::uint32_t>(cloud.points.size());
        mcd.nb_points_with_border = static_cast<std::uint32_t>(points.points.size());
    }
    dt.clear_input();
    dt.add_steiner(points);
    auto triangles = dt.triangulate(delaunay::TriangulationPolicy::PointCloud);
    dt.clear_input();
    points = {};
    stdutils::check_cancel(progress);
    stdutils::report_fraction(progress, 0.4f);
    // Only faces and edges are walked: the vertex fans are not built.
    mcd.mesh = PlanarMap::Mesh(std::move(triangles), graphs::VertexFans::Skip);
    const auto& mesh = mcd.mesh;
    const auto& manifold = mesh.manifold;
    const std::size_t nb_faces = manifold.nb_faces();
    stdutils::check_cancel(progress);
    stdutils::report_fraction(progress, 0.6f);

    // 2. Face labels; boundary edges where they differ.
    face_labels(mesh, map.face_labels);
    map.face_labels.resize(nb_faces, outside);
    const auto label_of = [&](I face) { return face == null ? outside : map.face_labels[face]; };
    std::vector<graphs::IndexedEdge<I>> boundary;
    std::vector<I> degree(mesh.vertices.size(), 0);
    graphs::UnionFind<I> faces_uf(nb_faces);
    for (std::size_t e = 0; e < manifold.edges.size(); e++) {
        const auto& edge = manifold.edges[e];
        if (label_of(edge.face0) != label_of(edge.face1)) {
            boundary.push_back({edge.source, edge.target, static_cast<I>(e)});
            degree[edge.source]++;
            degree[edge.target]++;
        } else if (edge.face1 != null) {
            faces_uf.unite(edge.face0, edge.face1);
        }
    }
    for (std::size_t v = 0; v < degree.size(); v++) {
        if (degree[v] != 0 && degree[v] != 2) { map.junctions.push_back(static_cast<I>(v)); }
    }

    // 3. Arcs, in canonical order.
    std::vector<Path> arcs = graphs::extract_paths(boundary);
    for (auto& a : arcs) { canonicalize(a); }
    std::sort(arcs.begin(), arcs.end(), [](const Path& a, const Path& b) { return arc_key(a) < arc_key(b); });

    // 4. Regions, numbered as the arcs meet them (left side first), then the regions without
    //    an arc by their first face; a region beyond the triangulation when an arc borders it.
    std::vector<I> root_region(nb_faces, null);
    I beyond = null;
    const auto region_of_face = [&](I face) -> I {
        if (face == null) {
            if (beyond == null) {
                beyond = static_cast<I>(map.regions.size());
                map.regions.push_back({outside, 0.0, 0});
            }
            return beyond;
        }
        const I root = faces_uf.find(face);
        if (root_region[root] == null) {
            root_region[root] = static_cast<I>(map.regions.size());
            map.regions.push_back({map.face_labels[face], 0.0, 0});
        }
        return root_region[root];
    };
    map.arcs.reserve(arcs.size());
    for (const auto& a : arcs) {
        const auto& elt = a.elts.front();
        const auto& edge = manifold.edges[elt.edge.index];
        // face0 runs source -> target in its own corner order.
        const bool along_face0 = elt.start() == edge.source;
        const I left_face = along_face0 ? edge.face0 : edge.face1;
        const I right_face = along_face0 ? edge.face1 : edge.face0;
        const I left = region_of_face(left_face);
        const I right = region_of_face(right_face);
        map.arcs.push_back({left, right});
    }
    map.face_regions.resize(nb_faces);
    for (I f = 0; f < nb_faces; f++) {
        const I r = region_of_face(f);
        map.face_regions[f] = r;
        map.regions[r].area += mesh.face_data[f].area;
        map.regions[r].nb_faces++;
    }
    stdutils::check_cancel(progress);
    stdutils::report_fraction(progress, 0.7f);

    // 5. The arcs as the paths of the fitting, each adjacent to its two regions.
    mcd.paths.elements.reserve(arcs.size());
    for (std::size_t k = 0; k < arcs.size(); k++) {
        std::vector<I> domains{map.arcs[k].left, map.arcs[k].right};
        std::sort(domains.begin(), domains.end());
        domains.erase(std::unique(domains.begin(), domains.end()), domains.end());
        (arcs[k].closed ? mcd.nb_closed_paths : mcd.nb_open_paths)++;
        mcd.paths.push_back({std::move(arcs[k]), std::move(domains)});
    }

    // 6. Sample spacing along the first arcs, and the haircut's minimum area.
    for (const auto& p : mcd.paths.elements) {
        for (const auto& elt : p.path.elts) { mcd.samples_distance.add_sample((mesh.vertices[elt.edge.target] - mesh.vertices[elt.edge.source]).norm()); }
        if (mcd.samples_distance.count() >= 101) { break; }
    }
    const double mean = mcd.samples_distance.empty() ? 0.0 : mcd.samples_distance.sum / static_cast<double>(mcd.samples_distance.count());
    mcd.min_area = std::max(0.0, options.min_area_factor) * mean * mean;

    // 7. One skeleton per region: its faces, linked across the non-boundary edges; cleaned by
    //    the haircut when the region is large enough.
    const std::size_t nb_regions = map.regions.size();
    std::vector<std::size_t> first(nb_regions + 1, 0);
    for (I f = 0; f < nb_faces; f++) { first[map.face_regions[f] + 1]++; }
    std::partial_sum(first.begin(), first.end(), first.begin());
    std::vector<I> faces_by_region(nb_faces);
    std::vector<I> local(nb_faces);
    {
        std::vector<std::size_t> cursor(first.begin(), first.end() - 1);
        for (I f = 0; f < nb_faces; f++) {
            const std::size_t at = cursor[map.face_regions[f]]++;
            faces_by_region[at] = f;
            local[f] = static_cast<I>(at - first[map.face_regions[f]]);
        }
    }
    mcd.domains.resize(nb_regions);
    const haircut::Parameters<double> params{mcd.min_area, std::clamp(options.hbwrt, 0.0, 1.0)};
    for (std::size_t r = 0; r < nb_regions; r++) {
        if (r % 64 == 0) {
            stdutils::check_cancel(progress);
            stdutils::report_fraction(progress, 0.7f + 0.3f * static_cast<float>(r) / static_cast<float>(nb_regions));
        }
        auto& d = mcd.domains[r];
        d.is_outer = map.regions[r].label == outside;
        const double area = map.regions[r].area;
        if (!(area > mcd.min_area)) { continue; }
        graphs::TernaryGraph<I> skeleton;
        skeleton.nodes.reserve(first[r + 1] - first[r]);
        for (std::size_t k = first[r]; k < first[r + 1]; k++) {
            const I f = faces_by_region[k];
            typename graphs::TernaryGraph<I>::IdxNode node{f, {null, null, null}};
            std::size_t slot = 0;
            for (const I e : manifold.face_edges(f)) {
                const auto& edge = manifold.edges[e];
                const I other = edge.face0 == f ? edge.face1 : edge.face0;
                if (other == null || map.face_regions[other] != r) { continue; }
                node.neighbours[slot++] = local[other];
            }
            skeleton.nodes.push_back(node);
        }
        auto cleaned = haircut::compute(skeleton, mesh, params);
        if (cleaned.nodes.empty()) { continue; }
        d.nodes = std::move(cleaned.nodes);
        d.branches = std::move(cleaned.branches);
        d.area = area;
    }
    stdutils::report_fraction(progress, 1.f);
    return map;
}

std::vector<std::vector<ArcUse>> boundary_loops(const PlanarMap& map, const std::vector<char>& in_set)
{
    std::vector<std::vector<ArcUse>> loops;
    const auto inside = [&](unsigned r) { return r < in_set.size() && in_set[r] != 0; };
    // The arcs of the outline, walked with the set on their left, and their start vertices.
    struct Use
    {
        ArcUse use;
        I from;
        I to;
    };
    std::vector<Use> uses;
    for (unsigned a = 0; a < map.arcs.size(); a++) {
        const bool l = inside(map.arcs[a].left);
        const bool r = inside(map.arcs[a].right);
        if (l == r) { continue; }
        const auto& p = map.arc_path(a);
        if (p.elts.empty()) { continue; }
        if (p.closed) {
            loops.push_back({ArcUse{a, !l}});
            continue;
        }
        uses.push_back(l ? Use{{a, false}, p.first_vertex(), p.last_vertex()} : Use{{a, true}, p.last_vertex(), p.first_vertex()});
    }
    // Chain at the junctions: the outline of a set of faces enters each vertex as often as it
    // leaves it, so following any unused arc out of the current end always closes the loop.
    std::vector<std::size_t> by_start(uses.size());
    std::iota(by_start.begin(), by_start.end(), std::size_t{0});
    std::stable_sort(by_start.begin(), by_start.end(), [&uses](std::size_t a, std::size_t b) { return uses[a].from < uses[b].from; });
    std::vector<char> used(uses.size(), 0);
    const auto next_from = [&](I v) -> std::size_t {
        auto it = std::lower_bound(by_start.begin(), by_start.end(), v, [&uses](std::size_t k, I x) { return uses[k].from < x; });
        for (; it != by_start.end() && uses[*it].from == v; ++it) {
            if (!used[*it]) { return *it; }
        }
        return uses.size();
    };
    std::vector<std::vector<ArcUse>> open_loops;
    for (std::size_t k = 0; k < uses.size(); k++) {
        if (used[k]) { continue; }
        std::vector<ArcUse> loop;
        const I start = uses[k].from;
        std::size_t cur = k;
        while (cur < uses.size()) {
            used[cur] = 1;
            loop.push_back(uses[cur].use);
            if (uses[cur].to == start) { break; }
            cur = next_from(uses[cur].to);
        }
        open_loops.push_back(std::move(loop));
    }
    // Loops in the order of their first arc.
    loops.insert(loops.end(), std::make_move_iterator(open_loops.begin()), std::make_move_iterator(open_loops.end()));
    std::stable_sort(loops.begin(), loops.end(), [](const auto& a, const auto& b) { return a.front().arc < b.front().arc; });
    return loops;
}

}  // namespace geom
