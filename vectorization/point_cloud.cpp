#include "vectorization/point_cloud.h"

#include "bitmap/row_bands.h"
#include "stdutils/parallel.h"

#include <algorithm>
#include <bit>
#include <cmath>
#if defined(__SSE2__)
#include <immintrin.h>
#endif
#include <memory>
#include <stdexcept>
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

/// Calls fn(x) for every x in [begin, end) where v[x] != 0 (NaN included), in increasing order.
/// Four values are compared at a time where the processor allows it.
template <typename Fn>
void for_each_nonzero(const float* v, std::uint32_t begin, std::uint32_t end, const Fn& fn)
{
    std::uint32_t x = begin;
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps();
    for (; x + 4 <= end; x += 4) {
        for (unsigned bits = static_cast<unsigned>(_mm_movemask_ps(_mm_cmpneq_ps(_mm_loadu_ps(v + x), zero))); bits != 0; bits &= bits - 1) {
            fn(x + static_cast<std::uint32_t>(std::countr_zero(bits)));
        }
    }
#endif
    for (; x < end; x++) {
        if (v[x] != 0.f) { fn(x); }
    }
}

/// The bits of the n <= 64 values at or above `level` (NaN below), value k at bit k.
inline std::uint64_t bits_at_or_above(const float* v, std::uint32_t n, float level)
{
    std::uint64_t word = 0;
    std::uint32_t k = 0;
#if defined(__SSE2__)
    const __m128 l = _mm_set1_ps(level);
    for (; k + 4 <= n; k += 4) { word |= std::uint64_t(_mm_movemask_ps(_mm_cmpge_ps(_mm_loadu_ps(v + k), l))) << k; }
#endif
    for (; k < n; k++) { word |= std::uint64_t{v[k] >= level} << k; }
    return word;
}

/// Step 1 for the interior row y, from the rows r0, r1, r2 at y - 1, y, y + 1 of a field W
/// pixels wide: the gradient (gx, gy) of each interior pixel and its Newton step onto the level.
///
/// The gradient is the one of the separable normalised Sobel filter: gx is the vertical
/// smoothing (0.25, 0.5, 0.25) of the horizontal difference (0.5, 0, -0.5), gy the vertical
/// difference of the horizontal smoothing. The difference kernel gives in[x - 1] - in[x + 1],
/// the negated derivative. It is computed here over a three-row window, with the filter's own
/// products and order of additions, so that the points are exactly those of the full-plane
/// filter without its four temporary planes. `gxs`, `gys` and `norms` are scratch rows of W
/// floats, apart from the rows and from each other (which lets the first pass be vector code).
template <typename F>
void compute_candidates(const float* r0, const float* r1, const float* r2, std::uint32_t y, std::uint32_t W, const SamplingFrame& frame,
                        const shapes::ImageCoordinates<F, unsigned int>& coordinates, float* __restrict gxs, float* __restrict gys,
                        float* __restrict norms, CandidateRows<F>& out)
{
    const F ox = coordinates.origin.x;
    const F oy = coordinates.origin.y;
    const F s = coordinates.scale;
    const auto diff = [](const float* r, std::uint32_t x) { return 0.5f * r[x - 1] + 0.f * r[x] + -0.5f * r[x + 1]; };
    const auto smooth = [](const float* r, std::uint32_t x) { return 0.25f * r[x - 1] + 0.5f * r[x] + 0.25f * r[x + 1]; };
    // Two passes: the gradients of the whole row and their squared norms in a loop without
    // branches (which the compiler turns into vector code), then the few pixels with a gradient,
    // most of a plane being flat: the second pass goes straight from one to the next.
    for (std::uint32_t x = 1; x + 1 < W; x++) {
        gxs[x] = 0.25f * diff(r0, x) + 0.5f * diff(r1, x) + 0.25f * diff(r2, x);
        gys[x] = 0.5f * smooth(r0, x) + 0.f * smooth(r1, x) + -0.5f * smooth(r2, x);
    }
    for (std::uint32_t x = 1; x + 1 < W; x++) { norms[x] = gxs[x] * gxs[x] + gys[x] * gys[x]; }
    for_each_nonzero(norms, 1, W < 2 ? 1 : W - 1, [&](std::uint32_t x) {
        const float gx = gxs[x];
        const float gy = gys[x];
        const float m = norms[x];
        const float d = r1[x] - frame.level;
        const float norm = std::sqrt(m);
        const float u = std::abs(d) / norm;
        if (!(u <= frame.max_distance)) { return; }
        // A pixel above the level moves along +g (the negated gradient), one below along -g.
        const float sign_d = d > 0.f ? 1.f : (d < 0.f ? -1.f : 0.f);
        const float off_x = u * sign_d * gx / norm;
        const float off_y = u * sign_d * gy / norm;
        Candidate<F>& c = out.list.emplace_back();
        c.x = x;
        c.weight = 1.f - std::abs(d);
        c.point = {(static_cast<F>(x) - ox + static_cast<F>(off_x)) * s, (static_cast<F>(y) - oy + static_cast<F>(off_y)) * s};
    });
    out.row_end.push_back(out.list.size());
}

/// The candidates and the mask words of the rows [first, end) of a W x H field, from the field's
/// rows as they come, in increasing order, with the row above and the row below the band: a
/// row's candidates are made once the row below it has come. The last three rows are kept.
template <typename F>
class BandBoundary
{
public:
    BandBoundary(std::uint32_t W, std::uint32_t H, std::uint32_t first, std::uint32_t end, const SamplingFrame& frame,
                 const shapes::ImageCoordinates<F, unsigned int>& coordinates, LevelMask<F>* mask)
        : m_width(W), m_height(H), m_first(first), m_end(end), m_frame(frame), m_coordinates(coordinates), m_mask(mask)
        , m_ring(3 * static_cast<std::size_t>(W)), m_gxs(W), m_gys(W), m_norms(W)
    {}

    void add_row(std::uint32_t y, const float* row)
    {
        const bool own = y >= m_first && y < m_end;
        if (m_mask && own) { write_mask_row(y, row); }
        if (m_width < 3 || m_height < 3) { return; }  // no interior pixel
        std::copy(row, row + m_width, ring_row(y));
        // Row y - 1 now has both neighbours.
        if (y >= 2 && y - 1 >= m_first && y - 1 < m_end) {
            compute_candidates(ring_row(y - 2), ring_row(y - 1), ring_row(y), y - 1, m_width, m_frame, m_coordinates, m_gxs.data(), m_gys.data(),
                               m_norms.data(), m_candidates);
        }
    }

    CandidateRows<F>& candidates() noexcept { return m_candidates; }

private:
    float* ring_row(std::uint32_t y) { return m_ring.data() + static_cast<std::size_t>(y % 3) * m_width; }

    /// The bits of row y at or above 0.5, a word at a time.
    void write_mask_row(std::uint32_t y, const float* row) const
    {
        std::uint64_t* out = m_mask->bits.data() + y * m_mask->words_per_row();
        for (std::uint32_t x = 0; x < m_width; x += 64) { out[x / 64] = bits_at_or_above(row + x, std::min(64u, m_width - x), 0.5f); }
    }

    std::uint32_t m_width;
    std::uint32_t m_height;
    std::uint32_t m_first;
    std::uint32_t m_end;
    SamplingFrame m_frame;
    shapes::ImageCoordinates<F, unsigned int> m_coordinates;
    LevelMask<F>* m_mask;
    std::vector<float> m_ring;
    std::vector<float> m_gxs, m_gys, m_norms;
    CandidateRows<F> m_candidates;
};

/// The cloud, and the mask when `mask` is set, of the field that `produce` makes.
template <typename F>
FieldBoundary<F> field_boundary(std::uint32_t W, std::uint32_t H, const shapes::ImageCoordinates<F, unsigned int>& coordinates, float background_level,
                                const BoundaryPointCloudParams& params, const FieldRowsProducer& produce, bool mask,
                                BoundaryPointCloudAlgoDetails<F>* details)
{
    FieldBoundary<F> out;
    if (mask) {
        out.mask.coordinates = coordinates;
        out.mask.width = W;
        out.mask.height = H;
        out.mask.background = background_level >= 0.5f;
        out.mask.bits.assign(out.mask.words_per_row() * H, 0);
    }
    if (details) { details->removed_count = 0; }
    if (W == 0 || H == 0) { return out; }

    // Step 1: candidates (and the mask), band by band.
    const SamplingFrame frame{std::clamp(params.level, 0.f, 1.f), params.max_distance};
    std::vector<std::unique_ptr<BandBoundary<F>>> bands(bitmap::row_band_count(H, W));
    produce([&](std::size_t b, std::uint32_t first, std::uint32_t end) -> bitmap::RowSink {
        if (b >= bands.size()) { throw std::logic_error("boundary_from_field_rows: more bands than bitmap::row_band_count"); }
        bands[b] = std::make_unique<BandBoundary<F>>(W, H, first, end, frame, coordinates, mask ? &out.mask : nullptr);
        BandBoundary<F>* band = bands[b].get();
        return [band](std::uint32_t y, const float* row) { band->add_row(y, row); };
    });
    std::vector<CandidateRows<F>> candidates;
    candidates.reserve(bands.size());
    for (auto& band : bands) {
        if (band) { candidates.push_back(std::move(band->candidates())); }
    }
    bands.clear();

    // Step 2: thinning in scan order.
    std::size_t removed = 0;
    out.cloud = details::thin_candidates(candidates, W, static_cast<F>(params.merge_distance) * coordinates.scale, &removed);
    if (details) { details->removed_count = removed; }
    return out;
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
    const bitmap::Component& v = bundle.image;
    const std::uint32_t W = v.width();
    const std::uint32_t H = v.height();
    if (details) { details->removed_count = 0; }
    if (W < 3 || H < 3) { return {}; }
    const FieldRowsProducer plane_rows = [&v, W, H](const auto& band_sink) {
        stdutils::for_index_ranges(H, bitmap::row_band_count(H, W), [&](std::size_t b, std::size_t first, std::size_t end) {
            const bitmap::RowSink sink = band_sink(b, static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(end));
            for (std::size_t y = first == 0 ? 0 : first - 1; y < std::min<std::size_t>(end + 1, H); y++) {
                sink(static_cast<std::uint32_t>(y), v.row_unchecked(static_cast<std::uint32_t>(y)));
            }
        });
    };
    return field_boundary(W, H, bundle.coordinates, v.get_background_level(), params, plane_rows, false, details).cloud;
}

template <typename F>
FieldBoundary<F> boundary_from_field_rows(std::uint32_t width, std::uint32_t height, const shapes::ImageCoordinates<F, unsigned int>& coordinates,
                                          float background_level, const BoundaryPointCloudParams& params, const FieldRowsProducer& produce,
                                          BoundaryPointCloudAlgoDetails<F>* details)
{
    return field_boundary(width, height, coordinates, background_level, params, produce, true, details);
}

template shapes::PointCloud<shapes::Vect2d<double>> details::thin_candidates(const std::vector<CandidateRows<double>>&, std::uint32_t, double,
                                                                    std::size_t*);
template shapes::PointCloud<shapes::Vect2d<double>> point_cloud_from_image_boundary_sobel_variant(
    const bitmap::ImageBundle<double, bitmap::Component>&, const BoundaryPointCloudParams&, BoundaryPointCloudAlgoDetails<double>*);
template FieldBoundary<double> boundary_from_field_rows(std::uint32_t, std::uint32_t, const shapes::ImageCoordinates<double, unsigned int>&, float,
                                                        const BoundaryPointCloudParams&, const FieldRowsProducer&, BoundaryPointCloudAlgoDetails<double>*);

}  // namespace geom
