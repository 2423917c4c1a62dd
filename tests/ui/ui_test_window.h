#pragma once
// A real window with its OpenGL and Dear ImGui contexts for the user-interface tests, with
// frames whose mouse and keys are written by the test (Dear ImGui 1.86: between the back end's
// new frame and ImGui::NewFrame).

#include "gui/fonts.h"
#include "gui/glfw_window_context.h"
#include "gui/style.h"
#include "gui/ui_context.h"
#include "tests/support/log_recorder.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>
#include <lodepng.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui_test {

/// Pointer and keys of one frame.
struct FrameInput
{
    ImVec2 mouse{-1000.f, -1000.f};
    bool left = false;
    bool right = false;
    std::vector<int> keys;  ///< GLFW key codes held
    bool ctrl = false;
};

/// The pointer at `p`, buttons as given.
inline FrameInput pointer(ImVec2 p, bool left = false, bool right = false)
{
    FrameInput in;
    in.mouse = p;
    in.left = left;
    in.right = right;
    return in;
}

class UiWindow : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        log = std::make_unique<test::LogRecorder>();
        gui::GLFWOptions options;
        options.identifier = "quillery";
        options.title = "Pelmora UI test";
        options.vsync = false;
        options.msaa_samples = 4;
        window = std::make_unique<gui::GLFWWindowContext>(
            gui::create_glfw_window_load_opengl(1920, 1080, options, window_failed, back_framebuffer, &log->fn));
        if (window_failed) { return; }
        imgui = std::make_unique<gui::DearImGuiContext>(window->window(), imgui_failed,
                                                        gui::DearImGuiContext::no_ini_file | gui::DearImGuiContext::custom_cursors);
        if (imgui_failed) { return; }
        gui::imgui_set_style(false);
        imgui->register_main_font(std::filesystem::path(PELMORA_FONTS_DIR), "Lato-Semibold.ttf", 16.f, true, log->fn);
        imgui->set_ui_scaling(1.f);
    }
    static void TearDownTestSuite()
    {
        imgui.reset();
        window.reset();
        log.reset();
    }
    void SetUp() override
    {
        ASSERT_FALSE(window_failed);
        ASSERT_FALSE(imgui_failed);
    }

    /// One frame: `input` written into the library, `body` run, then `gl` (the rendering under
    /// the user interface) and the interface drawn. The back buffer is left unpresented so that
    /// `read_back()` sees this frame.
    static void frame(const FrameInput& input, const std::function<void()>& body, const std::function<void()>& gl = {})
    {
        glfwPollEvents();
        ImGuiIO& io = ImGui::GetIO();
        for (bool& down : io.KeysDown) { down = false; }
        for (int key : input.keys) { io.KeysDown[key] = true; }
        io.KeyCtrl = input.ctrl;
        gui::rebuild_font_atlas_if_needed();
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplGlfw_NewFrame();
        io.MousePos = input.mouse;
        io.MouseDown[0] = input.left;
        io.MouseDown[1] = input.right;
        io.KeyCtrl = input.ctrl;
        io.KeyMods = input.ctrl ? ImGuiKeyModFlags_Ctrl : ImGuiKeyModFlags_None;
        ImGui::NewFrame();
        body();
        const auto [w, h] = window->framebuffer_size();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, w, h);
        const auto& bg = gui::style::get_default_main_background_color();
        glClearColor(bg[0], bg[1], bg[2], bg[3]);
        glClear(GL_COLOR_BUFFER_BIT);
        if (gl) { gl(); }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, w, h);
        imgui->render();
    }

    /// The back buffer, top row first, RGBA.
    static std::vector<unsigned char> read_back(int& w, int& h)
    {
        std::tie(w, h) = window->framebuffer_size();
        std::vector<unsigned char> pixels(static_cast<std::size_t>(w) * h * 4);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        std::vector<unsigned char> flipped(pixels.size());
        for (int y = 0; y < h; ++y)
        {
            std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(y) * w * 4, w * 4,
                        flipped.begin() + static_cast<std::ptrdiff_t>(h - 1 - y) * w * 4);
        }
        return flipped;
    }

    static std::string save_png(const std::vector<unsigned char>& pixels, int w, int h, const std::string& name)
    {
        const std::string path = (std::filesystem::current_path() / name).string();
        EXPECT_EQ(lodepng::encode(path, pixels, static_cast<unsigned>(w), static_cast<unsigned>(h)), 0u);
        return path;
    }

    static inline std::unique_ptr<test::LogRecorder> log;
    static inline std::unique_ptr<gui::GLFWWindowContext> window;
    static inline std::unique_ptr<gui::DearImGuiContext> imgui;
    static inline bool window_failed = true;
    static inline bool imgui_failed = true;
    static inline unsigned back_framebuffer = 0;
};

/// The centre of a box (x min, y min, x max, y max).
inline ImVec2 centre(const std::array<float, 4>& b) { return ImVec2(0.5f * (b[0] + b[2]), 0.5f * (b[1] + b[3])); }

}  // namespace ui_test
