/*
 * Renders a DrawList of points, lines, triangles and even-odd filled shapes, plus a viewport
 * background, into a given framebuffer with OpenGL. An owning Draw2D compiles the five programs
 * and creates the mask framebuffers and textures. Objects built from it share those ids and create
 * only their own vertex arrays and buffers. update_framebuffer_size sizes the shared masks, so it
 * must run on the owner before its sharing objects and before render. render uploads the draw list
 * when its version changed and sets the projection. It then draws each even-odd fill through the
 * mask and the other primitives on top.
 */
#include "renderer/draw_2d.h"

#include "renderer/gl_background.h"
#include "renderer/gl_math.h"
#include "renderer/gl_programs.h"
#include "renderer/gl_state.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <stdexcept>
#include <string>

namespace renderer {

using stdutils::io::log_if;
namespace Severity = stdutils::io::Severity;

namespace {

// Counter shared by every Draw2D in the process; the atomic increment keeps ids distinct even when
// objects are built on several threads.
std::atomic<unsigned> draw_2d_next_id{0};

// E.g. id 3 gives "Draw2D{3}", the name used in log lines and by operator<<.
std::string name_of(unsigned id) { return "Draw2D{" + std::to_string(id) + "}"; }

GLenum primitive_of(DrawCmd cmd)
{
    switch (cmd)
    {
        case DrawCmd::SquarePoints:
        case DrawCmd::RoundPoints: return GL_POINTS;
        case DrawCmd::Lines: return GL_LINES;
        case DrawCmd::Triangles:
        case DrawCmd::Triangles_EvenOdd: return GL_TRIANGLES;
    }
    // Reached only for a value outside the enumerators, which then falls back to points.
    return GL_POINTS;
}

/// A pixel rectangle in OpenGL's convention (origin at the bottom left).
struct GlRect
{
    // Half-open pixel ranges [x0, x1) and [y0, y1), with y counted up from the bottom.
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

/// The screen box of a fill (x min, x max, y min, y max, y down) as a rectangle clamped to the
/// framebuffer.
GlRect gl_rect_of(const std::array<float, 4>& box, int fb_width, int fb_height)
{
    GlRect r;
    // Flooring the minimum and ceiling the maximum keeps every partly covered pixel. E.g. x from
    // 10.3 to 20.7 gives x0 10 and x1 21.
    r.x0 = std::clamp(static_cast<int>(std::floor(box[0])), 0, fb_width);
    r.x1 = std::clamp(static_cast<int>(std::ceil(box[1])), 0, fb_width);
    // Flips y for OpenGL. With a framebuffer 100 high, y from 5.2 to 15.8 (down) gives y0 = 100 -
    // 16 = 84 and y1 = 100 - 5 = 95.
    r.y0 = std::clamp(fb_height - static_cast<int>(std::ceil(box[3])), 0, fb_height);
    r.y1 = std::clamp(fb_height - static_cast<int>(std::floor(box[2])), 0, fb_height);
    return r;
}

}  // namespace

struct Draw2D::Impl
{
    // Locations are looked up once in construct_owner and copied into each sharing object.
    struct ShapeLocations
    {
        unsigned mat_proj = 0, uni_color = 0, pt_size = 0, pt_type = 0, v_pos = 0;
    };
    struct MaskLocations
    {
        unsigned mat_proj = 0, v_pos = 0;
    };
    struct FillLocations
    {
        unsigned mat_proj = 0, uni_color = 0, pt_size = 0, tex = 0, v_pos = 0;
    };

    unsigned id = 0;
    bool initialized = false;
    DrawList draw_list;
    const Impl* owner = nullptr;  ///< null when this object owns its resources
    // Decides in release whether the shared programs, framebuffers and textures are deleted as
    // well.
    bool owns_resources = true;

    // Programs and locations (shared with the sharing objects)
    unsigned prog_uniform = 0, prog_checker = 0, prog_shape = 0, prog_mask = 0, prog_fill = 0;
    gl::LocationsBackground loc_uniform, loc_checker;
    ShapeLocations loc_shape;
    MaskLocations loc_mask;
    FillLocations loc_fill;

    // render_fb is the target of every draw and of clear_framebuffer; neither id is created or
    // deleted here.
    unsigned back_fb = 0, render_fb = 0;
    unsigned mask_fb = 0, mask_tex = 0;        ///< shared
    unsigned mask_ms_fb = 0, mask_ms_tex = 0;  ///< shared; 0 without MSAA
    std::array<unsigned, 5> vaos{};            ///< own
    std::array<unsigned, 4> buffers{};         ///< own: corners, vertices, indices, even-odd quads

    // Set by update_framebuffer_size and 0 until then; while 0, render, the background draw and
    // the dumps do nothing.
    int width = 0, height = 0;
    // 0 means no multisampling; otherwise it is the sample count of the multisampled mask,
    // possibly clamped to the driver's maximum.
    int msaa_samples = 0;
    Mat4 proj = identity_mat4;
    std::array<float, 4> bg_color{0.f, 0.f, 0.f, 1.f};
    std::array<float, 4> bg_alt_color{1.f, 0.f, 0.f, 1.f};
    unsigned bg_side_log2 = 4;
    const stdutils::io::LogFn* log = nullptr;
    // uploaded_version and uploaded_once decide whether upload_if_changed sends the draw list
    // again; upload_count counts the uploads made.
    unsigned uploaded_version = 0;
    bool uploaded_once = false;
    unsigned upload_count = 0;

    ~Impl() { release(); }

    // Each object deletes its own vertex arrays and buffers. Only an owner also deletes the shared
    // framebuffers, textures and programs, which sharing objects still use, so the owner has to be
    // destroyed last. glDelete* ignores the name 0, so unused ids are harmless.
    void release()
    {
        // Checking the first name suffices because create_vertex_arrays fills each whole array at
        // once.
        if (vaos[0] != 0) { glDeleteVertexArrays(static_cast<GLsizei>(vaos.size()), vaos.data()); }
        if (buffers[0] != 0) { glDeleteBuffers(static_cast<GLsizei>(buffers.size()), buffers.data()); }
        vaos.fill(0);
        buffers.fill(0);
        if (!owns_resources) { return; }
        const unsigned fbs[2] = {mask_fb, mask_ms_fb};
        const unsigned texs[2] = {mask_tex, mask_ms_tex};
        glDeleteFramebuffers(2, fbs);
        glDeleteTextures(2, texs);
        for (unsigned prog : {prog_uniform, prog_checker, prog_shape, prog_mask, prog_fill})
        {
            if (prog != 0) { glDeleteProgram(prog); }
        }
        mask_fb = mask_ms_fb = mask_tex = mask_ms_tex = 0;
        prog_uniform = prog_checker = prog_shape = prog_mask = prog_fill = 0;
    }

    /// Buffers and vertex arrays (own to every object, sharing or not).
    void create_vertex_arrays()
    {
        glGenBuffers(static_cast<GLsizei>(buffers.size()), buffers.data());
        glGenVertexArrays(static_cast<GLsizei>(vaos.size()), vaos.data());
        // Every attribute is three tightly packed floats. Binding the element buffer while the
        // vertex array is bound stores it in that array, so a later draw needs only
        // glBindVertexArray.
        const auto bind = [&](unsigned vao, unsigned buffer, unsigned v_pos, unsigned element_buffer) {
            glBindVertexArray(vao);
            glBindBuffer(GL_ARRAY_BUFFER, buffer);
            glEnableVertexAttribArray(v_pos);
            glVertexAttribPointer(v_pos, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
            if (element_buffer != 0) { glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, element_buffer); }
        };
        // Arrays 0 and 1 read the background corners for the two background programs. Arrays 2 and
        // 3 read the same vertices and indices for the shape and mask programs, and array 4 reads
        // the even-odd quads for the fill program. Attribute locations differ per program, hence
        // one array for each.
        bind(vaos[0], buffers[0], loc_uniform.v_pos, 0);
        bind(vaos[1], buffers[0], loc_checker.v_pos, 0);
        bind(vaos[2], buffers[1], loc_shape.v_pos, buffers[2]);
        bind(vaos[3], buffers[1], loc_mask.v_pos, buffers[2]);
        bind(vaos[4], buffers[3], loc_fill.v_pos, 0);
        // The vertex array is unbound first, so later buffer bindings no longer change it.
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }

    void construct_owner(const Settings& settings)
    {
        // Steps: uniform background (1), checkerboard (2), shape (3), mask (4), fill.
        int step = 0;
        bool all_ok = true;
        const bool uniform_ok = gl::setup_uniform_background_program(prog_uniform, loc_uniform, nullptr);
        const bool checker_ok = gl::setup_checkerboard_background_program(prog_checker, loc_checker, nullptr);
        all_ok = uniform_ok && checker_ok;

        prog_shape = gl_compile_shaders(gl::shaders::vertex_point_color, gl::shaders::fragment_shape, log);
        bool shape_ok = prog_shape != 0;
        if (shape_ok)
        {
            // Placing the lookup before && shape_ok runs every lookup even after one fails, so
            // each missing name gets its own log line.
            shape_ok = gl_get_uniform_location(prog_shape, "mat_proj", &loc_shape.mat_proj, log) && shape_ok;
            shape_ok = gl_get_uniform_location(prog_shape, "uni_color", &loc_shape.uni_color, log) && shape_ok;
            shape_ok = gl_get_uniform_location(prog_shape, "pt_size", &loc_shape.pt_size, log) && shape_ok;
            shape_ok = gl_get_uniform_location(prog_shape, "pt_type", &loc_shape.pt_type, log) && shape_ok;
            shape_ok = gl_get_attrib_location(prog_shape, "v_pos", &loc_shape.v_pos, log) && shape_ok;
        }
        // The mask program is compiled only when the shape program compiled, and the fill program
        // only when the mask one did, so one failure leaves every later id at 0.
        prog_mask = prog_shape ? gl_compile_shaders(gl::shaders::vertex_position_only, gl::shaders::fragment_evenodd_mask, log) : 0;
        bool mask_ok = prog_mask != 0;
        if (mask_ok)
        {
            mask_ok = gl_get_uniform_location(prog_mask, "mat_proj", &loc_mask.mat_proj, log) && mask_ok;
            mask_ok = gl_get_attrib_location(prog_mask, "v_pos", &loc_mask.v_pos, log) && mask_ok;
        }
        prog_fill = prog_mask ? gl_compile_shaders(gl::shaders::vertex_point_color, gl::shaders::fragment_evenodd_fill, log) : 0;
        bool fill_ok = prog_fill != 0;
        if (fill_ok)
        {
            fill_ok = gl_get_uniform_location(prog_fill, "mat_proj", &loc_fill.mat_proj, log) && fill_ok;
            fill_ok = gl_get_uniform_location(prog_fill, "uni_color", &loc_fill.uni_color, log) && fill_ok;
            fill_ok = gl_get_uniform_location(prog_fill, "pt_size", &loc_fill.pt_size, log) && fill_ok;
            fill_ok = gl_get_uniform_location(prog_fill, "tex", &loc_fill.tex, log) && fill_ok;
            fill_ok = gl_get_attrib_location(prog_fill, "v_pos", &loc_fill.v_pos, log) && fill_ok;
        }
        for (bool ok : {uniform_ok, checker_ok, shape_ok, mask_ok})
        {
            if (!ok) { break; }
            step++;
        }
        all_ok = all_ok && shape_ok && mask_ok && fill_ok;
        const bool compiled = prog_shape != 0 && prog_mask != 0 && prog_fill != 0;
        // Resources are created when all three programs compiled, even if a location lookup
        // failed. initialized then stays false and the error is logged below; release still frees
        // these resources.
        if (compiled)
        {
            glGenFramebuffers(1, &mask_fb);
            glGenTextures(1, &mask_tex);
            // A negative setting means no multisampling.
            msaa_samples = std::max(settings.msaa_samples, 0);
            if (msaa_samples > 0)
            {
                glGenFramebuffers(1, &mask_ms_fb);
                glGenTextures(1, &mask_ms_tex);
                GLint max_samples = 0;
                glGetIntegerv(GL_MAX_COLOR_TEXTURE_SAMPLES, &max_samples);
                // E.g. a request for 16 samples where the driver allows 8 uses 8 and logs a
                // warning.
                if (max_samples < msaa_samples)
                {
                    msaa_samples = max_samples;
                    log_if(log, Severity::WARN,
                           "renderer::" + name_of(id) + " MSAA samples clamped to max value (" + std::to_string(max_samples) + ")");
                }
            }
            create_vertex_arrays();
        }
        initialized = compiled && all_ok;
        // A program that did not compile was logged by the compiler helper already.
        if (compiled && !initialized)
        {
            log_if(log, Severity::ERR,
                   "renderer::" + name_of(id) + " failed to initialize. Last successful init step: " + std::to_string(step));
        }
    }

    /// Clears the fill's box of the mask, toggles the fill's triangles into it and composites
    /// the colour through it.
    void draw_evenodd_fill(const DrawList::DrawCall& call)
    {
        // A fill whose box covers no pixel inside the framebuffer is skipped.
        const GlRect r = gl_rect_of(call.screen_box, width, height);
        if (r.x1 <= r.x0 || r.y1 <= r.y0) { return; }
        const bool ms = msaa_samples > 0;
        // The mask is drawn into the multisampled framebuffer when there is one, otherwise
        // straight into the single-sample mask.
        glBindFramebuffer(GL_FRAMEBUFFER, ms ? mask_ms_fb : mask_fb);
        if (ms) { glEnable(GL_MULTISAMPLE); }
        // Only the fill's box is cleared to 0; elsewhere the mask keeps what earlier fills left.
        glEnable(GL_SCISSOR_TEST);
        glScissor(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
        glClearColor(0.f, 0.f, 0.f, 0.f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);

        // Every triangle inverts the mask under it: a pixel covered an odd number of times ends set.
        glBindVertexArray(vaos[3]);
        glUseProgram(prog_mask);
        // Blending is switched off for the invert pass and back on afterwards, with multisampling
        // turned off, so the fill and shape passes that follow start from that state.
        glDisable(GL_BLEND);
        glEnable(GL_COLOR_LOGIC_OP);
        glLogicOp(GL_INVERT);
        // index_range is [first, end) in indices, and the byte offset into the element buffer is
        // first x sizeof(unsigned). E.g. [6, 15) draws 9 indices, which is 3 triangles, starting
        // at byte 24.
        const auto first = call.index_range[0];
        const auto count = static_cast<GLsizei>(call.index_range[1] - call.index_range[0]);
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, reinterpret_cast<const void*>(first * sizeof(unsigned)));
        glDisable(GL_COLOR_LOGIC_OP);
        glEnable(GL_BLEND);
        glDisable(GL_MULTISAMPLE);

        if (ms)
        {
            // The resolve averages the samples: fractional coverage along the edges.
            glBindFramebuffer(GL_READ_FRAMEBUFFER, mask_ms_fb);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, mask_fb);
            glBlitFramebuffer(r.x0, r.y0, r.x1, r.y1, r.x0, r.y0, r.x1, r.y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }

        // Either way mask_tex now holds the final mask. The fill program samples it from unit 0
        // while drawing the fill's quad into render_fb.
        glBindFramebuffer(GL_FRAMEBUFFER, render_fb);
        glBindVertexArray(vaos[4]);
        glUseProgram(prog_fill);
        glUniform4fv(static_cast<GLint>(loc_fill.uni_color), 1, call.color.data());
        glUniform1f(static_cast<GLint>(loc_fill.pt_size), call.size);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, mask_tex);
        glUniform1i(static_cast<GLint>(loc_fill.tex), 0);
        // quad_first_vertex indexes evenodd_quads, which hold four vertices per fill, drawn as a
        // triangle strip.
        glDrawArrays(GL_TRIANGLE_STRIP, static_cast<GLint>(call.quad_first_vertex), 4);
    }

    void upload_if_changed()
    {
        // uploaded_once forces the first upload even when the draw list's version equals the
        // initial uploaded_version of 0.
        if (uploaded_once && uploaded_version == draw_list.version) { return; }
        const auto upload = [](GLenum target, unsigned buffer, const void* data, std::size_t bytes) {
            glBindBuffer(target, buffer);
            glBufferData(target, static_cast<GLsizeiptr>(bytes), data, GL_STATIC_DRAW);
        };
        // The element buffer is bound through a vertex array, so that no other array's binding changes.
        glBindVertexArray(vaos[2]);
        upload(GL_ARRAY_BUFFER, buffers[1], draw_list.vertices.data(), draw_list.vertices.size() * sizeof(std::array<float, 3>));
        upload(GL_ELEMENT_ARRAY_BUFFER, buffers[2], draw_list.indices.data(), draw_list.indices.size() * sizeof(unsigned));
        glBindVertexArray(0);
        // The even-odd quads go to their own array buffer, which is read through vertex array 4.
        upload(GL_ARRAY_BUFFER, buffers[3], draw_list.evenodd_quads.data(), draw_list.evenodd_quads.size() * sizeof(std::array<float, 3>));
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        // Each upload replaces the whole buffers with GL_STATIC_DRAW storage.
        uploaded_version = draw_list.version;
        uploaded_once = true;
        upload_count++;
    }
};

Draw2D::Draw2D(const Settings& settings, const stdutils::io::LogFn* log) : p_impl(std::make_unique<Impl>())
{
    Impl& d = *p_impl;
    d.id = draw_2d_next_id++;
    d.log = log;
    d.back_fb = settings.back_framebuffer_id;
    d.render_fb = settings.render_framebuffer_id;
    const gl::StateGuard guard;
    // Failures are logged and leave initialized false rather than ending construction.
    d.construct_owner(settings);
}

// Builds a sharing object. The Settings argument is not read: MSAA, log, program, location and
// framebuffer ids all come from the source, and only the vertex arrays and buffers are this
// object's own.
Draw2D::Draw2D(const Settings&, const Draw2D& source) : p_impl(std::make_unique<Impl>())
{
    Impl& d = *p_impl;
    const Impl& s = *source.p_impl;
    d.id = draw_2d_next_id++;
    d.owns_resources = false;
    // Points at the resource owner even when the source itself shares, so every sharing object
    // refers to one owner. That owner must outlive it, because owner_id and
    // update_framebuffer_size read it.
    d.owner = s.owner ? s.owner : &s;
    d.msaa_samples = s.msaa_samples;
    d.log = s.log;
    d.prog_uniform = s.prog_uniform;
    d.prog_checker = s.prog_checker;
    d.prog_shape = s.prog_shape;
    d.prog_mask = s.prog_mask;
    d.prog_fill = s.prog_fill;
    d.loc_uniform = s.loc_uniform;
    d.loc_checker = s.loc_checker;
    d.loc_shape = s.loc_shape;
    d.loc_mask = s.loc_mask;
    d.loc_fill = s.loc_fill;
    d.back_fb = s.back_fb;
    d.render_fb = s.render_fb;
    d.mask_fb = s.mask_fb;
    d.mask_tex = s.mask_tex;
    d.mask_ms_fb = s.mask_ms_fb;
    d.mask_ms_tex = s.mask_ms_tex;
    // An uninitialised source gives an uninitialised object without vertex arrays, so its render
    // and background draw do nothing.
    if (s.initialized)
    {
        const gl::StateGuard guard;
        d.create_vertex_arrays();
        d.initialized = true;
    }
    else { log_if(d.log, Severity::ERR, "renderer::" + name_of(d.id) + " (ctor from source " + name_of(s.id) + ") failed to initialize"); }
}

Draw2D::~Draw2D() = default;
// A move transfers the Impl pointer, so the owner pointers held by sharing objects stay valid when
// their owner is moved.
Draw2D::Draw2D(Draw2D&&) noexcept = default;
Draw2D& Draw2D::operator=(Draw2D&&) noexcept = default;

unsigned Draw2D::id() const noexcept { return p_impl->id; }
// A sharing object reports its owner's id; an owner reports its own.
unsigned Draw2D::owner_id() const noexcept { return p_impl->owner ? p_impl->owner->id : p_impl->id; }
bool Draw2D::initialized() const noexcept { return p_impl->initialized; }
int Draw2D::width() const noexcept { return p_impl->width; }
int Draw2D::height() const noexcept { return p_impl->height; }
int Draw2D::framebuffer_msaa_samples() const noexcept { return p_impl->msaa_samples; }
unsigned Draw2D::upload_count() const noexcept { return p_impl->upload_count; }
DrawList& Draw2D::draw_list() noexcept { return p_impl->draw_list; }
const DrawList& Draw2D::draw_list() const noexcept { return p_impl->draw_list; }

bool Draw2D::update_framebuffer_size(int width, int height)
{
    Impl& d = *p_impl;
    // A zero or negative size changes nothing and counts as success.
    if (width <= 0 || height <= 0) { return true; }
    // A sharing object only records the size, because the owner sizes the shared masks. The size
    // must match the owner's; it is stored even when the check below throws.
    if (d.owner)
    {
        d.width = width;
        d.height = height;
        if (d.owner->width != width || d.owner->height != height)
        {
            throw std::logic_error("Draw2D: Must call update_framebuffer_size on the resources owner first");
        }
        return true;
    }
    // An unchanged size keeps the mask textures and their content.
    if (d.width == width && d.height == height) { return true; }
    d.width = width;
    d.height = height;
    // Without a mask texture, construct_owner did not get all programs compiled; the size is still
    // recorded, but false is returned.
    if (d.mask_tex == 0) { return false; }
    const gl::StateGuard guard;
    bool complete = true;
    glBindTexture(GL_TEXTURE_2D, d.mask_tex);
    // GL_R8 stores the mask as one byte per pixel; nearest filtering keeps neighbouring mask
    // texels from mixing when the mask is sampled.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    const GLenum attachment = GL_COLOR_ATTACHMENT0;
    glBindFramebuffer(GL_FRAMEBUFFER, d.mask_fb);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, d.mask_tex, 0);
    glDrawBuffers(1, &attachment);
    // complete is combined over every framebuffer checked, so a single incomplete one makes the
    // result false.
    complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE && complete;
    if (d.msaa_samples > 0)
    {
        glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, d.mask_ms_tex);
        // The multisampled mask has the same size; GL_TRUE fixes the sample locations.
        glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, d.msaa_samples, GL_R8, width, height, GL_TRUE);
        glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, d.mask_ms_fb);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D_MULTISAMPLE, d.mask_ms_tex, 0);
        glDrawBuffers(1, &attachment);
        complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE && complete;
        glClearColor(0.f, 0.f, 0.f, 0.f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // Both masks start cleared to 0 after every resize.
    glBindFramebuffer(GL_FRAMEBUFFER, d.mask_fb);
    glClearColor(0.f, 0.f, 0.f, 0.f);
    glClear(GL_COLOR_BUFFER_BIT);
    return complete;
}

void Draw2D::clear_framebuffer(const std::array<float, 4>& color)
{
    const gl::StateGuard guard;
    // Clears render_fb, the framebuffer every render call draws into.
    glBindFramebuffer(GL_FRAMEBUFFER, p_impl->render_fb);
    glClearColor(color[0], color[1], color[2], color[3]);
    glClear(GL_COLOR_BUFFER_BIT);
}

void Draw2D::set_viewport_background_color(const std::array<float, 4>& color) noexcept { p_impl->bg_color = color; }
void Draw2D::set_viewport_background_color(float r, float g, float b, float a) noexcept { p_impl->bg_color = {r, g, b, a}; }
void Draw2D::set_viewport_background_alt_color(const std::array<float, 4>& color) noexcept { p_impl->bg_alt_color = color; }
void Draw2D::set_viewport_background_alt_color(float r, float g, float b, float a) noexcept { p_impl->bg_alt_color = {r, g, b, a}; }
void Draw2D::set_viewport_background_checker_side_log2(unsigned side_log2) noexcept { p_impl->bg_side_log2 = side_log2; }

void Draw2D::render(const Canvas<float>& full_canvas, CanvasHalf half)
{
    Impl& d = *p_impl;
    // Nothing is drawn before update_framebuffer_size has set a size, or after a failed
    // initialisation.
    if (d.width <= 0 || d.height <= 0 || !d.initialized) { return; }
    const gl::StateGuard guard;
    // The half keeps the full canvas's world mapping, so a layer drawn in one half lines up with
    // the whole view.
    const Canvas<float> canvas = full_canvas.part(half);
    // The projection covers the world box seen through the screen rectangle, not just view, so the
    // canvas's aspect correction carries over.
    d.proj = gl_orth_proj_mat(canvas.visible_world_box(), canvas.flip_y, 1.f, -1.f);
    gl::set_viewport(canvas, d.height);
    d.upload_if_changed();

    // The matrix goes to the three programs that draw the list; GL_TRUE tells OpenGL to read the
    // array as row-major.
    for (const auto& [prog, loc] : {std::pair{d.prog_shape, d.loc_shape.mat_proj}, std::pair{d.prog_mask, d.loc_mask.mat_proj},
                                    std::pair{d.prog_fill, d.loc_fill.mat_proj}})
    {
        glUseProgram(prog);
        glUniformMatrix4fv(static_cast<GLint>(loc), 1, GL_TRUE, d.proj.data());
    }

    // Even-odd fills whose box meets the screen rectangle (closed intervals).
    const float sx0 = canvas.screen_origin.x;
    const float sx1 = canvas.screen_origin.x + canvas.screen_size.x;
    const float sy0 = canvas.screen_origin.y;
    const float sy1 = canvas.screen_origin.y + canvas.screen_size.y;
    for (const auto& call : d.draw_list.draw_calls)
    {
        // Empty index ranges are skipped in both passes.
        if (call.cmd != DrawCmd::Triangles_EvenOdd || call.index_range[1] <= call.index_range[0]) { continue; }
        const auto& b = call.screen_box;
        // Both ends count. E.g. in a half whose screen rectangle spans x 0 to 299, a fill box from
        // x 300 to 350 is skipped, but one from 299 to 350 is drawn.
        if (!(b[0] <= sx1 && b[1] >= sx0 && b[2] <= sy1 && b[3] >= sy0)) { continue; }
        // Fills are drawn before the other primitives, which end up on top of them.
        d.draw_evenodd_fill(call);
    }

    // Points, lines and triangles.
    glBindFramebuffer(GL_FRAMEBUFFER, d.render_fb);
    glBindVertexArray(d.vaos[2]);
    glUseProgram(d.prog_shape);
    // GL_MULTISAMPLE is enabled only when multisampling was set up at construction.
    if (d.msaa_samples > 0) { glEnable(GL_MULTISAMPLE); }
    const GLint uni_color = static_cast<GLint>(d.loc_shape.uni_color);
    const GLint pt_size = static_cast<GLint>(d.loc_shape.pt_size);
    const GLint pt_type = static_cast<GLint>(d.loc_shape.pt_type);
    for (const auto& call : d.draw_list.draw_calls)
    {
        if (call.cmd == DrawCmd::Triangles_EvenOdd || call.index_range[1] <= call.index_range[0]) { continue; }
        const GLenum mode = primitive_of(call.cmd);
        const auto count = static_cast<GLsizei>(call.index_range[1] - call.index_range[0]);
        const void* offset = reinterpret_cast<const void*>(call.index_range[0] * sizeof(unsigned));
        // pt_type 1 gives round points and 0 square ones; it is set for every call, points or not.
        glUniform1i(pt_type, call.cmd == DrawCmd::RoundPoints ? 1 : 0);
        const bool points = call.cmd == DrawCmd::SquarePoints || call.cmd == DrawCmd::RoundPoints;
        if (points && call.outline_size > 0.f)
        {
            // The outline shows as a rim: the same points, larger, underneath.
            glUniform4fv(uni_color, 1, call.outline_color.data());
            // E.g. size 6 with outline 2 first draws 10-wide points in the outline colour, then
            // 6-wide ones over them, which leaves a rim 2 wide on each side.
            glUniform1f(pt_size, 2.f * call.outline_size + call.size);
            glDrawElements(mode, count, GL_UNSIGNED_INT, offset);
        }
        glUniform4fv(uni_color, 1, call.color.data());
        glUniform1f(pt_size, call.size);
        glDrawElements(mode, count, GL_UNSIGNED_INT, offset);
    }
}

void Draw2D::render_viewport_background(const Canvas<float>& canvas, BackgroundOptions option)
{
    Impl& d = *p_impl;
    if (d.width <= 0 || d.height <= 0 || !d.initialized) { return; }
    const gl::StateGuard guard;
    // The background uses vertex arrays 0 and 1 and the corner buffer, all owned by this object.
    const gl::BackgroundPipeline pipeline{d.prog_uniform, d.prog_checker, d.loc_uniform, d.loc_checker, d.vaos[0], d.vaos[1], d.buffers[0]};
    gl::draw_viewport_background(pipeline, {d.bg_color, d.bg_alt_color, d.bg_side_log2}, canvas, d.height, d.render_fb, option);
}

bitmap::Image<bitmap::BWPixel> Draw2D::dump_framebuffer_evenodd_fill() const
{
    const Impl& d = *p_impl;
    // Returns an empty image before a size is set or without a mask framebuffer. glReadPixels
    // writes the bottom framebuffer row first.
    if (d.width <= 0 || d.height <= 0 || d.mask_fb == 0) { return {}; }
    bitmap::Image<bitmap::BWPixel> image(static_cast<std::uint32_t>(d.width), static_cast<std::uint32_t>(d.height));
    const gl::StateGuard guard;
    glBindFramebuffer(GL_FRAMEBUFFER, d.mask_fb);
    // Alignment 1 is used because one-byte pixels give rows whose length need not be a multiple of
    // 4, e.g. a width of 101.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, d.width, d.height, GL_RED, GL_UNSIGNED_BYTE, image.data());
    return image;
}

bitmap::Image<bitmap::ColorPixel> Draw2D::dump_framebuffer_render() const
{
    const Impl& d = *p_impl;
    if (d.width <= 0 || d.height <= 0) { return {}; }
    bitmap::Image<bitmap::ColorPixel> image(static_cast<std::uint32_t>(d.width), static_cast<std::uint32_t>(d.height));
    const gl::StateGuard guard;
    glBindFramebuffer(GL_FRAMEBUFFER, d.render_fb);
    // Four bytes per RGBA pixel keep every row a multiple of 4, so alignment 4 adds no padding.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, d.width, d.height, GL_RGBA, GL_UNSIGNED_BYTE, image.data());
    return image;
}

// Writes the object's name, e.g. "Draw2D{3}".
std::ostream& Draw2D::stream_out(std::ostream& out) const { return out << name_of(p_impl->id); }
std::ostream& operator<<(std::ostream& out, const Draw2D& draw) { return draw.stream_out(out); }

}  // namespace renderer
