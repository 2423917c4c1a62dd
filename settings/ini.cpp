/*
 * Reads and writes INI-style settings. A Settings object holds an ordered vector of sections, and
 * index 0 is the unnamed section. Each section holds an ordered vector of named Setting values
 * that keep their text beside a typed value. Parsing sorts lines into sections and gives each
 * value the type of the same-named setting in a hint document. It gives String when there is no
 * hint or when conversion fails. apply_type_hints retypes an already built document the same way.
 * Name lookups are linear scans, so the parser keeps its own hash maps of positions. Saving writes
 * the unnamed section first, then each named section under its [name] header.
 */
#include "settings/ini.h"

#include "stdutils/io.h"
#include "stdutils/string.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <unordered_map>

namespace stdutils::io::ini {

// ---------------------------------------------------------------------------------------------
// Setting
// ---------------------------------------------------------------------------------------------

namespace {
// The text a typed setting starts with when it is given no value: its zero value spelled out. A
// String setting starts with empty text.
std::string_view placeholder_text(Setting::Type type)
{
    switch (type)
    {
    case Setting::Type::Bool: return "false";
    case Setting::Type::Int64: return "0";
    case Setting::Type::Double: return "0.0";
    case Setting::Type::String: break;
    }
    return {};
}
}  // namespace

Setting::Setting(std::string_view n, Type t) : name(n), type(t), text(placeholder_text(t)) {}

Setting::Setting(std::string_view n, std::string_view t) : name(n), type(Type::String), text(t) {}

// An empty t gives the text "true" or "false". Otherwise the caller's spelling, such as "True" or
// "1", is kept, so saving writes back what was read.
Setting::Setting(std::string_view n, bool value, std::string_view t)
    : name(n), type(Type::Bool), int_value(value ? 1 : 0), text(t.empty() ? (value ? "true" : "false") : t)
{}

Setting::Setting(std::string_view n, long long value, std::string_view t)
    : name(n), type(Type::Int64), int_value(value), text(t.empty() ? std::to_string(value) : std::string(t))
{}

// int_value holds the value converted to long long, while the default text is the unsigned digits.
// The two differ for values above the long long maximum.
Setting::Setting(std::string_view n, unsigned long long value, std::string_view t)
    : name(n), type(Type::Int64), int_value(static_cast<long long>(value)),
      text(t.empty() ? std::to_string(value) : std::string(t))
{}

// std::to_string uses fixed notation with six decimals, so 0.5 with no text becomes "0.500000".
Setting::Setting(std::string_view n, double value, std::string_view t)
    : name(n), type(Type::Double), double_value(value), text(t.empty() ? std::to_string(value) : std::string(t))
{}

std::ostream& operator<<(std::ostream& out, Setting::Type type)
{
    // The names are indexed by the enum's underlying value; any value of 4 or more prints
    // "Unknown".
    constexpr std::string_view names[] = {"String", "Bool", "Int64", "Double"};
    const auto idx = static_cast<unsigned>(type);
    return out << (idx < 4 ? names[idx] : std::string_view("Unknown"));
}

// Both string forms ignore the type: every setting gives its text. The view points into this
// setting's text and is valid only while that text is unchanged.
template <> std::optional<std::string_view> Setting::get_value_as<std::string_view>() const { return text; }
template <> std::optional<std::string> Setting::get_value_as<std::string>() const { return text; }
template <> std::optional<bool> Setting::get_value_as<bool>() const
{
    // The typed getters never convert between types. An Int64 setting asked for as a double, for
    // example, gives nullopt.
    if (type != Type::Bool) { return std::nullopt; }
    return int_value != 0;
}
template <> std::optional<long long> Setting::get_value_as<long long>() const
{
    if (type != Type::Int64) { return std::nullopt; }
    return int_value;
}
template <> std::optional<int> Setting::get_value_as<int>() const
{
    if (type != Type::Int64) { return std::nullopt; }
    // For example, 4294967301 (2^32 + 5) gives 5.
    return static_cast<int>(static_cast<unsigned int>(int_value));  // the low 32 bits
}
template <> std::optional<double> Setting::get_value_as<double>() const
{
    if (type != Type::Double) { return std::nullopt; }
    return double_value;
}
template <> std::optional<float> Setting::get_value_as<float>() const
{
    if (type != Type::Double) { return std::nullopt; }
    return static_cast<float>(double_value);
}

// ---------------------------------------------------------------------------------------------
// Section
// ---------------------------------------------------------------------------------------------

namespace {
// Returns the first element whose name matches, or end() when there is none. It works on const and
// non-const vectors of sections or settings alike.
template <typename Vec>
auto find_by_name(Vec& v, std::string_view name)
{
    return std::find_if(v.begin(), v.end(), [name](const auto& e) { return e.name == name; });
}
}  // namespace

// An existing name keeps its position but takes the whole new setting, type and text included. New
// names are appended, so settings stay in first-insertion order.
void Settings::Section::add_or_replace_setting(const Setting& setting)
{
    const auto it = find_by_name(settings, setting.name);
    if (it != settings.end()) { *it = setting; }
    else { settings.push_back(setting); }
}

bool Settings::Section::replace_setting_if_present(const Setting& setting)
{
    const auto it = find_by_name(settings, setting.name);
    if (it == settings.end()) { return false; }
    *it = setting;
    return true;
}

void Settings::Section::add_or_replace_settings(const Section& other)
{
    // Merging a section into itself is skipped, since every setting would only be assigned onto
    // itself.
    if (&other == this) { return; }
    for (const Setting& s : other.settings) { add_or_replace_setting(s); }
}

void Settings::Section::replace_settings_if_present(const Section& other)
{
    if (&other == this) { return; }
    for (const Setting& s : other.settings) { replace_setting_if_present(s); }
}

bool Settings::Section::has_setting(std::string_view n) const { return get_setting(n) != nullptr; }

const Setting* Settings::Section::get_setting(std::string_view n) const
{
    const auto it = find_by_name(settings, n);
    return it != settings.end() ? &*it : nullptr;
}

Setting* Settings::Section::get_setting(std::string_view n)
{
    const auto it = find_by_name(settings, n);
    return it != settings.end() ? &*it : nullptr;
}

bool Settings::Section::has_setting_with_type(std::string_view n, Setting::Type t) const
{
    const Setting* s = get_setting(n);
    return s != nullptr && s->type == t;
}

// Erasing shifts the later settings down, so pointers from get_setting to this or later settings
// of the section no longer hold.
bool Settings::Section::remove_setting(std::string_view n)
{
    const auto it = find_by_name(settings, n);
    if (it == settings.end()) { return false; }
    settings.erase(it);
    return true;
}

std::vector<std::string> Settings::Section::setting_names() const
{
    std::vector<std::string> names;
    names.reserve(settings.size());
    for (const Setting& s : settings) { names.push_back(s.name); }
    return names;
}

// ---------------------------------------------------------------------------------------------
// Settings
// ---------------------------------------------------------------------------------------------

Settings::Settings() : sections(1) {}

const Settings::Section* Settings::find_section(std::string_view n) const
{
    const auto it = find_by_name(sections, n);
    return it != sections.end() ? &*it : nullptr;
}

Settings::Section* Settings::find_section(std::string_view n)
{
    const auto it = find_by_name(sections, n);
    return it != sections.end() ? &*it : nullptr;
}

// push_back can reallocate the sections vector, which invalidates every Section pointer or
// reference obtained earlier.
Settings::Section& Settings::find_or_create_section(std::string_view n)
{
    if (Section* s = find_section(n)) { return *s; }
    sections.push_back(Section{std::string(n), {}});
    return sections.back();
}

std::vector<std::string> Settings::section_names() const
{
    std::vector<std::string> names;
    // Starts at 1 so that the unnamed section is not listed.
    for (std::size_t i = 1; i < sections.size(); ++i) { names.push_back(sections[i].name); }
    return names;
}

void Settings::merge_section(const Section& section)
{
    // Sections are matched by name. A match takes the incoming settings through
    // add_or_replace_settings; otherwise the whole section is copied to the end.
    if (Section* s = find_section(section.name)) { s->add_or_replace_settings(section); }
    else { sections.push_back(section); }
}

void Settings::merge(const Settings& other)
{
    if (&other == this) { return; }
    for (const Section& section : other.sections) { merge_section(section); }
}

bool Settings::delete_section(std::string_view n)
{
    // Refusing the empty name and the first section keeps the unnamed section at index 0.
    if (n.empty()) { return false; }
    const auto it = find_by_name(sections, n);
    if (it == sections.end() || it == sections.begin()) { return false; }
    sections.erase(it);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Parsing
// ---------------------------------------------------------------------------------------------

namespace {

const char* const parser_prefix = "INI parser: ";

/// The setting `name`=`value` with the type that the hint section gives it. A value that does
/// not convert logs a warning and gives a String setting.
Setting make_hinted_setting(std::string_view name, std::string_view value, const Settings::Section* hint_section,
                            const LogFn& log)
{
    // A missing hint section, or a name it lacks, leaves the value as a String.
    const Setting* hint = hint_section ? hint_section->get_setting(name) : nullptr;
    const Setting::Type type = hint ? hint->type : Setting::Type::String;
    // A failed conversion logs a warning but still returns a String setting holding the raw text,
    // so the value is not lost.
    const auto conversion_failed = [&](std::string_view type_name, std::string_view detail) {
        log_if(log, Severity::WARN,
               std::string(parser_prefix) + "Could not convert \"" + std::string(value) + "\" to "
                   + std::string(type_name) + std::string(detail));
        return Setting(name, value);
    };
    switch (type)
    {
    case Setting::Type::String:
        return Setting(name, value);
    case Setting::Type::Int64:
        try
        {
            // Leading white space is accepted and characters after the number are ignored.
            return Setting(name, static_cast<long long>(std::stol(std::string(value))), value);
        }
        catch (const std::logic_error& e)  // invalid_argument or out_of_range
        {
            return conversion_failed("Int64:", e.what());
        }
    case Setting::Type::Double:
        try
        {
            // "nan" and "inf" convert too, but no setting has a use for them: a value that is
            // not a finite number is not read, like one that is not a number.
            const double number = std::stod(std::string(value));
            if (!std::isfinite(number)) { return conversion_failed("Double:", " not a finite number"); }
            return Setting(name, number, value);
        }
        catch (const std::logic_error& e)
        {
            return conversion_failed("Double:", e.what());
        }
    case Setting::Type::Bool:
        // Only these six exact spellings are accepted; "TRUE" or " true" falls through to a String
        // setting.
        if (value == "true" || value == "True" || value == "1") { return Setting(name, true, value); }
        if (value == "false" || value == "False" || value == "0") { return Setting(name, false, value); }
        return conversion_failed("Bool", "");
    }
    // Reached only by a type value that no case above handles; it is kept as a String.
    return Setting(name, value);
}

}  // namespace

Settings parse_from_stream(std::istream& in, const Settings& hints, const LogFn& log)
{
    Settings result;
    try
    {
        // Where each section and setting is in the document: the document's own lookups walk
        // its vectors, which would make a file of many names read in quadratic time.
        std::unordered_map<std::string, std::size_t> section_at{{std::string(), 0}};
        // One name-to-index map per section, kept parallel to result.sections; entry 0 belongs to
        // the unnamed section.
        std::vector<std::unordered_map<std::string, std::size_t>> setting_at(1);
        std::size_t current = 0;
        // A null hint_section, as for a section missing from hints, makes every value in it a
        // String.
        const Settings::Section* hint_section = &hints.unnamed_section();
        SkipLineStream lines(in);
        lines.skip_empty_lines().skip_blank_lines().skip_comment_prefixes({"#", ";"});
        std::string line;
        while (lines.getline(line))
        {
            // The line number as text, used only in warnings.
            const std::string n = std::to_string(lines.line_nb());
            const std::size_t close = line.find(']');
            // A header needs '[' first and ']' at index 2 or later, so at least one name
            // character. "[ab]" gives close 3 and the name "ab", and anything after ']' is
            // ignored. "[]" is not a header and falls through to the '=' test.
            if (line.front() == '[' && close != std::string::npos && close >= 2)
            {
                const std::string_view name = std::string_view(line).substr(1, close - 1);
                if (string::is_valid_id(name))
                {
                    // A reopened section name maps back to its first index, so its later settings
                    // merge into the earlier block. A new section's index is the vector size
                    // before the push.
                    const auto [at, added] = section_at.try_emplace(std::string(name), result.sections.size());
                    if (added)
                    {
                        result.sections.push_back(Settings::Section{std::string(name), {}});
                        setting_at.emplace_back();
                    }
                    current = at->second;
                    hint_section = hints.find_section(name);
                }
                else
                {
                    // After an invalid header, the following settings go to the unnamed section
                    // with the unnamed hints.
                    log_if(log, Severity::WARN,
                           std::string(parser_prefix) + "Section beginning on line " + n
                               + " has an invalid name and defaulted to the unnammed section");
                    current = 0;
                    hint_section = &hints.unnamed_section();
                }
                continue;
            }
            // The value is everything after the first '=', so "a=b=c" gives name "a" and value
            // "b=c".
            const std::size_t eq = line.find('=');
            if (eq == std::string::npos)
            {
                log_if(log, Severity::WARN, std::string(parser_prefix) + "Line " + n + " was skipped: " + line);
                continue;
            }
            const std::string_view name = std::string_view(line).substr(0, eq);
            if (!string::is_valid_id(name))
            {
                log_if(log, Severity::WARN,
                       std::string(parser_prefix) + "Line " + n + " was ignored due to an invalid setting name");
                continue;
            }
            // A repeated name keeps its first place and takes the later value.
            Setting setting = make_hinted_setting(name, std::string_view(line).substr(eq + 1), hint_section, log);
            std::vector<Setting>& settings = result.sections[current].settings;
            // try_emplace copies setting.name into the key here, before the setting is moved on
            // the next line.
            const auto [at, added] = setting_at[current].try_emplace(setting.name, settings.size());
            if (added) { settings.push_back(std::move(setting)); }
            else { settings[at->second] = std::move(setting); }
        }
    }
    catch (const std::exception& e)
    {
        // A throwing logger is swallowed as well. The function then returns the settings parsed
        // before the exception.
        try { log_if(log, Severity::EXCPT, std::string("Exception: ") + e.what()); }
        catch (...) {}
    }
    return result;
}

Settings parse_from_file(const std::filesystem::path& path, const Settings& hints, const LogFn& log)
{
    return details::open_and_parse_file<Settings>(
        path, false, [&hints](std::istream& in, const LogFn& l) { return parse_from_stream(in, hints, l); }, log);
}

// Only sections and settings present both here and in hints are touched. Each one is re-read from
// its text with the hint's type, and a failure leaves a String with a warning.
void apply_type_hints(Settings& settings, const Settings& hints, const LogFn& log)
{
    try
    {
        for (const Settings::Section& hint_section : hints.sections)
        {
            Settings::Section* section = settings.find_section(hint_section.name);
            if (section == nullptr) { continue; }
            for (const Setting& hint : hint_section.settings)
            {
                if (const Setting* s = section->get_setting(hint.name))
                {
                    // The new Setting copies s->text while it is built, before
                    // replace_setting_if_present assigns it over *s. The view into the old text is
                    // therefore never read after it is overwritten.
                    section->replace_setting_if_present(make_hinted_setting(hint.name, s->text, &hint_section, log));
                }
            }
        }
    }
    catch (const std::exception& e)
    {
        try { log_if(log, Severity::EXCPT, std::string("Exception: ") + e.what()); }
        catch (...) {}
    }
}

// ---------------------------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------------------------

void save_as_stream(std::ostream& out, const Settings& settings, const LogFn& log, std::string_view header)
{
    try
    {
        // The header goes out as a "# " line, and "#" is one of the comment prefixes
        // parse_from_stream skips.
        if (!header.empty()) { out << "# " << header << '\n'; }
        const auto write_settings = [&out](const Settings::Section& section) {
            // The stored text is written, not the typed value, so spellings such as "True" or "1"
            // are saved as they were read.
            for (const Setting& s : section.settings) { out << s.name << '=' << s.text << '\n'; }
        };
        write_settings(settings.unnamed_section());
        for (std::size_t i = 1; i < settings.sections.size(); ++i)
        {
            // The unnamed section is written first with no header, so reading the file back puts
            // those settings in the unnamed section again.
            out << '\n' << '[' << settings.sections[i].name << ']' << '\n';
            write_settings(settings.sections[i]);
        }
    }
    catch (const std::exception& e)
    {
        try { log_if(log, Severity::EXCPT, std::string("Exception: ") + e.what()); }
        catch (...) {}
    }
}

bool save_as_file(const std::filesystem::path& path, const Settings& settings, const LogFn& log,
                  std::string_view header)
{
    // The stream writing is handed to save_as_stream with the same log and header.
    return details::save_file_atomically<Settings>(
        path, false,
        [&log, header](std::ostream& out, const Settings& s) { save_as_stream(out, s, log, header); }, settings, log);
}

}  // namespace stdutils::io::ini
