#pragma once
// The application's keyboard shortcuts: one table of {command, chords, label} that the menu bar,
// the toolbar and the start screen read. A command fires when any of its chords was pressed
// this frame (gui/key_shortcut.h says how a chord matches).

#include "gui/key_shortcut.h"

#include <vector>

namespace ui {

enum class Command
{
    Open,
    SaveSvg,
    ExportPng,
    Quit,
    ViewSplit,
    ViewFlip,
    ZoomIn,
    ZoomOut,
    ZoomToFit,
};

struct Shortcut
{
    Command command;
    std::vector<gui::KeyChord> chords;
    const char* label;  ///< shown in the menus ("Ctrl+O"); null for the commands shown nowhere
};

/// The table, one row per command.
const std::vector<Shortcut>& shortcuts();

/// Any of the command's chords was pressed this frame.
bool shortcut_pressed(Command command);
/// The command's label; null when it has none.
const char* shortcut_label(Command command);

}  // namespace ui
