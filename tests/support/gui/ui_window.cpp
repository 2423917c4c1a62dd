/*
 * Implements the shared window of the user-interface tests. open_window builds a GlWindow with the
 * Dear ImGui context forced on and copies its window, context, failure flags and default
 * framebuffer into the fixture's static members, and close_window releases them. frame writes the
 * test's pointer and keys into the library's frame, runs the body, then clears the framebuffer and
 * draws into it without presenting. That leaves the frame in the back buffer for read_back and
 * save_back_buffer.
 */
#include "tests/support/gui/ui_window.h"

#include "gui/style.h"
#include "tests/support/png_file.h"

#include <epoxy/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>

namespace test {

// Fields not set here keep FrameInput's defaults: no keys, no modifiers, and a zero display size,
// so the window's own size is kept.
FrameInput pointer(ImVec2 p, bool left, bool right)
{
    FrameInput in;
    in.mouse = p;
    in.left = left;
    in.right = right;
    return in;
}

std::string save_png(const std::vector<unsigned char>& pixels, int width, int height, const std::string& name)
{
    const std::filesystem::path path = std::filesystem::current_path() / name;
    // A failed write records a test failure without stopping the test, and the path is returned
    // either way.
    EXPECT_TRUE(write_png(path, pixels, static_cast<unsigned>(width), static_cast<unsigned>(height), true)) << path;
    return path.string();
}

void UiWindow::open_window(const Spec& spec)
{
    // The recorder is created before the window because the window is handed a pointer to its fn,
    // so it must outlive gl; close_window resets gl before log.
    log = std::make_unique<test::LogRecorder>();
    GlWindow::Spec gl_spec = spec;
    // Forced on whatever the spec says, since frame and the failure flags rely on gl->imgui.
    gl_spec.imgui = true;
    gl = std::make_unique<GlWindow>(gl_spec, &log->fn);
    window = gl->window.get();
    imgui = gl->imgui.get();
    window_failed = gl->window_failed;
    // Also true when the window failed or no context exists, so SetUp's second assertion rules out
    // a null imgui.
    imgui_failed = gl->window_failed || !gl->imgui || gl->imgui_failed;
    back_framebuffer = gl->back_framebuffer;
}

void UiWindow::close_window()
{
    // These point into gl, so they are cleared before it goes.
    window = nullptr;
    imgui = nullptr;
    gl.reset();
    log.reset();
}

void UiWindow::frame(const FrameInput* input, const std::function<void()>& body, const std::function<void()>& gl)
{
    glfwPollEvents();
    imgui->new_frame([input] {
        // With a null input, the back ends' real pointer and keys stand.
        if (!input) { return; }
        ImGuiIO& io = ImGui::GetIO();
        // Keys held in an earlier frame are released first; each code in keys indexes KeysDown
        // directly, so it must be within the array's size.
        for (bool& down : io.KeysDown) { down = false; }
        for (int key : input->keys) { io.KeysDown[key] = true; }
        io.MousePos = input->mouse;
        io.MouseDown[0] = input->left;
        io.MouseDown[1] = input->right;
        // A zero in either component keeps the display size the back end set.
        if (input->display_size.x > 0.f && input->display_size.y > 0.f) { io.DisplaySize = input->display_size; }
        io.KeyCtrl = input->ctrl;
        io.KeyShift = input->shift;
        // For example, ctrl and shift both true give Ctrl | Shift.
        io.KeyMods = (input->ctrl ? ImGuiKeyModFlags_Ctrl : ImGuiKeyModFlags_None) | (input->shift ? ImGuiKeyModFlags_Shift : ImGuiKeyModFlags_None);
    });
    body();
    const auto [w, h] = window->framebuffer_size();
    // The clear and the interface go into the window's default framebuffer, the one read_back
    // reads.
    glBindFramebuffer(GL_FRAMEBUFFER, back_framebuffer);
    glViewport(0, 0, w, h);
    const auto& bg = gui::style::get_default_main_background_color();
    glClearColor(bg[0], bg[1], bg[2], bg[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    // Drawn after the clear and before render, so it lies under the interface.
    if (gl) { gl(); }
    imgui->render();
}

void UiWindow::present() { glfwSwapBuffers(window->window()); }

std::vector<unsigned char> UiWindow::read_back(int& w, int& h)
{
    std::tie(w, h) = window->framebuffer_size();
    std::vector<unsigned char> pixels(static_cast<std::size_t>(w) * h * 4);
    glReadBuffer(GL_BACK);
    // glReadPixels gives the bottom row first; the loop reverses the rows, so with h = 2 the
    // bottom row 0 becomes row 1 of the result.
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    std::vector<unsigned char> flipped(pixels.size());
    const std::size_t row = static_cast<std::size_t>(w) * 4;
    for (int y = 0; y < h; ++y)
    {
        std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(y) * static_cast<std::ptrdiff_t>(row), row,
                    flipped.begin() + static_cast<std::ptrdiff_t>(h - 1 - y) * static_cast<std::ptrdiff_t>(row));
    }
    return flipped;
}

std::string UiWindow::save_back_buffer(const std::string& name)
{
    int w = 0, h = 0;
    const auto pixels = read_back(w, h);
    return save_png(pixels, w, h, name);
}

}  // namespace test
