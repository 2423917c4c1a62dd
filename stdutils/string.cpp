/*
 * Implements the string helpers: the two replace_first overloads share one search, and both
 * is_valid_id overloads end in the string_view check, the pointer one after a bounded length scan.
 */
#include "stdutils/string.h"

#include <cstring>

namespace stdutils {

namespace string {

namespace {
// Position of the first occurrence, or npos; an empty pattern is never found.
std::size_t find_pattern(std::string_view text, std::string_view pattern)
{
    // std::string_view::find returns 0 for an empty pattern, so this test is what keeps an empty
    // pattern from matching.
    if (pattern.empty() || pattern.size() > text.size()) { return std::string_view::npos; }
    return text.find(pattern);
}

constexpr bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_id_char(char c)
{
    return is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '#' || c == '-' || c == '.' || c == '_';
}
}  // namespace

std::string replace_first(std::string_view text, std::string_view pattern, std::string_view replacement,
                          bool& replaced)
{
    const std::size_t pos = find_pattern(text, pattern);
    replaced = (pos != std::string_view::npos);
    if (!replaced) { return std::string(text); }
    std::string result;
    // Exact final size: "a{x}b" with pattern "{x}" and replacement "42" reserves 5 - 3 + 2 = 4.
    result.reserve(text.size() - pattern.size() + replacement.size());
    result.append(text.substr(0, pos)).append(replacement).append(text.substr(pos + pattern.size()));
    return result;
}

bool replace_first(std::ostream& out, std::string_view text, std::string_view pattern,
                   std::string_view replacement)
{
    const std::size_t pos = find_pattern(text, pattern);
    if (pos == std::string_view::npos)
    {
        out << text;
        return false;
    }
    out << text.substr(0, pos) << replacement << text.substr(pos + pattern.size());
    return true;
}

std::string remove_all_spaces(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (const char c : text)
    {
        // The same six characters std::isspace accepts in the C locale.
        if (c != ' ' && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r') { result.push_back(c); }
    }
    return result;
}

bool is_valid_id(std::string_view id) noexcept
{
    // The first character must be a letter: "1ab" fails, "a-1.b_#" passes.
    if (id.empty() || id.size() > max_id_length || !is_ascii_letter(id.front())) { return false; }
    for (const char c : id)
    {
        if (!is_id_char(c)) { return false; }
    }
    return true;
}

bool is_valid_id(const char* id) noexcept
{
    if (id == nullptr) { return false; }
    // Bounded scan: an over-long text is rejected without measuring all of it.
    const std::size_t len = ::strnlen(id, max_id_length + 1);
    // strnlen stops at the first NUL or at max_id_length + 1, so an over-long text yields a length
    // the view overload rejects.
    return is_valid_id(std::string_view(id, len));
}

}  // namespace string

namespace ascii {

std::ostream& operator<<(std::ostream& out, HexEscape h)
{
    constexpr char digits[] = "0123456789ABCDEF";
    // Cast to unsigned so a character with the high bit set indexes the table correctly: char -1
    // gives \xFF.
    const auto u = static_cast<unsigned char>(h.c);
    const char text[4] = {'\\', 'x', digits[u >> 4], digits[u & 0xF]};
    return out.write(text, 4);
}

}  // namespace ascii

bool toggle(bool& value, const std::function<bool(const bool&)>& control)
{
    const bool result = control(value);
    if (result) { value = !value; }
    return result;
}

}  // namespace stdutils
