/*
 * Builds chords and tests them against the library's input: chords need exactly their modifiers
 * and ignore key repeat, plain keys fire on repeat.
 */
#include "gui/key_shortcut.h"

#include <imgui.h>

namespace gui {

KeyChord ctrl_chord(int key) noexcept { return {key, ImGuiKeyModFlags_Ctrl, true}; }

KeyChord plain_key(int key) noexcept { return {key, ImGuiKeyModFlags_None, false}; }

bool is_pressed(const KeyChord& chord)
{
    if (chord.chord) { return ImGui::GetIO().KeyMods == chord.mods && ImGui::IsKeyPressed(chord.key, false); }
    return ImGui::IsKeyPressed(chord.key, true);
}

}  // namespace gui
