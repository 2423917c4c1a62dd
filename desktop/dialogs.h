#pragma once
// Native file dialogs, questions and message boxes, shown by the desktop's own dialog program:
// zenity (GNOME and most desktops), else kdialog (KDE), whichever is found first in the PATH.
//
// Every call blocks the calling thread (the main thread: the frame loop stops) until the user
// closes the dialog. The program is started by its argument vector through the PATH, never by
// a shell; titles, texts and paths reach it untouched (zenity is asked to show texts as plain
// text, --no-markup, since they hold file paths).
//
// When neither program is installed, or the one found cannot start, a file dialog counts as
// cancelled and a question as answered "no", and the failure is logged as ERROR; a message box
// logs the failure and then its own title and text. `dialogs_available()` lets the caller say
// so in its own window instead (`missing_dialog_program_text()` names what to install).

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

/// The programs that show the dialogs, in the order they are looked for.
enum class DialogProgram
{
    Zenity,
    KDialog,
    None
};

/// "zenity", "kdialog", or "" for None.
std::string_view program_name(DialogProgram program) noexcept;

/// The first of zenity and kdialog found as an executable file in the PATH, or None. Looked up
/// again at each call (a dialog program installed while the application runs is found).
DialogProgram find_dialog_program();

/// Whether a dialog program is installed (find_dialog_program() is not None).
bool dialogs_available();

/// The text a window shows when no dialog program is installed: what to install.
const char* missing_dialog_program_text() noexcept;

/// The argument vectors given to the dialog program (exposed for the tests and the log). A
/// relative `default_path` or `start_folder` is taken from the current folder (kdialog needs
/// an absolute one); an empty `start_folder` means the current folder.
std::vector<std::string> open_file_dialog_args(DialogProgram program, std::string_view title, const FileFilter& filter,
                                               const std::filesystem::path& start_folder = {});
std::vector<std::string> save_file_dialog_args(DialogProgram program, std::string_view title, const FileFilter& filter,
                                               const std::filesystem::path& default_path, bool confirm_overwrite);
std::vector<std::string> message_box_args(DialogProgram program, std::string_view title, std::string_view text,
                                          int level);
std::vector<std::string> question_args(DialogProgram program, std::string_view title, std::string_view text);

/// Lets the user choose one existing file, starting in `start_folder` (empty: the current
/// folder). Returns its path, or an empty path when the user cancelled or no dialog could run.
std::filesystem::path open_file_dialog(std::string_view title, const FileFilter& filter,
                                       const stdutils::io::LogFn* log = nullptr,
                                       const std::filesystem::path& start_folder = {});

/// Lets the user choose where to save, starting from `default_path` (a file name, or a path).
/// With `confirm_overwrite`, choosing an existing file asks the user first (kdialog always
/// asks). Returns the chosen path, or an empty path when the user cancelled or no dialog could
/// run.
std::filesystem::path save_file_dialog(std::string_view title, const FileFilter& filter,
                                       const std::filesystem::path& default_path, bool confirm_overwrite,
                                       const stdutils::io::LogFn* log = nullptr);

/// Whether the dialog program itself asks before an existing file is chosen in a save dialog
/// opened with `confirm_overwrite` (kdialog's save dialog always asks).
bool save_dialog_confirms_overwrite(DialogProgram program, bool confirm_overwrite) noexcept;

/// The path a save dialog's choice is written to: `chosen` with `extension` (".svg") added when
/// its file name has no extension; empty stays empty.
std::filesystem::path with_extension_if_missing(const std::filesystem::path& chosen, std::string_view extension);

/// The whole choice of a file to write: the save dialog from `default_path`, the extension
/// added when the name has none, and a question before an existing file is replaced that the
/// dialog did not ask about itself (the extension was added after the dialog's own check, or
/// the dialog was opened without `confirm_overwrite`). Answering "no" opens the dialog again at
/// that path. Returns the path to write, or an empty path when the user cancelled.
std::filesystem::path choose_file_to_write(std::string_view title, const FileFilter& filter,
                                           const std::filesystem::path& default_path, std::string_view extension,
                                           bool confirm_overwrite, const stdutils::io::LogFn* log = nullptr);

/// A question with the answers yes and no. Returns true for yes; false for no, a closed
/// dialog, or no dialog program (logged).
bool ask_yes_no(std::string_view title, std::string_view text, const stdutils::io::LogFn* log = nullptr);

/// Message box kind by log level: "--info" for 3 or more, "--warning" for 2, "--error" below
/// (kdialog: "--msgbox", "--sorry", "--error").
std::string_view message_box_kind(DialogProgram program, int level) noexcept;

/// The blocking message box with one OK button. `level` is a log code (see message_box_kind).
/// Returns true when the box was shown; false when no dialog program could run, in which case
/// the failure, the title and the text were logged (the caller may show the alert another way).
bool blocking_ui_alert(std::string_view title, std::string_view text, int level,
                       const stdutils::io::LogFn* log = nullptr);

/// Whether the dialogs can be shown: a dialog program is found and `<program> --version`
/// succeeds (zenity needs a display for it). Logs INFO with its name and version, or WARNING
/// with the reason. Nothing else depends on the answer: a later dialog simply fails as
/// described above.
bool check_backend(const stdutils::io::LogFn* log = nullptr);

}  // namespace desktop
