#include "gui/key_shortcut.h"

#include <imgui.h>

namespace gui {

KeyChord ctrl_chord(int key) noexcept { return {key, ImGuiKeyModFlags_Ctrl, true}; }

KeyChord plain_key(int key) noexcept { return {key, ImGuiKeyModFlags_None, false}; }

bool is_pressed(const KeyChord& chord)
{
    if (chord.chord) { return ImGui::GetIO().KeyMods == chord.mods && ImGui::IsKeyPressed(chord.key, false); }
    // A plain key stands for itself only: under Ctrl, Alt or Super it belongs to a chord (Ctrl+S
    // is saving, not the split view). Shift stays allowed for keys that need it on some layouts.
    constexpr int chord_modifiers = ImGuiKeyModFlags_Ctrl | ImGuiKeyModFlags_Alt | ImGuiKeyModFlags_Super;
    return (ImGui::GetIO().KeyMods & chord_modifiers) == 0 && ImGui::IsKeyPressed(chord.key, true);
}

}  // namespace gui
