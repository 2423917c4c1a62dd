#pragma once
// What a newly opened image is traced with, shared by the application (toolbar, project
// actions) and the command-line tracer, so that both configure a file the same way:
//   - transparent pixels are blended over an opaque background colour;
//   - every pipeline parameter is set explicitly (nothing is left from the previous image);
//   - grayscale sources are always segmented on their grayscale image;
//   - images whose larger side is below a threshold are traced from the 2x upscaled source;
//   - the precision slider (1..100) picks a curve-fitting resolution ratio from a table.

#include "vectorization/vectorization.h"

#include <array>
#include <filesystem>

namespace vectorization {

/// Larger image side (pixels) below which a new image is traced from its 2x upscaled source.
inline constexpr unsigned auto_upscale_threshold = 1024;

/// Size of the precision slider's resolution table.
inline constexpr int resolution_table_size = 100;

/// Entry i (0..99, clamped) of the resolution table: 2^(0.06 (i - 50)) in single precision.
/// Entry 0 is 0.125, entry 50 is 1, entry 99 is 2^2.94.
float resolution_table_entry(int i);

/// The resolution ratio of precision slider position p (1..100, clamped): table entry 100 - p.
/// 50 gives 1, 100 gives 0.125 (finest), 1 gives 2^2.94 (coarsest); one step is a factor 2^0.06.
double resolution_ratio_for_precision(int precision);

/// True when an image of this size is traced from its 2x upscaled source by default: its
/// larger side is below `threshold` pixels.
bool upscale_by_default(unsigned width, unsigned height, unsigned threshold = auto_upscale_threshold);

/// The user's choices for a new image.
struct NewImageParameters
{
    bool upscale = false;                                  ///< trace the 2x upscaled source
    bool grayscale = false;                                ///< forced on for grayscale sources
    std::array<float, 4> segmentation_color{0.f, 0.f, 0.f, 1.f};  ///< RGBA 0..1
    float color_tolerance = 0.5f;                          ///< 0..1
    bool inversion = false;
    double resolution_ratio = 1.0;                         ///< see resolution_ratio_for_precision()
    bool enable_corners = false;
    bool simplify = false;                                 ///< loose merges of neighbouring segments
};

/// Loads a file as a new image: transparent pixels are blended over `background` made opaque
/// (its alpha is ignored). Returns the source bundle, or null on failure (see
/// Vectorization::what()).
/// \pre no stage of `vectorization` is pending
const Vectorization::ColorImageBundle* open_image_file(Vectorization& vectorization, const std::filesystem::path& path,
                                                       std::array<float, 4> background);

/// Sets every pipeline parameter of `vectorization` for the freshly loaded `source`: the
/// upscaled source when asked, the grayscale image when asked or when the source is grayscale,
/// then the segmentation colour, tolerance, inversion, resolution ratio and corner flag.
void configure_new_image(Vectorization& vectorization, const Vectorization::ColorImageBundle& source,
                         const NewImageParameters& parameters);

}  // namespace vectorization
