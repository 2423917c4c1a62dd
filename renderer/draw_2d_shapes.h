#pragma once
// Draw2DShapes: draws lists of draw commands through two low-level renderers, "draw_cbps" (the
// Bézier paths, drawn first, under everything) and "draw_main" (every other shape). The
// geometry of each list is rebuilt only when needed: the Bézier list when the commands or the
// view changed, the main list when the commands changed; the draw calls are rebuilt on every
// render, so colours, visibility and opacity take effect at once.

#include "renderer/canvas.h"
#include "renderer/draw_2d.h"
#include "renderer/tessellation.h"
#include "stdutils/log_fn.h"
#include "stdutils/span.h"

#include <array>
#include <memory>
#include <ostream>

namespace renderer {

template <typename F>
class Draw2DShapes;

template <>
class Draw2DShapes<double>
{
public:
    struct Settings
    {
        unsigned back_framebuffer_id = 0;
        unsigned render_framebuffer_id = 0;
        int msaa_samples = 0;                ///< of the even-odd masks
        double cbp_length_resolution = 1.5;  ///< pixels: the largest sampled piece of a curve on screen
    };

    /// Owns the GPU resources (draw_main owns them, draw_cbps shares them). A resolution <= 0
    /// is logged and replaced by 1.0. Never throws; check initialized().
    Draw2DShapes(const Settings& settings, const stdutils::io::LogFn* log);
    /// Shares the source's resources (draw_main with its draw_main, draw_cbps with its draw_cbps).
    Draw2DShapes(const Settings& settings, const Draw2DShapes& source);
    ~Draw2DShapes();
    Draw2DShapes(Draw2DShapes&&) noexcept;
    Draw2DShapes& operator=(Draw2DShapes&&) noexcept;
    Draw2DShapes(const Draw2DShapes&) = delete;
    Draw2DShapes& operator=(const Draw2DShapes&) = delete;

    unsigned id() const noexcept;
    bool initialized() const noexcept;
    unsigned back_framebuffer_id() const noexcept;
    unsigned render_framebuffer_id() const noexcept;
    int width() const noexcept;
    int height() const noexcept;

    /// draw_main first, then draw_cbps; true when both succeed.
    bool update_framebuffer_size(int width, int height);
    void clear_framebuffer(const std::array<float, 4>& color);
    void set_viewport_background_color(const std::array<float, 4>& color) noexcept;
    void set_viewport_background_alt_color(const std::array<float, 4>& color) noexcept;
    void set_viewport_background_checker_side_log2(unsigned side_log2) noexcept;
    /// Empties both draw lists (their geometry is rebuilt at the next render).
    void clear_all();

    /// Builds and draws both lists. `commands_changed` must be set whenever a command's shapes,
    /// stroke width or join changed since the previous render.
    void render(const stdutils::Span<const DrawCommand<double>>& commands, bool commands_changed, const Canvas<double>& canvas,
                const DrawOptions& options);
    void render_viewport_background(const Canvas<double>& canvas, BackgroundOptions option);

    RenderStats render_stats() const;
    const Draw2D& draw_2d_main() const;
    const Draw2D& draw_2d_cbps() const;

    std::ostream& stream_out(std::ostream& out) const;

private:
    struct Impl;
    std::unique_ptr<Impl> p_impl;
};

std::ostream& operator<<(std::ostream& out, const Draw2DShapes<double>& shapes);

}  // namespace renderer
