// The application's shortcut table on a Dear ImGui context that draws into nothing: which keys
// fire which command (a command fires when any of its chords does) and the labels the menus show.

#include "ui/shortcuts.h"

#include "tests/support/gui/headless_imgui.h"

#include <gtest/gtest.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace {

using ui::Command;

class Shortcuts : public test::HeadlessImGui
{
protected:
    /// Whether the command fires in a frame where `key` was just pressed with the modifiers.
    bool fires(Command command, int key, bool ctrl, bool shift = false)
    {
        // An empty frame first releases every key, so the key in the next frame is a fresh press
        // that shortcut_pressed can detect.
        set_keys(-1, false);
        frame(ImVec2(800.f, 600.f), [] {});
        set_keys(key, ctrl, shift);
        bool pressed = false;
        // The command is queried inside the frame, while the key state set above is current.
        frame(ImVec2(800.f, 600.f), [&] { pressed = ui::shortcut_pressed(command); });
        return pressed;
    }
};

}  // namespace

TEST_F(Shortcuts, EachCommandFiresOnItsChords)
{
    struct Case
    {
        const char* name;
        Command command;
        int key;
        bool ctrl, shift;
        bool fires;
    };
    const Case cases[] = {
        {"open Ctrl+O", Command::Open, GLFW_KEY_O, true, false, true},
        {"open O", Command::Open, GLFW_KEY_O, false, false, false},
        {"save Ctrl+S", Command::SaveSvg, GLFW_KEY_S, true, false, true},
        {"export Ctrl+E", Command::ExportPng, GLFW_KEY_E, true, false, true},
        {"quit Ctrl+Shift+Q", Command::Quit, GLFW_KEY_Q, true, true, false},
        {"split Ctrl+S (plain keys ignore the modifiers)", Command::ViewSplit, GLFW_KEY_S, true, false, true},
        {"flip F", Command::ViewFlip, GLFW_KEY_F, false, false, true},
        {"zoom in keypad +", Command::ZoomIn, GLFW_KEY_KP_ADD, false, false, true},
        {"zoom in Ctrl+=", Command::ZoomIn, GLFW_KEY_EQUAL, true, false, true},
        {"zoom in Page Up", Command::ZoomIn, GLFW_KEY_PAGE_UP, false, false, true},
        {"zoom in Page Down", Command::ZoomIn, GLFW_KEY_PAGE_DOWN, false, false, false},
        {"zoom out -", Command::ZoomOut, GLFW_KEY_MINUS, false, false, true},
        {"zoom out keypad -", Command::ZoomOut, GLFW_KEY_KP_SUBTRACT, false, false, true},
        {"zoom out Page Down", Command::ZoomOut, GLFW_KEY_PAGE_DOWN, false, false, true},
        {"fit Ctrl+0", Command::ZoomToFit, GLFW_KEY_0, true, false, true},
        {"fit 0", Command::ZoomToFit, GLFW_KEY_0, false, false, true},
    };
    // Open needs its Ctrl, and an extra Shift stops Quit, while plain-key chords ignore modifiers:
    // Ctrl+S fires both SaveSvg and ViewSplit. Zoom in and zoom out each have three chords, and
    // fit fires on 0 with or without Ctrl.
    for (const Case& c : cases) { EXPECT_EQ(fires(c.command, c.key, c.ctrl, c.shift), c.fires) << c.name; }
}

TEST(ShortcutTable, OneRowPerCommandAndTheMenusLabels)
{
    // Nine rows for the nine commands tested above.
    EXPECT_EQ(ui::shortcuts().size(), 9u);
    EXPECT_STREQ(ui::shortcut_label(Command::Open), "Ctrl+O");
    EXPECT_STREQ(ui::shortcut_label(Command::SaveSvg), "Ctrl+S");
    EXPECT_STREQ(ui::shortcut_label(Command::ExportPng), "Ctrl+E");
    // The label reads Ctrl+Q although Ctrl+Shift+Q was refused above: Shift is not part of the
    // chord.
    EXPECT_STREQ(ui::shortcut_label(Command::Quit), "Ctrl+Q");
    // ViewSplit, bound to a plain key, has no label: the call returns nullptr, which a menu must
    // check before use.
    EXPECT_EQ(ui::shortcut_label(Command::ViewSplit), nullptr);
}
