#include "vectorization/point_cloud.h"

#include "bitmap/filters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using ComponentBundle = bitmap::ImageBundle<double, bitmap::Component>;
using V = shapes::Vect2d<double>;

ComponentBundle field(std::uint32_t w, std::uint32_t h, float value, double ox = 0, double oy = 0, double scale = 1)
{
    ComponentBundle b(bitmap::Component(w, h, value), {}, nullptr);
    b.coordinates.size = {double(w), double(h)};
    b.coordinates.origin = {ox, oy};
    b.coordinates.scale = scale;
    return b;
}

TEST(BoundaryPointCloud, DegenerateFieldsGiveNoPoint)
{
    geom::BoundaryPointCloudAlgoDetails<double> details;
    EXPECT_TRUE(geom::point_cloud_from_image_boundary_sobel_variant(field(20, 20, 0.5f), {}, &details).points.empty());
    EXPECT_EQ(details.removed_count, 0u);
    for (auto [w, h] : {std::pair{2u, 10u}, std::pair{10u, 2u}, std::pair{0u, 0u}}) {
        auto b = field(w, h, 0.f);
        if (w * h > 0) { b.image.pixel(0, 0) = 1.f; }
        EXPECT_TRUE(geom::point_cloud_from_image_boundary_sobel_variant(b, {}).points.empty()) << w << "x" << h;
    }
}

/// A soft vertical edge in a 24x12 field: 0 up to column 9, then a and b in columns 10 and 11,
/// then 1. Both middle pixels are candidates, 0.17 to 0.33 pixel apart after their Newton step:
/// the heavier (closer to the level) survives, the later one on a tie. One point per interior
/// row, in scan order.
TEST(BoundaryPointCloud, SoftEdgeIsThinnedToOnePointPerRow)
{
    struct Case { float a, b; double x; };
    const Case cases[] = {
        {0.25f, 0.75f, 10.0 + 1.0 / 3.0},  // tie: the later pixel (11) stays, at 11 - 0.25 / 0.375
        {0.35f, 0.75f, 10.4},              // pixel 10 is closer to the level (weight 0.85 > 0.75)
        {0.25f, 0.65f, 10.6},              // pixel 11 is closer
    };
    for (const auto& c : cases) {
        auto b = field(24, 12, 0.f);
        for (std::uint32_t y = 0; y < 12; y++) {
            b.image.pixel(10, y) = c.a;
            b.image.pixel(11, y) = c.b;
            for (std::uint32_t x = 12; x < 24; x++) { b.image.pixel(x, y) = 1.f; }
        }
        geom::BoundaryPointCloudAlgoDetails<double> details;
        const auto cloud = geom::point_cloud_from_image_boundary_sobel_variant(b, {}, &details);
        ASSERT_EQ(cloud.points.size(), 10u) << c.a;  // rows 1..10
        EXPECT_EQ(details.removed_count, 10u);
        for (std::size_t i = 0; i < cloud.points.size(); i++) {
            EXPECT_NEAR(cloud.points[i].x, c.x, 1e-5) << c.a << " " << i;
            EXPECT_EQ(cloud.points[i].y, double(i + 1)) << i;
        }
    }
}

/// A field whose values put candidates exactly where the test wants them: a pixel whose value
/// is the level exactly keeps its centre, in world units.
TEST(BoundaryPointCloud, WorldUnitsAndTheLoneSurvivorRule)
{
    // One candidate only (value = level at (6, 4), its neighbours give the gradient): a single
    // point is dropped.
    struct Case { double scale; V expected; };
    for (const Case c : {Case{0.5, {1, 0}}, Case{1.0, {2, 0}}}) {
        auto b = field(12, 9, 0.f, 4, 4, c.scale);
        b.image.pixel(6, 4) = 0.5f;
        b.image.pixel(7, 4) = 0.5f;  // a second candidate, farther than the merge distance
        b.image.pixel(5, 4) = 0.f;
        for (std::uint32_t y = 0; y < 9; y++) { b.image.pixel(8, y) = 1.f; }
        geom::BoundaryPointCloudParams params;
        params.max_distance = 0.f;  // only pixels exactly on the level
        geom::BoundaryPointCloudAlgoDetails<double> details;
        const auto cloud = geom::point_cloud_from_image_boundary_sobel_variant(b, params, &details);
        ASSERT_EQ(cloud.points.size(), 2u);
        EXPECT_EQ(cloud.points[0], c.expected);
        EXPECT_EQ(cloud.points[1], (V{c.expected.x + c.scale, 0}));

        b.image.pixel(7, 4) = 1.f;  // no longer on the level, and (6, 4) keeps a gradient
        const auto lone = geom::point_cloud_from_image_boundary_sobel_variant(b, params, &details);
        EXPECT_TRUE(lone.points.empty());
        EXPECT_EQ(details.removed_count, 1u);
    }
}


/// The sampling written plainly over whole planes, with the filter's Sobel gradient: the
/// reference for the row-band implementation.
std::vector<V> reference_cloud(const ComponentBundle& b, const geom::BoundaryPointCloudParams& params)
{
    struct Cell { V p; float w = 0.f; bool valid = false; };
    const auto& v = b.image;
    const std::uint32_t W = v.width(), H = v.height();
    const auto [gx, gy] = bitmap::filter().sobel_intermediates(v);
    std::vector<Cell> cells(std::size_t(W) * H);
    const auto at = [&](std::uint32_t x, std::uint32_t y) -> Cell& { return cells[std::size_t(y) * W + x]; };
    const float level = std::clamp(params.level, 0.f, 1.f);
    for (std::uint32_t y = 1; y + 1 < H; y++) {
        for (std::uint32_t x = 1; x + 1 < W; x++) {
            const float a = gx.pixel(x, y), c = gy.pixel(x, y), m = a * a + c * c;
            if (m == 0.f) { continue; }
            const float d = v.pixel(x, y) - level, n = std::sqrt(m), u = std::abs(d) / n;
            if (!(u <= params.max_distance)) { continue; }
            const float sg = d > 0.f ? 1.f : (d < 0.f ? -1.f : 0.f);
            const float offx = u * sg * a / n, offy = u * sg * c / n;
            const auto& co = b.coordinates;
            at(x, y) = {{(double(x) - co.origin.x + double(offx)) * co.scale, (double(y) - co.origin.y + double(offy)) * co.scale}, 1.f - std::abs(d), true};
        }
    }
    const double r = double(params.merge_distance) * b.coordinates.scale;
    const auto close = [r](const Cell& p, const Cell& q) { return std::max(std::abs(p.p.x - q.p.x), std::abs(p.p.y - q.p.y)) < r; };
    for (std::uint32_t y = 1; y < H; y++) {
        for (std::uint32_t x = 1; x < W; x++) {
            Cell& c = at(x, y);
            if (!c.valid) { continue; }
            Cell* nb[4] = {&at(x - 1, y - 1), &at(x, y - 1), x + 1 < W ? &at(x + 1, y - 1) : nullptr, &at(x - 1, y)};
            for (Cell* n : nb) {
                if (!n || !n->valid || !close(*n, c)) { continue; }
                if (n->w > c.w) { c.valid = false; break; }
                n->valid = false;
            }
        }
    }
    std::vector<V> out;
    for (const auto& c : cells) { if (c.valid) { out.push_back(c.p); } }
    if (out.size() == 1) { out.clear(); }
    return out;
}

/// Smoothed random blobs: many boundaries in every direction, large enough for several bands.
TEST(BoundaryPointCloud, SameAsThePlainFullPlaneComputation)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> uni(0.f, 1.f);
    struct Case { std::uint32_t w, h; double ox, oy, scale; float merge; };
    for (const Case c : {Case{37, 23, 0, 0, 1, 0.4f}, Case{900, 700, 4, 4, 0.5, 0.4f}, Case{640, 1100, 2, 3, 1, 1.5f}}) {
        auto b = field(c.w, c.h, 0.f, c.ox, c.oy, c.scale);
        for (std::uint32_t y = 0; y < c.h; y++) {
            for (std::uint32_t x = 0; x < c.w; x++) { b.image.pixel(x, y) = uni(rng) < 0.5f ? 0.f : 1.f; }
        }
        b.image = bitmap::filter().linear_blur_5x5(bitmap::filter().linear_blur_5x5(b.image));
        geom::BoundaryPointCloudParams params;
        params.merge_distance = c.merge;
        const auto cloud = geom::point_cloud_from_image_boundary_sobel_variant(b, params);
        const auto expected = reference_cloud(b, params);
        ASSERT_GT(expected.size(), 10u);
        ASSERT_EQ(cloud.points.size(), expected.size()) << c.w << "x" << c.h;
        EXPECT_TRUE(cloud.points == expected) << c.w << "x" << c.h;
    }
}

}  // namespace
