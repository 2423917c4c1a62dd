#pragma once
// The hand-over from the entry point to the application: everything the start-up found and
// opened, and the function that builds the long-lived objects, runs the frame loop and shuts
// down.

#include "stdutils/log_fn.h"

#include <filesystem>

namespace cxxopts {
class ParseResult;
}
namespace logger {
class Logger;
class LogFiles;
}  // namespace logger

namespace app {

/// The folders the application works with.
struct Folders
{
    std::filesystem::path executable_path;
    std::filesystem::path executable_folder;
    std::filesystem::path resources_folder;  // the executable folder's parent / "Resources", else the installed one
    std::filesystem::path fonts_folder;      // resources folder / "fonts"
    std::filesystem::path app_data_folder;   // per-user data / maker / application name
};

/// Everything the entry point owns and lends to the application for the whole run.
struct StartupContext
{
    logger::Logger& logger;
    const stdutils::io::LogFn& log;
    const Folders& folders;
    logger::LogFiles& log_files;
    const cxxopts::ParseResult& arguments;
};

/// Runs the application to its end and returns the process exit code: 0 after a normal end,
/// 1 after a failure that was logged.
int run_application(const StartupContext& context);

}  // namespace app
