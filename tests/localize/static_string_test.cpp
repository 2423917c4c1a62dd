/*
 * Tests the localizable string type and placeholder substitution. The type must keep its key apart
 * from its default text and must stay trivially copyable. Each supplied pair replaces only the
 * first remaining occurrence of its placeholder, and pairs are applied in the order given.
 */
#include "localize/static_string.h"

#include <gtest/gtest.h>

#include <type_traits>

TEST(StaticString, KeyAndDefaultText)
{
    const localize::StaticString quit("menu-bar-file-quit", "Quit");
    EXPECT_STREQ(quit.id(), "menu-bar-file-quit");
    EXPECT_STREQ(quit.c_str(), "Quit");
    EXPECT_EQ(quit.str(), "Quit");
    // This is checked at compile time, so a member that breaks trivial copying fails the build
    // rather than a run.
    static_assert(std::is_trivially_copyable_v<localize::StaticString>);
}

TEST(StaticString, PlaceholdersReplaceTheirFirstOccurrenceOnly)
{
    const localize::StaticString text("test-placeholders", "__URL__ and __URL__ in __APP_NAME__");
    struct Case
    {
        std::initializer_list<std::pair<std::string_view, std::string_view>> values;
        const char* expected;
    };
    // The two __URL__ pairs fill both occurrences because the first pair already consumed the
    // first one. A placeholder absent from the text is ignored. A value equal to its own key
    // leaves the text as it was.
    const Case cases[] = {
        {{}, "__URL__ and __URL__ in __APP_NAME__"},  // not replaced: shown as it stands
        {{{"__URL__", "https://x"}}, "https://x and __URL__ in __APP_NAME__"},
        {{{"__URL__", "a"}, {"__URL__", "b"}, {"__APP_NAME__", "Pelmora"}}, "a and b in Pelmora"},
        {{{"__VERSION_STR__", "1.0"}}, "__URL__ and __URL__ in __APP_NAME__"},
        {{{"__URL__", "__URL__"}}, "__URL__ and __URL__ in __APP_NAME__"},
    };
    for (const Case& c : cases) { EXPECT_EQ(localize::replace_placeholders(text, c.values), c.expected); }
}
