/*
 * Draws the notice that file dialogs cannot be shown: one dialog-table row holding the desktop's
 * explanatory text and an OK button. The open flag starts true on each call and is cleared either
 * by OK or by the window's close box, through the pointer handed to BeginDialog.
 */
#include "ui/dialog_program_window.h"

#include "desktop/dialogs.h"
#include "gui/static_string.h"
#include "gui/widgets.h"

#include <imgui.h>

namespace ui {

namespace {

using localize::StaticString;

const StaticString window_title("dialog-program-window-title", "File dialogs are not available");
const StaticString ok_button("dialog-program-window-ok", "OK");

}  // namespace

bool DialogProgramWindow::ui_visit()
{
    bool open = true;
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;
    if (ImGui::BeginDialog(window_title.c_str(), "dialog_program_window", &open, flags))
    {
        if (ImGui::BeginDialogTable("dialog_program", 2.f * ImGui::GetFontSize(), 2.f * ImGui::GetFontSize()))
        {
            ImGui::DialogRow();
            // The wrap position is measured from the cursor in font heights, so the text width
            // follows the font size: at a 16 px font, lines break 480 px right of the cell's
            // start.
            ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 30.f * ImGui::GetFontSize());
            ImGui::TextUnformatted(desktop::missing_dialog_program_text());
            ImGui::PopTextWrapPos();
            ImGui::NewLine();
            if (ImGui::Button(ok_button.c_str())) { open = false; }
            ImGui::EndTable();
        }
    }
    ImGui::End();
    return open;
}

}  // namespace ui
