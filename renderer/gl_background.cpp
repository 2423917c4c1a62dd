/*
 * Sets the GL viewport to a canvas's screen rectangle and fills that rectangle with a flat or
 * checkerboard background. The draw re-uploads the visible world box's corners into the pipeline's
 * corner buffer, binds the render framebuffer, then picks the VAO, program and uniforms of the
 * chosen option before drawing a four-vertex strip.
 */
#include "renderer/gl_background.h"

#include "renderer/gl_math.h"

#include <epoxy/gl.h>

namespace renderer::gl {

void set_viewport(const Canvas<float>& canvas, int fb_height)
{
    const int x = static_cast<int>(canvas.screen_origin.x);
    // GL counts viewport y from the bottom, the canvas from the top: fb_height 600, origin y 100,
    // height 200 gives 600 - 300 = 300.
    const int y = fb_height - static_cast<int>(canvas.screen_origin.y + canvas.screen_size.y);
    glViewport(x, y, static_cast<int>(canvas.screen_size.x), static_cast<int>(canvas.screen_size.y));
}

void draw_viewport_background(const BackgroundPipeline& p, const BackgroundColors& colors, const Canvas<float>& canvas, int fb_height,
                              unsigned render_fb, BackgroundOptions option)
{
    // The four corners of the visible world box, so the background covers the whole screen
    // rectangle; no y flip is needed for a box that fills the viewport.
    const auto box = canvas.visible_world_box();
    const Mat4 proj = gl_orth_proj_mat(box, false, 1.f, -1.f);
    set_viewport(canvas, fb_height);
    // Strip order (min,min), (min,max), (max,min), (max,max) yields two triangles covering the
    // box.
    const float corners[12] = {box.x_min, box.y_min, 0.f, box.x_min, box.y_max, 0.f, box.x_max, box.y_min, 0.f, box.x_max, box.y_max, 0.f};
    glBindBuffer(GL_ARRAY_BUFFER, p.corners_buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    glBindFramebuffer(GL_FRAMEBUFFER, render_fb);
    // Any option other than Checkerboard takes the uniform path.
    if (option == BackgroundOptions::Checkerboard)
    {
        const auto& loc = p.checker_locations;
        glBindVertexArray(p.checker_vao);
        glUseProgram(p.checker_program);
        // GL_TRUE tells GL the matrix data is row-major.
        glUniformMatrix4fv(static_cast<GLint>(loc.mat_proj), 1, GL_TRUE, proj.data());
        glUniform4fv(static_cast<GLint>(loc.uni_color), 1, colors.color.data());
        glUniform4fv(static_cast<GLint>(loc.alt_color), 1, colors.alt_color.data());
        glUniform1i(static_cast<GLint>(loc.side_log2), static_cast<GLint>(colors.side_log2));
    }
    else
    {
        const auto& loc = p.uniform_locations;
        glBindVertexArray(p.uniform_vao);
        glUseProgram(p.uniform_program);
        glUniformMatrix4fv(static_cast<GLint>(loc.mat_proj), 1, GL_TRUE, proj.data());
        glUniform4fv(static_cast<GLint>(loc.uni_color), 1, colors.color.data());
    }
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

}  // namespace renderer::gl
