// The About and update windows in a real window under a virtual X server: what they look like
// (PNG files left in the test folder: about_window.png, update_window_*.png), and a frame loop
// that keeps its pace while the update check waits on a server that never answers.

#include "ui/about_window.h"
#include "ui/resources.h"
#include "ui/update_window.h"
#include "ui/urls.h"

#include "identity/identity.h"
#include "net/check_updates.h"
#include "tests/support/gui/ui_window.h"
#include "tests/support/http_server.h"
#include "tests/support/log_recorder.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <imgui.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <imgui_internal.h>
#include <memory>
#include <optional>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

class InfoWindowsOnScreen : public test::UiWindow
{
protected:
    static void SetUpTestSuite()
    {
        Spec spec;
        spec.width = 1280;
        spec.height = 800;
        spec.msaa_samples = 0;
        spec.title = "Pelmora information windows test";
        spec.fonts_folder = fs::path(PELMORA_RESOURCES_DIR) / "fonts";
        open_window(spec);
        if (window_failed || imgui_failed) { return; }
        resources = std::make_unique<ui::Resources>(fs::path(PELMORA_RESOURCES_DIR), log->fn);
    }
    static void TearDownTestSuite()
    {
        resources.reset();
        close_window();
    }

    /// A frame with the real pointer and keys.
    static void frame(const std::function<void()>& body) { UiWindow::frame(nullptr, body); }

    /// Hover, press and release at `at`; `draw` runs in each of the three frames and returns
    /// what the window's visit returned. The visit's answer of the last frame.
    static bool click(const ImVec2& at, const std::function<bool()>& draw)
    {
        bool answer = true;
        for (bool down : {false, true, false})
        {
            UiWindow::frame(test::pointer(at, down), [&] { answer = draw(); });
            present();
        }
        return answer;
    }

    /// The middle of a window's close button, at the right end of its title bar.
    static ImVec2 close_button(const char* window_name)
    {
        const ImGuiWindow* w = ImGui::FindWindowByName(window_name);
        const ImRect bar = w->TitleBarRect();
        const float size = ImGui::GetFontSize();
        return ImVec2(bar.Max.x - ImGui::GetStyle().FramePadding.x - size / 2.f, (bar.Min.y + bar.Max.y) / 2.f);
    }

    static void save_png(const char* name) { save_back_buffer(name); }

    static inline std::unique_ptr<ui::Resources> resources;
};

}  // namespace

TEST_F(InfoWindowsOnScreen, AboutWindow)
{
    ASSERT_TRUE(resources->all_found);
    ASSERT_NE(resources->get_extra_fonts(), nullptr);
    const ui::URLs urls("www.pelmora.app");
    ui::AboutWindow about;
    for (int i = 0; i < 6; ++i)
    {
        frame([&] { EXPECT_TRUE(about.ui_visit(*resources, ui::AboutWindow::Input{urls}, log->fn)); });
        if (i == 5) { save_png("about_window.png"); }
        present();
    }
    // Centred on the screen, and wide enough for the 48-font-size text region.
    const ImGuiWindow* w = ImGui::FindWindowByName(ui::AboutWindow::title().c_str());
    ASSERT_NE(w, nullptr);
    EXPECT_NEAR(w->Pos.x + w->Size.x / 2.f, 640.f, 1.f);
    EXPECT_NEAR(w->Pos.y + w->Size.y / 2.f, 400.f, 1.f);
    EXPECT_GT(w->Size.x, 48.f * ImGui::GetFontSize());

    // The second tab, clicked.
    ASSERT_EQ(GImGui->TabBars.GetMapSize(), 1);
    const ImGuiTabBar* bar = GImGui->TabBars.GetByIndex(0);
    ASSERT_EQ(bar->Tabs.Size, 2);
    const ImVec2 tab(bar->BarRect.Min.x + bar->Tabs[1].Offset + bar->Tabs[1].Width / 2.f, (bar->BarRect.Min.y + bar->BarRect.Max.y) / 2.f);
    const auto draw = [&] { return about.ui_visit(*resources, ui::AboutWindow::Input{urls}, log->fn); };
    EXPECT_TRUE(click(tab, draw));
    for (int i = 0; i < 3; ++i)
    {
        frame([&] { EXPECT_TRUE(draw()); });
        if (i == 2) { save_png("about_window_third_parties.png"); }
        present();
    }
    EXPECT_EQ(GImGui->TabBars.GetByIndex(0)->SelectedTabId, GImGui->TabBars.GetByIndex(0)->Tabs[1].ID);

    // Its close button closes it.
    EXPECT_FALSE(click(close_button(ui::AboutWindow::title().c_str()), draw));
}

TEST_F(InfoWindowsOnScreen, UpdateWindowAgainstALocalServerAndFramesThatNeverWait)
{
    const auto newer = project::get_version_combined() + 100;
    test::HttpServer good("{\"version\": " + std::to_string(newer) + ", \"version_str\": \"1.0.18\"}");
    test::HttpServer silent("", test::HttpServer::Behaviour::Silent);
    stdutils::async::Worker worker("Val", &log->fn);
    const ui::URLs urls(good.host());
    PersistentSettings settings;

    // Against a server that never answers: the window shows the request under way while the
    // worker waits out its time-outs, and frames keep coming.
    {
        CheckUpdates checker(worker, silent.host(), log->fn);
        checker.send_server_request(CheckUpdates::Origin::UserRequest);
        ui::CheckUpdatesWindow window_ui;
        bool show = false;
        std::size_t frames = 0;
        Clock::duration longest{};
        const auto t0 = Clock::now();
        while (checker.server_response().version == -2 && Clock::now() - t0 < std::chrono::seconds(30))
        {
            const auto f0 = Clock::now();
            frame([&] {
                show = show || checker.open_the_window_please();
                if (show) { show = window_ui.ui_visit(ui::CheckUpdatesWindow::Input{urls, checker}, settings); }
            });
            if (frames == 10) { save_png("update_window_ongoing.png"); }
            present();
            if (frames != 10) { longest = std::max(longest, Clock::now() - f0); }  // not the screenshot
            ++frames;
        }
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        std::printf("frames while the update check waited on a silent server: %zu in %.0f ms (%.0f per second), "
                    "longest frame %.1f ms\n",
                    frames, ms, 1000.0 * static_cast<double>(frames) / ms, std::chrono::duration<double, std::milli>(longest).count());
        EXPECT_EQ(checker.server_response().version, -3);
        EXPECT_GT(frames, 100u);
        EXPECT_TRUE(show);
        frame([&] { window_ui.ui_visit(ui::CheckUpdatesWindow::Input{urls, checker}, settings); });
        save_png("update_window_no_response.png");
        present();
        EXPECT_FALSE(click(close_button("Check for updates..."), [&] {
            return window_ui.ui_visit(ui::CheckUpdatesWindow::Input{urls, checker}, settings);
        }));
    }

    // A start-up check that finds a newer version opens the window with it.
    CheckUpdates checker(worker, good.host(), log->fn);
    checker.send_server_request(CheckUpdates::Origin::Startup);
    ui::CheckUpdatesWindow window_ui;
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
                EXPECT_TRUE(window_ui.ui_visit(ui::CheckUpdatesWindow::Input{urls, checker}, settings));
            }
        });
        if (frames_shown == 6) { save_png("update_window_new_version.png"); }
        present();
    }
    EXPECT_EQ(frames_shown, 6);
    EXPECT_EQ(checker.server_response().version_str, "1.0.18");

    // Unticking the checkbox turns the start-up check off. Its place is found by hovering down the
    // window until the library reports the checkbox (its id: the label inside the table "updates").
    const auto draw = [&] { return window_ui.ui_visit(ui::CheckUpdatesWindow::Input{urls, checker}, settings); };
    ImGuiWindow* w = ImGui::FindWindowByName("Check for updates...");
    ASSERT_NE(w, nullptr);
    const ImGuiID checkbox = ImHashStr("Automatically check for updates at startup", 0, w->GetIDNoKeepAlive("updates"));
    std::optional<ImVec2> found;
    for (float y = w->Pos.y; y < w->Pos.y + w->Size.y && !found; y += 4.f)
    {
        const ImVec2 at(w->Pos.x + 0.4f * w->Size.x, y);
        UiWindow::frame(test::pointer(at), [&] { draw(); });
        present();
        if (GImGui->HoveredId == checkbox) { found = at; }
    }
    ASSERT_TRUE(found.has_value());
    ASSERT_TRUE(settings.check_for_updates_at_startup);
    EXPECT_TRUE(click(*found, draw));
    EXPECT_FALSE(settings.check_for_updates_at_startup);
    EXPECT_TRUE(click(*found, draw));
    EXPECT_TRUE(settings.check_for_updates_at_startup);
}
