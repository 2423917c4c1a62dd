#pragma once
// Packing of several images into one (a texture atlas): rows of images, each in a cell with a
// margin on every side, filled with a given pixel elsewhere.

#include "bitmap/image.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace bitmap::atlas {

/// Position and size of one image in the packed image, in pixels.
struct Coordinates
{
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    friend constexpr bool operator==(const Coordinates&, const Coordinates&) noexcept = default;
};

struct Size
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

/// The packed image's size and one entry per image, in input order. An empty list gives 0 x 0.
struct PackingMap
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<Coordinates> coordinates;
};

/// Images left to right, at most `max_per_row` per row (0 or less: one row). Each image's cell is
/// its size plus `margin` on every side; a row is as tall as its tallest cell, the packed image
/// as wide as its widest row.
PackingMap pack_multiple_rows(const std::vector<Size>& sizes, int max_per_row, std::uint32_t margin);
/// All images on one row.
PackingMap pack_horizontally(const std::vector<Size>& sizes, std::uint32_t margin);

template <typename Pixel>
struct PackedImages
{
    Image<Pixel> image;
    PackingMap map;
};

namespace details {

/// The map `map_function` computes for the images' sizes, and the image of that size filled
/// with `fill` with every input image copied at its position.
template <typename Pixel>
PackedImages<Pixel> generic_image_packing(const std::function<PackingMap(const std::vector<Size>&)>& map_function,
                                          const std::vector<Image<Pixel>>& images, Pixel fill)
{
    std::vector<Size> sizes;
    sizes.reserve(images.size());
    for (const auto& img : images) { sizes.push_back(Size{img.width(), img.height()}); }
    PackedImages<Pixel> result;
    result.map = map_function(sizes);
    result.image = Image<Pixel>(result.map.width, result.map.height, fill);
    for (std::size_t i = 0; i < images.size(); ++i)
    {
        const Coordinates& c = result.map.coordinates[i];
        for (std::uint32_t y = 0; y < c.height; ++y)
        {
            const Pixel* src = images[i].row(y);
            Pixel* dst = result.image.row(c.y + y) + c.x;
            for (std::uint32_t x = 0; x < c.width; ++x) { dst[x] = src[x]; }
        }
    }
    return result;
}

}  // namespace details

template <typename Pixel>
PackedImages<Pixel> pack_multiple_rows(const std::vector<Image<Pixel>>& images, int max_per_row, std::uint32_t margin,
                                       Pixel fill)
{
    return details::generic_image_packing<Pixel>(
        [&](const std::vector<Size>& sizes) { return pack_multiple_rows(sizes, max_per_row, margin); }, images, fill);
}

template <typename Pixel>
PackedImages<Pixel> pack_horizontally(const std::vector<Image<Pixel>>& images, std::uint32_t margin, Pixel fill)
{
    return pack_multiple_rows(images, 0, margin, fill);
}

}  // namespace bitmap::atlas
