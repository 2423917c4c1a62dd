// The rows of the viewport's information overlay without a window: labels, how values are
// written, the zoom percentage and what a frame's facts make of the rows.

#include "ui/overlay_rows.h"

#include <gtest/gtest.h>

#include <utility>

// Each label gets the separator passed to the builder appended, and every row starts disabled; the
// loop relies on the array holding the eight rows listed.
TEST(OverlayRows, LabelsAndValues)
{
    ui::ExtraInfoArray rows = ui::build_extra_info_array(":");
    const char* labels[] = {"Image size:", "Zoom:", "Resolution length:", "Contour groups:", "Contours:", "Nodes:", "Colours:", "Arcs:"};
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_FALSE(rows[i].enabled);
        EXPECT_EQ(rows[i].label, labels[i]);
    }
    // How a value is written follows the row: zoom as a whole percentage, resolution length with
    // one decimal and a px unit (12.345 gives 12.3 px), text and integers as they are; a bool
    // prints true with the unit right after it.
    rows[1].value = 250.f;
    EXPECT_EQ(to_string(rows[1]), "250%");
    rows[2].value = 12.345f;
    EXPECT_EQ(to_string(rows[2]), "12.3 px");
    rows[0].value = std::string("640 x 480");
    EXPECT_EQ(to_string(rows[0]), "640 x 480");
    rows[5].value = 1234;
    EXPECT_EQ(to_string(rows[5]), "1234");
    ui::ExtraInfo flag;
    flag.value = true;
    flag.unit = "!";
    EXPECT_EQ(to_string(flag), "true!");
}

// Percent is factor × 100 rounded to nearest and kept within 1..99999: 0.004 gives 0.4, raised to
// 1; 1.835 gives 183.5, rounded to 184; 1000 gives 100000, capped at 99999.
TEST(OverlayRows, ZoomPercent)
{
    const std::pair<double, int> cases[] = {
        {0.0, 1},     {0.004, 1},   {0.005, 1},      {0.015, 2},      {1.0, 100},
        {1.834, 183}, {1.835, 184}, {999.99, 99999}, {1000.0, 99999}, {1e12, 99999},
    };
    for (const auto& [factor, percent] : cases) { EXPECT_EQ(ui::zoom_percent(factor), percent) << factor; }
}

TEST(OverlayRows, RowsOfAFrame)
{
    ui::ExtraInfoArray rows = ui::build_extra_info_array(":");
    ui::OverlayFacts facts{.image_width = 96,
                           .image_height = 64,
                           .zoom_factor = 2.284,
                           .resolution_length = 1.5,
                           .contour_groups = 2,
                           .contour_paths = 3,
                           .contour_nodes = 40,
                           .colors = 5,
                           .arcs = 9,
                           .show_view_info = true,
                           .show_vectorization_info = false};
    // 2.284 becomes 228%; with view info on and vectorization info off, only the image size and
    // zoom rows are enabled, and the other rows keep their text while disabled.
    ui::update_extra_info(rows, facts);
    const char* texts[] = {"96 x 64", "228%", "1.5 px", "2", "3", "40", "5", "9"};
    const bool enabled[] = {true, true, false, false, false, false, false, false};
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ(to_string(rows[i]), texts[i]) << i;
        EXPECT_EQ(rows[i].enabled, enabled[i]) << i;
    }
    facts.show_view_info = false;
    facts.show_vectorization_info = true;
    ui::update_extra_info(rows, facts);
    EXPECT_FALSE(rows[0].enabled);
    EXPECT_FALSE(rows[2].enabled) << "the resolution length never shows";
    // With vectorization info on in one-colour mode the nodes row shows but the colours row does
    // not.
    EXPECT_TRUE(rows[5].enabled);
    EXPECT_FALSE(rows[6].enabled);

    // Every colour traced: colours, arcs and nodes instead of groups, contours and nodes.
    facts.all_colors = true;
    ui::update_extra_info(rows, facts);
    const bool colour_rows[] = {false, false, false, false, false, true, true, true};
    for (std::size_t i = 0; i < rows.size(); ++i) { EXPECT_EQ(rows[i].enabled, colour_rows[i]) << i; }
}
