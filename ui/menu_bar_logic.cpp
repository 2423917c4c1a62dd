/*
 * Widget-free rules that reduce a frame's menu clicks and chords to one Action, decide how that
 * action is handled while a computation runs, and set the OpenWindows flags. MenuBar::visit calls
 * them in this order: the menu codes, then frame_code, then outcome, then open_window.
 */
#include "ui/menu_bar_logic.h"

namespace ui::menu_bar {

Action file_menu_code(const FileClicks& clicks) noexcept
{
    // Checked from last menu item to first, so Quit wins over any other click in the same frame.
    if (clicks.quit) { return Action::Quit; }
    if (clicks.settings) { return Action::Settings; }
    if (clicks.export_png) { return Action::ExportPng; }
    if (clicks.save) { return Action::SaveSvg; }
    if (clicks.close) { return Action::Close; }
    if (clicks.open) { return Action::Open; }
    return Action::None;
}

Action help_menu_code(const HelpClicks& clicks) noexcept
{
    if (clicks.about) { return Action::About; }
    if (clicks.check_for_updates) { return Action::CheckUpdates; }
    return Action::None;
}

Action frame_code(Action file_code, Action help_code, const Shortcuts& shortcuts, const Input& input) noexcept
{
    // Quitting is always possible, also during a computation (the shutdown stops the worker).
    if (shortcuts.quit) { return Action::Quit; }
    if (shortcuts.export_png && input.can_save) { return Action::ExportPng; }
    if (shortcuts.save && input.can_save) { return Action::SaveSvg; }
    // Open by chord depends on menus_enabled, just as the File menu does; export and save by chord
    // depend only on can_save.
    if (shortcuts.open && input.menus_enabled) { return Action::Open; }
    return file_code != Action::None ? file_code : help_code;
}

Outcome outcome(Action code, const Input& input) noexcept
{
    // Close during a computation is refused; otherwise Close is returned unchanged for the
    // application to act on.
    if (code == Action::Open || code == Action::Close)
    {
        if (input.computation_in_progress) { return Outcome::RefuseComputing; }
        if (code == Action::Open) { return Outcome::OpenDialog; }
    }
    return Outcome::Return;
}

bool open_window(Action action, OpenWindows& windows) noexcept
{
    switch (action)
    {
        case Action::About: windows.about = true; return true;
        case Action::Settings: windows.settings = true; return true;
        // Save and export clear each other's flag, so at most one of the two windows is open.
        case Action::SaveSvg:
            windows.save_svg = true;
            windows.export_png = false;
            return true;
        case Action::ExportPng:
            windows.export_png = true;
            windows.save_svg = false;
            return true;
        default: return false;
    }
}

}  // namespace ui::menu_bar
