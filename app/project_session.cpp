#include "app/project_session.h"

#include "bitmap/io/file_format.h"
#include "desktop/dialogs.h"
#include "gui/static_string.h"
#include "identity/identity.h"
#include "settings/persistent_settings.h"
#include "stdutils/io.h"
#include "vectorization/image_defaults.h"

namespace app {

namespace {

namespace Severity = stdutils::io::Severity;
using State = Vectorization::State;
using SourceSelection = Vectorization::SourceSelection;
using ui::viewport::ImageId;

constexpr localize::StaticString alert_load_failed_title("alert-failed-to-load-image-file-title", "Failed to load the image file");
constexpr int warning_level = 2;

}  // namespace

SourceSelection source_selection(const ui::toolbar::State& toolbar) noexcept
{
    return toolbar.upscale ? SourceSelection::Upscaled2x : SourceSelection::Original;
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
{
    m_runner.refresh_state();
}

std::optional<ProjectSession::Opened> ProjectSession::open_image(const std::filesystem::path& path, const ui::toolbar::State& toolbar,
                                                                 const PersistentSettings& settings)
{
    Vectorization& v = m_vectorization;
    const Vectorization::ColorImageBundle* source = vectorization::open_image_file(v, path, settings.transparent_image_background);
    m_runner.refresh_state();
    if (!source)
    {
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
    opened.world_box.add(extent[0], extent[1]).add(extent[2], extent[3]);
    opened.uploads.push_back({ImageId::SourceColor, source});
    if (const auto* gray = v.get_grayscale_component(SourceSelection::Original))
    {
        opened.uploads.push_back({ImageId::SourceGrayscale, gray});
    }
    count_uploads(opened.uploads);

    // Every pipeline parameter from the toolbar, the upscaled source by the image's size, and
    // grayscale forced for grayscale images; the curves' stroke width.
    const vectorization::NewImageParameters p = new_image_parameters(toolbar, info.is_grayscale, m_image_width, m_image_height,
                                                                     settings.read_only.force_upscale_image_size_threshold);
    opened.upscale = p.upscale;
    vectorization::configure_new_image(v, *source, p);
    m_runner.refresh_state();
    set_stroke_width(toolbar.preferences.stroke_width_px);
    return opened;
}

void ProjectSession::close()
{
    m_grayscale_image = false;
    m_hub.clear_geometry(m_asset);
    m_vectorization.reset_context();
    m_runner.refresh_state();
}

ImageUploads ProjectSession::advance(const ui::toolbar::State& toolbar)
{
    m_runner.do_next_stage();
    if (m_runner.changed()) { m_last_stage_change = m_now; }
    ImageUploads uploads;
    if (!m_runner.advanced()) { return uploads; }
    Vectorization& v = m_vectorization;
    switch (v.state())
    {
        case State::UpscaledImage:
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
            if (distance && distance->image.width() > 0 && distance->image.height() > 0)
            {
                uploads.push_back({ImageId::ColorDistance, distance});
            }
            break;
        }
        case State::CurveFitting:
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

bool ProjectSession::computing() const noexcept { return computation_in_progress(is_open(), m_vectorization.state()); }

bool ProjectSession::can_save(CurvesSelection curves) const noexcept
{
    return app::can_save(m_vectorization.state(), m_vectorization.cubic_bezier_paths(curves));
}

bool ProjectSession::show_color_distance(const ui::toolbar::State& toolbar, bool preview_asked) const
{
    const auto* distance = m_vectorization.get_color_distance_component(source_selection(toolbar));
    const bool has_distance = distance && distance->image.width() > 0 && distance->image.height() > 0;
    return has_distance && (preview_asked || recent_segmentation_change(m_now, m_last_segmentation_change));
}

bool ProjectSession::show_progress_bar(bool setting) const noexcept
{
    return app::show_progress_bar(m_vectorization.state(), setting, m_now, m_last_stage_change);
}

void ProjectSession::update_curves(CurvesSelection curves)
{
    if (m_vectorization.state() != State::VectorizationIsDone) { return; }
    if (const auto* paths = m_vectorization.cubic_bezier_paths(curves)) { m_hub.update_geometry(m_asset, *paths); }
}

void ProjectSession::set_stroke_width(float stroke_width_px) { m_hub.update_geometric_properties(m_asset, {stroke_width_px}); }

void ProjectSession::count_uploads(const ImageUploads& uploads) noexcept
{
    if (uploads.empty()) { return; }
    ++m_upload_frames;
    m_uploaded_images += static_cast<unsigned>(uploads.size());
}

}  // namespace app
