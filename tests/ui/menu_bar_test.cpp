// The menu bar on a Dear ImGui context that draws into nothing: the shortcuts turned into actions
// and window flags, the open dialog and the "Computation in progress" alert through a stand-in
// zenity.

#include "ui/menu_bar.h"

#include "desktop/dialogs.h"
#include "tests/support/gui/headless_imgui.h"
#include "tests/support/log_recorder.h"
#include "tests/support/standin.h"

#include <gtest/gtest.h>
#include <imgui.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <memory>

namespace {

using ui::menu_bar::Action;

class MenuBarTest : public test::HeadlessImGui
{
protected:
    /// One frame with `key` held down with Ctrl (a fresh press: the frame before had no key).
    Action frame(ui::MenuBar& menu, const ui::MenuBar::Input& input, int key = -1)
    {
        Action code = Action::None;
        for (int pass = 0; pass < 2; ++pass)
        {
            set_keys(pass == 1 ? key : -1, pass == 1 && key >= 0);
            windows = {};
            HeadlessImGui::frame(ImVec2(1280.f, 720.f), [&] { code = menu.visit(input, windows); });
            if (pass == 0) { EXPECT_EQ(code, Action::None); }
        }
        return code;
    }
    ui::OpenWindows windows;
    const ui::URLs urls{"127.0.0.1:1"};
    test::LogRecorder rec;
};

const ui::MenuBar::Input idle{.menus_enabled = true, .project_open = false, .computation_in_progress = false, .can_save = false};
const ui::MenuBar::Input computing{.menus_enabled = true, .project_open = true, .computation_in_progress = true, .can_save = false};
const ui::MenuBar::Input done{.menus_enabled = true, .project_open = true, .computation_in_progress = false, .can_save = true};

}  // namespace

TEST_F(MenuBarTest, OpenDialogChoosesKeepsOrRefuses)
{
    test::StandIns standins;
    ui::MenuBar menu(rec.fn, ui::MenuBar::Settings{urls});
    EXPECT_TRUE(menu.open_bitmap_path().empty());

    // Ctrl+O runs the dialog with its title and its one filter; the chosen path comes back.
    standins.write("zenity", "/images/first.png\n", 0);
    EXPECT_EQ(frame(menu, idle, GLFW_KEY_O), Action::Open);
    EXPECT_EQ(menu.open_bitmap_path(), "/images/first.png");
    const auto filter = ui::MenuBar::open_dialog_filter();
    EXPECT_EQ(filter.description, "Bitmap files (*.bmp *.jpg *.jpeg *.png *.tga *.tif *.tiff)");
    EXPECT_EQ(filter.patterns, "*.bmp *.jpg *.jpeg *.png *.tga *.tif *.tiff");
    EXPECT_EQ(standins.args("zenity"),
              (std::vector<std::string>{"--file-selection", "--title=Select an image file",
                                        "--file-filter=Bitmap files (*.bmp *.jpg *.jpeg *.png *.tga *.tif *.tiff) | *.bmp "
                                        "*.jpg *.jpeg *.png *.tga *.tif *.tiff"}));

    // A cancelled dialog gives 0 and keeps the last chosen path.
    standins.write("zenity", "", 1);
    EXPECT_EQ(frame(menu, idle, GLFW_KEY_O), Action::None);
    EXPECT_EQ(menu.open_bitmap_path(), "/images/first.png");

    // While computing, Ctrl+O shows the alert and runs no dialog.
    standins.write("zenity", "/images/second.png\n", 0);
    EXPECT_EQ(frame(menu, computing, GLFW_KEY_O), Action::None);
    EXPECT_EQ(standins.args("zenity"),
              (std::vector<std::string>{"--warning", "--title=Computation in progress",
                                        "--text=Cannot open a file or close the project while vectorization is still in progress",
                                        "--no-markup"}));
    EXPECT_EQ(menu.open_bitmap_path(), "/images/first.png");
}

TEST_F(MenuBarTest, ShortcutActionsAndTheWindowsTheyOpen)
{
    test::StandIns standins;
    standins.write("zenity", "", 0);
    ui::MenuBar menu(rec.fn, ui::MenuBar::Settings{urls});
    struct Case
    {
        const char* what;
        ui::MenuBar::Input input;
        int key;
        Action code;
        bool save_svg, export_png;  // the window flags set
    };
    const Case cases[] = {
        {"no key", done, -1, Action::None, false, false},
        {"Ctrl+Q while computing", computing, GLFW_KEY_Q, Action::Quit, false, false},
        {"Ctrl+Q idle", idle, GLFW_KEY_Q, Action::Quit, false, false},
        {"Ctrl+S with a result", done, GLFW_KEY_S, Action::SaveSvg, true, false},
        {"Ctrl+E with a result", done, GLFW_KEY_E, Action::ExportPng, false, true},
        {"Ctrl+S without a result", idle, GLFW_KEY_S, Action::None, false, false},
        {"Ctrl+E while computing", computing, GLFW_KEY_E, Action::None, false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(frame(menu, c.input, c.key), c.code) << c.what;
        EXPECT_EQ(windows.save_svg, c.save_svg) << c.what;
        EXPECT_EQ(windows.export_png, c.export_png) << c.what;
    }
    // None of these ran a dialog or an alert.
    EXPECT_FALSE(standins.args("zenity").has_value());
}

TEST(MenuBarTexts, Titles)
{
    EXPECT_STREQ(ui::menu_bar_file_main_title(), "File");
    EXPECT_STREQ(ui::menu_bar_help_main_title(), "Help");
    EXPECT_EQ(ui::menu_bar_file_export_bitmap(bitmap::io::Format::PNG), "Export PNG file...");
    EXPECT_EQ(ui::menu_bar_file_export_bitmap(bitmap::io::Format::TIFF), "Export TIFF file...");
    EXPECT_STREQ(ui::MenuBar::open_dialog_title(), "Select an image file");
}
