#pragma once
// The settings file: <application data folder>/<identifier>.ini, with the sections "gui"
// (window geometry), "rendering" (multisampling), "settings" (PersistentSettings) and "net"
// (update server host), then Dear ImGui's own entries, which it appends itself.

#include "settings/ini.h"
#include "settings/main_window.h"

#include <filesystem>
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

    /// Parses the file with the sections' type hints; a missing file gives four empty sections
    /// without a message. Other sections of the file are ignored.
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
