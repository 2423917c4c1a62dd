#pragma once
// The application's windows and whether each is open: one flag per window, in one struct. The
// menus and the toolbar's buttons set the flags (as Dear ImGui's demo binds its menu items to
// its windows' flags); the application draws every open window from one list
// (app/project_actions.cpp, "The windows") and clears a flag when its window closes.

namespace ui {

struct OpenWindows
{
    bool about = false;
    bool check_updates = false;
    bool settings = false;
    bool save_svg = false;  ///< at most one of save and export is open
    bool export_png = false;
    bool color_selection = false;
};

}  // namespace ui
