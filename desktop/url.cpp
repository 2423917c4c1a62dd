/*
 * Opens web pages by handing the URL to xdg-open, after accepting only http or https URLs with
 * something after the scheme. is_web_url makes a case-insensitive prefix match. open_url logs and
 * refuses any other text, then starts the opener through start_program_detached without waiting
 * for it.
 */
#include "desktop/url.h"

#include "desktop/process.h"

#include <cctype>
#include <string>

namespace desktop {

namespace {

bool starts_with_nocase(std::string_view text, std::string_view prefix) noexcept
{
    if (text.size() < prefix.size()) { return false; }
    for (std::size_t i = 0; i < prefix.size(); ++i)
    {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) { return false; }
    }
    return true;
}

}  // namespace

bool is_web_url(std::string_view url) noexcept
{
    for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://")})
    {
        if (starts_with_nocase(url, scheme) && url.size() > scheme.size()) { return true; }
    }
    return false;
}

bool open_url(std::string_view url, const stdutils::io::LogFn* log)
{
    if (!is_web_url(url))
    {
        stdutils::io::log_if(log, stdutils::io::Severity::WARN, "Refused to open a URL that is not http(s): " + std::string(url));
        return false;
    }
    // start_program_detached returns -1 when it fails and the child's process id otherwise, so ">
    // 0" means the opener started.
    return start_program_detached({std::string(url_opener_program), std::string(url)}, log) > 0;
}

}  // namespace desktop
