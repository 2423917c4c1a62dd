/*
 * Draws shape commands through two Draw2D renderers held in Impl: draw_main, which owns the GPU
 * resources, and draw_cbps, which shares them and holds the Bézier paths. Both constructors build
 * draw_main before draw_cbps and stop at the first failure, logging which renderer failed. The
 * object then stays uninitialized: render draws nothing and update_framebuffer_size returns false.
 * Each render converts the canvas to float and lets the tessellator refill the Bézier list and
 * then the main list. The two lists are drawn in that order, so the paths lie under everything
 * else. Background settings and resizing go to both renderers.
 */
#include "renderer/draw_2d_shapes.h"

#include <atomic>
#include <optional>
#include <string>

namespace renderer {

using stdutils::io::log_if;
namespace Severity = stdutils::io::Severity;

namespace {
// Shared by every instance and incremented atomically, so each object gets its own id for log
// messages and stream_out.
std::atomic<unsigned> draw_2d_shapes_next_id{0};
std::string name_of(unsigned id) { return "Draw2DShapes{" + std::to_string(id) + "}"; }
}  // namespace

struct Draw2DShapes<double>::Impl
{
    unsigned id = 0;
    Settings settings;
    // Optional so that a constructor that stops early can leave them empty; initialized() and the
    // forwarding methods test them before use.
    std::optional<Draw2D> draw_main;
    std::optional<Draw2D> draw_cbps;
    ShapeTessellator tessellator{1.0};
    // The float canvas of the previous render; it is empty until the first render, so the first
    // render always rebuilds the Bézier geometry.
    std::optional<Canvas<float>> last_canvas;
    const stdutils::io::LogFn* log = nullptr;

    void report(const char* failed_step) const
    {
        log_if(log, Severity::ERR, "renderer::" + name_of(id) + " failed to initialize." + " Failed step: " + failed_step);
    }
};

Draw2DShapes<double>::Draw2DShapes(const Settings& settings, const stdutils::io::LogFn* log) : p_impl(std::make_unique<Impl>())
{
    Impl& d = *p_impl;
    d.id = draw_2d_shapes_next_id++;
    d.settings = settings;
    d.log = log;
    // Written as a negated comparison so that NaN, which compares false, is replaced too: a
    // resolution of 0, -2 or NaN becomes 1.0.
    if (!(d.settings.cbp_length_resolution > 0.0))
    {
        log_if(log, Severity::ERR, "CBP length resolution forced to 1.0");
        d.settings.cbp_length_resolution = 1.0;
    }
    d.tessellator = ShapeTessellator(d.settings.cbp_length_resolution);
    // Both renderers get the same framebuffers and sample count, so they draw into one render
    // framebuffer.
    const Draw2D::Settings s2d{settings.back_framebuffer_id, settings.render_framebuffer_id, settings.msaa_samples};
    d.draw_main.emplace(s2d, log);
    if (!d.draw_main->initialized())
    {
        d.report("draw_main");
        return;
    }
    // draw_cbps shares draw_main's resources, so it is only built once draw_main is initialized.
    d.draw_cbps.emplace(s2d, *d.draw_main);
    if (!d.draw_cbps->initialized()) { d.report("draw_cbps"); }
}

Draw2DShapes<double>::Draw2DShapes(const Settings& settings, const Draw2DShapes& source) : p_impl(std::make_unique<Impl>())
{
    Impl& d = *p_impl;
    const Impl& s = *source.p_impl;
    d.id = draw_2d_shapes_next_id++;
    d.settings = settings;
    d.log = s.log;
    if (!(d.settings.cbp_length_resolution > 0.0))
    {
        log_if(d.log, Severity::ERR, "CBP length resolution forced to 1.0");
        d.settings.cbp_length_resolution = 1.0;
    }
    d.tessellator = ShapeTessellator(d.settings.cbp_length_resolution);
    const Draw2D::Settings s2d{settings.back_framebuffer_id, settings.render_framebuffer_id, settings.msaa_samples};
    // A source whose constructor stopped early has no renderers to share, and this object then
    // stays uninitialized as well.
    if (!s.draw_main || !s.draw_cbps)
    {
        d.report("draw_main");
        return;
    }
    // Each renderer shares with its counterpart in the source, not with this object's draw_main.
    d.draw_main.emplace(s2d, *s.draw_main);
    if (!d.draw_main->initialized())
    {
        d.report("draw_main");
        return;
    }
    d.draw_cbps.emplace(s2d, *s.draw_cbps);
    if (!d.draw_cbps->initialized()) { d.report("draw_cbps"); }
}

Draw2DShapes<double>::~Draw2DShapes()
{
    // The sharing renderer goes first: draw_main owns the resources draw_cbps uses.
    if (p_impl) { p_impl->draw_cbps.reset(); }
}
// A moved-from object is left with a null p_impl, which is why the destructor tests it.
Draw2DShapes<double>::Draw2DShapes(Draw2DShapes&&) noexcept = default;
Draw2DShapes<double>& Draw2DShapes<double>::operator=(Draw2DShapes&&) noexcept = default;

unsigned Draw2DShapes<double>::id() const noexcept { return p_impl->id; }
bool Draw2DShapes<double>::initialized() const noexcept
{
    return p_impl->draw_main && p_impl->draw_main->initialized() && p_impl->draw_cbps && p_impl->draw_cbps->initialized();
}
unsigned Draw2DShapes<double>::back_framebuffer_id() const noexcept { return p_impl->settings.back_framebuffer_id; }
unsigned Draw2DShapes<double>::render_framebuffer_id() const noexcept { return p_impl->settings.render_framebuffer_id; }
int Draw2DShapes<double>::width() const noexcept { return p_impl->draw_main ? p_impl->draw_main->width() : 0; }
int Draw2DShapes<double>::height() const noexcept { return p_impl->draw_main ? p_impl->draw_main->height() : 0; }

bool Draw2DShapes<double>::update_framebuffer_size(int width, int height)
{
    if (!initialized()) { return false; }
    // draw_main is resized first because a sharing Draw2D throws std::logic_error when its owner
    // lacks the new size. Both results are taken before they are combined, so draw_cbps is resized
    // even when draw_main reports an incomplete framebuffer.
    const bool main_ok = p_impl->draw_main->update_framebuffer_size(width, height);
    const bool cbps_ok = p_impl->draw_cbps->update_framebuffer_size(width, height);
    return main_ok && cbps_ok;
}

void Draw2DShapes<double>::clear_framebuffer(const std::array<float, 4>& color)
{
    // One clear is enough: both renderers target the same render framebuffer.
    if (p_impl->draw_main) { p_impl->draw_main->clear_framebuffer(color); }
}

void Draw2DShapes<double>::set_viewport_background_color(const std::array<float, 4>& color) noexcept
{
    if (p_impl->draw_main) { p_impl->draw_main->set_viewport_background_color(color); }
    if (p_impl->draw_cbps) { p_impl->draw_cbps->set_viewport_background_color(color); }
}

void Draw2DShapes<double>::set_viewport_background_alt_color(const std::array<float, 4>& color) noexcept
{
    if (p_impl->draw_main) { p_impl->draw_main->set_viewport_background_alt_color(color); }
    if (p_impl->draw_cbps) { p_impl->draw_cbps->set_viewport_background_alt_color(color); }
}

void Draw2DShapes<double>::set_viewport_background_checker_side_log2(unsigned side_log2) noexcept
{
    if (p_impl->draw_main) { p_impl->draw_main->set_viewport_background_checker_side_log2(side_log2); }
    if (p_impl->draw_cbps) { p_impl->draw_cbps->set_viewport_background_checker_side_log2(side_log2); }
}

void Draw2DShapes<double>::clear_all()
{
    if (p_impl->draw_main) { p_impl->draw_main->draw_list().clear_all(); }
    if (p_impl->draw_cbps) { p_impl->draw_cbps->draw_list().clear_all(); }
}

void Draw2DShapes<double>::render(const stdutils::Span<const DrawCommand<double>>& commands, bool commands_changed,
                                  const Canvas<double>& canvas, const DrawOptions& options)
{
    Impl& d = *p_impl;
    if (!initialized()) { return; }
    const Canvas<float> cf = convert_canvas(canvas);
    const CanvasHalf half = options.canvas_half;

    // Bézier paths: sampled for this view, so reused only when the view did not change either.
    const bool reuse_cbps = !commands_changed && d.last_canvas && *d.last_canvas == cf;
    auto& cbps = *d.draw_cbps;
    // When reuse_cbps holds, the tessellator keeps the Bézier geometry. A pan or zoom alone makes
    // the canvases differ, which forces new sampling even when commands_changed is false.
    d.tessellator.build_cbps(cbps.draw_list(), commands, reuse_cbps, cf, canvas, options);
    stable_sort_draw_commands(cbps.draw_list());
    // Drawn before the main list so the Bézier paths end up beneath the other shapes.
    cbps.render(cf, half);

    auto& main = *d.draw_main;
    // The main geometry does not depend on the view, so it is kept whenever the commands did not
    // change; it is given the double-precision canvas.
    d.tessellator.build_main(main.draw_list(), commands, !commands_changed, canvas, options);
    stable_sort_draw_commands(main.draw_list());
    main.render(cf, half);
    // Recorded only after both lists were drawn; it is the reference for the next render's reuse
    // test.
    d.last_canvas = cf;
}

void Draw2DShapes<double>::render_viewport_background(const Canvas<double>& canvas, BackgroundOptions option)
{
    if (p_impl->draw_main) { p_impl->draw_main->render_viewport_background(convert_canvas(canvas), option); }
}

RenderStats Draw2DShapes<double>::render_stats() const { return p_impl->tessellator.stats(); }
// Requires the renderer to exist; check initialized() first.
const Draw2D& Draw2DShapes<double>::draw_2d_main() const { return *p_impl->draw_main; }
const Draw2D& Draw2DShapes<double>::draw_2d_cbps() const { return *p_impl->draw_cbps; }

std::ostream& Draw2DShapes<double>::stream_out(std::ostream& out) const { return out << name_of(p_impl->id); }
std::ostream& operator<<(std::ostream& out, const Draw2DShapes<double>& shapes) { return shapes.stream_out(out); }

}  // namespace renderer
