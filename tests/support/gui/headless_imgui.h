#pragma once
// A Dear ImGui context that draws into nothing, with the library's built-in font, for the tests
// of widgets, menus and windows that need no display.

#include "gui/fonts.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>
#include <memory>

namespace test {

class HeadlessImGui : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ImGui::CreateContext();
        ImGui::GetIO().IniFilename = nullptr;
        default_font = std::make_unique<gui::FontManager>(1.25f);
    }
    void TearDown() override
    {
        ImGui::DestroyContext();
        default_font.reset();
    }

    /// Starts a frame of `dt` seconds on a display of `size`; end it with end_frame().
    static void begin_frame(ImVec2 size, float dt = 1.f / 60.f)
    {
        gui::rebuild_font_atlas_if_needed();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = size;
        io.DeltaTime = dt;
        ImGui::NewFrame();
    }
    static void end_frame() { ImGui::EndFrame(); }
    /// One frame with `body`.
    static void frame(ImVec2 size, const std::function<void()>& body, float dt = 1.f / 60.f)
    {
        begin_frame(size, dt);
        body();
        end_frame();
    }
    /// The keys down in the next frames: `key` (none for a negative one) with the given
    /// modifiers.
    static void set_keys(int key, bool ctrl, bool shift = false)
    {
        ImGuiIO& io = ImGui::GetIO();
        for (bool& down : io.KeysDown) { down = false; }
        if (key >= 0) { io.KeysDown[key] = true; }
        io.KeyCtrl = ctrl;
        io.KeyShift = shift;
    }

    std::unique_ptr<gui::FontManager> default_font;
};

}  // namespace test
