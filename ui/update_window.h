#pragma once
// The update window: what the last update check answered, drawn every frame while open (the
// text changes by itself when the answer comes), and the switch of the check at start-up.

#include "net/check_updates.h"
#include "net/rest_api.h"
#include "settings/persistent_settings.h"
#include "ui/urls.h"

#include <string>

namespace ui {

class CheckUpdatesWindow
{
public:
    struct Input
    {
        const URLs& urls;
        const CheckUpdates& checker;
    };

    /// What the window says about an answer, given the program's combined version.
    struct Texts
    {
        std::string message;        ///< the first line
        std::string download_text;  ///< the line before the download link; empty without a link
        std::string link_label;     ///< the download link's text; empty without a link
    };
    /// By `response.version`: -2 "Request ongoing...", any other negative "No response from the
    /// homepage.", at most `own_version` "The application is up to date!", above it the
    /// new-version texts (with the server's version text when it has one) and a download link.
    static Texts texts(const rest_api::VersionStable::ServerResponse& response, unsigned own_version);

    /// Draws the window; its checkbox edits `check_for_updates_at_startup`. False once the
    /// user closed it.
    bool ui_visit(const Input& input, PersistentSettings& settings);
};

}  // namespace ui
