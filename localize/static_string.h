#pragma once
// Texts shown to the user: a stable key and its English default text.
//
// There is no translation table: every key yields its default text, and `c_str()` is the single
// place where a lookup would go. Keys are lower-case words joined by hyphens, prefixed by the
// area that shows them ("menu-bar-", "toolbar-", "alert-...-title"). Some default texts carry
// placeholders, upper-case words between double underscores ("__APP_NAME__", "__URL__"), which
// the caller replaces with `stdutils::string::replace_first` (first occurrence only).
//
// Texts without placeholders are built where they are drawn, every frame (two pointer copies).
// A text whose placeholder value never changes during the run is built once, on first use, into
// a function-local static string; a text whose value changes (a URL, a size) is rebuilt every
// frame.

#include <initializer_list>
#include <string>
#include <utility>
#include <string_view>

namespace localize {

class StaticString
{
public:
    /// Both texts must outlive the object: string literals.
    constexpr StaticString(const char* key, const char* default_text) noexcept : m_id(key), m_text(default_text) {}

    constexpr const char* id() const noexcept { return m_id; }
    /// The text to show.
    constexpr const char* c_str() const noexcept { return m_text; }
    std::string str() const { return std::string(m_text); }

private:
    const char* m_id;
    const char* m_text;
};

/// The text with the first occurrence of each placeholder replaced in turn; a placeholder that
/// does not occur leaves the text as it is (the placeholder stays visible where it was not
/// replaced).
std::string replace_placeholders(const StaticString& text,
                                 std::initializer_list<std::pair<std::string_view, std::string_view>> values);

}  // namespace localize
