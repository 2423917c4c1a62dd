/*
 * Holds one process-wide opener, empty until set_url_opener installs one, and passes a URL to it
 * only when one is installed and the URL passes the web check.
 */
#include "gui/url_opener.h"

#include "desktop/url.h"

namespace gui {

namespace {

UrlOpener& installed_opener()
{
    static UrlOpener opener;
    return opener;
}

}  // namespace

void set_url_opener(UrlOpener opener) { installed_opener() = std::move(opener); }

bool is_web_url(std::string_view url) noexcept { return desktop::is_web_url(url); }

bool open_url(std::string_view url)
{
    const UrlOpener& opener = installed_opener();
    if (!opener || !is_web_url(url)) { return false; }
    return opener(url);
}

}  // namespace gui
