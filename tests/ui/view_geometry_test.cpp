// The viewport's geometry and overlay layout without a window.

#include "ui/view_geometry.h"

#include <gtest/gtest.h>

namespace {

// Builds the box from two corner points through add, so it spans whatever the two points span.
ui::view::Box box(double x0, double y0, double x1, double y1)
{
    ui::view::Box b;
    b.add(x0, y0).add(x1, y1);
    return b;
}

}  // namespace

TEST(ViewGeometry, NewGeometryFitAndOneToOne)
{
    // A 100 by 50 box fits into a view 1.1 times as large, 110 by 55, centred on (50, 25), so x
    // runs from -5 to 105 and y from -2.5 to 52.5.
    ui::view::Geometry g(box(0, 0, 100, 50));
    EXPECT_NEAR(g.user_view.width(), 110.0, 1e-9);
    EXPECT_NEAR(g.user_view.height(), 55.0, 1e-9);
    EXPECT_NEAR(g.user_view.center().x, 50.0, 1e-9);
    EXPECT_NEAR(g.user_view.center().y, 25.0, 1e-9);

    // pan moves the view by minus the delta: x_min goes from -5 - 10 to -15, and y_min from -2.5 +
    // 5 to 2.5.
    g.pan({10.0, -5.0});
    EXPECT_NEAR(g.user_view.x_min, -15.0, 1e-9);
    EXPECT_NEAR(g.user_view.y_min, 2.5, 1e-9);
    // One world unit per pixel, centred on the geometry's centre (50, 25) and not on the panned
    // view: x_min is 50 - 400 = -350 and y_max is 25 + 300 = 325.
    g.one_to_one(800.0, 600.0);
    EXPECT_NEAR(g.user_view.x_min, -350.0, 1e-9);
    EXPECT_NEAR(g.user_view.y_max, 325.0, 1e-9);
    // fit brings back the first view and drops both the pan and one_to_one.
    g.fit();
    EXPECT_NEAR(g.user_view.x_min, -5.0, 1e-9);
    EXPECT_NEAR(g.user_view.y_max, 52.5, 1e-9);
}

TEST(ViewGeometry, ZoomClampsAtTwoAndAHalfUnitsAndTenImageHeights)
{
    ui::view::Geometry g(box(0, 0, 800, 500));
    const ui::view::Point p{400.0, 250.0};
    // Sixty steps of 2/3 would shrink far below 2.5 units, but the height stops there, and the
    // centre stays on the fixed point at x 400.
    for (int i = 0; i < 60; ++i) { g.scale_around(p, 2.0 / 3.0); }
    EXPECT_NEAR(g.user_view.height(), 2.5, 1e-9);
    EXPECT_NEAR(g.user_view.center().x, 400.0, 1e-9);
    // Zooming out stops at ten times the geometry's height, 10 x 500.
    for (int i = 0; i < 60; ++i) { g.scale_around(p, 1.5); }
    EXPECT_NEAR(g.user_view.height(), 5000.0, 1e-6);

    // A degenerate geometry box takes 1 as its height.
    ui::view::Geometry flat(box(0, 0, 10, 0));
    EXPECT_DOUBLE_EQ(flat.reference_height(), 1.0);
}

TEST(ViewGeometry, TrackpadFactorShrinksTheViewAroundThePointer)
{
    ui::view::Geometry g(box(0, 0, 100, 100));
    const ui::view::Box before = g.user_view;
    const ui::view::Point pointer{20.0, 30.0};
    // Each coordinate c goes to (c - p) * f + p, so the world point under the pointer stays put
    // while the sizes shrink by 0.8.
    g.scale_around(pointer, 1.0 / 1.25);
    EXPECT_NEAR(g.user_view.width(), 0.8 * before.width(), 1e-9);
    EXPECT_NEAR(g.user_view.x_min, (before.x_min - 20.0) * 0.8 + 20.0, 1e-9);
    EXPECT_NEAR(g.user_view.y_max, (before.y_max - 30.0) * 0.8 + 30.0, 1e-9);
}

TEST(ViewGeometry, ZoomBoxRuleAndZoomToBox)
{
    struct Case
    {
        float x0, y0, x1, y1;
        bool counts;
    };
    // A box counts only when it is dragged right and down; a side of 3 fails and a side of 3.5
    // passes.
    const Case cases[] = {
        {10, 10, 50, 50, true},  {50, 50, 10, 10, false},      {10, 10, 13, 50, false},
        {10, 10, 50, 13, false}, {10, 10, 13.5f, 13.5f, true}, {10, 50, 50, 10, false},
    };
    for (const Case& c : cases) { EXPECT_EQ(ui::view::zoom_box_counts({c.x0, c.y0}, {c.x1, c.y1}), c.counts) << c.x1 << "," << c.y1; }

    ui::view::Geometry g(box(0, 0, 100, 100));
    // The view's left edge and top edge land exactly on the box's x 10 and y 20.
    g.zoom_to_box(box(10, 10, 30, 20));
    EXPECT_DOUBLE_EQ(g.user_view.x_min, 10.0);
    EXPECT_DOUBLE_EQ(g.user_view.y_max, 20.0);
    g.zoom_to_box(box(10, 10, 11, 11));  // 1 unit high: widened to 2.5 about its centre
    EXPECT_NEAR(g.user_view.height(), 2.5, 1e-12);
    EXPECT_NEAR(g.user_view.center().x, 10.5, 1e-12);
}

TEST(ViewGeometry, PanDeltasFollowTheOrientation)
{
    // The screen delta is divided by the scale; with the false orientation the y component changes
    // sign, so (10, 20) / 2 gives (5, -10).
    EXPECT_EQ(ui::view::screen_to_world_delta({10.f, 20.f}, 2.0, true), (ui::view::Point{5.0, 10.0}));
    EXPECT_EQ(ui::view::screen_to_world_delta({10.f, 20.f}, 2.0, false), (ui::view::Point{5.0, -10.0}));
}

TEST(ViewGeometry, CheckerboardProgressAndAnchors)
{
    // The log2 of the side stays at the given 4 for factors below 2 and becomes 5, a side of 32,
    // at 2.
    EXPECT_EQ(ui::view::checkerboard_side_log2(4, 1.f), 4);
    EXPECT_EQ(ui::view::checkerboard_side_log2(4, 1.99f), 4);
    EXPECT_EQ(1 << ui::view::checkerboard_side_log2(4, 2.f), 32);

    // The ratio is clamped to 0..1, and a zero total gives 0.
    EXPECT_FLOAT_EQ(ui::view::progress_ratio(8, 13), 8.f / 13.f);
    EXPECT_EQ(ui::view::progress_ratio(-3, 13), 0.f);
    EXPECT_EQ(ui::view::progress_ratio(20, 13), 1.f);
    EXPECT_EQ(ui::view::progress_ratio(1, 0), 0.f);

    ui::overlay::ScreenBox area;
    area.add(0.f, 100.f).add(800.f, 600.f);
    struct Case
    {
        int corner;
        float x, y, px, py;
    };
    // With x from 0 to 800, y from 100 to 600 and a margin of 15, corners 0 to 3 are top-left,
    // top-right, bottom-left and bottom-right, and the pivot names the overlay's side that meets
    // the anchor.
    const Case cases[] = {{0, 15, 115, 0, 0}, {1, 785, 115, 1, 0}, {2, 15, 585, 0, 1}, {3, 785, 585, 1, 1}};
    for (const Case& c : cases)
    {
        const auto a = ui::overlay::corner_anchor(area, c.corner, 15.f);
        EXPECT_EQ(a.position, (ui::overlay::ScreenPoint{c.x, c.y})) << c.corner;
        EXPECT_EQ(a.pivot, (ui::overlay::ScreenPoint{c.px, c.py})) << c.corner;
    }
}

TEST(ViewGeometry, RulerFromItsCornerAndOnlyWhenItFits)
{
    ui::overlay::ScreenBox area;
    area.add(0.f, 100.f).add(800.f, 600.f);
    ui::RulerStyle style;
    style.thickness = 1.5f;
    style.corner = 1;
    // 50 units at scale 2 make 100 pixels, drawn leftwards from 780, 20 inside the right edge, to
    // 680.
    auto r = ui::ruler_layout(area, 2.0, 50.0, style);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->start, (ui::overlay::ScreenPoint{780.f, 126.f}));  // top: margin + tick (4 x 1.5)
    EXPECT_EQ(r->end, (ui::overlay::ScreenPoint{680.f, 126.f}));
    EXPECT_EQ(r->tick, 6.f);
    style.corner = 2;
    r = ui::ruler_layout(area, 2.0, 50.0, style);
    ASSERT_TRUE(r);
    // For the bottom-left corner the bar sits 20 inside both edges and runs rightwards to 20 +
    // 100.
    EXPECT_EQ(r->start, (ui::overlay::ScreenPoint{20.f, 580.f}));
    EXPECT_EQ(r->end.x, 120.f);

    // 390 x 2 = 780 pixels from x 20 ends exactly at 800; 391 gives 802 and no layout, and a zero
    // length gives none either.
    EXPECT_TRUE(ui::ruler_layout(area, 2.0, 390.0, style)) << "ends at 800, the area's edge";
    EXPECT_FALSE(ui::ruler_layout(area, 2.0, 391.0, style)) << "too long to draw";
    EXPECT_FALSE(ui::ruler_layout(area, 2.0, 0.0, style));
}
