#pragma once
// Path assets built into the program: 0 the empty asset, 1 "square", 2 "bird" (the start
// screen's drawing). Built once, on first use.

#include "geometry/shapes/path_asset.h"
#include "geometry/shapes/vect.h"

#include <array>

namespace renderer::embedded_assets {

using Asset = shapes::PathAsset<shapes::Vect2d<double>>;

/// The asset of an index; 3 or more throws std::out_of_range "array::at".
const Asset& get(unsigned index);
/// The three assets.
const std::array<Asset, 3>& all_assets();

}  // namespace renderer::embedded_assets
