#pragma once
// The settings window: edits the user's preferences (PersistentSettings) in place, except the
// stroke width, which the toolbar keeps during a run (the window returns a new one). "Reset to
// defaults" restores every written-back preference, and says so for the toolbar. A new UI size
// takes effect on the next frame (the frame loop reads the scaling); the toolbar takes new
// initial colours when the window closes without a project (the application resets it). Main
// thread only.

#include <array>
#include <optional>

struct PersistentSettings;

namespace ui {

class SettingsWindow
{
public:
    struct Input
    {
        std::array<float, 4> background_color{0.f, 0.f, 0.f, 1.f};    ///< the toolbar's current one
        std::array<float, 4> segmentation_color{0.f, 0.f, 0.f, 1.f};  ///< the toolbar's current one
        float stroke_width_px = 1.f;                                  ///< the toolbar's
    };
    /// What the window changed besides the settings it edits in place.
    struct Output
    {
        std::optional<float> stroke_width_px;  ///< a new stroke width for the toolbar
        bool reset_to_defaults = false;        ///< every preference was reset: the toolbar's too
    };

    /// Draws the window. False once it was closed (its close button or "OK").
    bool ui_visit(const Input& input, PersistentSettings& settings, Output& output);

    /// A "UI size:" choice: the level and its scaling factor (1.0, 1.2, 1.44).
    static void set_ui_size(PersistentSettings& settings, int level);
};

}  // namespace ui
