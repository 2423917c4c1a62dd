#include "vectorization/point_cloud.h"

#include "bitmap/filters.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace geom {

namespace {

template <typename F>
struct Cell
{
    shapes::Vect2d<F> point;
    float weight = 0.f;
    bool valid = false;
};

}  // namespace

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

    const float level = std::clamp(params.level, 0.f, 1.f);
    const auto [gx, gy] = bitmap::filter().sobel_intermediates(v);
    const F ox = bundle.coordinates.origin.x;
    const F oy = bundle.coordinates.origin.y;
    const F s = bundle.coordinates.scale;
    const F r = static_cast<F>(params.merge_distance) * s;

    // Step 1: candidates of row y. Pixel centres near the level move onto it with one Newton
    // step along the gradient; (gx, gy) are the negated derivatives, so a pixel above the level
    // moves along +g.
    const auto candidates = [&](std::uint32_t y, std::vector<Cell<F>>& row) {
        std::fill(row.begin(), row.end(), Cell<F>{});
        if (y == 0 || y + 1 >= H) { return; }
        const float* pv = v.row_unchecked(y);
        const float* pgx = gx.row_unchecked(y);
        const float* pgy = gy.row_unchecked(y);
        for (std::uint32_t x = 1; x + 1 < W; x++) {
            const float m = pgx[x] * pgx[x] + pgy[x] * pgy[x];
            if (m == 0.f) { continue; }
            const float d = pv[x] - level;
            const float norm = std::sqrt(m);
            const float u = std::abs(d) / norm;
            if (!(u <= params.max_distance)) { continue; }
            const float sign_d = d > 0.f ? 1.f : (d < 0.f ? -1.f : 0.f);
            const float off_x = u * sign_d * pgx[x] / norm;
            const float off_y = u * sign_d * pgy[x] / norm;
            Cell<F>& cell = row[x];
            cell.point = {(static_cast<F>(x) - ox + static_cast<F>(off_x)) * s, (static_cast<F>(y) - oy + static_cast<F>(off_y)) * s};
            cell.weight = 1.f - std::abs(d);
            cell.valid = true;
        }
    };
    const auto close = [r](const Cell<F>& a, const Cell<F>& b) {
        return std::max(std::abs(a.point.x - b.point.x), std::abs(a.point.y - b.point.y)) < r;
    };
    const auto emit = [&cloud](const std::vector<Cell<F>>& row) {
        for (const auto& cell : row) {
            if (cell.valid) { cloud.points.push_back(cell.point); }
        }
    };

    // Step 2: thinning in scan order. A row is final once the next row has been compared with
    // it, so two rows of cells are enough.
    std::size_t removed = 0;
    std::vector<Cell<F>> prev(W);
    std::vector<Cell<F>> cur(W);
    candidates(0, prev);
    for (std::uint32_t x = 1; x < W; x++) {
        if (prev[x].valid && prev[x - 1].valid && close(prev[x], prev[x - 1])) {
            if (prev[x - 1].weight > prev[x].weight) { prev[x].valid = false; }
            else { prev[x - 1].valid = false; }
            removed++;
        }
    }
    for (std::uint32_t y = 1; y < H; y++) {
        candidates(y, cur);
        for (std::uint32_t x = 1; x < W; x++) {
            Cell<F>& c = cur[x];
            if (!c.valid) { continue; }
            Cell<F>* const neighbours[4] = {&prev[x - 1], &prev[x], x + 1 < W ? &prev[x + 1] : nullptr, &cur[x - 1]};
            for (Cell<F>* n : neighbours) {
                if (!n || !n->valid || !close(*n, c)) { continue; }
                removed++;
                if (n->weight > c.weight) {
                    c.valid = false;
                    break;
                }
                n->valid = false;
            }
        }
        emit(prev);
        std::swap(prev, cur);
    }
    emit(prev);

    // One point outlines nothing.
    if (cloud.points.size() == 1) {
        cloud.points.clear();
        removed++;
    }
    if (details) { details->removed_count = removed; }
    return cloud;
}

template shapes::PointCloud<shapes::Vect2d<double>> point_cloud_from_image_boundary_sobel_variant(
    const bitmap::ImageBundle<double, bitmap::Component>&, const BoundaryPointCloudParams&, BoundaryPointCloudAlgoDetails<double>*);

}  // namespace geom
