/*
 * Draws uploaded colour images and float components as textured quads into the render framebuffer,
 * and draws viewport backgrounds. An owner compiles two background programs and four image
 * programs. An object built from a source copies their names and locations, makes its own vertex
 * arrays and buffers, and leaves the programs to the owner. Images sit in numbered slots whose
 * slot 0 is never used, so id 0 signals failure. create_new_image claims a free slot, an upload
 * fills its texture and quad, and render draws one slot with a program chosen from its kind and
 * the filter.
 */
#include "renderer/draw_images.h"

#include "renderer/gl_background.h"
#include "renderer/gl_math.h"
#include "renderer/gl_programs.h"
#include "renderer/gl_state.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace renderer {

using stdutils::io::log_if;
namespace Severity = stdutils::io::Severity;

namespace {

std::atomic<unsigned> draw_images_next_id{0};
std::string name_of(unsigned id) { return "DrawImages{" + std::to_string(id) + "}"; }

// All-zero RGBA, so samples outside the texture are transparent.
constexpr float transparent_border[4] = {0.f, 0.f, 0.f, 0.f};

/// Nearest filtering, clamped to a transparent border.
void set_texture_parameters()
{
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, transparent_border);
}

void define_color_texture(unsigned texture, const bitmap::Image<bitmap::ColorPixel>& image)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(image.width()), static_cast<GLsizei>(image.height()), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, image.data());
    set_texture_parameters();
    glBindTexture(GL_TEXTURE_2D, 0);
}

/// A stride x height float texture read from the component's first pixel, padding columns
/// included. A cropped component may hold fewer floats after its first pixel than
/// stride x height: then the rows are copied into a full buffer first, so nothing is read past
/// the end of the component's buffer.
void define_component_texture(unsigned texture, const bitmap::Component& component)
{
    const std::size_t stride = component.stride();
    const std::size_t height = component.height();
    const std::size_t needed = stride * height;
    const float* first = component.buffer() + component.offset();
    std::vector<float> copy;
    // For example, offset 3, stride 8 and height 4 need 32 floats. With a buffer of 30, only the
    // 27 floats after the first pixel are copied and the last 5 stay zero.
    if (component.offset() + needed > component.buffer_length())
    {
        copy.assign(needed, 0.f);
        const std::size_t available = component.buffer_length() - component.offset();
        std::memcpy(copy.data(), first, std::min(available, needed) * sizeof(float));
        first = copy.data();
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // The texture is stride texels wide, so the padding columns are uploaded too; render hides
    // them through u_max.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R32F, static_cast<GLsizei>(stride), static_cast<GLsizei>(height), 0, GL_RED, GL_FLOAT, first);
    set_texture_parameters();
    glBindTexture(GL_TEXTURE_2D, 0);
}

}  // namespace

struct DrawImages::Impl
{
    struct Image
    {
        unsigned texture = 0;  ///< 0: the slot is free
        unsigned kind = 0;     ///< 0 nothing uploaded, 1 colour image, 2 component
        // Four corners of 5 floats each (x, y, z, u, v), set by quad.
        std::array<float, 20> vertices{};
    };
    /// Locations of the four image programs; the filter uniforms only where used.
    struct ImageLocations
    {
        unsigned mat_proj = 0, tex = 0, v_pos = 0, in_tex_pos = 0;
        unsigned color_0 = 0, color_1 = 0, threshold = 0, threshold_gt = 0;
        unsigned gap_0 = 0, width = 0, ramp = 0, time_frac = 0;
    };
    enum ProgramIndex
    {
        Texture = 0,
        Component = 1,
        Thresh = 2,
        Stripes = 3,
    };

    unsigned id = 0;
    bool initialized = false;
    // The root owner. It is null for an owner; a sharing object points at its source's owner, or
    // at the source when that is an owner, so owner_id is the same along a chain of copies.
    const Impl* owner = nullptr;
    // False for objects built from a source; their destructor leaves the shared programs alone.
    bool owns_resources = true;
    unsigned prog_uniform = 0, prog_checker = 0;
    gl::LocationsBackground loc_uniform, loc_checker;
    std::array<unsigned, 4> progs{};
    std::array<ImageLocations, 4> locs{};
    unsigned back_fb = 0, render_fb = 0;
    // vaos 0 and 1 draw the uniform and checkerboard backgrounds from buffers[0]; vaos 2 to 5 draw
    // the image programs in ProgramIndex order from buffers[1].
    std::array<unsigned, 6> vaos{};
    std::array<unsigned, 2> buffers{};  ///< viewport corners, image quad
    int width = 0, height = 0;
    Mat4 proj = identity_mat4;
    std::array<float, 4> bg_color{0.f, 0.f, 0.f, 1.f};
    std::array<float, 4> bg_alt_color{1.f, 0.f, 0.f, 1.f};
    unsigned bg_side_log2 = 4;
    const stdutils::io::LogFn* log = nullptr;
    // Slot 0 is a placeholder that is never given a texture, so valid image ids start at 1 and 0
    // can report failure.
    std::vector<Image> images{Image{}};

    ~Impl()
    {
        // Textures, vertex arrays and buffers belong to this object whether it owns the programs
        // or not, so they are deleted in every case. A zero first name means they were never
        // generated.
        delete_all_textures();
        if (vaos[0] != 0) { glDeleteVertexArrays(static_cast<GLsizei>(vaos.size()), vaos.data()); }
        if (buffers[0] != 0) { glDeleteBuffers(static_cast<GLsizei>(buffers.size()), buffers.data()); }
        if (!owns_resources) { return; }
        for (unsigned prog : {prog_uniform, prog_checker, progs[0], progs[1], progs[2], progs[3]})
        {
            if (prog != 0) { glDeleteProgram(prog); }
        }
    }

    void delete_all_textures()
    {
        for (auto& image : images)
        {
            if (image.texture != 0) { glDeleteTextures(1, &image.texture); }
        }
        // Resets to the single placeholder slot, so every id handed out before is no longer valid.
        images.assign(1, Image{});
    }

    void create_vertex_arrays()
    {
        glGenBuffers(static_cast<GLsizei>(buffers.size()), buffers.data());
        glGenVertexArrays(static_cast<GLsizei>(vaos.size()), vaos.data());
        // The two background vertex arrays read 3 floats per corner, each at its own program's
        // v_pos location.
        for (int k = 0; k < 2; k++)
        {
            glBindVertexArray(vaos[k]);
            glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
            const unsigned v_pos = k == 0 ? loc_uniform.v_pos : loc_checker.v_pos;
            glEnableVertexAttribArray(v_pos);
            glVertexAttribPointer(v_pos, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
        }
        for (int k = 0; k < 4; k++)
        {
            glBindVertexArray(vaos[2 + k]);
            glBindBuffer(GL_ARRAY_BUFFER, buffers[1]);
            glEnableVertexAttribArray(locs[k].v_pos);
            // Image corners are 5 floats: the position at offset 0 and the texture coordinates at
            // offset 3.
            glVertexAttribPointer(locs[k].v_pos, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
            glEnableVertexAttribArray(locs[k].in_tex_pos);
            glVertexAttribPointer(locs[k].in_tex_pos, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float),
                                  reinterpret_cast<const void*>(3 * sizeof(float)));
        }
        // Unbinding keeps later vertex attribute calls from changing these arrays.
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }

    void construct_owner()
    {
        const bool uniform_ok = gl::setup_uniform_background_program(prog_uniform, loc_uniform, nullptr);
        const bool checker_ok = gl::setup_checkerboard_background_program(prog_checker, loc_checker, nullptr);
        const char* const fragments[4] = {gl::shaders::fragment_texture, gl::shaders::fragment_component, gl::shaders::fragment_threshold,
                                          gl::shaders::fragment_threshold_stripes};
        std::array<bool, 4> ok{};
        for (int k = 0; k < 4; k++)
        {
            progs[k] = gl_compile_shaders(gl::shaders::vertex_texture, fragments[k], log);
            if (progs[k] == 0) { return; }  // logged by the compiler helper; stays uninitialized
            auto& l = locs[k];
            const unsigned p = progs[k];
            // Each lookup runs even after an earlier one failed, so every missing name is logged;
            // ok[k] is true only if all of them succeeded.
            ok[k] = gl_get_uniform_location(p, "mat_proj", &l.mat_proj, log);
            ok[k] = gl_get_uniform_location(p, "tex", &l.tex, log) && ok[k];
            ok[k] = gl_get_attrib_location(p, "v_pos", &l.v_pos, log) && ok[k];
            ok[k] = gl_get_attrib_location(p, "in_tex_pos", &l.in_tex_pos, log) && ok[k];
            // The threshold and stripes programs also take colours and a threshold; only stripes
            // takes the gap, width, ramp and time uniforms.
            if (k >= Thresh)
            {
                ok[k] = gl_get_uniform_location(p, "color_0", &l.color_0, log) && ok[k];
                ok[k] = gl_get_uniform_location(p, "color_1", &l.color_1, log) && ok[k];
                ok[k] = gl_get_uniform_location(p, "threshold", &l.threshold, log) && ok[k];
                ok[k] = gl_get_uniform_location(p, "threshold_gt", &l.threshold_gt, log) && ok[k];
            }
            if (k == Stripes)
            {
                ok[k] = gl_get_uniform_location(p, "gap_0", &l.gap_0, log) && ok[k];
                ok[k] = gl_get_uniform_location(p, "width", &l.width, log) && ok[k];
                ok[k] = gl_get_uniform_location(p, "ramp", &l.ramp, log) && ok[k];
                ok[k] = gl_get_uniform_location(p, "time_frac", &l.time_frac, log) && ok[k];
            }
        }
        // The vertex arrays need the attribute locations found above.
        create_vertex_arrays();
        // Steps: uniform background (1), checkerboard (2), texture (3), component (4), threshold (5).
        int step = 0;
        // Counts the leading successes. For example, if the uniform and checkerboard programs
        // succeed and the texture program fails, step is 2.
        for (bool s : {uniform_ok, checker_ok, ok[0], ok[1], ok[2]})
        {
            if (!s) { break; }
            step++;
        }
        initialized = uniform_ok && checker_ok && ok[0] && ok[1] && ok[2] && ok[3];
        if (!initialized)
        {
            log_if(log, Severity::ERR,
                   "renderer::" + name_of(id) + " failed to initialize." + " Last successful init step: " + std::to_string(step));
        }
    }

    Image& slot_for_upload(unsigned image_id)
    {
        // Rejects id 0, ids past the end and freed slots, so uploads only go to slots made by
        // create_new_image.
        if (image_id >= images.size() || images[image_id].texture == 0) { throw std::invalid_argument("Invalid image id"); }
        return images[image_id];
    }

    /// The quad of a w x h image at origin (ox, oy) and scale s: the lower corner
    /// g = s (origin - 0.5) puts pixel (i, j) at the centre s (origin + (i, j)); u runs to u_max.
    static std::array<float, 20> quad(std::uint32_t w, std::uint32_t h, const std::array<int, 2>& origin, float s, float u_max)
    {
        const float W = static_cast<float>(w) * s;
        const float H = static_cast<float>(h) * s;
        const float gx = s * (static_cast<float>(origin[0]) - 0.5f);
        const float gy = s * (static_cast<float>(origin[1]) - 0.5f);
        // Corners run lower-left, lower-right, upper-left, upper-right for a four-vertex strip,
        // with v going from 0 at y = gy to 1 at the top. For example, w 4, h 2, origin (10, 20)
        // and s 2 give gx 19, gy 39 and a far corner of (27, 43), with pixel (0, 0) centred at
        // (20, 40).
        return {gx, gy, 0.f, 0.f, 0.f, gx + W, gy, 0.f, u_max, 0.f, gx, gy + H, 0.f, 0.f, 1.f, gx + W, gy + H, 0.f, u_max, 1.f};
    }
};

DrawImages::DrawImages(const Settings& settings, const stdutils::io::LogFn* log) : p_impl(std::make_unique<Impl>())
{
    Impl& d = *p_impl;
    d.id = draw_images_next_id++;
    d.log = log;
    d.back_fb = settings.back_framebuffer_id;
    d.render_fb = settings.render_framebuffer_id;
    const gl::StateGuard guard;
    d.construct_owner();
}

// The settings are ignored: framebuffers, programs and locations all come from the source.
DrawImages::DrawImages(const Settings&, const DrawImages& source) : p_impl(std::make_unique<Impl>())
{
    Impl& d = *p_impl;
    const Impl& s = *source.p_impl;
    d.id = draw_images_next_id++;
    d.owns_resources = false;
    d.owner = s.owner ? s.owner : &s;
    d.log = s.log;
    d.prog_uniform = s.prog_uniform;
    d.prog_checker = s.prog_checker;
    d.loc_uniform = s.loc_uniform;
    d.loc_checker = s.loc_checker;
    d.progs = s.progs;
    d.locs = s.locs;
    d.back_fb = s.back_fb;
    d.render_fb = s.render_fb;
    // Vertex arrays are per object, so a sharing object creates its own with the source's
    // attribute locations. It is initialized only if the source is.
    if (s.initialized)
    {
        const gl::StateGuard guard;
        d.create_vertex_arrays();
        d.initialized = true;
    }
    else { log_if(d.log, Severity::ERR, "renderer::" + name_of(d.id) + " (ctor from source " + name_of(s.id) + ") failed to initialize"); }
}

DrawImages::~DrawImages() = default;
DrawImages::DrawImages(DrawImages&&) noexcept = default;
DrawImages& DrawImages::operator=(DrawImages&&) noexcept = default;

unsigned DrawImages::id() const noexcept { return p_impl->id; }
unsigned DrawImages::owner_id() const noexcept { return p_impl->owner ? p_impl->owner->id : p_impl->id; }
bool DrawImages::initialized() const noexcept { return p_impl->initialized; }
int DrawImages::width() const noexcept { return p_impl->width; }
int DrawImages::height() const noexcept { return p_impl->height; }

bool DrawImages::update_framebuffer_size(int width, int height)
{
    // Only the size is stored: non-positive sizes are ignored and the result is always true.
    // render and render_viewport_background draw nothing while width or height is 0.
    if (width > 0 && height > 0)
    {
        p_impl->width = width;
        p_impl->height = height;
    }
    return true;
}

void DrawImages::clear_framebuffer(const std::array<float, 4>& color)
{
    const gl::StateGuard guard;
    glBindFramebuffer(GL_FRAMEBUFFER, p_impl->render_fb);
    glClearColor(color[0], color[1], color[2], color[3]);
    glClear(GL_COLOR_BUFFER_BIT);
}

void DrawImages::set_viewport_background_color(const std::array<float, 4>& color) noexcept { p_impl->bg_color = color; }
void DrawImages::set_viewport_background_color(float r, float g, float b, float a) noexcept { p_impl->bg_color = {r, g, b, a}; }
void DrawImages::set_viewport_background_alt_color(const std::array<float, 4>& color) noexcept { p_impl->bg_alt_color = color; }
void DrawImages::set_viewport_background_alt_color(float r, float g, float b, float a) noexcept { p_impl->bg_alt_color = {r, g, b, a}; }
void DrawImages::set_viewport_background_checker_side_log2(unsigned side_log2) noexcept { p_impl->bg_side_log2 = side_log2; }

void DrawImages::clear_all() { p_impl->delete_all_textures(); }

unsigned DrawImages::create_new_image()
{
    auto& images = p_impl->images;
    std::size_t slot = 1;
    // Reuses the first freed slot from 1 up, or else appends one. For example, with slots 1 and 3
    // in use and slot 2 freed, the new image gets id 2.
    while (slot < images.size() && images[slot].texture != 0) { slot++; }
    if (slot == images.size()) { images.emplace_back(); }
    images[slot] = Impl::Image{};
    glGenTextures(1, &images[slot].texture);
    // If no texture name could be generated, the slot stays free and 0 is returned, which the
    // upload overloads pass back unchanged.
    return images[slot].texture != 0 ? static_cast<unsigned>(slot) : 0u;
}

unsigned DrawImages::upload(const bitmap::Image<bitmap::ColorPixel>& image, const std::array<int, 2>& origin, float scale)
{
    // Creates and uploads in one call; a 0 id from create_new_image makes the result 0 without
    // touching any texture.
    return upload(create_new_image(), image, origin, scale);
}

unsigned DrawImages::upload(const bitmap::Component& component, const std::array<int, 2>& origin, float scale)
{
    return upload(create_new_image(), component, origin, scale);
}

unsigned DrawImages::upload(unsigned image_id, const bitmap::Image<bitmap::ColorPixel>& image, const std::array<int, 2>& origin,
                            float scale)
{
    // Id 0 is accepted and returns 0, so a failed create_new_image falls through; a freed or
    // unknown id throws from slot_for_upload.
    if (image_id == 0) { return 0; }
    auto& slot = p_impl->slot_for_upload(image_id);
    // A zero width or a zero scale throws before the slot is changed.
    if (static_cast<float>(image.width()) * scale == 0.f) { throw std::runtime_error("Image with width == 0"); }
    slot.vertices = Impl::quad(image.width(), image.height(), origin, scale, 1.f);
    slot.kind = 1;
    const gl::StateGuard guard;
    define_color_texture(slot.texture, image);
    return image_id;
}

unsigned DrawImages::upload(unsigned image_id, const bitmap::Component& component, const std::array<int, 2>& origin, float scale)
{
    if (image_id == 0) { return 0; }
    auto& slot = p_impl->slot_for_upload(image_id);
    if (static_cast<float>(component.stride()) * scale == 0.f || static_cast<float>(component.width()) * scale == 0.f)
    {
        throw std::runtime_error("Image with width == 0");
    }
    // The texture holds the padding columns; u stops at width / stride so they never show.
    const float u_max = static_cast<float>(component.width()) / static_cast<float>(component.stride());
    slot.vertices = Impl::quad(component.width(), component.height(), origin, scale, u_max);
    slot.kind = 2;
    const gl::StateGuard guard;
    define_component_texture(slot.texture, component);
    return image_id;
}

void DrawImages::delete_image(unsigned image_id)
{
    auto& images = p_impl->images;
    // Unlike upload, id 0 throws here. An already freed slot is accepted and left free, and the
    // slot can be reused by create_new_image.
    if (image_id == 0 || image_id >= images.size()) { throw std::out_of_range("Out of range image id"); }
    if (images[image_id].texture != 0) { glDeleteTextures(1, &images[image_id].texture); }
    images[image_id].texture = 0;
    images[image_id].kind = 0;
}

bool DrawImages::is_valid_id(unsigned image_id) const noexcept
{
    return image_id != 0 && image_id < p_impl->images.size() && p_impl->images[image_id].texture != 0;
}

std::array<float, 20> DrawImages::image_vertices(unsigned image_id) const
{
    if (image_id >= p_impl->images.size()) { throw std::out_of_range("image id out of range"); }
    // Slot 0 returns all zeros. A freed slot still returns the corners of its last upload.
    return p_impl->images[image_id].vertices;
}

void DrawImages::render(unsigned image_id, const Canvas<float>& full_canvas, CanvasHalf half, Filter filter, const FilterParams* params)
{
    Impl& d = *p_impl;
    if (image_id >= d.images.size()) { throw std::out_of_range("image id out of range"); }
    const auto& slot = d.images[image_id];
    // Out-of-range ids throw. A missing size, a free slot, an uninitialized renderer or a slot
    // with nothing uploaded just draws nothing.
    if (d.width <= 0 || d.height <= 0 || slot.texture == 0 || !d.initialized || slot.kind == 0) { return; }
    const Canvas<float> canvas = full_canvas.part(half);
    // The projection maps the visible world box of the chosen part onto clip space, flipping y
    // when the canvas asks for it.
    d.proj = gl_orth_proj_mat(canvas.visible_world_box(), canvas.flip_y, 1.f, -1.f);
    const gl::StateGuard guard;
    gl::set_viewport(canvas, d.height);
    glBindBuffer(GL_ARRAY_BUFFER, d.buffers[1]);
    // buffers[1] is shared by all images, so the slot's quad is uploaded again on every render.
    glBufferData(GL_ARRAY_BUFFER, sizeof(slot.vertices), slot.vertices.data(), GL_STATIC_DRAW);

    // Colour images ignore the filter and use the texture program. For components, filter values 0
    // and 1 use the texture program, 2 the component program, 3 the threshold program, and 4 and 5
    // the stripes program; any other value draws nothing.
    const int effective = slot.kind == 2 ? static_cast<int>(filter) : 0;
    int prog_index = 0;
    switch (effective)
    {
        case 0:
        case 1: prog_index = Impl::Texture; break;
        case 2: prog_index = Impl::Component; break;
        case 3: prog_index = Impl::Thresh; break;
        case 4:
        case 5: prog_index = Impl::Stripes; break;
        default: return;  // no program: nothing to draw
    }
    // The threshold and stripes programs need params; without them nothing is drawn.
    if (effective >= 3 && params == nullptr) { return; }
    const auto& loc = d.locs[prog_index];
    glBindVertexArray(d.vaos[2 + prog_index]);
    glUseProgram(d.progs[prog_index]);
    glBindFramebuffer(GL_FRAMEBUFFER, d.render_fb);
    // GL_TRUE transposes on upload, so proj is stored row by row.
    glUniformMatrix4fv(static_cast<GLint>(loc.mat_proj), 1, GL_TRUE, d.proj.data());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, slot.texture);
    glUniform1i(static_cast<GLint>(loc.tex), 0);
    if (effective >= 3)
    {
        glUniform4fv(static_cast<GLint>(loc.color_0), 1, params->color_0.data());
        glUniform4fv(static_cast<GLint>(loc.color_1), 1, params->color_1.data());
        glUniform1f(static_cast<GLint>(loc.threshold), params->threshold);
        glUniform1i(static_cast<GLint>(loc.threshold_gt), params->threshold_gt ? 1 : 0);
    }
    if (effective >= 4)
    {
        glUniform1f(static_cast<GLint>(loc.gap_0), params->gap_0);
        // The width uniform is one full period, gap_0 plus gap_1; for example, gaps of 2 and 3
        // give 5.
        glUniform1f(static_cast<GLint>(loc.width), params->gap_0 + params->gap_1);
        glUniform1f(static_cast<GLint>(loc.ramp), params->ramp);
        // Only filter 5 passes its time_frac; filter 4 always sends 0.
        glUniform1f(static_cast<GLint>(loc.time_frac), effective == 5 ? params->time_frac : 0.f);
    }
    // The four corners, drawn as a strip, make the two triangles of the quad.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void DrawImages::render_viewport_background(const Canvas<float>& canvas, BackgroundOptions option)
{
    Impl& d = *p_impl;
    if (d.width <= 0 || d.height <= 0 || !d.initialized) { return; }
    const gl::StateGuard guard;
    // The background uses vertex arrays 0 and 1 and the corner buffer, kept apart from the image
    // quad buffer.
    const gl::BackgroundPipeline pipeline{d.prog_uniform, d.prog_checker, d.loc_uniform, d.loc_checker, d.vaos[0], d.vaos[1], d.buffers[0]};
    gl::draw_viewport_background(pipeline, {d.bg_color, d.bg_alt_color, d.bg_side_log2}, canvas, d.height, d.render_fb, option);
}

std::ostream& DrawImages::stream_out(std::ostream& out) const { return out << name_of(p_impl->id); }
std::ostream& operator<<(std::ostream& out, const DrawImages& images) { return images.stream_out(out); }

// Standalone helpers that create a texture outside any DrawImages slot and return its name, or 0
// when no name could be generated; delete_texture deletes such a name.
unsigned upload_texture(const bitmap::Image<bitmap::ColorPixel>& image)
{
    unsigned texture = 0;
    glGenTextures(1, &texture);
    const gl::StateGuard guard;
    if (texture != 0) { define_color_texture(texture, image); }
    return texture;
}

unsigned upload_texture(const bitmap::Component& component)
{
    unsigned texture = 0;
    glGenTextures(1, &texture);
    const gl::StateGuard guard;
    if (texture != 0) { define_component_texture(texture, component); }
    return texture;
}

void delete_texture(unsigned long id)
{
    // The id is narrowed to a GL name, and 0 is skipped.
    const auto texture = static_cast<GLuint>(id);
    if (texture != 0) { glDeleteTextures(1, &texture); }
}

}  // namespace renderer
