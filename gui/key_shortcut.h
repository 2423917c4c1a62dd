#pragma once
// Keyboard shortcuts: a key, optionally with the primary modifier (Ctrl on Linux), and the label
// shown in the menus.
//
// Dear ImGui 1.86 has no key chords and its ImGuiKey_* values are key-map slots, not key codes,
// so a shortcut holds a GLFW key code (the GLFW back end fills io.KeysDown by those codes) and
// the exact modifier set io.KeyMods must equal. Chords (the menu shortcuts, Ctrl+= and Ctrl+-,
// both fit keys) need exactly their modifiers and fire once per press; plain keys (flip, split,
// the other zoom keys) fire on press and on key repeat whatever the modifiers.

namespace ImGui {

struct KeyShortcut
{
    int key = 0;                  // GLFW key code
    int mods = 0;                 // ImGuiKeyModFlags that must be held, exactly
    bool chord = true;            // exact modifiers, no repeat; else a plain key with repeat
    const char* label = nullptr;  // "Ctrl+O"; null for shortcuts shown nowhere
};

/// True when the shortcut was pressed this frame (see above).
bool IsShortcutPressed(const KeyShortcut& shortcut);

namespace key_shortcut {
KeyShortcut open();         // Ctrl+O
KeyShortcut save();         // Ctrl+S
KeyShortcut export_file();  // Ctrl+E
KeyShortcut quit();         // Ctrl+Q
}  // namespace key_shortcut

}  // namespace ImGui

namespace key_shortcut {
ImGui::KeyShortcut view_flip();      // F
ImGui::KeyShortcut view_split();     // S
ImGui::KeyShortcut zoom_in_1();      // keypad +
ImGui::KeyShortcut zoom_in_2();      // =
ImGui::KeyShortcut zoom_in_3();      // Ctrl+=
ImGui::KeyShortcut zoom_in_4();      // Page Up
ImGui::KeyShortcut zoom_out_1();     // keypad -
ImGui::KeyShortcut zoom_out_2();     // -
ImGui::KeyShortcut zoom_out_3();     // Ctrl+-
ImGui::KeyShortcut zoom_out_4();     // Page Down
ImGui::KeyShortcut zoom_to_fit_1();  // Ctrl+0
ImGui::KeyShortcut zoom_to_fit_2();  // 0
}  // namespace key_shortcut
