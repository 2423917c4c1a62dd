/*
 * Builds the two guidance lines of the empty-viewport screen and draws them as two borderless
 * ImGui windows centred on a box. information_texts fills localized templates once, inserting the
 * open-file shortcut label and the list of loadable formats, and caches the result in a
 * function-local static. draw_information_overlay reads that cache every frame.
 */
#include "gui/background_screen.h"

#include "bitmap/io/file_format.h"
#include "bitmap/io/image_loader.h"
#include "gui/key_shortcut.h"
#include "gui/static_string.h"
#include "gui/style.h"
#include "gui/widgets.h"

#include <imgui.h>

namespace background_screen {

namespace {

/// The names joined by ", ", the last one by " and ".
std::string join_formats()
{
    // The names are joined in the loader's order. With formats A, B and C: i = 0 appends A, i = 1
    // is not the last and appends ", B", i = 2 is the last and appends " and C", giving "A, B and
    // C". A single format gives its bare name; an empty list gives an empty string.
    const auto& formats = bitmap::io::loader::known_file_formats();
    std::string text;
    for (std::size_t i = 0; i < formats.size(); ++i)
    {
        if (i > 0) { text += (i + 1 == formats.size()) ? " and " : ", "; }
        text += bitmap::io::format_to_str(formats[i]);
    }
    return text;
}

}  // namespace

const std::array<std::string, 2>& information_texts()
{
    // A function-local static is built on the first call only, so the localized text and the
    // shortcut label are captured then and later calls return the same strings.
    static const std::array<std::string, 2> texts = {
        localize::replace_placeholders(
            localize::StaticString("viewport-general-info-overlay-txt-1",
                                   "Drag and drop an image file here, or use the __OPEN_FILE__ shortcut."),
            {{"__OPEN_FILE__", ImGui::key_shortcut::open().label}}),
        localize::replace_placeholders(
            localize::StaticString("viewport-general-info-overlay-txt-2", "Supported formats: __BITMAP_FORMATS__."),
            {{"__BITMAP_FORMATS__", join_formats()}}),
    };
    return texts;
}

void draw_information_overlay(const shapes::BoundingBox2d<float>& screen_box, const std::array<float, 4>& text_color)
{
    const auto& texts = information_texts();
    // The font is pushed before GetFontSize so that s is the enlarged size. The offsets of -s and
    // +s put the two line centres one line above and one line below the box centre.
    ImGui::PushFontSize(2);
    const float s = ImGui::GetFontSize();
    const float cx = 0.5f * (screen_box.x_min + screen_box.x_max);
    const float cy = 0.5f * (screen_box.y_min + screen_box.y_max);
    // The windows are fixed in place, sized to their text, transparent and left out of the
    // settings file. They take neither focus nor keyboard navigation, so the overlay does not pull
    // focus away from the viewport.
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove
                                       | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse
                                       | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoBackground
                                       | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing
                                       | ImGuiWindowFlags_NoNavInputs | ImGuiWindowFlags_NoNavFocus;
    // ImGui identifies a window by its name, so the two lines need distinct names; a shared name
    // would make them one window.
    const char* names[2] = {"general_info_overlay_1", "general_info_overlay_2"};
    const float offsets[2] = {-s, s};
    for (int i = 0; i < 2; ++i)
    {
        // The pivot of (0.5, 0.5) makes the position the window's centre. ImGuiCond_Always applies
        // it every frame, so the text follows the box when the viewport is resized.
        ImGui::SetNextWindowPos(ImVec2(cx, cy + offsets[i]), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
        if (ImGui::Begin(names[i], nullptr, flags))
        {
            ImGui::TextUnformattedColored(ImGui::to_imgui_color(text_color), texts[static_cast<std::size_t>(i)].c_str());
        }
        // End is called whether or not Begin returned true, because ImGui pairs every Begin with
        // an End.
        ImGui::End();
    }
    // Matches the PushFontSize above, so later widgets get the previous font size back.
    ImGui::PopFontSize();
}

}  // namespace background_screen
