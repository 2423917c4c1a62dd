#pragma once
// The rules of the project that need no window: when a project counts as open or as computing,
// when saving is possible, how long the transient displays last, which dropped paths are taken,
// what the window title says, the colour under the pipette, the refusal of a pending open while
// computing and the completion log line. The project session (app/project_session.h) and the
// project actions (app/project_actions.h) apply them every frame; they are tested headless.

#include "stdutils/log_fn.h"
#include "ui/output_logic.h"
#include "ui/toolbar_logic.h"
#include "vectorization/image_defaults.h"
#include "vectorization/vectorization.h"

#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace app {

using Duration = std::chrono::steady_clock::duration;
using Color = std::array<float, 4>;

/// How a project is closed: Soft keeps the toolbar's settings for the next image (another image
/// replaces the project); Hard resets the toolbar from the persistent settings (the menu's
/// "Close", a load failure, the shutdown).
enum class CloseProjectPolicy : int
{
    Soft = 0,
    Hard = 1,
};

/// A project is open in every state but Initial and KilledWorker.
bool is_project_open(Vectorization::State state) noexcept;
/// A project is open and its vectorization is not done yet (some stage remains or is pending).
bool computation_in_progress(bool project_open, Vectorization::State state) noexcept;
/// The vectorization is done and its paths for the selection exist and are not empty.
bool can_save(Vectorization::State state, const Vectorization::BezierPaths* paths) noexcept;

/// The colour-distance image stays visible while the whole seconds of `now` minus the whole
/// seconds of the last segmentation change (each truncated on its own) are below 3.
bool recent_segmentation_change(Duration now, Duration last_change) noexcept;
/// The progress bar shows past Initial when the setting allows it, while computing and until
/// the whole milliseconds of `now` minus those of the last stage change (each truncated on its
/// own) reach 500.
bool show_progress_bar(Vectorization::State state, bool progress_bar_show, Duration now, Duration last_stage_change) noexcept;

/// A dropped path is taken when it names an existing entry that is not a directory.
bool accept_dropped_path(const std::filesystem::path& path);

/// The parameters a newly loaded image is traced with: the toolbar's, with the upscaled source
/// when the image's larger side is below `upscale_threshold` pixels and the grayscale image
/// forced for grayscale sources.
vectorization::NewImageParameters new_image_parameters(const ui::toolbar::State& toolbar, bool grayscale_image, unsigned width,
                                                       unsigned height, int upscale_threshold);

/// "<display name> - <file name> (<format> <width>x<height>)".
std::string window_title(std::string_view display_name, std::string_view file_name, std::string_view format, unsigned width,
                         unsigned height);

/// The world box an image covers (ui::output::source_world_box of its coordinates), as (x min,
/// y min, x max, y max).
std::array<double, 4> image_world_extent(const shapes::ImageCoordinates<double, unsigned int>& coordinates);
/// The coordinates of the source image for the output windows; a 0 x 0 image at scale 1 without
/// one.
ui::output::SourceCoordinates source_coordinates(const Vectorization& vectorization);

/// The colour the pipette picks at a world point: the pixel of the current colour image when
/// the point lies on it (bounds included), else the toolbar's background colour; grey (the mean
/// of red, green and blue, opaque) when the toolbar works in grayscale (one colour traced).
/// Nothing without image.
std::optional<Color> pick_color(const Vectorization& vectorization, const ui::toolbar::State& toolbar, const shapes::Vect2d<double>& point);

/// A pending open path while computing: the "Computation in progress" alert of the open action
/// is shown and the path forgotten. True when it refused.
bool refuse_pending_open_while_computing(std::filesystem::path& pending, bool computing, const stdutils::io::LogFn* log);

/// The completion line: "Vectorization completed: SEG{ ... }; FIT{ ... }; INFO{ ... }".
std::string completion_message(const Vectorization& vectorization, CurvesSelection curves);

}  // namespace app
