/*
 * Tests the atlas packers. pack_multiple_rows lays sizes out in rows and returns the sheet size
 * and each item's rectangle. pack_horizontally measures a single row and also copies pixel images
 * into a sheet filled with a given pixel. Each item gets the margin on every side, so neighbours
 * end up two margins apart.
 */
#include "bitmap/atlas.h"

#include <gtest/gtest.h>

using namespace bitmap;
using atlas::Coordinates;
using atlas::Size;

TEST(AtlasPacking, MapsOfRowsWithMargins)
{
    struct Case
    {
        const char* name;
        std::vector<Size> sizes;
        // Zero or a negative value puts every item on one row.
        int max_per_row;
        std::uint32_t margin;
        std::uint32_t width, height;
        std::vector<Coordinates> expected;
    };
    const std::vector<Size> three = {{24, 24}, {24, 24}, {24, 24}};
    // In "uneven rows" each row is as tall as its tallest item plus two margins. Row 0 is 10 + 4 +
    // 3 + 4 = 21 wide and 20 + 4 = 24 tall, so row 1 starts at y = 24 + 2 = 26. The sheet is 21 x
    // (24 + 12).
    const Case cases[] = {
        {"two per row", three, 2, 1, 52, 52, {{1, 1, 24, 24}, {27, 1, 24, 24}, {1, 27, 24, 24}}},
        {"one row (0)", three, 0, 1, 78, 26, {{1, 1, 24, 24}, {27, 1, 24, 24}, {53, 1, 24, 24}}},
        {"one row (-1)", three, -1, 0, 72, 24, {{0, 0, 24, 24}, {24, 0, 24, 24}, {48, 0, 24, 24}}},
        {"empty", {}, 4, 1, 0, 0, {}},
        {"uneven rows", {{10, 5}, {3, 20}, {8, 8}}, 2, 2, 21, 36, {{2, 2, 10, 5}, {16, 2, 3, 20}, {2, 26, 8, 8}}},
    };
    for (const Case& c : cases)
    {
        const auto map = atlas::pack_multiple_rows(c.sizes, c.max_per_row, c.margin);
        EXPECT_EQ(map.width, c.width) << c.name;
        EXPECT_EQ(map.height, c.height) << c.name;
        EXPECT_EQ(map.coordinates, c.expected) << c.name;
    }
    // The icon atlas: 41 icons of 24 x 24 and a 7 x 24 separator, 16 per row, margin 1.
    std::vector<Size> icons(41, Size{24, 24});
    icons.push_back(Size{7, 24});
    // The 42 items fill rows of 16, 16 and 10 cells of 26 pixels, giving 416 x 78. The last item
    // sits in column 9 of row 2, at (9 * 26 + 1, 2 * 26 + 1).
    const auto map = atlas::pack_multiple_rows(icons, 16, 1);
    EXPECT_EQ(map.width, 416u);
    EXPECT_EQ(map.height, 78u);
    EXPECT_EQ(map.coordinates.back(), (Coordinates{235, 53, 7, 24}));
    EXPECT_EQ(atlas::pack_horizontally(icons, 0).width, 41u * 24u + 7u);
}

TEST(AtlasPacking, ImagesAreCopiedIntoTheFill)
{
    const ColorPixel fill{0, 0, 0, 0};
    std::vector<Image<ColorPixel>> images;
    images.emplace_back(2, 3, ColorPixel{255, 0, 0, 255});
    images.emplace_back(1, 1, ColorPixel{0, 255, 0, 128});
    // The 2 x 3 and 1 x 1 images take (2 + 2) + (1 + 2) = 7 columns and 3 + 2 = 5 rows. The second
    // image starts at x = 4 + 1.
    const auto packed = atlas::pack_horizontally(images, 1, fill);
    ASSERT_EQ(packed.image.width(), 7u);
    ASSERT_EQ(packed.image.height(), 5u);
    std::size_t red = 0, green = 0, empty = 0;
    for (const ColorPixel& p : packed.image)
    {
        red += p == ColorPixel{255, 0, 0, 255};
        green += p == ColorPixel{0, 255, 0, 128};
        empty += p == fill;
    }
    EXPECT_EQ(red, 6u);
    EXPECT_EQ(green, 1u);
    EXPECT_EQ(empty, 35u - 7u);
    EXPECT_EQ(packed.image(1, 1), (ColorPixel{255, 0, 0, 255}));
    EXPECT_EQ(packed.image(5, 1), (ColorPixel{0, 255, 0, 128}));
    EXPECT_EQ(packed.image(0, 0), fill);
}
