// Pelmora's entry point: answers --help and --version, finds the executable, resources and
// application data folders, opens the log files, logs the build and the machine, then hands
// over to the application.
//
// Every long-lived object is a local of this file's functions; the logger is created first and
// destroyed last. Every failure here logs one line and ends the process with exit code 1.

#include "app/application.h"
#include "app/command_line.h"
#include "identity/identity.h"
#include "stdutils/hwinfo.h"
#include "stdutils/io.h"
#include "stdutils/logger.h"
#include "stdutils/platform.h"
#include "stdutils/string.h"

#include <exception>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;
namespace platform = stdutils::platform;
using stdutils::io::LogFn;
namespace Severity = stdutils::io::Severity;
using stdutils::io::details::error_code_text;
using stdutils::io::details::quoted;

constexpr int exit_failure = 1;

std::string project_log_line(const fs::path& executable_path)
{
    std::ostringstream line;
    line << app::get_display_name() << ' ' << project::get_version_string() << " (" << project::get_version_combined() << "), built "
         << stdutils::get_build_date() << '\n';
    platform::stream_out_info(line, platform::info::os | platform::info::arch | platform::info::compiler, platform::InfoStyle::SingleLine);
    line << '\n' << "Exe path: " << quoted(executable_path) << '\n' << "Current time: " << stdutils::current_local_date_and_time() << '\n';
    return line.str();
}

/// Start-up once the logger exists; returns the exit code.
int start(int argc, const char* const* argv, logger::Logger& logger, const LogFn& log)
{
    // The executable, resources and fonts folders.
    app::Folders folders;
    {
        std::error_code ec;
        folders.executable_path = platform::get_executable_path(ec);
        if (ec) { log(Severity::ERR, "Failed to identify the executable path. Error code is " + error_code_text(ec)); }
    }
    folders.executable_folder = folders.executable_path.parent_path();
    {
        std::error_code ec;
        if (folders.executable_folder.empty() || !fs::is_directory(folders.executable_folder, ec))
        {
            log(Severity::FATAL, "Empty executable folder");
            return exit_failure;
        }
    }
    folders.resources_folder =
        platform::find_resources_folder(folders.executable_folder, project::get_installed_resources_folder());
    folders.fonts_folder = folders.resources_folder / "fonts";

    // The command line: the informational options end the run before anything is written.
    cxxopts::ParseResult arguments;
    try
    {
        arguments = app::parse_command_line(argc, argv);
    }
    catch (const std::exception& e)
    {
        log(Severity::EXCPT, std::string("Error while parsing arguments: ") + e.what());
        std::cerr << app::usage_note() << std::flush;
        return exit_failure;
    }
    if (arguments.count("help"))
    {
        std::cout << app::usage_note() << std::flush;
        return 0;
    }
    if (arguments.count("version"))
    {
        std::cout << app::get_display_name() << ' ' << project::get_version_string() << " (" << project::get_version_combined() << ")\n";
        platform::stream_out_info(std::cout,
                                  platform::info::os | platform::info::arch | platform::info::compiler | platform::info::compilation_date,
                                  platform::InfoStyle::MultiLine);
        return 0;
    }

    // The per-user data folder; it and the application's folder inside it are created when
    // missing. The current directory stands in only when no such folder can be named.
    fs::path local_app_data = platform::get_local_app_data_path();
    if (local_app_data.empty())
    {
        std::error_code ec;
        local_app_data = fs::current_path(ec);
        log(Severity::WARN, "Local app data path not found, use " + quoted(local_app_data) + " instead");
    }
    folders.app_data_folder = local_app_data / stdutils::string::remove_all_spaces(project::get_vendor()) / app::get_name();
    {
        std::error_code ec;
        fs::create_directories(folders.app_data_folder, ec);
        if (ec)
        {
            log(Severity::FATAL,
                "Could not access the application data folder " + quoted(folders.app_data_folder) + ", error code: " + error_code_text(ec));
            folders.app_data_folder.clear();
        }
    }
    if (folders.app_data_folder.empty())
    {
        log(Severity::FATAL, "Failed to find the application data folder");
        return exit_failure;
    }

    logger::LogFiles log_files(logger, folders.app_data_folder, Severity::INFO, app::get_identifier());

    // From here on an escaping exception is logged while the log files still exist, so that
    // they keep their copy of a run that ended that way.
    try
    {
        log(Severity::INFO, project_log_line(folders.executable_path));
        log(Severity::INFO, stdutils::hwinfo::log_message(stdutils::hwinfo::query()));
        return app::run_application(app::StartupContext{logger, log, folders, log_files, arguments});
    }
    catch (const std::exception& e)
    {
        log(Severity::FATAL, std::string("Exception in main: ") + e.what());
    }
    catch (...)
    {
        log(Severity::FATAL, "Unknown exception in main");
    }
    return exit_failure;
}

}  // namespace

int main(int argc, char** argv)
{
    stdutils::keep_large_blocks_mapped();
    logger::Logger logger(std::cerr);
    const LogFn log = [&logger](int code, std::string_view message) { logger.log(code, message); };
    try
    {
        return start(argc, argv, logger, log);
    }
    catch (const std::exception& e)
    {
        log(Severity::FATAL, std::string("Exception in main: ") + e.what());
    }
    catch (...)
    {
        log(Severity::FATAL, "Unknown exception in main");
    }
    return exit_failure;
}
