/*
 * Tests bundle_map and the planes constructor of ImageBundle. bundle_map calls an image function
 * and a coordinates function on a source bundle and copies its source_info. It sets opaque from
 * the output type rather than copying it: RGBComponents output gives true, Image<ColorPixel>
 * output gives false. An empty std::function in either argument throws std::bad_function_call. The
 * constructor takes an image, coordinates and an optional SourceImageInfo pointer, and falls back
 * to a default record when that pointer is null.
 */
#include "bitmap/image_bundle.h"

#include <gtest/gtest.h>

#include <functional>

namespace bitmap {
namespace {

using Coords = shapes::ImageCoordinates<double, unsigned int>;

TEST(ImageBundle, MapCopiesTheSourceAndSetsOpaqueByOutputType)
{
    ImageBundle<double, Image<ColorPixel>> color;
    color.image = Image<ColorPixel>(4, 2, ColorPixel{10, 20, 30, 40});
    color.coordinates.size = {4., 2.};
    // Set to false so that a true opaque flag on the mapped bundle can only come from the output
    // type.
    color.opaque = false;
    color.source_info.filename = "a.png";
    color.source_info.format = io::Format::PNG;

    const std::function<RGBComponents(const Image<ColorPixel>&)> to_planes = [](const Image<ColorPixel>& img) {
        return RGBComponents(img.width(), img.height());
    };
    // Doubles the size and halves the scale so the test can see the function was applied: 4x2
    // becomes 8x4, and the expected 0.5 implies a default scale of 1.
    const std::function<Coords(const Coords&)> doubled = [](const Coords& c) {
        Coords out = c;
        out.size = {c.size.x * 2, c.size.y * 2};
        out.scale = c.scale / 2;
        return out;
    };
    const ImageBundle<double, RGBComponents> planes = bundle_map<double, RGBComponents, Image<ColorPixel>>(color, to_planes, doubled);
    EXPECT_TRUE(planes.opaque);
    // The width of 4 comes from to_planes, which sizes the planes from the source image.
    EXPECT_EQ(planes.image.width(), 4u);
    EXPECT_EQ(planes.coordinates.size.x, 8.);
    EXPECT_EQ(planes.coordinates.scale, 0.5);
    EXPECT_EQ(planes.source_info.filename, "a.png");
    EXPECT_EQ(planes.source_info.format, io::Format::PNG);

    const std::function<Image<ColorPixel>(const RGBComponents&)> back = [](const RGBComponents& rgb) {
        return Image<ColorPixel>(rgb.width(), rgb.height());
    };
    const std::function<Coords(const Coords&)> same = [](const Coords& c) { return c; };
    const auto again = bundle_map<double, Image<ColorPixel>, RGBComponents>(planes, back, same);
    // The input had opaque true, yet mapping back to colour pixels gives false: the flag follows
    // the output type.
    EXPECT_FALSE(again.opaque);
    EXPECT_EQ(again.source_info.filename, "a.png");
}

TEST(ImageBundle, MapWithAnEmptyFunctionThrows)
{
    ImageBundle<double, Component> gray;
    // none and no_coords are default-constructed and so empty. Each case shows that bundle_map
    // calls that argument even for an empty gray bundle.
    const std::function<Component(const Component&)> none;
    const std::function<Coords(const Coords&)> same = [](const Coords& c) { return c; };
    const std::function<Component(const Component&)> copy = [](const Component& c) { return c.copy(); };
    const std::function<Coords(const Coords&)> no_coords;
    EXPECT_THROW((bundle_map<double, Component, Component>(gray, none, same)), std::bad_function_call);
    EXPECT_THROW((bundle_map<double, Component, Component>(gray, copy, no_coords)), std::bad_function_call);
}

TEST(ImageBundle, PlanesConstructorTakesTheImageAndTheInfo)
{
    Coords coords;
    coords.origin = {1., 2.};
    SourceImageInfo info;
    info.filename = "x.bmp";
    const ImageBundle<double, RGBComponents> with_info(RGBComponents(3, 3), coords, &info);
    EXPECT_TRUE(with_info.opaque);
    EXPECT_EQ(with_info.source_info.filename, "x.bmp");
    EXPECT_EQ(with_info.coordinates.origin.y, 2.);
    // A null info pointer gives the default record: filename "noname" and format Unknown.
    const ImageBundle<double, RGBComponents> without(RGBComponents(3, 3), coords, nullptr);
    EXPECT_EQ(without.source_info.filename, "noname");
    EXPECT_EQ(without.source_info.format, io::Format::Unknown);
}

}  // namespace
}  // namespace bitmap
