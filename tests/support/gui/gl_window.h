#pragma once
// The one OpenGL window of a test or benchmark process, opened with the application's own window
// code (gui::create_glfw_window_load_opengl: a 3.3 core context, no multisampling under a
// software rasteriser), optionally with its Dear ImGui context and the main font; and what the
// tests that draw into framebuffer objects share: a plain RGBA8 framebuffer object, pixel counts
// and PNG files of its pixels.
//
// The window library allows one window context per process (a second one stays empty), so a
// process opens one GlWindow and its tests share it. No GoogleTest here: the benchmarks link it
// too (gl_environment.h registers it for GoogleTest programs, ui_window.h is the fixture of the
// user-interface tests).

#include "bitmap/image.h"
#include "gui/glfw_window_context.h"
#include "gui/ui_context.h"
#include "stdutils/log_fn.h"

#include <filesystem>
#include <memory>
#include <string>

namespace test {

class GlWindow
{
public:
    struct Spec
    {
        int width = 64;
        int height = 64;
        /// Samples of the window's framebuffer asked for (a software rasteriser gets none).
        int msaa_samples = 0;
        const char* title = "Pelmora GL test";
        /// Shown on the screen; a hidden window still has its context, for offscreen drawing
        /// (its default framebuffer's contents are then undefined: draw into framebuffer objects).
        bool visible = true;
        /// With the Dear ImGui context (the application's flags: no .ini file, custom cursors).
        bool imgui = false;
        /// The folder of the main font, registered at 16 px with the application's style; empty:
        /// the library's built-in font and its own style.
        std::filesystem::path fonts_folder;
    };

    /// Opens the window (and the Dear ImGui context); ok() tells whether everything opened. `log`
    /// (may be null) must outlive the window.
    GlWindow(const Spec& spec, const stdutils::io::LogFn* log);
    /// The Dear ImGui context first, then the window and the window library.
    ~GlWindow();
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    bool ok() const noexcept { return !window_failed && !imgui_failed; }

    std::unique_ptr<gui::GLFWWindowContext> window;
    std::unique_ptr<gui::DearImGuiContext> imgui;  ///< null unless Spec::imgui is set
    bool window_failed = true;
    bool imgui_failed = false;
    /// The window's default framebuffer, as its creation reports it (a sentinel before).
    unsigned back_framebuffer = 12345;
};

/// Opens a hidden 64 x 64 window once per process, for tests and benchmarks that draw into
/// framebuffer objects; false without a display or an OpenGL 3.3 core context. The window is
/// closed when the process ends.
bool ensure_gl_context();

/// Waits until the GL has finished every command (software rendering included).
void gl_finish();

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

/// Writes an image as `name`.png into the working folder (the tests' build folder), flipping rows
/// when the image comes bottom row first; its path.
std::filesystem::path save_image_png(const bitmap::Image<bitmap::ColorPixel>& image, const std::string& name, bool bottom_row_first);

/// Number of pixels whose colour is within `tol` of `color` on every channel.
std::size_t count_pixels(const bitmap::Image<bitmap::ColorPixel>& image, bitmap::ColorPixel color, int tol = 0);

}  // namespace test
