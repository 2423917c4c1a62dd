#pragma once
// The files the program reads from its resources folder at start-up: the licence texts shown by
// the About window and the extra font of its title.

#include "stdutils/log_fn.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace gui {
class FontManager;
}

namespace ui {

class Resources
{
public:
    /// Reads "eula.txt" and "licenses.txt" from `resources_folder` and loads the extra font
    /// "Oxanium-Medium.ttf" (24 px, step 1.25) from its "fonts" folder (the font needs a Dear
    /// ImGui context). A text that cannot be read becomes "Could not read resource " + the quoted
    /// file name, logged as WARNING, and clears `all_found`; the folder is then logged as TRACE.
    Resources(const std::filesystem::path& resources_folder, const stdutils::io::LogFn& log);
    ~Resources();
    Resources(Resources&&) noexcept;
    Resources& operator=(Resources&&) noexcept;
    Resources(const Resources&) = delete;
    Resources& operator=(const Resources&) = delete;

    std::string eula;
    std::string licenses;
    bool all_found = true;

    /// The extra font; null when there is no user-interface context to load it into.
    gui::FontManager* get_extra_fonts() const noexcept;

    /// The text a resource that cannot be read is replaced with.
    static std::string missing_text(std::string_view file_name);

private:
    std::unique_ptr<gui::FontManager> extra_fonts;
};

/// When some resource is missing, the warning "Resource files are missing" in the desktop's
/// blocking message box (or the log when it cannot be shown). True when the alert was needed.
bool alert_if_resources_missing(const Resources& resources, const stdutils::io::LogFn* log);

}  // namespace ui
