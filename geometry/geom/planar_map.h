#pragma once
// The planar map of a labelled image: one Delaunay mesh over the boundary samples of every
// label, its faces labelled, and the boundaries between labels cut into arcs.
//
// A mesh edge whose two faces carry different labels is a boundary edge (the outside of the
// triangulation counts as the `outside` label). At a vertex, the labels around its fan change
// once per boundary edge: with two changes the vertex lies inside a boundary between two labels,
// with one or three or more it is a junction. The boundary edges chain into arcs through the
// vertices of degree 2: an arc runs from junction to junction, or closes on itself. Faces joined
// by non-boundary edges form the regions; each arc has one region on each side.
//
// The arcs are what gets fitted, once each; a region's outline, and the outline of any set of
// regions, is assembled from the arcs around it (boundary_loops), so two neighbours share the
// very same curves. For the fitting the map is also a MeshCrustAndDomains: the arcs are its
// paths (each adjacent to its two regions) and the regions its domains with cleaned skeletons,
// whose branch tips give the arcs their control points as for the curves of one colour.
//
// What does not depend on the triangulator's order of faces and edges: the arcs (numbered by
// their first vertex, oriented from their smaller end, a closed arc starting at its smallest
// vertex; vertices are numbered as the input points), the regions (numbered as the arcs first
// meet them) and the loops. The skeletons inside a region keep the mesh's face order.

#include "geometry/delaunay/triangulation.h"
#include "geometry/geom/mesh_crust_and_domains.h"
#include "stdutils/stage_progress.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace geom {

/// A colour of the labelled image (an index into its palette), or one of the reserved labels.
using Label = std::uint16_t;

struct PlanarMapOptions
{
    double hbwrt = 0.444;             ///< haircut branch weight ratio, in [0, 1]
    double min_area_factor = 4.0;     ///< haircut minimum area, in squared mean sample distances
    bool add_border_vertices = true;  ///< four far points around the cloud before triangulating
};

struct PlanarMap
{
    using Mesh = shapes::DelaunayDualMesh2d<double, unsigned>;

    struct Region
    {
        Label label = 0;
        double area = 0.0;      ///< total area of its faces (world units squared)
        std::size_t nb_faces = 0;
    };
    /// The regions on both sides of an arc. Walking the arc, `left` is the side whose faces run
    /// the arc's edges in their own corner order (the mesh's orientation), `right` the other.
    struct Arc
    {
        unsigned left = 0;
        unsigned right = 0;
    };

    /// mesh: the triangulation; paths: one per arc, all roots, each adjacent to its two regions
    /// (ascending); domains: one per region (index = region), with its cleaned skeleton.
    MeshCrustAndDomains<double, unsigned> mcd;
    std::vector<Label> face_labels;     ///< per face
    std::vector<unsigned> face_regions; ///< per face
    std::vector<Region> regions;        ///< a region beyond the triangulation, when some arc needs it, has no face
    std::vector<Arc> arcs;              ///< parallel to mcd.paths.elements
    std::vector<unsigned> junctions;    ///< mesh vertices where an arc ends, ascending

    const graphs::EdgePath<unsigned>& arc_path(std::size_t a) const { return mcd.paths.elements[a].path; }
};

/// Fills one label per face of the mesh (labels.size() becomes the number of faces).
using FaceLabelFn = std::function<void(const PlanarMap::Mesh& mesh, std::vector<Label>& labels)>;

/// Triangulates the cloud through `dt` (its input is cleared before and after), labels the faces
/// and builds the arcs, regions and cleaned skeletons. `progress` (may be null) receives the
/// fraction done and may cancel (stdutils::Cancelled). Mesh validation errors propagate.
PlanarMap build_planar_map(const shapes::PointCloud<shapes::Vect2d<double>>& cloud, delaunay::Interface<double, unsigned>& dt,
                           const FaceLabelFn& face_labels, Label outside, const PlanarMapOptions& options,
                           stdutils::StageProgress* progress = nullptr);

/// One arc of a loop, walked forwards or backwards.
struct ArcUse
{
    unsigned arc = 0;
    bool reversed = false;
    friend bool operator==(const ArcUse&, const ArcUse&) = default;
};

/// The outline of a set of regions (`in_set[r]` for region r) as closed loops of arcs: every arc
/// with the set on exactly one side, walked with the set on its left, chained at the junctions.
/// A point is inside the set exactly when a ray from it crosses the loops an odd number of times
/// (the even-odd rule), however the arcs are grouped at a junction where several loops touch.
/// Loops come in the order of their first arc.
std::vector<std::vector<ArcUse>> boundary_loops(const PlanarMap& map, const std::vector<char>& in_set);

}  // namespace geom
