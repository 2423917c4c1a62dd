#pragma once
// The About window: the program's name, version and platform, its licence (EULA) and the
// libraries and tools it uses with their licences.

#include "stdutils/log_fn.h"
#include "ui/resources.h"
#include "ui/urls.h"

#include <string>

namespace ui {

class AboutWindow
{
public:
    struct Input
    {
        const URLs& urls;
    };

    /// "About <display name>".
    static const std::string& title();
    /// "(Platform: <operating system> <architecture>)".
    static const std::string& platform_text();

    /// Draws the window. False once the user closed it.
    bool ui_visit(const Resources& resources, const Input& input, const stdutils::io::LogFn& log);
};

}  // namespace ui
