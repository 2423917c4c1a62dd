#pragma once
// Small helpers shared by the OpenGL tests: a canvas that maps world units to pixels one to
// one, log capture, and pixel access by rows from the top.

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

/// A log callback that stores every line.
struct Log
{
    std::vector<std::pair<int, std::string>> lines;
    stdutils::io::LogFn fn = [this](int code, std::string_view message) { lines.emplace_back(code, std::string(message)); };
    std::size_t count(int code) const
    {
        std::size_t n = 0;
        for (const auto& l : lines) { n += l.first == code ? 1 : 0; }
        return n;
    }
};

/// Pixel (x, y) counted from the top row of an image stored bottom row first.
inline const bitmap::ColorPixel& top_down(const bitmap::Image<bitmap::ColorPixel>& image, std::uint32_t x, std::uint32_t y)
{
    return image(x, image.height() - 1 - y);
}

}  // namespace renderer_test
