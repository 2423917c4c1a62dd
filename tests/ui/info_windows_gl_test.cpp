// The About and update windows in a real window under a virtual X server: what they look like
// (PNG files left in the test folder: about_window.png, update_window_*.png), and a frame loop
// that keeps its pace while the update check waits on a server that never answers.

#include "ui/about_window.h"
#include "ui/resources.h"
#include "ui/update_window.h"
#include "ui/urls.h"

#include "gui/glfw_window_context.h"
#include "gui/imgui_context.h"
#include "gui/style.h"
#include "identity/identity.h"
#include "net/check_updates.h"
#include "tests/net/http_server.h"
#include "tests/stdutils/log_recorder.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <lodepng.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <imgui_internal.h>
#include <memory>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

class InfoWindowsOnScreen : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        log = std::make_unique<test::LogRecorder>();
        GLFWOptions options;
        options.identifier = "quillery";
        options.title = "Pelmora";
        options.vsync = false;
        window = std::make_unique<GLFWWindowContext>(
            create_glfw_window_load_opengl(1280, 800, options, window_failed, back_framebuffer, &log->fn));
        if (window_failed) { return; }
        imgui = std::make_unique<DearImGuiContext>(window->window(), imgui_failed,
                                                   DearImGuiContext::no_ini_file | DearImGuiContext::custom_cursors);
        if (imgui_failed) { return; }
        imgui_set_style(false);
        imgui->register_main_font(fs::path(PELMORA_RESOURCES_DIR) / "fonts", "Lato-Semibold.ttf", 16.f, true, log->fn);
        resources = std::make_unique<app::Resources>(fs::path(PELMORA_RESOURCES_DIR), log->fn);
    }
    static void TearDownTestSuite()
    {
        resources.reset();
        imgui.reset();
        window.reset();
        log.reset();
    }
    void SetUp() override
    {
        ASSERT_FALSE(window_failed);
        ASSERT_FALSE(imgui_failed);
    }

    static void frame(const std::function<void()>& body)
    {
        glfwPollEvents();
        const auto [w, h] = window->framebuffer_size();
        glViewport(0, 0, w, h);
        const auto& bg = gui_style::get_default_main_background_color();
        glClearColor(bg[0], bg[1], bg[2], bg[3]);
        glClear(GL_COLOR_BUFFER_BIT);
        imgui->new_frame();
        body();
        imgui->render();
    }

    /// The back buffer as a PNG file in the test folder (rows flipped to top-down).
    static void save_png(const char* name)
    {
        const auto [w, h] = window->framebuffer_size();
        std::vector<unsigned char> pixels(static_cast<std::size_t>(w) * h * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        std::vector<unsigned char> flipped(pixels.size());
        const std::size_t row = static_cast<std::size_t>(w) * 4;
        for (int y = 0; y < h; ++y)
        {
            std::copy_n(pixels.data() + static_cast<std::size_t>(h - 1 - y) * row, row, flipped.data() + y * row);
        }
        for (std::size_t i = 3; i < flipped.size(); i += 4) { flipped[i] = 255; }
        EXPECT_EQ(lodepng::encode(name, flipped, static_cast<unsigned>(w), static_cast<unsigned>(h)), 0u);
    }

    static inline std::unique_ptr<test::LogRecorder> log;
    static inline std::unique_ptr<GLFWWindowContext> window;
    static inline std::unique_ptr<DearImGuiContext> imgui;
    static inline std::unique_ptr<app::Resources> resources;
    static inline bool window_failed = true;
    static inline bool imgui_failed = true;
    static inline unsigned back_framebuffer = 0;
};

}  // namespace

TEST_F(InfoWindowsOnScreen, AboutWindow)
{
    ASSERT_TRUE(resources->all_found);
    ASSERT_NE(resources->get_extra_fonts(), nullptr);
    const URLs urls("www.pelmora.app");
    AboutWindow about;
    for (int i = 0; i < 6; ++i)
    {
        frame([&] { EXPECT_TRUE(about.ui_visit(*resources, AboutWindow::Input{urls}, log->fn)); });
        if (i == 5) { save_png("about_window.png"); }
        glfwSwapBuffers(window->window());
    }
    // Centred on the screen, and wide enough for the 48-font-size text region.
    const ImGuiWindow* w = ImGui::FindWindowByName(AboutWindow::title().c_str());
    ASSERT_NE(w, nullptr);
    EXPECT_NEAR(w->Pos.x + w->Size.x / 2.f, 640.f, 1.f);
    EXPECT_NEAR(w->Pos.y + w->Size.y / 2.f, 400.f, 1.f);
    EXPECT_GT(w->Size.x, 48.f * ImGui::GetFontSize());
}

TEST_F(InfoWindowsOnScreen, UpdateWindowAgainstALocalServerAndFramesThatNeverWait)
{
    const auto newer = project::get_version_combined() + 100;
    test::HttpServer good("{\"version\": " + std::to_string(newer) + ", \"version_str\": \"1.0.18\"}");
    test::HttpServer silent("", test::HttpServer::Behaviour::Silent);
    stdutils::async::Worker worker("Val", &log->fn);
    const URLs urls(good.host());
    PersistentSettings settings;

    // Against a server that never answers: the window shows the request under way while the
    // worker waits out its time-outs, and frames keep coming.
    {
        CheckUpdates checker(worker, silent.host(), log->fn);
        checker.send_server_request(CheckUpdates::Origin::UserRequest);
        CheckUpdatesWindow window_ui;
        bool show = false;
        std::size_t frames = 0;
        Clock::duration longest{};
        const auto t0 = Clock::now();
        while (checker.server_response().version == -2 && Clock::now() - t0 < std::chrono::seconds(30))
        {
            const auto f0 = Clock::now();
            frame([&] {
                show = show || checker.open_the_window_please();
                if (show) { show = window_ui.ui_visit(CheckUpdatesWindow::Input{urls, checker}, settings); }
            });
            if (frames == 10) { save_png("update_window_ongoing.png"); }
            glfwSwapBuffers(window->window());
            if (frames != 10) { longest = std::max(longest, Clock::now() - f0); }  // not the screenshot
            ++frames;
        }
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        std::printf("frames while the update check waited on a silent server: %zu in %.0f ms (%.0f per second), "
                    "longest frame %.1f ms\n",
                    frames, ms, 1000.0 * static_cast<double>(frames) / ms,
                    std::chrono::duration<double, std::milli>(longest).count());
        EXPECT_EQ(checker.server_response().version, -3);
        EXPECT_GT(frames, 100u);
        EXPECT_TRUE(show);
        frame([&] { window_ui.ui_visit(CheckUpdatesWindow::Input{urls, checker}, settings); });
        save_png("update_window_no_response.png");
        glfwSwapBuffers(window->window());
    }

    // A start-up check that finds a newer version opens the window with it.
    CheckUpdates checker(worker, good.host(), log->fn);
    checker.send_server_request(CheckUpdates::Origin::Startup);
    CheckUpdatesWindow window_ui;
    bool show = false;
    const auto t0 = Clock::now();
    int frames_shown = 0;
    while (frames_shown < 6 && Clock::now() - t0 < std::chrono::seconds(10))
    {
        frame([&] {
            show = show || checker.open_the_window_please();
            if (show)
            {
                ++frames_shown;
                EXPECT_TRUE(window_ui.ui_visit(CheckUpdatesWindow::Input{urls, checker}, settings));
            }
        });
        if (frames_shown == 6) { save_png("update_window_new_version.png"); }
        glfwSwapBuffers(window->window());
    }
    EXPECT_EQ(frames_shown, 6);
    EXPECT_EQ(checker.server_response().version_str, "1.0.18");
}
