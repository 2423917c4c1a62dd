/*
 * Checks the defaults chosen for a newly opened image: the precision-to-resolution table, the size
 * rule for upscaling, and a full run that opens a PNG, configures it and vectorizes it. The last
 * test also shows a gray source being segmented in grayscale even though the parameters asked for
 * colour.
 */
#include "vectorization/image_defaults.h"

#include <gtest/gtest.h>
#include <lodepng.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <vector>

namespace {

TEST(ImageDefaults, PrecisionFollowsTheResolutionTable)
{
    struct Case { int precision; double ratio; };
    // Every ratio here fits 2^((50 - precision) * 0.06): precision 1 gives 2^2.94, 75 gives 2^-1.5
    // and 100 gives 2^-3 = 0.125.
    const Case cases[] = {{50, 1.0}, {100, 0.125}, {1, std::exp2(2.94)}, {51, std::exp2(-0.06)}, {75, std::exp2(-1.5)},
                          {0, std::exp2(2.94)}, {101, 0.125}};  // out of range: clamped to 1..100
    for (const auto& c : cases) {
        // The tolerance is relative to the expected ratio, because the ratios run from 0.125 to
        // about 7.7.
        EXPECT_NEAR(vectorization::resolution_ratio_for_precision(c.precision), c.ratio, 1e-6 * c.ratio) << c.precision;
    }
    // The ratio is the single-precision table entry, widened.
    EXPECT_EQ(vectorization::resolution_ratio_for_precision(80), static_cast<double>(vectorization::resolution_table_entry(20)));
    // Entry 0 is the precision-100 ratio and entry 50 the precision-50 one, as precision 80 read
    // entry 20 above, so the index is 100 minus the precision.
    EXPECT_EQ(vectorization::resolution_table_entry(0), 0.125f);
    EXPECT_EQ(vectorization::resolution_table_entry(50), 1.f);
    // An index past the end reads the same value as the last entry, 99.
    EXPECT_EQ(vectorization::resolution_table_entry(99), vectorization::resolution_table_entry(150));
}

TEST(ImageDefaults, UpscaleBelowTheThreshold)
{
    struct Case { unsigned w, h, threshold; bool upscale; };
    // Upscaling happens only when both sides are strictly below the threshold: 100x50 against 100
    // is not upscaled, against 101 it is, and a zero threshold never upscales.
    const Case cases[] = {{1023, 10, 1024, true}, {1024, 10, 1024, false}, {10, 1024, 1024, false},
                          {1, 1, 1024, true}, {100, 50, 100, false}, {100, 50, 101, true}, {5, 5, 0, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(vectorization::upscale_by_default(c.w, c.h, c.threshold), c.upscale) << c.w << "x" << c.h << " < " << c.threshold;
    }
    // With no threshold given the rule behaves as if it were 1024.
    EXPECT_TRUE(vectorization::upscale_by_default(1023, 1023));
    EXPECT_FALSE(vectorization::upscale_by_default(1024, 1));
}

/// A new file is blended over an opaque background and runs with every chosen parameter;
/// a grayscale source is segmented on its grayscale image even when the user did not ask.
TEST(ImageDefaults, OpenAndConfigureANewImage)
{
    // The process id in the name keeps parallel test runs from writing to the same file.
    const auto file = std::filesystem::temp_directory_path() / ("pelmora_image_defaults_test_" + std::to_string(::getpid()) + ".png");
    // 40 x 30 gray: a dark square on light gray, the right columns transparent.
    std::vector<unsigned char> gray_alpha;
    for (int y = 0; y < 30; y++) {
        for (int x = 0; x < 40; x++) {
            const bool dark = x >= 10 && x < 25 && y >= 8 && y < 22;
            // Each pixel is a gray value followed by an alpha value. Columns 36 to 39 have alpha
            // 0.
            gray_alpha.insert(gray_alpha.end(), {static_cast<unsigned char>(dark ? 20 : 200), static_cast<unsigned char>(x < 36 ? 255 : 0)});
        }
    }
    // lodepng returns 0 when encoding succeeds.
    ASSERT_EQ(lodepng::encode(file.string(), gray_alpha, 40, 30, LCT_GREY_ALPHA), 0u);

    Vectorization v({});
    // A see-through background colour is made opaque.
    const auto* source = vectorization::open_image_file(v, file, {0.f, 0.f, 1.f, 0.f});
    // The file is removed before the assertions, so a failed assertion does not leave it in the
    // temporary directory.
    std::filesystem::remove(file);
    ASSERT_NE(source, nullptr);
    // (38, 3) is fully transparent, so it shows the background blue with its alpha forced to 255.
    EXPECT_EQ(source->image(38, 3), (bitmap::ColorPixel{0, 0, 255, 255}));
    EXPECT_EQ(source->image(12, 10), (bitmap::ColorPixel{20, 20, 20, 255}));
    // The file holds only gray values, so every pixel has equal channels.
    ASSERT_TRUE(source->source_info.is_grayscale);

    vectorization::NewImageParameters p;
    p.upscale = true;
    // Colour segmentation is requested, yet the summary below reports gray:1 because the source is
    // grayscale.
    p.grayscale = false;
    p.segmentation_color = {0.f, 0.f, 0.f, 1.f};
    p.color_tolerance = 0.25f;
    p.inversion = false;
    p.resolution_ratio = vectorization::resolution_ratio_for_precision(75);
    p.enable_corners = true;
    vectorization::configure_new_image(v, *source, p);
    // do_next_stage is called until it returns true, with a wait for the worker between calls and
    // at most 100 rounds.
    for (int guard = 0; guard < 100 && !v.do_next_stage(); guard++) { v.wait_for_worker(); }
    ASSERT_EQ(v.state(), Vectorization::State::VectorizationIsDone);
    EXPECT_EQ(v.parameters_summary(Vectorization::Params::Segmentation), "src: Upscaled2x; gray:1; inv:0; rbg:#000000; tol:0.25");
    const auto& main = v.read_curve_fitting_latest_main_parameters();
    EXPECT_EQ(main.resolution_ratio, vectorization::resolution_ratio_for_precision(75));
    EXPECT_TRUE(main.enable_corners);
    // The dark square is the only shape, so one group is expected.
    EXPECT_EQ(v.get_info(CurvesSelection::All).groups, 1u);
}

}  // namespace
