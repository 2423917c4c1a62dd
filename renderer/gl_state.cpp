/*
 * Implements the guard that saves and restores state around a renderer's draw calls, and the
 * render state every draw starts from. The constructor queries each binding, parameter and
 * capability into members, then calls setup_render_state. The destructor writes them all back,
 * binding the framebuffers last. The same context must be current when the guard is made and when
 * it is destroyed.
 */
#include "renderer/gl_state.h"

#include <epoxy/gl.h>

#include <array>

namespace renderer::gl {

namespace {

/// The capabilities a guard saves, one bit each in the order of the table.
constexpr std::array<GLenum, 10> capabilities = {GL_BLEND,      GL_SCISSOR_TEST, GL_MULTISAMPLE, GL_COLOR_LOGIC_OP, GL_CULL_FACE,
                                                 GL_DEPTH_TEST, GL_STENCIL_TEST, GL_LINE_SMOOTH, GL_POLYGON_SMOOTH, GL_PROGRAM_POINT_SIZE};

void set_capability(GLenum capability, bool on)
{
    if (on) { glEnable(capability); }
    else { glDisable(capability); }
}

}  // namespace

StateGuard::StateGuard()
{
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m_draw_framebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &m_read_framebuffer);
    glGetIntegerv(GL_VIEWPORT, m_viewport);
    glGetIntegerv(GL_CURRENT_PROGRAM, &m_program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &m_vertex_array);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &m_array_buffer);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &m_active_texture);
    // GL_TEXTURE_BINDING_2D reports the active unit's texture, so the caller's unit is saved first
    // and unit 0 is made active before the query.
    glActiveTexture(GL_TEXTURE0);  // the unit the renderers bind their textures to
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &m_texture_2d);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &m_blend_equation_rgb);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &m_blend_equation_alpha);
    glGetIntegerv(GL_BLEND_SRC_RGB, &m_blend_src_rgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &m_blend_dst_rgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &m_blend_src_alpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &m_blend_dst_alpha);
    glGetIntegerv(GL_SCISSOR_BOX, m_scissor_box);
    glGetIntegerv(GL_LOGIC_OP_MODE, &m_logic_op_mode);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, m_clear_color);
    glGetIntegerv(GL_PACK_ALIGNMENT, &m_pack_alignment);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &m_unpack_alignment);
    for (std::size_t i = 0; i < capabilities.size(); ++i)
    {
        // Capability i sets bit i of m_enabled; the ten capabilities fit in an unsigned.
        if (glIsEnabled(capabilities[i])) { m_enabled |= 1u << i; }
    }
    // Runs only after everything is saved, so everything it changes is among what the destructor
    // restores.
    setup_render_state();
}

StateGuard::~StateGuard()
{
    for (std::size_t i = 0; i < capabilities.size(); ++i) { set_capability(capabilities[i], (m_enabled >> i) & 1u); }
    glPixelStorei(GL_UNPACK_ALIGNMENT, m_unpack_alignment);
    glPixelStorei(GL_PACK_ALIGNMENT, m_pack_alignment);
    glClearColor(m_clear_color[0], m_clear_color[1], m_clear_color[2], m_clear_color[3]);
    glLogicOp(static_cast<GLenum>(m_logic_op_mode));
    glScissor(m_scissor_box[0], m_scissor_box[1], m_scissor_box[2], m_scissor_box[3]);
    glBlendFuncSeparate(static_cast<GLenum>(m_blend_src_rgb), static_cast<GLenum>(m_blend_dst_rgb), static_cast<GLenum>(m_blend_src_alpha),
                        static_cast<GLenum>(m_blend_dst_alpha));
    glBlendEquationSeparate(static_cast<GLenum>(m_blend_equation_rgb), static_cast<GLenum>(m_blend_equation_alpha));
    // Unit 0 gets its saved texture back before the caller's active unit is restored; in the other
    // order the texture would be bound on the caller's unit.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(m_texture_2d));
    glActiveTexture(static_cast<GLenum>(m_active_texture));
    // The array buffer binding is not part of a vertex array's state, so it is restored
    // separately.
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(m_array_buffer));
    glBindVertexArray(static_cast<GLuint>(m_vertex_array));
    glUseProgram(static_cast<GLuint>(m_program));
    glViewport(m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(m_read_framebuffer));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(m_draw_framebuffer));
}

void setup_render_state()
{
    glEnable(GL_BLEND);
    // With this state, two shapes of alpha 0.5 drawn over a transparent target leave alpha 0.5 +
    // 0.5 × 0.5 = 0.75.
    glBlendEquation(GL_FUNC_ADD);
    // Colour: straight source over the target. Alpha: the source's plus what it leaves of the
    // target's, a + b (1 - a), so a render over a transparent target leaves premultiplied
    // colour with its true coverage even where translucent shapes overlap (a sum, clamped at 1,
    // would make them opaque there).
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_MULTISAMPLE);
    glDisable(GL_COLOR_LOGIC_OP);
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_POLYGON_SMOOTH);
    glEnable(GL_PROGRAM_POINT_SIZE);
}

}  // namespace renderer::gl
