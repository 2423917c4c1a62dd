/*
 * Checks that the fused, row-band source-preparation functions give exactly the same results as
 * chaining the plane-by-plane steps. These cover colour distance, brightness, the Sobel
 * preprocessing field, and the boundary cloud and mask. The reference pipeline starts from a
 * synthetic colour image, converts it to RGB planes, optionally upscales it, then extracts
 * distance or brightness, and the results are compared with exact equality. Separate tests fix the
 * coordinate bookkeeping of upscaling and of the 4-pixel margin, the threshold formulas, and how
 * inversion changes only the frame value.
 */
#include "vectorization/source_preparation.h"

#include "bitmap/filters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using ComponentBundle = bitmap::ImageBundle<double, bitmap::Component>;
using RGBBundle = bitmap::ImageBundle<double, bitmap::RGBComponents>;

// Builds a uniform RGB bundle whose filename is set, so tests can check that it is carried into
// derived bundles. The origin and scale keep their defaults.
RGBBundle rgb(std::uint32_t w, std::uint32_t h, std::array<float, 3> value)
{
    bitmap::RGBComponents planes(w, h);
    for (auto* c : {&planes.red, &planes.green, &planes.blue}) {
        // Chooses the channel of `value` by which plane pointer is being filled.
        const float v = value[c == &planes.red ? 0 : (c == &planes.green ? 1 : 2)];
        for (std::uint32_t y = 0; y < h; y++) {
            for (std::uint32_t x = 0; x < w; x++) { c->pixel(x, y) = v; }
        }
    }
    RGBBundle b(std::move(planes), {}, nullptr);
    b.coordinates.size = {double(w), double(h)};
    b.source_info.filename = "src.png";
    return b;
}

/// A w x h colour image of varied colours; with `gray`, every pixel has r = g = b.
bitmap::ImageBundle<double, bitmap::Image<bitmap::ColorPixel>> colour_pattern(std::uint32_t w, std::uint32_t h, bool gray)
{
    bitmap::Image<bitmap::ColorPixel> img(w, h);
    for (std::uint32_t y = 0; y < h; y++) {
        for (std::uint32_t x = 0; x < w; x++) {
            // Red follows a sine over x and y². Its range of 0 to 255 is reached because 127.5 ±
            // 127.5 is truncated by the cast.
            const auto r = static_cast<std::uint8_t>(127.5f + 127.5f * std::sin(0.37f * x + 0.11f * y * y));
            // Green takes multiples of 15 from 0 to 240.
            const auto g = static_cast<std::uint8_t>((x * 7 + y * 13) % 17 * 15);
            // Blue is 255 on every fifth anti-diagonal and 0 elsewhere.
            const auto b = static_cast<std::uint8_t>((x + y) % 5 == 0 ? 255 : 0);
            // In gray mode the red value is copied into all three channels.
            img(x, y) = gray ? bitmap::ColorPixel{r, r, r, 255} : bitmap::ColorPixel{r, g, b, 255};
        }
    }
    bitmap::ImageBundle<double, bitmap::Image<bitmap::ColorPixel>> bundle(std::move(img), {}, nullptr);
    bundle.coordinates.size = {double(w), double(h)};
    // A non-zero origin makes any function that drops or changes the coordinates fail the origin
    // checks.
    bundle.coordinates.origin = {0.5, 1.0};
    // Later tests expect the fused outputs to be opaque, which this flag feeds.
    bundle.opaque = true;
    bundle.source_info.filename = "pattern.png";
    return bundle;
}

/// The distance planes of the colour image's RGB planes, as computed one plane after another.
ComponentBundle planewise_distance(const bitmap::ImageBundle<double, bitmap::Image<bitmap::ColorPixel>>& image,
                                   const std::array<float, 4>& colour, bool grayscale, bool upscale)
{
    // This is the reference path: first the RGB planes, then the optional 2x upscale, then the
    // distance.
    RGBBundle rgb_planes = bitmap::bundle_to_rgb_components(image);
    if (upscale) { rgb_planes = bitmap::upscale_2x(rgb_planes); }
    // In grayscale the level is the mean of the colour's three channels, for example (0.8 + 0.1 +
    // 0.3) / 3 = 0.4. Otherwise all four components go to the colour distance.
    return grayscale ? bitmap::extract_component_distance(bitmap::extract_brightness_component(rgb_planes), (colour[0] + colour[1] + colour[2]) / 3.f)
                     : bitmap::extract_color_distance(rgb_planes, colour);
}

TEST(SourcePreparation, DistanceFromTheColourImageEqualsThePlaneByPlaneOne)
{
    struct Case { std::uint32_t w, h; bool gray; };
    // Sizes down to one pixel, and one large enough to be computed in several row bands.
    for (const Case c : {Case{1, 1, false}, Case{2, 3, true}, Case{5, 4, false}, Case{37, 23, false}, Case{37, 23, true},
                         Case{700, 400, false}, Case{700, 400, true}}) {
        const auto image = colour_pattern(c.w, c.h, c.gray);
        const std::array<float, 4> colour{0.8f, 0.1f, 0.3f, 1.f};
        // Every image is tried with each combination of grayscale and upscale.
        for (const bool grayscale : {false, true}) {
            for (const bool upscale : {false, true}) {
                SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << (c.gray ? " gray image" : " colour image")
                                                << (grayscale ? ", grayscale" : "") << (upscale ? ", upscaled" : ""));
                const auto expected = planewise_distance(image, colour, grayscale, upscale);
                const auto d = bitmap::distance_from_color_image(image, colour, grayscale, upscale);
                // The comparison is exact rather than approximate, because the fused path must
                // reproduce the reference values bit for bit.
                EXPECT_TRUE(d.image == expected.image);
                // A distance plane's background level is always 1, meaning "not the colour".
                EXPECT_EQ(d.image.get_background_level(), 1.f);
                EXPECT_EQ(d.coordinates.origin.x, expected.coordinates.origin.x);
                EXPECT_EQ(d.coordinates.origin.y, expected.coordinates.origin.y);
                EXPECT_EQ(d.coordinates.scale, expected.coordinates.scale);
                EXPECT_EQ(d.coordinates.size.x, expected.coordinates.size.x);
                EXPECT_EQ(d.source_info.filename, "pattern.png");
            }
        }
    }
}

TEST(SourcePreparation, BrightnessFromTheColourImageEqualsThePlaneByPlaneOne)
{
    struct Case { std::uint32_t w, h; bool gray; };
    for (const Case c : {Case{1, 1, false}, Case{2, 3, true}, Case{37, 23, false}, Case{700, 400, false}, Case{700, 400, true}}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << (c.gray ? " gray image" : " colour image"));
        const auto image = colour_pattern(c.w, c.h, c.gray);
        const auto expected = bitmap::extract_brightness_component(bitmap::bundle_to_rgb_components(image));
        const auto b = bitmap::brightness_from_color_image(image);
        EXPECT_TRUE(b.image == expected.image);
        // The background level is compared with the reference rather than with a constant, because
        // brightness uses the border average.
        EXPECT_EQ(b.image.get_background_level(), expected.image.get_background_level());
        EXPECT_EQ(b.coordinates.origin.x, expected.coordinates.origin.x);
        EXPECT_EQ(b.coordinates.size.y, expected.coordinates.size.y);
        EXPECT_TRUE(b.opaque);
        EXPECT_EQ(b.source_info.filename, "pattern.png");
    }
}

TEST(SobelPreprocessing, FromTheColourImageEqualsTheFieldOfTheDistancePlane)
{
    struct Case { std::uint32_t w, h; bool gray; int mode; bool invert; };
    // Mode 1, the ramp threshold, appears in one case. The rest use mode 0.
    for (const Case c : {Case{1, 1, false, 0, false}, Case{2, 3, true, 0, true}, Case{37, 23, false, 1, false}, Case{37, 23, true, 0, false},
                         Case{700, 400, false, 0, true}, Case{700, 400, true, 0, false}}) {
        const auto image = colour_pattern(c.w, c.h, c.gray);
        const std::array<float, 4> colour{0.2f, 0.6f, 0.3f, 1.f};
        geom::SobelPreprocessingParams params;
        params.mode = c.mode;
        params.invert = c.invert;
        params.threshold = 0.35f;
        for (const bool grayscale : {false, true}) {
            for (const bool upscale : {false, true}) {
                SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << (c.gray ? " gray image" : " colour image") << ", mode " << c.mode
                                                << (c.invert ? ", inverted" : "") << (grayscale ? ", grayscale" : "") << (upscale ? ", upscaled" : ""));
                // The reference field is the preprocessing applied to the plane-by-plane distance.
                const auto expected = geom::sobel_preprocessing(planewise_distance(image, colour, grayscale, upscale), params);
                const auto field = geom::segmentation_from_color_image(image, colour, grayscale, upscale, params);
                // Both the pixel values and the margin-shifted coordinates must match.
                EXPECT_TRUE(field.image == expected.image);
                EXPECT_EQ(field.image.get_background_level(), expected.image.get_background_level());
                EXPECT_EQ(field.coordinates.origin.x, expected.coordinates.origin.x);
                EXPECT_EQ(field.coordinates.origin.y, expected.coordinates.origin.y);
                EXPECT_EQ(field.coordinates.scale, expected.coordinates.scale);
                EXPECT_EQ(field.coordinates.size.y, expected.coordinates.size.y);
                EXPECT_TRUE(field.opaque);
                EXPECT_EQ(field.source_info.filename, "pattern.png");
            }
        }
    }
}

TEST(FieldBoundary, FromTheRowsAsMadeEqualsTheCloudAndMaskOfTheStoredField)
{
    struct Case { std::uint32_t w, h; bool gray; bool invert; };
    // Down to fields without interior pixels, and one large enough for several row bands.
    for (const Case c : {Case{1, 1, false, false}, Case{2, 3, true, true}, Case{37, 23, false, false}, Case{37, 23, true, true},
                         Case{700, 400, false, false}, Case{700, 400, true, true}}) {
        const auto image = colour_pattern(c.w, c.h, c.gray);
        const std::array<float, 4> colour{0.2f, 0.6f, 0.3f, 1.f};
        geom::SobelPreprocessingParams params;
        params.invert = c.invert;
        params.threshold = 0.35f;
        for (const bool upscale : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << (c.gray ? " gray image" : " colour image") << (c.invert ? ", inverted" : "")
                                            << (upscale ? ", upscaled" : ""));
            // Only colour distance is used here. Upscaling is still varied.
            const auto field = geom::segmentation_from_color_image(image, colour, false, upscale, params);
            // The expected cloud and mask come from the fully stored field, with default cloud
            // parameters and level 0.5.
            const auto expected_cloud = geom::point_cloud_from_image_boundary_sobel_variant(field, {});
            const auto expected_mask = geom::level_mask(field, 0.5f);
            const auto distance = bitmap::distance_from_color_image(image, colour, false, upscale);
            // Both entry points must agree with the stored-field results: one starts from the
            // colour image and the other from a distance plane computed beforehand.
            for (const auto& boundary : {geom::boundary_from_color_image(image, colour, false, upscale, params, {}),
                                         geom::boundary_from_distance(distance, params, {})}) {
                EXPECT_TRUE(boundary.cloud.points == expected_cloud.points);
                EXPECT_EQ(boundary.mask.bits, expected_mask.bits);
                EXPECT_EQ(boundary.mask.width, expected_mask.width);
                EXPECT_EQ(boundary.mask.height, expected_mask.height);
                EXPECT_EQ(boundary.mask.background, expected_mask.background);
                // The mask takes the field's coordinates, which include the margin shift.
                EXPECT_EQ(boundary.mask.coordinates.origin.x, field.coordinates.origin.x);
                EXPECT_EQ(boundary.mask.coordinates.scale, field.coordinates.scale);
            }
            // For the large images the cloud must hold many points, so the equality checks are not
            // met trivially by empty clouds.
            if (c.w > 100) { EXPECT_GT(expected_cloud.points.size(), 1000u); }
        }
    }
}

TEST(SourcePreparation, UpscaledCoordinatesKeepWorldPositions)
{
    RGBBundle b = rgb(3, 2, {0.2f, 0.4f, 0.6f});
    b.coordinates.origin = {1.0, 0.75};
    b.coordinates.scale = 1.0;
    // Upscaling doubles the size and the origin and halves the scale, so world positions stay put.
    // Pixel 0 maps to (0 - 1) * 1 = -1 before and (0 - 2) * 0.5 = -1 after.
    const RGBBundle up = bitmap::upscale_2x(b);
    EXPECT_EQ(up.image.width(), 6u);
    EXPECT_EQ(up.image.height(), 4u);
    EXPECT_EQ(up.coordinates.size.x, 6.0);
    EXPECT_EQ(up.coordinates.size.y, 4.0);
    EXPECT_EQ(up.coordinates.origin.x, 2.0);
    EXPECT_EQ(up.coordinates.origin.y, 2.0);  // 1.5 rounds half away from zero
    EXPECT_EQ(up.coordinates.scale, 0.5);
    EXPECT_EQ(up.source_info.filename, "src.png");
    // The plane is uniform, so an interpolated pixel keeps the value 0.4.
    EXPECT_NEAR(up.image.green.pixel(3, 1), 0.4f, 1e-5f);
}

TEST(SourcePreparation, DistancesAndBrightness)
{
    const RGBBundle b = rgb(4, 3, {1.f, 0.f, 0.f});
    const auto dist = bitmap::extract_color_distance(b, {0.f, 0.f, 0.f, 1.f});
    // Pure red against black gives sqrt((1² + 0 + 0) / 3), the root mean square of the channel
    // differences.
    EXPECT_NEAR(dist.image.pixel(2, 1), std::sqrt(1.f / 3.f), 1e-6f);
    EXPECT_EQ(dist.image.get_background_level(), 1.f);

    const auto gray = bitmap::extract_brightness_component(b);
    // Brightness is the channel mean, (1 + 0 + 0) / 3.
    EXPECT_NEAR(gray.image.pixel(0, 0), 1.f / 3.f, 1e-6f);
    EXPECT_NEAR(gray.image.get_background_level(), 1.f / 3.f, 1e-6f);  // border average

    // Grayscale segmentation colour (0.3, 0.6, 0.9) is the level 0.6.
    const auto gdist = bitmap::extract_component_distance(gray, (0.3f + 0.6f + 0.9f) / 3.f);
    // The component distance here is the level minus the brightness, 0.6 - 1/3 ≈ 0.267.
    EXPECT_NEAR(gdist.image.pixel(1, 1), 0.6f - 1.f / 3.f, 1e-6f);
    EXPECT_EQ(gdist.image.get_background_level(), 1.f);
}

TEST(SobelPreprocessing, MarginCoordinatesAndThreshold)
{
    // A 100x50 source: 108x58 with the origin moved by (4, 4); an interior constant area far from
    // the frame keeps its thresholded value through the blur.
    ComponentBundle d(bitmap::Component(100, 50, 0.2f), {}, nullptr);
    d.coordinates.size = {100, 50};
    d.coordinates.origin = {1, 2};
    d.coordinates.scale = 0.5;
    struct Case { float tolerance; float expected; };
    // In mode 0 a value becomes v + 0.5 - threshold, clamped to 0..1. From 0.2 this gives 0.2, 0.5
    // and 0 for the three tolerances.
    for (const Case c : {Case{0.5f, 0.2f}, Case{0.2f, 0.5f}, Case{0.7f, 0.0f}}) {
        geom::SobelPreprocessingParams params;
        params.threshold = c.tolerance;
        const auto out = geom::sobel_preprocessing(d, params);
        EXPECT_EQ(out.image.width(), 108u);
        EXPECT_EQ(out.image.height(), 58u);
        EXPECT_EQ(out.coordinates.size.x, 108.0);
        // The 4-pixel margin moves the origin from (1, 2) to (5, 6) and leaves the scale
        // unchanged.
        EXPECT_EQ(out.coordinates.origin.x, 5.0);
        EXPECT_EQ(out.coordinates.origin.y, 6.0);
        EXPECT_EQ(out.coordinates.scale, 0.5);
        EXPECT_TRUE(out.opaque);
        // (50, 30) lies deep inside the constant area, so the blur does not change its thresholded
        // value.
        EXPECT_NEAR(out.image.pixel(50, 30), c.expected, 1e-5f) << c.tolerance;
    }
}

TEST(SobelPreprocessing, SameValuesAsTheFramedPlaneThresholdedThenBlurred)
{
    // The field is made a row at a time; it must equal the plane-by-plane computation.
    struct Case { std::uint32_t w, h; int mode; bool invert; };
    // Mode 7 matches neither branch below, so its reference is the framed plane blurred with no
    // threshold.
    for (const Case c : {Case{1, 1, 0, false}, Case{3, 2, 0, true}, Case{40, 30, 0, false}, Case{40, 30, 1, true}, Case{40, 30, 7, false},
                         Case{900, 700, 0, false}}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " mode " << c.mode << (c.invert ? " inverted" : ""));
        const auto distance = planewise_distance(colour_pattern(c.w, c.h, false), {0.f, 0.f, 0.f, 1.f}, false, false);
        geom::SobelPreprocessingParams params;
        params.mode = c.mode;
        params.invert = c.invert;
        params.threshold = 0.45f;
        // The frame is 4 pixels wide. It holds 1 ("not the colour") normally and 0 when inverted.
        bitmap::Component framed = bitmap::filter().add_margin(distance.image, 4, c.invert ? 0.f : 1.f);
        for (std::uint32_t y = 0; y < framed.height(); y++) {
            for (std::uint32_t x = 0; x < framed.width(); x++) {
                float& v = framed.pixel(x, y);
                if (c.mode == 0) { v = std::clamp(v + 0.5f - params.threshold, 0.f, 1.f); }
                // The ramp maps the band from (1 - ramp) * threshold to (1 + ramp) * threshold
                // onto 0..1, clamping outside it.
                if (c.mode == 1) { v = std::clamp((v - (1.f - params.ramp) * params.threshold) / (2.f * params.ramp * params.threshold), 0.f, 1.f); }
            }
        }
        // The threshold comes first and the blur runs on its result.
        const bitmap::Component expected = bitmap::filter().linear_blur_5x5(framed);
        const auto field = geom::sobel_preprocessing(distance, params);
        EXPECT_TRUE(field.image == expected);
        // The field's background level follows the frame value.
        EXPECT_EQ(field.image.get_background_level(), c.invert ? 0.f : 1.f);
    }
}

TEST(SobelPreprocessing, InversionActsThroughTheFrame)
{
    // Distance 0 everywhere (the whole image is the colour): without inversion the frame is
    // "not the colour" (1), with inversion it is the colour (0).
    ComponentBundle d(bitmap::Component(10, 10, 0.f), {}, nullptr);
    d.coordinates.size = {10, 10};
    geom::SobelPreprocessingParams params;
    const auto normal = geom::sobel_preprocessing(d, params);
    params.invert = true;
    const auto inverted = geom::sobel_preprocessing(d, params);
    // (0, 0) lies in the frame, far enough from the image that the blur keeps the pure frame
    // value.
    EXPECT_EQ(normal.image.pixel(0, 0), 1.f);
    EXPECT_EQ(inverted.image.pixel(0, 0), 0.f);
    // With distance 0 everywhere the interior is the same with or without inversion. (9, 9) is
    // image pixel (5, 5) after the margin.
    EXPECT_EQ(normal.image.pixel(9, 9), inverted.image.pixel(9, 9));  // the centre of the image
    // The centre lies on the colour side of the 0.5 level.
    EXPECT_LT(normal.image.pixel(9, 9), 0.5f);
    // (4, 9) is the image's first column, where the blur mixes in the frame, so the normal frame
    // of 1 pulls it higher than the inverted frame of 0.
    EXPECT_GT(normal.image.pixel(4, 9), inverted.image.pixel(4, 9));  // the image's edge pixel
}

}  // namespace
