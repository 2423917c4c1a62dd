/*
 * Draws the About dialog each frame. The dialog shows the logo, then the display name in the first
 * extra font, with the version and the platform text aligned on the name's baseline. Below that
 * come two tabs: the EULA, and the third-party libraries with links and their licence texts. The
 * title and platform texts are built on first use and kept in function statics. ui_visit returns
 * false once the dialog is closed or OK is pressed.
 */
#include "ui/about_window.h"

#include "gui/fonts.h"
#include "gui/image_atlas.h"
#include "gui/static_string.h"
#include "gui/widgets.h"
#include "identity/identity.h"
#include "stdutils/platform.h"
#include "ui/text_link.h"

#include <imgui.h>

#include <sstream>

namespace ui {

namespace {

using localize::StaticString;

// Each text pairs a localization key with its default; title() replaces __APP_FULL_NAME__ with the
// display name.
constexpr StaticString window_title("about-window-window-title", "About __APP_FULL_NAME__");
constexpr StaticString eula_tab("about-window-eula-section-title", "EULA");
constexpr StaticString third_parties_tab("about-window-third-parties-section-title", "Third parties");
constexpr StaticString third_parties_text_1("about-window-third-parties-text-1",
                                            "This program uses the following third party libraries and tools.");
constexpr StaticString third_parties_text_2("about-window-third-parties-text-2",
                                            "Find below the verbatim of the license of each of the third parties:");
constexpr StaticString ok_button("about-window-ok-button", "OK");

// Draws `draw` on the same line as the previous item, moved down so that both texts share their
// baseline: the previous item's top plus the difference of the two fonts' ascents.
template <typename Draw>
void same_line_on_baseline(float line_top, float previous_ascent, Draw&& draw)
{
    ImGui::SameLine();
    // With a name ascent of 20, a current ascent of 13 and a line top of 100, the cursor moves to
    // 107, so the smaller text sits on the same baseline.
    ImGui::SetCursorPosY(line_top + previous_ascent - ImGui::GetFont()->Ascent);
    draw();
}

}  // namespace

const std::string& AboutWindow::title()
{
    // Built on the first call and reused on every later frame.
    static const std::string text = localize::replace_placeholders(window_title, {{"__APP_FULL_NAME__", app::get_display_name()}});
    return text;
}

const std::string& AboutWindow::platform_text()
{
    static const std::string text = [] {
        std::ostringstream out;
        out << "(Platform: " << stdutils::platform::os() << " " << stdutils::platform::architecture_user_friendly() << ")";
        return out.str();
    }();
    return text;
}

bool AboutWindow::ui_visit(const Resources& resources, const Input& input, const stdutils::io::LogFn& log)
{
    (void)input;  // the URL set: the About window links only to the libraries' own pages
    bool open = true;
    // Auto-resize sizes the window to its content, and without saved settings its state is not
    // written to the ImGui ini file.
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;
    if (ImGui::BeginDialog(title().c_str(), nullptr, &open, flags))
    {
        if (ImGui::BeginDialogTable("about", 0.f, 2.f * ImGui::GetFrameHeight()))
        {
            ImGui::DialogRow();

            gui::show_app_logo(log);

            // Name (extra font), version and platform on one baseline.
            ImGui::Spacing();
            const float line_top = ImGui::GetCursorPosY();
            gui::FontManager* extra = resources.get_extra_fonts();
            // Without extra fonts, the name uses the current font; the two ascents are then equal,
            // and the alignment leaves the cursor at the line top.
            if (extra) { extra->push_font(0); }
            const float name_ascent = ImGui::GetFont()->Ascent;
            // The end pointer lets TextUnformatted draw exactly size characters, with no need for
            // a terminating null.
            ImGui::TextUnformatted(app::get_display_name().data(), app::get_display_name().data() + app::get_display_name().size());
            if (extra) { extra->pop_font(); }
            // The cursor is read here, before the same-line texts move it back up to the line top.
            const float after_name = ImGui::GetCursorPosY();
            same_line_on_baseline(line_top, name_ascent, [] {
                const auto version = project::get_version_string();
                ImGui::TextUnformatted(version.data(), version.data() + version.size());
            });
            ImGui::PushFontSize(-1);
            same_line_on_baseline(line_top, name_ascent, [] { ImGui::TextUnformatted(platform_text().c_str()); });
            ImGui::PopFontSize();
            // The next content starts below the lower of the two lines, so the taller name line is
            // never overlapped.
            ImGui::SetCursorPosY(std::max(after_name, ImGui::GetCursorPosY()));

            ImGui::Spacing();
            if (ImGui::BeginTabBar("about_details"))
            {
                // Both tabs use a region of 48 by 16 font sizes, for example 624 by 208 pixels at
                // a 13-pixel font, with horizontal scrolling for long licence lines.
                const ImVec2 region(48.f * ImGui::GetFontSize(), 16.f * ImGui::GetFontSize());
                if (ImGui::BeginTabItem(eula_tab.c_str()))
                {
                    ImGui::BeginChild("tab-eula", region, true, ImGuiWindowFlags_HorizontalScrollbar);
                    ImGui::TextUnformatted(resources.eula.c_str(), resources.eula.c_str() + resources.eula.size());
                    ImGui::EndChild();
                    ImGui::EndTabItem();
                }
                if (ImGui::BeginTabItem(third_parties_tab.c_str()))
                {
                    ImGui::BeginChild("tab-third", region, true, ImGuiWindowFlags_HorizontalScrollbar);
                    ImGui::TextUnformatted(third_parties_text_1.c_str());
                    if (ImGui::BeginTable("about_third_parties", 2, ImGuiTableFlags_SizingFixedFit))
                    {
                        for (const ThirdPartyInfo& row : get_third_parties_info())
                        {
                            ImGui::TableNextRow();
                            ImGui::TableSetColumnIndex(0);
                            // The row name scopes the IDs, so the link widgets of different rows
                            // do not collide.
                            ImGui::PushID(row.name);
                            imgui_text_link_open_url(row.name, row.url);
                            ImGui::PopID();
                            ImGui::TableSetColumnIndex(1);
                            ImGui::TextUnformatted(row.license);
                        }
                        ImGui::EndTable();
                    }
                    ImGui::NewLine();
                    ImGui::TextUnformatted(third_parties_text_2.c_str());
                    ImGui::TextUnformatted(resources.licenses.c_str(), resources.licenses.c_str() + resources.licenses.size());
                    ImGui::EndChild();
                    ImGui::EndTabItem();
                }
                ImGui::EndTabBar();
            }
            // OK clears open just as the title-bar close button does, so the caller sees false on
            // this same frame.
            if (ImGui::Button(ok_button.c_str())) { open = false; }
            ImGui::EndTable();
        }
    }
    ImGui::End();
    return open;
}

}  // namespace ui
