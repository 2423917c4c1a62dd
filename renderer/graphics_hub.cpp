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
        std::vector<const shapes::AllShapes<double>*> shape_ptrs;  ///< one per shape, in order
        float stroke_width = 0.f;
        unsigned version = 0;

        void rebuild_ptrs()
        {
            shape_ptrs.clear();
            shape_ptrs.reserve(shapes.size());
            for (const auto& s : shapes) { shape_ptrs.push_back(&s); }
        }
        void clear()
        {
            shape_ptrs.clear();
            shapes.clear();
        }
    };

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
    if (dst == src) { return; }
    to.shapes = from.shapes;
    to.rebuild_ptrs();
    to.stroke_width = from.stroke_width;
    to.version = std::max(to.version, from.version) + 1;
}

void GraphicsHub::clear_geometry(unsigned id)
{
    auto& asset = p_impl->at(id);
    asset.clear();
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

unsigned GraphicsHub::version(unsigned id) const { return p_impl->at(id).version; }
std::size_t GraphicsHub::nb_shapes(unsigned id) const { return p_impl->at(id).shape_ptrs.size(); }

}  // namespace renderer
