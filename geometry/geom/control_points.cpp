/*
 * Picks control points on the curves of a path set, using skeleton domains over a triangulated
 * mesh. The constructor builds an offset table that maps each mesh vertex to its (curve, position)
 * entries. index_skeleton_tips caches, per domain, the candidate corners at branch tips and the
 * first core node that touches each curve. candidates() turns those into weighted candidates whose
 * tangents come from circumcircles, and place() or place_open() filters them by spacing and
 * orients their tangents. The free helpers estimate curve tangents by weighted differences and add
 * a midpoint when only one point is left.
 */
#include "geometry/geom/control_points.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <utility>
#include <stdexcept>

namespace geom {

namespace {

template <typename F>
bool is_finite(const shapes::Vect2d<F>& v) noexcept { return std::isfinite(v.x) && std::isfinite(v.y); }

// Counts the neighbour slots that hold a node, so the result is 0 to 3.
template <typename I>
int nb_filled(const std::array<I, 3>& slots) noexcept
{
    return (slots[0] != graphs::null_index<I>) + (slots[1] != graphs::null_index<I>) + (slots[2] != graphs::null_index<I>);
}

/// Merges b into a, both sorted by descending weight; at equal weights a's elements come first.
template <typename CP>
void merge_by_weight(std::vector<CP>& a, const std::vector<CP>& b)
{
    // An empty b leaves a untouched and skips the allocation.
    if (b.empty()) { return; }
    std::vector<CP> merged;
    merged.reserve(a.size() + b.size());
    // std::merge is stable, so at equal weights a's elements come before b's. Example: a = [5, 3]
    // and b = [4, 3] give [5, 4, 3 from a, 3 from b].
    std::merge(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(merged),
               [](const CP& x, const CP& y) { return x.weight > y.weight; });
    a = std::move(merged);
}

// Upper bound for the half window h, and so the size of the fixed buffer in curve_tangent_at (2 *
// 10 + 1 = 21 points).
constexpr unsigned max_tangent_half_window = 10;

/// How a circle tangent t0 at p sits on the curve through p_before, p, p_after: 1 along the
/// curve, -1 against it on both sides, 0 when the curve turns against it on one side only (the
/// circle then says nothing reliable). A product whose sign bit is set counts as negative.
template <typename F>
int circle_tangent_side(const shapes::Vect2d<F>& p_before, const shapes::Vect2d<F>& p, const shapes::Vect2d<F>& p_after, const shapes::Vect2d<F>& t0)
{
    // signbit also counts -0.0 as negative, so a zero dot product from coincident points can fall
    // on either side depending on the sign of t0's components.
    const bool a = std::signbit(dot(p - p_before, t0));
    const bool b = std::signbit(dot(p_after - p, t0));
    // Both steps along t0 give 1, both against give -1, and mixed signs give 0.
    return a != b ? 0 : (a ? -1 : 1);
}

}  // namespace

// =============================================================================================
// Control point helpers
// =============================================================================================

template <typename F, typename I>
bool is_valid(const ControlPoint<F, I>& cp) noexcept
{
    // A valid point needs a defined index, finite coordinates and non-zero tangents in and out.
    const shapes::Vect2d<F> null(F(0), F(0));
    return cp.index.is_defined() && is_finite(cp.position) && is_finite(cp.tangent_in) && is_finite(cp.tangent_out) && !(cp.tangent_in == null)
           && !(cp.tangent_out == null);
}

// Returns a unit tangent at index by stepping a path index h times forward and backward from the
// centre, using this call's cyclic flag.
template <typename F, typename I>
shapes::Vect2d<F> curve_tangent_at(const std::vector<shapes::Vect2d<F>>& vertices, const graphs::EdgePath<I>& path,
                                   const graphs::PathIndex<I, int>& index, bool cyclic, unsigned window)
{
    const I m = path_vertex_count(path);
    // h = min(window, m / 4), then clamped to [1, 10]. Examples: m = 20 and window = 8 give 5; m =
    // 3 gives 0, clamped to 1; m = 1000 and window = 50 give 10.
    unsigned h = std::min<unsigned>(window, static_cast<unsigned>(m / 4));
    h = std::clamp<unsigned>(h, 1, max_tangent_half_window);

    // The 2h + 1 vertices around the index, in a fixed buffer.
    std::array<shapes::Vect2d<F>, 2 * max_tangent_half_window + 1> pts;
    const I center = index.get();
    // The walker is rebuilt from m, cyclic and the centre, so the size and cyclic flag stored in
    // index are not used for stepping.
    const graphs::PathIndex<I, int> at(m, cyclic, center);
    pts[h] = vertices[path_vertex(path, center)];
    graphs::PathIndex<I, int> fwd = at;
    graphs::PathIndex<I, int> bwd = at;
    for (unsigned j = 1; j <= h; j++) {
        ++fwd;
        --bwd;
        pts[h + j] = vertices[path_vertex(path, fwd.get())];
        pts[h - j] = vertices[path_vertex(path, bwd.get())];
    }
    // A central difference weighted by the distance: sum j (P[i + j] - P[i - j]).
    shapes::Vect2d<F> sum(F(0), F(0));
    // For h = 2 this gives (P[i+1] - P[i-1]) + 2 (P[i+2] - P[i-2]), so farther samples weigh more.
    for (unsigned j = 1; j <= h; j++) { sum += (pts[h + j] - pts[h - j]) * static_cast<F>(j); }
    const F len = std::hypot(sum.x, sum.y);
    // The negated comparison also catches NaN. All-coincident samples or overflow fall back to the
    // fixed direction (1, 0).
    if (!(len > F(0)) || !std::isfinite(len)) { return {F(1), F(0)}; }
    return sum / len;
}

// Tangent of an open curve at position i. Indices past either end are clamped, so near an end the
// differences become one-sided.
template <typename F, typename I>
shapes::Vect2d<F> open_curve_tangent_at(const std::vector<shapes::Vect2d<F>>& vertices, const graphs::EdgePath<I>& path, I i, unsigned window)
{
    const I m = path_vertex_count(path);
    // With fewer than two vertices there is no direction, so the fixed (1, 0) is returned.
    if (m < 2) { return {F(1), F(0)}; }
    // Inside the path the window is that of curve_tangent_at; near an end, where the sum turns
    // one-sided, it may reach further along the path (the samples are noisy at the scale of
    // their spacing, and an end's direction is the start of a whole section).
    const bool near_end = i < window || m - 1 - i < window;
    // Example with window = 6 and m = 12: i = 6 is near the end (11 - 6 = 5 < 6), so h = min(6,
    // 11) = 6; inside the path h would be min(6, 12 / 4) = 3. Either way h stays in [1, 10].
    const unsigned h = std::clamp<unsigned>(near_end ? std::min<unsigned>(window, m - 1) : std::min<unsigned>(window, static_cast<unsigned>(m / 4)), 1,
                                            max_tangent_half_window);
    shapes::Vect2d<F> sum(F(0), F(0));
    for (unsigned j = 1; j <= h; j++) {
        const I fwd = static_cast<I>(std::min<std::uint64_t>(std::uint64_t(i) + j, m - 1));
        // Example at i = 0 with h = 2: every backward sample is vertex 0, so the sum is (P1 - P0)
        // + 2 (P2 - P0).
        const I bwd = i >= j ? static_cast<I>(i - j) : I(0);
        sum += (vertices[path_vertex(path, fwd)] - vertices[path_vertex(path, bwd)]) * static_cast<F>(j);
    }
    const F len = std::hypot(sum.x, sum.y);
    if (!(len > F(0)) || !std::isfinite(len)) { return {F(1), F(0)}; }
    return sum / len;
}

// Builds a control point halfway between a and b along the path, with the curve's own tangent and
// kind 2.
template <typename F, typename I>
ControlPoint<F, I> mid_control_point(const std::vector<shapes::Vect2d<F>>& vertices, const graphs::EdgePath<I>& path,
                                     const ControlPoint<F, I>& a, const ControlPoint<F, I>& b, unsigned window)
{
    // Throws std::runtime_error when either index is undefined.
    if (!a.index.is_defined() || !b.index.is_defined()) { throw std::runtime_error("The path index is undefined"); }
    const std::uint64_t i = a.index.index;
    const std::uint64_t j = b.index.index;
    const std::uint64_t m = a.index.size;
    // Example: i = 2, j = 8 gives 5. When i >= j it goes the other way round: m = 10, i = 8, j = 2
    // gives (8 + 2 + 10) / 2 % 10 = 0. When i = j = 3 it gives 8, the opposite side of a closed
    // path.
    const std::uint64_t mid = i < j ? (i + j) / 2 : ((i + j + m) / 2) % m;
    ControlPoint<F, I> result;
    // The size and cyclic flag are taken from a only.
    result.index = graphs::PathIndex<I, int>(a.index.size, a.index.cyclic, static_cast<I>(mid));
    result.position = vertices[path_vertex(path, static_cast<I>(mid))];
    result.is_corner = false;
    // Tangent in and tangent out are the same vector, so the midpoint is smooth.
    result.tangent_in = result.tangent_out = curve_tangent_at(vertices, path, result.index, a.index.cyclic, window);
    result.kind = 2;
    return result;
}

namespace details {

// =============================================================================================
// ControlPointGenerator: the vertex-to-curve map
// =============================================================================================

template <typename F, typename I>
ControlPointGenerator<F, I>::ControlPointGenerator(const Mesh& mesh, const Paths& paths) : m_mesh(mesh), m_paths(paths)
{
    // The vertex map is built once here and reflects the mesh and paths as they are at
    // construction.
    map_mesh_vertices_to_paths();
}

// Offset layout: the entries of vertex v are m_entries[m_offsets[v]] up to, but not including,
// m_entries[m_offsets[v + 1]].
template <typename F, typename I>
void ControlPointGenerator<F, I>::map_mesh_vertices_to_paths()
{
    const std::size_t nb_vertices = m_mesh.vertices.size();
    // First pass: count the entries of each vertex.
    m_offsets.assign(nb_vertices + 1, 0);
    for (const auto& curve : m_paths.elements) {
        // A vertex visited more than once on a curve gets one entry per visit.
        graphs::visit_vertices(curve.path, [&](const auto&, I v, const auto&, bool) { m_offsets[v]++; });
    }
    // Exclusive prefix sum; the total lands in the last entry.
    std::size_t running = 0;
    // Example: counts [2, 0, 1, 0] become offsets [0, 2, 2, 3]. The extra last slot, which counted
    // nothing, receives the total.
    for (std::size_t v = 0; v <= nb_vertices; v++) {
        const std::size_t count = m_offsets[v];
        m_offsets[v] = running;
        running += count;
    }
    // Second pass: fill each vertex's slice, by curve then by position.
    m_entries.resize(running);
    // One write cursor per vertex, starting at its slice and advancing as entries are written.
    std::vector<std::size_t> cursor(m_offsets.begin(), m_offsets.end() - 1);
    // Curves are visited in ascending k, so each slice holds equal-curve entries next to each
    // other. The duplicate skip in index_skeleton_tips depends on this, and position_on_path
    // returns the first match.
    for (std::size_t k = 0; k < m_paths.elements.size(); k++) {
        graphs::visit_vertices(m_paths.elements[k].path, [&](const graphs::PathIndex<I, int>& idx, I v, const auto&, bool) {
            m_entries[cursor[v]++] = Entry{k, idx.index};
        });
    }
}

// Scans v's slice and returns v's first position on the curve path, or null_index when v is
// unmapped or not on that curve.
template <typename F, typename I>
I ControlPointGenerator<F, I>::position_on_path(I v, std::size_t path) const noexcept
{
    // Guards against a vertex beyond those known at construction.
    if (static_cast<std::size_t>(v) + 1 >= m_offsets.size()) { return graphs::null_index<I>; }
    for (std::size_t e = m_offsets[v]; e < m_offsets[v + 1]; e++) {
        if (m_entries[e].path == path) { return m_entries[e].position; }
    }
    return graphs::null_index<I>;
}

// Returns the local edge 0 to 2 of face f that borders face g, or 3 when the faces share no edge.
template <typename F, typename I>
unsigned ControlPointGenerator<F, I>::shared_edge(I f, I g) const noexcept
{
    const auto edges = m_mesh.manifold.face_edges(f);
    for (unsigned i = 0; i < 3; i++) {
        const auto& e = m_mesh.manifold.edges[edges[i]];
        if (e.face0 == g || e.face1 == g) { return i; }
    }
    return 3;
}

// =============================================================================================
// Candidates
// =============================================================================================

template <typename F, typename I>
void ControlPointGenerator<F, I>::emit_candidate(I face, I v, I position, I n, bool closed, F weight, std::vector<CP>& out) const
{
    // Adds a candidate at vertex v whose tangent comes from the circumcircle of face, with the
    // given weight.
    const auto& fd = m_mesh.face_data[face];
    const shapes::Vect2d<F>& p = m_mesh.vertices[v];
    const shapes::Vect2d<F>& c = fd.circumcenter;
    // The circumcircle's unit tangent at v: the radius vector turned a quarter turn.
    const shapes::Vect2d<F> tangent = shapes::Vect2d<F>(-(p.y - c.y), p.x - c.x) / fd.circumradius;
    out.push_back(CP{graphs::PathIndex<I, int>(n, closed, position), v, tangent, weight});
}

// Marks the tip corners of a node's face: all three for three neighbours, the corner opposite the
// link for one, and both ends of the edge shared with the first neighbour for two.
template <typename F, typename I>
std::array<bool, 3> ControlPointGenerator<F, I>::marked_corners(const std::vector<Node>& nodes, I node) const
{
    std::array<bool, 3> marked{false, false, false};
    const I f = nodes[node].index;
    const auto& fd = m_mesh.face_data[f];
    // Degenerate faces and faces with infinite radius get no marks, since emit_candidate divides
    // by the circumradius.
    if (fd.is_degenerate || !std::isfinite(fd.circumradius)) { return marked; }
    // Corner i sits between edges i - 1 and i; edge i (corner i to i + 1) is opposite i + 2.
    const auto& slots = nodes[node].neighbours;
    // A node with no neighbours falls through every branch and marks nothing.
    const int h = nb_filled(slots);
    if (h == 3) {
        marked = {true, true, true};
    } else if (h == 1 || h == 2) {
        const I first = *std::find_if(slots.begin(), slots.end(), [](I s) { return s != graphs::null_index<I>; });
        const unsigned e = shared_edge(f, nodes[first].index);
        // When the first neighbour's face is not adjacent (e = 3), nothing is marked.
        if (e < 3) {
            if (h == 1) {
                marked[(e + 2) % 3] = true;  // the tip, opposite the link
            } else {
                marked[e] = marked[(e + 1) % 3] = true;
            }
        }
    }
    return marked;
}

// Emits one candidate per marked corner that lies on curve path, at that corner's first position
// on it, and returns how many were emitted.
template <typename F, typename I>
std::size_t ControlPointGenerator<F, I>::extract_control_points_on_path(const std::vector<Node>& nodes, I node, std::size_t path, F weight,
                                                                         std::vector<CP>& out) const
{
    const std::array<bool, 3> marked = marked_corners(nodes, node);
    const I f = nodes[node].index;
    const auto corners = m_mesh.manifold.face_vertices(f);
    const auto& curve = m_paths.elements[path].path;
    std::size_t count = 0;
    for (unsigned i = 0; i < 3; i++) {
        if (!marked[i]) { continue; }
        const I position = position_on_path(corners[i], path);
        if (position == graphs::null_index<I>) { continue; }
        emit_candidate(f, corners[i], position, path_vertex_count(curve), curve.closed, weight, out);
        count++;
    }
    return count;
}

template <typename F, typename I>
std::array<bool, 3> ControlPointGenerator<F, I>::branch_tip_corners(const Domain<F, I>& d, std::size_t j, I cut_off) const
{
    const auto& nodes = d.nodes;
    // Branch j's nodes end just before the first node of entry j + 1, which is why branches
    // carries a closing entry.
    const I e = static_cast<I>(d.branches[j + 1].first - 1);  // the branch's last node
    const auto& slots = nodes[e].neighbours;
    if (nb_filled(slots) == 1) { return marked_corners(nodes, e); }
    // A node whose children are trimmed away is a tip too: the corner opposite its link to
    // its parent.
    const I f = nodes[e].index;
    const auto& fd = m_mesh.face_data[f];
    std::array<bool, 3> marked{false, false, false};
    // Node indices from cut_off on belong to the branches a trim at min_weight would drop, so a
    // slot-1 neighbour at or past cut_off makes this node a tip.
    if (slots[1] >= cut_off && !fd.is_degenerate && std::isfinite(fd.circumradius)) {
        // The first slot holding a lower node index is taken as the parent; with none, nothing is
        // marked.
        const auto parent = std::find_if(slots.begin(), slots.end(), [e](I s) { return s < e; });
        if (parent == slots.end()) { return marked; }
        const unsigned edge = shared_edge(f, nodes[*parent].index);
        if (edge < 3) { marked[(edge + 2) % 3] = true; }
    }
    return marked;
}

// Caches per domain the tips, sorted by curve, and the (curve, first core node) pairs, then
// records mcd's address and min_weight as the cache key.
template <typename F, typename I>
void ControlPointGenerator<F, I>::index_skeleton_tips(const MeshCrustAndDomains<F, I>& mcd, F min_weight) const
{
    constexpr I null = graphs::null_index<I>;
    m_tips.assign(mcd.domains.size(), {});
    m_first_core_node.assign(mcd.domains.size(), {});
    // stamp[path] = di + 1 marks a curve as already recorded for domain di without clearing
    // between domains; 0 means never recorded.
    std::vector<std::size_t> stamp(m_paths.elements.size(), 0);
    for (std::size_t di = 0; di < mcd.domains.size(); di++) {
        const auto& d = mcd.domains[di];
        // Skipped domains keep empty tip and core lists.
        if (min_weight > d.area || d.nodes.empty() || d.branches.empty()) { continue; }
        const auto& br = d.branches;
        const std::uint32_t nb_core = br[0].first;
        const std::size_t nb_branches = br.size() - 1;  // without the closing entry
        auto& tips = m_tips[di];
        // Every curve through a marked corner gets a candidate there (the corner's first
        // position on that curve).
        const auto add = [&](int order, I node, const std::array<bool, 3>& marked, F weight) {
            const auto corners = m_mesh.manifold.face_vertices(d.nodes[node].index);
            for (unsigned i = 0; i < 3; i++) {
                if (!marked[i]) { continue; }
                const I v = corners[i];
                std::size_t previous = std::numeric_limits<std::size_t>::max();
                // Consecutive entries of the same curve are skipped, so each curve gets one tip
                // per corner, at its first position.
                for (std::size_t e = m_offsets[v]; e < m_offsets[v + 1]; e++) {
                    if (m_entries[e].path == previous) { continue; }
                    previous = m_entries[e].path;
                    tips.push_back(Tip{previous, order, node, v, m_entries[e].position, weight});
                }
            }
        };
        // A tree rooted at a leaf: the root's own tip.
        if (nb_core == 1 && nb_filled(d.nodes[0].neighbours) == 1) { add(-1, 0, marked_corners(d.nodes, 0), br[0].weight); }
        // The first node of the first branch lighter than min_weight: nodes from there on are
        // what a trim at min_weight would drop.
        I cut_off = null;
        // cut_off stays null when no branch is lighter than min_weight.
        for (std::size_t j = 0; j < nb_branches; j++) {
            if (br[j].weight < min_weight) {
                cut_off = static_cast<I>(br[j].first);
                break;
            }
        }
        for (std::size_t j = 0; j < nb_branches; j++) {
            add(static_cast<int>(j), static_cast<I>(br[j + 1].first - 1), branch_tip_corners(d, j, cut_off), br[j].weight);
        }
        // Sorting by curve allows equal_range in candidates(). Being stable, it keeps the root tip
        // and the branches in their insertion order within each curve.
        std::stable_sort(tips.begin(), tips.end(), [](const Tip& a, const Tip& b) { return a.path < b.path; });

        // For a domain with a core: the first core node with a corner on each curve.
        if (nb_core >= 2) {
            auto& first = m_first_core_node[di];
            // Core nodes are scanned in order and stamp blocks repeats, so each curve keeps the
            // lowest core node that touches it.
            for (std::uint32_t c = 0; c < nb_core; c++) {
                for (const I v : m_mesh.manifold.face_vertices(d.nodes[c].index)) {
                    for (std::size_t e = m_offsets[v]; e < m_offsets[v + 1]; e++) {
                        const std::size_t path = m_entries[e].path;
                        if (stamp[path] == di + 1) { continue; }
                        stamp[path] = di + 1;
                        first.emplace_back(path, static_cast<I>(c));
                    }
                }
            }
            // Sorted (curve, node) pairs allow the lower_bound lookup in candidates().
            std::sort(first.begin(), first.end());
        }
    }
    // The cache is keyed by address, so changes to mcd made in place at the same address are not
    // detected.
    m_indexed_mcd = &mcd;
    m_indexed_min_weight = min_weight;
}

template <typename F, typename I>
std::vector<typename ControlPointGenerator<F, I>::CP> ControlPointGenerator<F, I>::candidates(const MeshCrustAndDomains<F, I>& mcd, std::size_t path,
                                                                                               F min_weight, unsigned tangent_half_window,
                                                                                               bool keep_circle_tangents) const
{
    // A NaN weight indexes the same tips every time: it counts as unchanged.
    const bool same_weight = m_indexed_min_weight == min_weight || (std::isnan(m_indexed_min_weight) && std::isnan(min_weight));
    // NaN never equals NaN, so without the isnan test a NaN min_weight would re-index on every
    // call.
    if (m_indexed_mcd != &mcd || !same_weight) { index_skeleton_tips(mcd, min_weight); }
    const auto& curve = m_paths.elements[path];
    const I n = path_vertex_count(curve.path);
    std::vector<CP> heavy;     // L
    std::vector<CP> fallback;  // G
    std::vector<CP> local;     // C_d
    for (const I d_index : curve.domains) {
        const auto& d = mcd.domains[d_index];
        if (min_weight > d.area || d.nodes.empty() || d.branches.empty()) { continue; }
        const auto& br = d.branches;
        const std::uint32_t nb_core = br[0].first;

        // The tips of the branches on this curve, heaviest first, down to min_weight and
        // further while fewer than two were found.
        local.clear();
        const auto& tips = m_tips[d_index];
        // The probe Tip carries only the curve number, which is all the comparison reads.
        const auto range = std::equal_range(tips.begin(), tips.end(), Tip{path, 0, 0, 0, 0, F(0)},
                                            [](const Tip& a, const Tip& b) { return a.path < b.path; });
        // checked holds the branch order last tested against min_weight. -2 matches no order, so
        // each branch is tested once even when it gives several tips.
        int checked = -2;
        for (auto it = range.first; it != range.second; ++it) {
            if (it->order >= 0 && it->order != checked) {
                // Example with one tip per branch and branch weights 9, 5, 1 against min_weight 3:
                // 9 and 5 are emitted, then 1 < 3 with two candidates found stops the loop. Had
                // only one been found, the light branch would still be used.
                if (local.size() >= 2 && br[static_cast<std::size_t>(it->order)].weight < min_weight) { break; }
                checked = it->order;
            }
            emit_candidate(d.nodes[it->node].index, it->vertex, it->position, n, curve.path.closed, it->weight, local);
        }
        // heavy gathers the candidates of all domains this curve passes through.
        merge_by_weight(heavy, local);

        // A domain with a core but (almost) no branch, e.g. a ring: a point from the core.
        if (nb_core >= 2 && local.size() <= 1) {
            const auto& first = m_first_core_node[d_index];
            const auto found = std::lower_bound(first.begin(), first.end(), std::make_pair(path, I(0)));
            if (found != first.end() && found->first == path) {
                std::vector<CP> core_points;  // F_d
                // Core candidates are weighted by the domain's area.
                extract_control_points_on_path(d.nodes, found->second, path, d.area, core_points);
                if (!keep_circle_tangents) {
                    for (auto& cp : core_points) {
                        // Unless circle tangents are kept, each core candidate takes the curve's
                        // own tangent, computed the closed or open way.
                        cp.tangent = curve.path.closed ? curve_tangent_at(m_mesh.vertices, curve.path, cp.index, true, tangent_half_window)
                                                       : open_curve_tangent_at(m_mesh.vertices, curve.path, cp.index.get(), tangent_half_window);
                    }
                }
                merge_by_weight(fallback, core_points);
            }
        }
    }
    // The fallback points join only when fewer than two heavy candidates were found over all
    // domains.
    if (heavy.size() < 2) { merge_by_weight(heavy, fallback); }
    return heavy;
}

// Greedy pass in input order: the first candidate is always kept, and each later one is kept only
// if it is at least min_cp_spacing from both its neighbours among those already chosen.
template <typename F, typename I>
std::vector<typename ControlPointGenerator<F, I>::CP> select_candidates(const std::vector<typename ControlPointGenerator<F, I>::CP>& candidates,
                                                                        int min_cp_spacing)
{
    using CP = typename ControlPointGenerator<F, I>::CP;
    std::vector<CP> result;
    if (candidates.empty()) { return result; }
    // The chosen ones by index (a tree keeps the insertions logarithmic on long curves).
    std::multimap<I, CP> chosen;
    chosen.emplace(candidates.front().index.get(), candidates.front());
    for (std::size_t k = 1; k < candidates.size(); k++) {
        const CP& c = candidates[k];
        const auto pos = chosen.upper_bound(c.index.get());  // after the last index not above c's
        // Neighbours wrap around: with no chosen index at or below c's, prev is the last chosen
        // one; with none above, next is the first. With a single chosen point, prev and next are
        // the same.
        const CP& prev = pos == chosen.begin() ? std::prev(chosen.end())->second : std::prev(pos)->second;
        const CP& next = pos == chosen.end() ? chosen.begin()->second : pos->second;
        if (graphs::signed_distance(prev.index, c.index) >= min_cp_spacing && graphs::signed_distance(c.index, next.index) >= min_cp_spacing) {
            chosen.emplace_hint(pos, c.index.get(), c);
        }
    }
    result.reserve(chosen.size());
    // The multimap yields the result in ascending path index.
    for (const auto& [index, cp] : chosen) { result.push_back(cp); }
    return result;
}

// =============================================================================================
// Placement
// =============================================================================================

template <typename F, typename I>
typename ControlPointGenerator<F, I>::Placement ControlPointGenerator<F, I>::place(const MeshCrustAndDomains<F, I>& mcd, std::size_t path,
                                                                                    F min_weight, int min_cp_spacing, unsigned tangent_half_window,
                                                                                    bool keep_circle_tangents) const
{
    const auto& curve = m_paths.elements[path].path;
    const auto& vertices = m_mesh.vertices;
    const I n = path_vertex_count(curve);
    Placement placement;
    // Candidates are spacing-filtered before any tangent is oriented.
    const auto chosen = select_candidates<F, I>(candidates(mcd, path, min_weight, tangent_half_window, keep_circle_tangents), min_cp_spacing);

    // Orient each circle tangent along the curve. When the curve turns against it on one side
    // only, the circle says nothing reliable and the curve's own tangent replaces it.
    for (const auto& c : chosen) {
        graphs::PathIndex<I, int> before = c.index;
        graphs::PathIndex<I, int> after = c.index;
        // The points one step back and one step ahead come from stepping the path index.
        --before;
        ++after;
        const shapes::Vect2d<F> p = vertices[path_vertex(curve, c.index.get())];
        const int side = circle_tangent_side(vertices[path_vertex(curve, before.get())], p, vertices[path_vertex(curve, after.get())], c.tangent);
        // A circle tangent against the curve on both sides is flipped.
        shapes::Vect2d<F> t = side < 0 ? -c.tangent : c.tangent;
        if (side == 0) {
            // A fixed half window of 4 is used here, not tangent_half_window.
            t = curve_tangent_at(vertices, curve, c.index, curve.closed, 4);
            placement.nb_replaced_tangents++;
        }
        ControlPoint<F, I> cp;
        cp.index = c.index;
        cp.position = p;
        cp.tangent_in = cp.tangent_out = t;
        // Kind 1 marks a skeleton candidate; kind 0 below marks the start-point fallback, and
        // mid_control_point uses kind 2.
        cp.kind = 1;
        placement.control_points.push_back(cp);
    }
    // With no candidate at all, vertex 0 becomes the only point.
    if (placement.control_points.empty() && n > 0) {
        ControlPoint<F, I> cp;
        cp.index = graphs::PathIndex<I, int>(n, curve.closed, 0);
        cp.position = vertices[path_vertex(curve, I(0))];
        cp.tangent_in = cp.tangent_out = curve_tangent_at(vertices, curve, cp.index, curve.closed, 4);
        cp.kind = 0;
        placement.control_points.push_back(cp);
    }
    // A lone point gets a second one from mid_control_point(only, only), which lands opposite it.
    // Example: n = 10 and index 3 give 8.
    if (placement.control_points.size() == 1) {
        const auto& only = placement.control_points.front();
        placement.control_points.push_back(mid_control_point(vertices, curve, only, only, tangent_half_window));
    }
    return placement;
}

template <typename F, typename I>
typename ControlPointGenerator<F, I>::Placement ControlPointGenerator<F, I>::place_open(const MeshCrustAndDomains<F, I>& mcd, std::size_t path,
                                                                                         F min_weight, int min_cp_spacing,
                                                                                         unsigned tangent_half_window,
                                                                                         bool keep_circle_tangents) const
{
    const auto& curve = m_paths.elements[path].path;
    const auto& vertices = m_mesh.vertices;
    const I n = path_vertex_count(curve);
    Placement placement;
    // Curves with fewer than two vertices get an empty placement.
    if (n < 2) { return placement; }
    const auto end_point = [&](I i) {
        ControlPoint<F, I> cp;
        cp.index = graphs::PathIndex<I, int>(n, false, i);
        cp.position = vertices[path_vertex(curve, i)];
        cp.tangent_in = cp.tangent_out = open_curve_tangent_at(vertices, curve, i, tangent_half_window);
        cp.kind = 0;
        return cp;
    };
    // The ends are fixed; the heaviest candidates first, each kept when it stays min_cp_spacing
    // positions away from the points already chosen on both sides.
    std::map<I, ControlPoint<F, I>> chosen;
    // Both ends are kind 0, with one-sided tangents.
    chosen.emplace(I(0), end_point(0));
    chosen.emplace(n - 1, end_point(n - 1));
    // Signed long arithmetic lets the spacing differences go negative instead of wrapping.
    const long spacing = min_cp_spacing;
    for (const CP& c : candidates(mcd, path, min_weight, tangent_half_window, keep_circle_tangents)) {
        const I at = c.index.get();
        const auto next = chosen.upper_bound(at);
        // A candidate at the last end (at = n - 1) has no later point and is skipped.
        if (next == chosen.begin() || next == chosen.end()) { continue; }
        const auto prev = std::prev(next);
        // Example with spacing 5, ends 0 and 99, and 40 chosen: 43 is rejected (43 - 40 = 3 < 5),
        // while 46 is kept.
        if (long(at) - long(prev->first) < spacing || long(next->first) - long(at) < spacing) { continue; }
        // Orient the circle tangent as in place(): the curve's own tangent when it turns
        // against the circle on one side only.
        const shapes::Vect2d<F> p = vertices[path_vertex(curve, at)];
        const int side = circle_tangent_side(vertices[path_vertex(curve, at - 1)], p, vertices[path_vertex(curve, at + 1)], c.tangent);
        shapes::Vect2d<F> t = side < 0 ? -c.tangent : c.tangent;
        if (side == 0) {
            t = open_curve_tangent_at(vertices, curve, at, 4);
            placement.nb_replaced_tangents++;
        }
        ControlPoint<F, I> cp;
        cp.index = c.index;
        cp.position = p;
        cp.tangent_in = cp.tangent_out = t;
        cp.kind = 1;
        // Unlike place(), this call applies no select_candidates pass; spacing is checked here
        // against the map, in candidate order.
        chosen.emplace_hint(next, at, cp);
    }
    // Map order yields the control points in ascending index, from end to end.
    for (auto& [index, cp] : chosen) { placement.control_points.push_back(cp); }
    return placement;
}

// Only the double and unsigned combination is instantiated here.
template class ControlPointGenerator<double, unsigned>;
template std::vector<ControlPointGenerator<double, unsigned>::CP> select_candidates<double, unsigned>(const std::vector<ControlPointGenerator<double, unsigned>::CP>&,
                                                                                                     int);

}  // namespace details

// The free helpers are likewise instantiated for double and unsigned only.
template bool is_valid(const ControlPoint<double, unsigned>&) noexcept;
template shapes::Vect2d<double> open_curve_tangent_at(const std::vector<shapes::Vect2d<double>>&, const graphs::EdgePath<unsigned>&, unsigned,
                                                      unsigned);
template shapes::Vect2d<double> curve_tangent_at(const std::vector<shapes::Vect2d<double>>&, const graphs::EdgePath<unsigned>&,
                                                 const graphs::PathIndex<unsigned, int>&, bool, unsigned);
template ControlPoint<double, unsigned> mid_control_point(const std::vector<shapes::Vect2d<double>>&, const graphs::EdgePath<unsigned>&,
                                                          const ControlPoint<double, unsigned>&, const ControlPoint<double, unsigned>&, unsigned);

}  // namespace geom
