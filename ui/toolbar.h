#pragma once
// The toolbar: three small windows across the top of the work area, "View", "Source image" and
// "Vectorization". Each frame it draws its controls, updates its State and the bits of what
// changed (see ui/toolbar_logic.h), and reports the height of the band it covers so the viewport
// can start below it. It owns no image and no vectorization, and writes nothing else: the
// application applies the changes (app/toolbar_effects.h) and keeps the preferences for the
// settings file.
//
// Created once the OpenGL context and the user-interface context exist (it takes the icon
// atlas); reset with hard_reset before the first visit. Main thread only.

#include "stdutils/log_fn.h"
#include "ui/toolbar_logic.h"

#include <array>
#include <cstdint>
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

    /// Draws the toolbar and updates the state (its preferences included); `toolbar_height`
    /// receives the band's height in screen units. Never writes the persistent settings.
    const State& visit(const Input& input, float& toolbar_height);
    const State& state() const noexcept;

    /// After a project closed softly: a hidden source image is shown again; pipettes disarmed.
    void soft_reset();
    /// The state of a new session from the settings (background colour, segmentation colour,
    /// checkerboard); pipettes disarmed, both sliders at 50. The preferences stay as they are.
    void hard_reset(const PersistentSettings& settings);

    // Changes from outside the toolbar's frame (see ui/toolbar_logic.h); each returns the
    // Changes bits it raised, for the application to apply.
    /// The upscale toggle as a new image is opened (no bit: the image is configured with it).
    void set_upscale(bool upscale) noexcept;
    /// The colour of the viewport's pipette, for the armed picker.
    std::uint32_t take_picked_color(const toolbar::Color& color, bool grayscale_image);
    /// The colour selection window's edits (its reset restores the settings' default width).
    std::uint32_t apply_path_color_edits(const toolbar::PathColorEdits& edits);
    std::uint32_t set_stroke_width(float stroke_width_px);
    std::uint32_t set_preferences(const toolbar::Preferences& preferences);

    // Inspection (tests and the frame loop's diagnostics).
    const toolbar::Pickers& pickers() const noexcept;
    int tolerance_slider() const noexcept;
    int precision_slider() const noexcept;
    /// The screen box (x min, y min, x max, y max) of a toolbar button drawn in the last visit,
    /// by its control id ("zoom_to_fit_button", a picker's id for its pipette); empty when it
    /// was not drawn (a collapsed section).
    std::optional<std::array<float, 4>> control_box(std::string_view id) const;

private:
    struct Impl;
    std::unique_ptr<Impl> p_impl;
};

}  // namespace ui
