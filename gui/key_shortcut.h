#pragma once
// Keyboard chords: a key, with the exact modifier set a chord needs, and whether it was pressed
// this frame. The application's table of commands and their chords is ui/shortcuts.h.
//
// Dear ImGui 1.86 has no key chords and its ImGuiKey_* values are key-map slots, not key codes,
// so a chord holds a GLFW key code (the GLFW back end fills io.KeysDown by those codes) and the
// exact modifier set io.KeyMods must equal. Chords (Ctrl+O, Ctrl+=, ...) need exactly their
// modifiers and fire once per press; plain keys (F, S, Page Up, ...) fire on press and on key
// repeat whatever the modifiers.

namespace gui {

struct KeyChord
{
    int key = 0;        ///< GLFW key code
    int mods = 0;       ///< ImGuiKeyModFlags that must be held, exactly
    bool chord = true;  ///< exact modifiers, no repeat; else a plain key with repeat
};

/// `key` with Ctrl held (and nothing else).
KeyChord ctrl_chord(int key) noexcept;
/// `key` alone, whatever the modifiers, repeating while held.
KeyChord plain_key(int key) noexcept;

/// True when the chord was pressed this frame (see above).
bool is_pressed(const KeyChord& chord);

}  // namespace gui
