#pragma once
// Contour reconstruction from a boundary point cloud: the crust (the curves) and the medial
// skeleton (the domains between the curves).
//
// The mesh-based algorithm triangulates the cloud, classifies every Delaunay edge with a
// predicate (curve edge, skeleton edge, or neither), chains the curve edges into closed and
// open curves, groups the faces joined by skeleton edges into domains, and nests the curves by
// the domains they bound. With the colour predicate (CrustFromColor) every face carries the
// colour of the shape at its circumcentre, and an edge is a curve edge exactly when the colours
// on its two sides differ: the curves are the boundaries between coloured regions of the
// Delaunay mesh, and the skeleton is the dual Voronoi graph inside each region (for a dense
// sampling, an approximation of the medial axis, as in the crust of Amenta, Bern and
// Eppstein).
//
// The output depends only on the input order: no hash or pointer order decides the order of
// curves, domains or edges.

#include "geometry/delaunay/triangulation.h"
#include "geometry/graphs/manifold.h"
#include "geometry/graphs/paths.h"
#include "geometry/graphs/ternary_graph.h"
#include "geometry/shapes/delaunay_dual_mesh.h"
#include "geometry/shapes/mesh.h"
#include "geometry/shapes/primitives.h"
#include "stdutils/log_fn.h"
#include "stdutils/nested_set.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

namespace crust {

template <typename F, typename I>
struct Output
{
    using Mesh = shapes::DelaunayDualMesh2d<F, I>;
    struct Curve
    {
        /// The elements' `index` is the mesh edge index.
        graphs::EdgePath<I, graphs::IndexedEdge> path;
        /// The adjacent domains, ascending, without repetition.
        std::vector<I> domains;
    };
    struct Domain
    {
        /// Nodes are mesh faces (a node's index is a face); neighbours are across skeleton edges.
        graphs::TernaryGraph<I> skeleton;
        /// One of its faces borders the outside of the triangulation through a non-curve edge.
        bool is_outer = false;
    };

    /// The mesh the algorithm worked on (mesh-based algorithms; its manifold has no vertex fans)
    /// or the input cloud.
    std::variant<shapes::PointCloud<shapes::Vect2d<F>>, Mesh> geometry;
    /// The curves, nested: a curve's descendants lie inside it.
    stdutils::NestedSet<Curve> curves;
    /// The regions between the curves, outer ones first.
    std::vector<Domain> domains;
};

/// Optional debug output; each pointer is filled only by the algorithms that produce it.
template <typename F, typename I>
struct IntermediateSteps
{
    std::unique_ptr<shapes::Triangles<shapes::Vect2d<F>, I>> triangles;  ///< the Delaunay triangles
    std::unique_ptr<shapes::Edges<shapes::Vect2d<F>, I>> edges;          ///< the curve edges
};

enum class EdgeCrust
{
    Crust = 0,      ///< the edge is part of a curve
    Skeleton = 1,   ///< the edge separates two faces of one domain; its dual is a skeleton edge
    Unbounded = 2,  ///< neither: a non-curve boundary edge, or an edge without a defined dual
};

struct EdgeCrustPredicateOptions
{
    std::uint8_t background_color = 0;  ///< the colour outside the triangulation
    float* confidence = nullptr;        ///< when set, receives a confidence in [0, 1]
};

template <typename F, typename I>
using Mesh = shapes::DelaunayDualMesh2d<F, I>;
template <typename I>
using MeshEdge = typename graphs::Manifold<I, std::vector>::MEdge;
/// Classifies one mesh edge. It may be called for several edges at once from different threads:
/// it must only read the mesh (and write the confidence it is given).
template <typename F, typename I>
using EdgeCrustPredicate = EdgeCrust (*)(const Mesh<F, I>&, const MeshEdge<I>&, const EdgeCrustPredicateOptions&);
/// Fills every face's colour and returns the background colour.
template <typename F>
using FaceColorFn = std::function<unsigned char(shapes::DelaunayDualMesh2d<F, unsigned>&)>;

template <typename F>
class Interface
{
public:
    virtual ~Interface() = default;
    virtual unsigned id() const = 0;
    /// The algorithm fills `domains` and the curve-to-domain adjacency.
    virtual bool support_skeleton() const = 0;
    /// The algorithm needs the face-colour function.
    virtual bool color_based() const = 0;
    /// Keeps the triangulator (not owned: it must outlive the algorithm) and the face-colour
    /// function (may be empty).
    virtual void setup(delaunay::Interface<F, unsigned>* dt, FaceColorFn<F> face_color_fn) = 0;
    /// Runs on a cloud; clears the triangulator's input first. Exceptions of the mesh
    /// construction and of the graph functions reach the caller.
    virtual Output<F, unsigned> run(const shapes::PointCloud<shapes::Vect2d<F>>& cloud, IntermediateSteps<F, unsigned>* steps) const = 0;
};

/// The colour-based crust: id 1, with skeleton, colour based.
template <typename F>
class CrustFromColor final : public Interface<F>
{
public:
    explicit CrustFromColor(const stdutils::io::LogFn* log = nullptr) : m_log(log ? *log : stdutils::io::LogFn{}) {}
    unsigned id() const override { return 1; }
    bool support_skeleton() const override { return true; }
    bool color_based() const override { return true; }
    void setup(delaunay::Interface<F, unsigned>* dt, FaceColorFn<F> face_color_fn) override
    {
        m_dt = dt;
        m_face_color_fn = std::move(face_color_fn);
    }
    Output<F, unsigned> run(const shapes::PointCloud<shapes::Vect2d<F>>& cloud, IntermediateSteps<F, unsigned>* steps) const override;

private:
    stdutils::io::LogFn m_log;
    delaunay::Interface<F, unsigned>* m_dt = nullptr;
    FaceColorFn<F> m_face_color_fn;
};

template <typename F>
std::unique_ptr<Interface<F>> get_crust_from_color_impl(const stdutils::io::LogFn* log);

/// Id 1 gives CrustFromColor; any other id logs "Countour algo [id] is not supported" and gives
/// null.
template <typename F>
std::unique_ptr<Interface<F>> get_hardcoded_impl(unsigned id, const stdutils::io::LogFn* log);

/// The mesh-based crust and skeleton (see the .cpp for the steps). Without a triangulator the
/// output is empty.
template <typename F>
Output<F, unsigned> crust_n_skeleton_generalized(const shapes::PointCloud<shapes::Vect2d<F>>& cloud,
                                                 IntermediateSteps<F, unsigned>* steps,
                                                 delaunay::Interface<F, unsigned>* dt,
                                                 const FaceColorFn<F>& face_color_fn,
                                                 EdgeCrustPredicate<F, unsigned> predicate,
                                                 const stdutils::io::LogFn* log);

namespace details {

/// Crust when the colours on the two sides differ (outside: the background colour); otherwise
/// Unbounded for a boundary edge and Skeleton for an interior edge. The confidence is 1.
template <typename F, typename I>
EdgeCrust crust_from_color_predicate(const Mesh<F, I>& mesh, const MeshEdge<I>& edge, const EdgeCrustPredicateOptions& options);

/// Nests the curves by shared domains, starting from the roots (see the .cpp).
/// `used` and `visited_domains` have one entry per curve and per domain.
template <typename F, typename I>
void build_curve_hierarchy(std::vector<typename Output<F, I>::Curve>&& curves,
                           stdutils::NestedSet<typename Output<F, I>::Curve>& out,
                           const std::vector<I>& roots,
                           std::vector<bool>& used,
                           std::vector<bool>& visited_domains);

/// One domain per graph, in order, the graphs moved in; `is_outer` false.
template <typename F, typename I>
void to_output_domains(std::vector<typename Output<F, I>::Domain>& domains, std::vector<graphs::TernaryGraph<I>>&& ternary_graphs);

}  // namespace details

extern template class CrustFromColor<double>;
extern template std::unique_ptr<Interface<double>> get_crust_from_color_impl(const stdutils::io::LogFn*);
extern template std::unique_ptr<Interface<double>> get_hardcoded_impl(unsigned, const stdutils::io::LogFn*);
extern template Output<double, unsigned> crust_n_skeleton_generalized(const shapes::PointCloud<shapes::Vect2d<double>>&,
                                                                      IntermediateSteps<double, unsigned>*,
                                                                      delaunay::Interface<double, unsigned>*,
                                                                      const FaceColorFn<double>&,
                                                                      EdgeCrustPredicate<double, unsigned>,
                                                                      const stdutils::io::LogFn*);
extern template EdgeCrust details::crust_from_color_predicate(const Mesh<double, unsigned>&, const MeshEdge<unsigned>&, const EdgeCrustPredicateOptions&);
extern template void details::build_curve_hierarchy<double, unsigned>(std::vector<Output<double, unsigned>::Curve>&&,
                                                                      stdutils::NestedSet<Output<double, unsigned>::Curve>&,
                                                                      const std::vector<unsigned>&,
                                                                      std::vector<bool>&,
                                                                      std::vector<bool>&);
extern template void details::to_output_domains<double, unsigned>(std::vector<Output<double, unsigned>::Domain>&, std::vector<graphs::TernaryGraph<unsigned>>&&);

}  // namespace crust
