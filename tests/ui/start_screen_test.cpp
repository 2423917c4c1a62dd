// The start screen without a window: the bird's box from the settings, the canvas that fits it,
// and the two lines of guidance.

#include "ui/start_screen.h"

#include "renderer/embedded_assets.h"
#include "renderer/graphics_hub.h"
#include "settings/persistent_settings.h"

#include <gtest/gtest.h>

#include <optional>

TEST(StartScreen, BirdBoxScaledAboutItsCentreAndMoved)
{
    // Asset 2's own bounding box, the reference from which the expected world boxes are derived.
    const auto& box = renderer::embedded_assets::get(2).bounding_box;
    const double cx = 0.5 * (box.x_min + box.x_max), cy = 0.5 * (box.y_min + box.y_max);
    struct Case
    {
        std::optional<double> scale, tx, ty;
        double c, dx, dy;
    };
    // Each expected corner is scaled about the centre by c and shifted by (dx, dy); c is 1 over
    // the scale, so scale 2 gives 0.5, an unset scale gives 1/1.12 and a negative one 1; unset
    // translations give −270 and −75, and a set one is negated.
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, 1.0 / 1.12, -270.0, -75.0},
        {2.0, 10.0, -20.0, 0.5, -10.0, 20.0},
        {-1.0, std::nullopt, 0.0, 1.0, -270.0, 0.0},
    };
    for (const Case& c : cases)
    {
        PersistentSettings settings;
        settings.read_only.background_asset_scale = c.scale;
        settings.read_only.background_asset_translate_x = c.tx;
        settings.read_only.background_asset_translate_y = c.ty;
        renderer::GraphicsHub hub;
        const auto [id, world] = ui::start_screen::prepare_asset(nullptr, hub, settings);
        // The bird is placed under id 1 with at least one shape in the hub.
        EXPECT_EQ(id, 1u);
        EXPECT_GT(hub.nb_shapes(id), 0u);
        EXPECT_NEAR(world.x_min, c.dx + (box.x_min - cx) * c.c + cx, 1e-9);
        EXPECT_NEAR(world.x_max, c.dx + (box.x_max - cx) * c.c + cx, 1e-9);
        EXPECT_NEAR(world.y_min, c.dy + (box.y_min - cy) * c.c + cy, 1e-9);
        EXPECT_NEAR(world.y_max, c.dy + (box.y_max - cy) * c.c + cy, 1e-9);
    }
}

TEST(StartScreen, CanvasFitsTheBoxCentredAlongTheSpareAxis)
{
    shapes::BoundingBox2d<double> box;
    box.add(0.0, 0.0).add(100.0, 100.0);
    // A 200 × 100 canvas holds the 100-unit box at scale 1, set by the height, leaving 100 spare
    // in x that becomes an offset of 50; the tall canvas splits its 200 spare in y into 100.
    const auto wide = ui::start_screen::fit_canvas(200, 100, box);
    EXPECT_EQ(wide.scale, 1.0);
    EXPECT_EQ(wide.screen_offset, (shapes::Vect2d<double>(50.0, 0.0)));
    EXPECT_TRUE(wide.flip_y);
    const auto tall = ui::start_screen::fit_canvas(100, 300, box);
    EXPECT_EQ(tall.scale, 1.0);
    EXPECT_EQ(tall.screen_offset, (shapes::Vect2d<double>(0.0, 100.0)));
}

TEST(StartScreen, GuidanceTexts)
{
    const auto& texts = ui::start_screen::information_texts();
    EXPECT_EQ(texts[0], "Drag and drop an image file here, or use the Ctrl+O shortcut.");
    EXPECT_EQ(texts[1], "Supported formats: BMP, JPEG, PNG, TGA and TIFF.");
}
