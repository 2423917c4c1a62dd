#pragma once
// The toolbar's rules without the widgets: the state it returns each frame, the bits of what
// changed, the colour pickers' pipettes, the view modes and their transitions, the zoom
// precedence, the preferences the toolbar keeps for the settings file, and the edits that reach
// the toolbar from elsewhere (the viewport's pipette, the colour selection window, the settings
// and output windows). `Toolbar` (ui/toolbar.h) draws the controls, records which fired, and runs
// these rules; they need no window, so they are tested headless.
//
// Frame order (see Toolbar::visit):
//   begin_frame   - forces the segmentation colour to grey on grayscale images, greys out the
//                   background picker under the checkerboard;
//   (the widgets)  - toggles flip their fields and set their bits directly;
//   end_frame     - zoom command, pipette destination, colour and slider changes, view mode,
//                   pipette disarming.
// What the toolbar changed is applied by the application from one table of {bit, effect}
// (app/toolbar_effects.h); what is only drawn reaches the viewport through its input
// (ui/viewport_input.h).

#include "renderer/draw_command.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

struct PersistentSettings;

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
inline constexpr std::uint32_t AllColors = 0x100000;        ///< every colour traced, or one
inline constexpr std::uint32_t ColorCount = 0x200000;       ///< the "Colours" slider
inline constexpr std::uint32_t Layering = 0x400000;         ///< stacked or cutout
inline constexpr std::uint32_t LayerVisibility = 0x800000;  ///< a swatch hid or showed its colour
inline constexpr std::uint32_t PaletteColor = 0x1000000;    ///< a palette colour replaced (State::palette_edit)
}  // namespace Changes

/// How a layer (the source image, the curves) is shown.
enum class ViewMode : int
{
    Hidden = 0,
    Split = 1,  ///< in its half of the split view: the image on the left, the curves on the right
    Shown = 2,
};
/// The layer is drawn (split or shown).
inline bool is_visible(ViewMode mode) noexcept { return mode != ViewMode::Hidden; }

/// The zoom the view is asked for this frame.
enum class ZoomCommand : int
{
    None = 0,
    ActualSize = 1,
    Fit = 2,
    ZoomIn = 3,
    ZoomOut = 4,
};

/// Where the viewport's pipette sends its colour: the picker whose pipette is armed.
enum class PickerDestination : int
{
    None = 0,
    Background = 1,
    Segmentation = 2,
    Palette = 3,  ///< a colour of the palette strip (State::palette_target)
};

/// The colours the palette strip holds, at most.
inline constexpr int max_color_count = 64;
inline constexpr int min_color_count = 2;

/// What the toolbar keeps between runs in the settings file: read at start-up and after the
/// settings' "Reset to defaults", written back at the end of the run.
struct Preferences
{
    renderer::PathStyle path_style = renderer::PathStyle::Filled;
    float stroke_width_px = 1.f;  ///< pixels
    bool show_view_info = true;
    bool show_vectorization_info = true;
    bool show_vectorization_nodes = false;
    bool all_colors = false;  ///< every colour of the image traced at once
    int color_count = 8;      ///< colours of the palette in that mode, 2..64
    bool cutout = false;      ///< the colours' layering: cutout, else stacked
};
Preferences preferences_from(const PersistentSettings& settings) noexcept;
void store_preferences(const Preferences& preferences, PersistentSettings& settings) noexcept;

/// What the toolbar steers, returned every frame.
struct State
{
    std::uint32_t changes = 0;  ///< Changes bits of the last visit
    ZoomCommand zoom_command = ZoomCommand::None;
    bool grayscale = false;
    bool enable_corners = false;
    bool silhouette_only = false;
    PickerDestination color_picker_destination = PickerDestination::None;  ///< the armed pipette
    Color background_color{0.f, 0.f, 0.f, 1.f};
    Color segmentation_color{0.f, 0.f, 0.f, 1.f};
    float color_tolerance = 0.5f;  ///< tolerance slider / 100
    bool selection_inversion = false;
    float curve_fitting_resolution_ratio = 1.f;  ///< precision slider through the resolution table
    ViewMode image_view = ViewMode::Split;
    ViewMode curve_fitting_view = ViewMode::Split;
    bool stroke_color_follows = true;
    bool fill_color_follows = true;
    Color stroke_color{0.f, 0.f, 0.f, 1.f};
    Color fill_color{0.f, 0.f, 0.f, 1.f};
    bool checkerboard_background = false;
    bool upscale = false;
    Preferences preferences;
    /// Per palette index: the colour's layer is hidden (every colour mode).
    std::vector<char> hidden_colors;
    /// The swatch the palette's pipette replaces; -1: the palette colour nearest the picked one.
    int palette_target = -1;
    /// The palette colour replaced this frame (PaletteColor): the swatch (-1: the nearest) and
    /// the colour picked.
    struct PaletteEdit
    {
        int index = -1;
        Color color{0.f, 0.f, 0.f, 1.f};
    };
    std::optional<PaletteEdit> palette_edit;
};

/// What the application tells the toolbar each frame.
struct Input
{
    bool project_open = false;
    bool shortcuts_enabled = true;
    bool grayscale_image = false;  ///< the open image is grayscale
    /// The colour selection window's open flag: its button shows it and flips it.
    bool* color_selection_open = nullptr;
    /// Every colour mode: the palette traced with (empty before it exists).
    std::span<const Color> palette;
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
    ColorPickerState palette;  ///< only its pipette: the palette strip's

    /// Arms (or disarms) one pipette; arming disarms the others.
    void set_armed(PickerDestination destination, bool armed) noexcept;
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
void apply_view_transition(ViewControl control, ViewMode& image_view, ViewMode& curve_fitting_view) noexcept;

/// The zoom command when several fired in one frame: fit before actual size before zoom out
/// before zoom in; None when none fired.
ZoomCommand zoom_command(const Fired& fired) noexcept;

/// The resolution ratio of a precision slider position (1..100): the shared precision table.
float resolution_ratio(int precision_slider) noexcept;

/// Grey of the same mean: red, green and blue all (r + g + b) / 3.
Color to_gray(const Color& color) noexcept;

/// Start of a visit: clears `changes` and the palette edit; resets the pickers' per-frame flags
/// and enables them; makes the segmentation colour grey on grayscale images; greys out the
/// background picker and disarms its pipette while a project is open with the checkerboard on;
/// keeps one visibility flag per palette colour (all shown again when the palette's size changes).
void begin_frame(State& state, Pickers& pickers, const Input& input) noexcept;

/// End of a visit, after the widgets: zoom command, pipette destination, colour changes (a
/// colour picked this frame counts even when equal), following stroke and fill colours,
/// tolerance and precision from the sliders, the view mode (first fired of split, flip, image,
/// contours), and the pipettes disarmed by what changed (a switch of mode disarms them all; the
/// segmentation pipette has nothing to do in every colour mode, the palette's in one colour).
void end_frame(State& state, Pickers& pickers, const Fired& fired, int tolerance_slider, int precision_slider) noexcept;

// ---------------------------------------------------------------------------------------------
// Edits from outside the toolbar. Each returns the bits it raised (also added to
// state.changes) for the application to apply.
// ---------------------------------------------------------------------------------------------

/// A colour from the viewport's pipette, taken at once: into the picker of the armed destination
/// (dropped when none is armed), grey for the segmentation picker when the image or the toolbar
/// works in grayscale, then the colour rules of end_frame (a picked colour counts even when
/// equal; stroke and fill follow; the other pipette disarmed). For the palette: the palette edit
/// of the target swatch (PaletteColor), and its pipette disarmed with the target forgotten.
std::uint32_t take_picked_color(State& state, Pickers& pickers, const Color& color, bool grayscale_image) noexcept;

/// What the colour selection window changed this frame: the new values of what was edited.
struct PathColorEdits
{
    std::optional<bool> fill_color_follows = std::nullopt;
    std::optional<Color> fill_color = std::nullopt;
    std::optional<bool> stroke_color_follows = std::nullopt;
    std::optional<Color> stroke_color = std::nullopt;
    std::optional<float> stroke_width_px = std::nullopt;
    bool reset_to_defaults = false;  ///< stroke width to the default, both colours follow
};
/// The colour selection window's edits: the new values with the bits of the colours and the
/// width edited (the follow flags raise none themselves), the defaults restored on a reset
/// (StrokeWidth), then the following stroke and fill colours (their bits when they change).
std::uint32_t apply_path_color_edits(State& state, const PathColorEdits& edits, float default_stroke_width_px) noexcept;

/// A new stroke width from another editor (the settings window, the output windows' preview):
/// StrokeWidth when it differs.
std::uint32_t set_stroke_width(State& state, float stroke_width_px) noexcept;

/// A click on palette swatch `index`: with the palette's pipette armed it becomes the pipette's
/// target (again: no target); otherwise its colour is hidden or shown again (LayerVisibility).
std::uint32_t click_swatch(State& state, const Pickers& pickers, std::size_t index) noexcept;

/// New preferences (the settings' "Reset to defaults"): the bits of the fields that differ.
std::uint32_t set_preferences(State& state, const Preferences& preferences) noexcept;

// ---------------------------------------------------------------------------------------------
// Fitting a section's controls into its width
// ---------------------------------------------------------------------------------------------
//
// A section lays its items out from left to right. When they do not fit its width on one line,
// it gives way in this order, each step only when the previous one is not enough:
//   1. the text labels go (the control each precedes shows the label's text in its tooltip);
//   2. the sliders shrink from their preferred width towards their usable minimum;
//   3. what is left wraps onto more lines, whole groups (the runs between separators) first, a
//      group wider than the section item by item; a separator that would start a line is not drawn.
// A slider always takes the room left on its line (at least its minimum): at ease, the band's
// spare width goes to the sliders.

enum class ItemKind
{
    Control,    ///< a button, toggle or swatch: always drawn, at its width
    Label,      ///< text before a control: dropped first
    Slider,     ///< as wide as the room left on its line, never below the minimum
    Separator,  ///< between groups; never at the start of a line
};

struct LayoutItem
{
    ItemKind kind = ItemKind::Control;
    float width = 0.f;  ///< screen units; for a slider its minimum is LayoutMetrics::slider_min
};

struct LayoutMetrics
{
    float room = 0.f;              ///< width inside the section, screen units
    float spacing = 8.f;           ///< between two items on a line
    float slider_min = 100.f;      ///< the narrowest usable slider
    float slider_preferred = 160.f;  ///< the width a slider asks for before labels are dropped
};

struct ItemPlace
{
    bool shown = true;
    int line = 0;
    float x = 0.f;      ///< from the section's left content edge
    float width = 0.f;  ///< as drawn (a slider's width after the fitting)
};

struct SectionLayout
{
    std::vector<ItemPlace> items;  ///< one per LayoutItem, same order
    int lines = 1;
    bool labels_shown = true;
};

/// The layout of a section's items within `metrics.room` (see the steps above). A control wider
/// than the room still gets a line of its own (it is the one thing that can stick out).
SectionLayout fit_section(std::span<const LayoutItem> items, const LayoutMetrics& metrics);

}  // namespace ui::toolbar
