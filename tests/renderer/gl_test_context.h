#pragma once
// Test-only OpenGL context: a hidden 3.3 core GLFW window made current, with libepoxy as the
// loader. Its default framebuffer is never read (its contents are undefined for a hidden
// window); tests draw into framebuffer objects.

#include "bitmap/image.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace renderer_test {

/// Opens the context once per process (a GoogleTest environment calls it); false when no
/// display or no 3.3 core context is available.
bool ensure_gl_context();

/// A plain RGBA8 framebuffer object of its own, for tests that draw without RGBATexture.
class TestFramebuffer
{
public:
    TestFramebuffer(int width, int height);
    ~TestFramebuffer();
    TestFramebuffer(const TestFramebuffer&) = delete;
    TestFramebuffer& operator=(const TestFramebuffer&) = delete;
    unsigned id() const noexcept { return m_fb; }
    void clear(float r, float g, float b, float a);
    /// The pixels, bottom row first.
    bitmap::Image<bitmap::ColorPixel> read() const;

private:
    int m_width = 0;
    int m_height = 0;
    unsigned m_fb = 0;
    unsigned m_tex = 0;
};

/// Writes an image as PNG into the tests' build folder (the working directory of the tests),
/// flipping rows when the image comes bottom row first, and returns the path.
std::filesystem::path save_png(const bitmap::Image<bitmap::ColorPixel>& image, const std::string& name, bool bottom_row_first);

/// Number of pixels whose colour is within `tol` of `color` on every channel.
std::size_t count_pixels(const bitmap::Image<bitmap::ColorPixel>& image, bitmap::ColorPixel color, int tol = 0);

}  // namespace renderer_test
