#pragma once
// The window that stands in for the file dialogs when the desktop has no program to show them
// (neither zenity nor kdialog is installed): it says what to install, inside the application's
// own window, where the user sees it.

namespace ui {

class DialogProgramWindow
{
public:
    /// Draws the window; false once the user closed it.
    static bool ui_visit();
};

}  // namespace ui
