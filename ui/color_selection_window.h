#pragma once
// The vectorization colour selection window: whether the fill and the stroke take the
// segmentation colour, their own colours when they do not, the stroke width, and a reset. It
// edits copies of the toolbar's fields and returns what the user changed; the toolbar applies it
// (Toolbar::apply_path_color_edits). Opened by the toolbar's colour selection button. Main
// thread only.

#include "ui/toolbar_logic.h"

namespace ui {

class ColorSelectionWindow
{
public:
    /// The toolbar's present values.
    struct Input
    {
        bool fill_color_follows = true;
        toolbar::Color fill_color{0.f, 0.f, 0.f, 1.f};
        bool stroke_color_follows = true;
        toolbar::Color stroke_color{0.f, 0.f, 0.f, 1.f};
        float stroke_width_px = 1.f;
    };
    static Input input_of(const toolbar::State& state) noexcept;

    /// Draws the window; `edits` receives what the user changed this frame. False once it was
    /// closed (its close button or "OK").
    bool ui_visit(const Input& input, toolbar::PathColorEdits& edits);
};

}  // namespace ui
