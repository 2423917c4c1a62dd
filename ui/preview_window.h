#pragma once
// The preview window: the common frame of the save and export windows. A dialog with the
// "Shapes and colors" settings of the output (background, fill, stroke), up to two sections
// drawn by its owner and up to two action buttons; and a separate "Preview" window in a corner
// of the work area that shows the output rendered live with the chosen colours.
//
// Each frame: ui_visit() during the user-interface frame (it lays out the preview area), then
// render_preview() after the interface was built, which draws into the back framebuffer under
// the interface (the "Preview" window has no background). Main thread only.

#include "geometry/shapes/bounding_box.h"
#include "stdutils/log_fn.h"
#include "ui/output_logic.h"

#include <array>
#include <cstdint>
#include <functional>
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
    /// Four callbacks: the first and second sections (draw their controls), the primary action
    /// (returns whether the dialog stays open) and the secondary action. An empty callback: the
    /// element is absent.
    struct Actions
    {
        std::function<void()> first_section;
        std::function<void()> second_section;
        std::function<bool()> primary_action;
        std::function<void()> secondary_action;
    };

    struct InOut
    {
        bool primary_enabled = false;
        bool secondary_enabled = false;
        float toolbar_height = 0.f;
        std::uint8_t preview_corner = 0;  ///< 0 top left, 1 top right, 2 bottom left, 3 bottom right
        shapes::BoundingBox2d<double> world_box;
        const char* title = nullptr;  ///< null: "Preview settings"
        const char* first_section_title = nullptr;
        const char* second_section_title = nullptr;
        const char* primary_button_text = nullptr;  ///< null: "OK"
        const char* primary_button_tooltip = nullptr;
        const char* secondary_button_text = nullptr;  ///< null: "Secondary"
        const char* secondary_button_tooltip = nullptr;
        bool primary_pressed = false;    ///< out
        bool secondary_pressed = false;  ///< out
    };

    /// The preview renderer's draw options: Bézier paths outlined and filled, no points, bevel
    /// joins on the paths.
    static renderer::DrawOptions default_draw_options();
    /// The standard draw command.
    static renderer::DrawCommand<double> default_draw_command();

    /// `renderer` (the frame loop's "preview" renderer, holding one draw command) and
    /// `show_preview` (shared by the save and export windows) outlive the window.
    PreviewWindow(const renderer::GraphicsHub& hub, unsigned asset, renderer::ShapeRenderer* renderer, const PreviewSettings& settings,
                  const Actions& actions, bool* show_preview);
    ~PreviewWindow();
    PreviewWindow(PreviewWindow&&) noexcept;
    PreviewWindow& operator=(PreviewWindow&&) noexcept;
    PreviewWindow(const PreviewWindow&) = delete;
    PreviewWindow& operator=(const PreviewWindow&) = delete;

    /// Draws the preview window (while shown), then the dialog. False when the dialog was closed
    /// (its close button, or a primary action that does not keep it open).
    bool ui_visit(InOut& inout, const stdutils::io::LogFn& log);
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
