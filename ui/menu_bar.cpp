/*
 * Draws the main menu bar and reduces each frame's clicks and keyboard chords to at most one
 * Action. Impl's file_menu and help_menu record which items fired, and the rules in menu_bar_logic
 * pick one code with a fixed precedence. visit then refuses the action during a computation, runs
 * the blocking open-file dialog, or marks the window the action opens in OpenWindows. Impl also
 * keeps the last path chosen in that dialog, which open_bitmap_path returns.
 */
#include "ui/menu_bar.h"

#include "bitmap/io/image_loader.h"
#include "desktop/dialogs.h"
#include "gui/static_string.h"
#include "gui/url_opener.h"
#include "ui/shortcuts.h"

#include <imgui.h>

namespace ui {

namespace {

using localize::StaticString;
using menu_bar::Action;

// Localised strings, each with an id and an English fallback; file_export keeps a placeholder that
// menu_bar_file_export_bitmap fills.
constexpr StaticString file_title("menu-bar-file-main-title", "File");
constexpr StaticString file_open("menu-bar-file-open-bitmap", "Open image...");
constexpr StaticString file_close("menu-bar-file-close", "Close");
constexpr StaticString file_save("menu-bar-file-save-svg", "Save SVG file...");
constexpr StaticString file_export("menu-bar-file-export-bitmap", "Export __BITMAP_FORMAT__ file...");
constexpr StaticString file_settings("menu-bar-file-settings", "Settings...");
constexpr StaticString file_quit("menu-bar-file-quit", "Quit");

constexpr StaticString help_title("menu-bar-help-main-title", "Help");
constexpr StaticString help_online_doc("menu-bar-help-online-doc", "Online documentation");
constexpr StaticString help_check_updates("menu-bar-help-check-for-updates", "Check for updates");
constexpr StaticString help_about("menu-bar-help-about", "About");

constexpr StaticString alert_computing_title("alert-computation-is-in-progress-title", "Computation in progress");
constexpr StaticString alert_computing_text("alert-computation-is-in-progress-text",
                                            "Cannot open a file or close the project while vectorization is still in progress");

constexpr StaticString open_dialog_title_text("open-bitmap-select-bitmap-file", "Select an image file");
constexpr StaticString open_dialog_bitmap_files("open-bitmap-file-selector-bitmap-files", "Bitmap files");

// The level passed to blocking_ui_alert for the computation-in-progress alert.
constexpr int warning_level = 2;

}  // namespace

struct MenuBar::Impl
{
    // log and urls are held by reference, so both must outlive the menu bar; urls binds to the
    // URLs object the caller's Settings refers to, not to the Settings struct.
    Impl(const stdutils::io::LogFn& log, const URLs& urls) : log(log), urls(urls) {}

    const stdutils::io::LogFn& log;
    const URLs& urls;
    std::filesystem::path open_bitmap_path;

    Action file_menu(const Input& input)
    {
        menu_bar::FileClicks clicks;
        // With the menus disabled the menu cannot open, so every click stays false and the code is
        // None; visit still reads the chords afterwards.
        if (ImGui::BeginMenu(menu_bar_file_main_title(), input.menus_enabled))
        {
            // Built on the first call and kept for the rest of the run, so later frames reuse that
            // first text.
            static const std::string export_png = menu_bar_file_export_bitmap(bitmap::io::Format::PNG);
            clicks.open = ImGui::MenuItem(file_open.c_str(), shortcut_label(Command::Open));
            // Close needs an open project, and save and export need can_save; a disabled item
            // never reports a click.
            clicks.close = ImGui::MenuItem(file_close.c_str(), nullptr, false, input.project_open);
            ImGui::Separator();
            clicks.save = ImGui::MenuItem(file_save.c_str(), shortcut_label(Command::SaveSvg), false, input.can_save);
            clicks.export_png = ImGui::MenuItem(export_png.c_str(), shortcut_label(Command::ExportPng), false, input.can_save);
            ImGui::Separator();
            clicks.settings = ImGui::MenuItem(file_settings.c_str());
            ImGui::Separator();
            clicks.quit = ImGui::MenuItem(file_quit.c_str(), shortcut_label(Command::Quit));
            ImGui::EndMenu();
        }
        return menu_bar::file_menu_code(clicks);
    }

    Action help_menu(const Input& input)
    {
        menu_bar::HelpClicks clicks;
        if (ImGui::BeginMenu(menu_bar_help_main_title(), input.menus_enabled))
        {
            // Acts at once instead of returning a code, so it takes no part in the precedence
            // rules.
            if (ImGui::MenuItem(help_online_doc.c_str())) { gui::open_url(urls.help); }
            clicks.check_for_updates = ImGui::MenuItem(help_check_updates.c_str());
            clicks.about = ImGui::MenuItem(help_about.c_str());
            ImGui::EndMenu();
        }
        return menu_bar::help_menu_code(clicks);
    }
};

MenuBar::MenuBar(const stdutils::io::LogFn& log, const Settings& settings) : p_impl(std::make_unique<Impl>(log, settings.urls)) {}
MenuBar::~MenuBar() = default;
MenuBar::MenuBar(MenuBar&&) noexcept = default;
MenuBar& MenuBar::operator=(MenuBar&&) noexcept = default;

menu_bar::Action MenuBar::visit(const Input& input, OpenWindows& windows)
{
    Action file_code = Action::None;
    Action help_code = Action::None;
    // The bar's border takes the window background's colour, so that none shows.
    ImGui::PushStyleColor(ImGuiCol_Border, ImGui::GetStyleColorVec4(ImGuiCol_WindowBg));
    if (ImGui::BeginMainMenuBar())
    {
        file_code = p_impl->file_menu(input);
        help_code = p_impl->help_menu(input);
        ImGui::EndMainMenuBar();
    }
    ImGui::PopStyleColor();

    // The chords are tested every frame, whether or not a menu is open.
    menu_bar::Shortcuts shortcuts;
    shortcuts.quit = shortcut_pressed(Command::Quit);
    shortcuts.export_png = shortcut_pressed(Command::ExportPng);
    shortcuts.save = shortcut_pressed(Command::SaveSvg);
    shortcuts.open = shortcut_pressed(Command::Open);
    // Chords take precedence over menu clicks: Ctrl+S with can_save true, pressed in the same
    // frame as a click on Close, gives SaveSvg.
    const Action code = menu_bar::frame_code(file_code, help_code, shortcuts, input);

    switch (menu_bar::outcome(code, input))
    {
        case menu_bar::Outcome::RefuseComputing:
            // The alert blocks until it is dismissed, and None is returned, so the application
            // never receives the refused Open or Close.
            desktop::blocking_ui_alert(alert_computing_title.c_str(), alert_computing_text.c_str(), warning_level, &p_impl->log);
            return Action::None;
        case menu_bar::Outcome::OpenDialog:
        {
            // Called only after the bar's begin/end pair and the style push are closed. An empty
            // path means the dialog was cancelled.
            const std::filesystem::path chosen = desktop::open_file_dialog(open_dialog_title(), open_dialog_filter(), &p_impl->log);
            if (chosen.empty()) { return Action::None; }  // cancelled: the last path stays
            p_impl->open_bitmap_path = chosen;
            return Action::Open;
        }
        case menu_bar::Outcome::Return: break;
    }
    // Sets flags only for About, Settings, save and export; Close, Quit and CheckUpdates leave
    // windows untouched and are returned for the application to perform.
    menu_bar::open_window(code, windows);
    return code;
}

const std::filesystem::path& MenuBar::open_bitmap_path() const noexcept { return p_impl->open_bitmap_path; }

const char* MenuBar::open_dialog_title() { return open_dialog_title_text.c_str(); }

// The label and the pattern share the loader's extension list; the label puts it in parentheses
// after the localised name.
desktop::FileFilter MenuBar::open_dialog_filter()
{
    const std::string& patterns = bitmap::io::loader::known_extensions_as_string();
    return {open_dialog_bitmap_files.str() + " (" + patterns + ")", patterns};
}

const char* menu_bar_file_main_title() { return file_title.c_str(); }
const char* menu_bar_help_main_title() { return help_title.c_str(); }

// With the PNG format and the fallback text, this gives "Export PNG file...".
std::string menu_bar_file_export_bitmap(bitmap::io::Format format)
{
    return localize::replace_placeholders(file_export, {{"__BITMAP_FORMAT__", bitmap::io::format_to_str(format)}});
}

}  // namespace ui
