#pragma once
// From the boundary point cloud to what the curve fitting works from: the Delaunay mesh with
// its face colours, the nested curves as paths, statistics of the sample spacing along the
// curves, and one domain per region between curves with its cleaned skeleton.

#include "bitmap/component.h"
#include "bitmap/image_bundle.h"
#include "geometry/crust/crust.h"
#include "geometry/delaunay/triangulation.h"
#include "geometry/geom/domain.h"
#include "geometry/geom/haircut.h"
#include "geometry/geom/stats.h"
#include "geometry/graphs/paths.h"
#include "geometry/shapes/delaunay_dual_mesh.h"
#include "stdutils/log_fn.h"
#include "stdutils/nested_set.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace geom {

/// The geometry algorithms of the curve fitting. Either may be null.
template <typename F, typename I>
struct Algos
{
    std::unique_ptr<delaunay::Interface<F, I>> dt;
    std::unique_ptr<crust::Interface<F>> contour;
};

/// The Delaunay triangulator and the colour-based contour algorithm.
Algos<double, unsigned> get_geometry_algos_for_curve_fitting(const stdutils::io::LogFn* log);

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

/// Colours every face of the mesh from the image under its circumcentre: 1 where the pixel
/// is at or above `threshold`, else 0. Faces that are degenerate or whose circumcentre lies
/// outside the image (pixel edges -0.5 .. size - 0.5, bounds included) take the colour of the
/// image's background level, which is returned.
template <typename F>
std::uint8_t populate_face_color(shapes::DelaunayDualMesh2d<F, unsigned>& mesh, const bitmap::ImageBundle<F, bitmap::Component>& image, float threshold);

/// Which pixels of an image are at or above a level, one bit each (rows padded to whole words),
/// with the image's coordinates and the side of its background level: all that the face
/// colouring reads, in a 32nd of the memory of the float plane.
template <typename F>
struct LevelMask
{
    shapes::ImageCoordinates<F, unsigned int> coordinates;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool background = false;  ///< the background level is at or above the level
    std::vector<std::uint64_t> bits;

    std::size_t words_per_row() const noexcept { return (static_cast<std::size_t>(width) + 63) / 64; }
    bool empty() const noexcept { return width == 0 || height == 0; }
    /// \pre x < width, y < height
    bool at(std::uint32_t x, std::uint32_t y) const noexcept
    {
        return (bits[y * words_per_row() + x / 64] >> (x % 64)) & 1u;
    }
};

/// The mask of the pixels of `image` at or above `level`.
template <typename F>
LevelMask<F> level_mask(const bitmap::ImageBundle<F, bitmap::Component>& image, float level);

/// The colours of populate_face_color from the image the mask was made of, at the mask's level.
template <typename F>
std::uint8_t populate_face_color(shapes::DelaunayDualMesh2d<F, unsigned>& mesh, const LevelMask<F>& mask);

/// Triangulates the cloud (with four far border points when asked), runs the contour
/// algorithm, measures the sample spacing along the first curves and cleans each domain's
/// skeleton with the haircut. Domains of area at most `min_area` keep no skeleton.
/// A cloud of fewer than 2 points logs the error "Not enough vertices in geometry" and goes on.
/// \throws std::bad_variant_access when the contour algorithm returns no mesh; the mesh and
/// graph validation errors reach the caller.
template <typename F, typename I>
MeshCrustAndDomains<F, I> mesh_crust_and_domains(const shapes::PointCloud<shapes::Vect2d<F>>& cloud, const Algos<F, I>& algos,
                                                 const MeshCrustAndDomainsOptions<F>& options, const crust::FaceColorFn<F>& face_color_fn,
                                                 const stdutils::io::LogFn* log);

namespace haircut {
/// The haircut of a domain's skeleton, each node weighted by its face's area.
template <typename F, typename I>
Output<F, I> compute(const graphs::TernaryGraph<I>& graph, const shapes::DelaunayDualMesh2d<F, I>& mesh, const Parameters<F>& params);
}  // namespace haircut

extern template std::uint8_t populate_face_color(shapes::DelaunayDualMesh2d<double, unsigned>&, const bitmap::ImageBundle<double, bitmap::Component>&, float);
extern template struct LevelMask<double>;
extern template LevelMask<double> level_mask(const bitmap::ImageBundle<double, bitmap::Component>&, float);
extern template std::uint8_t populate_face_color(shapes::DelaunayDualMesh2d<double, unsigned>&, const LevelMask<double>&);
extern template MeshCrustAndDomains<double, unsigned> mesh_crust_and_domains(const shapes::PointCloud<shapes::Vect2d<double>>&, const Algos<double, unsigned>&,
                                                                             const MeshCrustAndDomainsOptions<double>&, const crust::FaceColorFn<double>&,
                                                                             const stdutils::io::LogFn*);
extern template haircut::Output<double, unsigned> haircut::compute(const graphs::TernaryGraph<unsigned>&, const shapes::DelaunayDualMesh2d<double, unsigned>&,
                                                                   const haircut::Parameters<double>&);

}  // namespace geom
