/*
 * Implements the project rules that need no window: tests on the vectorization state, the timing
 * tests for the colour-distance image and the progress bar, the dropped-path check, the new-image
 * parameters, the title text, the conversion from image coordinates to a world box, the pipette
 * colour and the completion log line. None of the functions keeps state; each reads only its
 * arguments and the vectorization it is given. This lets the session and the actions call them
 * every frame, in any order.
 */
#include "app/project_rules.h"

#include "desktop/dialogs.h"
#include "gui/static_string.h"

#include <algorithm>
#include <cmath>
#include <system_error>

namespace app {

namespace {
using State = Vectorization::State;
using localize::StaticString;

constexpr StaticString alert_open_computing_title("alert-open-image-computation-is-in-progress-title", "Computation in progress");
constexpr StaticString alert_open_computing_text("alert-open-image-computation-is-in-progress-text",
                                                 "Cannot open a file while vectorization is still in progress");
constexpr int warning_level = 2;
}  // namespace

bool is_project_open(State state) noexcept { return state != State::Initial && state != State::KilledWorker; }

bool computation_in_progress(bool project_open, State state) noexcept { return project_open && state != State::VectorizationIsDone; }

bool can_save(State state, const Vectorization::BezierPaths* paths) noexcept
{
    // The selection may have no curves at all, so a null pointer is tested before empty() is
    // called.
    return state == State::VectorizationIsDone && paths && !paths->empty();
}

bool recent_segmentation_change(Duration now, Duration last_change) noexcept
{
    using std::chrono::duration_cast;
    using std::chrono::seconds;
    // Each side is truncated to whole seconds before the subtraction. So a change at 3.1 s and now
    // at 5.9 s give 5 - 3 = 2, and the image stays visible although 2.8 s have passed. At 6.0 s
    // the difference is 3 and it hides.
    return duration_cast<seconds>(now).count() - duration_cast<seconds>(last_change).count() < 3;
}

bool show_progress_bar(State state, bool progress_bar_show, Duration now, Duration last_stage_change) noexcept
{
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    // Initial and every state ordered before it hide the bar, so this test relies on the enum's
    // order of stages.
    if (state <= State::Initial || !progress_bar_show) { return false; }
    // Once done, the bar lingers. A change at 1.200 s and now at 1.690 s give 490 ms, so it still
    // shows. At 1.700 s the difference is 500 and it hides.
    return state < State::VectorizationIsDone
           || duration_cast<milliseconds>(now).count() - duration_cast<milliseconds>(last_stage_change).count() < 500;
}

bool accept_dropped_path(const std::filesystem::path& path)
{
    // The error_code overload keeps a failing status query from throwing, and any error refuses
    // the path.
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    return !ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

vectorization::NewImageParameters new_image_parameters(const ui::toolbar::State& t, bool grayscale_image, unsigned width, unsigned height,
                                                       int upscale_threshold)
{
    vectorization::NewImageParameters p;
    // A negative threshold is clamped to 0 before the unsigned cast, since -1 would otherwise wrap
    // to a huge threshold.
    p.upscale = vectorization::upscale_by_default(width, height, static_cast<unsigned>(std::max(upscale_threshold, 0)));
    // A grayscale source forces grayscale even when the toolbar's toggle is off.
    p.grayscale = grayscale_image || t.grayscale;
    p.segmentation_color = t.segmentation_color;
    p.color_tolerance = t.color_tolerance;
    p.inversion = t.selection_inversion;
    p.resolution_ratio = static_cast<double>(t.curve_fitting_resolution_ratio);
    p.enable_corners = t.enable_corners;
    return p;
}

std::string window_title(std::string_view display_name, std::string_view file_name, std::string_view format, unsigned width,
                         unsigned height)
{
    std::string title(display_name);
    // For file a.png in PNG at 640 x 480 this gives "<display name> - a.png (PNG 640x480)".
    title.append(" - ").append(file_name).append(" (").append(format).append(" ");
    title.append(std::to_string(width)).append("x").append(std::to_string(height)).append(")");
    return title;
}

std::array<double, 4> image_world_extent(const shapes::ImageCoordinates<double, unsigned int>& c)
{
    // The size, origin and scale are packed in the same order that source_coordinates uses.
    const auto box =
        ui::output::source_world_box({static_cast<double>(c.size.x), static_cast<double>(c.size.y), c.origin.x, c.origin.y, c.scale});
    return {box.x_min, box.y_min, box.x_max, box.y_max};
}

ui::output::SourceCoordinates source_coordinates(const Vectorization& vectorization)
{
    const auto* b = vectorization.get_color_image(Vectorization::SourceSelection::Original);
    // Without an original image, a zero-size source at scale 1 is returned instead of nothing.
    if (!b) { return {0.0, 0.0, 0.0, 0.0, 1.0}; }
    const auto& c = b->coordinates;
    return {static_cast<double>(c.size.x), static_cast<double>(c.size.y), c.origin.x, c.origin.y, c.scale};
}

std::optional<Color> pick_color(const Vectorization& vectorization, const ui::toolbar::State& toolbar, const shapes::Vect2d<double>& point)
{
    // The current colour image is read, with the original as the fallback selection; null means no
    // image is loaded.
    const auto* bundle = vectorization.get_current_color_image_or(Vectorization::SourceSelection::Original);
    if (!bundle) { return std::nullopt; }
    const auto& c = bundle->coordinates;
    const auto extent = image_world_extent(c);
    // Both bounds are inclusive, so a point on x max counts as inside; the clamp below keeps its
    // pixel in range.
    const bool inside = extent[0] <= point.x && point.x <= extent[2] && extent[1] <= point.y && point.y <= extent[3];
    Color color = toolbar.background_color;
    if (inside)
    {
        // The pixel under the point: origin + point / scale, clamped to the last pixel, rounded
        // half away from zero, 0 when negative.
        const auto pixel_of = [](double world, double origin, double scale, double size) {
            // With origin 0, scale 1 and size 100: world 99.7 becomes min(99.7, 99) = 99; world
            // 12.5 rounds to 13; world -0.4 rounds to -0, and max turns that into 0.
            return std::max(std::round(std::min(origin + world / scale, size - 1.0)), 0.0);
        };
        const double px = pixel_of(point.x, c.origin.x, c.scale, c.size.x);
        const double py = pixel_of(point.y, c.origin.y, c.scale, c.size.y);
        const bitmap::ColorPixel pixel = bundle->image(static_cast<std::uint32_t>(px), static_cast<std::uint32_t>(py));
        color = {pixel.r / 255.f, pixel.g / 255.f, pixel.b / 255.f, pixel.a / 255.f};
    }
    // Gray is only forced for single-colour grayscale tracing; in the every-colour mode the picked
    // colour stays in colour.
    if (toolbar.grayscale && !toolbar.preferences.all_colors)
    {
        // Alpha is dropped, so grey is always opaque.
        const float g = std::clamp((color[0] + color[1] + color[2]) / 3.f, 0.f, 1.f);
        color = {g, g, g, 1.f};
    }
    return color;
}

bool refuse_pending_open_while_computing(std::filesystem::path& pending, bool computing, const stdutils::io::LogFn* log)
{
    // With no pending path, or with nothing computing, nothing happens and the caller goes on
    // opening as usual.
    if (pending.empty() || !computing) { return false; }
    desktop::blocking_ui_alert(alert_open_computing_title.c_str(), alert_open_computing_text.c_str(), warning_level, log);
    // The path is cleared after the alert, so the same pending path does not raise the alert again
    // next frame.
    pending.clear();
    return true;
}

std::string completion_message(const Vectorization& vectorization, CurvesSelection curves)
{
    using Params = Vectorization::Params;
    std::string msg = "Vectorization completed: ";
    msg.append("SEG{ ").append(vectorization.parameters_summary(Params::Segmentation)).append(" }; ");
    msg.append("FIT{ ").append(vectorization.parameters_summary(Params::Fitting)).append(" }; ");
    msg.append("INFO{ ").append(vectorization.info_summary(curves)).append(" }");
    return msg;
}

}  // namespace app
