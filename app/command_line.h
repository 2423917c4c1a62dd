#pragma once
// The command line: -h/--help and --version. Positional arguments are accepted and ignored;
// an unknown flag, an argument given to a flag, or an empty argument vector is a parse error.

#include <cxxopts.hpp>

#include <string>

namespace app {

/// The options, in the order the usage note lists them.
cxxopts::Options command_line_options();

/// The display name, a blank line, "Options:", a blank line, then for each option four
/// spaces, its flags joined by ", ", a line feed, eight spaces, its help text and a line feed.
std::string usage_note();

/// Throws a cxxopts::exceptions::exception (a std::exception) on a parse error; "No
/// arguments" when argc is 0.
cxxopts::ParseResult parse_command_line(int argc, const char* const* argv);

}  // namespace app
