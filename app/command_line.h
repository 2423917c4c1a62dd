#pragma once
// The command line: -h/--help, --version, and image paths to open at start-up (the desktop's
// "Open with" hands the file this way). An unknown flag, an argument given to a flag, or an
// empty argument vector is a parse error.

#include <cxxopts.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app {

/// The options, in the order the usage note lists them.
cxxopts::Options command_line_options();

/// The display name, a blank line, "Options:", a blank line, then for each option four
/// spaces, its flags joined by ", ", a line feed, eight spaces, its help text and a line feed;
/// then, after a blank line, "Arguments:" with the image path in the same layout.
std::string usage_note();

/// Throws a cxxopts::exceptions::exception (a std::exception) on a parse error; "No
/// arguments" when argc is 0.
cxxopts::ParseResult parse_command_line(int argc, const char* const* argv);

/// The image to open at start-up: the first positional argument, made absolute against the
/// current folder; none without one. `ignored` receives the positional arguments after it.
std::optional<std::filesystem::path> startup_image_path(const std::vector<std::string>& positional, std::vector<std::string>& ignored);

}  // namespace app
