#pragma once
// The main menu bar: the "File" and "Help" menus and the document shortcuts. Each frame it draws
// the menus, turns a chosen entry or a pressed shortcut into one action (see ui/menu_bar_logic.h
// for the actions and their precedence), sets the open flag of the window an action opens,
// refuses opening and closing while a vectorization runs, and runs the open-file dialog when the
// user asks to open an image. Main thread only; the dialog and the alert block the frame until they are closed.

#include "bitmap/io/file_format.h"
#include "stdutils/log_fn.h"
#include "ui/menu_bar_logic.h"
#include "ui/urls.h"

#include <filesystem>
#include <memory>
#include <string>

namespace desktop {
struct FileFilter;
}

namespace ui {

class MenuBar
{
public:
    using Input = menu_bar::Input;

    struct Settings
    {
        const URLs& urls;
    };

    MenuBar(const stdutils::io::LogFn& log, const Settings& settings);
    ~MenuBar();
    MenuBar(MenuBar&&) noexcept;
    MenuBar& operator=(MenuBar&&) noexcept;
    MenuBar(const MenuBar&) = delete;
    MenuBar& operator=(const MenuBar&) = delete;

    /// Draws the menus and returns the frame's action; an action that opens a window (About,
    /// Settings, save, export) has set its flag in `windows` already, the others (open, close,
    /// quit, check for updates) are the application's to perform.
    menu_bar::Action visit(const Input& input, OpenWindows& windows);
    /// The path chosen in the last open dialog that was not cancelled; empty before.
    const std::filesystem::path& open_bitmap_path() const noexcept;

    /// The open dialog's title and its one filter: "Bitmap files (*.bmp *.jpg ...)" with the
    /// loader's extensions as the pattern.
    static const char* open_dialog_title();
    static desktop::FileFilter open_dialog_filter();

private:
    struct Impl;
    std::unique_ptr<Impl> p_impl;
};

/// The localised menu titles.
const char* menu_bar_file_main_title();
const char* menu_bar_help_main_title();
/// "Export <format name> file...".
std::string menu_bar_file_export_bitmap(bitmap::io::Format format);

}  // namespace ui
