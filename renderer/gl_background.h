#pragma once
// Internal to the renderer's GL code: the OpenGL viewport of a canvas and the viewport
// background (flat colour or checkerboard) that Draw2D and DrawImages both draw, inside their
// public entries' state guard.

#include "renderer/canvas.h"
#include "renderer/draw_list.h"
#include "renderer/gl_programs.h"

#include <array>

namespace renderer::gl {

/// The viewport of the canvas's screen rectangle (given y down from the framebuffer's top).
void set_viewport(const Canvas<float>& canvas, int fb_height);

/// The two background programs, their vertex arrays and the buffer of the four corners.
struct BackgroundPipeline
{
    unsigned uniform_program = 0;
    unsigned checker_program = 0;
    LocationsBackground uniform_locations;
    LocationsBackground checker_locations;
    unsigned uniform_vao = 0;
    unsigned checker_vao = 0;
    unsigned corners_buffer = 0;
};

struct BackgroundColors
{
    std::array<float, 4> color{0.f, 0.f, 0.f, 1.f};
    std::array<float, 4> alt_color{1.f, 0.f, 0.f, 1.f};
    unsigned side_log2 = 4;
};

/// Fills the canvas's visible world box in the render framebuffer: the checkerboard for
/// option 1, the flat colour otherwise. Leaves the framebuffer, the viewport, the program and the
/// vertex array it bound: the caller's StateGuard (gl_state.h) restores them.
void draw_viewport_background(const BackgroundPipeline& pipeline, const BackgroundColors& colors, const Canvas<float>& canvas,
                              int fb_height, unsigned render_fb, BackgroundOptions option);

}  // namespace renderer::gl
