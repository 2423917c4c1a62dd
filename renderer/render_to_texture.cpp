/*
 * Renders draw commands offscreen by pairing an RGBATexture, which owns the framebuffers and the
 * read-back, with a ShapeRenderer that draws into the texture's framebuffer. The constructor
 * builds the texture first, then the renderer on the texture's clamped sample count, and leaves
 * one standard command and a clearing background. Each render overload either edits that command
 * or replaces the command list, then bumps a version so the geometry is rebuilt. render_commands
 * then fits the world box to the render size, draws every layer and returns the dumped base-size
 * image. Failures are logged and return an empty image.
 */
#include "renderer/render_to_texture.h"

#include <algorithm>
#include <optional>

namespace renderer {

using stdutils::io::log_if;
namespace Severity = stdutils::io::Severity;

struct RenderToTexture::Impl
{
    RGBATexture texture;
    std::optional<ShapeRenderer> renderer;
    const stdutils::io::LogFn* log = nullptr;

    // Ready only when the renderer exists and its Draw2DShapes exists and is initialized; a
    // default renderer emplaced by draw_options() has no shapes object, so it does not count.
    bool renderer_ready() const { return renderer && renderer->draw_shapes_cptr() && renderer->draw_shapes_cptr()->initialized(); }
};

RenderToTexture::RenderToTexture(int width, int height, unsigned back_framebuffer, const RenderingSettings& settings,
                                 const std::array<float, 4>& background_color, const stdutils::io::LogFn* log)
    : p_impl(std::make_unique<Impl>())
{
    Impl& d = *p_impl;
    d.log = log;
    // Move-assigned over the default texture Impl made; the new texture clamps the MSAA count and
    // allocates at the base size times the SSAA factor.
    d.texture = RGBATexture({width, height, settings.msaa_samples, settings.ssaa_factor, back_framebuffer}, log);
    if (!d.texture.initialized())
    {
        log_if(log, Severity::ERR, "Render to texture: Failed to initialize the texture");
        return;
    }
    DrawOptions options;  // the defaults of a renderer
    // The renderer takes the texture's sample count after clamping, not the requested one, so both
    // agree on the framebuffer it draws into.
    const ShapeRenderer::RenderingSettings rs{static_cast<int>(d.texture.msaa_samples()), settings.cbp_length_resolution};
    // Draws into the texture's framebuffer (the multisampled one with MSAA), while
    // back_framebuffer stays the caller's.
    d.renderer.emplace(back_framebuffer, d.texture.get_framebuffer_id(), rs, options, log, "render_to_texture", nullptr);
    if (!d.renderer_ready())
    {
        log_if(log, Severity::ERR, "Render to texture: Failed to initialize the shape renderer");
        return;
    }
    // Exactly one command, index 0, which the fill overload of render edits in place.
    d.renderer->draw_commands_add(standard_draw_command(), 1);
    // Clear makes each render start by clearing to the uniform colour set on the next line,
    // instead of drawing a viewport background.
    d.renderer->background_set_type(BackgroundType::Clear);
    d.renderer->background_uniform_color(background_color);
}

RenderToTexture::~RenderToTexture() = default;
RenderToTexture::RenderToTexture(RenderToTexture&&) noexcept = default;
RenderToTexture& RenderToTexture::operator=(RenderToTexture&&) noexcept = default;

bool RenderToTexture::initialized() const noexcept { return p_impl->texture.initialized() && p_impl->renderer_ready(); }
// Only the texture is resized; the renderer's framebuffer size follows at the next
// render_commands, which reads the new size back from the texture.
bool RenderToTexture::resize_texture(int width, int height) { return p_impl->texture.update_framebuffer_size(width, height); }
void RenderToTexture::set_background_color(const std::array<float, 4>& color)
{
    if (p_impl->renderer) { p_impl->renderer->background_uniform_color(color); }
}
DrawOptions& RenderToTexture::draw_options()
{
    // Without a renderer, a default one is emplaced so that a reference can be returned; it has no
    // shapes object, so initialized() stays false.
    if (!p_impl->renderer) { p_impl->renderer.emplace(); }
    return p_impl->renderer->draw_options();
}

Canvas<double> RenderToTexture::canvas_for(const shapes::BoundingBox2d<double>& world_box, int width, int height) noexcept
{
    shapes::BoundingBox2d<double> screen;
    // Example: width 200 and height 100 give the screen box (0, 0)..(200, 100).
    screen.add(0.0, 0.0).add(static_cast<double>(width), static_cast<double>(height));
    return Canvas<double>::reframe_in_screen_space(world_box, screen, false);
}

bitmap::Image<bitmap::ColorPixel> RenderToTexture::render(const shapes::BoundingBox2d<double>& world_box,
                                                          std::function<void(DrawCommand<double>&)> fill)
{
    Impl& d = *p_impl;
    if (!d.texture.initialized())
    {
        log_if(d.log, Severity::ERR, "Render to texture: The texture is not properly initialized");
        return {};
    }
    // Command 0 must exist: the constructor adds it, and set_draw_commands can grow the list but
    // never shrinks it.
    if (!d.renderer_ready() || d.renderer->draw_commands_size() < 1)
    {
        log_if(d.log, Severity::ERR, "Render to texture: The shape renderer is not properly setup");
        return {};
    }
    auto [command, version] = d.renderer->draw_commands_get(0);
    if (!command || !version)
    {
        log_if(d.log, Severity::ERR, "Render to texture: The draw command is not valid");
        return {};
    }
    if (fill) { fill(*command); }
    // The increment makes this version differ from the one recorded at the last render, so
    // ShapeRenderer::render passes commands_changed as true.
    ++*version;  // every export rebuilds the geometry
    return render_commands(world_box);
}

bitmap::Image<bitmap::ColorPixel> RenderToTexture::render(const shapes::BoundingBox2d<double>& world_box,
                                                          std::span<const DrawCommand<double>> commands)
{
    Impl& d = *p_impl;
    if (!d.texture.initialized() || !d.renderer_ready())
    {
        log_if(d.log, Severity::ERR, "Render to texture: The renderer is not properly initialized");
        return {};
    }
    // Every export rebuilds the geometry: a version none of the commands had.
    unsigned version = 0;
    // Example: versions {3, 5} give 6, which differs from every slot's version at the last render,
    // so all used commands are flagged as changed.
    for (std::size_t k = 0; k < d.renderer->draw_commands_size(); ++k) { version = std::max(version, *d.renderer->draw_commands_get(k).second); }
    d.renderer->set_draw_commands(commands, version + 1);
    return render_commands(world_box);
}

bitmap::Image<bitmap::ColorPixel> RenderToTexture::render_commands(const shapes::BoundingBox2d<double>& world_box)
{
    Impl& d = *p_impl;
    // The render size (base size times SSAA): the canvas and the renderer's framebuffer use it,
    // while dump() returns the base size after averaging.
    const int w = d.texture.width();
    const int h = d.texture.height();
    const Canvas<double> canvas = canvas_for(world_box, w, h);
    if (!d.renderer->update_framebuffer_size(w, h))
    {
        log_if(d.log, Severity::ERR, "Render to texture: Failed to update the framebuffer size");
        return {};
    }
    // All layers: the Clear background first, then the shapes.
    d.renderer->render(canvas, RenderLayers::All);
    // dump() resolves MSAA and SSAA before reading the pixels back.
    return d.texture.dump();
}

}  // namespace renderer
