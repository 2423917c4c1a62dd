#pragma once
// ImageBundle: an image with its mapping to world coordinates and the record of its file.
//
// Bundles travel through the vectorization pipeline; derived bundles (grayscale, colour
// distance, upscaled, preprocessed) are made with bundle_map() and keep the source record.

#include "bitmap/component.h"
#include "bitmap/io/file_format.h"
#include "bitmap/image.h"
#include "bitmap/image_coordinates.h"

#include <functional>
#include <string>
#include <type_traits>

namespace bitmap {

/// What is known about the file an image came from.
struct SourceImageInfo
{
    std::string filename = "noname";             ///< file name without folders
    std::string path;                            ///< the path as given to the loader
    io::Format format = io::Format::Unknown;
    bool grayscale_type = false;                 ///< the file declares a grayscale pixel type
    bool is_grayscale = false;                   ///< grayscale_type, or every pixel has r = g = b
};

/// True for the image types whose bundles are always opaque (float planes).
template <typename T>
inline constexpr bool is_opaque_image_type_v = std::is_same_v<T, Component> || std::is_same_v<T, RGBComponents>;

/// An image (Image<ColorPixel>, Component or RGBComponents) with its coordinates. The bundle
/// owns its image; it is move-only like the image.
template <typename F, typename T>
struct ImageBundle
{
    using image_type = T;
    using coordinates_type = shapes::ImageCoordinates<F, unsigned int>;

    ImageBundle() = default;
    /// Takes the image, copies the coordinates and, when info is not null, the source record.
    /// `opaque` is set for float planes and cleared for colour images.
    ImageBundle(T&& image_, const coordinates_type& coordinates_, const SourceImageInfo* info)
        : image(std::move(image_))
        , coordinates(coordinates_)
        , opaque(is_opaque_image_type_v<T>)
    {
        if (info) { source_info = *info; }
    }

    T image;
    coordinates_type coordinates;
    bool opaque = is_opaque_image_type_v<T>;  ///< the image has no transparent pixel to blend
    SourceImageInfo source_info;
};

/// A new bundle whose image is image_fn(bundle.image) and whose coordinates are
/// coord_fn(bundle.coordinates); the source record is copied; `opaque` follows the output type.
/// Throws std::bad_function_call when either function is empty.
template <typename F, typename Out, typename In>
ImageBundle<F, Out> bundle_map(
    const ImageBundle<F, In>& bundle,
    const std::function<Out(const In&)>& image_fn,
    const std::function<shapes::ImageCoordinates<F, unsigned int>(const shapes::ImageCoordinates<F, unsigned int>&)>& coord_fn)
{
    if (!image_fn || !coord_fn) { throw std::bad_function_call(); }
    ImageBundle<F, Out> result;
    result.image = image_fn(bundle.image);
    result.coordinates = coord_fn(bundle.coordinates);
    result.opaque = is_opaque_image_type_v<Out>;
    result.source_info = bundle.source_info;
    return result;
}

}  // namespace bitmap
