#pragma once
// Native file dialogs and message boxes, shown by the desktop's zenity program.
//
// Every call blocks the calling thread (the main thread: the frame loop stops) until the user
// closes the dialog. zenity is started by its argument vector through the PATH, never by a
// shell; titles, texts and paths reach it untouched, and the message box asks it to show the
// text as plain text (--no-markup), not as Pango markup, since the texts hold file paths.
//
// When zenity is missing or cannot start, a file dialog counts as cancelled and the failure is
// logged as ERROR; a message box logs the failure and then its own title and text.

#include "stdutils/log_fn.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace desktop {

/// One entry of a file dialog's filter list: a description shown to the user and the
/// patterns, separated by spaces ("*.png *.jpg").
struct FileFilter
{
    std::string description;
    std::string patterns;
};

/// The program that shows the dialogs.
inline constexpr std::string_view dialog_program = "zenity";

/// The argument vectors given to zenity (exposed for the tests and the log).
std::vector<std::string> open_file_dialog_args(std::string_view title, const FileFilter& filter);
std::vector<std::string> save_file_dialog_args(std::string_view title, const FileFilter& filter,
                                               const std::filesystem::path& default_path, bool confirm_overwrite);
std::vector<std::string> message_box_args(std::string_view title, std::string_view text, int level);

/// Lets the user choose one existing file. Returns its path, or an empty path when the user
/// cancelled or zenity could not run.
std::filesystem::path open_file_dialog(std::string_view title, const FileFilter& filter,
                                       const stdutils::io::LogFn* log = nullptr);

/// Lets the user choose where to save, starting from `default_path` (a file name, or a path).
/// With `confirm_overwrite`, choosing an existing file asks the user first. Returns the chosen
/// path, or an empty path when the user cancelled or zenity could not run.
std::filesystem::path save_file_dialog(std::string_view title, const FileFilter& filter,
                                       const std::filesystem::path& default_path, bool confirm_overwrite,
                                       const stdutils::io::LogFn* log = nullptr);

/// Message box kind by log level: "--info" for 3 or more, "--warning" for 2, "--error" below.
std::string_view message_box_kind(int level) noexcept;

/// The blocking message box with one OK button. `level` is a log code (see message_box_kind).
/// Returns true when the box was shown; false when zenity could not run, in which case the
/// failure, the title and the text were logged (the caller may show the alert another way).
bool blocking_ui_alert(std::string_view title, std::string_view text, int level,
                       const stdutils::io::LogFn* log = nullptr);

/// Whether the dialogs can be shown: zenity is found and `zenity --version` succeeds (it needs
/// a display). Logs INFO with its version, or WARNING with the reason. Nothing else depends on
/// the answer: a later dialog simply fails as described above.
bool check_backend(const stdutils::io::LogFn* log = nullptr);

}  // namespace desktop
