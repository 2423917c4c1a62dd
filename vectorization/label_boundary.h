#pragma once
// The boundaries of a label image as one point cloud, and the labels of the planar map's faces.
//
// Each label c has the indicator field "the pixel is of label c", smoothed with the 5x5 blur of
// the single-colour segmentation (kernel (1, 2, 3, 2, 1) / 9 on each axis): f_c. The smoothed
// label of a point is the label whose field is the largest there, so that with two labels the
// boundary is the level 0.5 of either field, exactly as in the single-colour mode. Near the
// boundary between the labels a (the pixel's own smoothed label) and b (the runner-up), a pixel
// is moved onto the level 0 of phi = (f_a - f_b) / 2 by one Newton step along its Sobel
// gradient; the candidates are thinned as in the single-colour sampler. Every boundary, between
// two colours or a colour and the transparent area, is sampled once.
//
// The image frame: beyond the image the labels of its border pixels continue for `frame_pad`
// pixels, then the transparent label closes everything. The regions at the frame thus reach a
// few pixels past it, with their rounded corners out there, and cover the image exactly up to
// its edge once the drawing is clipped to the image (the SVG viewport does it).

#include "geometry/geom/planar_map.h"
#include "vectorization/palette.h"
#include "vectorization/point_cloud.h"

namespace vectorization {

/// Source pixels by which a boundary between a colour and the transparent area is moved
/// outwards, into the transparent side. A boundary between two colours is where one colour's area
/// ends and the other's begins, so its level is exact; against transparency nothing is drawn on
/// the other side, and a curve that dips inside the level by a fraction of a pixel (the fit's
/// tolerance where a straight edge turns into a round corner) lets the background show through
/// an opaque pixel. Half a source pixel keeps every opaque pixel covered (measured on an icon on
/// transparency, 256 px, upscaled: a quarter of a pixel left 0.07 % of them below 99 % alpha,
/// half a pixel none) for a small cost in colour error (0.57 to 0.67 dE76 on average).
inline constexpr double transparent_outset = 0.5;

/// Pixels by which the border labels continue beyond the image, then the transparent margin.
inline constexpr std::uint32_t frame_pad = 3;
inline constexpr std::uint32_t frame_margin = 4;

struct LabelBoundary
{
    /// The smoothed labels over the image with its frame (frame_pad + frame_margin pixels on
    /// each side; the origin moved accordingly, so world positions are unchanged).
    LabelImage smoothed;
    shapes::PointCloud<shapes::Vect2d<double>> cloud;  ///< world units, scan order
};

/// The smoothed labels and the boundary samples of `labels` (see above). `params.level` is not
/// used (the boundary is where two labels' fields are equal).
LabelBoundary label_boundary(const LabelImage& labels, const geom::BoundaryPointCloudParams& params,
                             stdutils::StageProgress* progress = nullptr);

/// The label of every face: the smoothed label under its circumcentre (pixel centres at integer
/// positions, rounded half away from zero), or transparent_label for a degenerate face or a
/// circumcentre beyond the smoothed image.
void label_faces(const geom::PlanarMap::Mesh& mesh, const LabelImage& smoothed, std::vector<Label>& labels);

}  // namespace vectorization
