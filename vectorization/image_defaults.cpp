/*
 * Sets up how a newly opened image is traced. It maps the 1..100 precision slider to a
 * curve-fitting resolution ratio, decides when a small image is traced from its 2x upscaled
 * source, loads files over an opaque background, and copies the user's choices into the
 * Vectorization.
 */
#include "vectorization/image_defaults.h"

#include <algorithm>
#include <cmath>

namespace vectorization {

float resolution_table_entry(int i)
{
    i = std::clamp(i, 0, resolution_table_size - 1);
    return std::exp2(0.06f * static_cast<float>(i - 50));
}

double resolution_ratio_for_precision(int precision)
{
    // The slider runs the opposite way to the table. Precision 50 reads entry 50, which is 2^0 =
    // 1. Precision 100 reads entry 0, which is 2^-3 = 0.125. Precision 1 reads entry 99, which is
    // 2^2.94.
    return static_cast<double>(resolution_table_entry(resolution_table_size - std::clamp(precision, 1, 100)));
}

bool upscale_by_default(unsigned width, unsigned height, unsigned threshold)
{
    return std::max(width, height) < threshold;
}

const Vectorization::ColorImageBundle* open_image_file(Vectorization& vectorization, const std::filesystem::path& path,
                                                       std::array<float, 4> background)
{
    // The background is taken by value, so forcing its alpha to 1 here leaves the caller's array
    // unchanged.
    background[3] = 1.f;
    return vectorization.load_file(path, background);
}

void configure_new_image(Vectorization& v, const Vectorization::ColorImageBundle& source, const NewImageParameters& p)
{
    v.set_source(p.upscale ? Vectorization::SourceSelection::Upscaled2x : Vectorization::SourceSelection::Original);
    v.set_grayscale_image(source.source_info.is_grayscale || p.grayscale);
    v.set_segmentation_color(p.segmentation_color);
    v.set_color_tolerance(p.color_tolerance);
    v.set_segmentation_selection_inversion(p.inversion);
    v.set_curve_fitting_resolution_ratio(p.resolution_ratio);
    v.set_curve_fitting_enable_corners(p.enable_corners);
    v.set_curve_fitting_simplify(p.simplify);
}

}  // namespace vectorization
