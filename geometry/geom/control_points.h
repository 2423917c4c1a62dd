#pragma once
// Control points: where the cubic segments of a fitted curve start and end.
//
// The skeleton of a domain branches towards the bumps and corners of its outline: a branch
// ends in a triangle whose far corner lies on the curve at such a feature, and the heavier the
// branch (the more area it drains) the more salient the feature. So the tips of the cleaned
// skeletons on both sides of a curve give weighted candidates, each with the tangent of the
// tip triangle's circumcircle at that corner. The heaviest candidates are kept first, then the
// others as long as they stay `min_cp_spacing` vertices away from the chosen ones; their
// tangents are finally oriented along the curve.

#include "geometry/geom/mesh_crust_and_domains.h"
#include "geometry/graphs/path_index.h"
#include "geometry/graphs/paths.h"
#include "geometry/shapes/vect.h"

#include <cstddef>
#include <array>
#include <list>
#include <utility>
#include <vector>

namespace geom {

template <typename F, typename I>
struct ControlPoint
{
    graphs::PathIndex<I, int> index;  ///< position along the curve (cyclic for a closed curve)
    shapes::Vect2d<F> position{F(0), F(0)};  ///< the curve vertex at `index`
    bool is_corner = false;           ///< a tangent was replaced for a corner or a straight segment
    shapes::Vect2d<F> tangent_in{F(1), F(0)};   ///< unit tangent of the segment ending here
    shapes::Vect2d<F> tangent_out{F(1), F(0)};  ///< unit tangent of the segment starting here
    int kind = 0;  ///< 0 at the first vertex for want of any other, 1 from a skeleton, 2 inserted
};

/// A defined index, a finite position and finite, non-null tangents.
template <typename F, typename I>
bool is_valid(const ControlPoint<F, I>& cp) noexcept;

/// Steps forward along the curve from a to b (the PathIndex distances).
template <typename F, typename I>
int signed_distance(const ControlPoint<F, I>& a, const ControlPoint<F, I>& b)
{
    return graphs::signed_distance(a.index, b.index);
}
template <typename F, typename I>
I geometrical_distance(const ControlPoint<F, I>& a, const ControlPoint<F, I>& b)
{
    return graphs::geometrical_distance(a.index, b.index);
}

/// Number of vertex positions of a path: its elements, plus one for an open path.
template <typename I>
I path_vertex_count(const graphs::EdgePath<I>& path) noexcept
{
    return path.elts.empty() ? I(0) : static_cast<I>(path.elts.size() + (path.closed ? 0 : 1));
}

/// The vertex at position i of the path (i < path_vertex_count(path)).
template <typename I>
I path_vertex(const graphs::EdgePath<I>& path, I i) noexcept
{
    return i < path.elts.size() ? path.elts[i].start() : path.elts.back().end();
}

/// Unit tangent of the path at `index`: sum over j = 1..h of j (P[index + j] - P[index - j]),
/// normalised, with h = min(window, m / 4) but at least 1 (m: the path's vertex count) and at
/// most 10. (1, 0) when that sum has a null or non-finite length.
/// \throws std::runtime_error "The path index is undefined" when the window leaves an open path
/// or the index is undefined.
template <typename F, typename I>
shapes::Vect2d<F> curve_tangent_at(const std::vector<shapes::Vect2d<F>>& vertices, const graphs::EdgePath<I>& path,
                                   const graphs::PathIndex<I, int>& index, bool cyclic, unsigned window);

/// The control point halfway from a to b along the path (half the range further on when
/// a = b), with the path's own tangent there and kind 2.
/// \throws std::runtime_error "The path index is undefined" when a or b is undefined.
template <typename F, typename I>
ControlPoint<F, I> mid_control_point(const std::vector<shapes::Vect2d<F>>& vertices, const graphs::EdgePath<I>& path,
                                     const ControlPoint<F, I>& a, const ControlPoint<F, I>& b, unsigned window);

/// Unit tangent of an open path at position i: sum over j = 1..h of j (P[i + j] - P[i - j]) with
/// the positions clamped to the path's ends (one-sided at an end), normalised; h = min(window,
/// m / 4), or min(window, m - 1) within `window` positions of an end, kept within 1 .. 10 (m: the
/// vertex count). (1, 0) when that sum is null or not finite.
template <typename F, typename I>
shapes::Vect2d<F> open_curve_tangent_at(const std::vector<shapes::Vect2d<F>>& vertices, const graphs::EdgePath<I>& path, I i, unsigned window);

namespace details {

/// Finds control point candidates on the curves from the skeletons of their domains.
/// Holds references to the mesh and the curves, which must outlive it.
template <typename F, typename I>
class ControlPointGenerator
{
public:
    using Mesh = shapes::DelaunayDualMesh2d<F, I>;
    using Paths = typename MeshCrustAndDomains<F, I>::Paths;
    using Node = typename graphs::TernaryGraph<I>::IdxNode;

    /// A curve through a vertex: the curve's element number and the vertex position on it.
    struct Entry
    {
        std::size_t path;
        I position;
    };
    /// A candidate: where, through which mesh vertex, with which tangent and weight.
    struct CP
    {
        graphs::PathIndex<I, int> index;
        I vertex;
        shapes::Vect2d<F> tangent;
        F weight;
    };

    ControlPointGenerator(const Mesh& mesh, const Paths& paths);

    /// For each mesh vertex, the curves through it, in compressed rows: the entries of vertex v
    /// are entries[offsets[v] .. offsets[v + 1]), ordered by curve, then by position.
    void map_mesh_vertices_to_paths();
    const std::vector<std::size_t>& offsets() const noexcept { return m_offsets; }
    const std::vector<Entry>& entries() const noexcept { return m_entries; }

    /// Candidates on curve `path` at the corners of node `node`'s triangle that the node's
    /// links designate (one link: the tip opposite it; two: the corners of the edge of the
    /// first link; three: all corners). Returns the number written to `out`.
    std::size_t extract_control_points_on_path(const std::vector<Node>& nodes, I node, std::size_t path, F weight, std::vector<CP>& out) const;

    /// The candidates of curve `path` from its domains, heaviest first (see the class notes).
    std::vector<CP> candidates(const MeshCrustAndDomains<F, I>& mcd, std::size_t path, F min_weight, unsigned tangent_half_window,
                               bool keep_circle_tangents) const;

    struct Placement
    {
        std::list<ControlPoint<F, I>> control_points;  ///< in increasing index order
        std::size_t nb_replaced_tangents = 0;
    };
    /// The control points of curve `path`: the candidates thinned to `min_cp_spacing` and
    /// oriented; at least two unless the curve is too small.
    Placement place(const MeshCrustAndDomains<F, I>& mcd, std::size_t path, F min_weight, int min_cp_spacing,
                    unsigned tangent_half_window, bool keep_circle_tangents) const;

    /// The control points of open curve `path`: its two end vertices, with the path's tangent
    /// there, and between them the candidates kept min_cp_spacing positions away from the ends
    /// and from each other, oriented as in place().
    Placement place_open(const MeshCrustAndDomains<F, I>& mcd, std::size_t path, F min_weight, int min_cp_spacing,
                         unsigned tangent_half_window, bool keep_circle_tangents) const;

    /// For each domain, the branch tips grouped by curve, and the first core node touching each
    /// curve: one pass over all skeletons instead of one per curve. candidates() and place()
    /// run it when `mcd` or `min_weight` changed since the last run; once it has run for them,
    /// they only read the generator and may be called from several threads at once.
    void index_skeleton_tips(const MeshCrustAndDomains<F, I>& mcd, F min_weight) const;

private:
    /// A skeleton tip on a curve: a candidate before its tangent is computed. `order` is the
    /// branch it ends (-1 for the root of a tree rooted at a leaf).
    struct Tip
    {
        std::size_t path;
        int order;
        I node;
        I vertex;
        I position;
        F weight;
    };

    /// The position of vertex v on curve `path`, or the null index.
    I position_on_path(I v, std::size_t path) const noexcept;
    /// Which edge (0, 1 or 2: from corner i to corner i + 1) of face f borders face g; 3 if none.
    unsigned shared_edge(I f, I g) const noexcept;
    /// The corners of node's triangle that its links designate (none for a degenerate face).
    std::array<bool, 3> marked_corners(const std::vector<Node>& nodes, I node) const;
    /// The corners marking the tip of branch j of domain d (see candidates()).
    std::array<bool, 3> branch_tip_corners(const Domain<F, I>& d, std::size_t j, I cut_off) const;
    void emit_candidate(I face, I v, I position, I n, bool closed, F weight, std::vector<CP>& out) const;

    const Mesh& m_mesh;
    const Paths& m_paths;
    std::vector<std::size_t> m_offsets;
    std::vector<Entry> m_entries;
    mutable std::vector<std::vector<Tip>> m_tips;
    mutable std::vector<std::vector<std::pair<std::size_t, I>>> m_first_core_node;
    mutable const MeshCrustAndDomains<F, I>* m_indexed_mcd = nullptr;
    mutable F m_indexed_min_weight = F(0);
};

/// Keeps the candidates (heaviest first) that stay at least min_cp_spacing positions away, in
/// both directions along the curve, from those kept before them. The result is sorted by index.
template <typename F, typename I>
std::vector<typename ControlPointGenerator<F, I>::CP> select_candidates(const std::vector<typename ControlPointGenerator<F, I>::CP>& candidates,
                                                                        int min_cp_spacing);

extern template class ControlPointGenerator<double, unsigned>;
extern template std::vector<ControlPointGenerator<double, unsigned>::CP> select_candidates<double, unsigned>(
    const std::vector<ControlPointGenerator<double, unsigned>::CP>&, int);

}  // namespace details

extern template bool is_valid(const ControlPoint<double, unsigned>&) noexcept;
extern template shapes::Vect2d<double> open_curve_tangent_at(const std::vector<shapes::Vect2d<double>>&, const graphs::EdgePath<unsigned>&, unsigned,
                                                             unsigned);
extern template shapes::Vect2d<double> curve_tangent_at(const std::vector<shapes::Vect2d<double>>&, const graphs::EdgePath<unsigned>&,
                                                        const graphs::PathIndex<unsigned, int>&, bool, unsigned);
extern template ControlPoint<double, unsigned> mid_control_point(const std::vector<shapes::Vect2d<double>>&, const graphs::EdgePath<unsigned>&,
                                                                 const ControlPoint<double, unsigned>&, const ControlPoint<double, unsigned>&, unsigned);

}  // namespace geom
