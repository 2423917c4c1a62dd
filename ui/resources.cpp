/*
 * Reads the two licence texts from the resources folder into strings and builds the extra font
 * manager only when a Dear ImGui context exists. Each text that cannot be read is replaced with a
 * fixed message, and all_found is cleared. alert_if_resources_missing only reads all_found, so it
 * reports something only after construction has run.
 */
#include "ui/resources.h"

#include "desktop/dialogs.h"
#include "gui/fonts.h"
#include "gui/static_string.h"
#include "stdutils/io.h"

#include <imgui.h>

#include <fstream>
#include <sstream>

namespace ui {

namespace {

using stdutils::io::log_if;
namespace Severity = stdutils::io::Severity;

constexpr localize::StaticString alert_title("alert-resource-files-missing-title", "Resource files are missing");
constexpr localize::StaticString alert_text("alert-resource-files-missing-text",
                                            "Some of the resource files could not be found.\nVerify the installation.");

// The whole file in text mode; false when it is not a readable regular file.
bool read_text(const std::filesystem::path& p, std::string& text)
{
    // The error_code overload makes a missing or inaccessible path return false instead of
    // throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(p, ec)) { return false; }
    std::ifstream in(p);
    if (!in.is_open()) { return false; }
    std::ostringstream out;
    out << in.rdbuf();
    // On a read error `text` is left untouched, and the caller then fills it with the missing
    // text.
    if (in.bad()) { return false; }
    text = out.str();
    return true;
}

}  // namespace

std::string Resources::missing_text(std::string_view file_name)
{
    return "Could not read resource " + stdutils::io::details::quoted(std::filesystem::path(file_name));
}

Resources::Resources(const std::filesystem::path& resources_folder, const stdutils::io::LogFn& log)
{
    // Each pair holds a pointer to its member, so one loop body fills both eula and licenses.
    for (auto [name, text] : {std::pair{"eula.txt", &eula}, std::pair{"licenses.txt", &licenses}})
    {
        if (!read_text(resources_folder / name, *text))
        {
            *text = missing_text(name);
            log_if(log, Severity::WARN, *text);
            all_found = false;
        }
    }
    // The folder is logged once, after both reads, and only when something was missing.
    if (!all_found) { log_if(log, Severity::TRACE, "Resources folder: " + resources_folder.string()); }
    // Without a context no font manager is made, and get_extra_fonts returns null.
    if (ImGui::GetCurrentContext())
    {
        extra_fonts = std::make_unique<gui::FontManager>(resources_folder / "fonts", "Oxanium-Medium.ttf", 24.f, log, 1.25f);
    }
}

Resources::~Resources() = default;
Resources::Resources(Resources&&) noexcept = default;
Resources& Resources::operator=(Resources&&) noexcept = default;

gui::FontManager* Resources::get_extra_fonts() const noexcept { return extra_fonts.get(); }

bool alert_if_resources_missing(const Resources& resources, const stdutils::io::LogFn* log)
{
    if (resources.all_found) { return false; }
    desktop::blocking_ui_alert(alert_title.c_str(), alert_text.c_str(), Severity::WARN, log);
    return true;
}

}  // namespace ui
