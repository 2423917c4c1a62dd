#pragma once
// The start screen shown while no image is open: two lines of guidance in the middle of the
// viewport (the faint drawing behind them belongs to the shape renderer).

#include "geometry/shapes/bounding_box.h"

#include <array>
#include <string>

namespace background_screen {

/// "Drag and drop an image file here, or use the Ctrl+O shortcut." and "Supported formats: BMP,
/// JPEG, PNG, TGA and TIFF.", built once.
const std::array<std::string, 2>& information_texts();

/// The two lines centred on `screen_box`, one main-font line above and below its centre, at
/// size step 2, in `text_color`.
void draw_information_overlay(const shapes::BoundingBox2d<float>& screen_box, const std::array<float, 4>& text_color);

}  // namespace background_screen
