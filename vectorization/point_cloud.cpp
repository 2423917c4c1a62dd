#include "vectorization/point_cloud.h"

#include "bitmap/row_bands.h"
#include "stdutils/parallel.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace geom {

namespace {

using details::Candidate;
using details::CandidateRows;

struct SamplingFrame
{
    float level = 0.5f;
    float max_distance = 0.8f;
};

/// Step 1 for the interior rows [y_begin, y_end): the gradient (gx, gy) of each interior pixel
/// and its Newton step onto the level.
///
/// The gradient is the one of the separable normalised Sobel filter: gx is the vertical
/// smoothing (0.25, 0.5, 0.25) of the horizontal difference (0.5, 0, -0.5), gy the vertical
/// difference of the horizontal smoothing. The difference kernel gives in[x - 1] - in[x + 1],
/// the negated derivative. It is computed here over a three-row window, with the filter's own
/// products and order of additions, so that the points are exactly those of the full-plane
/// filter without its four temporary planes.
template <typename F>
void compute_candidates(const bitmap::Component& v, std::uint32_t y_begin, std::uint32_t y_end, const SamplingFrame& frame,
                        const shapes::ImageCoordinates<F, unsigned int>& coordinates, CandidateRows<F>& out)
{
    const std::uint32_t W = v.width();
    const F ox = coordinates.origin.x;
    const F oy = coordinates.origin.y;
    const F s = coordinates.scale;
    const auto diff = [](const float* r, std::uint32_t x) { return 0.5f * r[x - 1] + 0.f * r[x] + -0.5f * r[x + 1]; };
    const auto smooth = [](const float* r, std::uint32_t x) { return 0.25f * r[x - 1] + 0.5f * r[x] + 0.25f * r[x + 1]; };
    // Per row, two passes: the gradients of the whole row in a loop without branches (which the
    // compiler turns into vector code), then the few pixels with a gradient, most of a plane
    // being flat.
    std::vector<float> gxs(W), gys(W);
    for (std::uint32_t y = y_begin; y < y_end; y++) {
        const float* r0 = v.row_unchecked(y - 1);
        const float* r1 = v.row_unchecked(y);
        const float* r2 = v.row_unchecked(y + 1);
        for (std::uint32_t x = 1; x + 1 < W; x++) {
            gxs[x] = 0.25f * diff(r0, x) + 0.5f * diff(r1, x) + 0.25f * diff(r2, x);
            gys[x] = 0.5f * smooth(r0, x) + 0.f * smooth(r1, x) + -0.5f * smooth(r2, x);
        }
        for (std::uint32_t x = 1; x + 1 < W; x++) {
            const float gx = gxs[x];
            const float gy = gys[x];
            const float m = gx * gx + gy * gy;
            if (m == 0.f) { continue; }
            const float d = r1[x] - frame.level;
            const float norm = std::sqrt(m);
            const float u = std::abs(d) / norm;
            if (!(u <= frame.max_distance)) { continue; }
            // A pixel above the level moves along +g (the negated gradient), one below along -g.
            const float sign_d = d > 0.f ? 1.f : (d < 0.f ? -1.f : 0.f);
            const float off_x = u * sign_d * gx / norm;
            const float off_y = u * sign_d * gy / norm;
            Candidate<F>& c = out.list.emplace_back();
            c.x = x;
            c.weight = 1.f - std::abs(d);
            c.point = {(static_cast<F>(x) - ox + static_cast<F>(off_x)) * s, (static_cast<F>(y) - oy + static_cast<F>(off_y)) * s};
        }
        out.row_end.push_back(out.list.size());
    }
}

/// The candidates of every interior row, in bands computed on separate threads for large planes.
template <typename F>
std::vector<CandidateRows<F>> candidates_by_band(const bitmap::Component& v, const SamplingFrame& frame,
                                                 const shapes::ImageCoordinates<F, unsigned int>& coordinates)
{
    const std::uint32_t interior_rows = v.height() - 2;
    std::vector<CandidateRows<F>> bands(std::min<std::size_t>(bitmap::row_band_count(v.height(), v.width()), interior_rows));
    stdutils::for_index_ranges(interior_rows, bands.size(), [&](std::size_t b, std::size_t first, std::size_t end) {
        compute_candidates(v, 1 + static_cast<std::uint32_t>(first), 1 + static_cast<std::uint32_t>(end), frame, coordinates, bands[b]);
    });
    return bands;
}

template <typename F>
struct Cell
{
    shapes::Vect2d<F> point;
    float weight = 0.f;
    bool valid = false;
};

}  // namespace

template <typename F>
shapes::PointCloud<shapes::Vect2d<F>> details::thin_candidates(const std::vector<CandidateRows<F>>& bands, std::uint32_t W, F r,
                                                               std::size_t* removed_count)
{
    // Each candidate is compared with its upper-left, upper, upper-right (none in the last
    // column) and left neighbours; of two close candidates the one with the strictly greater
    // weight stays, the later one on a tie. A row is final once the next row has been compared
    // with it, so two rows of cells are enough. (Candidates never lie in the first column or
    // the first row of a plane, so the neighbours to their left and above exist.)
    shapes::PointCloud<shapes::Vect2d<F>> cloud;
    const auto close = [r](const Cell<F>& a, const Cell<F>& b) {
        return std::max(std::abs(a.point.x - b.point.x), std::abs(a.point.y - b.point.y)) < r;
    };
    std::size_t removed = 0;
    std::vector<Cell<F>> prev(W);
    std::vector<Cell<F>> cur(W);
    const Candidate<F>* prev_begin = nullptr;
    const Candidate<F>* prev_end = nullptr;
    const auto emit_and_clear_prev = [&] {
        for (const Candidate<F>* c = prev_begin; c != prev_end; ++c) {
            Cell<F>& cell = prev[c->x];
            if (cell.valid) { cloud.points.push_back(cell.point); }
            cell.valid = false;
        }
    };
    for (const CandidateRows<F>& band : bands) {
        std::size_t row_begin = 0;
        for (const std::size_t row_end : band.row_end) {
            const Candidate<F>* begin = band.list.data() + row_begin;
            const Candidate<F>* end = band.list.data() + row_end;
            for (const Candidate<F>* c = begin; c != end; ++c) { cur[c->x] = Cell<F>{c->point, c->weight, true}; }
            for (const Candidate<F>* c = begin; c != end; ++c) {
                const std::uint32_t x = c->x;
                Cell<F>& cell = cur[x];
                if (!cell.valid) { continue; }
                Cell<F>* const neighbours[4] = {&prev[x - 1], &prev[x], x + 1 < W ? &prev[x + 1] : nullptr, &cur[x - 1]};
                for (Cell<F>* n : neighbours) {
                    if (!n || !n->valid || !close(*n, cell)) { continue; }
                    removed++;
                    if (n->weight > cell.weight) {
                        cell.valid = false;
                        break;
                    }
                    n->valid = false;
                }
            }
            emit_and_clear_prev();
            std::swap(prev, cur);
            prev_begin = begin;
            prev_end = end;
            row_begin = row_end;
        }
    }
    emit_and_clear_prev();

    // One point outlines nothing.
    if (cloud.points.size() == 1) {
        cloud.points.clear();
        removed++;
    }
    if (removed_count) { *removed_count = removed; }
    return cloud;
}

template <typename F>
shapes::PointCloud<shapes::Vect2d<F>> point_cloud_from_image_boundary_sobel_variant(
    const bitmap::ImageBundle<F, bitmap::Component>& bundle, const BoundaryPointCloudParams& params,
    BoundaryPointCloudAlgoDetails<F>* details)
{
    shapes::PointCloud<shapes::Vect2d<F>> cloud;
    if (details) { details->removed_count = 0; }
    const bitmap::Component& v = bundle.image;
    const std::uint32_t W = v.width();
    const std::uint32_t H = v.height();
    if (W < 3 || H < 3) { return cloud; }

    // Step 1: candidates.
    const SamplingFrame frame{std::clamp(params.level, 0.f, 1.f), params.max_distance};
    const std::vector<CandidateRows<F>> bands = candidates_by_band(v, frame, bundle.coordinates);

    // Step 2: thinning in scan order.
    std::size_t removed = 0;
    cloud = geom::details::thin_candidates(bands, W, static_cast<F>(params.merge_distance) * bundle.coordinates.scale, &removed);
    if (details) { details->removed_count = removed; }
    return cloud;
}

template shapes::PointCloud<shapes::Vect2d<double>> details::thin_candidates(const std::vector<CandidateRows<double>>&, std::uint32_t, double,
                                                                    std::size_t*);
template shapes::PointCloud<shapes::Vect2d<double>> point_cloud_from_image_boundary_sobel_variant(
    const bitmap::ImageBundle<double, bitmap::Component>&, const BoundaryPointCloudParams&, BoundaryPointCloudAlgoDetails<double>*);

}  // namespace geom
