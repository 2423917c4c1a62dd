/*
 * Maps the program's settings file onto four named sections of an INI document and back. IniFile
 * parses its path with the hints from section_type_hints() and hands the document to
 * split_sections, which copies out the gui, rendering, settings and net sections and warns about
 * each hinted value the parser kept as a String. Saving merges the non-empty sections into a fresh
 * document and writes it with save_as_file. The other functions convert between these sections and
 * main_window::Properties, filter Dear ImGui's window entries out of raw file text, and choose the
 * HTTP host name.
 */
#include "settings/ini_file.h"

#include "identity/identity.h"
#include "settings/persistent_settings.h"
#include "stdutils/io.h"

#include <algorithm>
#include <iomanip>
#include <sstream>

namespace ini {

namespace {
using stdutils::io::ini::Setting;
using Type = Setting::Type;
namespace Severity = stdutils::io::Severity;

// The IniFile::Settings constructor, section_type_hints and split_sections must use the same
// names, since split_sections looks each document section up by the name the constructor gave it.
constexpr const char* gui_name = "gui";
constexpr const char* rendering_name = "rendering";
constexpr const char* settings_name = "settings";
constexpr const char* net_name = "net";

// Reads an Int64 setting clamped to min..max. A missing key, or one of another type (such as a
// value the parser could not convert and kept as a String), gives def. Clamping happens in long
// long before the cast, so 100000 with 10..65535 gives 65535 rather than a truncated int.
int clamped(const Section& s, const char* key, int def, int min, int max)
{
    const Setting* p = s.get_setting(key);
    const auto v = p ? p->get_value_as<long long>() : std::nullopt;
    return v ? static_cast<int>(std::clamp<long long>(*v, min, max)) : def;
}

}  // namespace

// Only the names are set; every section starts with no settings, which is what the caller gets for
// sections absent from the file.
IniFile::Settings::Settings()
{
    gui.name = gui_name;
    rendering.name = rendering_name;
    settings.name = settings_name;
    net.name = net_name;
}

IniFile::IniFile(const std::filesystem::path& folder)
    : m_path(folder / (std::string(app::get_identifier()) + ".ini"))
{}

// Builds a new hints document on each call; each section is created by name first so each helper
// fills only its own section.
stdutils::io::ini::Settings section_type_hints()
{
    stdutils::io::ini::Settings hints;
    gui_settings::section_type_hints(hints.find_or_create_section(gui_name));
    rendering_settings::section_type_hints(hints.find_or_create_section(rendering_name));
    persistent_settings::section_type_hints(hints.find_or_create_section(settings_name));
    net_settings::section_type_hints(hints.find_or_create_section(net_name));
    return hints;
}

IniFile::Settings IniFile::parse_file_and_split_sections(const LogFn& log) const
{
    std::error_code ec;
    // exists() with an error_code does not throw: an error checking the path counts as a missing
    // file and gives four empty sections with no message.
    if (!std::filesystem::exists(m_path, ec)) { return Settings(); }
    return split_sections(stdutils::io::ini::parse_from_file(m_path, section_type_hints(), log), log);
}

bool IniFile::save_ini_settings(const Settings& settings, const LogFn& log, std::string_view header) const
{
    // Starts with only the unnamed section; merge_section appends each non-empty section in gui,
    // rendering, settings, net order, so an empty section is left out of the file rather than
    // written as a bare header.
    stdutils::io::ini::Settings document;
    for (const Section* section : {&settings.gui, &settings.rendering, &settings.settings, &settings.net})
    {
        if (!section->settings.empty()) { document.merge_section(*section); }
    }
    std::error_code ec;
    // The check only picks the word in the log message; a failed check reports Create.
    const bool exists = std::filesystem::exists(m_path, ec);
    stdutils::io::log_if(log, Severity::INFO,
                         std::string(exists ? "Overwrite" : "Create") + " INI file: "
                             + stdutils::io::details::quoted(m_path));
    return stdutils::io::ini::save_as_file(m_path, document, log, header);
}

IniFile::Settings split_sections(const stdutils::io::ini::Settings& document, const LogFn& log)
{
    IniFile::Settings result;
    const stdutils::io::ini::Settings hints = section_type_hints();
    for (Section* section : {&result.gui, &result.rendering, &result.settings, &result.net})
    {
        // A found section replaces the result section wholesale, name included; an absent one
        // stays empty but keeps its name from the constructor.
        const Section* found = document.find_section(section->name);
        if (found == nullptr) { continue; }
        *section = *found;
        // The parser kept a value that does not convert as a String: say which key it was.
        const Section* hint_section = hints.find_section(section->name);
        for (const Setting& setting : section->settings)
        {
            const Setting* hint = hint_section ? hint_section->get_setting(setting.name) : nullptr;
            // A type that differs from its hint marks a value the parser kept as a String;
            // unhinted keys are not reported. Example: window_width=wide under [gui] is hinted
            // Int64, stays a String, gets one warning, and clamped() later falls back to the
            // default.
            if (hint == nullptr || hint->type == setting.type) { continue; }
            std::ostringstream message;
            message << "Settings file: [" << section->name << "] " << setting.name << "=" << std::quoted(setting.text)
                    << " cannot be read as " << hint->type << "; the default is used";
            stdutils::io::log_if(log, Severity::WARN, message.str());
        }
    }
    return result;
}

std::string dear_imgui_window_entries(std::string_view text, const LogFn& log)
{
    constexpr std::string_view window_header = "[Window][";
    std::string kept;
    bool in_window_entry = false;
    std::size_t windows = 0, windows_left_out = 0;
    std::size_t line_nb = 0;  // lines end at line feeds, as an editor counts them
    std::size_t begin = 0;
    // Splits at line feeds first, so messages count lines as an editor does, then splits each
    // physical line at carriage returns: "a\r\nb" gives lines a and b, numbered 1 and 2. A missing
    // final line feed is handled by clamping npos to the size.
    while (begin < text.size())
    {
        const std::size_t end = std::min(text.find('\n', begin), text.size());
        const std::string_view physical_line = text.substr(begin, end - begin);
        begin = end + 1;
        ++line_nb;
        // The library also ends a line at a carriage return.
        for (std::size_t from = 0; from < physical_line.size();)
        {
            const std::size_t to = std::min(physical_line.find('\r', from), physical_line.size());
            const std::string_view line = physical_line.substr(from, to - from);
            from = to + 1;
            // Empty lines are dropped even inside a kept window entry.
            if (line.empty()) { continue; }
            // Each header sets the state for the lines up to the next header. The program's own
            // "[gui]" has no ']' inside, so it is not a library entry, it switches keeping off,
            // and its settings are not passed on.
            if (line.front() == '[' && line.back() == ']')
            {
                // "[Type][Name]" as the library recognises it: a ']' before the last character,
                // then a '['. Anything else in brackets is one of the program's own sections.
                const std::string_view inner = line.substr(1, line.size() - 2);
                // Example: "[Table][x]" has inner "Table][x", with ']' at 5 and '[' at 6, so it is
                // a library entry but not a window entry, and it draws a warning.
                const std::size_t type_end = inner.find(']');
                const bool library_entry =
                    type_end != std::string_view::npos && inner.find('[', type_end + 1) != std::string_view::npos;
                const bool window_entry = library_entry && line.substr(0, window_header.size()) == window_header;
                // Window headers past the first max_dear_imgui_windows switch keeping off, so
                // their lines are dropped too.
                in_window_entry = window_entry && windows < max_dear_imgui_windows;
                windows += window_entry ? 1 : 0;
                windows_left_out += window_entry && !in_window_entry ? 1 : 0;
                if (library_entry && !window_entry)
                {
                    // Only the first 80 characters of the header go into the message.
                    stdutils::io::log_if(log, Severity::WARN,
                                         "Settings file: line " + std::to_string(line_nb) + ": the user interface's entry "
                                             + std::string(line.substr(0, 80)) + " is not read (only window entries are)");
                }
            }
            // The header line itself is kept, since the state was set just above.
            if (in_window_entry)
            {
                kept.append(line);
                kept.push_back('\n');
            }
        }
    }
    // One summary warning covers every dropped window instead of one per window.
    if (windows_left_out > 0)
    {
        stdutils::io::log_if(log, Severity::WARN,
                             "Settings file: " + std::to_string(windows_left_out)
                                 + " window entries of the user interface are not read (the first "
                                 + std::to_string(max_dear_imgui_windows) + " are)");
    }
    return kept;
}

main_window::Properties window_properties_from_ini_file_settings(const IniFile::Settings& settings)
{
    // Starts from the Properties defaults, so each key that is missing or of the wrong type keeps
    // its default; window_maximized is used only when it is a Bool.
    main_window::Properties p;
    p.width = clamped(settings.gui, "window_width", p.width, 10, 65535);
    p.height = clamped(settings.gui, "window_height", p.height, 10, 65535);
    if (const Setting* m = settings.gui.get_setting("window_maximized"))
    {
        p.maximized = m->get_value_as<bool>().value_or(p.maximized);
    }
    p.msaa_samples = clamped(settings.rendering, "msaa_samples", p.msaa_samples, 0, 16);
    return p;
}

void set_mutable_window_properties_in_gui_section(const main_window::Properties& properties, Section& gui)
{
    // The int and bool constructors make width and height Int64 and maximized a Bool; existing
    // keys keep their place in the section.
    gui.add_or_replace_setting(Setting("window_width", properties.width));
    gui.add_or_replace_setting(Setting("window_height", properties.height));
    gui.add_or_replace_setting(Setting("window_maximized", properties.maximized));
}

void update_mutable_rendering_properties_if_present(const main_window::Properties& properties, Section& rendering)
{
    // A file without msaa_samples stays without it.
    rendering.replace_setting_if_present(Setting("msaa_samples", properties.msaa_samples));
}

std::string_view get_http_hostname(const IniFile::Settings& settings)
{
    // Any hostname setting, even with empty text, is used in place of the remote host; the
    // returned view points into the setting's text, so it lives only as long as settings.
    if (const Setting* host = settings.net.get_setting("hostname")) { return host->text; }
    return project::get_remote_host();
}

}  // namespace ini

using stdutils::io::ini::Setting;

void gui_settings::section_type_hints(ini::Section& hints)
{
    // These are the keys window_properties_from_ini_file_settings reads, hinted with the types
    // clamped() and get_value_as<bool>() need; an unhinted key would parse as a String and always
    // fall back to its default.
    hints.add_or_replace_setting(Setting("window_width", Setting::Type::Int64));
    hints.add_or_replace_setting(Setting("window_height", Setting::Type::Int64));
    hints.add_or_replace_setting(Setting("window_maximized", Setting::Type::Bool));
}

void rendering_settings::section_type_hints(ini::Section& hints)
{
    hints.add_or_replace_setting(Setting("msaa_samples", Setting::Type::Int64));
}

void net_settings::section_type_hints(ini::Section& hints)
{
    // Hinted as String, so any value parses and split_sections never warns about it.
    hints.add_or_replace_setting(Setting("hostname", Setting::Type::String));
}
