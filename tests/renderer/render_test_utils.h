#pragma once
// Small helpers shared by the OpenGL tests: a canvas that maps world units to pixels one to
// one, and pixel access by rows from the top. (The log recorder is the tests' shared one,
// tests/support/log_recorder.h.)

#include "bitmap/image.h"
#include "renderer/canvas.h"
#include "stdutils/log_fn.h"

#include <string>
#include <utility>
#include <vector>

namespace renderer_test {

/// World x 0..w and y 0..h onto a w x h framebuffer, one pixel per unit; world y grows
/// downwards when flip_y is set (y = 0 is the top row).
inline renderer::Canvas<float> pixel_canvas(int w, int h, bool flip_y = true)
{
    shapes::BoundingBox2d<float> view;
    view.add(0.f, 0.f).add(static_cast<float>(w), static_cast<float>(h));
    shapes::BoundingBox2d<float> screen = view;
    return renderer::Canvas<float>::reframe_in_screen_space(view, screen, flip_y);
}

/// Pixel (x, y) counted from the top row of an image stored bottom row first.
inline const bitmap::ColorPixel& top_down(const bitmap::Image<bitmap::ColorPixel>& image, std::uint32_t x, std::uint32_t y)
{
    return image(x, image.height() - 1 - y);
}

}  // namespace renderer_test
