#pragma once
// ShapeRenderer: the layer through which the application draws vector shapes. It wraps one
// Draw2DShapes with a list of draw commands, a version per command and a background. A render
// rebuilds the tessellation when any command's version changed since the previous render.
//
// The application keeps four: "background" (start screen, owner of the GPU resources),
// "viewport" and "preview" (sharing the resources of "background", which must outlive them),
// and "render_to_texture" (exports).

#include "renderer/canvas.h"
#include "renderer/draw_2d_shapes.h"
#include "renderer/tessellation.h"
#include "stdutils/log_fn.h"

#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <utility>

namespace renderer {

/// What ShapeRenderer::render draws before the shapes.
enum class BackgroundType : int
{
    None = 0,          ///< nothing
    Clear = 1,         ///< the render framebuffer cleared to the uniform colour
    Uniform = 2,       ///< the visible world box filled with the uniform colour
    Checkerboard = 3,  ///< the visible world box filled with the checkerboard
};

/// What one call of ShapeRenderer::render draws: the background, the shapes, or both (the
/// background first).
enum class RenderLayers : unsigned
{
    Background = 1,
    Shapes = 2,
    All = 3,
};

class ShapeRenderer
{
public:
    struct RenderingSettings
    {
        int msaa_samples = 0;                ///< samples of the even-odd masks; 0 = none
        double cbp_length_resolution = 1.5;  ///< pixels
    };

    /// No Draw2DShapes: never initialized.
    ShapeRenderer();
    /// Shares the resources of `share_with` when it is given and initialized; otherwise owns
    /// its own. Never throws; check initialized(). `name` must be static text.
    ShapeRenderer(unsigned back_framebuffer, unsigned render_framebuffer, const RenderingSettings& settings, const DrawOptions& options,
                  const stdutils::io::LogFn* log, std::string_view name, const ShapeRenderer* share_with);
    /// The render framebuffer is the back framebuffer.
    ShapeRenderer(unsigned back_framebuffer, const RenderingSettings& settings, const DrawOptions& options, const stdutils::io::LogFn* log,
                  std::string_view name, const ShapeRenderer* share_with);
    ~ShapeRenderer();
    ShapeRenderer(ShapeRenderer&&) noexcept;
    ShapeRenderer& operator=(ShapeRenderer&&) noexcept;
    ShapeRenderer(const ShapeRenderer&) = delete;
    ShapeRenderer& operator=(const ShapeRenderer&) = delete;

    /// A Draw2DShapes exists and is initialized. The operations below assume it.
    bool initialized() const noexcept;
    std::string_view name() const noexcept;
    unsigned back_framebuffer_id() const noexcept;
    bool update_framebuffer_size(int width, int height);

    BackgroundType background_get_type() const noexcept;
    void background_set_type(BackgroundType type) noexcept;
    void background_uniform_color(const std::array<float, 4>& color) noexcept;
    void background_checkerboard_colors(const std::array<float, 4>& color, const std::array<float, 4>& alt_color) noexcept;
    void background_checkerboard_side_log2(unsigned side_log2) noexcept;

    DrawOptions& draw_options() noexcept;

    std::size_t draw_commands_size() const noexcept;
    /// Appends `count` copies with version 0 and returns the index of the first.
    std::size_t draw_commands_add(const DrawCommand<double>& command, std::size_t count);
    /// The command and its version counter (increment it when the geometry or the width
    /// changed); both null when the index is out of range.
    std::pair<DrawCommand<double>*, unsigned*> draw_commands_get(std::size_t index) noexcept;

    /// The commands become `commands` (added as needed; those after them point at no shapes),
    /// each with the version `version`: the tessellation is rebuilt when it differs from the last
    /// render's or when the number of commands changed.
    void set_draw_commands(std::span<const DrawCommand<double>> commands, unsigned version);

    void render(const Canvas<double>& canvas, RenderLayers layers);

    /// Empties both draw lists, points every command at no shapes, resets every version to 0.
    void clear_all_assets();
    RenderStats render_stats();
    const Draw2DShapes<double>* draw_shapes_cptr() const noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> p_impl;
};

}  // namespace renderer
