/*
 * Copies the text's default string, then replaces the first occurrence of each placeholder in the
 * order given; later placeholders are also searched in values inserted earlier.
 */
#include "localize/static_string.h"

#include "stdutils/string.h"

namespace localize {

std::string replace_placeholders(const StaticString& text,
                                 std::initializer_list<std::pair<std::string_view, std::string_view>> values)
{
    std::string result = text.str();
    for (const auto& [placeholder, value] : values)
    {
        bool replaced = false;
        result = stdutils::string::replace_first(result, placeholder, value, replaced);
    }
    return result;
}

}  // namespace localize
