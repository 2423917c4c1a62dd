// RGBATexture: supersampling and multisampling, read-back orientation and premultiplied bytes.
#include "render_test_utils.h"
#include "renderer/draw_2d.h"
#include "renderer/rgba_texture.h"
#include "tests/support/gui/gl_environment.h"
#include "tests/support/log_recorder.h"

#include <gtest/gtest.h>

namespace {

using bitmap::ColorPixel;
using renderer::RGBATexture;

TEST(RGBATexture, SettingsAreNormalised)
{
    RGBATexture one({100, 50, 1, 0, 0}, nullptr);
    EXPECT_TRUE(one.initialized());
    EXPECT_EQ(one.msaa_samples(), 0u);  // MSAA 1 means none
    EXPECT_EQ(one.width(), 100);        // SSAA 0 renders at the base size
    EXPECT_EQ(one.height(), 50);
    RGBATexture two({100, 50, 0, 2, 0}, nullptr);
    EXPECT_EQ(two.width(), 200);
    EXPECT_EQ(two.get_framebuffer_bb().y_max, 100.f);
    EXPECT_EQ(two.dump().width(), 100u);
    EXPECT_FALSE(RGBATexture().initialized());

    test::LogRecorder log;
    RGBATexture clamped({8, 8, 16, 1, 0}, &log.fn);
    EXPECT_EQ(clamped.msaa_samples(), 4u);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].second, "renderer::RGBATexture{" + std::to_string(clamped.id()) + "} MSAA samples clamped to max value (4)");
    EXPECT_TRUE(clamped.update_framebuffer_size(16, 4));
    EXPECT_EQ(clamped.width(), 16);
}

struct AntialiasCase
{
    unsigned msaa;
    unsigned ssaa;
};

class RGBATextureAA : public ::testing::TestWithParam<AntialiasCase>
{};

/// A red half-transparent triangle over a transparent target: the base is the lower edge
/// of the framebuffer (world y 0..8 at the bottom on a y-up canvas), the hypotenuse diagonal.
TEST_P(RGBATextureAA, EdgesOrientationAndPremultipliedBytes)
{
    const auto [msaa, ssaa] = GetParam();
    constexpr int W = 40, H = 20;
    RGBATexture texture({W, H, msaa, ssaa, 0}, nullptr);
    ASSERT_TRUE(texture.initialized());
    // The renderer multisamples its draws with the target's sample count.
    renderer::Draw2D draw({0, texture.get_framebuffer_id(), static_cast<int>(texture.msaa_samples())}, nullptr);
    const int rw = texture.width(), rh = texture.height();
    ASSERT_TRUE(draw.update_framebuffer_size(rw, rh));
    // World = base pixels; y grows upwards, so world y 0 is the bottom row.
    shapes::BoundingBox2d<float> view;
    view.add(0.f, 0.f).add(static_cast<float>(W), static_cast<float>(H));
    const auto canvas = renderer::Canvas<float>::reframe_in_screen_space(view, texture.get_framebuffer_bb(), false);

    auto& list = draw.draw_list();
    list.clear_all();
    // Opaque bar along the bottom 4 rows, and a half-transparent triangle with a slanted edge above it.
    for (const auto& v : {std::array<float, 3>{0, 0, 0}, {40, 0, 0}, {0, 4, 0}, {40, 4, 0}, {5, 6, 0}, {35, 6, 0}, {5, 16, 0}})
    {
        list.vertices.push_back(v);
    }
    for (unsigned i : {0u, 1u, 2u, 1u, 3u, 2u}) { list.indices.push_back(i); }
    for (unsigned i : {4u, 5u, 6u}) { list.indices.push_back(i); }
    renderer::DrawList::DrawCall bar;
    bar.cmd = renderer::DrawCmd::Triangles;
    bar.index_range = {0, 6};
    bar.color = {0.f, 0.f, 1.f, 1.f};
    renderer::DrawList::DrawCall tri = bar;
    tri.index_range = {6, 9};
    tri.color = {1.f, 0.f, 0.f, 0.5f};
    list.draw_calls = {bar, tri};
    texture.clear_framebuffer({0.f, 0.f, 0.f, 0.f});
    draw.clear_framebuffer({0.f, 0.f, 0.f, 0.f});
    draw.render(canvas, renderer::CanvasHalf::Whole);
    const auto out = texture.dump();
    ASSERT_EQ(out.width(), static_cast<std::uint32_t>(W));
    ASSERT_EQ(out.height(), static_cast<std::uint32_t>(H));
    test::save_image_png(out, "rgba_texture_msaa" + std::to_string(msaa) + "_ssaa" + std::to_string(ssaa), true);

    // Bottom row first: the bar (world y 0..4) is in the first rows of the image.
    EXPECT_EQ(out(20, 0), (ColorPixel{0, 0, 255, 255}));
    EXPECT_EQ(out(20, 3), (ColorPixel{0, 0, 255, 255}));
    EXPECT_EQ(out(20, 19).a, 0);
    // Premultiplied: red 0.5 over transparent gives about (128, 0, 0, 128).
    const ColorPixel inside = out(8, 7);
    EXPECT_NEAR(inside.r, 128, 1);
    EXPECT_NEAR(inside.a, 128, 1);
    EXPECT_EQ(inside.g, 0);
    // Along the slanted edge some pixels are partly covered only when antialiased.
    std::size_t partial = 0;
    for (std::uint32_t y = 6; y < 16; y++)
    {
        for (std::uint32_t x = 5; x < 35; x++)
        {
            const auto a = out(x, y).a;
            partial += (a > 2 && a < 126) ? 1 : 0;
        }
    }
    if (msaa > 1 || ssaa > 1) { EXPECT_GT(partial, 5u); }
    else { EXPECT_EQ(partial, 0u); }
}

INSTANTIATE_TEST_SUITE_P(Settings, RGBATextureAA,
                         ::testing::Values(AntialiasCase{0, 1}, AntialiasCase{0, 2}, AntialiasCase{4, 1}, AntialiasCase{4, 2}),
                         [](const auto& info) {
                             return "msaa" + std::to_string(info.param.msaa) + "_ssaa" + std::to_string(info.param.ssaa);
                         });

}  // namespace
