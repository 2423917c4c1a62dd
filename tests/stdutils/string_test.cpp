/*
 * Table-driven tests of the string helpers: both forms of replace_first, removal of whitespace,
 * the rules of is_valid_id, ASCII printability with hex escapes, and toggle.
 */
#include "stdutils/string.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

TEST(String, ReplaceFirst)
{
    struct Case
    {
        const char* text;
        const char* pattern;
        const char* replacement;
        const char* expected;
        bool replaced;
    };
    const Case cases[] = {
        {"About __APP_NAME__ by __APP_NAME__", "__APP_NAME__", "Pelmora", "About Pelmora by __APP_NAME__", true},
        {"__X__", "__X__", "", "", true},
        {"abc", "", "Z", "abc", false},      // an empty pattern is never found
        {"ab", "abc", "Z", "ab", false},     // longer than the text
        {"abc", "c", "CD", "abCD", true},    // at the very end
        {"", "a", "b", "", false},
    };
    for (const Case& c : cases)
    {
        // The flag starts opposite to the expected value, so the test proves that replace_first
        // writes it whether or not a replacement happens.
        bool replaced = !c.replaced;
        EXPECT_EQ(stdutils::string::replace_first(c.text, c.pattern, c.replacement, replaced), c.expected) << c.text;
        EXPECT_EQ(replaced, c.replaced) << c.text;
        std::ostringstream out;
        // The stream form writes the resulting text to out and returns the replaced flag in place
        // of a string.
        EXPECT_EQ(stdutils::string::replace_first(out, c.text, c.pattern, c.replacement), c.replaced) << c.text;
        EXPECT_EQ(out.str(), c.expected) << c.text;
    }
}

TEST(String, RemoveAllSpaces)
{
    // Space, tab, newline, vertical tab, form feed and carriage return must all go.
    EXPECT_EQ(stdutils::string::remove_all_spaces(" Pelmora\tLabs\n\v\f\r x "), "PelmoraLabsx");
    EXPECT_EQ(stdutils::string::remove_all_spaces(""), "");
}

TEST(String, IsValidId)
{
    struct Case
    {
        std::string id;
        bool valid;
    };
    // An identifier starts with an ASCII letter, continues with letters, digits or #-._, and is at
    // most 65534 characters long.
    const Case cases[] = {
        {"gui", true},
        {"a#b-c.d_e9", true},
        {"Z", true},
        {"", false},
        {"9abc", false},
        {"_abc", false},
        {"a b", false},
        {"name ", false},
        {"a=b", false},
        {"caf\xc3\xa9", false},  // ASCII letters only
        {std::string(65534, 'a'), true},
        {std::string(65535, 'a'), false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(stdutils::string::is_valid_id(c.id.c_str()), c.valid) << c.id.substr(0, 16);
        // Both forms must agree; the view form also has to handle a view that is not
        // NUL-terminated.
        EXPECT_EQ(stdutils::string::is_valid_id(std::string_view(c.id)), c.valid) << c.id.substr(0, 16);
    }
    EXPECT_FALSE(stdutils::string::is_valid_id(static_cast<const char*>(nullptr)));
    // A NUL inside the view must reject the identifier, even though the C-string form would stop
    // at that character.
    EXPECT_FALSE(stdutils::string::is_valid_id(std::string_view("ab\0c", 4)));
}

TEST(Ascii, IsPrintAndHexEscape)
{
    EXPECT_FALSE(stdutils::ascii::isprint('\x1f'));
    EXPECT_TRUE(stdutils::ascii::isprint(' '));
    EXPECT_TRUE(stdutils::ascii::isprint('~'));
    EXPECT_FALSE(stdutils::ascii::isprint('\x7f'));
    // Bytes above 0x7e are not printable, including those that are negative where char is signed.
    EXPECT_FALSE(stdutils::ascii::isprint('\x89'));
    std::ostringstream out;
    out << stdutils::ascii::HexEscape{'\x89'} << stdutils::ascii::HexEscape{'\n'} << stdutils::ascii::HexEscape{'\0'};
    // Each byte is written as \x followed by two uppercase hex digits, NUL included.
    EXPECT_EQ(out.str(), "\\x89\\x0A\\x00");
}

TEST(Toggle, FlipsOnlyWhenTheControlSaysSo)
{
    bool value = false;
    bool seen = true;
    // The control receives the current value; value flips only when the control returns true.
    EXPECT_FALSE(stdutils::toggle(value, [&](const bool& v) { seen = v; return false; }));
    EXPECT_FALSE(value);
    EXPECT_FALSE(seen);
    EXPECT_TRUE(stdutils::toggle(value, [](const bool&) { return true; }));
    EXPECT_TRUE(value);
}
