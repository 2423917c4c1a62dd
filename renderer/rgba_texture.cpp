/*
 * Manages up to three framebuffer and texture pairs: an output texture at the base size, a render
 * texture at the base size times the SSAA factor, and, with MSAA, a multisampled texture of the
 * render size that drawing goes into. The constructor generates the ids and clamps the sample
 * count; update_framebuffer_size then allocates storage and attaches each texture, and
 * set_ssaa_factor runs it again. resolve() blits the multisampled buffer to the render buffer,
 * then the render buffer to the output with linear filtering. dump() reads the output back, and
 * composite() draws it over another framebuffer with a program and quad built on first use. Impl
 * owns every GL object and deletes them when it is destroyed.
 */
#include "renderer/rgba_texture.h"

#include "renderer/gl_programs.h"
#include "renderer/gl_state.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <atomic>
#include <string>

namespace renderer {

using stdutils::io::log_if;
namespace Severity = stdutils::io::Severity;

namespace {
// A shared counter that gives each texture, default-constructed ones included, a distinct id for
// log messages; being atomic, increments from several threads don't collide.
std::atomic<unsigned> rgba_texture_next_id{0};
std::string name_of(unsigned id) { return "RGBATexture{" + std::to_string(id) + "}"; }

/// Attaches a texture as colour attachment 0 (and the draw buffer) and checks completeness.
bool attach(unsigned fb, GLenum target, unsigned texture)
{
    // glDrawBuffers takes an array, so the attachment needs an address.
    const GLenum attachment = GL_COLOR_ATTACHMENT0;
    glBindFramebuffer(GL_FRAMEBUFFER, fb);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, texture, 0);
    glDrawBuffers(1, &attachment);
    // The framebuffer stays bound afterwards; the callers run under a gl::StateGuard.
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void define_rgba_texture(unsigned texture, int width, int height)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    // Allocates storage only (null data) at the given size; the contents are undefined until
    // cleared or drawn.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // composite() replaces these filters on every call, and the blit in resolve() filters by its
    // own argument.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
}
}  // namespace

struct RGBATexture::Impl
{
    unsigned id = 0;
    bool initialized = false;
    unsigned back_fb = 0;
    // A zero id means not generated; ms_fb and ms_tex stay zero without MSAA.
    unsigned output_fb = 0, render_fb = 0, ms_fb = 0;
    unsigned output_tex = 0, render_tex = 0, ms_tex = 0;
    // The base size is the output size; the render size is the base size times ssaa.
    int base_width = 0, base_height = 0;
    int render_width = 0, render_height = 0;
    unsigned msaa = 0;
    unsigned ssaa = 1;
    const stdutils::io::LogFn* log = nullptr;
    // The compositing program and its full-target quad, made on first use.
    unsigned composite_program = 0;
    unsigned composite_vao = 0, composite_vbo = 0;
    unsigned composite_tex_location = 0;
    // Set after a failed setup_composite(), so later calls fail at once instead of compiling
    // again.
    bool composite_failed = false;

    bool setup_composite();

    ~Impl()
    {
        if (composite_vbo != 0) { glDeleteBuffers(1, &composite_vbo); }
        if (composite_vao != 0) { glDeleteVertexArrays(1, &composite_vao); }
        if (composite_program != 0) { glDeleteProgram(composite_program); }
        const unsigned fbs[3] = {output_fb, render_fb, ms_fb};
        const unsigned texs[3] = {output_tex, render_tex, ms_tex};
        // All three are deleted whenever the output one exists; OpenGL ignores zero ids in the
        // array, such as the multisampled pair without MSAA.
        if (output_fb != 0) { glDeleteFramebuffers(3, fbs); }
        if (output_tex != 0) { glDeleteTextures(3, texs); }
    }
};

// No ids are generated, so initialized() is false and update_framebuffer_size() fails because
// output_fb is 0.
RGBATexture::RGBATexture() : p_impl(std::make_unique<Impl>()) { p_impl->id = rgba_texture_next_id++; }

RGBATexture::RGBATexture(const Settings& settings, const stdutils::io::LogFn* log) : p_impl(std::make_unique<Impl>())
{
    Impl& d = *p_impl;
    d.id = rgba_texture_next_id++;
    d.initialized = true;
    d.log = log;
    d.back_fb = settings.back_framebuffer_id;
    // One sample is treated as no MSAA: a setting of 1 becomes 0, while 4 stays 4.
    d.msaa = settings.msaa_samples == 1 ? 0 : settings.msaa_samples;
    // A factor of 0 becomes 1.
    d.ssaa = settings.ssaa_factor == 0 ? 1 : settings.ssaa_factor;
    glGenFramebuffers(1, &d.output_fb);
    glGenTextures(1, &d.output_tex);
    glGenFramebuffers(1, &d.render_fb);
    glGenTextures(1, &d.render_tex);
    if (d.msaa > 0)
    {
        glGenFramebuffers(1, &d.ms_fb);
        glGenTextures(1, &d.ms_tex);
        GLint max_samples = 0;
        glGetIntegerv(GL_MAX_COLOR_TEXTURE_SAMPLES, &max_samples);
        // Example: 8 requested with a limit of 4 keeps 4 and logs a warning; a limit of 0 or less
        // turns MSAA off, though its ids stay generated.
        if (max_samples < static_cast<GLint>(d.msaa))
        {
            d.msaa = static_cast<unsigned>(std::max(max_samples, 0));
            log_if(log, Severity::WARN,
                   "renderer::" + name_of(d.id) + " MSAA samples clamped to max value (" + std::to_string(max_samples) + ")");
        }
    }
    // The outcome of the first allocation decides initialized().
    d.initialized = update_framebuffer_size(settings.width, settings.height);
}

RGBATexture::~RGBATexture() = default;
RGBATexture::RGBATexture(RGBATexture&&) noexcept = default;
RGBATexture& RGBATexture::operator=(RGBATexture&&) noexcept = default;

unsigned RGBATexture::id() const noexcept { return p_impl->id; }
bool RGBATexture::initialized() const noexcept { return p_impl->initialized; }
// With MSAA, drawing targets the multisampled framebuffer, which resolve() blits from.
unsigned RGBATexture::get_framebuffer_id() const noexcept { return p_impl->msaa > 0 ? p_impl->ms_fb : p_impl->render_fb; }
int RGBATexture::width() const noexcept { return p_impl->render_width; }
int RGBATexture::height() const noexcept { return p_impl->render_height; }
unsigned RGBATexture::msaa_samples() const noexcept { return p_impl->msaa; }

bool RGBATexture::set_ssaa_factor(unsigned factor)
{
    Impl& d = *p_impl;
    // 0 becomes 1, as in the constructor.
    factor = std::max(factor, 1u);
    if (factor == d.ssaa) { return true; }
    d.ssaa = factor;
    // Without a base size yet, only the factor is stored; the next update_framebuffer_size uses
    // it.
    if (d.base_width <= 0 || d.base_height <= 0) { return true; }
    const int width = d.base_width, height = d.base_height;
    // Zeroing the base width defeats the early return in update_framebuffer_size, so storage is
    // reallocated at the new render size; for example, base 100x50 with factor 2 reallocates the
    // render textures at 200x100.
    d.base_width = 0;  // the sizes are the same: reallocate all the same
    return update_framebuffer_size(width, height);
}

unsigned RGBATexture::ssaa_factor() const noexcept { return p_impl->ssaa; }

bool RGBATexture::update_framebuffer_size(int width, int height)
{
    Impl& d = *p_impl;
    // Same positive size with ids already generated: nothing to reallocate.
    if (d.output_fb != 0 && width == d.base_width && height == d.base_height && width > 0 && height > 0) { return true; }
    d.base_width = width;
    d.base_height = height;
    // Example: base 300x200 with ssaa 3 gives a 900x600 render size. The sizes are stored even
    // when allocation then fails, so width() reports the requested render size.
    d.render_width = width * static_cast<int>(d.ssaa);
    d.render_height = height * static_cast<int>(d.ssaa);
    // step counts the stages already attached: 1 after the output framebuffer, 2 after the render
    // one as well; the log reports it on failure.
    int step = 0;
    // A size that is not positive, or a default-constructed texture (output_fb 0), fails before
    // any texture is defined.
    bool ok = width > 0 && height > 0 && d.output_fb != 0;
    const gl::StateGuard guard;
    if (ok)
    {
        define_rgba_texture(d.output_tex, width, height);
        ok = attach(d.output_fb, GL_TEXTURE_2D, d.output_tex);
    }
    if (ok)
    {
        step = 1;
        define_rgba_texture(d.render_tex, d.render_width, d.render_height);
        ok = attach(d.render_fb, GL_TEXTURE_2D, d.render_tex);
    }
    if (ok && d.msaa > 0)
    {
        step = 2;
        glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, d.ms_tex);
        // The same size as the render texture, which the resolving blit from a multisampled buffer
        // requires.
        glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, static_cast<GLsizei>(d.msaa), GL_RGBA8, d.render_width, d.render_height,
                                GL_TRUE);
        glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
        ok = attach(d.ms_fb, GL_TEXTURE_2D_MULTISAMPLE, d.ms_tex);
    }
    if (!ok)
    {
        log_if(d.log, Severity::ERR,
               "renderer::" + name_of(d.id) + " failed to allocate a texture (base_size:" + std::to_string(width) + "x"
                   + std::to_string(height) + ";" + " ssaa:" + std::to_string(d.ssaa) + "x; msaa:" + std::to_string(d.msaa) + ")."
                   + " Last successful step: " + std::to_string(step));
    }
    return ok;
}

void RGBATexture::clear_framebuffer(const std::array<float, 4>& color)
{
    const Impl& d = *p_impl;
    const gl::StateGuard guard;
    if (d.msaa > 0)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, d.ms_fb);
        glClearColor(0.f, 0.f, 0.f, 0.f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glClearColor(color[0], color[1], color[2], color[3]);
    for (unsigned fb : {d.render_fb, d.output_fb})
    {
        glBindFramebuffer(GL_FRAMEBUFFER, fb);
        glClear(GL_COLOR_BUFFER_BIT);
    }
}

shapes::BoundingBox2d<float> RGBATexture::get_framebuffer_bb() const noexcept
{
    shapes::BoundingBox2d<float> box;
    // The render size, not the base size: the area that drawing covers.
    box.add(0.f, 0.f).add(static_cast<float>(p_impl->render_width), static_cast<float>(p_impl->render_height));
    return box;
}

bool RGBATexture::Impl::setup_composite()
{
    // Built once; later calls reuse the program.
    if (composite_program != 0) { return true; }
    if (composite_failed) { return false; }
    composite_failed = true;  // until every step below succeeded
    composite_program = gl_compile_shaders(gl::shaders::vertex_texture, gl::shaders::fragment_texture, log);
    if (composite_program == 0) { return false; }
    unsigned mat_proj = 0;
    if (!gl_get_uniform_location(composite_program, "tex", &composite_tex_location, log)
        || !gl_get_uniform_location(composite_program, "mat_proj", &mat_proj, log))
    {
        return false;
    }
    // Clip-space corners (x, y, z) and their texture coordinates: the quad covers the target.
    constexpr float quad[] = {
        -1.f, -1.f, 0.f, 0.f, 0.f,  //
        1.f,  -1.f, 0.f, 1.f, 0.f,  //
        -1.f, 1.f,  0.f, 0.f, 1.f,  //
        1.f,  1.f,  0.f, 1.f, 1.f,
    };
    glGenVertexArrays(1, &composite_vao);
    glGenBuffers(1, &composite_vbo);
    glBindVertexArray(composite_vao);
    glBindBuffer(GL_ARRAY_BUFFER, composite_vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // Attribute 0 is the position: three floats at offset 0 in a stride of five floats.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    // Attribute 1 is the texture coordinate: two floats after the position.
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float), reinterpret_cast<const void*>(3 * sizeof(float)));
    glBindVertexArray(0);
    glUseProgram(composite_program);
    constexpr float identity[16] = {1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f};
    // The identity projection keeps the quad's clip-space corners as given, so the quad covers the
    // whole viewport.
    glUniformMatrix4fv(static_cast<GLint>(mat_proj), 1, GL_FALSE, identity);
    // The sampler reads texture unit 0, where composite() binds the output texture.
    glUniform1i(static_cast<GLint>(composite_tex_location), 0);
    composite_failed = false;
    return true;
}

void RGBATexture::resolve()
{
    const Impl& d = *p_impl;
    if (!d.initialized || d.base_width <= 0 || d.base_height <= 0) { return; }
    const gl::StateGuard guard;
    // The samples resolved, then linear filtering from the render size to the base size
    // averages the supersamples.
    if (d.msaa > 0)
    {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, d.ms_fb);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, d.render_fb);
        // The same rectangle on both sides, as a multisample resolve requires; GL_NEAREST because
        // nothing is scaled.
        glBlitFramebuffer(0, 0, d.render_width, d.render_height, 0, 0, d.render_width, d.render_height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, d.render_fb);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, d.output_fb);
    // With factor 2, each output pixel's centre falls between four render pixels, so linear
    // filtering averages that 2x2 block.
    glBlitFramebuffer(0, 0, d.render_width, d.render_height, 0, 0, d.base_width, d.base_height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
}

bool RGBATexture::composite(unsigned framebuffer, int width, int height, const std::optional<std::array<int, 4>>& region)
{
    Impl& d = *p_impl;
    // Fails without drawing when the texture is not allocated or the target is empty.
    if (!d.initialized || d.base_width <= 0 || d.base_height <= 0 || width <= 0 || height <= 0) { return false; }
    const gl::StateGuard guard;
    if (!d.setup_composite()) { return false; }
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
    if (region)
    {
        // An empty region touches nothing, and that counts as success.
        if ((*region)[2] <= 0 || (*region)[3] <= 0) { return true; }
        glEnable(GL_SCISSOR_TEST);
        glScissor((*region)[0], (*region)[1], (*region)[2], (*region)[3]);
    }
    // The texture holds premultiplied colour: source factor one, and its alpha covers what is
    // under it (for colour and alpha alike).
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(d.composite_program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, d.output_tex);
    // One texel per pixel: the nearest texel is the exact one, and a software rasteriser
    // fetches one texel instead of four.
    const bool exact = width == d.base_width && height == d.base_height;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, exact ? GL_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, exact ? GL_NEAREST : GL_LINEAR);
    glBindVertexArray(d.composite_vao);
    // Four vertices as a strip make two triangles over the quad built in setup_composite().
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    return true;
}

bitmap::Image<bitmap::ColorPixel> RGBATexture::dump()
{
    const Impl& d = *p_impl;
    // Without a base size, an empty image.
    if (!d.initialized || d.base_width <= 0 || d.base_height <= 0) { return {}; }
    // Brings the output texture up to date before reading it back.
    resolve();
    const gl::StateGuard guard;
    bitmap::Image<bitmap::ColorPixel> image(static_cast<std::uint32_t>(d.base_width), static_cast<std::uint32_t>(d.base_height));
    glBindTexture(GL_TEXTURE_2D, d.output_tex);
    // RGBA8 rows are a multiple of four bytes, so alignment 4 puts no padding between rows.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Reads the base-size output texture; rows arrive bottom first, as OpenGL stores them.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.data());
    return image;
}

// Prints the same name that the log messages use.
std::ostream& RGBATexture::stream_out(std::ostream& out) const { return out << name_of(p_impl->id); }
std::ostream& operator<<(std::ostream& out, const RGBATexture& texture) { return texture.stream_out(out); }

}  // namespace renderer
