#pragma once
// The toolbar: three small windows across the top of the work area, "View", "Source image" and
// "Vectorization", and the vectorization colour selection window. Each frame it draws its
// controls, updates its State and the bits of what changed (see ui/toolbar_logic.h), writes a few
// preferences into the persistent settings, and reports the height of the band it covers so the
// viewport can start below it. It owns no image and no vectorization.
//
// Created once the OpenGL context and the user-interface context exist (it takes the icon
// atlas); reset with hard_reset before the first visit. Main thread only.

#include "stdutils/log_fn.h"
#include "ui/toolbar_logic.h"

#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

struct PersistentSettings;

namespace ui {

class Toolbar
{
public:
    using State = toolbar::State;
    using Input = toolbar::Input;

    explicit Toolbar(const stdutils::io::LogFn& log);
    ~Toolbar();
    Toolbar(Toolbar&&) noexcept;
    Toolbar& operator=(Toolbar&&) noexcept;
    Toolbar(const Toolbar&) = delete;
    Toolbar& operator=(const Toolbar&) = delete;

    /// Draws the toolbar and updates the state. Consumes `input.apply_force_upscale` and
    /// `input.picked_color`. Writes show_view_info, show_vectorization_nodes,
    /// show_vectorization_info, vectorization_path_style and vectorization_stroke_width_px into
    /// `settings`; `toolbar_height` receives the band's height in screen units.
    const State& visit(Input& input, PersistentSettings& settings, float& toolbar_height);
    const State& state() const noexcept;

    /// After a project closed softly: a hidden source image is shown again; pipettes disarmed.
    void soft_reset();
    /// The state of a new session from the settings (background colour, segmentation colour,
    /// checkerboard); pipettes disarmed, both sliders at 50.
    void hard_reset(const PersistentSettings& settings);

    // Inspection (tests and the frame loop's diagnostics).
    const toolbar::Pickers& pickers() const noexcept;
    int tolerance_slider() const noexcept;
    int precision_slider() const noexcept;
    bool color_selection_window_open() const noexcept;
    /// The screen box (x min, y min, x max, y max) of a toolbar button drawn in the last visit,
    /// by its control id ("zoom_to_fit_button", a picker's id for its pipette); empty when it
    /// was not drawn (a collapsed section).
    std::optional<std::array<float, 4>> control_box(std::string_view id) const;

private:
    struct Impl;
    std::unique_ptr<Impl> p_impl;
};

}  // namespace ui
