// The menu bar's rules without widgets: click precedence, shortcuts and refusals.

#include "ui/menu_bar_logic.h"

#include <gtest/gtest.h>

using namespace ui::menu_bar;

// In the file menu, later items win. Open is beaten by Close, Close by SaveSvg, SaveSvg by
// ExportPng, ExportPng by Settings, and Settings by Quit.
TEST(MenuBarLogic, ClickPrecedence)
{
    struct Case
    {
        FileClicks clicks;
        Action code;
    };
    const Case cases[] = {
        {{}, Action::None},
        {{.open = true}, Action::Open},
        {{.open = true, .close = true}, Action::Close},
        {{.open = true, .close = true, .save = true}, Action::SaveSvg},
        {{.save = true, .export_png = true}, Action::ExportPng},
        {{.export_png = true, .settings = true}, Action::Settings},
        {{true, true, true, true, true, true}, Action::Quit},
    };
    for (const Case& c : cases) { EXPECT_EQ(file_menu_code(c.clicks), c.code); }

    EXPECT_EQ(help_menu_code({}), Action::None);
    EXPECT_EQ(help_menu_code({.check_for_updates = true}), Action::CheckUpdates);
    EXPECT_EQ(help_menu_code({.about = true}), Action::About);
    // In the help menu, About wins over Check for updates.
    EXPECT_EQ(help_menu_code({.check_for_updates = true, .about = true}), Action::About);
}

TEST(MenuBarLogic, ShortcutsAndMenus)
{
    // idle has no project, done has a saveable result, computing has a project but nothing to
    // save, and disabled turns the menus off.
    const Input idle{.menus_enabled = true, .project_open = false, .computation_in_progress = false, .can_save = false};
    const Input done{.menus_enabled = true, .project_open = true, .computation_in_progress = false, .can_save = true};
    const Input computing{.menus_enabled = true, .project_open = true, .computation_in_progress = true, .can_save = false};
    const Input disabled{.menus_enabled = false, .project_open = false, .computation_in_progress = false, .can_save = false};
    struct Case
    {
        const char* what;
        Action file_code, help_code;
        Shortcuts keys;
        Input input;
        Action code;
    };
    const Case cases[] = {
        {"nothing", Action::None, Action::None, {}, idle, Action::None},
        {"Ctrl+Q over everything", Action::Open, Action::About, {true, true, true, true}, done, Action::Quit},
        {"Ctrl+Q while computing", Action::None, Action::None, {.quit = true}, computing, Action::Quit},
        {"Ctrl+Q with the menus disabled", Action::None, Action::None, {.quit = true}, disabled, Action::Quit},
        {"Ctrl+E before Ctrl+S", Action::None, Action::None, {.export_png = true, .save = true}, done, Action::ExportPng},
        {"Ctrl+S when saving is possible", Action::Open, Action::None, {.save = true, .open = true}, done, Action::SaveSvg},
        {"Ctrl+S without a result does nothing", Action::None, Action::None, {.save = true}, idle, Action::None},
        {"Ctrl+E without a result falls to Ctrl+O", Action::None, Action::None, {.export_png = true, .open = true}, idle, Action::Open},
        {"Ctrl+O over a menu click", Action::Settings, Action::None, {.open = true}, idle, Action::Open},
        {"Ctrl+O with the menus disabled", Action::None, Action::None, {.open = true}, disabled, Action::None},
        {"file menu before help menu", Action::Close, Action::About, {}, done, Action::Close},
        {"help menu alone", Action::None, Action::CheckUpdates, {}, idle, Action::CheckUpdates},
    };
    for (const Case& c : cases) { EXPECT_EQ(frame_code(c.file_code, c.help_code, c.keys, c.input), c.code) << c.what; }
}

TEST(MenuBarLogic, OpenAndCloseAreRefusedWhileComputing)
{
    const Input idle{.menus_enabled = true, .project_open = true, .computation_in_progress = false, .can_save = true};
    const Input computing{.menus_enabled = true, .project_open = true, .computation_in_progress = true, .can_save = false};
    // Casts each integer from 0 to 9 to an Action, so every code in that range is checked against
    // both inputs.
    for (int value = 0; value <= 9; ++value)
    {
        const auto code = static_cast<Action>(value);
        const bool refused = code == Action::Open || code == Action::Close;
        // While computing, only Open and Close are refused. Every other code, Quit included,
        // simply returns.
        EXPECT_EQ(outcome(code, computing), refused ? Outcome::RefuseComputing : Outcome::Return) << value;
        // When idle, only Open leads to the dialog. Close and the others return as they are.
        EXPECT_EQ(outcome(code, idle), code == Action::Open ? Outcome::OpenDialog : Outcome::Return) << value;
    }
}

TEST(MenuBarLogic, WindowActionsSetTheirFlags)
{
    struct Case
    {
        Action action;
        bool is_window;
        ui::OpenWindows after;  // from save open
    };
    const Case cases[] = {
        {Action::About, true, {.about = true, .save_svg = true}},
        {Action::Settings, true, {.settings = true, .save_svg = true}},
        {Action::SaveSvg, true, {.save_svg = true}},
        {Action::ExportPng, true, {.export_png = true}},
        {Action::Open, false, {.save_svg = true}},
        {Action::Close, false, {.save_svg = true}},
        {Action::Quit, false, {.save_svg = true}},
        {Action::CheckUpdates, false, {.save_svg = true}},
    };
    for (const Case& c : cases)
    {
        // Every case starts with save_svg set, so it shows which flags an action adds and which it
        // clears.
        ui::OpenWindows windows{.save_svg = true};
        // The window actions return true and set their own flag. ExportPng also clears save_svg,
        // while About and Settings leave it set, and the other actions change nothing.
        EXPECT_EQ(open_window(c.action, windows), c.is_window) << static_cast<int>(c.action);
        EXPECT_EQ(windows.about, c.after.about) << static_cast<int>(c.action);
        EXPECT_EQ(windows.settings, c.after.settings) << static_cast<int>(c.action);
        EXPECT_EQ(windows.save_svg, c.after.save_svg) << static_cast<int>(c.action);
        EXPECT_EQ(windows.export_png, c.after.export_png) << static_cast<int>(c.action);
    }
}
