// The project actions' rules that need no window: project and computation flags, the timing of
// the transient displays, the zoom overlay, dropped paths, the parameters of a new image (also
// run through a real pipeline), the pipette's colour, the refusal of a pending open while
// computing (through a stand-in zenity) and the completion line.

#include "app/project_rules.h"

#include "tests/support/standin.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using State = Vectorization::State;
using namespace app;

namespace {

/// A w x h image: a disc of `ink` on white; opaque, at the world origin with the given scale.
Vectorization::ColorImageBundle disc_image(std::uint32_t w, std::uint32_t h, bitmap::ColorPixel ink, double scale = 1.0)
{
    bitmap::Image<bitmap::ColorPixel> img(w, h);
    for (std::uint32_t y = 0; y < h; y++)
    {
        for (std::uint32_t x = 0; x < w; x++)
        {
            // The disc's centre is ((w - 1) / 2, (h - 1) / 2) in pixel indices and its radius is
            // min(w, h) / 3, edge included: for 30 x 20 the centre is (14.5, 9.5) and the radius
            // about 6.67, so even sizes put the centre between pixels.
            const bool in = std::hypot(x - (w - 1) / 2.0, y - (h - 1) / 2.0) <= std::min(w, h) / 3.0;
            img(x, y) = in ? ink : bitmap::ColorPixel{255, 255, 255, 255};
        }
    }
    Vectorization::ColorImageBundle b(std::move(img), {}, nullptr);
    // The world size is the pixel count while the scale is set apart from it; the pipette test's
    // extent of -1 .. 59 for 30 pixels at scale 2 rests on both.
    b.coordinates.size = {double(w), double(h)};
    b.coordinates.scale = scale;
    b.opaque = true;
    b.source_info.filename = "disc.png";
    b.source_info.format = bitmap::io::Format::PNG;
    return b;
}

// Steps the pipeline until do_next_stage reports that nothing is left, waiting for the worker
// after each stage it starts; the guard of 100 rounds keeps a stuck pipeline from hanging the
// test, which then fails on its state check.
void run_to_done(Vectorization& v)
{
    for (int guard = 0; guard < 100 && !v.do_next_stage(); guard++) { v.wait_for_worker(); }
}

}  // namespace

TEST(ProjectRules, ProjectComputationAndSaveFlags)
{
    struct Case
    {
        State state;
        bool open, computing;
    };
    // Only the stages between a loaded source and the end count as computing: a done vectorization
    // is open but idle, and a killed worker leaves no open project.
    const Case cases[] = {
        {State::Initial, false, false},    {State::SourceImage, true, true},          {State::PointCloudPending, true, true},
        {State::CurveFitting, true, true}, {State::VectorizationIsDone, true, false}, {State::KilledWorker, false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(is_project_open(c.state), c.open) << c.state;
        // computation_in_progress is given the same open flag the application would pass, so both
        // rules are checked together per state.
        EXPECT_EQ(computation_in_progress(is_project_open(c.state), c.state), c.computing) << c.state;
    }
    // Saving needs the done state and a non-null result with elements; a single
    // default-constructed element is enough to count.
    Vectorization::BezierPaths none;
    Vectorization::BezierPaths one;
    one.elements.emplace_back();
    EXPECT_TRUE(can_save(State::VectorizationIsDone, &one));
    EXPECT_FALSE(can_save(State::VectorizationIsDone, &none)) << "an empty result cannot be saved";
    EXPECT_FALSE(can_save(State::VectorizationIsDone, nullptr));
    EXPECT_FALSE(can_save(State::CurveFitting, &one));
}

TEST(ProjectRules, TransientDisplaysTruncateEachTimeOnItsOwn)
{
    using ms = std::chrono::duration<double, std::milli>;
    // Turns fractional milliseconds into the Duration the rules take, so the cases can fall
    // between whole seconds or milliseconds.
    const auto at = [](double milliseconds) { return std::chrono::duration_cast<Duration>(ms(milliseconds)); };
    // The colour-distance image: whole seconds of now minus whole seconds of the change < 3.
    struct SegCase
    {
        double now, change;
        bool shown;
    };
    const SegCase seg[] = {
        {0.0, 0.0, true},         {2999.0, 0.0, true},
        {3000.0, 0.0, false},     {3200.0, 900.0, false},  // 2.3 s apart, but 3 - 0 whole seconds
        {3900.0, 1100.0, true},                            // 2.8 s apart, but 3 - 1 whole seconds
        {60000.0, 1000.0, false},
    };
    for (const SegCase& c : seg) { EXPECT_EQ(recent_segmentation_change(at(c.now), at(c.change)), c.shown) << c.now << " " << c.change; }

    // The progress bar: while computing, then 500 whole milliseconds after the last stage.
    struct BarCase
    {
        State state;
        bool setting;
        double now, change;
        bool shown;
    };
    // A state that is neither computing nor done, such as Initial, hides the bar even with the
    // setting on; while computing the elapsed time does not matter, as the 99999 ms case shows,
    // and the setting off hides the bar in both the computing and the done cases.
    const BarCase bar[] = {
        {State::Initial, true, 0.0, 0.0, false},
        {State::PointCloudPending, true, 99999.0, 0.0, true},
        {State::PointCloudPending, false, 0.0, 0.0, false},
        {State::VectorizationIsDone, true, 1499.0, 1000.0, true},
        {State::VectorizationIsDone, true, 1500.0, 1000.0, false},
        {State::VectorizationIsDone, true, 1000.9, 500.1, false},  // 500.8 ms apart: 1000 - 500
        {State::VectorizationIsDone, true, 999.9, 500.1, true},    // 499.8 ms apart: 999 - 500
        {State::VectorizationIsDone, false, 1000.0, 1000.0, false},
    };
    for (const BarCase& c : bar)
    {
        EXPECT_EQ(show_progress_bar(c.state, c.setting, at(c.now), at(c.change)), c.shown)
            << c.state << " " << c.setting << " " << c.now << " " << c.change;
    }
}

TEST(ProjectRules, DroppedPaths)
{
    // The folder name carries the process id so that two test processes running at once use
    // different folders; it is removed again at the end.
    const fs::path dir = fs::temp_directory_path() / ("pelmora_drop_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "image.png") << "not really";
    EXPECT_TRUE(accept_dropped_path(dir / "image.png")) << "any existing file: the loader judges its content";
    EXPECT_FALSE(accept_dropped_path(dir)) << "a folder";
    EXPECT_FALSE(accept_dropped_path(dir / "missing.png"));
    EXPECT_FALSE(accept_dropped_path(""));
    fs::remove_all(dir);
}

TEST(ProjectRules, WindowTitle) { EXPECT_EQ(window_title("Pelmora", "bird.png", "PNG", 640, 480), "Pelmora - bird.png (PNG 640x480)"); }

TEST(ProjectRules, NewImageParameters)
{
    // Each toolbar field that the parameters copy gets a non-default value, so the loop can check
    // that it passes through unchanged whatever the size and grayscale flags.
    ui::toolbar::State t;
    t.segmentation_color = {0.2f, 0.4f, 0.6f, 1.f};
    t.color_tolerance = 0.3f;
    t.selection_inversion = true;
    t.curve_fitting_resolution_ratio = 0.5f;
    t.enable_corners = true;
    struct Case
    {
        bool toolbar_gray, image_gray;
        unsigned w, h;
        int threshold;
        bool upscale, gray;
    };
    // Upscaling needs both sides below the threshold: 1023 x 1023 upscales at 1024, while 1024 x
    // 10 does not because one side reaches it; grayscale comes from the toolbar's flag or from the
    // image's.
    const Case cases[] = {
        {false, false, 640, 480, 1024, true, false},   {false, false, 2000, 1000, 1024, false, false},
        {false, false, 1023, 1023, 1024, true, false}, {false, false, 1024, 10, 1024, false, false},
        {false, false, 640, 480, 0, false, false},  // threshold 0: never upscaled
        {false, true, 640, 480, 1024, true, true},  // grayscale images force the grayscale image
        {true, false, 2000, 1000, 1024, false, true},
    };
    for (const Case& c : cases)
    {
        t.grayscale = c.toolbar_gray;
        const auto p = new_image_parameters(t, c.image_gray, c.w, c.h, c.threshold);
        EXPECT_EQ(p.upscale, c.upscale) << c.w << "x" << c.h << " at " << c.threshold;
        EXPECT_EQ(p.grayscale, c.gray) << c.toolbar_gray << c.image_gray;
        EXPECT_EQ(p.segmentation_color, t.segmentation_color);
        EXPECT_EQ(p.color_tolerance, 0.3f);
        EXPECT_TRUE(p.inversion);
        EXPECT_EQ(p.resolution_ratio, 0.5);
        EXPECT_TRUE(p.enable_corners);
    }
}

TEST(ProjectRules, NewImageRunsWithItsParametersAndLogsTheCompletionLine)
{
    ui::toolbar::State t;  // black, tolerance 0.5, grayscale off
    struct Case
    {
        bitmap::ColorPixel ink;
        bool grayscale_file;
        const char* seg;
    };
    // The red disc expects gray:0 because neither the toolbar nor the file is grayscale, while the
    // black disc is marked as a grayscale file and gets gray:1; both 64 x 48 images are under the
    // 1024 threshold, hence Upscaled2x.
    const Case cases[] = {
        {{200, 20, 20, 255}, false, "SEG{ src: Upscaled2x; gray:0; "},
        {{0, 0, 0, 255}, true, "SEG{ src: Upscaled2x; gray:1; "},  // a grayscale image
    };
    for (const Case& c : cases)
    {
        Vectorization v({});
        auto bundle = disc_image(64, 48, c.ink);
        bundle.source_info.is_grayscale = c.grayscale_file;
        // The parameters are built from the source that load_image returns, its size and grayscale
        // flag, not from the bundle that was moved into it.
        const auto* source = v.load_image(std::move(bundle));
        ASSERT_NE(source, nullptr);
        configure_new_image(v, *source,
                            new_image_parameters(t, source->source_info.is_grayscale, source->image.width(), source->image.height(), 1024));
        run_to_done(v);
        ASSERT_EQ(v.state(), State::VectorizationIsDone);
        const std::string line = completion_message(v, CurvesSelection::All);
        // rfind at position 0 tests a prefix: the line must start with the completion text and the
        // segmentation summary, then hold the fitting and info parts, and end with a brace.
        EXPECT_EQ(line.rfind(std::string("Vectorization completed: ") + c.seg, 0), 0u) << line;
        EXPECT_NE(line.find(" }; FIT{ "), std::string::npos) << line;
        EXPECT_NE(line.find(" }; INFO{ curves:All; groups:"), std::string::npos) << line;
        EXPECT_EQ(line.back(), '}');
    }
}

TEST(ProjectRules, PipetteColour)
{
    Vectorization v({});
    EXPECT_FALSE(pick_color(v, ui::toolbar::State{}, {0.0, 0.0}).has_value()) << "no image";

    // 30 x 20 pixels at scale 2: the image covers -1 .. 59 by -1 .. 39 in the world.
    const bitmap::ColorPixel red{200, 20, 20, 255};
    ASSERT_NE(v.load_image(disc_image(30, 20, red, 2.0)), nullptr);
    // The extent starts half a pixel, one world unit at scale 2, before the origin and spans 60 by
    // 40 units.
    const auto extent = image_world_extent(v.get_color_image(Vectorization::SourceSelection::Original)->coordinates);
    EXPECT_EQ(extent, (std::array<double, 4>{-1.0, -1.0, 59.0, 39.0}));

    ui::toolbar::State t;
    t.background_color = {0.1f, 0.2f, 0.3f, 1.f};
    const Color r = {200 / 255.f, 20 / 255.f, 20 / 255.f, 1.f};
    const Color white = {1.f, 1.f, 1.f, 1.f};
    struct Case
    {
        double x, y;
        bool grayscale;
        Color color;
    };
    // A grayscale pick is the plain mean of the three channels, (200 + 20 + 20) / 255 / 3, about
    // 0.314, with alpha set to 1; the background is averaged the same way, (0.1 + 0.2 + 0.3) / 3 =
    // 0.2.
    const float g = (200 + 20 + 20) / 255.f / 3.f;
    const Color bg = t.background_color;
    const float bg_gray = (0.1f + 0.2f + 0.3f) / 3.f;
    // The image's edges are inclusive: -1 and 59 still pick white pixels, while -1.01 or 39.5
    // falls on the background colour.
    const Case cases[] = {
        {29.0, 19.0, false, r},      // the disc's centre
        {-1.0, -1.0, false, white},  // the corner's edge is on the image
        {59.0, 39.0, false, white},
        {-1.01, 10.0, false, bg},            // just left of the image
        {30.0, 39.5, false, bg},             // just below
        {29.0, 19.0, true, {g, g, g, 1.f}},  // grayscale: the mean, opaque
        {100.0, 100.0, true, {bg_gray, bg_gray, bg_gray, 1.f}},
    };
    for (const Case& c : cases)
    {
        t.grayscale = c.grayscale;
        const auto picked = pick_color(v, t, {c.x, c.y});
        ASSERT_TRUE(picked.has_value());
        // Channels are compared within 1e-6 because the expected values are computed in float.
        for (int i = 0; i < 4; ++i) { EXPECT_NEAR((*picked)[i], c.color[i], 1e-6) << c.x << "," << c.y << " channel " << i; }
    }
}

TEST(ProjectRules, PendingOpenIsRefusedWhileComputing)
{
    test::StandIns standins;
    standins.write("zenity", "", 0);
    fs::path pending = "/images/next.png";
    // Not computing: the pending path is kept and no dialog runs.
    EXPECT_FALSE(refuse_pending_open_while_computing(pending, false, nullptr));
    EXPECT_EQ(pending, "/images/next.png");
    EXPECT_FALSE(standins.args("zenity").has_value());

    // While computing, the pending path is cleared and the warning shown, which the function
    // reports by returning true.
    EXPECT_TRUE(refuse_pending_open_while_computing(pending, true, nullptr));
    EXPECT_TRUE(pending.empty());
    EXPECT_EQ(standins.args("zenity"),
              (std::vector<std::string>{"--warning", "--title=Computation in progress",
                                        "--text=Cannot open a file while vectorization is still in progress", "--no-markup"}));

    fs::path nothing;
    EXPECT_FALSE(refuse_pending_open_while_computing(nothing, true, nullptr)) << "nothing pending, nothing shown";
}
