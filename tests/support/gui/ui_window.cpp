#include "tests/support/gui/ui_window.h"

#include "gui/fonts.h"
#include "gui/style.h"
#include "tests/support/png_file.h"

#include <epoxy/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>

namespace test {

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
    EXPECT_TRUE(write_png(path, pixels, static_cast<unsigned>(width), static_cast<unsigned>(height), true)) << path;
    return path.string();
}

void UiWindow::open_window(const Spec& spec)
{
    log = std::make_unique<test::LogRecorder>();
    gui::GLFWOptions options;
    options.identifier = "quillery";
    options.title = spec.title;
    options.vsync = false;
    options.msaa_samples = spec.msaa_samples;
    window = std::make_unique<gui::GLFWWindowContext>(
        gui::create_glfw_window_load_opengl(spec.width, spec.height, options, window_failed, back_framebuffer, &log->fn));
    if (window_failed) { return; }
    imgui = std::make_unique<gui::DearImGuiContext>(window->window(), imgui_failed,
                                                    gui::DearImGuiContext::no_ini_file | gui::DearImGuiContext::custom_cursors);
    if (imgui_failed || spec.fonts_folder.empty()) { return; }
    gui::imgui_set_style(false);
    imgui->register_main_font(spec.fonts_folder, "Lato-Semibold.ttf", 16.f, true, log->fn);
    imgui->set_ui_scaling(1.f);
}

void UiWindow::close_window()
{
    imgui.reset();
    window.reset();
    log.reset();
}

void UiWindow::frame(const FrameInput* input, const std::function<void()>& body, const std::function<void()>& gl)
{
    glfwPollEvents();
    imgui->new_frame([input] {
        if (!input) { return; }
        ImGuiIO& io = ImGui::GetIO();
        for (bool& down : io.KeysDown) { down = false; }
        for (int key : input->keys) { io.KeysDown[key] = true; }
        io.MousePos = input->mouse;
        io.MouseDown[0] = input->left;
        io.MouseDown[1] = input->right;
        io.KeyCtrl = input->ctrl;
        io.KeyMods = input->ctrl ? ImGuiKeyModFlags_Ctrl : ImGuiKeyModFlags_None;
    });
    body();
    const auto [w, h] = window->framebuffer_size();
    glBindFramebuffer(GL_FRAMEBUFFER, back_framebuffer);
    glViewport(0, 0, w, h);
    const auto& bg = gui::style::get_default_main_background_color();
    glClearColor(bg[0], bg[1], bg[2], bg[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    if (gl) { gl(); }
    imgui->render();
}

void UiWindow::present() { glfwSwapBuffers(window->window()); }

std::vector<unsigned char> UiWindow::read_back(int& w, int& h)
{
    std::tie(w, h) = window->framebuffer_size();
    std::vector<unsigned char> pixels(static_cast<std::size_t>(w) * h * 4);
    glReadBuffer(GL_BACK);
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
