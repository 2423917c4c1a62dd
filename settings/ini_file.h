#pragma once
// The settings file: <application data folder>/<identifier>.ini, with the sections "gui"
// (window geometry), "rendering" (multisampling), "settings" (PersistentSettings) and "net"
// (update server host), then Dear ImGui's own entries, which it appends itself.

#include "settings/ini.h"
#include "settings/main_window.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace ini {

using Section = stdutils::io::ini::Settings::Section;
using stdutils::io::LogFn;

class IniFile
{
public:
    /// The four sections of the file, each named (empty when absent from the file).
    struct Settings
    {
        Settings();
        Section gui;
        Section rendering;
        Section settings;
        Section net;
    };

    /// The file `folder` / (identifier + ".ini").
    explicit IniFile(const std::filesystem::path& folder);
    const std::filesystem::path& path() const noexcept { return m_path; }

    /// Parses the file with the sections' type hints and splits it (split_sections); a missing
    /// file gives four empty sections without a message.
    Settings parse_file_and_split_sections(const LogFn& log) const;
    /// Writes the non-empty sections among gui, rendering, settings and net (in this order)
    /// after the line "# <header>", replacing the file only once written. Logs "Create" or
    /// "Overwrite" " INI file: " and the quoted path. False on failure.
    bool save_ini_settings(const Settings& settings, const LogFn& log, std::string_view header) const;

private:
    std::filesystem::path m_path;
};

/// The type hints of the whole file, as the parser takes them.
stdutils::io::ini::Settings section_type_hints();

/// The four sections of a document parsed with section_type_hints() (empty when absent); other
/// sections are ignored. Each hinted key whose value could not be read as its type is logged
/// (WARNING "Settings file: [section] key=\"value\" cannot be read as <type>; the default is
/// used"): the readers keep its default, and the file keeps the value as it was.
IniFile::Settings split_sections(const stdutils::io::ini::Settings& document, const LogFn& log);

/// The part of the settings file that Dear ImGui may read: its window entries ("[Window][name]"
/// and the lines below), nothing else. The library trusts its own entries: a table entry with a
/// negative or huge column count makes it allocate a wrong size and crash, so those and every
/// other entry of the library are left out (each logged as a WARNING naming its line), and so
/// are the program's own sections. Lines end at a line feed or a carriage return, as the
/// library reads them. The library looks its windows up one by one, so only the first
/// max_dear_imgui_windows window entries are kept (the program has a few dozen windows); one
/// WARNING counts the others.
std::string dear_imgui_window_entries(std::string_view file_text, const LogFn& log);
inline constexpr std::size_t max_dear_imgui_windows = 256;

/// Width and height clamped to 10..65535 (defaults 1280 x 720), maximised (default true),
/// msaa_samples clamped to 0..16 (default 4).
main_window::Properties window_properties_from_ini_file_settings(const IniFile::Settings& settings);
/// window_width, window_height (Int64) and window_maximized (Bool) added or replaced.
void set_mutable_window_properties_in_gui_section(const main_window::Properties& properties, Section& gui);
/// msaa_samples replaced only when the section already has it.
void update_mutable_rendering_properties_if_present(const main_window::Properties& properties, Section& rendering);
/// The net section's hostname as text, else the maker's web server host.
std::string_view get_http_hostname(const IniFile::Settings& settings);

}  // namespace ini

namespace gui_settings {
void section_type_hints(ini::Section& hints);
}
namespace rendering_settings {
void section_type_hints(ini::Section& hints);
}
namespace net_settings {
void section_type_hints(ini::Section& hints);
}
