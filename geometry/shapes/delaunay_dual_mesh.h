#pragma once
// The Delaunay mesh with its Voronoi side: a triangular manifold over the triangulation's
// vertices where every face carries its circumcentre (a Voronoi vertex), circumradius, area and
// a colour filled in later by the crust's face-colour function.

#include "geometry/shapes/mesh.h"
#include "geometry/shapes/primitives.h"
#include "geometry/shapes/vect.h"

#include <cstdint>
#include <limits>

namespace shapes {

namespace dual_mesh {
template <typename F>
struct FaceData
{
    /// The circumcentre; for a degenerate face, the direction (dy, -dx) perpendicular to its
    /// second edge (d = third vertex - second vertex).
    Vect2d<F> circumcenter;
    /// The second edge has zero length or the three vertices are collinear.
    bool is_degenerate = false;
    /// Distance from the circumcentre to the vertices; the largest finite F when degenerate.
    F circumradius = std::numeric_limits<F>::max();
    F area = F(0);
    /// 0 at construction; set by the face-colour function (1 inside the shape).
    std::uint8_t color = 0;
};

/// The circumcentre data of the triangle with corners (c, a, b), in this order.
template <typename F>
FaceData<F> face_data(const Vect2d<F>& c, const Vect2d<F>& a, const Vect2d<F>& b) noexcept;
}  // namespace dual_mesh

template <typename F, typename I>
struct DelaunayDualMesh2d : GenericMesh<I, Vect2d<F>, EmptyData, dual_mesh::FaceData<F>>
{
    using FaceData = dual_mesh::FaceData<F>;

    DelaunayDualMesh2d() = default;
    /// Builds the manifold of the triangles and the data of every face.
    /// \throws std::invalid_argument from the manifold's validation (non-manifold input), and
    /// "DelaunayDualMesh2d: A face has a vertex index out of range".
    explicit DelaunayDualMesh2d(const Triangles<Vect2d<F>, I>& triangles);
    /// The same, taking the triangles' vertices over instead of copying them; with
    /// graphs::VertexFans::Skip, the manifold has no vertex fans (see make_triangular_manifold).
    explicit DelaunayDualMesh2d(Triangles<Vect2d<F>, I>&& triangles, graphs::VertexFans fans = graphs::VertexFans::Build);

private:
    /// Everything but the vertices: the manifold, the vertex data and the face data.
    void build(const Triangles<Vect2d<F>, I>& triangles, graphs::VertexFans fans);
};

/// The circumcentres of the non-degenerate triangles, in triangle order (degenerate triangles
/// are skipped, so the result may be shorter than the face list).
template <typename F, typename I>
PointCloud<Vect2d<F>> circumcenters(const Triangles<Vect2d<F>, I>& triangles);

namespace dual_mesh {
/// FaceData::circumcenter of every face, in face order (degenerate faces included).
template <typename F, typename I>
PointCloud<Vect2d<F>> extract_circumcenters(const DelaunayDualMesh2d<F, I>& mesh);
}  // namespace dual_mesh

extern template dual_mesh::FaceData<double> dual_mesh::face_data(const Vect2d<double>&, const Vect2d<double>&, const Vect2d<double>&) noexcept;
extern template struct DelaunayDualMesh2d<double, unsigned int>;
extern template PointCloud<Vect2d<double>> circumcenters(const Triangles<Vect2d<double>, unsigned int>&);
extern template PointCloud<Vect2d<double>> dual_mesh::extract_circumcenters(const DelaunayDualMesh2d<double, unsigned int>&);

}  // namespace shapes
