// GraphicsHub versions and shapes; the built-in assets.
#include "renderer/embedded_assets.h"
#include "renderer/graphics_hub.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

using renderer::GraphicsHub;
using V = shapes::Vect2d<double>;
using Cbp = shapes::CubicBezierPath<V>;

// Builds three paths that differ in closed flag and control point count (two closed with three
// points, one open with four), so the tests can tell them apart after they pass through the hub.
GraphicsHub::BezierPaths three_paths()
{
    GraphicsHub::BezierPaths set;
    set.push_back(Cbp{true, {V(0, 0), V(1, 0), V(2, 0)}});
    set.push_back(Cbp{true, {V(0, 1), V(1, 1), V(2, 1)}});
    set.push_back(Cbp{false, {V(0, 2), V(1, 2), V(2, 2), V(3, 2)}});
    set.ends[0] = 2;  // nesting is not kept by the hub
    return set;
}

// Counts the version across every step: 0 on creation, unchanged by the empty set, 1 after the
// three paths, 2 after width 2, 4 after the two NaN widths, 5 after width 1.5, 6 after the clear.
TEST(GraphicsHub, GeometryAndPropertyVersions)
{
    GraphicsHub hub;
    const unsigned id = hub.add_geometric_asset();
    EXPECT_EQ(id, 1u);
    EXPECT_EQ(hub.version(id), 0u);

    hub.update_geometry(id, {});
    EXPECT_EQ(hub.version(id), 0u);  // empty set: empty asset, version unchanged
    hub.update_geometry(id, three_paths());
    EXPECT_EQ(hub.nb_shapes(id), 3u);
    EXPECT_EQ(hub.version(id), 1u);

    hub.update_geometric_properties(id, {2.f});
    hub.update_geometric_properties(id, {2.f});
    EXPECT_EQ(hub.version(id), 2u);  // the same width twice bumps once
    // In IEEE comparison NaN is unequal even to itself, so each of these calls counts as a change:
    // 2 -> 3 -> 4.
    hub.update_geometric_properties(id, {std::numeric_limits<float>::quiet_NaN()});
    hub.update_geometric_properties(id, {std::numeric_limits<float>::quiet_NaN()});
    EXPECT_EQ(hub.version(id), 4u);  // NaN never equals

    renderer::DrawCommand<double> cmd;
    unsigned version = 0;
    hub.update_geometric_properties(id, {1.5f});
    // populate_shapes fills the command with the asset's shape pointers and stroke width, and
    // writes the asset's version through the given pointer.
    hub.populate_shapes(id, cmd, &version);
    EXPECT_EQ(version, 5u);
    EXPECT_EQ(cmd.stroke_width, 1.5f);
    ASSERT_EQ(cmd.shapes.size(), 3u);
    const auto* third = std::get_if<Cbp>(cmd.shapes[2]);
    ASSERT_NE(third, nullptr);
    EXPECT_FALSE(third->closed);
    EXPECT_EQ(third->control_points.size(), 4u);

    hub.clear_geometry(id);
    EXPECT_EQ(hub.version(id), 6u);
    // A null version pointer is accepted; after the clear the command's span is empty with a null
    // data pointer.
    hub.populate_shapes(id, cmd, nullptr);
    EXPECT_EQ(cmd.shapes.data(), nullptr);
    EXPECT_EQ(cmd.shapes.size(), 0u);
}

// copy_geometry(destination, source): copying an asset onto itself keeps its version, while
// copying a into b bumps b once (5 -> 6) and brings a's last stroke width, 2.
TEST(GraphicsHub, CopyGeometryAndBadIds)
{
    GraphicsHub hub;
    const unsigned a = hub.add_geometric_asset();
    const unsigned b = hub.add_geometric_asset();
    hub.update_geometry(a, three_paths());
    // a reaches version 3 as 1 from the geometry, then 2 and 3 from widths 1 and 2.
    for (int i = 0; i < 2; i++) { hub.update_geometric_properties(a, {static_cast<float>(i + 1)}); }  // a: version 3
    for (int i = 0; i < 5; i++) { hub.update_geometric_properties(b, {static_cast<float>(i + 1)}); }  // b: version 5
    ASSERT_EQ(hub.version(a), 3u);
    hub.copy_geometry(a, a);
    EXPECT_EQ(hub.version(a), 3u);
    hub.copy_geometry(b, a);
    EXPECT_EQ(hub.version(b), 6u);
    EXPECT_EQ(hub.nb_shapes(b), 3u);
    // The copy has pointers of its own: clearing the source leaves it intact.
    hub.clear_geometry(a);
    renderer::DrawCommand<double> cmd;
    hub.populate_shapes(b, cmd, nullptr);
    ASSERT_EQ(cmd.shapes.size(), 3u);
    EXPECT_EQ(std::get<Cbp>(*cmd.shapes[0]).control_points.size(), 3u);
    EXPECT_EQ(cmd.stroke_width, 2.f);

    // The unary plus turns each captureless lambda into a plain function pointer, so the
    // initializer list has a single element type; each call names an id that was never handed out
    // and must throw out_of_range.
    for (auto fn : {+[](GraphicsHub& h) { h.clear_geometry(9); }, +[](GraphicsHub& h) { h.copy_geometry(0, 9); },
                    +[](GraphicsHub& h) { h.update_geometry(9, {}); }})
    {
        try
        {
            fn(hub);
            ADD_FAILURE() << "no exception";
        }
        catch (const std::out_of_range& e)
        {
            EXPECT_STREQ(e.what(), "vector");
        }
    }
}

// The built-in table has three entries indexed from 0: an empty asset with a unit box, a 100-wide
// square with one point path, and the bird with four closed Bézier paths.
TEST(EmbeddedAssets, TableOfThree)
{
    namespace ea = renderer::embedded_assets;
    EXPECT_EQ(ea::all_assets().size(), 3u);
    const auto& empty = ea::get(0);
    EXPECT_TRUE(empty.cubic_bezier_paths.empty());
    EXPECT_EQ(empty.bounding_box.x_max, 1.0);

    const auto& square = ea::get(1);
    EXPECT_EQ(square.name, "square");
    ASSERT_EQ(square.point_paths.size(), 1u);
    EXPECT_EQ(square.bounding_box.x_max, 100.0);
    EXPECT_EQ(square.bounding_box.y_min, 0.0);

    const auto& bird = ea::get(2);
    EXPECT_EQ(bird.name, "bird");
    const auto& paths = bird.cubic_bezier_paths;
    ASSERT_EQ(paths.size(), 4u);
    EXPECT_EQ(paths.ends, (std::vector<std::size_t>{4, 2, 3, 4}));
    const std::size_t sizes[] = {204, 6, 18, 6};
    for (std::size_t k = 0; k < 4; k++)
    {
        EXPECT_TRUE(paths.elements[k].closed);
        EXPECT_EQ(paths.elements[k].control_points.size(), sizes[k]) << k;
    }
    EXPECT_NEAR(bird.bounding_box.x_min, 41.7148, 1e-9);
    EXPECT_NEAR(bird.bounding_box.x_max, 712.888, 1e-9);
    EXPECT_NEAR(bird.bounding_box.y_min, 13.9448, 1e-9);
    EXPECT_NEAR(bird.bounding_box.y_max, 563.749, 1e-9);

    try
    {
        // Index 3 is one past the three entries.
        ea::get(3);
        ADD_FAILURE() << "no exception";
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ(e.what(), "array::at");
    }
}

}  // namespace
