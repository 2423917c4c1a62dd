#pragma once
// Source preparation and colour segmentation: the float fields the boundary sampler reads.
//
//   colour image --split--> RGB planes --average--> brightness plane
//        RGB planes --2x interpolation--> upscaled RGB planes (optional)
//        RGB planes or brightness --distance to the segmentation colour--> distance plane
//        distance plane --threshold at the tolerance, margin, blur--> segmented field
//        colour image --planes, 2x interpolation (optional), brightness (optional), distance,
//            a few rows at a time--> the same distance plane, or straight the segmented field,
//            without the planes in between; the brightness plane the same way
//
// Every plane holds floats in 0..1; in the distance plane 0 is exactly the segmentation colour.
// In the segmented field the level 0.5 separates the selected colour (below) from the rest
// (above). Each function returns a new bundle and copies the source record; the coordinates
// are copied unless stated.

#include "bitmap/image_bundle.h"
#include "vectorization/point_cloud.h"

#include <array>

namespace bitmap {

/// The colour image split into red, green and blue planes (alpha ignored).
template <typename F>
ImageBundle<F, RGBComponents> bundle_to_rgb_components(const ImageBundle<F, Image<ColorPixel>>& bundle);

/// The brightness (r + g + b) / 3; its background level is the mean of its border pixels.
template <typename F>
ImageBundle<F, Component> extract_brightness_component(const ImageBundle<F, RGBComponents>& bundle);

/// The brightness plane of a colour image computed straight from its pixels, without the RGB
/// planes: the values of extract_brightness_component of its bundle_to_rgb_components,
/// background level included.
template <typename F>
ImageBundle<F, Component> brightness_from_color_image(const ImageBundle<F, Image<ColorPixel>>& image);

/// The planes interpolated 2x. Coordinates: size = 2 x the size (each truncated to an unsigned
/// integer first), origin = 2 x the origin rounded half away from zero, scale halved, so that
/// every world position keeps its place on the image.
template <typename F>
ImageBundle<F, RGBComponents> upscale_2x(const ImageBundle<F, RGBComponents>& bundle);

/// The coordinates of upscale_2x.
template <typename F>
shapes::ImageCoordinates<F, unsigned int> upscale_2x_coordinates(const shapes::ImageCoordinates<F, unsigned int>& c);

/// The distance plane of a colour image computed straight from its pixels, with no
/// intermediate plane: the values of extract_color_distance of its RGB planes or, with
/// `grayscale`, of extract_component_distance of their brightness at the colour's level
/// (r + g + b) / 3; with `upscale`, of the same from the planes' upscale_2x (and its
/// coordinates). Background level 1.
template <typename F>
ImageBundle<F, Component> distance_from_color_image(const ImageBundle<F, Image<ColorPixel>>& image, const std::array<float, 4>& color,
                                                    bool grayscale, bool upscale);

/// sqrt(((r - cr)^2 + (g - cg)^2 + (b - cb)^2) / 3) per pixel (the colour's alpha is not used);
/// background level 1, so that outside the image counts as far from the colour.
template <typename F>
ImageBundle<F, Component> extract_color_distance(const ImageBundle<F, RGBComponents>& bundle, const std::array<float, 4>& color);

/// |v - level| per pixel; background level 1.
template <typename F>
ImageBundle<F, Component> extract_component_distance(const ImageBundle<F, Component>& bundle, float level);

extern template ImageBundle<double, RGBComponents> bundle_to_rgb_components(const ImageBundle<double, Image<ColorPixel>>&);
extern template ImageBundle<double, Component> extract_brightness_component(const ImageBundle<double, RGBComponents>&);
extern template ImageBundle<double, Component> brightness_from_color_image(const ImageBundle<double, Image<ColorPixel>>&);
extern template ImageBundle<double, RGBComponents> upscale_2x(const ImageBundle<double, RGBComponents>&);
extern template ImageBundle<double, Component> extract_color_distance(const ImageBundle<double, RGBComponents>&, const std::array<float, 4>&);
extern template ImageBundle<double, Component> extract_component_distance(const ImageBundle<double, Component>&, float);
extern template shapes::ImageCoordinates<double, unsigned int> upscale_2x_coordinates(const shapes::ImageCoordinates<double, unsigned int>&);
extern template ImageBundle<double, Component> distance_from_color_image(const ImageBundle<double, Image<ColorPixel>>&,
                                                                         const std::array<float, 4>&, bool, bool);

}  // namespace bitmap

namespace geom {

/// How the distance plane is segmented.
struct SobelPreprocessingParams
{
    /// 0: v + 0.5 - threshold (the tolerance moved to the level 0.5); 1: a linear ramp from
    /// (1 - ramp) threshold to (1 + ramp) threshold; any other value leaves the plane as is.
    int mode = 0;
    bool invert = false;     ///< the image frame counts as the colour instead of the rest
    float threshold = 0.5f;  ///< the colour tolerance, distance units (0..1)
    float ramp = 0.2f;       ///< half width of the mode 1 ramp, relative to the threshold
};

/// The segmented and smoothed field of a distance plane:
///   1. a 4-pixel frame of value 1 (0 when inverted) around the plane: regions touching the
///      image border are closed by the frame (the frame counts as not the colour, or as the
///      colour when inverted);
///   2. every pixel thresholded in place (mode above), clamped to 0..1;
///   3. smoothed with the 5-tap linear blur (1, 2, 3, 2, 1) / 9.
/// The result is (width + 8) x (height + 8) with the origin moved by 4 pixels, so world
/// positions are unchanged. Inversion acts only through the frame.
template <typename F>
bitmap::ImageBundle<F, bitmap::Component> sobel_preprocessing(const bitmap::ImageBundle<F, bitmap::Component>& distance,
                                                              const SobelPreprocessingParams& params);

/// sobel_preprocessing(distance_from_color_image(image, color, grayscale, upscale), params),
/// made a few rows at a time: neither the distance plane nor any plane of the colour image is
/// held, only the result.
template <typename F>
bitmap::ImageBundle<F, bitmap::Component> segmentation_from_color_image(const bitmap::ImageBundle<F, bitmap::Image<bitmap::ColorPixel>>& image,
                                                                        const std::array<float, 4>& color, bool grayscale, bool upscale,
                                                                        const SobelPreprocessingParams& params);

/// point_cloud_from_image_boundary_sobel_variant and level_mask(.., 0.5) of
/// segmentation_from_color_image(image, color, grayscale, upscale, params), from the field's
/// rows as they are made: the field is never held, only two rows of candidates and the mask.
template <typename F>
FieldBoundary<F> boundary_from_color_image(const bitmap::ImageBundle<F, bitmap::Image<bitmap::ColorPixel>>& image, const std::array<float, 4>& color,
                                           bool grayscale, bool upscale, const SobelPreprocessingParams& params,
                                           const BoundaryPointCloudParams& cloud_params);
/// The same for sobel_preprocessing(distance, params).
template <typename F>
FieldBoundary<F> boundary_from_distance(const bitmap::ImageBundle<F, bitmap::Component>& distance, const SobelPreprocessingParams& params,
                                        const BoundaryPointCloudParams& cloud_params);

extern template bitmap::ImageBundle<double, bitmap::Component> sobel_preprocessing(const bitmap::ImageBundle<double, bitmap::Component>&,
                                                                                   const SobelPreprocessingParams&);
extern template bitmap::ImageBundle<double, bitmap::Component> segmentation_from_color_image(
    const bitmap::ImageBundle<double, bitmap::Image<bitmap::ColorPixel>>&, const std::array<float, 4>&, bool, bool, const SobelPreprocessingParams&);
extern template FieldBoundary<double> boundary_from_color_image(const bitmap::ImageBundle<double, bitmap::Image<bitmap::ColorPixel>>&,
                                                                const std::array<float, 4>&, bool, bool, const SobelPreprocessingParams&,
                                                                const BoundaryPointCloudParams&);
extern template FieldBoundary<double> boundary_from_distance(const bitmap::ImageBundle<double, bitmap::Component>&, const SobelPreprocessingParams&,
                                                             const BoundaryPointCloudParams&);

}  // namespace geom
