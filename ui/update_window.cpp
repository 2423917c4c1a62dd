/*
 * Turns the update checker's last server answer into the window's texts and draws them in a
 * dialog. `texts` is a pure mapping from the answer and the program's combined version to a
 * message, an optional download line and a link label. `ui_visit` calls it every frame on a fresh
 * copy of the answer, so the message changes on its own once the request finishes. The same dialog
 * also edits the start-up check switch in the settings passed in.
 */
#include "ui/update_window.h"

#include "gui/static_string.h"
#include "gui/widgets.h"
#include "identity/identity.h"
#include "ui/text_link.h"

#include <imgui.h>

namespace ui {

namespace {

using localize::StaticString;

constexpr StaticString window_title("check-for-updates-window-title", "Check for updates...");
constexpr StaticString waiting("check-for-updates-waiting-for-server-response", "Request ongoing...");
constexpr StaticString connection_error("check-for-updates-connection-error", "No response from the homepage.");
constexpr StaticString up_to_date("check-for-updates-project-up-to-date", "The application is up to date!");
constexpr StaticString out_of_date_with_version("check-for-updates-project-out-of-date-with-version",
                                                "A new version (__VERSION_STR__) is available!");
constexpr StaticString please_download_bis("check-for-updates-please-download-bis", "Download it from our homepage:");
constexpr StaticString download_link_text("check-for-updates-application-download-link-text", "__APP_NAME__ __VERSION_STR__");
constexpr StaticString out_of_date("check-for-updates-project-out-of-date", "There are updates available!");
constexpr StaticString please_download("check-for-updates-please-download",
                                       "Download the latest version of the application from our homepage:");
constexpr StaticString download_default_link_text("check-for-updates-application-download-default-link-text", "__APP_NAME__ download");
constexpr StaticString automatic_check("check-for-updates-automatic-check-at-startup", "Automatically check for updates at startup");
constexpr StaticString ok_button("check-for-updates-ok-button", "OK");

}  // namespace

CheckUpdatesWindow::Texts CheckUpdatesWindow::texts(const rest_api::VersionStable::ServerResponse& response, unsigned own_version)
{
    Texts t;
    // The ongoing-request value must be tested before the negative check: it is negative itself
    // (-2 per the header), so the next branch would otherwise report it as a connection error.
    if (response.version == rest_api::VersionStable::RequestOngoing) { t.message = waiting.str(); }
    else if (response.version < 0) { t.message = connection_error.str(); }
    else if (static_cast<unsigned>(response.version) <= own_version) { t.message = up_to_date.str(); }
    // Newer: version_str is read only now that version is known (the copy is whole anyway).
    else if (!response.version_str.empty())
    {
        // The server's version text appears twice, in the message and in the link label, and both
        // are filled from the same response copy.
        t.message = localize::replace_placeholders(out_of_date_with_version, {{"__VERSION_STR__", response.version_str}});
        t.download_text = please_download_bis.str();
        t.link_label = localize::replace_placeholders(download_link_text,
                                                      {{"__APP_NAME__", app::get_name()}, {"__VERSION_STR__", response.version_str}});
    }
    else
    {
        // Without a version text the generic texts are used, but `link_label` is still non-empty,
        // so a newer answer always shows a download link.
        t.message = out_of_date.str();
        t.download_text = please_download.str();
        t.link_label = localize::replace_placeholders(download_default_link_text, {{"__APP_NAME__", app::get_name()}});
    }
    return t;
}

bool CheckUpdatesWindow::ui_visit(const Input& input, PersistentSettings& settings)
{
    // Starts true. The title bar's close button or the OK button clears it, and the caller learns
    // from the return value that the window was closed.
    bool open = true;
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;
    if (ImGui::BeginDialog(window_title.c_str(), nullptr, &open, flags))
    {
        // A copy taken under the checker's lock: never half an answer.
        const Texts t = texts(input.checker.server_response(), project::get_version_combined());
        if (ImGui::BeginDialogTable("updates", 2.f * ImGui::GetFontSize(), 2.f * ImGui::GetFontSize()))
        {
            ImGui::DialogRow();
            ImGui::TextUnformatted(t.message.c_str());
            // Only the two "newer version" branches of `texts` fill `link_label`, so the download
            // line is skipped for waiting, error and up-to-date answers.
            if (!t.link_label.empty())
            {
                ImGui::NewLine();
                ImGui::TextUnformatted(t.download_text.c_str());
                ImGui::SameLine();
                imgui_text_link_open_url(t.link_label.c_str(), input.urls.download.c_str());
            }
            ImGui::NewLine();
            // The checkbox writes straight into the settings object, so there is no separate apply
            // step here.
            ImGui::Checkbox(automatic_check.c_str(), &settings.check_for_updates_at_startup);
            ImGui::NewLine();
            if (ImGui::Button(ok_button.c_str())) { open = false; }
            // `EndTable` is paired only with a successful `BeginDialogTable`, while `End` below
            // runs whether or not `BeginDialog` returned true, following the ImGui Begin/End rule.
            ImGui::EndTable();
        }
    }
    ImGui::End();
    return open;
}

}  // namespace ui
