/*
 * Holds one open image project and drives two pipelines: the single-colour Vectorization, stepped
 * through m_runner, and a ColorTracing for the every-colour mode. m_all_colors selects which of
 * the two advance() steps and which one the queries describe. open_image loads the file, builds
 * the title, the world box and the source images to upload, and configures the pipeline from the
 * toolbar. Each advance() call then runs one stage and returns the images it produced, while
 * finished curves or colour layers go straight into the graphics hub under m_asset. m_now is the
 * time the timing rules compare with, and close() clears both pipelines and the hub's geometry.
 */
#include "app/project_session.h"

#include "bitmap/io/file_format.h"
#include "desktop/dialogs.h"
#include "gui/static_string.h"
#include "identity/identity.h"
#include "settings/persistent_settings.h"
#include "stdutils/io.h"
#include "ui/view_geometry.h"
#include "vectorization/image_defaults.h"
#include "vectorization/palette.h"

#include <algorithm>
#include <sstream>

namespace app {

namespace {

namespace Severity = stdutils::io::Severity;
using State = Vectorization::State;
using SourceSelection = Vectorization::SourceSelection;
using ui::viewport::ImageId;
using ColorState = vectorization::ColorTracing::State;

/// The largest image the colour tracing takes, as the command-line tracer: its planes, labels
/// and mesh would exhaust the memory beyond.
constexpr std::uint64_t max_color_pixels = std::uint64_t(1) << 27;

// Alpha is forced to 1, so palette and layer colours are drawn opaque whatever the source alpha.
ui::toolbar::Color to_color(const stdutils::RGBAColor& c)
{
    return {c.r / 255.f, c.g / 255.f, c.b / 255.f, 1.f};
}

constexpr localize::StaticString alert_load_failed_title("alert-failed-to-load-image-file-title", "Failed to load the image file");
constexpr int warning_level = 2;

}  // namespace

SourceSelection source_selection(const ui::toolbar::State& toolbar) noexcept
{
    return toolbar.upscale ? SourceSelection::Upscaled2x : SourceSelection::Original;
}

vectorization::Layering layering(const ui::toolbar::State& toolbar) noexcept
{
    return toolbar.preferences.cutout ? vectorization::Layering::Cutout : vectorization::Layering::Stacked;
}

CurvesSelection curves_selection(const ui::toolbar::State& toolbar) noexcept
{
    return toolbar.silhouette_only ? CurvesSelection::Silhouette : CurvesSelection::All;
}

ProjectSession::ProjectSession(Vectorization& vectorization, renderer::GraphicsHub& hub, unsigned asset, const stdutils::io::LogFn& log,
                               Duration now)
    : m_vectorization(vectorization)
    , m_runner(vectorization)
    , m_hub(hub)
    , m_asset(asset)
    , m_log(log)
    , m_now(now)
    , m_last_segmentation_change(now)
    , m_last_stage_change(now)
    , m_colors(std::make_unique<vectorization::ColorTracing>(log))
{
    // The runner is refreshed here and after every change the session makes to the vectorization
    // (open, configure, close), because advance() reads changed() and advanced() from it.
    m_runner.refresh_state();
    // The colour tracer is capped at 2^27 pixels before any file is loaded into it.
    m_colors->set_max_image_pixels(max_color_pixels);
}

ProjectSession::~ProjectSession() = default;

void ProjectSession::set_stage_done_notifier(std::function<void()> notify) { m_colors->set_stage_done_notifier(std::move(notify)); }

std::optional<ProjectSession::Opened> ProjectSession::open_image(const std::filesystem::path& path, const ui::toolbar::State& toolbar,
                                                                 const PersistentSettings& settings)
{
    Vectorization& v = m_vectorization;
    // A null result means the load failed, and v.what() then holds the message.
    const Vectorization::ColorImageBundle* source = vectorization::open_image_file(v, path, settings.transparent_image_background);
    // The refresh comes before the failure test, so the runner also follows a failed load.
    m_runner.refresh_state();
    if (!source)
    {
        // The session only alerts; returning nothing lets ProjectActions::open_image hard-close
        // the project.
        desktop::blocking_ui_alert(alert_load_failed_title.c_str(), v.what().message, warning_level, &m_log);
        return std::nullopt;
    }

    // The window title, the image's world box, the source image and its grayscale component.
    Opened opened;
    m_image_width = source->image.width();
    m_image_height = source->image.height();
    const auto& info = source->source_info;
    m_grayscale_image = info.is_grayscale;
    opened.window_title =
        window_title(app::get_display_name(), info.filename, bitmap::io::format_to_str(info.format), m_image_width, m_image_height);
    const auto extent = image_world_extent(source->coordinates);
    // The box is built from two corners, (x min, y min) and (x max, y max); add returns the box,
    // so the calls chain.
    opened.world_box.add(extent[0], extent[1]).add(extent[2], extent[3]);
    opened.uploads.push_back({ImageId::SourceColor, source});
    // The grayscale component is uploaded only when the vectorization has produced one.
    if (const auto* gray = v.get_grayscale_component(SourceSelection::Original))
    {
        opened.uploads.push_back({ImageId::SourceGrayscale, gray});
    }
    count_uploads(opened.uploads);

    // Every pipeline parameter from the toolbar, the upscaled source by the image's size, and
    // grayscale forced for grayscale images; the curves' stroke width.
    const vectorization::NewImageParameters p = new_image_parameters(toolbar, info.is_grayscale, m_image_width, m_image_height,
                                                                     settings.read_only.force_upscale_image_size_threshold);
    // The upscale decided by the image's size is returned, so the caller can set the toolbar's
    // toggle to match.
    opened.upscale = p.upscale;
    vectorization::configure_new_image(v, *source, p);
    m_runner.refresh_state();
    set_stroke_width(toolbar.preferences.stroke_width_px);
    m_path = path;
    // The every-colour state is reset for the new file. m_path is set first because set_all_colors
    // reloads the file from it.
    m_colors_loaded = false;
    m_all_colors = false;
    if (toolbar.preferences.all_colors)
    {
        // A copy is used because the caller's toolbar still holds the previous upscale toggle; the
        // tracer must use the one just decided.
        ui::toolbar::State t = toolbar;
        t.upscale = p.upscale;
        set_all_colors(t);
    }
    return opened;
}

void ProjectSession::close()
{
    m_grayscale_image = false;
    m_hub.clear_geometry(m_asset);
    m_vectorization.reset_context();
    m_runner.refresh_state();
    m_colors->reset_context();
    m_colors_loaded = false;
    // Idle makes computing() false in the every-colour mode until a file is loaded again.
    m_colors_idle = true;
    m_colors_state = m_colors->state();
    m_palette_colors.clear();
    m_color_counts = {};
    m_path.clear();
}

ImageUploads ProjectSession::advance(const ui::toolbar::State& toolbar)
{
    if (m_all_colors)
    {
        // The colour stages publish through the palette strip and the hub, so this mode returns no
        // image uploads.
        advance_colors(toolbar);
        return {};
    }
    m_runner.do_next_stage();
    // The time of any state change is kept for the progress bar's 500 ms linger.
    if (m_runner.changed()) { m_last_stage_change = m_now; }
    ImageUploads uploads;
    // No stage finished this call, so there is nothing to upload.
    if (!m_runner.advanced()) { return uploads; }
    Vectorization& v = m_vectorization;
    switch (v.state())
    {
        case State::UpscaledImage:
            // The upscaled images are uploaded only when the toolbar shows the upscaled source.
            if (toolbar.upscale)
            {
                if (const auto* image = v.get_color_image(SourceSelection::Upscaled2x))
                {
                    uploads.push_back({ImageId::UpscaledColor, image});
                }
                if (const auto* gray = v.get_grayscale_component(SourceSelection::Upscaled2x))
                {
                    uploads.push_back({ImageId::UpscaledGrayscale, gray});
                }
            }
            break;
        case State::ColorDistance:
        {
            const auto* distance = v.get_color_distance_component(source_selection(toolbar));
            // An empty distance image is not uploaded; show_color_distance uses the same width and
            // height test.
            if (distance && distance->image.width() > 0 && distance->image.height() > 0)
            {
                uploads.push_back({ImageId::ColorDistance, distance});
            }
            break;
        }
        case State::CurveFitting:
            // The finished curves go directly to the hub and the completion line is logged at
            // TRACE; nothing is uploaded.
            if (const auto* paths = v.cubic_bezier_paths(curves_selection(toolbar)))
            {
                stdutils::io::log_if(m_log, Severity::TRACE, completion_message(v, curves_selection(toolbar)));
                m_hub.update_geometry(m_asset, *paths);
            }
            break;
        default: break;
    }
    count_uploads(uploads);
    return uploads;
}

bool ProjectSession::is_open() const noexcept { return is_project_open(m_vectorization.state()); }

bool ProjectSession::computing() const noexcept
{
    // A failed load leaves m_colors_idle true, so a project whose colour load failed never reports
    // computing.
    if (m_all_colors) { return is_open() && m_colors_loaded && !m_colors_idle; }
    return computation_in_progress(is_open(), m_vectorization.state());
}

bool ProjectSession::can_save(CurvesSelection curves) const noexcept
{
    if (!m_all_colors) { return app::can_save(m_vectorization.state(), m_vectorization.cubic_bezier_paths(curves)); }
    if (m_colors_state != ColorState::Done) { return false; }
    // In the every-colour mode, saving needs the tracing done and at least one layer visible;
    // hiding every colour disables saving.
    for (std::size_t k = 0; k < m_hub.nb_layers(m_asset); ++k)
    {
        if (m_hub.layer_visible(m_asset, k)) { return true; }
    }
    return false;
}

bool ProjectSession::show_color_distance(const ui::toolbar::State& toolbar, bool preview_asked) const
{
    const auto* distance = m_vectorization.get_color_distance_component(source_selection(toolbar));
    const bool has_distance = distance && distance->image.width() > 0 && distance->image.height() > 0;
    // The image shows while the preview is asked for, or for the 3 s after the last segmentation
    // change.
    return has_distance && (preview_asked || recent_segmentation_change(m_now, m_last_segmentation_change));
}

bool ProjectSession::show_progress_bar(bool setting) const noexcept
{
    if (!m_all_colors) { return app::show_progress_bar(m_vectorization.state(), setting, m_now, m_last_stage_change); }
    // The colour stages as the vectorization's: while computing and half a second after.
    const auto as_single = computing() ? Vectorization::State::SourceImage : Vectorization::State::VectorizationIsDone;
    return is_open() && app::show_progress_bar(as_single, setting, m_now, m_last_stage_change);
}

float ProjectSession::progress() const noexcept
{
    if (!m_all_colors)
    {
        // In single-colour mode the ratio is the state's value against VectorizationIsDone's
        // value.
        return ui::view::progress_ratio(static_cast<int>(m_vectorization.state()), static_cast<int>(Vectorization::State::VectorizationIsDone));
    }
    // A running stage (an even, pending state s) fills the span from s - 1 to s + 1 as it goes.
    const auto p = m_colors->progress();
    const int s = static_cast<int>(p.state);
    const bool pending = s % 2 == 0 && p.state != ColorState::Initial && p.state < ColorState::Done;
    // Say stage 4 is pending at fraction 0.25: this gives 3 + 2 × 0.25 = 3.5, which is then
    // divided by Done's value. A non-pending state s counts as s itself.
    const float at = pending ? static_cast<float>(s - 1) + 2.f * std::clamp(p.fraction, 0.f, 1.f) : static_cast<float>(s);
    return std::clamp(at / static_cast<float>(ColorState::Done), 0.f, 1.f);
}

int ProjectSession::pipeline_state() const noexcept
{
    // The colour tracer's states are offset by 100 so they stay apart from the vectorization's, as
    // long as those stay below 100.
    return m_all_colors ? 100 + static_cast<int>(m_colors->state()) : static_cast<int>(m_vectorization.state());
}

void ProjectSession::set_all_colors(const ui::toolbar::State& toolbar)
{
    const bool on = toolbar.preferences.all_colors;
    // Nothing happens when the mode is unchanged and either off or already loaded; a mode that is
    // on but failed to load tries the load again.
    if (on == m_all_colors && (!on || m_colors_loaded)) { return; }
    m_all_colors = on;
    // The time of the switch is kept, so the progress bar reacts to the mode change.
    m_last_stage_change = m_now;
    if (on && !m_colors_loaded && is_open())
    {
        // The file again, with its transparency (a failure is logged; the mode stays empty).
        m_colors_loaded = m_colors->load_file(m_path) != nullptr;
        if (!m_colors_loaded)
        {
            stdutils::io::log_if(m_log, Severity::ERR, "Every colour: the image could not be loaded: " + m_colors->load_error());
        }
        m_colors_state = m_colors->state();
        m_palette_colors.clear();
        m_color_counts = {};
        // true marks the colour count as changed, so the palette starts empty and is computed
        // anew.
        configure_colors(toolbar, true);
    }
    // The tracer is idle when the mode is off or when there is nothing loaded to trace.
    m_colors_idle = !on || !m_colors_loaded;
    show_mode_curves(toolbar);
}

void ProjectSession::configure_colors(const ui::toolbar::State& toolbar, bool count_changed)
{
    vectorization::ColorTracing& c = *m_colors;
    if (count_changed) { c.set_palette({}); }
    c.set_max_colors(toolbar.preferences.color_count);
    c.set_upscale(toolbar.upscale);
    c.set_resolution_ratio(static_cast<double>(toolbar.curve_fitting_resolution_ratio));
    c.set_enable_corners(toolbar.enable_corners);
    // Any setting change while the mode runs on a loaded file makes advance_colors step again.
    if (m_all_colors && m_colors_loaded) { m_colors_idle = false; }
}

void ProjectSession::replace_palette_color(const ui::toolbar::State::PaletteEdit& edit)
{
    const vectorization::Palette* current = m_colors->palette();
    if (!current || current->empty()) { return; }
    vectorization::Palette palette = *current;
    const stdutils::RGBAColor picked(edit.color);
    std::size_t index = static_cast<std::size_t>(std::max(edit.index, 0));
    // A negative or out-of-range index falls back to the palette entry nearest the picked colour;
    // an index of -1 edits the closest match.
    if (edit.index < 0 || index >= palette.size())
    {
        vectorization::PaletteMatcher nearest(palette);
        index = nearest(picked.r, picked.g, picked.b);
    }
    // Only red, green and blue are taken from the picked colour.
    palette[index] = stdutils::RGBAColor(picked.r, picked.g, picked.b);
    m_colors->set_palette(palette);
    // A new palette restarts the colour stages when a file is loaded.
    if (m_colors_loaded) { m_colors_idle = false; }
}

void ProjectSession::update_color_layers(const ui::toolbar::State& toolbar)
{
    if (!m_all_colors || m_colors->state() != ColorState::Done) { return; }
    const std::vector<SaveSVG::ColorLayer> layers = m_colors->layers(layering(toolbar));
    std::vector<renderer::GraphicsHub::LayerInput> inputs;
    inputs.reserve(layers.size());
    // &layer.paths points into the local vector, which stays alive until this function returns,
    // after the hub call.
    for (const SaveSVG::ColorLayer& layer : layers) { inputs.push_back({to_color(layer.color), &layer.paths}); }
    // Every arc once: the nodes the layers share are drawn once.
    std::vector<renderer::GraphicsHub::BezierPath> arcs;
    if (const auto* paths = m_colors->arc_paths())
    {
        for (const auto& path : *paths)
        {
            // Arcs with no control points are skipped, and they are not counted as nodes either.
            if (!path.control_points.empty()) { arcs.push_back(path); }
        }
    }
    m_hub.update_color_layers(m_asset, inputs, arcs);
    m_layer_palette_index.clear();
    // Entry k gives layer k's palette index, which apply_layer_visibility uses to look up hidden
    // colours.
    for (const SaveSVG::ColorLayer& layer : layers) { m_layer_palette_index.push_back(layer.palette_index); }
    apply_layer_visibility(toolbar);

    const auto counts = m_colors->counts();
    m_color_counts.colors = counts.colors;
    m_color_counts.arcs = counts.arcs;
    m_color_counts.nodes = 0;
    // A cubic path with n segments has 3n + 1 points when open and 3n when closed. So 6 points
    // give 2 nodes when closed and 3 when open.
    for (const auto& arc : arcs) { m_color_counts.nodes += arc.closed ? arc.control_points.size() / 3 : arc.control_points.size() / 3 + 1; }
}

void ProjectSession::apply_layer_visibility(const ui::toolbar::State& toolbar)
{
    // The loop is bounded by both counts, so a hub with fewer layers is never indexed past its
    // end.
    for (std::size_t k = 0; k < m_layer_palette_index.size() && k < m_hub.nb_layers(m_asset); ++k)
    {
        const std::size_t i = m_layer_palette_index[k];
        // A palette index beyond hidden_colors counts as visible.
        m_hub.set_layer_visible(m_asset, k, !(i < toolbar.hidden_colors.size() && toolbar.hidden_colors[i]));
    }
}

std::vector<SaveSVG::ColorLayer> ProjectSession::visible_layers(const ui::toolbar::State& toolbar) const
{
    if (m_colors->state() != ColorState::Done) { return {}; }
    std::vector<SaveSVG::ColorLayer> layers = m_colors->layers(layering(toolbar));
    std::erase_if(layers, [&toolbar](const SaveSVG::ColorLayer& layer) {
        // This is the same hidden-colour test as apply_layer_visibility, applied to a fresh list
        // of layers.
        return layer.palette_index < toolbar.hidden_colors.size() && toolbar.hidden_colors[layer.palette_index];
    });
    return layers;
}

/// One step of the colour stages; a new palette goes to the strip, the finished tracing into
/// the hub.
void ProjectSession::advance_colors(const ui::toolbar::State& toolbar)
{
    if (!m_colors_loaded) { return; }
    const ColorState before = m_colors->state();
    // do_next_stage returns whether the tracer is now idle, which stops computing() once nothing
    // is left to run.
    m_colors_idle = m_colors->do_next_stage();
    const ColorState after = m_colors->state();
    m_colors_state = after;
    // When no stage changed, there is no new palette, no layers and no log line.
    if (after == before) { return; }
    m_last_stage_change = m_now;
    // The strip is filled when the palette stage is reached, or later while it is still empty.
    if (after == ColorState::Palette || (after > ColorState::Palette && m_palette_colors.empty()))
    {
        m_palette_colors.clear();
        if (const auto* palette = m_colors->palette())
        {
            for (const auto& c : *palette) { m_palette_colors.push_back(to_color(c)); }
        }
    }
    // Layers and the log line come only with the finished tracing.
    if (after != ColorState::Done) { return; }
    update_color_layers(toolbar);
    const auto t = m_colors->stage_times();
    std::ostringstream line;
    line << "Every colour traced: colours:" << m_color_counts.colors << "; arcs:" << m_color_counts.arcs << "; nodes:" << m_color_counts.nodes
         << "; ms: palette " << t.palette_ms << ", labels " << t.labels_ms << ", map " << t.planar_map_ms << ", fitting " << t.fitting_ms;
    stdutils::io::log_if(m_log, Severity::INFO, line.str());
}

/// The hub holds the curves of the mode: the finished colour layers, the finished single-colour
/// curves, or nothing while the mode's pipeline runs.
void ProjectSession::show_mode_curves(const ui::toolbar::State& toolbar)
{
    if (m_all_colors)
    {
        if (m_colors->state() == ColorState::Done) { update_color_layers(toolbar); }
        else { m_hub.clear_geometry(m_asset); }
        return;
    }
    if (m_vectorization.state() == State::VectorizationIsDone) { update_curves(curves_selection(toolbar)); }
    else { m_hub.clear_geometry(m_asset); }
}

void ProjectSession::update_curves(CurvesSelection curves)
{
    // Nothing is done in the every-colour mode or before the vectorization is done.
    if (m_all_colors || m_vectorization.state() != State::VectorizationIsDone) { return; }
    if (const auto* paths = m_vectorization.cubic_bezier_paths(curves)) { m_hub.update_geometry(m_asset, *paths); }
}

void ProjectSession::set_stroke_width(float stroke_width_px) { m_hub.update_geometric_properties(m_asset, {stroke_width_px}); }

void ProjectSession::count_uploads(const ImageUploads& uploads) noexcept
{
    if (uploads.empty()) { return; }
    // Frames with at least one upload are counted, together with the total number of images
    // uploaded.
    ++m_upload_frames;
    m_uploaded_images += static_cast<unsigned>(uploads.size());
}

}  // namespace app
