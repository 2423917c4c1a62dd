/*
 * Builds the program's web addresses from a host name and keeps the table of third-party
 * components with their home pages and licences. `site_root` is the host alone, while every page
 * address also carries the application's identifier.
 */
#include "ui/urls.h"

#include "identity/identity.h"

namespace ui {

URLs::URLs(std::string_view host)
    : site_root("http://" + std::string(host))
    , download(full_url(host, "download"))
    , faq(full_url(host, "faq"))
    , help(full_url(host, "help"))
{}

std::string URLs::full_url(std::string_view host, std::string_view page)
{
    // Joins the scheme, the host, the application identifier and the page with slashes, with no
    // trailing slash. The identifier is read on every call, so each page address shares the same
    // middle part.
    return "http://" + std::string(host) + "/" + std::string(app::get_identifier()) + "/" + std::string(page);
}

const std::vector<ThirdPartyInfo>& get_third_parties_info()
{
    // A function-local static, built once on the first call (the language makes concurrent first
    // calls wait for that construction). The returned reference stays valid for the rest of the
    // run.
    static const std::vector<ThirdPartyInfo> table = {
        {"GLFW", "https://www.glfw.org", "Zlib"},
        {"Dear ImGui", "https://github.com/ocornut/imgui", "MIT"},
        {"stb", "https://github.com/nothings/stb", "MIT or Unlicense"},
        {"libepoxy", "https://github.com/anholt/libepoxy", "MIT"},
        {"LodePNG", "https://lodev.org/lodepng/", "Zlib"},
        {"libdeflate", "https://github.com/ebiggers/libdeflate", "MIT"},
        {"libjpeg-turbo", "https://libjpeg-turbo.org", "IJG, BSD-3-Clause, Zlib"},
        {"LibTIFF", "https://libtiff.gitlab.io/libtiff/", "BSD-like"},
        {"CGAL", "https://www.cgal.org", "GPL-3.0-or-later"},
        {"Boost", "https://www.boost.org", "BSL-1.0"},
        {"GMP", "https://gmplib.org", "LGPL-3.0-or-later"},
        {"MPFR", "https://www.mpfr.org", "LGPL-3.0-or-later"},
        {"libimagequant", "https://pngquant.org/lib/", "GPL-3.0-or-later"},
        {"libcurl", "https://curl.se/libcurl/", "MIT-like"},
        {"cxxopts", "https://github.com/jarro2783/cxxopts", "MIT"},
        {"Lato font", "https://www.latofonts.com", "OFL-1.1"},
        {"Oxanium font", "https://github.com/sevmeyer/oxanium", "OFL-1.1"},
        {"zenity (run as a program)", "https://gitlab.gnome.org/GNOME/zenity", "LGPL-2.1-or-later"},
        {"kdialog (run as a program)", "https://invent.kde.org/utilities/kdialog", "GPL-2.0-or-later"},
    };
    return table;
}

}  // namespace ui
