/*
 * Builds one static shortcut table on the first call and looks commands up in it by linear search.
 * shortcut_pressed is true when any of the command's chords is pressed, and shortcut_label returns
 * the row's label, null for commands shown nowhere.
 */
#include "ui/shortcuts.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <stdexcept>

namespace ui {

namespace {

const Shortcut& row(Command command)
{
    const auto& table = shortcuts();
    const auto it = std::find_if(table.begin(), table.end(), [command](const Shortcut& s) { return s.command == command; });
    // Each of the nine Command values has a row below, so this throws only for a value outside the
    // enum.
    if (it == table.end()) { throw std::out_of_range("Unknown command"); }
    return *it;
}

}  // namespace

const std::vector<Shortcut>& shortcuts()
{
    using gui::ctrl_chord;
    using gui::plain_key;
    // A function-local static: built once on the first call, with thread-safe initialisation, and
    // shared by every later lookup.
    static const std::vector<Shortcut> table = {
        {Command::Open, {ctrl_chord(GLFW_KEY_O)}, "Ctrl+O"},
        {Command::SaveSvg, {ctrl_chord(GLFW_KEY_S)}, "Ctrl+S"},
        {Command::ExportPng, {ctrl_chord(GLFW_KEY_E)}, "Ctrl+E"},
        {Command::Quit, {ctrl_chord(GLFW_KEY_Q)}, "Ctrl+Q"},
        {Command::ViewSplit, {plain_key(GLFW_KEY_S)}, nullptr},
        {Command::ViewFlip, {plain_key(GLFW_KEY_F)}, nullptr},
        {Command::ZoomIn,
         {plain_key(GLFW_KEY_KP_ADD), plain_key(GLFW_KEY_EQUAL), ctrl_chord(GLFW_KEY_EQUAL), plain_key(GLFW_KEY_PAGE_UP)},
         nullptr},
        {Command::ZoomOut,
         {plain_key(GLFW_KEY_KP_SUBTRACT), plain_key(GLFW_KEY_MINUS), ctrl_chord(GLFW_KEY_MINUS), plain_key(GLFW_KEY_PAGE_DOWN)},
         nullptr},
        {Command::ZoomToFit, {ctrl_chord(GLFW_KEY_0), plain_key(GLFW_KEY_0)}, nullptr},
    };
    return table;
}

bool shortcut_pressed(Command command)
{
    const auto& chords = row(command).chords;
    return std::any_of(chords.begin(), chords.end(), [](const gui::KeyChord& chord) { return gui::is_pressed(chord); });
}

const char* shortcut_label(Command command) { return row(command).label; }

}  // namespace ui
