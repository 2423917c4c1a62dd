#include "desktop/dialogs.h"

#include "desktop/process.h"

namespace desktop {

namespace {

using stdutils::io::log_if;
namespace Severity = stdutils::io::Severity;

// zenity reads a filter as "NAME | PATTERN PATTERN ...": a '|' inside the description would
// cut it, so it becomes '/'.
std::string filter_arg(const FileFilter& filter)
{
    std::string description = filter.description;
    for (char& c : description)
    {
        if (c == '|') { c = '/'; }
    }
    return "--file-filter=" + description + " | " + filter.patterns;
}

// zenity prints the chosen path followed by a line feed; exit code 0 is a choice, 1 is a
// cancel, anything else a failure (treated as a cancel, and logged).
std::filesystem::path run_file_dialog(const std::vector<std::string>& args, const stdutils::io::LogFn* log)
{
    const ProcessResult r = run_program(args, log);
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
    if (!path.empty() && path.back() == '\n') { path.pop_back(); }
    return std::filesystem::path(path);
}

}  // namespace

std::vector<std::string> open_file_dialog_args(std::string_view title, const FileFilter& filter)
{
    return {std::string(dialog_program), "--file-selection", "--title=" + std::string(title), filter_arg(filter)};
}

std::vector<std::string> save_file_dialog_args(std::string_view title, const FileFilter& filter,
                                               const std::filesystem::path& default_path, bool confirm_overwrite)
{
    std::vector<std::string> args = {std::string(dialog_program), "--file-selection", "--save",
                                     "--title=" + std::string(title), filter_arg(filter)};
    if (!default_path.empty()) { args.push_back("--filename=" + default_path.string()); }
    if (confirm_overwrite) { args.push_back("--confirm-overwrite"); }
    return args;
}

std::string_view message_box_kind(int level) noexcept
{
    if (level >= Severity::INFO) { return "--info"; }
    if (level == Severity::WARN) { return "--warning"; }
    return "--error";
}

std::vector<std::string> message_box_args(std::string_view title, std::string_view text, int level)
{
    return {std::string(dialog_program), std::string(message_box_kind(level)), "--title=" + std::string(title),
            "--text=" + std::string(text), "--no-markup"};
}

std::filesystem::path open_file_dialog(std::string_view title, const FileFilter& filter, const stdutils::io::LogFn* log)
{
    return run_file_dialog(open_file_dialog_args(title, filter), log);
}

std::filesystem::path save_file_dialog(std::string_view title, const FileFilter& filter,
                                       const std::filesystem::path& default_path, bool confirm_overwrite,
                                       const stdutils::io::LogFn* log)
{
    return run_file_dialog(save_file_dialog_args(title, filter, default_path, confirm_overwrite), log);
}

bool blocking_ui_alert(std::string_view title, std::string_view text, int level, const stdutils::io::LogFn* log)
{
    const ProcessResult r = run_program(message_box_args(title, text, level), log);
    if (r.started) { return true; }
    // Not shown: the log is the only place left for the alert. Unrecoverable codes stay errors.
    const int code = level >= Severity::ERR ? level : Severity::ERR;
    log_if(log, code, "Alert: " + std::string(title) + ": " + std::string(text));
    return false;
}

bool check_backend(const stdutils::io::LogFn* log)
{
    const ProcessResult r = run_program({std::string(dialog_program), "--version"}, nullptr);
    if (!r.started)
    {
        log_if(log, Severity::WARN,
               "Native dialogs unavailable: " + std::string(dialog_program) + " could not be started");
        return false;
    }
    if (r.exit_code != 0)
    {
        log_if(log, Severity::WARN,
               "Native dialogs unavailable: " + std::string(dialog_program) + " --version ended with exit code "
                   + std::to_string(r.exit_code));
        return false;
    }
    std::string version = r.standard_output;
    while (!version.empty() && (version.back() == '\n' || version.back() == '\r' || version.back() == ' '))
    {
        version.pop_back();
    }
    log_if(log, Severity::INFO, "Native dialogs: " + std::string(dialog_program) + " " + version);
    return true;
}

}  // namespace desktop
