#pragma once
// The OpenGL state a renderer's public entry may change, saved on the way in and restored on the
// way out, and the state every draw starts from. A renderer leaves the context as it found it,
// per call: the caller (the frame loop, Dear ImGui's back end, a test) needs no compensating
// calls, and the order of the renderers within a frame does not matter.
//
// Main thread, with the renderer's OpenGL context current.

namespace renderer::gl {

/// Saves, when made, what a draw may change: the draw and read framebuffers, the viewport, the
/// program, the vertex array and the array buffer, the active texture unit and its 2D texture,
/// blending (enable, equations, functions), the scissor test and box, multisampling, the colour
/// logic operation, face culling, depth and stencil tests, line and polygon smoothing, the
/// program point size, the clear colour and the pack and unpack alignments; restores all of it
/// when destroyed. Then sets the render state below (setup_render_state).
class StateGuard
{
public:
    StateGuard();
    ~StateGuard();
    StateGuard(const StateGuard&) = delete;
    StateGuard& operator=(const StateGuard&) = delete;

private:
    int m_draw_framebuffer = 0;
    int m_read_framebuffer = 0;
    int m_viewport[4] = {};
    int m_program = 0;
    int m_vertex_array = 0;
    int m_array_buffer = 0;
    int m_active_texture = 0;
    int m_texture_2d = 0;
    int m_blend_equation_rgb = 0;
    int m_blend_equation_alpha = 0;
    int m_blend_src_rgb = 0;
    int m_blend_dst_rgb = 0;
    int m_blend_src_alpha = 0;
    int m_blend_dst_alpha = 0;
    int m_scissor_box[4] = {};
    int m_logic_op_mode = 0;
    float m_clear_color[4] = {};
    int m_pack_alignment = 4;
    int m_unpack_alignment = 4;
    unsigned m_enabled = 0;  ///< one bit per capability of the table in gl_state.cpp
};

/// The state a draw starts from: blending on (add; source alpha / one minus source alpha for
/// colour, one / one minus source alpha for alpha, so a render over a transparent target leaves
/// premultiplied colour and the coverage of translucent shapes drawn over each other), program
/// point size on; face culling, depth and stencil tests, scissor test,
/// multisampling, the colour logic operation and line and polygon smoothing off.
void setup_render_state();

}  // namespace renderer::gl
