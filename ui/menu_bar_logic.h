#pragma once
// The menu bar's rules without the widgets: which action wins when several entries or shortcuts
// fire in one frame, what happens to it while a computation runs, and the windows it opens.
// `MenuBar` (ui/menu_bar.h) draws the menus, records what fired, and runs these rules; they need
// no window, so they are tested headless.

#include "ui/open_windows.h"

namespace ui::menu_bar {

/// What the menu bar does in a frame: at most one action.
enum class Action : int
{
    None = 0,
    Open = 1,  ///< open the image at MenuBar::open_bitmap_path()
    ExportPng = 2,
    SaveSvg = 3,
    About = 5,
    Settings = 6,
    CheckUpdates = 7,
    Close = 8,
    Quit = 9,
};

/// The windows an action opens: About, Settings, and save or export (each closes the other).
/// True when the action was one of them; the other actions are the application's to perform.
bool open_window(Action action, OpenWindows& windows) noexcept;

/// Filled by the project actions every frame.
struct Input
{
    bool menus_enabled = true;
    bool project_open = false;  ///< enables "Close"
    bool computation_in_progress = false;
    bool can_save = false;  ///< enables saving and exporting
};

/// The File menu's entries clicked this frame.
struct FileClicks
{
    bool open = false;
    bool close = false;
    bool save = false;
    bool export_png = false;
    bool settings = false;
    bool quit = false;
};

/// The Help menu's entries clicked this frame ("Online documentation" acts at once, no code).
struct HelpClicks
{
    bool check_for_updates = false;
    bool about = false;
};

/// The chords pressed this frame.
struct Shortcuts
{
    bool quit = false;        ///< Ctrl+Q
    bool export_png = false;  ///< Ctrl+E
    bool save = false;        ///< Ctrl+S
    bool open = false;        ///< Ctrl+O
};

/// The File menu's code: the first clicked of quit, settings, export, save, close, open; 0 none.
Action file_menu_code(const FileClicks& clicks) noexcept;
/// The Help menu's code: About (5) before "Check for updates" (7); 0 none.
Action help_menu_code(const HelpClicks& clicks) noexcept;

/// The code of the frame from the menus' codes and the shortcuts, in this order: Ctrl+Q gives
/// quit (whatever the input); Ctrl+E gives export and else Ctrl+S gives save, when saving is
/// possible; else Ctrl+O gives open when the menus are enabled; else the File menu's code when
/// not 0, else the Help menu's.
Action frame_code(Action file_code, Action help_code, const Shortcuts& shortcuts, const Input& input) noexcept;

/// What the menu bar does with the frame's code.
enum class Outcome
{
    Return,           ///< return the code as it is
    RefuseComputing,  ///< show the "Computation in progress" alert and return 0
    OpenDialog,       ///< run the open-file dialog: 1 with a chosen path, 0 when cancelled
};
/// Opening (1) and closing (8) are refused while a computation runs; open otherwise runs the
/// dialog; every other code, quit included, is returned unchanged.
Outcome outcome(Action code, const Input& input) noexcept;

}  // namespace ui::menu_bar
