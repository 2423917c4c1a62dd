#pragma once
// The preview window: the common frame of the save and export windows. A dialog with the
// "Shapes and colors" settings of the output (background, fill, stroke), the sections its owner
// draws between begin_dialog() and end_dialog(), and up to two buttons; and a separate "Preview"
// window in a corner of the work area that shows the output rendered live with the chosen
// colours. Immediate mode: end_dialog() returns what was pressed, the owner acts on it.
//
// Each frame: begin_dialog() / the owner's sections / end_dialog() during the user-interface frame
// (it lays out the preview area), then render_preview() after the interface was built, which
// draws into the back framebuffer under the interface (the "Preview" window has no background).
// Main thread only.

#include "geometry/shapes/bounding_box.h"
#include "stdutils/log_fn.h"
#include "ui/output_logic.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace renderer {
class GraphicsHub;
class ShapeRenderer;
struct DrawOptions;
template <typename F>
struct DrawCommand;
}  // namespace renderer

namespace ui {

using PreviewSettings = output::PreviewSettings;

class PreviewWindow
{
public:
    /// What the dialog shows this frame.
    struct Dialog
    {
        const char* title = nullptr;  ///< null: "Preview settings"
        float toolbar_height = 0.f;
        std::uint8_t preview_corner = 0;  ///< 0 top left, 1 top right, 2 bottom left, 3 bottom right
        shapes::BoundingBox2d<double> world_box;
        float stroke_width_px = 1.f;                ///< the live stroke width, shown and edited here
        const char* primary_button_text = nullptr;  ///< null: "OK"
        const char* primary_button_tooltip = nullptr;
        bool primary_enabled = false;
        const char* secondary_button_text = nullptr;  ///< null: no second button
        const char* secondary_button_tooltip = nullptr;
        bool secondary_enabled = false;
    };
    /// What the user did in the dialog this frame.
    struct Pressed
    {
        bool primary = false;
        bool secondary = false;
        bool closed = false;                   ///< its close button
        std::optional<float> stroke_width_px;  ///< a new stroke width
    };

    /// The preview renderer's draw options: Bézier paths outlined and filled, no points, bevel
    /// joins on the paths.
    static renderer::DrawOptions default_draw_options();
    /// The standard draw command.
    static renderer::DrawCommand<double> default_draw_command();

    /// `renderer` (the frame loop's "preview" renderer, holding one draw command) and
    /// `show_preview` (shared by the save and export windows) outlive the window.
    PreviewWindow(const renderer::GraphicsHub& hub, unsigned asset, renderer::ShapeRenderer* renderer, const PreviewSettings& settings,
                  bool* show_preview);
    ~PreviewWindow();
    PreviewWindow(PreviewWindow&&) noexcept;
    PreviewWindow& operator=(PreviewWindow&&) noexcept;
    PreviewWindow(const PreviewWindow&) = delete;
    PreviewWindow& operator=(const PreviewWindow&) = delete;

    /// Draws the "Preview" window (while shown), then begins the dialog with its "Shapes and
    /// colors" section. True when the owner's sections are to be drawn now; end_dialog() must
    /// follow whatever it returned.
    bool begin_dialog(const Dialog& dialog);
    /// One of the owner's sections: its title row, then the row of its controls.
    void section(const char* title);
    /// The buttons and the end of the dialog: what was pressed this frame.
    Pressed end_dialog(const Dialog& dialog);
    /// Renders the preview into the back framebuffer of the given size; true when hidden.
    bool render_preview(int framebuffer_width, int framebuffer_height, float framebuffer_scale);

    /// The output's look as the user set it.
    const PreviewSettings& settings() const noexcept;
    /// The preview area of the last visit, screen units (x min, y min, x max, y max); empty when
    /// the preview was not drawn.
    shapes::BoundingBox2d<float> preview_area() const noexcept;
    /// The screen box (x min, y min, x max, y max) of a button drawn in the last visit:
    /// "primary", "show_preview" or "secondary"; empty when it was not drawn.
    std::optional<std::array<float, 4>> control_box(std::string_view id) const;

private:
    struct Impl;
    std::unique_ptr<Impl> p_impl;
};

}  // namespace ui
