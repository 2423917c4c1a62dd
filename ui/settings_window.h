#pragma once
// The settings window: edits the user's preferences (PersistentSettings) in place. "Reset to
// defaults" restores every written-back preference. A new UI size takes effect on the next
// frame (the frame loop reads the scaling); the toolbar takes new initial colours when the
// window closes without a project (the project actions reset it). Main thread only.

#include <array>

struct PersistentSettings;

namespace ui {

class SettingsWindow
{
public:
    struct Input
    {
        std::array<float, 4> background_color{0.f, 0.f, 0.f, 1.f};    ///< the toolbar's current one
        std::array<float, 4> segmentation_color{0.f, 0.f, 0.f, 1.f};  ///< the toolbar's current one
    };

    /// Draws the window. False once it was closed (its close button or "OK").
    bool ui_visit(const Input& input, PersistentSettings& settings);

    /// A "UI size:" choice: the level and its scaling factor (1.0, 1.2, 1.44).
    static void set_ui_size(PersistentSettings& settings, int level);
};

}  // namespace ui
