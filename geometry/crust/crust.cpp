#include "geometry/crust/crust.h"

#include "stdutils/parallel.h"

#include <algorithm>
#include <cstddef>
#include <future>
#include <string>
#include <thread>
#include <utility>

namespace crust {

namespace details {

template <typename F, typename I>
EdgeCrust crust_from_color_predicate(const Mesh<F, I>& mesh, const MeshEdge<I>& edge, const EdgeCrustPredicateOptions& options)
{
    const bool boundary = edge.face1 == graphs::null_index<I>;
    const std::uint8_t c0 = mesh.face_data[edge.face0].color;
    const std::uint8_t c1 = boundary ? options.background_color : mesh.face_data[edge.face1].color;
    if (options.confidence) { *options.confidence = 1.0f; }
    if (c0 != c1) { return EdgeCrust::Crust; }
    return boundary ? EdgeCrust::Unbounded : EdgeCrust::Skeleton;
}

template <typename F, typename I>
void to_output_domains(std::vector<typename Output<F, I>::Domain>& domains, std::vector<graphs::TernaryGraph<I>>&& ternary_graphs)
{
    domains.clear();
    domains.reserve(ternary_graphs.size());
    for (auto& graph : ternary_graphs) {
        domains.emplace_back();
        domains.back().skeleton = std::move(graph);
        domains.back().is_outer = false;
    }
    ternary_graphs.clear();
}

// Curve hierarchy. The roots form the first level; the outer domains are visited. For each
// curve of a level, in order: its domains become visited, the curve is pushed, and the curves
// not yet used that touch a visited domain (ascending) form the next level below it, processed
// the same way before the curve's subtree is closed. A curve therefore becomes the child of
// the first curve, in pre-order, that shares a domain with it: the holes and islands inside a
// curve are its children. Curves never reached (no path of shared domains from a root) are
// dropped.
//
// Instead of scanning every curve for each level, a curve is queued when one of its domains
// becomes visited; a level takes the queued curves not yet used. The levels are walked with an
// explicit stack, so deep nestings do not consume the call stack.
template <typename F, typename I>
void build_curve_hierarchy(std::vector<typename Output<F, I>::Curve>&& curves,
                           stdutils::NestedSet<typename Output<F, I>::Curve>& out,
                           const std::vector<I>& roots,
                           std::vector<bool>& used,
                           std::vector<bool>& visited_domains)
{
    // The curves adjacent to each domain, in ascending curve order (compressed rows).
    std::vector<std::size_t> offset(visited_domains.size() + 1, 0);
    for (const auto& curve : curves) {
        for (const I d : curve.domains) { offset[d + 1]++; }
    }
    for (std::size_t d = 0; d < visited_domains.size(); d++) { offset[d + 1] += offset[d]; }
    std::vector<I> curves_of_domain(offset.back());
    {
        std::vector<std::size_t> fill(offset.begin(), offset.end() - 1);
        for (std::size_t c = 0; c < curves.size(); c++) {
            for (const I d : curves[c].domains) { curves_of_domain[fill[d]++] = static_cast<I>(c); }
        }
    }
    std::vector<I> queued;
    auto visit_domain = [&](I d) {
        if (visited_domains[d]) { return; }
        visited_domains[d] = true;
        for (std::size_t k = offset[d]; k < offset[d + 1]; k++) {
            if (!used[curves_of_domain[k]]) { queued.push_back(curves_of_domain[k]); }
        }
    };
    // Domains visited by the caller (the outer ones) queue their curves too.
    for (std::size_t d = 0; d < visited_domains.size(); d++) {
        if (!visited_domains[d]) { continue; }
        for (std::size_t k = offset[d]; k < offset[d + 1]; k++) {
            if (!used[curves_of_domain[k]]) { queued.push_back(curves_of_domain[k]); }
        }
    }
    auto take_queued = [&]() {
        std::sort(queued.begin(), queued.end());
        queued.erase(std::unique(queued.begin(), queued.end()), queued.end());
        std::vector<I> level;
        for (const I c : queued) {
            if (!used[c]) {
                used[c] = true;
                level.push_back(c);
            }
        }
        queued.clear();
        return level;
    };

    struct Level
    {
        std::vector<I> curves;
        std::size_t position = 0;
        std::size_t pushed = 0;  ///< element index of the curve being processed
    };
    std::vector<Level> stack;
    stack.push_back({roots, 0, 0});
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.position == level.curves.size()) {
            stack.pop_back();
            if (!stack.empty()) {
                // The subtree of the parent's current curve is complete.
                out.ends[stack.back().pushed] = out.size();
                stack.back().position++;
            }
            continue;
        }
        const I c = level.curves[level.position];
        for (const I d : curves[c].domains) { visit_domain(d); }
        level.pushed = out.size();
        out.push_back(std::move(curves[c]));
        std::vector<I> next = take_queued();
        stack.push_back({std::move(next), 0, 0});  // `level` is invalid from here
    }
}

}  // namespace details

namespace {
/// Below this many skeleton edges a second thread costs more than it saves.
constexpr std::size_t parallel_min_edges = 8192;
}  // namespace

// Crust and skeleton on a mesh, with an edge predicate.
//  1. Triangulate the cloud (all points, convex hull) and build the dual mesh; the steps
//     below read faces and edges only, so the manifold is built without its vertex fans.
//  2. Colour the faces; the function returns the background colour (0 without a function).
//  3. Classify every mesh edge, in index order: curve edges are kept with their edge index,
//     skeleton edges become pairs of faces, and a non-curve boundary edge marks its face as
//     touching the outside.
//  4. Chain the curve edges into paths, closing as many cycles as possible (the edges are
//     distinct manifold edges: none repeats).
//  5. The skeleton edges split into connected graphs of degree <= 3 (a face has three edges):
//     each is a domain, outer when one of its faces touches the outside.
//  6. Outer domains first; each face learns its domain.
//  7. Each curve collects the domains on both sides of its edges. A curve on the boundary of
//     the triangulation, or next to an outer domain, is a root.
//  8. Nest the curves (details::build_curve_hierarchy) and report the ones dropped.
template <typename F>
Output<F, unsigned> crust_n_skeleton_generalized(const shapes::PointCloud<shapes::Vect2d<F>>& cloud,
                                                 IntermediateSteps<F, unsigned>* steps,
                                                 delaunay::Interface<F, unsigned>* dt,
                                                 const FaceColorFn<F>& face_color_fn,
                                                 EdgeCrustPredicate<F, unsigned> predicate,
                                                 const stdutils::io::LogFn* log)
{
    using I = unsigned;
    using Out = Output<F, I>;
    constexpr I null = graphs::null_index<I>;
    Out output;
    if (!dt) { return output; }

    // Step 1
    dt->clear_input();
    dt->add_steiner(cloud);
    auto triangles = dt->triangulate(delaunay::TriangulationPolicy::PointCloud);
    if (steps) { steps->triangles = std::make_unique<shapes::Triangles<shapes::Vect2d<F>, I>>(triangles); }
    auto& mesh = output.geometry.template emplace<typename Out::Mesh>(std::move(triangles), graphs::VertexFans::Skip);
    const auto& manifold = mesh.manifold;

    // Step 2
    const std::uint8_t background = face_color_fn ? face_color_fn(mesh) : std::uint8_t{0};

    // Step 3. Each edge is classified on its own: on large meshes, ranges of edges on separate
    // threads, each with its own lists, joined in range order (that is, in edge order).
    struct Classified
    {
        std::vector<graphs::IndexedEdge<I>> curve_edges;
        std::vector<graphs::Edge<I>> skeleton_edges;
        std::vector<I> outside_faces;
    };
    const EdgeCrustPredicateOptions options{background, nullptr};
    std::vector<Classified> ranges(stdutils::index_range_count(manifold.nb_edges(), 1u << 14));
    stdutils::for_index_ranges(manifold.nb_edges(), ranges.size(), [&](std::size_t r, std::size_t first, std::size_t end) {
        Classified& out = ranges[r];
        for (std::size_t e = first; e < end; e++) {
            const auto& edge = manifold.edges[e];
            switch (predicate(mesh, edge, options)) {
                case EdgeCrust::Crust: out.curve_edges.push_back({edge.source, edge.target, static_cast<I>(e)}); break;
                case EdgeCrust::Skeleton: out.skeleton_edges.emplace_back(edge.face0, edge.face1); break;
                case EdgeCrust::Unbounded:
                    if (edge.face1 == null) { out.outside_faces.push_back(edge.face0); }
                    break;
            }
        }
    });
    std::vector<graphs::IndexedEdge<I>> curve_edges = std::move(ranges[0].curve_edges);
    std::vector<graphs::Edge<I>> skeleton_edges = std::move(ranges[0].skeleton_edges);
    std::vector<bool> touches_outside(manifold.nb_faces(), false);
    for (std::size_t r = 0; r < ranges.size(); r++) {
        if (r > 0) {
            curve_edges.insert(curve_edges.end(), ranges[r].curve_edges.begin(), ranges[r].curve_edges.end());
            skeleton_edges.insert(skeleton_edges.end(), ranges[r].skeleton_edges.begin(), ranges[r].skeleton_edges.end());
        }
        for (const I f : ranges[r].outside_faces) { touches_outside[f] = true; }
    }
    if (steps) {
        auto edges = std::make_unique<shapes::Edges<shapes::Vect2d<F>, I>>();
        edges->vertices = mesh.vertices;
        for (const auto& e : curve_edges) { edges->edges.emplace_back(e.source, e.target); }
        steps->edges = std::move(edges);
    }

    // Steps 4 and 5 read disjoint inputs: on large meshes the skeleton graphs are split on a
    // second thread while the curves are chained. Each result is the one computed alone; an
    // exception of step 4 still wins over one of step 5 (the future then waits for its task).
    std::future<std::vector<graphs::TernaryGraph<I>>> graphs_done;
    const bool parallel = skeleton_edges.size() >= parallel_min_edges && std::thread::hardware_concurrency() > 1;
    if (parallel) { graphs_done = std::async(std::launch::async, [&skeleton_edges] { return graphs::extract_ternary_graphs(skeleton_edges); }); }

    // Step 4. The curve edges are distinct manifold edges, hence distinct undirected pairs:
    // there is no repeated edge to remove.
    std::vector<typename Out::Curve> curves;
    for (auto& path : graphs::extract_paths_maximize_cycles(curve_edges)) { curves.push_back({std::move(path), {}}); }

    // Step 5
    details::to_output_domains<F, I>(output.domains, parallel ? graphs_done.get() : graphs::extract_ternary_graphs(skeleton_edges));
    for (auto& domain : output.domains) {
        domain.is_outer = std::any_of(domain.skeleton.nodes.begin(), domain.skeleton.nodes.end(),
                                      [&](const auto& node) { return touches_outside[node.index]; });
    }

    // Step 6: partition, scanning from the front and swapping each inner domain with the last
    // outer domain not yet examined at the back.
    {
        auto& domains = output.domains;
        std::size_t i = 0;
        std::size_t j = domains.size();
        while (i < j) {
            if (domains[i].is_outer) {
                i++;
                continue;
            }
            do { j--; } while (j > i && !domains[j].is_outer);
            if (j == i) { break; }
            std::swap(domains[i], domains[j]);
            i++;
        }
    }
    std::vector<I> face_domain(manifold.nb_faces(), null);
    for (std::size_t d = 0; d < output.domains.size(); d++) {
        for (const auto& node : output.domains[d].skeleton.nodes) { face_domain[node.index] = static_cast<I>(d); }
    }

    // Step 7
    std::vector<I> roots;
    std::size_t nb_with_domain = 0;
    for (std::size_t c = 0; c < curves.size(); c++) {
        auto& curve = curves[c];
        bool is_root = false;
        for (const auto& elt : curve.path.elts) {
            const auto& edge = manifold.edges[elt.edge.index];
            for (const I f : {edge.face0, edge.face1}) {
                if (f == null) {
                    is_root = true;
                    continue;
                }
                const I d = face_domain[f];
                if (d == null) { continue; }
                curve.domains.push_back(d);
                if (output.domains[d].is_outer) { is_root = true; }
            }
        }
        std::sort(curve.domains.begin(), curve.domains.end());
        curve.domains.erase(std::unique(curve.domains.begin(), curve.domains.end()), curve.domains.end());
        if (!curve.domains.empty()) { nb_with_domain++; }
        if (is_root) { roots.push_back(static_cast<I>(c)); }
    }

    // Step 8
    std::vector<bool> used(curves.size(), false);
    for (const I r : roots) { used[r] = true; }
    std::vector<bool> visited_domains(output.domains.size(), false);
    for (std::size_t d = 0; d < output.domains.size(); d++) { visited_domains[d] = output.domains[d].is_outer; }
    details::build_curve_hierarchy<F, I>(std::move(curves), output.curves, roots, used, visited_domains);
    const std::size_t pushed = output.curves.size();
    if (pushed != nb_with_domain && log && *log) {
        const long long dropped = static_cast<long long>(nb_with_domain) - static_cast<long long>(pushed);
        (*log)(stdutils::io::Severity::WARN, std::to_string(dropped) + "/" + std::to_string(nb_with_domain) + " curves dropped: No adjacent domain");
    }
    return output;
}

template <typename F>
Output<F, unsigned> CrustFromColor<F>::run(const shapes::PointCloud<shapes::Vect2d<F>>& cloud, IntermediateSteps<F, unsigned>* steps) const
{
    return crust_n_skeleton_generalized<F>(cloud, steps, m_dt, m_face_color_fn, &details::crust_from_color_predicate<F, unsigned>, &m_log);
}

template <typename F>
std::unique_ptr<Interface<F>> get_crust_from_color_impl(const stdutils::io::LogFn* log)
{
    return std::make_unique<CrustFromColor<F>>(log);
}

template <typename F>
std::unique_ptr<Interface<F>> get_hardcoded_impl(unsigned id, const stdutils::io::LogFn* log)
{
    std::unique_ptr<Interface<F>> impl;
    try {
        if (id == 1) { impl = get_crust_from_color_impl<F>(log); }
    } catch (const std::exception&) {
        impl.reset();
    }
    if (!impl) { stdutils::io::log_if(log, stdutils::io::Severity::ERR, "Countour algo [" + std::to_string(id) + "] is not supported"); }
    return impl;
}

template class CrustFromColor<double>;
template std::unique_ptr<Interface<double>> get_crust_from_color_impl(const stdutils::io::LogFn*);
template std::unique_ptr<Interface<double>> get_hardcoded_impl(unsigned, const stdutils::io::LogFn*);
template Output<double, unsigned> crust_n_skeleton_generalized(const shapes::PointCloud<shapes::Vect2d<double>>&,
                                                               IntermediateSteps<double, unsigned>*,
                                                               delaunay::Interface<double, unsigned>*,
                                                               const FaceColorFn<double>&,
                                                               EdgeCrustPredicate<double, unsigned>,
                                                               const stdutils::io::LogFn*);
template EdgeCrust details::crust_from_color_predicate(const Mesh<double, unsigned>&, const MeshEdge<unsigned>&, const EdgeCrustPredicateOptions&);
template void details::build_curve_hierarchy<double, unsigned>(std::vector<Output<double, unsigned>::Curve>&&,
                                                               stdutils::NestedSet<Output<double, unsigned>::Curve>&,
                                                               const std::vector<unsigned>&,
                                                               std::vector<bool>&,
                                                               std::vector<bool>&);
template void details::to_output_domains<double, unsigned>(std::vector<Output<double, unsigned>::Domain>&, std::vector<graphs::TernaryGraph<unsigned>>&&);

}  // namespace crust
