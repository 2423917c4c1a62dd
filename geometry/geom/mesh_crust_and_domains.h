#pragma once
// From the boundary point cloud to what the curve fitting works from: the Delaunay mesh with
// its face colours, the nested curves as paths, statistics of the sample spacing along the
// curves, and one domain per region between curves with its cleaned skeleton.

#include "geometry/geom/domain.h"
#include "geometry/geom/stats.h"
#include "geometry/graphs/paths.h"
#include "geometry/shapes/delaunay_dual_mesh.h"
#include "stdutils/nested_set.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace geom {

template <typename F>
struct MeshCrustAndDomainsOptions
{
    F hbwrt = F(0);              ///< haircut branch weight ratio, in [0, 1]
    F min_area_factor = F(0);    ///< haircut minimum area, in squared mean sample distances
    bool add_border_vertices = false;
};

template <typename F, typename I>
struct MeshCrustAndDomains
{
    using Mesh = shapes::DelaunayDualMesh2d<F, I>;
    /// A curve of the outline: its edges (indices of mesh edges) and the indices of the
    /// domains on either side, ascending.
    struct Path
    {
        graphs::EdgePath<I> path;
        std::vector<I> domains;
    };
    using Paths = stdutils::NestedSet<Path>;

    Mesh mesh;
    std::vector<Domain<F, I>> domains;  ///< outer domains first
    Paths paths;                        ///< a curve's descendants lie inside it
    F diagonal = F(0);                  ///< of the input cloud's bounding box (world units)
    std::size_t nb_closed_paths = 0;
    std::size_t nb_open_paths = 0;
    F min_area = F(0);                  ///< the haircut's minimum area (world units squared)
    lin::stats::CumulSamples<F> samples_distance;  ///< between consecutive curve vertices
    std::uint32_t nb_input_points = 0;        ///< set only when border vertices were added
    std::uint32_t nb_points_with_border = 0;  ///< idem
};

}  // namespace geom
