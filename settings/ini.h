#pragma once
// A small INI library: an in-memory document of ordered sections of typed settings, a line
// parser that converts values according to type hints, and a writer.
//
// File layout read and written:
//     # header
//     name=value              <- settings before any header: the unnamed section
//
//     [section]
//     name=value
// Lines whose first word begins with '#' or ';' are comments. Nothing is trimmed: spaces and
// carriage returns belong to names and values, so "a = 1" has the (invalid) name "a ".
//
// Nothing here throws to the caller: problems in a file are warnings through the log callback
// and the document keeps everything that could be read.

#include "stdutils/log_fn.h"

#include <filesystem>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace stdutils::io::ini {

// ---------------------------------------------------------------------------------------------
// Setting
// ---------------------------------------------------------------------------------------------

struct Setting
{
    enum class Type { String = 0, Bool = 1, Int64 = 2, Double = 3 };

    /// A typed placeholder: text "false", "0", "0.0" or empty.
    Setting(std::string_view name, Type type);
    /// A String setting.
    Setting(std::string_view name, std::string_view text);
    Setting(std::string_view name, const char* text) : Setting(name, std::string_view(text ? text : "")) {}
    Setting(std::string_view name, const std::string& text) : Setting(name, std::string_view(text)) {}
    /// Typed settings. An empty `text` is replaced by "true"/"false", std::to_string(value)
    /// (so 1.5 gives "1.500000"); a given text is what the file will hold.
    Setting(std::string_view name, bool value, std::string_view text = {});
    Setting(std::string_view name, long long value, std::string_view text = {});
    Setting(std::string_view name, unsigned long long value, std::string_view text = {});  // stored as Int64
    Setting(std::string_view name, int value, std::string_view text = {})
        : Setting(name, static_cast<long long>(value), text)
    {}
    Setting(std::string_view name, double value, std::string_view text = {});

    /// The value when the type allows it, with no conversion between types:
    /// std::string / std::string_view always give `text`; bool needs Bool; long long and int
    /// (its low 32 bits) need Int64; double and float need Double.
    template <typename T>
    std::optional<T> get_value_as() const;

    std::string name;
    Type type = Type::String;
    long long int_value = 0;  // 0 or 1 for Bool
    double double_value = 0.0;
    std::string text;         // exactly what the file holds for this setting
};

std::ostream& operator<<(std::ostream& out, Setting::Type type);

template <> std::optional<std::string_view> Setting::get_value_as<std::string_view>() const;
template <> std::optional<std::string> Setting::get_value_as<std::string>() const;
template <> std::optional<bool> Setting::get_value_as<bool>() const;
template <> std::optional<long long> Setting::get_value_as<long long>() const;
template <> std::optional<int> Setting::get_value_as<int>() const;
template <> std::optional<double> Setting::get_value_as<double>() const;
template <> std::optional<float> Setting::get_value_as<float>() const;

// ---------------------------------------------------------------------------------------------
// Document
// ---------------------------------------------------------------------------------------------

struct Settings
{
    /// A named (or the unnamed) section: settings in order, with unique, case-sensitive names.
    struct Section
    {
        std::string name;
        std::vector<Setting> settings;

        /// Replaces in place when the name exists, else appends.
        void add_or_replace_setting(const Setting& setting);
        bool replace_setting_if_present(const Setting& setting);
        void add_or_replace_settings(const Section& other);
        void replace_settings_if_present(const Section& other);
        bool has_setting(std::string_view name) const;
        const Setting* get_setting(std::string_view name) const;
        Setting* get_setting(std::string_view name);
        bool has_setting_with_type(std::string_view name, Setting::Type type) const;
        /// The other settings keep their order.
        bool remove_setting(std::string_view name);
        std::vector<std::string> setting_names() const;
    };

    Settings();

    Section& unnamed_section() { return sections.front(); }
    const Section& unnamed_section() const { return sections.front(); }
    /// The empty name finds the unnamed section.
    const Section* find_section(std::string_view name) const;
    Section* find_section(std::string_view name);
    /// Appends an empty section at the end when missing.
    Section& find_or_create_section(std::string_view name);
    /// The named sections in order (the unnamed one excluded).
    std::vector<std::string> section_names() const;
    /// Adds or replaces every setting of `section` into the section of that name, or appends a
    /// copy of it.
    void merge_section(const Section& section);
    /// The unnamed sections merge setting by setting, then every named section as above.
    void merge(const Settings& other);
    /// Removes a named section; the unnamed one is never removed. True when one was removed.
    bool delete_section(std::string_view name);

    /// Always at least one element: the first is the unnamed section.
    std::vector<Section> sections;
};

// ---------------------------------------------------------------------------------------------
// Parsing and writing
// ---------------------------------------------------------------------------------------------

/// Parses the stream. A setting takes the type of the same-named setting of the matching
/// section of `hints` (String when there is none); a value that does not convert (a Double must
/// be a finite number) is kept as a String with a warning. Never throws.
Settings parse_from_stream(std::istream& in, const Settings& hints, const LogFn& log);
/// As above on a file opened in text mode; a file that cannot be opened gives an empty document.
Settings parse_from_file(const std::filesystem::path& path, const Settings& hints, const LogFn& log);

/// Writes "# <header>" (when not empty), the unnamed settings, then each named section after
/// an empty line. Never throws.
void save_as_stream(std::ostream& out, const Settings& settings, const LogFn& log, std::string_view header);
/// Writes the file through a temporary file in the same folder that replaces it only once
/// complete, so a failed save leaves the previous file intact. False on failure.
bool save_as_file(const std::filesystem::path& path, const Settings& settings, const LogFn& log,
                  std::string_view header);

/// Rebuilds every hinted setting present in `settings` from its text with the hint's type (as
/// the parser does), in place.
void apply_type_hints(Settings& settings, const Settings& hints, const LogFn& log);

}  // namespace stdutils::io::ini
