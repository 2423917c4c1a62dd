#pragma once
// The maker's web pages, derived once at start-up from the update server's host name, and the
// table of the libraries and tools the program uses, with their home pages and licences.

#include <string>
#include <string_view>
#include <vector>

namespace ui {

/// The addresses of the maker's pages: "http://" + host for the root; every page is
/// "http://" + host + "/" + the application identifier + "/" + the page name.
struct URLs
{
    explicit URLs(std::string_view host);

    std::string site_root;  ///< "http://<host>"
    std::string download;   ///< the download page, linked from the update window
    std::string faq;        ///< the FAQ page
    std::string help;       ///< the help page, opened by "Online documentation"

    /// "http://" + host + "/" + the application identifier + "/" + page.
    static std::string full_url(std::string_view host, std::string_view page);
};

/// One library or tool the program uses.
struct ThirdPartyInfo
{
    const char* name;
    const char* url;      ///< the project's public home page
    const char* license;  ///< its licence's short name
};

/// What the program links and runs, in the order the About window lists them; their licence
/// texts are in the resource file licenses.txt. Built once, never changes.
const std::vector<ThirdPartyInfo>& get_third_parties_info();

}  // namespace ui
