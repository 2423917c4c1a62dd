#pragma once
// GraphicsHub: the geometry that draw commands point to. Numbered assets, each a list of shapes
// (owned here) with a stroke width and a version that grows at every change; renderers compare
// versions to decide when to rebuild their tessellation.
//
// An asset is plain (one group of shapes, drawn in the look its renderer chooses) or made of
// colour layers: consecutive runs of its shapes, each filled with its own colour and shown or
// hidden on its own, followed by a run of node paths whose nodes stand for every layer's once
// (the layers share their boundaries). populate_asset_commands (renderer/asset_commands.h) turns
// either kind into a renderer's draw commands.

#include "geometry/shapes/primitives.h"
#include "geometry/shapes/shape_variant.h"
#include "renderer/tessellation.h"
#include "stdutils/nested_set.h"

#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace renderer {

class GraphicsHub
{
public:
    struct GeometricProperties
    {
        float stroke_width = 0.f;  ///< world units
    };
    using BezierPath = shapes::CubicBezierPath<shapes::Vect2d<double>>;
    using BezierPaths = stdutils::NestedSet<BezierPath>;
    /// One colour layer to store: its colour and its closed paths (even-odd).
    struct LayerInput
    {
        std::array<float, 4> color{0.f, 0.f, 0.f, 1.f};
        const std::vector<BezierPath>* paths = nullptr;
    };

    /// Holds asset 0, empty.
    GraphicsHub();
    ~GraphicsHub();
    GraphicsHub(GraphicsHub&&) noexcept;
    GraphicsHub& operator=(GraphicsHub&&) noexcept;
    GraphicsHub(const GraphicsHub&) = delete;
    GraphicsHub& operator=(const GraphicsHub&) = delete;

    /// The id of a new empty asset (no shapes, stroke width 0, version 0).
    unsigned add_geometric_asset();

    // Every operation below throws std::out_of_range "vector" for an id outside the table.

    /// The asset becomes one shape per path of the set, in its stored order (the nesting is not
    /// kept), and its version grows by one. An empty set only empties the asset (same version).
    void update_geometry(unsigned id, const BezierPaths& paths);
    /// The asset becomes the layers' paths, layer after layer, then `node_paths` (each layer
    /// shown), and its version grows by one. No layer and no node path only empties it.
    void update_color_layers(unsigned id, std::span<const LayerInput> layers, std::span<const BezierPath> node_paths);
    /// Layers of the asset; 0 for a plain one.
    std::size_t nb_layers(unsigned id) const;
    /// Shows or hides a layer (ignored out of range); a change bumps the version.
    void set_layer_visible(unsigned id, std::size_t layer, bool visible);
    bool layer_visible(unsigned id, std::size_t layer) const;
    /// Points the command at layer k's shapes (none while it is hidden or out of range) and gives
    /// it the layer's colour as its fill colour and the asset's stroke width.
    void populate_layer(unsigned id, std::size_t layer, DrawCommand<double>& command) const;
    /// Points the command at the node paths of a layered asset, with the asset's stroke width.
    void populate_node_paths(unsigned id, DrawCommand<double>& command) const;
    /// A different stroke width (or a NaN on either side) is stored and bumps the version.
    void update_geometric_properties(unsigned id, const GeometricProperties& properties);
    /// dst receives a copy of src's shapes and stroke width, with version max(dst, src) + 1;
    /// nothing happens when dst == src.
    void copy_geometry(unsigned dst, unsigned src);
    /// Empties the asset and bumps its version.
    void clear_geometry(unsigned id);
    /// Points the command at the asset's shapes (null and 0 when empty) and gives it the asset's
    /// stroke width; stores the asset's version in *version when given.
    void populate_shapes(unsigned id, DrawCommand<double>& command, unsigned* version) const;

    /// The version and the number of shapes of an asset.
    unsigned version(unsigned id) const;
    std::size_t nb_shapes(unsigned id) const;

private:
    struct Impl;
    std::unique_ptr<Impl> p_impl;
};

/// The draw commands that show an asset in `look`, with the asset's stroke width. A plain asset:
/// one command, its shapes. A layered one: a command per layer, its shapes (none while hidden)
/// filled with its colour and without nodes, then one that draws only the nodes of the node
/// paths (when the look shows nodes).
std::vector<DrawCommand<double>> asset_draw_commands(const GraphicsHub& hub, unsigned id, const DrawCommand<double>& look);

}  // namespace renderer
