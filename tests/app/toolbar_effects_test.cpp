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

namespace {

/// A project as the application holds it: the pipeline, the hub with the project's asset, the
/// session over both.
struct Project
{
    explicit Project(const stdutils::io::LogFn& log) : v(log), asset(hub.add_geometric_asset()), session(v, hub, asset, log, 0s) {}
    /// Advances the session a stage at a time, waiting for the workers, until `done` holds (at
    /// most 200 steps).
    void advance_until(const ui::toolbar::State& t, const std::function<bool()>& done)
    {
        for (int guard = 0; guard < 200 && !done(); ++guard)
        {
            session.advance(t);
            v.wait_for_worker();
            session.color_tracing().wait_for_worker();
        }
    }

    Vectorization v;
    renderer::GraphicsHub hub;
    unsigned asset;
    app::ProjectSession session;
};

}  // namespace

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
        Project p(rec.fn);
        auto& [v, hub, asset, session] = p;
        ui::toolbar::State t;
        const auto opened = session.open_image(image, t, PersistentSettings{});
        ASSERT_TRUE(opened);
        t.upscale = opened->upscale;
        const auto run_to_done = [&] { p.advance_until(t, [&] { return v.state() == Vectorization::State::VectorizationIsDone; }); };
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

// Every colour: switching the mode on traces every colour into the hub's layers; a new colour
// count and a replaced palette colour run again from the palette, a new precision only fits the
// arcs again, while the layering and a layer's visibility change the hub without any stage.
TEST(ToolbarEffects, EveryColourReRunsOnlyTheStagesThatDependOnTheChange)
{
    using ColorState = vectorization::ColorTracing::State;
    test::StandIns standins;
    test::LogRecorder rec;
    std::vector<unsigned char> rgba(64u * 48u * 4u, 255);
    for (unsigned y = 0; y < 48; ++y)
    {
        for (unsigned x = 0; x < 64; ++x)
        {
            unsigned char* p = &rgba[(y * 64u + x) * 4u];
            if (std::hypot(x - 44.5, y - 23.5) < 14.0) { p[0] = 30, p[1] = 60, p[2] = 200; }  // a blue disc
            else if (x >= 6 && x < 26 && y >= 8 && y < 40) { p[0] = 210, p[1] = 40, p[2] = 30; }  // a red bar, on white
        }
    }
    const fs::path image = standins.dir() / "three.png";
    ASSERT_TRUE(test::write_png(image, rgba, 64, 48));

    struct Case
    {
        std::uint32_t bit;
        std::function<void(ui::toolbar::State&)> change;
        ColorState rewound_to;  ///< Done: no stage runs
    };
    const Case cases[] = {
        {Changes::ColorCount, [](auto& t) { t.preferences.color_count = 2; }, ColorState::SourceImage},
        {Changes::PaletteColor, [](auto& t) { t.palette_edit = ui::toolbar::State::PaletteEdit{1, {0.f, 0.f, 0.f, 1.f}}; }, ColorState::SourceImage},
        {Changes::Precision, [](auto& t) { t.curve_fitting_resolution_ratio = 8.f; }, ColorState::PlanarMap},
        {Changes::Layering, [](auto& t) { t.preferences.cutout = true; }, ColorState::Done},
        {Changes::LayerVisibility, [](auto& t) { t.hidden_colors.assign(3, 0), t.hidden_colors[0] = 1; }, ColorState::Done},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bit);
        Project p(rec.fn);
        auto& [v, hub, asset, session] = p;
        ui::toolbar::State t;
        ASSERT_TRUE(session.open_image(image, t, PersistentSettings{}));
        t.preferences.all_colors = true;
        app::apply_toolbar_changes(Changes::AllColors, t, session);
        ASSERT_TRUE(session.computing());
        EXPECT_LT(session.progress(), 0.2f);
        const auto run_to_done = [&] { p.advance_until(t, [&] { return !session.computing(); }); };
        run_to_done();
        ASSERT_EQ(session.color_tracing().state(), ColorState::Done);
        EXPECT_FLOAT_EQ(session.progress(), 1.f);
        ASSERT_EQ(session.palette_colors().size(), 3u);
        ASSERT_EQ(hub.nb_layers(asset), 3u);
        EXPECT_EQ(v.state(), Vectorization::State::SourceImage) << "the one-colour stages wait";
        EXPECT_TRUE(session.can_save(CurvesSelection::All));

        const unsigned version = hub.version(asset);
        c.change(t);
        app::apply_toolbar_changes(c.bit, t, session);
        const ColorState state = session.color_tracing().state();
        EXPECT_EQ(state, c.rewound_to);
        if (c.rewound_to == ColorState::Done)
        {
            EXPECT_FALSE(session.computing());
            EXPECT_GT(hub.version(asset), version);
        }
        run_to_done();
        EXPECT_EQ(session.color_tracing().state(), ColorState::Done);
    }

    // A hidden layer draws nothing and is left out of the save.
    {
        Project p(rec.fn);
        auto& [v, hub, asset, session] = p;
        ui::toolbar::State t;
        t.preferences.all_colors = true;
        ASSERT_TRUE(session.open_image(image, t, PersistentSettings{}));
        p.advance_until(t, [&] { return !session.computing(); });
        ASSERT_EQ(session.visible_layers(t).size(), 3u);
        t.hidden_colors.assign(3, 1);
        t.hidden_colors[2] = 0;
        app::apply_toolbar_changes(Changes::LayerVisibility, t, session);
        const auto layers = session.visible_layers(t);
        ASSERT_EQ(layers.size(), 1u);
        EXPECT_EQ(layers[0].palette_index, 2u);
        std::size_t drawn = 0;
        for (const auto& command : renderer::asset_draw_commands(hub, asset, renderer::standard_draw_command()))
        {
            drawn += command.draw_fill ? command.shapes.size() : 0;
        }
        EXPECT_EQ(drawn, layers[0].paths.size());
        t.hidden_colors.assign(3, 1);
        app::apply_toolbar_changes(Changes::LayerVisibility, t, session);
        EXPECT_FALSE(session.can_save(CurvesSelection::All)) << "nothing shown, nothing to save";
    }
}
