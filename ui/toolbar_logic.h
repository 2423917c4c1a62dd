#pragma once
// The toolbar's rules without the widgets: the state it returns each frame, the bits of what
// changed, the colour pickers' pipettes, the view-mode transitions and the zoom precedence.
// `Toolbar` (ui/toolbar.h) draws the controls, records which fired, and runs these rules; they
// need no window, so they are tested headless.
//
// Frame order (see Toolbar::visit):
//   begin_frame   - consumes the one-shot inputs (forced upscale, a colour from the pipette),
//                   forces the segmentation colour to grey on grayscale images, greys out the
//                   background picker under the checkerboard;
//   (the widgets)  - toggles flip their bools and set their bits directly;
//   end_frame     - zoom command, pipette destination, colour and slider changes, view mode,
//                   pipette disarming.

#include <array>
#include <cstdint>
#include <optional>

namespace ui::toolbar {

using Color = std::array<float, 4>;  ///< red, green, blue, alpha in 0..1

/// Bits of State::changes.
namespace Changes {
inline constexpr std::uint32_t Zoom = 0x1;  ///< a zoom button or shortcut fired
inline constexpr std::uint32_t BackgroundColor = 0x2;
inline constexpr std::uint32_t Grayscale = 0x4;  ///< the grayscale toggle was clicked
inline constexpr std::uint32_t SegmentationColor = 0x8;
inline constexpr std::uint32_t SelectionInversion = 0x10;
inline constexpr std::uint32_t ColorTolerance = 0x20;
inline constexpr std::uint32_t Precision = 0x40;  ///< the resolution ratio changed
inline constexpr std::uint32_t Corners = 0x80;
inline constexpr std::uint32_t ShowVectorizationInfo = 0x100;
inline constexpr std::uint32_t ShowVectorizationNodes = 0x200;
inline constexpr std::uint32_t PathStyle = 0x400;
inline constexpr std::uint32_t StrokeColor = 0x800;
inline constexpr std::uint32_t StrokeWidth = 0x1000;
inline constexpr std::uint32_t FillColor = 0x2000;
inline constexpr std::uint32_t ViewMode = 0x4000;             ///< split, flip or a visibility button
inline constexpr std::uint32_t SegmentationPreview = 0x8000;  ///< not a change: preview wanted this frame
inline constexpr std::uint32_t Silhouette = 0x10000;
inline constexpr std::uint32_t CheckerboardOn = 0x20000;  ///< only when switched on
inline constexpr std::uint32_t Upscale = 0x40000;
inline constexpr std::uint32_t ShowViewInfo = 0x80000;
}  // namespace Changes

/// What the toolbar steers, returned every frame.
struct State
{
    std::uint32_t changes = 0;  ///< Changes bits of the last visit
    int zoom_command = 0;       ///< 0 none, 1 actual size, 2 fit, 3 zoom in, 4 zoom out
    bool grayscale = false;
    bool enable_corners = false;
    bool silhouette_only = false;
    int color_picker_destination = 0;  ///< armed pipette: 0 none, 1 background, 2 segmentation
    Color background_color{0.f, 0.f, 0.f, 1.f};
    Color segmentation_color{0.f, 0.f, 0.f, 1.f};
    float color_tolerance = 0.5f;  ///< tolerance slider / 100
    bool selection_inversion = false;
    float curve_fitting_resolution_ratio = 1.f;  ///< precision slider through the resolution table
    int image_view = 1;                          ///< 0 hidden, 1 split, 2 shown
    int curve_fitting_view = 1;                  ///< 0 hidden, 1 split, 2 shown
    bool stroke_color_follows = true;
    bool fill_color_follows = true;
    Color stroke_color{0.f, 0.f, 0.f, 1.f};
    Color fill_color{0.f, 0.f, 0.f, 1.f};
    bool checkerboard_background = false;
    bool upscale = false;
};

/// What the project actions tell the toolbar each frame.
struct Input
{
    bool project_open = false;
    bool shortcuts_enabled = true;
    bool grayscale_image = false;  ///< the open image is grayscale
    bool force_upscale = false;
    bool apply_force_upscale = false;   ///< one-shot: upscale = force_upscale; cleared when used
    std::optional<Color> picked_color;  ///< from the viewport's pipette; emptied when used
};

/// One colour picker's state (background or segmentation).
struct ColorPickerState
{
    Color color{0.f, 0.f, 0.f, 1.f};
    Color previous{0.f, 0.f, 0.f, 1.f};
    bool pipette_armed = false;
    bool widget_active = false;      ///< its picker widget is being dragged this frame
    bool picked_this_frame = false;  ///< a pipette colour arrived this frame
    bool enabled = true;
};

/// The two pickers; arming one pipette disarms the other.
struct Pickers
{
    ColorPickerState background;
    ColorPickerState segmentation;

    /// Arms (or disarms) one pipette; arming disarms the other one.
    void set_armed(int destination, bool armed) noexcept;
};

/// The controls of the frame that fired (clicked or by shortcut).
struct Fired
{
    bool zoom_actual_size = false;
    bool zoom_fit = false;
    bool zoom_in = false;
    bool zoom_out = false;
    bool split = false;
    bool flip = false;
    bool image_visibility = false;
    bool contours_visibility = false;
};

/// The controls that change the view mode.
enum class ViewControl
{
    Split,
    Flip,
    ImageVisibility,
    ContoursVisibility,
};

/// The view-mode transition of one control (I = image_view, C = curve_fitting_view; 0 hidden,
/// 1 split, 2 shown):
///   split:    I = 1 -> (2, 2); otherwise -> (1, 1)
///   flip:     I = 0 -> (2, 0); otherwise -> (0, 2)
///   image:    0 -> 2; 1 -> 2 with C = 0; 2 -> 0
///   contours: C = 0 -> 2; C = 2 -> 0; C = 1 with I = 1 -> (0, 2)
void apply_view_transition(ViewControl control, int& image_view, int& curve_fitting_view) noexcept;

/// The zoom command when several fired in one frame: fit (2) before actual size (1) before zoom
/// out (4) before zoom in (3); 0 when none fired.
int zoom_command(const Fired& fired) noexcept;

/// The resolution ratio of a precision slider position (1..100): the shared precision table.
float resolution_ratio(int precision_slider) noexcept;

/// Grey of the same mean: red, green and blue all (r + g + b) / 3.
Color to_gray(const Color& color) noexcept;

/// Start of a visit: clears `changes`; applies and clears the forced upscale; resets the
/// pickers' per-frame flags and enables them; takes the pipette's colour into the picker of the
/// armed destination (1 background, 2 segmentation, 0 dropped) and empties it; makes the
/// segmentation colour grey on grayscale images; greys out the background picker and disarms its
/// pipette while a project is open with the checkerboard on.
void begin_frame(State& state, Pickers& pickers, Input& input) noexcept;

/// End of a visit, after the widgets: zoom command, pipette destination, colour changes (a
/// colour picked this frame counts even when equal), following stroke and fill colours,
/// tolerance and precision from the sliders, the view mode (first fired of split, flip, image,
/// contours), and the pipettes disarmed by what changed.
void end_frame(State& state, Pickers& pickers, const Fired& fired, int tolerance_slider, int precision_slider) noexcept;

}  // namespace ui::toolbar
