#pragma once
// The boundary point cloud: points on the iso-line of a segmented field, in world coordinates.
//
// Every pixel near the iso-line is pushed onto it with one Newton step along the gradient;
// near-duplicate points are thinned with a fixed neighbour rule that keeps the point closest to
// the level; the survivors come out in scan order (top row first, left to right).

#include "bitmap/filters.h"
#include "bitmap/image_bundle.h"
#include "geometry/geom/mesh_crust_and_domains.h"
#include "geometry/shapes/primitives.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace geom {

struct BoundaryPointCloudParams
{
    float level = 0.5f;           ///< the iso-level sampled; clamped to 0..1 when used
    float max_distance = 0.8f;    ///< largest estimated distance from a pixel centre to the level, pixels
    float merge_distance = 0.4f;  ///< thinning radius, pixels (multiplied by the bundle's scale)
};

namespace details {

/// A pixel moved onto the level line: its column, its point (world units) and its weight.
template <typename F>
struct Candidate
{
    std::uint32_t x = 0;
    float weight = 0.f;
    shapes::Vect2d<F> point;
};

/// The candidates of a band of rows, in scan order, with the end of each row in `list`.
template <typename F>
struct CandidateRows
{
    std::vector<Candidate<F>> list;
    std::vector<std::size_t> row_end;  ///< one entry per row of the band
};

/// The thinning of the boundary sampler over candidate rows (the bands in order, then their
/// rows, make consecutive rows of a plane `width` pixels wide): two candidates are close when
/// max(|dx|, |dy|) < radius; each is compared, in scan order, with its upper-left, upper,
/// upper-right and left neighbours, and of two close ones the one with the strictly greater
/// weight stays, the later one on a tie. The survivors in scan order; a lone survivor is
/// dropped. `removed` (may be null) receives the number of removals.
template <typename F>
shapes::PointCloud<shapes::Vect2d<F>> thin_candidates(const std::vector<CandidateRows<F>>& bands, std::uint32_t width, F radius,
                                                      std::size_t* removed);

extern template shapes::PointCloud<shapes::Vect2d<double>> thin_candidates(const std::vector<CandidateRows<double>>&, std::uint32_t, double,
                                                                           std::size_t*);

}  // namespace details

template <typename F>
struct BoundaryPointCloudAlgoDetails
{
    /// Candidates removed by the thinning, plus one when a lone survivor was dropped.
    std::size_t removed_count = 0;
};

/// Samples the `level` iso-line of the bundle's field.
///
/// Candidates: for every interior pixel (1 <= x <= W - 2, 1 <= y <= H - 2) with a non-zero
/// gradient (gx, gy) (the negated, normalised Sobel derivatives), the first-order distance to
/// the level is u = |v - level| / |g|; when u <= max_distance the candidate is the pixel
/// centre moved by u along sign(v - level) g / |g|, with the weight 1 - |v - level|.
/// Thinning: two candidates are close when max(|dx|, |dy|) < merge_distance x scale. Each
/// candidate is compared, in scan order, with its upper-left, upper, upper-right and left
/// neighbours; of two close candidates the one with the strictly greater weight stays, and on
/// a tie the later one. A lone surviving point is dropped (one point outlines nothing).
/// A plane narrower or shorter than 3 pixels gives an empty cloud. Linear in the pixel count,
/// with memory for two rows of candidates.
template <typename F>
shapes::PointCloud<shapes::Vect2d<F>> point_cloud_from_image_boundary_sobel_variant(
    const bitmap::ImageBundle<F, bitmap::Component>& bundle, const BoundaryPointCloudParams& params,
    BoundaryPointCloudAlgoDetails<F>* details = nullptr);

/// The boundary point cloud of a field and the field's mask at level 0.5 (see level_mask).
template <typename F>
struct FieldBoundary
{
    shapes::PointCloud<shapes::Vect2d<F>> cloud;
    LevelMask<F> mask;
};

/// Makes a field's rows and hands them out band by band: produce(band_sink) splits the rows of
/// the field into the bands of bitmap::row_band_count(height, width) and gives band b of rows
/// [first, end) to band_sink(b, first, end), with one row more on each side (within the field),
/// in increasing order. Bands may run on separate threads.
using FieldRowsProducer =
    std::function<void(const std::function<bitmap::RowSink(std::size_t band, std::uint32_t first, std::uint32_t end)>& band_sink)>;

/// point_cloud_from_image_boundary_sobel_variant and level_mask(.., 0.5) of the width x height
/// field that `produce` makes, with these coordinates and this background level, from its rows
/// as they come: the field itself is never held. The same points and mask as from the stored
/// field.
template <typename F>
FieldBoundary<F> boundary_from_field_rows(std::uint32_t width, std::uint32_t height, const shapes::ImageCoordinates<F, unsigned int>& coordinates,
                                          float background_level, const BoundaryPointCloudParams& params, const FieldRowsProducer& produce,
                                          BoundaryPointCloudAlgoDetails<F>* details = nullptr);

extern template shapes::PointCloud<shapes::Vect2d<double>> point_cloud_from_image_boundary_sobel_variant(
    const bitmap::ImageBundle<double, bitmap::Component>&, const BoundaryPointCloudParams&, BoundaryPointCloudAlgoDetails<double>*);
extern template FieldBoundary<double> boundary_from_field_rows(std::uint32_t, std::uint32_t, const shapes::ImageCoordinates<double, unsigned int>&,
                                                               float, const BoundaryPointCloudParams&, const FieldRowsProducer&,
                                                               BoundaryPointCloudAlgoDetails<double>*);

}  // namespace geom
