// The table of the toolbar's effects without a window: every change bit has one row, and each
// effect reaches the pipeline or the hub of an open project; the rows that are only drawn change
// nothing there.

#include "app/toolbar_effects.h"

#include "settings/persistent_settings.h"
#include "tests/support/log_recorder.h"
#include "tests/support/png_file.h"
#include "tests/support/standin.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
namespace Changes = ui::toolbar::Changes;
using Params = Vectorization::Params;

TEST(ToolbarEffects, EveryChangeBitHasOneRow)
{
    std::uint32_t seen = 0;
    for (const app::ToolbarEffect& row : app::toolbar_effects())
    {
        EXPECT_EQ(std::popcount(row.bit), 1) << row.what;
        EXPECT_EQ(seen & row.bit, 0u) << row.what << ": a second row";
        seen |= row.bit;
    }
    EXPECT_EQ(seen, 0x1FFFFFFu) << "the twenty-five bits of ui::toolbar::Changes";
}

TEST(ToolbarEffects, EachEffectReachesThePipelineOrTheHub)
{
    test::StandIns standins;
    test::LogRecorder rec;
    std::vector<unsigned char> rgba(64u * 48u * 4u, 255);
    for (unsigned y = 0; y < 48; ++y)
    {
        for (unsigned x = 0; x < 64; ++x)
        {
            if (std::hypot(x - 31.5, y - 23.5) > 16.0) { continue; }
            rgba[(y * 64u + x) * 4u + 0] = 20;  // a dark blue: not a grayscale image
            rgba[(y * 64u + x) * 4u + 1] = 20;
            rgba[(y * 64u + x) * 4u + 2] = 90;
        }
    }
    const fs::path image = standins.dir() / "disc.png";
    ASSERT_TRUE(test::write_png(image, rgba, 64, 48));

    struct Case
    {
        std::uint32_t bit;
        std::function<void(ui::toolbar::State&)> change;
        Params params;  ///< the summary that shows the effect
        bool on_hub;    ///< the effect is on the hub's curves instead
    };
    const Case cases[] = {
        {Changes::Upscale, [](auto& t) { t.upscale = !t.upscale; }, Params::Segmentation, false},
        {Changes::Grayscale, [](auto& t) { t.grayscale = true; }, Params::Segmentation, false},
        {Changes::SegmentationColor,
         [](auto& t) {
             t.segmentation_color = {1.f, 0.f, 0.f, 1.f};
         },
         Params::Segmentation, false},
        {Changes::ColorTolerance, [](auto& t) { t.color_tolerance = 0.3f; }, Params::Segmentation, false},
        {Changes::SelectionInversion, [](auto& t) { t.selection_inversion = true; }, Params::Segmentation, false},
        {Changes::Precision, [](auto& t) { t.curve_fitting_resolution_ratio = 8.f; }, Params::Fitting, false},
        {Changes::Corners, [](auto& t) { t.enable_corners = true; }, Params::Fitting, false},
        {Changes::StrokeWidth, [](auto& t) { t.preferences.stroke_width_px = 3.f; }, Params::Fitting, true},
        {Changes::Silhouette, [](auto& t) { t.silhouette_only = true; }, Params::Fitting, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bit);
        Vectorization v(rec.fn);
        renderer::GraphicsHub hub;
        const unsigned asset = hub.add_geometric_asset();
        app::ProjectSession session(v, hub, asset, rec.fn, 0s);
        ui::toolbar::State t;
        const auto opened = session.open_image(image, t, PersistentSettings{});
        ASSERT_TRUE(opened);
        t.upscale = opened->upscale;
        const auto run_to_done = [&] {
            for (int guard = 0; guard < 200 && v.state() != Vectorization::State::VectorizationIsDone; ++guard)
            {
                session.advance(t);
                v.wait_for_worker();
            }
        };
        run_to_done();
        ASSERT_EQ(v.state(), Vectorization::State::VectorizationIsDone);
        ASSERT_GT(hub.nb_shapes(asset), 0u);

        // The drawn bits change nothing in the project.
        const std::string before = v.parameters_summary(c.params);
        const unsigned version = hub.version(asset);
        std::uint32_t drawn = 0;
        for (const app::ToolbarEffect& row : app::toolbar_effects()) { drawn |= row.apply ? 0u : row.bit; }
        app::apply_toolbar_changes(drawn, t, session);
        EXPECT_EQ(v.parameters_summary(c.params), before);
        EXPECT_EQ(hub.version(asset), version);
        EXPECT_EQ(v.state(), Vectorization::State::VectorizationIsDone);

        // The bit's effect: a new parameter for the pipeline, or the hub's curves.
        c.change(t);
        app::apply_toolbar_changes(c.bit, t, session);
        if (c.on_hub) { EXPECT_GT(hub.version(asset), version); }
        else
        {
            // The pipeline runs again; its summary shows the parameter once it has.
            EXPECT_NE(v.state(), Vectorization::State::VectorizationIsDone);
            run_to_done();
            EXPECT_NE(v.parameters_summary(c.params), before);
        }
    }
}
