/*
 * Wraps a Draw2DShapes object together with the state drawn each frame: a list of draw commands
 * with a version per command, the drawing options and a background choice. Callers edit commands
 * through draw_commands_get, or replace them with set_draw_commands, and bump versions. render()
 * compares the versions with those seen at the previous shapes pass, so geometry is rebuilt only
 * on change. When both layers are requested, the background is applied before the shapes.
 */
#include "renderer/shape_renderer.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace renderer {

using stdutils::io::log_if;
namespace Severity = stdutils::io::Severity;

struct ShapeRenderer::Impl
{
    // Empty only for a default-constructed renderer; every method that uses it checks it first.
    std::optional<Draw2DShapes<double>> shapes;
    DrawOptions options;
    BackgroundType background = BackgroundType::None;
    std::array<float, 4> uniform_color{0.f, 0.f, 0.f, 1.f};
    std::array<float, 4> checker_color{0.f, 0.f, 0.f, 1.f};
    std::array<float, 4> checker_alt_color{1.f, 0.f, 0.f, 1.f};
    // The checker side as a power of two: 4 gives a side of 16.
    unsigned checker_side_log2 = 4;
    std::vector<DrawCommand<double>> commands;
    // versions and previous_versions run parallel to commands and keep the same length;
    // previous_versions holds the values seen by the last shapes pass of render().
    std::vector<unsigned> versions;
    std::vector<unsigned> previous_versions;
    // A view: the caller's string must outlive the renderer.
    std::string_view name = "uninitialized";
    unsigned back_fb = 0;
    RenderStats stats;
};

ShapeRenderer::ShapeRenderer() : p_impl(std::make_unique<Impl>()) {}

ShapeRenderer::ShapeRenderer(unsigned back_framebuffer, unsigned render_framebuffer, const RenderingSettings& settings,
                             const DrawOptions& options, const stdutils::io::LogFn* log, std::string_view name,
                             const ShapeRenderer* share_with)
    : p_impl(std::make_unique<Impl>())
{
    Impl& d = *p_impl;
    d.options = options;
    d.name = name;
    d.back_fb = back_framebuffer;
    // The render framebuffer may differ from the back one, as when drawing into an offscreen
    // texture.
    const Draw2DShapes<double>::Settings s{back_framebuffer, render_framebuffer, settings.msaa_samples, settings.cbp_length_resolution};
    const Draw2DShapes<double>* source = share_with ? share_with->draw_shapes_cptr() : nullptr;
    // Shares with the other renderer's Draw2DShapes only when that one is initialized; otherwise
    // it builds its own with the log.
    if (source && source->initialized()) { d.shapes.emplace(s, *source); }
    else { d.shapes.emplace(s, log); }
    // A failure is logged, not thrown; initialized() reports it.
    if (!d.shapes->initialized()) { log_if(log, Severity::ERR, "Shape renderer '" + std::string(name) + "' failed to initialize"); }
}

ShapeRenderer::ShapeRenderer(unsigned back_framebuffer, const RenderingSettings& settings, const DrawOptions& options,
                             const stdutils::io::LogFn* log, std::string_view name, const ShapeRenderer* share_with)
    : ShapeRenderer(back_framebuffer, back_framebuffer, settings, options, log, name, share_with)
{}

ShapeRenderer::~ShapeRenderer() = default;
ShapeRenderer::ShapeRenderer(ShapeRenderer&&) noexcept = default;
ShapeRenderer& ShapeRenderer::operator=(ShapeRenderer&&) noexcept = default;

bool ShapeRenderer::initialized() const noexcept { return p_impl->shapes && p_impl->shapes->initialized(); }
std::string_view ShapeRenderer::name() const noexcept { return p_impl->name; }
unsigned ShapeRenderer::back_framebuffer_id() const noexcept { return p_impl->back_fb; }
bool ShapeRenderer::update_framebuffer_size(int width, int height)
{
    // False without a shapes object.
    return p_impl->shapes ? p_impl->shapes->update_framebuffer_size(width, height) : false;
}

BackgroundType ShapeRenderer::background_get_type() const noexcept { return p_impl->background; }
void ShapeRenderer::background_set_type(BackgroundType type) noexcept { p_impl->background = type; }
void ShapeRenderer::background_uniform_color(const std::array<float, 4>& color) noexcept { p_impl->uniform_color = color; }
void ShapeRenderer::background_checkerboard_colors(const std::array<float, 4>& color, const std::array<float, 4>& alt_color) noexcept
{
    p_impl->checker_color = color;
    p_impl->checker_alt_color = alt_color;
}
void ShapeRenderer::background_checkerboard_side_log2(unsigned side_log2) noexcept { p_impl->checker_side_log2 = side_log2; }

DrawOptions& ShapeRenderer::draw_options() noexcept { return p_impl->options; }

std::size_t ShapeRenderer::draw_commands_size() const noexcept { return p_impl->commands.size(); }

// Appends count copies of the command, each with version and previous version 0, so none is
// flagged as changed until a version is bumped. Returns the first new index: with 3 commands and
// count 2, it returns 3 and adds indices 3 and 4.
std::size_t ShapeRenderer::draw_commands_add(const DrawCommand<double>& command, std::size_t count)
{
    Impl& d = *p_impl;
    const std::size_t first = d.commands.size();
    d.commands.insert(d.commands.end(), count, command);
    d.versions.insert(d.versions.end(), count, 0u);
    d.previous_versions.insert(d.previous_versions.end(), count, 0u);
    return first;
}

// The pointers point into the vectors and stay valid until a later add or set_draw_commands grows
// them; an index out of range gives two nulls.
std::pair<DrawCommand<double>*, unsigned*> ShapeRenderer::draw_commands_get(std::size_t index) noexcept
{
    Impl& d = *p_impl;
    if (index >= d.commands.size()) { return {nullptr, nullptr}; }
    return {&d.commands[index], &d.versions[index]};
}

void ShapeRenderer::set_draw_commands(std::span<const DrawCommand<double>> commands, unsigned version)
{
    Impl& d = *p_impl;
    const std::size_t used = commands.size();
    // The list only grows; commands beyond used are kept and emptied below. Example: with 4 held
    // and 2 given, 0 and 1 are replaced, while 2 and 3 are emptied if they had shapes.
    if (d.commands.size() < used)
    {
        d.commands.resize(used);
        d.versions.resize(used, 0u);
        d.previous_versions.resize(used, 0u);
    }
    // A used command takes the asset's version: a change from the last one rebuilds.
    for (std::size_t k = 0; k < used; ++k)
    {
        d.commands[k] = commands[k];
        d.versions[k] = version;
    }
    // A command no longer used loses its shapes, and they leave the tessellation.
    for (std::size_t k = used; k < d.commands.size(); ++k)
    {
        // A command already empty keeps its version, so it does not trigger another rebuild.
        if (d.commands[k].shapes.size() == 0) { continue; }
        d.commands[k].shapes = {};
        // The bump makes versions differ from previous_versions, so the next render() rebuilds.
        d.versions[k]++;
    }
}

void ShapeRenderer::render(const Canvas<double>& canvas, RenderLayers layers)
{
    Impl& d = *p_impl;
    if (!d.shapes) { return; }
    auto& shapes = *d.shapes;
    // Each layer is tested as a bit, so a value with both bits set runs both.
    const auto flags = static_cast<unsigned>(layers);
    if (flags & static_cast<unsigned>(RenderLayers::Background))
    {
        switch (d.background)
        {
            case BackgroundType::Checkerboard:
                shapes.set_viewport_background_color(d.checker_color);
                shapes.set_viewport_background_alt_color(d.checker_alt_color);
                shapes.set_viewport_background_checker_side_log2(d.checker_side_log2);
                shapes.render_viewport_background(canvas, BackgroundOptions::Checkerboard);
                break;
            case BackgroundType::Uniform:
                shapes.set_viewport_background_color(d.uniform_color);
                shapes.render_viewport_background(canvas, BackgroundOptions::Uniform);
                break;
            // Clear uses the uniform colour to clear the framebuffer instead of drawing a
            // background.
            case BackgroundType::Clear: shapes.clear_framebuffer(d.uniform_color); break;
            case BackgroundType::None: break;
        }
    }
    if (flags & static_cast<unsigned>(RenderLayers::Shapes))
    {
        // One flag for the whole list: any changed version, or a different length, rebuilds.
        const bool commands_changed = d.versions != d.previous_versions;
        shapes.render(d.commands, commands_changed, canvas, d.options);
        // Recorded only when shapes are drawn, so a background-only render leaves a pending change
        // for the next shapes pass.
        d.previous_versions = d.versions;
        d.stats = shapes.render_stats();
    }
}

void ShapeRenderer::clear_all_assets()
{
    Impl& d = *p_impl;
    if (d.shapes) { d.shapes->clear_all(); }
    for (auto& cmd : d.commands) { cmd.shapes = {}; }
    // Both are zeroed, so versions and previous_versions match and no change is pending.
    std::fill(d.versions.begin(), d.versions.end(), 0u);
    std::fill(d.previous_versions.begin(), d.previous_versions.end(), 0u);
}

RenderStats ShapeRenderer::render_stats()
{
    // Reading the statistics leaves the versions alone: the next render still sees a change.
    return p_impl->shapes ? p_impl->shapes->render_stats() : RenderStats{};
}

// Null for a default-constructed renderer.
const Draw2DShapes<double>* ShapeRenderer::draw_shapes_cptr() const noexcept { return p_impl->shapes ? &*p_impl->shapes : nullptr; }

}  // namespace renderer
