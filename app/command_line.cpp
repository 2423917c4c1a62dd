#include "app/command_line.h"

#include "identity/identity.h"

#include <array>

namespace app {

namespace {

// A flag: present or not, never given a value. The parser hands a flag its implicit value
// when it has no argument; that value holds a NUL character, which no command-line argument
// can, so every explicit argument ("--help=yes") is told apart and rejected.
struct Flag
{
    bool set = false;
};
const std::string flag_marker(1, '\0');

void parse_value(const std::string& text, Flag& flag)
{
    if (text != flag_marker)
    {
        throw cxxopts::exceptions::parsing("Flags take no argument, got " + cxxopts::LQUOTE + text + cxxopts::RQUOTE);
    }
    flag.set = true;
}

struct OptionRow
{
    const char* name;
    const char* cxxopts_flags;  // as the parser spells them
    const char* shown_flags;    // as the usage note shows them
    const char* help;
};

constexpr std::array<OptionRow, 2> option_rows = {{
    {"help", "h,help", "-h, --help", "Print usage note and exit"},
    {"version", "version", "--version", "Print version and exit"},
}};

}  // namespace

cxxopts::Options command_line_options()
{
    cxxopts::Options options{std::string(get_display_name())};
    for (const OptionRow& row : option_rows)
    {
        options.add_option("", cxxopts::Option(row.cxxopts_flags, row.help, cxxopts::value<Flag>()->implicit_value(flag_marker)));
    }
    return options;
}

std::string usage_note()
{
    std::string note = std::string(get_display_name()) + "\n\n" + "Options:\n\n";
    for (const OptionRow& row : option_rows) { note += std::string("    ") + row.shown_flags + "\n        " + row.help + "\n"; }
    return note;
}

cxxopts::ParseResult parse_command_line(int argc, const char* const* argv)
{
    if (argc < 1 || argv == nullptr || argv[0] == nullptr) { throw cxxopts::exceptions::parsing("No arguments"); }
    return command_line_options().parse(argc, argv);
}

}  // namespace app
