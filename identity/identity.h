#pragma once
// Who this program is: the application's names, and the project's version, maker and web
// server. The one place that holds them; the window title, the usage note, the log, the
// settings file and the command-line tracer all read them from here.

#include <string_view>

namespace app {

/// "quillery": the prefix of the log files and the name of the settings file.
std::string_view get_identifier() noexcept;
/// "Pelmora": the last component of the application data folder, the settings file's header.
std::string_view get_name() noexcept;
/// "Pelmora": the window title and the first word of the usage note and the version line.
std::string_view get_display_name() noexcept;

}  // namespace app

namespace project {

std::string_view get_identifier() noexcept;
std::string_view get_name() noexcept;
/// "major.minor.patch".
std::string_view get_version_string() noexcept;
/// major * 1000000 + minor * 10000 + patch * 100: orders versions (1.0.17 is 1001700).
unsigned int get_version_combined() noexcept;
/// The maker's name; without its white space it is a folder of the application data path.
std::string_view get_vendor() noexcept;
/// Host name of the maker's web server, the default of the update check.
std::string_view get_remote_host() noexcept;
/// The build target: "linux-x86_64", "linux-arm64".
std::string_view get_compilation_target_platform() noexcept;
/// The installed resources folder relative to the installed programs' folder:
/// "../share/pelmora/Resources" for /usr/bin/pelmora and /usr/share/pelmora/Resources.
std::string_view get_installed_resources_folder() noexcept;

}  // namespace project
