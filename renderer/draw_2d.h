#pragma once
// Draw2D: the low-level vector renderer. It uploads a draw list (vertices, indices, even-odd
// quads) when its version changed and draws it into a render framebuffer: square or round
// points with an optional outline rim, lines, triangles, and even-odd fills.
//
// Even-odd fill: the fill's triangles (a fan over the path) are drawn into a one-channel mask
// with the invert logic operation, so a pixel ends up set where an odd number of triangles
// cover it; a quad over the fill's box then composites the colour where the mask is set. With
// MSAA the mask is multisampled and resolved, which turns the edges into fractional coverage.
//
// Resources: an owner creates the programs, the mask textures and framebuffers; objects built
// from a source share them (and never delete them). The owner must be created first, resized
// first, and outlive the objects sharing with it. Every operation sets up the render state it
// needs and leaves OpenGL as it found it (renderer/gl_state.h). Main thread only, with the
// OpenGL context current.

#include "bitmap/image.h"
#include "renderer/canvas.h"
#include "renderer/draw_list.h"
#include "stdutils/log_fn.h"

#include <array>
#include <memory>
#include <ostream>

namespace renderer {

class Draw2D
{
public:
    struct Settings
    {
        unsigned back_framebuffer_id = 0;    ///< the caller's framebuffer (the window's back buffer)
        unsigned render_framebuffer_id = 0;  ///< target of backgrounds and shapes
        int msaa_samples = 0;                ///< samples of the even-odd mask; 0 = none
    };

    /// An owner of its GPU resources. Never throws; check initialized().
    Draw2D(const Settings& settings, const stdutils::io::LogFn* log);
    /// Shares the source's programs and masks (the settings are not consulted).
    Draw2D(const Settings& settings, const Draw2D& source);
    ~Draw2D();
    Draw2D(Draw2D&&) noexcept;
    Draw2D& operator=(Draw2D&&) noexcept;
    Draw2D(const Draw2D&) = delete;
    Draw2D& operator=(const Draw2D&) = delete;

    unsigned id() const noexcept;
    /// The id of the resource owner (its own id for an owner).
    unsigned owner_id() const noexcept;
    bool initialized() const noexcept;
    int width() const noexcept;
    int height() const noexcept;
    /// The mask's sample count after clamping to what the hardware supports.
    int framebuffer_msaa_samples() const noexcept;

    /// Sizes the masks to the framebuffer. Non-positive sizes change nothing. A sharing object
    /// throws std::logic_error when its owner does not have this size yet. Returns false when
    /// a framebuffer is incomplete.
    bool update_framebuffer_size(int width, int height);

    void clear_framebuffer(const std::array<float, 4>& color);
    void set_viewport_background_color(const std::array<float, 4>& color) noexcept;
    void set_viewport_background_color(float r, float g, float b, float a) noexcept;
    void set_viewport_background_alt_color(const std::array<float, 4>& color) noexcept;
    void set_viewport_background_alt_color(float r, float g, float b, float a) noexcept;
    void set_viewport_background_checker_side_log2(unsigned side_log2) noexcept;

    DrawList& draw_list() noexcept;
    const DrawList& draw_list() const noexcept;

    /// Draws the list: even-odd fills first, then the other calls, each group in list order.
    /// Only into the given part of the canvas (see Canvas::part).
    void render(const Canvas<float>& canvas, CanvasHalf half);
    void render_viewport_background(const Canvas<float>& canvas, BackgroundOptions option);

    /// How many times the draw list was uploaded to the GPU (a render whose list version did
    /// not change uploads nothing).
    unsigned upload_count() const noexcept;

    /// Debugging aids: the mask (one byte per pixel) and the render framebuffer (RGBA; it must
    /// not be multisampled), width x height, bottom row first.
    bitmap::Image<bitmap::BWPixel> dump_framebuffer_evenodd_fill() const;
    bitmap::Image<bitmap::ColorPixel> dump_framebuffer_render() const;

    std::ostream& stream_out(std::ostream& out) const;

private:
    struct Impl;
    std::unique_ptr<Impl> p_impl;
};

std::ostream& operator<<(std::ostream& out, const Draw2D& draw);

}  // namespace renderer
