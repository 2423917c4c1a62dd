#pragma once
// A real window with its OpenGL and Dear ImGui contexts for the tests of the user interface (the
// process's GlWindow), shared by the tests of one process (a second window context of a process
// stays empty). Its
// frames run the application's own frame start (gui::DearImGuiContext::new_frame) with the
// pointer and keys the test writes between the back ends' frame and the library's, so no event
// goes through the X server that other window tests share.

#include "gui/glfw_window_context.h"
#include "gui/ui_context.h"
#include "tests/support/gui/gl_window.h"
#include "tests/support/log_recorder.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace test {

/// Pointer and keys of one frame.
struct FrameInput
{
    ImVec2 mouse{-1000.f, -1000.f};
    bool left = false;
    bool right = false;
    std::vector<int> keys;  ///< GLFW key codes held
    bool ctrl = false;
    bool shift = false;
    ImVec2 display_size{0.f, 0.f};  ///< the size the library lays out for; zero: the window's
};

/// The pointer at `p`, buttons as given.
FrameInput pointer(ImVec2 p, bool left = false, bool right = false);

/// The centre of a box (x min, y min, x max, y max).
inline ImVec2 centre(const std::array<float, 4>& b) { return ImVec2(0.5f * (b[0] + b[2]), 0.5f * (b[1] + b[3])); }

/// Pixels (RGBA, top row first) as a PNG file in the tests' working folder, opaque; its path.
std::string save_png(const std::vector<unsigned char>& pixels, int width, int height, const std::string& name);

class UiWindow : public ::testing::Test
{
protected:
    /// The window of the user-interface tests: 1920 x 1080, 4 samples asked for, with the Dear
    /// ImGui context.
    struct Spec : GlWindow::Spec
    {
        Spec()
        {
            width = 1920;
            height = 1080;
            msaa_samples = 4;
            title = "Pelmora UI test";
            imgui = true;
        }
    };

    /// Opens the window for the test suite (call it from the fixture's SetUpTestSuite).
    static void open_window(const Spec& spec);
    /// open_window with the default spec and the application's fonts from `fonts_folder`, so
    /// that the main font is the application's own.
    static void open_window_with_fonts(const std::filesystem::path& fonts_folder)
    {
        Spec spec;
        spec.fonts_folder = fonts_folder;
        open_window(spec);
    }
    static void close_window();
    static void SetUpTestSuite() { open_window(Spec{}); }
    static void TearDownTestSuite() { close_window(); }
    void SetUp() override
    {
        ASSERT_FALSE(window_failed);
        ASSERT_FALSE(imgui_failed);
    }

    /// One frame: the events polled, the library's frame started with `input` written into it
    /// (the real pointer and keys when null), `body` run, then the framebuffer cleared to the
    /// default background, `gl` run (the rendering under the user interface) and the interface
    /// drawn. The back buffer is left unpresented so that read_back() sees this frame.
    static void frame(const FrameInput* input, const std::function<void()>& body, const std::function<void()>& gl = {});
    static void frame(const FrameInput& input, const std::function<void()>& body, const std::function<void()>& gl = {})
    {
        frame(&input, body, gl);
    }
    static void present();

    /// The back buffer, top row first, RGBA.
    static std::vector<unsigned char> read_back(int& w, int& h);
    /// The back buffer as a PNG file in the tests' working folder; its path.
    static std::string save_back_buffer(const std::string& name);

    static inline std::unique_ptr<test::LogRecorder> log;
    static inline std::unique_ptr<GlWindow> gl;
    /// The window and the Dear ImGui context of `gl` (null while none is open).
    static inline gui::GLFWWindowContext* window = nullptr;
    static inline gui::DearImGuiContext* imgui = nullptr;
    static inline bool window_failed = true;
    static inline bool imgui_failed = true;
    /// The window's default framebuffer, as its creation reports it (a sentinel before).
    static inline unsigned back_framebuffer = 12345;
};

}  // namespace test
