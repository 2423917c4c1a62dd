/*
 * Builds the argument vectors for zenity or kdialog, runs them with run_program, and turns exit
 * codes and standard output into answers. Each public entry point looks up the program again with
 * find_dialog_program and hands it to one of the *_args builders. An empty vector from a builder
 * means no program was found: the caller logs log_no_program and returns its cancel, "no" or false
 * answer. File dialogs go through run_file_dialog, which reads the printed path; questions and
 * message boxes look only at started and the exit code. choose_file_to_write loops over the save
 * dialog and asks its own replace question when the dialog's check did not cover the final path.
 */
#include "desktop/dialogs.h"

#include "desktop/process.h"
#include "localize/static_string.h"

#include <system_error>

namespace desktop {

namespace {

using localize::StaticString;
using stdutils::io::log_if;
namespace Severity = stdutils::io::Severity;

// Neither program is there: the one log line every dialog call writes.
void log_no_program(const stdutils::io::LogFn* log)
{
    log_if(log, Severity::ERR, "Cannot show a dialog: neither zenity nor kdialog is installed");
}

// A '|' inside a filter's description would cut it: zenity reads "NAME | PATTERNS", kdialog
// "PATTERNS|NAME". It becomes '/'.
std::string filter_description(const FileFilter& filter)
{
    std::string description = filter.description;
    for (char& c : description)
    {
        // Example: the description "Images|All" becomes "Images/All", so zenity receives
        // "--file-filter=Images/All | *.png".
        if (c == '|') { c = '/'; }
    }
    return description;
}

// kdialog resolves a relative start path against its own idea of the start folder: give it
// an absolute one.
std::string absolute_text(const std::filesystem::path& path)
{
    std::error_code ec;
    // An empty path stands for the current folder. On a filesystem error the path goes through as
    // given, so an empty one stays empty.
    const std::filesystem::path base = path.empty() ? std::filesystem::current_path(ec) : std::filesystem::absolute(path, ec);
    return ec ? path.string() : base.string();
}

// Both programs print the chosen path followed by a line feed; exit code 0 is a choice, 1 a
// cancel, anything else a failure (treated as a cancel, and logged).
std::filesystem::path run_file_dialog(const std::vector<std::string>& args, const stdutils::io::LogFn* log)
{
    // The builders return an empty vector only for DialogProgram::None, so this branch means no
    // program was found.
    if (args.empty())
    {
        log_no_program(log);
        return {};
    }
    const ProcessResult r = run_program(args, log);
    // run_program has already logged why the program did not start.
    if (!r.started) { return {}; }
    if (r.exit_code != 0)
    {
        if (r.exit_code != 1)
        {
            log_if(log, Severity::WARN, "The file dialog ended with exit code " + std::to_string(r.exit_code));
        }
        return {};
    }
    std::string path = r.standard_output;
    // Only one trailing line feed is removed: "/home/u/a.png\n" becomes "/home/u/a.png". Empty
    // output with exit code 0 gives an empty path, which callers read as a cancel.
    if (!path.empty() && path.back() == '\n') { path.pop_back(); }
    return std::filesystem::path(path);
}

}  // namespace

// None, and any value outside the three cases, falls through to the empty name after the switch.
std::string_view program_name(DialogProgram program) noexcept
{
    switch (program)
    {
        case DialogProgram::Zenity: return "zenity";
        case DialogProgram::KDialog: return "kdialog";
        case DialogProgram::None: break;
    }
    return "";
}

DialogProgram find_dialog_program()
{
    // The order of this list is the preference: when both programs are installed, zenity wins. The
    // PATH is searched anew on every call.
    for (const DialogProgram p : {DialogProgram::Zenity, DialogProgram::KDialog})
    {
        if (!find_program(program_name(p)).empty()) { return p; }
    }
    return DialogProgram::None;
}

bool dialogs_available() { return find_dialog_program() != DialogProgram::None; }

const char* missing_dialog_program_text() noexcept
{
    return StaticString("alert-no-dialog-program-text",
                        "File dialogs need the program zenity (or kdialog on KDE), which is not installed. Install it "
                        "with your package manager, for example: sudo apt install zenity")
        .c_str();
}

std::vector<std::string> open_file_dialog_args(DialogProgram program, std::string_view title, const FileFilter& filter,
                                               const std::filesystem::path& start_folder)
{
    const std::string name(program_name(program));
    switch (program)
    {
        case DialogProgram::Zenity:
        {
            // zenity takes each option as a single "--name=value" argument. kdialog takes the
            // title as a separate argument, then the start path and filter as positional
            // arguments. The same filter is written "Images | *.png" for zenity and "*.png|Images"
            // for kdialog.
            std::vector<std::string> args = {name, "--file-selection", "--title=" + std::string(title),
                                             "--file-filter=" + filter_description(filter) + " | " + filter.patterns};
            // zenity starts in the folder of --filename when the name ends with a separator.
            if (!start_folder.empty()) { args.push_back("--filename=" + (start_folder / "").string()); }
            return args;
        }
        case DialogProgram::KDialog:
            // kdialog always receives a start path. An empty start_folder becomes the current
            // folder through absolute_text.
            return {name, "--title", std::string(title), "--getopenfilename", absolute_text(start_folder),
                    filter.patterns + "|" + filter_description(filter)};
        case DialogProgram::None: break;
    }
    return {};
}

std::vector<std::string> save_file_dialog_args(DialogProgram program, std::string_view title, const FileFilter& filter,
                                               const std::filesystem::path& default_path, bool confirm_overwrite)
{
    const std::string name(program_name(program));
    switch (program)
    {
        case DialogProgram::Zenity:
        {
            std::vector<std::string> args = {name, "--file-selection", "--save", "--title=" + std::string(title),
                                             "--file-filter=" + filter_description(filter) + " | " + filter.patterns};
            // No separator is appended here, so a file name in default_path is kept as the
            // proposed name.
            if (!default_path.empty()) { args.push_back("--filename=" + default_path.string()); }
            if (confirm_overwrite) { args.push_back("--confirm-overwrite"); }
            return args;
        }
        case DialogProgram::KDialog:
            // No overwrite option is passed to kdialog. save_dialog_confirms_overwrite counts its
            // save dialog as always asking.
            return {name, "--title", std::string(title), "--getsavefilename", absolute_text(default_path),
                    filter.patterns + "|" + filter_description(filter)};
        case DialogProgram::None: break;
    }
    return {};
}

std::string_view message_box_kind(DialogProgram program, int level) noexcept
{
    const bool kde = program == DialogProgram::KDialog;
    // Any level at or above INFO picks the information box, exactly WARN picks the warning box,
    // and every lower code picks the error box.
    if (level >= Severity::INFO) { return kde ? "--msgbox" : "--info"; }
    if (level == Severity::WARN) { return kde ? "--sorry" : "--warning"; }
    return "--error";
}

std::vector<std::string> message_box_args(DialogProgram program, std::string_view title, std::string_view text, int level)
{
    const std::string name(program_name(program));
    const std::string kind(message_box_kind(program, level));
    switch (program)
    {
        case DialogProgram::Zenity:
            return {name, kind, "--title=" + std::string(title), "--text=" + std::string(text), "--no-markup"};
        // kdialog gets no markup option; its text is the positional argument after the kind.
        case DialogProgram::KDialog: return {name, "--title", std::string(title), kind, std::string(text)};
        case DialogProgram::None: break;
    }
    return {};
}

std::vector<std::string> question_args(DialogProgram program, std::string_view title, std::string_view text)
{
    const std::string name(program_name(program));
    switch (program)
    {
        case DialogProgram::Zenity:
            return {name, "--question", "--title=" + std::string(title), "--text=" + std::string(text), "--no-markup"};
        // ask_yes_no reads exit code 0 as the "yes" answer of either program.
        case DialogProgram::KDialog: return {name, "--title", std::string(title), "--warningyesno", std::string(text)};
        case DialogProgram::None: break;
    }
    return {};
}

std::filesystem::path open_file_dialog(std::string_view title, const FileFilter& filter, const stdutils::io::LogFn* log,
                                       const std::filesystem::path& start_folder)
{
    // The program is the one found at this call. When none is found, the empty argument vector is
    // logged by run_file_dialog.
    return run_file_dialog(open_file_dialog_args(find_dialog_program(), title, filter, start_folder), log);
}

std::filesystem::path save_file_dialog(std::string_view title, const FileFilter& filter,
                                       const std::filesystem::path& default_path, bool confirm_overwrite,
                                       const stdutils::io::LogFn* log)
{
    return run_file_dialog(save_file_dialog_args(find_dialog_program(), title, filter, default_path, confirm_overwrite),
                           log);
}

bool save_dialog_confirms_overwrite(DialogProgram program, bool confirm_overwrite) noexcept
{
    // KDialog asks whatever the flag says, zenity asks only when the flag is set, and None never
    // asks.
    return program == DialogProgram::KDialog || (program == DialogProgram::Zenity && confirm_overwrite);
}

std::filesystem::path with_extension_if_missing(const std::filesystem::path& chosen, std::string_view extension)
{
    // has_extension looks at the file name only: "/tmp/a.b/pic" with ".svg" becomes
    // "/tmp/a.b/pic.svg". "pic.png" stays unchanged even when the extension is ".svg".
    if (chosen.empty() || chosen.has_extension()) { return chosen; }
    std::filesystem::path out = chosen;
    // The text is appended as is, so the extension must carry its own dot.
    out += std::string(extension);
    return out;
}

std::filesystem::path choose_file_to_write(std::string_view title, const FileFilter& filter,
                                           const std::filesystem::path& default_path, std::string_view extension,
                                           bool confirm_overwrite, const stdutils::io::LogFn* log)
{
    std::filesystem::path start = default_path;
    while (true)
    {
        // The program is looked up on each pass, so save_dialog_confirms_overwrite judges the
        // dialog that actually ran.
        const DialogProgram program = find_dialog_program();
        const std::filesystem::path chosen =
            run_file_dialog(save_file_dialog_args(program, title, filter, start, confirm_overwrite), log);
        if (chosen.empty()) { return {}; }
        const std::filesystem::path path = with_extension_if_missing(chosen, extension);
        // The dialog checked only `chosen`. Example: the user types "plan", zenity finds no
        // "plan", but "plan.svg" may exist, so the check is done again here.
        const bool dialog_asked = path == chosen && save_dialog_confirms_overwrite(program, confirm_overwrite);
        std::error_code ec;
        // A failing exists() counts as "does not exist", and the path is returned without asking.
        if (dialog_asked || !std::filesystem::exists(path, ec)) { return path; }

        const std::string question = localize::replace_placeholders(
            StaticString("replace-file-question-text",
                         "A file named \"__FILE_NAME__\" already exists in \"__FOLDER__\". Do you want to replace it?"),
            {{"__FILE_NAME__", path.filename().string()}, {"__FOLDER__", path.parent_path().string()}});
        // "No", a closed question, or a vanished program reopens the dialog. If no program is
        // left, that dialog returns empty and the loop ends.
        if (ask_yes_no(StaticString("replace-file-question-title", "Replace the file?").c_str(), question, log))
        {
            return path;
        }
        // The dialog reopens at the final name, extension included, so the user starts from the
        // name that collided.
        start = path;
    }
}

bool ask_yes_no(std::string_view title, std::string_view text, const stdutils::io::LogFn* log)
{
    const std::vector<std::string> args = question_args(find_dialog_program(), title, text);
    if (args.empty())
    {
        log_no_program(log);
        return false;
    }
    const ProcessResult r = run_program(args, log);
    // Only exit code 0 means yes. Exit code 1 ("no"), any other code, and a signal ending (-1) all
    // give false.
    return r.started && r.exit_code == 0;
}

bool blocking_ui_alert(std::string_view title, std::string_view text, int level, const stdutils::io::LogFn* log)
{
    const std::vector<std::string> args = message_box_args(find_dialog_program(), title, text, level);
    // A box that started counts as shown, whatever its exit code.
    if (args.empty()) { log_no_program(log); }
    else if (run_program(args, log).started) { return true; }
    // Not shown: the log is the only place left for the alert. Unrecoverable codes stay errors.
    const int code = level >= Severity::ERR ? level : Severity::ERR;
    log_if(log, code, "Alert: " + std::string(title) + ": " + std::string(text));
    return false;
}

bool check_backend(const stdutils::io::LogFn* log)
{
    const DialogProgram program = find_dialog_program();
    const std::string name(program_name(program));
    if (program == DialogProgram::None)
    {
        log_if(log, Severity::WARN, "Native dialogs unavailable: neither zenity nor kdialog is installed");
        return false;
    }
    // A null log keeps run_program silent about a start failure; this function logs its own
    // WARNING instead.
    const ProcessResult r = run_program({name, "--version"}, nullptr);
    if (!r.started)
    {
        log_if(log, Severity::WARN, "Native dialogs unavailable: " + name + " could not be started");
        return false;
    }
    if (r.exit_code != 0)
    {
        log_if(log, Severity::WARN,
               "Native dialogs unavailable: " + name + " --version ended with exit code " + std::to_string(r.exit_code));
        return false;
    }
    std::string version = r.standard_output;
    // Trailing line feeds, carriage returns and spaces are stripped so the version fits on the log
    // line.
    while (!version.empty() && (version.back() == '\n' || version.back() == '\r' || version.back() == ' '))
    {
        version.pop_back();
    }
    // kdialog prints its own name before the version.
    if (version.starts_with(name + " ")) { version.erase(0, name.size() + 1); }
    log_if(log, Severity::INFO, "Native dialogs: " + name + " " + version);
    return true;
}

}  // namespace desktop
