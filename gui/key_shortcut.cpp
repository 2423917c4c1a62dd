#include "gui/key_shortcut.h"

#include <imgui.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace ImGui {

namespace {
constexpr KeyShortcut chord(int key, int mods, const char* label = nullptr) { return {key, mods, true, label}; }
constexpr KeyShortcut plain(int key) { return {key, ImGuiKeyModFlags_None, false, nullptr}; }
constexpr int ctrl = ImGuiKeyModFlags_Ctrl;
}  // namespace

bool IsShortcutPressed(const KeyShortcut& shortcut)
{
    if (shortcut.chord) { return ImGui::GetIO().KeyMods == shortcut.mods && ImGui::IsKeyPressed(shortcut.key, false); }
    return ImGui::IsKeyPressed(shortcut.key, true);
}

namespace key_shortcut {
KeyShortcut open() { return chord(GLFW_KEY_O, ctrl, "Ctrl+O"); }
KeyShortcut save() { return chord(GLFW_KEY_S, ctrl, "Ctrl+S"); }
KeyShortcut export_file() { return chord(GLFW_KEY_E, ctrl, "Ctrl+E"); }
KeyShortcut quit() { return chord(GLFW_KEY_Q, ctrl, "Ctrl+Q"); }
}  // namespace key_shortcut

}  // namespace ImGui

namespace key_shortcut {
using ImGui::chord;
using ImGui::ctrl;
using ImGui::plain;
ImGui::KeyShortcut view_flip() { return plain(GLFW_KEY_F); }
ImGui::KeyShortcut view_split() { return plain(GLFW_KEY_S); }
ImGui::KeyShortcut zoom_in_1() { return plain(GLFW_KEY_KP_ADD); }
ImGui::KeyShortcut zoom_in_2() { return plain(GLFW_KEY_EQUAL); }
ImGui::KeyShortcut zoom_in_3() { return chord(GLFW_KEY_EQUAL, ctrl); }
ImGui::KeyShortcut zoom_in_4() { return plain(GLFW_KEY_PAGE_UP); }
ImGui::KeyShortcut zoom_out_1() { return plain(GLFW_KEY_KP_SUBTRACT); }
ImGui::KeyShortcut zoom_out_2() { return plain(GLFW_KEY_MINUS); }
ImGui::KeyShortcut zoom_out_3() { return chord(GLFW_KEY_MINUS, ctrl); }
ImGui::KeyShortcut zoom_out_4() { return plain(GLFW_KEY_PAGE_DOWN); }
ImGui::KeyShortcut zoom_to_fit_1() { return chord(GLFW_KEY_0, ctrl); }
ImGui::KeyShortcut zoom_to_fit_2() { return plain(GLFW_KEY_0); }
}  // namespace key_shortcut
