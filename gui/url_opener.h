#pragma once
// The URL opener as the widgets see it: the application installs the function that opens a URL
// (desktop::open_url, which starts xdg-open without a shell); tests install a stand-in. Without
// one, and for URLs that are not http:// or https://, nothing is opened.

#include <functional>
#include <string_view>

namespace gui {

using UrlOpener = std::function<bool(std::string_view url)>;

/// Installs the opener; an empty function removes it.
void set_url_opener(UrlOpener opener);
/// True for "http://..." and "https://..." (scheme in any case) with something after the scheme.
bool is_web_url(std::string_view url) noexcept;
/// Opens a web URL through the installed opener; false when there is none, when the URL is not a
/// web URL, or when the opener failed.
bool open_url(std::string_view url);

}  // namespace gui
