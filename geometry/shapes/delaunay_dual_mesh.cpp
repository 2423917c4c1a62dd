#include "geometry/shapes/delaunay_dual_mesh.h"

#include "geometry/graphs/manifold.h"

#include <cmath>
#include <future>
#include <stdexcept>
#include <thread>
#include <utility>

namespace shapes {

namespace dual_mesh {

// Circumcentre of (c, a, b): it lies on the bisector of [a, b], at (a + b) / 2 + h * n with
// n = (d.y, -d.x), d = b - a. The inscribed angle at c gives cot(c) = ((c-a).(c-b)) / ((c-a)x(c-b))
// and the centre sits at signed distance |d| cot(c) / 2 from the chord's middle, so
// h = -0.5 * ((c-a).(c-b)) / ((c-a)x(c-b)) (the sign follows the cross product), and the
// radius is |d| * sqrt(h^2 + 1/4). A zero chord or a zero cross product (collinear corners)
// makes the face degenerate; a NaN cross product is not zero and propagates.
template <typename F>
FaceData<F> face_data(const Vect2d<F>& c, const Vect2d<F>& a, const Vect2d<F>& b) noexcept
{
    FaceData<F> data;
    const Vect2d<F> d = b - a;
    const Vect2d<F> normal(d.y, -d.x);
    data.area = std::abs(cross(a - c, d)) / F(2);
    const F cr = (d == Vect2d<F>()) ? F(0) : cross(c - a, c - b);
    if (cr == F(0)) {
        data.is_degenerate = true;
        data.circumradius = std::numeric_limits<F>::max();
        data.circumcenter = normal;
        return data;
    }
    const F h = F(-0.5) * dot(c - a, c - b) / cr;
    data.circumcenter = (a + b) * F(0.5) + normal * h;
    data.circumradius = d.norm() * std::sqrt(h * h + F(0.25));
    return data;
}

}  // namespace dual_mesh

namespace {

/// The data of every face, in face order. A face whose corners are not all vertices stops the
/// computation: returns false.
template <typename F, typename I>
bool compute_face_data(const Triangles<Vect2d<F>, I>& triangles, std::vector<dual_mesh::FaceData<F>>& out)
{
    const auto& v = triangles.vertices;
    out.reserve(triangles.faces.size());
    for (const auto& t : triangles.faces) {
        if (t[0] >= v.size() || t[1] >= v.size() || t[2] >= v.size()) { return false; }
        out.push_back(dual_mesh::face_data(v[t[0]], v[t[1]], v[t[2]]));
    }
    return true;
}

/// Below this many faces a second thread costs more than it saves.
constexpr std::size_t parallel_min_faces = 4096;

}  // namespace

// The face data depends on the triangles only, not on the manifold: on large meshes it is
// computed on a second thread while the manifold is built. Each result is the same as when
// computed alone, and the manifold's validation errors still come first.
template <typename F, typename I>
DelaunayDualMesh2d<F, I>::DelaunayDualMesh2d(const Triangles<Vect2d<F>, I>& triangles)
{
    build(triangles, graphs::VertexFans::Build);
    this->vertices = triangles.vertices;
}

template <typename F, typename I>
DelaunayDualMesh2d<F, I>::DelaunayDualMesh2d(Triangles<Vect2d<F>, I>&& triangles, graphs::VertexFans fans)
{
    build(triangles, fans);
    this->vertices = std::move(triangles.vertices);
}

template <typename F, typename I>
void DelaunayDualMesh2d<F, I>::build(const Triangles<Vect2d<F>, I>& triangles, graphs::VertexFans fans)
{
    std::vector<FaceData> data;
    std::future<bool> data_done;
    const bool parallel = triangles.faces.size() >= parallel_min_faces && std::thread::hardware_concurrency() > 1;
    if (parallel) { data_done = std::async(std::launch::async, [&triangles, &data] { return compute_face_data(triangles, data); }); }
    std::vector<I> corners;
    corners.reserve(3 * triangles.faces.size());
    for (const auto& t : triangles.faces) { corners.insert(corners.end(), t.begin(), t.end()); }
    this->manifold = graphs::make_triangular_manifold<I>(std::move(corners), fans);  // on a throw, ~future waits for the task
    const bool valid = parallel ? data_done.get() : compute_face_data(triangles, data);
    if (!valid) { throw std::invalid_argument("DelaunayDualMesh2d: A face has a vertex index out of range"); }
    this->vertex_data.resize(triangles.vertices.size());
    this->face_data = std::move(data);
}

template <typename F, typename I>
PointCloud<Vect2d<F>> circumcenters(const Triangles<Vect2d<F>, I>& triangles)
{
    PointCloud<Vect2d<F>> cloud;
    const auto& v = triangles.vertices;
    for (const auto& t : triangles.faces) {
        const auto data = dual_mesh::face_data(v[t[0]], v[t[1]], v[t[2]]);
        if (!data.is_degenerate) { cloud.points.push_back(data.circumcenter); }
    }
    return cloud;
}

template <typename F, typename I>
PointCloud<Vect2d<F>> dual_mesh::extract_circumcenters(const DelaunayDualMesh2d<F, I>& mesh)
{
    PointCloud<Vect2d<F>> cloud;
    cloud.points.reserve(mesh.face_data.size());
    for (const auto& fd : mesh.face_data) { cloud.points.push_back(fd.circumcenter); }
    return cloud;
}

template dual_mesh::FaceData<double> dual_mesh::face_data(const Vect2d<double>&, const Vect2d<double>&, const Vect2d<double>&) noexcept;
template struct DelaunayDualMesh2d<double, unsigned int>;
template PointCloud<Vect2d<double>> circumcenters(const Triangles<Vect2d<double>, unsigned int>&);
template PointCloud<Vect2d<double>> dual_mesh::extract_circumcenters(const DelaunayDualMesh2d<double, unsigned int>&);

}  // namespace shapes
