#pragma once
// GraphicsHub: the geometry that draw commands point to. Numbered assets, each a list of shapes
// (owned here) with a stroke width and a version that grows at every change; renderers compare
// versions to decide when to rebuild their tessellation.

#include "geometry/shapes/primitives.h"
#include "geometry/shapes/shape_variant.h"
#include "renderer/tessellation.h"
#include "stdutils/nested_set.h"

#include <memory>

namespace renderer {

class GraphicsHub
{
public:
    struct GeometricProperties
    {
        float stroke_width = 0.f;  ///< world units
    };
    using BezierPaths = stdutils::NestedSet<shapes::CubicBezierPath<shapes::Vect2d<double>>>;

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

}  // namespace renderer
