#pragma once
// Small string helpers: placeholder replacement, white-space removal, identifier validation,
// printable-ASCII tests and hexadecimal escapes; and `toggle` for on/off buttons.

#include <functional>
#include <ostream>
#include <string>
#include <string_view>

namespace stdutils {

namespace string {

/// Replaces the first occurrence of `pattern` in `text` by `replacement`. An empty pattern, or
/// one longer than the text, is never found; then the text comes back unchanged. `replaced`
/// receives whether a replacement happened.
std::string replace_first(std::string_view text, std::string_view pattern, std::string_view replacement,
                          bool& replaced);

/// As above, writing the result to `out`; returns whether a replacement happened.
bool replace_first(std::ostream& out, std::string_view text, std::string_view pattern,
                   std::string_view replacement);

/// The text without any space, tab, line feed, vertical tab, form feed or carriage return.
std::string remove_all_spaces(std::string_view text);

/// Maximum length of a valid identifier, in characters.
inline constexpr std::size_t max_id_length = 65534;

/// A valid identifier (INI section and setting names): an ASCII letter, then ASCII letters,
/// digits, '#', '-', '.' or '_', at most `max_id_length` characters. The empty text and a null
/// pointer are invalid.
bool is_valid_id(const char* id) noexcept;
/// As above; a text holding a NUL character is invalid.
bool is_valid_id(std::string_view id) noexcept;

}  // namespace string

namespace ascii {

/// True for the printable ASCII codes 32..126.
constexpr bool isprint(char c) noexcept
{
    const auto u = static_cast<unsigned char>(c);
    return u >= 32 && u <= 126;
}

/// Streams a character as a backslash, 'x' and two upper-case hexadecimal digits: `\x0A`.
struct HexEscape
{
    char c;
};
std::ostream& operator<<(std::ostream& out, HexEscape h);

}  // namespace ascii

/// Calls `control` with the current value; when it returns true, flips the value. Returns what
/// the control returned. Buttons that switch a setting use it: `toggle(flag, draw_button)`.
bool toggle(bool& value, const std::function<bool(const bool&)>& control);

}  // namespace stdutils
