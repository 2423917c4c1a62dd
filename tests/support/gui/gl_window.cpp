/*
 * Helpers for GL tests. GlWindow opens a window through the application's GLFW helper, optionally
 * adding a Dear ImGui context and the main font. ensure_gl_context keeps one hidden window for the
 * whole process, so its context must exist before any other call here issues GL commands.
 * TestFramebuffer owns a texture attached as the colour target of its framebuffer object; read
 * copies the pixels back bottom row first. save_image_png turns rows top-down for the PNG, and
 * count_pixels counts colour matches within a tolerance.
 */
#include "tests/support/gui/gl_window.h"

#include "gui/style.h"
#include "tests/support/png_file.h"

#include <epoxy/gl.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace test {

GlWindow::GlWindow(const Spec& spec, const stdutils::io::LogFn* log)
{
    gui::GLFWOptions options;
    options.identifier = "quillery";
    options.title = spec.title;
    options.vsync = false;
    options.msaa_samples = spec.msaa_samples;
    options.visible = spec.visible;
    // The creation reports failure and the default framebuffer through window_failed and
    // back_framebuffer, which it receives by reference.
    window = std::make_unique<gui::GLFWWindowContext>(
        gui::create_glfw_window_load_opengl(spec.width, spec.height, options, window_failed, back_framebuffer, log));
    // Without ImGui, imgui_failed stays false, so ok() depends only on the window.
    if (window_failed || !spec.imgui) { return; }
    // The flag starts as failed and is passed to the ImGui context by reference.
    imgui_failed = true;
    imgui = std::make_unique<gui::DearImGuiContext>(window->window(), imgui_failed,
                                                    gui::DearImGuiContext::no_ini_file | gui::DearImGuiContext::custom_cursors);
    if (imgui_failed || spec.fonts_folder.empty()) { return; }
    // register_main_font takes a reference, so a null log is replaced by a static no-op that
    // outlives the call.
    static const stdutils::io::LogFn no_log = [](int, std::string_view) {};
    gui::imgui_set_style(false);
    imgui->register_main_font(spec.fonts_folder, "Lato-Semibold.ttf", 16.f, true, log ? *log : no_log);
    imgui->set_ui_scaling(1.f);
}

GlWindow::~GlWindow()
{
    // The ImGui context was built on this window, so it is destroyed before the window.
    imgui.reset();
    window.reset();
}

namespace {

// Lives until static destruction at process end; the window is never reopened.
std::unique_ptr<GlWindow> g_context;

}  // namespace

bool ensure_gl_context()
{
    // Later calls return the first outcome and never retry a failed open.
    if (g_context) { return g_context->ok(); }
    GlWindow::Spec spec;
    spec.title = "Pelmora offscreen GL";
    spec.visible = false;
    g_context = std::make_unique<GlWindow>(spec, nullptr);
    return g_context->ok();
}

void gl_finish() { glFinish(); }

TestFramebuffer::TestFramebuffer(int width, int height) : m_width(width), m_height(height)
{
    glGenTextures(1, &m_tex);
    glBindTexture(GL_TEXTURE_2D, m_tex);
    // A null data pointer allocates storage without contents; clear() fills it.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter uses mipmaps, and a texture without mipmaps would be
    // incomplete, so nearest filtering is set.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &m_fb);
    glBindFramebuffer(GL_FRAMEBUFFER, m_fb);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_tex, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

TestFramebuffer::~TestFramebuffer()
{
    glDeleteFramebuffers(1, &m_fb);
    glDeleteTextures(1, &m_tex);
}

void TestFramebuffer::clear(float r, float g, float b, float a)
{
    glBindFramebuffer(GL_FRAMEBUFFER, m_fb);
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

bitmap::Image<bitmap::ColorPixel> TestFramebuffer::read() const
{
    bitmap::Image<bitmap::ColorPixel> image(static_cast<std::uint32_t>(m_width), static_cast<std::uint32_t>(m_height));
    glBindFramebuffer(GL_FRAMEBUFFER, m_fb);
    // GL returns rows from the bottom up, which is why read() gives the bottom row first.
    glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, image.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return image;
}

std::filesystem::path save_image_png(const bitmap::Image<bitmap::ColorPixel>& image, const std::string& name, bool bottom_row_first)
{
    const auto w = image.width();
    const auto h = image.height();
    // The size is computed in size_t so that w * h * 4 cannot overflow 32 bits.
    std::vector<unsigned char> bytes(static_cast<std::size_t>(w) * h * 4);
    for (std::uint32_t y = 0; y < h; y++)
    {
        // When bottom_row_first is set and h is 64, output row 0 takes source row 63, so the PNG
        // comes out top row first.
        const std::uint32_t src = bottom_row_first ? h - 1 - y : y;
        std::memcpy(bytes.data() + static_cast<std::size_t>(y) * w * 4, image.row(src), static_cast<std::size_t>(w) * 4);
    }
    const auto path = std::filesystem::current_path() / (name + ".png");
    write_png(path, bytes, w, h);
    return path;
}

std::size_t count_pixels(const bitmap::Image<bitmap::ColorPixel>& image, bitmap::ColorPixel c, int tol)
{
    std::size_t n = 0;
    for (const auto& p : image)
    {
        // Each channel must lie within tol on its own, so tol 0 counts only exact matches.
        if (std::abs(p.r - c.r) <= tol && std::abs(p.g - c.g) <= tol && std::abs(p.b - c.b) <= tol && std::abs(p.a - c.a) <= tol) { n++; }
    }
    return n;
}

}  // namespace test
