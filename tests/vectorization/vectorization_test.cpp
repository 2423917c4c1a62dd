/*
 * Drives Vectorization the way a frame loop does: load an image, then call do_next_stage until it
 * returns true, waiting for the worker between calls, and read the states, images and curves. The
 * tests check the order of states, that setters rewind only to the first stage that depends on
 * them, that results are reused or rebuilt as expected, and the state left by failed loads,
 * exceptions and a killed worker. One test calls setters and readers while stages run, for
 * ThreadSanitizer to check. The last covers VectorizationRunner's change reports.
 */
#include "vectorization/vectorization.h"

#include <gtest/gtest.h>
#include <lodepng.h>

#include <filesystem>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

using State = Vectorization::State;
using Source = Vectorization::SourceSelection;
using ColorBundle = Vectorization::ColorImageBundle;

/// A w x h white image with a black disc of radius r at its centre.
ColorBundle disc_image(std::uint32_t w, std::uint32_t h, double r)
{
    bitmap::Image<bitmap::ColorPixel> img(w, h);
    for (std::uint32_t y = 0; y < h; y++) {
        for (std::uint32_t x = 0; x < w; x++) {
            // Pixel centres within r of (w - 1) / 2, (h - 1) / 2 are black. For 64 by 48 that
            // centre is (31.5, 23.5), so the disc is symmetric.
            const bool in = std::hypot(x - (w - 1) / 2.0, y - (h - 1) / 2.0) <= r;
            const std::uint8_t v = in ? 0 : 255;
            img(x, y) = {v, v, v, 255};
        }
    }
    // Only the size is set in the coordinates; origin and scale keep the bundle's defaults.
    ColorBundle b(std::move(img), {}, nullptr);
    b.coordinates.size = {double(w), double(h)};
    b.opaque = true;
    b.source_info.filename = "disc.png";
    b.source_info.format = bitmap::io::Format::PNG;
    return b;
}

/// The states seen after each call that took a step, until VectorizationIsDone; waits for the
/// worker instead of counting busy calls.
std::vector<State> run_to_done(Vectorization& v)
{
    // A state is recorded only when a call changed it, so calls made while the worker is busy add
    // nothing. The 100-call guard turns a stalled pipeline into a short list that fails the
    // comparison, instead of a hang.
    std::vector<State> seen;
    for (int guard = 0; guard < 100; guard++) {
        const State before = v.state();
        const bool done = v.do_next_stage();
        if (v.state() != before) { seen.push_back(v.state()); }
        if (done) { break; }
        v.wait_for_worker();
    }
    return seen;
}

void configure(Vectorization& v, Source source = Source::Original)
{
    // This is the baseline for the tests. Setting the same values again must not rewind, and the
    // rewind test relies on that to restore the baseline before each case.
    v.set_source(source);
    v.set_grayscale_image(false);
    v.set_segmentation_color({0.f, 0.f, 0.f, 1.f});
    v.set_color_tolerance(0.5f);
    v.set_segmentation_selection_inversion(false);
    v.set_curve_fitting_resolution_ratio(1.0);
    v.set_curve_fitting_enable_corners(false);
}

TEST(Vectorization, TenCallsFromSourceImageToDone)
{
    Vectorization v({});
    ASSERT_NE(v.load_image(disc_image(64, 48, 15)), nullptr);
    EXPECT_EQ(v.state(), State::SourceImage);
    configure(v);
    // Most stages show up twice, first as Pending and then under their own name; ColorSegmentation
    // follows ColorDistance directly.
    const std::vector<State> expected = {
        State::ColorDistancePending, State::ColorDistance, State::ColorSegmentation, State::PointCloudPending,
        State::PointCloud, State::MeshCrustAndSkeletonPending, State::MeshCrustAndSkeleton, State::CurveFittingPending,
        State::CurveFitting, State::VectorizationIsDone,
    };
    EXPECT_EQ(run_to_done(v), expected);
    EXPECT_TRUE(v.do_next_stage());  // nothing left to do

    // One closed curve around the disc.
    const auto* paths = v.cubic_bezier_paths(CurvesSelection::All);
    ASSERT_NE(paths, nullptr);
    EXPECT_EQ(v.get_info(CurvesSelection::All).groups, 1u);
    EXPECT_EQ(v.get_info(CurvesSelection::All).paths, 1u);
    EXPECT_GT(v.get_info(CurvesSelection::All).nodes, 2);
    EXPECT_TRUE(paths->elements[0].closed);
    EXPECT_TRUE(v.err_handler().last_severe_error().empty()) << v.err_handler().last_severe_error();
    EXPECT_EQ(v.parameters_summary(Vectorization::Params::ImageInfo), "name: disc.png; format:PNG; size:64x48");
    EXPECT_EQ(v.parameters_summary(Vectorization::Params::Segmentation), "src: Original; gray:0; inv:0; rbg:#000000; tol:0.5");
    // The diagonal of 64 by 48 is 80. The length 0.004 x 80 x 1 = 0.32 is raised to the floor of
    // 1, and l_ratio reports 1 / 80 = 0.0125.
    EXPECT_EQ(v.parameters_summary(Vectorization::Params::Fitting), "l_ratio:0.0125; length:1; corners:0");  // diag 80
    EXPECT_EQ(v.info_summary(CurvesSelection::All), "curves:All; groups:1; paths:1; nodes:" + std::to_string(v.get_info(CurvesSelection::All).nodes));
}

TEST(Vectorization, SettersRewindToTheFirstDependentStage)
{
    Vectorization v({});
    ASSERT_NE(v.load_image(disc_image(64, 48, 15)), nullptr);
    configure(v);
    run_to_done(v);

    // Same values: no rewind.
    configure(v);
    EXPECT_EQ(v.state(), State::VectorizationIsDone);

    struct Case { const char* name; void (*change)(Vectorization&); State rewound; State first_step; };
    // Each case starts from the baseline and a finished run, so every change is real. Tolerance
    // and inversion keep the distance image. Colour and grayscale go back to SourceImage. Corners
    // and ratio redo only the fitting. A NaN component still counts as a change. Ratio 8 gives
    // 0.004 x 80 x 8 = 2.56, not 1, so it rewinds.
    const Case cases[] = {
        {"tolerance", [](Vectorization& x) { x.set_color_tolerance(0.4f); }, State::ColorDistance, State::ColorSegmentation},
        {"inversion", [](Vectorization& x) { x.set_segmentation_selection_inversion(true); }, State::ColorDistance, State::ColorSegmentation},
        {"colour", [](Vectorization& x) { x.set_segmentation_color({0.f, 0.f, 0.1f, 1.f}); }, State::SourceImage, State::ColorDistancePending},
        {"NaN colour", [](Vectorization& x) { x.set_segmentation_color({NAN, 0.f, 0.f, 1.f}); }, State::SourceImage, State::ColorDistancePending},
        {"grayscale", [](Vectorization& x) { x.set_grayscale_image(true); }, State::SourceImage, State::ColorDistancePending},
        {"corners", [](Vectorization& x) { x.set_curve_fitting_enable_corners(true); }, State::MeshCrustAndSkeleton, State::CurveFittingPending},
        {"ratio", [](Vectorization& x) { x.set_curve_fitting_resolution_ratio(8.0); }, State::MeshCrustAndSkeleton, State::CurveFittingPending},
    };
    for (const auto& c : cases) {
        configure(v);
        run_to_done(v);
        c.change(v);
        EXPECT_EQ(v.state(), c.rewound) << c.name;
        const auto steps = run_to_done(v);
        ASSERT_FALSE(steps.empty()) << c.name;
        EXPECT_EQ(steps.front(), c.first_step) << c.name;
        EXPECT_EQ(steps.back(), State::VectorizationIsDone) << c.name;
    }
    EXPECT_EQ(v.parameters_summary(Vectorization::Params::Fitting).substr(0, 8), "l_ratio:");
}

TEST(Vectorization, RatioChangeKeepingTheClampedLengthDoesNotRewind)
{
    Vectorization v({});
    ASSERT_NE(v.load_image(disc_image(40, 30, 10)), nullptr);  // diagonal 50: 0.004 x 50 x r < 1 for r < 5
    configure(v);
    run_to_done(v);
    // 0.004 x 50 x 2 = 0.4 is still raised to length 1, so nothing downstream changes.
    v.set_curve_fitting_resolution_ratio(2.0);
    EXPECT_EQ(v.state(), State::VectorizationIsDone);
    const auto& main = v.read_curve_fitting_latest_main_parameters();
    EXPECT_EQ(main.resolution_length, 1.0);
    EXPECT_EQ(main.image_diagonal, 50.0);
    v.set_curve_fitting_resolution_ratio(10.0);  // length 2
    // The stored main parameters hold the new length and ratio as soon as the setter returns,
    // before the fitting runs again.
    EXPECT_EQ(v.state(), State::MeshCrustAndSkeleton);
    EXPECT_EQ(v.read_curve_fitting_latest_main_parameters().resolution_length, 2.0);
    EXPECT_EQ(v.read_curve_fitting_latest_main_parameters().resolution_ratio, 10.0);
}

TEST(Vectorization, UpscalesOncePerImage)
{
    Vectorization v({});
    ASSERT_NE(v.load_image(disc_image(30, 20, 6)), nullptr);
    configure(v, Source::Upscaled2x);
    const auto steps = run_to_done(v);
    ASSERT_GE(steps.size(), 2u);
    // With Upscaled2x as the source, the upscale runs as two extra steps at the start. Its image
    // is twice as wide, and scale 0.5 maps its pixels back to the original's units.
    EXPECT_EQ(steps[0], State::UpscaledImagePending);
    EXPECT_EQ(steps[1], State::UpscaledImage);
    const auto* up = v.get_color_image(Source::Upscaled2x);
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(up->image.width(), 60u);
    EXPECT_EQ(up->coordinates.scale, 0.5);
    const auto* pixels = up->image.data();

    v.set_source(Source::Original);
    run_to_done(v);
    v.set_source(Source::Upscaled2x);
    run_to_done(v);
    // Switching away and back keeps the same pixel buffer. get_current_color_image_or returns the
    // current source's image here, not Original's.
    EXPECT_EQ(v.get_color_image(Source::Upscaled2x)->image.data(), pixels);  // not recomputed
    EXPECT_EQ(v.get_current_color_image_or(Source::Original), v.get_color_image(Source::Upscaled2x));
}

TEST(Vectorization, NoRegionGivesAnEmptyResult)
{
    Vectorization v({});
    ASSERT_NE(v.load_image(disc_image(40, 30, 10)), nullptr);
    configure(v);
    // Pure red with a tight tolerance matches no pixel of the black and white disc. The run still
    // finishes, with a non-null, empty set of paths.
    v.set_segmentation_color({1.f, 0.f, 0.f, 1.f});  // red: nowhere in the image
    v.set_color_tolerance(0.1f);
    run_to_done(v);
    EXPECT_EQ(v.state(), State::VectorizationIsDone);
    ASSERT_NE(v.cubic_bezier_paths(CurvesSelection::All), nullptr);
    EXPECT_TRUE(v.cubic_bezier_paths(CurvesSelection::All)->empty());
    EXPECT_EQ(v.info_summary(CurvesSelection::All), "curves:All; groups:0; paths:0; nodes:0");
    EXPECT_TRUE(v.err_handler().last_severe_error().empty()) << v.err_handler().last_severe_error();
}

TEST(Vectorization, MisuseAndFailures)
{
    std::vector<std::string> warnings;
    // Codes of 2 or lower are collected. Before any load, do_next_stage reports that it is done
    // and there are no paths.
    Vectorization v([&warnings](int code, std::string_view msg) { if (code <= 2) { warnings.emplace_back(msg); } });
    EXPECT_TRUE(v.do_next_stage());  // Initial: nothing to do
    EXPECT_EQ(v.parameters_summary(Vectorization::Params::ImageInfo), "");
    EXPECT_EQ(v.cubic_bezier_paths(CurvesSelection::All), nullptr);

    try {
        // The setter rejects a value outside the enum by throwing std::out_of_range naming it;
        // reaching ADD_FAILURE means nothing was thrown.
        v.set_source(static_cast<Source>(2));
        ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Out of range SourceSelection(2)");
    }
    // An unknown state maps to a fixed fallback text instead of throwing.
    EXPECT_EQ(vectorization_state_to_str(static_cast<State>(15)), "Unknonw");
    EXPECT_EQ(vectorization_state_to_str(State::KilledWorker), "KilledWorker");

    // A file that does not exist: null, the loader's message with code 10, no Context.
    EXPECT_EQ(v.load_file("/nonexistent/none.png", {1, 1, 1, 1}), nullptr);
    EXPECT_EQ(v.state(), State::Initial);
    // Code 10 in what() marks a failed load, here and for loads ended by an exception.
    EXPECT_EQ(v.what().code, 10);
    EXPECT_FALSE(v.what().message.empty());
    EXPECT_EQ(v.get_source_image_info(), nullptr);
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings.back(), "Failed to load the image file");

    // An empty image.
    EXPECT_EQ(v.load_image(ColorBundle{}), nullptr);
    EXPECT_EQ(v.err_handler().last_error(), "Empty image");

    // After the worker is gone nothing loads and nothing moves.
    ASSERT_NE(v.load_image(disc_image(20, 20, 5)), nullptr);
    // After kill_worker the state is final: loads fail, setters and reset_context leave it
    // unchanged, and do_next_stage reports nothing to do.
    v.kill_worker();
    EXPECT_EQ(v.state(), State::KilledWorker);
    EXPECT_EQ(v.load_file("/nonexistent/none.png", {1, 1, 1, 1}), nullptr);
    EXPECT_EQ(v.state(), State::KilledWorker);
    v.set_color_tolerance(0.1f);
    v.reset_context();
    EXPECT_EQ(v.state(), State::KilledWorker);
    EXPECT_TRUE(v.do_next_stage());
}

/// The frame loop keeps calling setters and readers while stages run on the worker. Nothing it
/// may read is written by the worker at the same time (run under ThreadSanitizer with
/// -DPELMORA_TSAN=ON to check): the precision setter works from the caller's copy of the
/// image diagonal, and the upscaled set is handed out only once its stage has completed.
TEST(Vectorization, SettersAndReadersWhileStagesRun)
{
    Vectorization v({});
    ASSERT_NE(v.load_image(disc_image(300, 200, 60)), nullptr);
    configure(v, Source::Upscaled2x);
    // Against the diagonal of 360.6, these give lengths of about 1.44, 5.77, 1, 43.3 and 2.88, so
    // each new value changes the stored fitting parameters.
    const double ratios[] = {1.0, 4.0, 0.5, 30.0, 2.0};
    // Every reader feeds the sum, which is asserted nonzero at the end; it has no other meaning.
    unsigned long checksum = 0;
    for (int round = 0; round < 3; round++) {
        // A new ratio per round; the source switches back and forth (one upscale in all).
        v.set_source(round == 1 ? Source::Original : Source::Upscaled2x);
        // Until the last stage is done (a stage may take long under the sanitizers): bounded by
        // time, not by a number of passes.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        for (int guard = 0; std::chrono::steady_clock::now() < deadline; guard++) {
            // There is no wait for the worker in this loop: each pass steps, sets and reads, then
            // yields, so the reads overlap a running stage.
            const bool done = v.do_next_stage();
            // While the image stages run (later, each change would rewind the fitting again).
            if (v.state() < State::MeshCrustAndSkeleton) {
                v.set_curve_fitting_resolution_ratio(ratios[static_cast<std::size_t>(guard) % std::size(ratios)]);
            }
            for (const Source s : {Source::Original, Source::Upscaled2x}) {
                if (const auto* img = v.get_color_image(s)) { checksum += img->image(img->image.width() / 2, 1).r; }
                if (const auto* gray = v.get_grayscale_component(s)) { checksum += gray->image.width(); }
                if (const auto* dist = v.get_color_distance_component(s)) { checksum += dist->image.height(); }
            }
            if (const auto* img = v.get_current_color_image_or(Source::Original)) { checksum += img->image.width(); }
            if (const auto* gray = v.get_current_grayscale_component_or(Source::Original)) { checksum += gray->image.width(); }
            if (const auto* paths = v.cubic_bezier_paths(CurvesSelection::All)) { checksum += paths->size(); }
            checksum += v.get_info(CurvesSelection::Silhouette).paths;
            checksum += static_cast<unsigned long>(v.read_curve_fitting_latest_main_parameters().resolution_length);
            if (done) { break; }
            std::this_thread::yield();
        }
        EXPECT_EQ(v.state(), State::VectorizationIsDone);
        // Going back to ratio 1 makes the final fitting of each round match the baseline before
        // the diagonal and group checks.
        v.set_curve_fitting_resolution_ratio(1.0);
        run_to_done(v);
        // The diagonal comes from the original 300 by 200 size even when the upscaled image is the
        // source.
        EXPECT_EQ(v.read_curve_fitting_latest_main_parameters().image_diagonal, std::hypot(300.0, 200.0));
        EXPECT_EQ(v.get_info(CurvesSelection::All).groups, 1u);
    }
    const auto* up = v.get_color_image(Source::Upscaled2x);
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(up->image.width(), 600u);
    EXPECT_GT(checksum, 0u);
}

/// A load that fails with an exception (here: the log callback throws while the image is being
/// prepared, as an allocation failure would) is reported like any failed load.
TEST(Vectorization, ExceptionsWhileLoadingAreFailedLoads)
{
    struct Case { const char* name; void (*raise)(); const char* text; };
    const Case cases[] = {
        {"bad_alloc", [] { throw std::bad_alloc(); }, "std::bad_alloc"},
        {"other", [] { throw 7; }, "unknown exception"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        void (*raise)() = c.raise;
        // The worker logs too (from its own thread): the record is guarded.
        std::mutex mutex;
        std::vector<std::string> messages;
        // armed is atomic because the callback also runs on the worker thread.
        std::atomic<bool> armed{true};
        Vectorization v([&mutex, &messages, &armed, raise](int, std::string_view msg) {
            {
                std::lock_guard lock(mutex);
                messages.emplace_back(msg);
            }
            // The throw comes only while armed and only on a message starting with "Loaded ", so
            // it happens partway through a load.
            if (armed && msg.rfind("Loaded ", 0) == 0) { raise(); }
        });
        const auto last_message = [&] {
            std::lock_guard lock(mutex);
            return messages.back();
        };
        const auto file = std::filesystem::temp_directory_path() / ("pelmora_vectorization_throw_" + std::to_string(::getpid()) + ".png");
        ASSERT_EQ(lodepng::encode(file.string(), std::vector<unsigned char>(4 * 8 * 8, 255), 8, 8), 0u);
        const Vectorization::ColorImageBundle* loaded = nullptr;
        // The exception must not leave load_file. It becomes a null result, the Initial state,
        // code 10, a message naming it, and the usual failure log line.
        EXPECT_NO_THROW(loaded = v.load_file(file, {1.f, 1.f, 1.f, 1.f}));
        std::filesystem::remove(file);
        EXPECT_EQ(loaded, nullptr);
        EXPECT_EQ(v.state(), State::Initial);
        EXPECT_EQ(v.get_source_image_info(), nullptr);
        EXPECT_EQ(v.what().code, 10);
        EXPECT_EQ(v.what().message, std::string("Exception while loading the image: ") + c.text);
        EXPECT_EQ(last_message(), "Failed to load the image file");

        // load_image fails the same way, because its own "Loaded " message triggers the throw.
        EXPECT_NO_THROW(loaded = v.load_image(disc_image(8, 8, 2)));
        EXPECT_EQ(loaded, nullptr);
        EXPECT_EQ(v.state(), State::Initial);
        EXPECT_EQ(v.what().message, std::string("Exception while loading the image: ") + c.text);

        // The object stays usable.
        armed = false;
        ASSERT_NE(v.load_image(disc_image(20, 20, 5)), nullptr);
        EXPECT_EQ(v.state(), State::SourceImage);
        EXPECT_EQ(v.what().code, 0);
    }
}

TEST(Vectorization, LoadFileBlendsTransparentPixelsAndLimitsTheSize)
{
    const auto file = std::filesystem::temp_directory_path() / ("pelmora_vectorization_test_" + std::to_string(::getpid()) + ".png");
    // 20 x 10: the left half opaque red, the right half fully transparent.
    std::vector<unsigned char> rgba;
    for (int y = 0; y < 10; y++) {
        // Each row has ten opaque pixels, then ten with alpha 0, all in the same red colour.
        for (int x = 0; x < 20; x++) { rgba.insert(rgba.end(), {200, 10, 20, static_cast<unsigned char>(x < 10 ? 255 : 0)}); }
    }
    ASSERT_EQ(lodepng::encode(file.string(), rgba, 20, 10), 0u);

    Vectorization v({});
    // The colour passed in is the background for blending. The transparent half becomes pure green
    // (0,255,0), the opaque half keeps (200,10,20), and the result is marked opaque.
    const auto* img = v.load_file(file, {0.f, 1.f, 0.f, 1.f});
    ASSERT_NE(img, nullptr);
    EXPECT_TRUE(img->opaque);
    EXPECT_EQ(img->image(3, 5), (bitmap::ColorPixel{200, 10, 20, 255}));
    EXPECT_EQ(img->image(15, 5), (bitmap::ColorPixel{0, 255, 0, 255}));
    EXPECT_EQ(v.parameters_summary(Vectorization::Params::ImageInfo), "name: " + file.filename().string() + "; format:PNG; size:20x10");

    // The image has 20 x 10 = 200 pixels: a limit of 199 refuses it and 200 accepts it, so the
    // limit is inclusive.
    v.set_max_image_pixels(199);
    EXPECT_EQ(v.load_file(file, {1.f, 1.f, 1.f, 1.f}), nullptr);
    EXPECT_EQ(v.what().message, "Image too large: 20x10");
    v.set_max_image_pixels(200);
    EXPECT_NE(v.load_file(file, {1.f, 1.f, 1.f, 1.f}), nullptr);
    std::filesystem::remove(file);
}

TEST(Vectorization, WithoutViewImagesTheCurvesAreTheSame)
{
    // A colour image: a dark red disc and a gray square on a light gradient; and a gray image
    // (its three planes equal, which the upscaled distance computes from one plane).
    const auto image = [](bool gray) {
        bitmap::Image<bitmap::ColorPixel> img(70, 50);
        for (std::uint32_t y = 0; y < 50; y++) {
            for (std::uint32_t x = 0; x < 70; x++) {
                const double d = std::hypot(x - 22.0, y - 25.0);
                // The background has red rising with x and green falling with y. The dark red disc
                // of radius 14 at (22,25) and the gray square 45..61 x 12..37 are painted over it,
                // and the gray variant copies red into green and blue.
                std::uint8_t r = static_cast<std::uint8_t>(200 + x / 2), g = static_cast<std::uint8_t>(230 - y), b = 240;
                if (d < 14.0) { r = 140, g = 10, b = 20; }
                if (x >= 45 && x < 62 && y >= 12 && y < 38) { r = g = b = 90; }
                if (gray) { g = b = r; }
                img(x, y) = {r, g, b, 255};
            }
        }
        ColorBundle bundle(std::move(img), {}, nullptr);
        bundle.coordinates.size = {70.0, 50.0};
        bundle.opaque = true;
        bundle.source_info.is_grayscale = gray;
        return bundle;
    };
    struct Case { bool gray_image; Source source; bool grayscale; bool invert; std::array<float, 4> colour; };
    const std::array<float, 4> black{0.f, 0.f, 0.f, 1.f}, red{0.55f, 0.05f, 0.1f, 1.f};
    for (const Case c : {Case{false, Source::Upscaled2x, false, false, black}, Case{false, Source::Upscaled2x, false, false, red},
                         Case{false, Source::Upscaled2x, true, true, black}, Case{false, Source::Original, true, false, red},
                         Case{false, Source::Original, false, true, red}, Case{true, Source::Upscaled2x, true, false, black},
                         Case{true, Source::Upscaled2x, false, true, red}, Case{true, Source::Original, true, false, black}}) {
        SCOPED_TRACE(testing::Message() << (c.gray_image ? "gray image" : "colour image") << ", source " << c.source
                                        << (c.grayscale ? ", grayscale" : "") << (c.invert ? ", inverted" : "") << ", colour " << c.colour[0]);
        // Indexed by keep: curves[true] comes from the run with view images, curves[false] from
        // the run without them.
        std::vector<std::vector<shapes::Vect2d<double>>> curves[2];
        for (const bool keep : {true, false}) {
            Vectorization v({});
            v.set_keep_view_images(keep);
            ASSERT_NE(v.load_image(image(c.gray_image)), nullptr);
            configure(v, c.source);
            v.set_grayscale_image(c.grayscale);
            v.set_segmentation_color(c.colour);
            v.set_color_tolerance(0.4f);
            v.set_segmentation_selection_inversion(c.invert);
            run_to_done(v);
            ASSERT_EQ(v.state(), State::VectorizationIsDone);
            for (const auto& path : v.cubic_bezier_paths(CurvesSelection::All)->elements) { curves[keep].push_back(path.control_points); }
            // Without view images, the upscaled entry still exists with scale 0.5, but its pixel
            // buffer is empty.
            if (!keep && c.source == Source::Upscaled2x) {
                const auto* up = v.get_color_image(Source::Upscaled2x);
                ASSERT_NE(up, nullptr);
                EXPECT_TRUE(up->image.empty());
                EXPECT_EQ(up->coordinates.scale, 0.5);
            }
        }
        EXPECT_FALSE(curves[true].empty());
        // Control points must match exactly, so dropping view images may not change any computed
        // value.
        EXPECT_EQ(curves[false], curves[true]);
    }
}

TEST(VectorizationRunner, ReportsChangesAndAdvances)
{
    Vectorization v({});
    VectorizationRunner runner(v);
    ASSERT_NE(v.load_image(disc_image(20, 20, 5)), nullptr);
    configure(v);
    // The first refresh after loading sees a new, later state and counts it as both a change and
    // an advance. A second refresh with nothing new reports no change.
    runner.refresh_state();
    EXPECT_TRUE(runner.changed());
    EXPECT_TRUE(runner.advanced());
    runner.refresh_state();
    EXPECT_FALSE(runner.changed());
    runner.do_next_stage();
    EXPECT_EQ(runner.last_state(), static_cast<int>(State::ColorDistancePending));
    v.wait_for_worker();
    // set_source rewinds to SourceImage, which the runner reports as a change that is not an
    // advance.
    v.set_source(Source::Upscaled2x);  // back to SourceImage
    runner.refresh_state();
    EXPECT_TRUE(runner.changed());
    EXPECT_FALSE(runner.advanced());
}

}  // namespace
