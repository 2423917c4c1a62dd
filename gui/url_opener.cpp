#include "gui/url_opener.h"

#include <cctype>

namespace gui {

namespace {

UrlOpener& installed_opener()
{
    static UrlOpener opener;
    return opener;
}

bool starts_with_no_case(std::string_view text, std::string_view prefix) noexcept
{
    if (text.size() < prefix.size()) { return false; }
    for (std::size_t i = 0; i < prefix.size(); ++i)
    {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) { return false; }
    }
    return true;
}

}  // namespace

void set_url_opener(UrlOpener opener) { installed_opener() = std::move(opener); }

bool is_web_url(std::string_view url) noexcept
{
    for (const std::string_view scheme : {std::string_view("http://"), std::string_view("https://")})
    {
        if (starts_with_no_case(url, scheme) && url.size() > scheme.size()) { return true; }
    }
    return false;
}

bool open_url(std::string_view url)
{
    const UrlOpener& opener = installed_opener();
    if (!opener || !is_web_url(url)) { return false; }
    return opener(url);
}

}  // namespace gui
