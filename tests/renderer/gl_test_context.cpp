#include "gl_test_context.h"

#include "tests/support/png_file.h"

#include <epoxy/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace renderer_test {

namespace {

GLFWwindow* g_window = nullptr;

class GlEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (!ensure_gl_context()) { GTEST_SKIP() << "no OpenGL 3.3 core context (run under xvfb-run)"; }
    }
    void TearDown() override
    {
        if (g_window)
        {
            glfwDestroyWindow(g_window);
            g_window = nullptr;
        }
        glfwTerminate();
    }
};

[[maybe_unused]] const auto* const g_env = ::testing::AddGlobalTestEnvironment(new GlEnvironment);

}  // namespace

bool ensure_gl_context()
{
    if (g_window) { return true; }
    if (!glfwInit()) { return false; }
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    g_window = glfwCreateWindow(64, 64, "renderer tests", nullptr, nullptr);
    if (!g_window) { return false; }
    glfwMakeContextCurrent(g_window);
    return true;
}

TestFramebuffer::TestFramebuffer(int width, int height) : m_width(width), m_height(height)
{
    glGenTextures(1, &m_tex);
    glBindTexture(GL_TEXTURE_2D, m_tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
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
    glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, image.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return image;
}

std::filesystem::path save_png(const bitmap::Image<bitmap::ColorPixel>& image, const std::string& name, bool bottom_row_first)
{
    const auto w = image.width();
    const auto h = image.height();
    std::vector<unsigned char> bytes(static_cast<std::size_t>(w) * h * 4);
    for (std::uint32_t y = 0; y < h; y++)
    {
        const std::uint32_t src = bottom_row_first ? h - 1 - y : y;
        std::memcpy(bytes.data() + static_cast<std::size_t>(y) * w * 4, image.row(src), static_cast<std::size_t>(w) * 4);
    }
    const auto path = std::filesystem::current_path() / (name + ".png");
    test::write_png(path, bytes, w, h);
    return path;
}

std::size_t count_pixels(const bitmap::Image<bitmap::ColorPixel>& image, bitmap::ColorPixel c, int tol)
{
    std::size_t n = 0;
    for (const auto& p : image)
    {
        if (std::abs(p.r - c.r) <= tol && std::abs(p.g - c.g) <= tol && std::abs(p.b - c.b) <= tol && std::abs(p.a - c.a) <= tol) { n++; }
    }
    return n;
}

}  // namespace renderer_test
