/*
 * Stores the shapes of each numbered asset behind a pimpl and hands renderers spans of pointers
 * into them. Every update replaces an asset's shapes, rebuilds its pointer list and bumps its
 * version. The populate_ methods then fill draw commands with spans over that list, so spans taken
 * earlier no longer hold after any update of the same asset. asset_draw_commands combines the
 * populate_ calls into one command per layer plus one for the node paths.
 */
#include "renderer/graphics_hub.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace renderer {

struct GraphicsHub::Impl
{
    struct GeometricShapes
    {
        std::vector<shapes::AllShapes<double>> shapes;
        // Rebuilt after every change to shapes, because reallocating that vector moves its
        // elements.
        std::vector<const shapes::AllShapes<double>*> shape_ptrs;  ///< one per shape, in order
        float stroke_width = 0.f;
        unsigned version = 0;
        /// A layered asset's layers: the shapes [begin, end) of each; the node paths follow the
        /// last one.
        struct Layer
        {
            std::array<float, 4> color{};
            std::size_t begin = 0, end = 0;
            bool visible = true;
        };
        std::vector<Layer> layers;

        void rebuild_ptrs()
        {
            shape_ptrs.clear();
            shape_ptrs.reserve(shapes.size());
            for (const auto& s : shapes) { shape_ptrs.push_back(&s); }
        }
        // Leaves stroke_width and version as they are; each caller decides whether to bump the
        // version.
        void clear()
        {
            shape_ptrs.clear();
            shapes.clear();
            layers.clear();
        }
        /// The span of shapes [begin, end).
        stdutils::Span<const shapes::AllShapes<double>* const> span(std::size_t begin, std::size_t end) const
        {
            // An empty or out-of-range run gives an empty span rather than a pointer past the
            // list.
            if (begin >= end || end > shape_ptrs.size()) { return {}; }
            return stdutils::Span<const shapes::AllShapes<double>* const>(shape_ptrs.data() + begin, end - begin);
        }
    };

    // Asset 0 exists from construction, so the first added asset gets id 1.
    std::vector<GeometricShapes> assets{GeometricShapes{}};

    GeometricShapes& at(unsigned id)
    {
        if (id >= assets.size()) { throw std::out_of_range("vector"); }
        return assets[id];
    }
    const GeometricShapes& at(unsigned id) const
    {
        if (id >= assets.size()) { throw std::out_of_range("vector"); }
        return assets[id];
    }
};

GraphicsHub::GraphicsHub() : p_impl(std::make_unique<Impl>()) {}
GraphicsHub::~GraphicsHub() = default;
GraphicsHub::GraphicsHub(GraphicsHub&&) noexcept = default;
GraphicsHub& GraphicsHub::operator=(GraphicsHub&&) noexcept = default;

unsigned GraphicsHub::add_geometric_asset()
{
    p_impl->assets.emplace_back();
    return static_cast<unsigned>(p_impl->assets.size() - 1);
}

void GraphicsHub::update_geometry(unsigned id, const BezierPaths& paths)
{
    auto& asset = p_impl->at(id);
    asset.clear();
    if (paths.empty()) { return; }
    asset.shapes.reserve(paths.size());
    for (const auto& path : paths.elements) { asset.shapes.emplace_back(path); }
    asset.rebuild_ptrs();
    asset.version++;
}

void GraphicsHub::update_color_layers(unsigned id, std::span<const LayerInput> layers, std::span<const BezierPath> node_paths)
{
    auto& asset = p_impl->at(id);
    asset.clear();
    std::size_t count = node_paths.size();
    for (const LayerInput& layer : layers) { count += layer.paths ? layer.paths->size() : 0; }
    if (count == 0) { return; }
    asset.shapes.reserve(count);
    for (const LayerInput& layer : layers)
    {
        Impl::GeometricShapes::Layer entry;
        entry.color = layer.color;
        // Example: layers of 3 and 2 paths followed by 4 node paths give the runs [0, 3) and [3,
        // 5), with the node paths in [5, 9).
        entry.begin = asset.shapes.size();
        // A layer with null paths still gets an entry, with begin equal to end, so layer indices
        // stay aligned with the input.
        if (layer.paths)
        {
            for (const auto& path : *layer.paths) { asset.shapes.emplace_back(path); }
        }
        entry.end = asset.shapes.size();
        asset.layers.push_back(entry);
    }
    for (const auto& path : node_paths) { asset.shapes.emplace_back(path); }
    asset.rebuild_ptrs();
    asset.version++;
}

std::size_t GraphicsHub::nb_layers(unsigned id) const { return p_impl->at(id).layers.size(); }

void GraphicsHub::set_layer_visible(unsigned id, std::size_t layer, bool visible)
{
    auto& asset = p_impl->at(id);
    // An unchanged visibility returns before the version bump, so renderers do not rebuild for
    // nothing.
    if (layer >= asset.layers.size() || asset.layers[layer].visible == visible) { return; }
    asset.layers[layer].visible = visible;
    asset.version++;
}

bool GraphicsHub::layer_visible(unsigned id, std::size_t layer) const
{
    const auto& asset = p_impl->at(id);
    return layer < asset.layers.size() && asset.layers[layer].visible;
}

void GraphicsHub::populate_layer(unsigned id, std::size_t layer, DrawCommand<double>& command) const
{
    const auto& asset = p_impl->at(id);
    // The stroke width is set even when the layer is out of range and the command gets no shapes.
    command.stroke_width = asset.stroke_width;
    if (layer >= asset.layers.size())
    {
        command.shapes = {};
        return;
    }
    const auto& entry = asset.layers[layer];
    command.shapes = entry.visible ? asset.span(entry.begin, entry.end) : stdutils::Span<const shapes::AllShapes<double>* const>();
    command.fill_color = entry.color;
}

void GraphicsHub::populate_node_paths(unsigned id, DrawCommand<double>& command) const
{
    const auto& asset = p_impl->at(id);
    command.stroke_width = asset.stroke_width;
    // Node paths start at the last layer's end; a plain asset has none and gets an empty span.
    command.shapes = asset.layers.empty() ? stdutils::Span<const shapes::AllShapes<double>* const>()
                                          : asset.span(asset.layers.back().end, asset.shape_ptrs.size());
}

void GraphicsHub::update_geometric_properties(unsigned id, const GeometricProperties& properties)
{
    auto& asset = p_impl->at(id);
    if (asset.stroke_width != properties.stroke_width)
    {  // also true when either is NaN
        asset.stroke_width = properties.stroke_width;
        asset.version++;
    }
}

void GraphicsHub::copy_geometry(unsigned dst, unsigned src)
{
    auto& to = p_impl->at(dst);
    const auto& from = p_impl->at(src);
    // This check comes after both lookups, so an invalid id throws even when dst equals src.
    if (dst == src) { return; }
    to.shapes = from.shapes;
    to.layers = from.layers;
    to.rebuild_ptrs();
    to.stroke_width = from.stroke_width;
    // Example: dst at version 3 and src at version 7 give 8, higher than both, so a renderer that
    // cached either version sees a change.
    to.version = std::max(to.version, from.version) + 1;
}

void GraphicsHub::clear_geometry(unsigned id)
{
    auto& asset = p_impl->at(id);
    asset.clear();
    // Bumps even when the asset was already empty.
    asset.version++;
}

void GraphicsHub::populate_shapes(unsigned id, DrawCommand<double>& command, unsigned* version) const
{
    const auto& asset = p_impl->at(id);
    command.shapes = asset.shape_ptrs.empty()
                         ? stdutils::Span<const shapes::AllShapes<double>* const>()
                         : stdutils::Span<const shapes::AllShapes<double>* const>(asset.shape_ptrs.data(), asset.shape_ptrs.size());
    command.stroke_width = asset.stroke_width;
    if (version) { *version = asset.version; }
}

std::vector<DrawCommand<double>> asset_draw_commands(const GraphicsHub& hub, unsigned id, const DrawCommand<double>& look)
{
    std::vector<DrawCommand<double>> commands;
    const std::size_t layers = hub.nb_layers(id);
    if (layers == 0)
    {
        commands.push_back(look);
        hub.populate_shapes(id, commands.back(), nullptr);
        return commands;
    }
    commands.reserve(layers + 1);
    for (std::size_t k = 0; k < layers; ++k)
    {
        DrawCommand<double>& c = commands.emplace_back(look);
        // Layer commands never draw nodes; the last command draws them once for every layer.
        c.show_points = false;
        hub.populate_layer(id, k, c);
    }
    DrawCommand<double>& nodes = commands.emplace_back(look);
    nodes.draw_outline = false;
    nodes.draw_fill = false;
    hub.populate_node_paths(id, nodes);
    // The node command is kept with no shapes, so a layered asset always yields layers + 1
    // commands.
    if (!look.show_points) { nodes.shapes = {}; }
    return commands;
}

unsigned GraphicsHub::version(unsigned id) const { return p_impl->at(id).version; }
std::size_t GraphicsHub::nb_shapes(unsigned id) const { return p_impl->at(id).shape_ptrs.size(); }

}  // namespace renderer
