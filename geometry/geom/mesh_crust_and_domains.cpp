#include "geometry/geom/mesh_crust_and_domains.h"

#include "geometry/geom/border_vertices.h"
#include "stdutils/parallel.h"
#include "geometry/shapes/bounding_box.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <numeric>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>

namespace geom {

Algos<double, unsigned> get_geometry_algos_for_curve_fitting(const stdutils::io::LogFn* log)
{
    Algos<double, unsigned> algos;
    algos.dt = delaunay::get_hardcoded_ref_impl<double, unsigned>(log);
    algos.contour = crust::get_hardcoded_impl<double>(1, log);
    return algos;
}

// =============================================================================================
// Face colours
// =============================================================================================

namespace {

/// Colours the faces from a `width` x `height` picture with the coordinates `co`: is_set(px, py)
/// tells whether the pixel is at or above the level, `background` the colour outside.
template <typename F, typename IsSet>
void color_faces(shapes::DelaunayDualMesh2d<F, unsigned>& mesh, const shapes::ImageCoordinates<F, unsigned int>& co, std::uint32_t width,
                 std::uint32_t height, std::uint8_t background, const IsSet& is_set)
{
    const bool empty = width == 0 || height == 0;
    // The image covers the pixel edges -0.5 .. size - 0.5 on each axis.
    const F x0 = (F(-0.5) - co.origin.x) * co.scale;
    const F x1 = (co.size.x - F(0.5) - co.origin.x) * co.scale;
    const F y0 = (F(-0.5) - co.origin.y) * co.scale;
    const F y1 = (co.size.y - F(0.5) - co.origin.y) * co.scale;
    const F max_x = std::min<F>(co.size.x, F(width)) - F(1);
    const F max_y = std::min<F>(co.size.y, F(height)) - F(1);
    // The nearest pixel, halves away from zero (std::round), clamped to [0, max]; NaN gives 0.
    // Inline: below one half the pixel is 0, above the integer part is exact and so is the
    // fraction v - floor(v).
    const auto to_pixel = [](F v, F max) {
        v = std::min(v, max);
        if (!(v >= F(0.5))) { return 0u; }
        const auto whole = static_cast<std::uint32_t>(v);
        return v - static_cast<F>(whole) >= F(0.5) ? whole + 1 : whole;
    };
    // Each face reads only its own data: on large meshes, ranges of faces on separate threads.
    auto& faces = mesh.face_data;
    const auto colour = [&](std::size_t, std::size_t first, std::size_t end) {
        for (std::size_t f = first; f < end; f++) {
            auto& fd = faces[f];
            const auto& c = fd.circumcenter;
            if (fd.is_degenerate || empty || !(c.x >= std::min(x0, x1) && c.x <= std::max(x0, x1) && c.y >= std::min(y0, y1) && c.y <= std::max(y0, y1))) {
                fd.color = background;
                continue;
            }
            const std::uint32_t px = to_pixel(c.x / co.scale + co.origin.x, max_x);
            const std::uint32_t py = to_pixel(c.y / co.scale + co.origin.y, max_y);
            fd.color = is_set(px, py) ? 1 : 0;
        }
    };
    stdutils::for_index_ranges(faces.size(), stdutils::index_range_count(faces.size(), 1u << 14), colour);
}

}  // namespace

template <typename F>
std::uint8_t populate_face_color(shapes::DelaunayDualMesh2d<F, unsigned>& mesh, const bitmap::ImageBundle<F, bitmap::Component>& image, float threshold)
{
    const bitmap::Component& plane = image.image;
    const std::uint8_t background = plane.get_background_level() >= threshold ? 1 : 0;
    color_faces(mesh, image.coordinates, plane.width(), plane.height(), background,
                [&plane, threshold](std::uint32_t x, std::uint32_t y) { return plane.pixel(x, y) >= threshold; });
    return background;
}

template <typename F>
LevelMask<F> level_mask(const bitmap::ImageBundle<F, bitmap::Component>& image, float level)
{
    const bitmap::Component& plane = image.image;
    LevelMask<F> mask;
    mask.coordinates = image.coordinates;
    mask.width = plane.width();
    mask.height = plane.height();
    mask.background = plane.get_background_level() >= level;
    if (mask.empty()) { return mask; }
    const std::size_t words = mask.words_per_row();
    mask.bits.assign(words * mask.height, 0);
    for (std::uint32_t y = 0; y < mask.height; y++) {
        const float* row = plane.row_unchecked(y);
        std::uint64_t* out = mask.bits.data() + y * words;
        for (std::uint32_t x = 0; x < mask.width; x++) {
            if (row[x] >= level) { out[x / 64] |= std::uint64_t{1} << (x % 64); }
        }
    }
    return mask;
}

template <typename F>
std::uint8_t populate_face_color(shapes::DelaunayDualMesh2d<F, unsigned>& mesh, const LevelMask<F>& mask)
{
    const std::uint8_t background = mask.background ? 1 : 0;
    color_faces(mesh, mask.coordinates, mask.width, mask.height, background, [&mask](std::uint32_t x, std::uint32_t y) { return mask.at(x, y); });
    return background;
}

// =============================================================================================
// Mesh, crust and domains
// =============================================================================================

namespace haircut {
template <typename F, typename I>
Output<F, I> compute(const graphs::TernaryGraph<I>& graph, const shapes::DelaunayDualMesh2d<F, I>& mesh, const Parameters<F>& params)
{
    Graph<F, I> g;
    g.nodes.reserve(graph.nodes.size());
    for (const auto& node : graph.nodes) {
        const auto& fd = mesh.face_data[node.index];
        g.nodes.push_back({node.index, node.neighbours, {fd.area, fd.circumradius, 1}});
    }
    return compute_on<F, I>(std::move(g), params);
}
}  // namespace haircut

namespace {

/// Distances between consecutive vertices along the curves, in curve order, up to the end of
/// the first curve at which 101 distances have been gathered: enough for a robust mean.
template <typename F, typename I>
void get_stats_on_samples_distance(const MeshCrustAndDomains<F, I>& mcd, lin::stats::CumulSamples<F>& stats)
{
    const auto& v = mcd.mesh.vertices;
    for (const auto& curve : mcd.paths.elements) {
        for (const auto& elt : curve.path.elts) { stats.add_sample((v[elt.edge.target] - v[elt.edge.source]).norm()); }
        if (stats.count() >= 101) { break; }
    }
}

/// Kahan-compensated total area of the domain's faces.
template <typename F, typename I>
F domain_area(const graphs::TernaryGraph<I>& skeleton, const shapes::DelaunayDualMesh2d<F, I>& mesh)
{
    F sum = F(0);
    F compensation = F(0);
    for (const auto& node : skeleton.nodes) {
        const F y = mesh.face_data[node.index].area - compensation;
        const F t = sum + y;
        compensation = (t - sum) - y;
        sum = t;
    }
    return sum;
}

/// Below this many skeleton nodes in all, a second thread costs more than it saves.
constexpr std::size_t parallel_min_nodes = 8192;

/// Calls fn(i) for every domain i. Domains are independent: fn(i) reads the mesh and domain i
/// and writes only the output of domain i, so on large meshes the domains are shared among one
/// thread per hardware thread (the largest first, from a common counter); every output is then
/// the one a single thread computes. When domains throw, the exception of the lowest domain
/// index is rethrown, as a loop in domain order would (the domains after it run regardless).
template <typename Domains, typename Fn>
void for_each_domain(const Domains& domains, const Fn& fn)
{
    std::size_t nb_nodes = 0;
    for (const auto& d : domains) { nb_nodes += d.skeleton.nodes.size(); }
    const std::size_t nb_threads = std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), domains.size());
    if (nb_nodes < parallel_min_nodes || nb_threads < 2) {
        for (std::size_t i = 0; i < domains.size(); i++) { fn(i); }
        return;
    }
    std::vector<std::size_t> schedule(domains.size());
    std::iota(schedule.begin(), schedule.end(), std::size_t{0});
    std::stable_sort(schedule.begin(), schedule.end(),
                     [&domains](std::size_t a, std::size_t b) { return domains[a].skeleton.nodes.size() > domains[b].skeleton.nodes.size(); });
    std::vector<std::exception_ptr> errors(domains.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t k = next++; k < schedule.size(); k = next++) {
            try {
                fn(schedule[k]);
            } catch (...) {
                errors[schedule[k]] = std::current_exception();
            }
        }
    };
    {
        std::vector<std::jthread> helpers;  // joined when leaving this block
        for (std::size_t t = 1; t < nb_threads; t++) {
            try {
                helpers.emplace_back(work);
            } catch (const std::system_error&) {
                break;  // fewer threads, same result
            }
        }
        work();
    }
    for (const auto& e : errors) {
        if (e) { std::rethrow_exception(e); }
    }
}

}  // namespace

template <typename F, typename I>
MeshCrustAndDomains<F, I> mesh_crust_and_domains(const shapes::PointCloud<shapes::Vect2d<F>>& cloud, const Algos<F, I>& algos,
                                                 const MeshCrustAndDomainsOptions<F>& options, const crust::FaceColorFn<F>& face_color_fn,
                                                 const stdutils::io::LogFn* log)
{
    MeshCrustAndDomains<F, I> out;
    if (cloud.points.size() < 2) { stdutils::io::log_if(log, stdutils::io::Severity::ERR, "Not enough vertices in geometry"); }

    // 1. The cloud, with the border points if asked.
    shapes::PointCloud<shapes::Vect2d<F>> with_border;
    const shapes::PointCloud<shapes::Vect2d<F>>* used = &cloud;
    if (options.add_border_vertices) {
        const BorderVertices<F> border = additional_border_vertices(cloud);
        with_border.points.reserve(cloud.points.size() + border.vertices.size());
        with_border.points = cloud.points;
        with_border.points.insert(with_border.points.end(), border.vertices.begin(), border.vertices.end());
        used = &with_border;
        out.diagonal = border.diagonal;
        out.nb_input_points = static_cast<std::uint32_t>(cloud.points.size());
        out.nb_points_with_border = static_cast<std::uint32_t>(with_border.points.size());
    } else if (!cloud.points.empty()) {
        const auto box = shapes::bounding_box<F>(cloud.points);
        out.diagonal = std::hypot(box.x_max - box.x_min, box.y_max - box.y_min);
    }
    if (!algos.contour) { return out; }

    // 2. Mesh, curves and domains.
    algos.contour->setup(algos.dt.get(), face_color_fn);
    auto contour = algos.contour->run(*used, nullptr);
    out.mesh = std::move(std::get<typename MeshCrustAndDomains<F, I>::Mesh>(contour.geometry));
    out.paths.elements.reserve(contour.curves.elements.size());
    for (auto& curve : contour.curves.elements) {
        (curve.path.closed ? out.nb_closed_paths : out.nb_open_paths)++;
        out.paths.elements.push_back({std::move(curve.path), std::move(curve.domains)});
    }
    out.paths.ends = std::move(contour.curves.ends);

    // 3. Sample spacing and the haircut's minimum area.
    get_stats_on_samples_distance(out, out.samples_distance);
    const F mean = out.samples_distance.empty() ? F(0) : out.samples_distance.sum / static_cast<F>(out.samples_distance.count());
    out.min_area = options.min_area_factor * mean * mean;

    // 4. One cleaned skeleton per domain.
    out.domains.resize(contour.domains.size());
    const haircut::Parameters<F> params{out.min_area, options.hbwrt};
    const auto clean = [&](std::size_t i) {
        const auto& cd = contour.domains[i];
        auto& d = out.domains[i];
        d.is_outer = cd.is_outer;
        const F area = domain_area(cd.skeleton, out.mesh);
        if (!(area > out.min_area)) { return; }
        auto cleaned = haircut::compute(cd.skeleton, out.mesh, params);
        if (cleaned.nodes.empty()) { return; }
        d.nodes = std::move(cleaned.nodes);
        d.branches = std::move(cleaned.branches);
        d.area = area;
    };
    for_each_domain(contour.domains, clean);
    return out;
}

template std::uint8_t populate_face_color(shapes::DelaunayDualMesh2d<double, unsigned>&, const bitmap::ImageBundle<double, bitmap::Component>&, float);
template struct LevelMask<double>;
template LevelMask<double> level_mask(const bitmap::ImageBundle<double, bitmap::Component>&, float);
template std::uint8_t populate_face_color(shapes::DelaunayDualMesh2d<double, unsigned>&, const LevelMask<double>&);
template MeshCrustAndDomains<double, unsigned> mesh_crust_and_domains(const shapes::PointCloud<shapes::Vect2d<double>>&, const Algos<double, unsigned>&,
                                                                      const MeshCrustAndDomainsOptions<double>&, const crust::FaceColorFn<double>&,
                                                                      const stdutils::io::LogFn*);
template haircut::Output<double, unsigned> haircut::compute(const graphs::TernaryGraph<unsigned>&, const shapes::DelaunayDualMesh2d<double, unsigned>&,
                                                            const haircut::Parameters<double>&);

}  // namespace geom
