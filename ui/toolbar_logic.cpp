/*
 * Holds the toolbar's state rules apart from its drawing, plus the layout of a section's controls.
 * Each frame, begin_frame clears the per-frame bits and prepares the pickers. The frame's controls
 * then write the pickers and Fired, and end_frame turns them into State fields, OR-ing one Changes
 * bit per kind of change into state.changes. The changes from outside the frame (a picked colour,
 * colour-window edits, stroke width, swatch clicks, preferences) raise bits in the same word and
 * also return the bits they raised. fit_section decides which controls of a section are shown, on
 * which line and at what x.
 */
#include "ui/toolbar_logic.h"

#include "settings/persistent_settings.h"
#include "vectorization/image_defaults.h"

#include <algorithm>
#include <utility>

namespace ui::toolbar {

namespace {

/// The colour rules of a frame: a picker's colour that changed (or was picked this frame) becomes
/// the state's, the stroke and fill colours follow the segmentation colour when they are set to,
/// and a new colour disarms the other picker's pipette. Returns the bits raised.
std::uint32_t color_rules(State& state, Pickers& pickers) noexcept
{
    std::uint32_t bits = 0;
    // picked_this_frame raises the bit even when the picked colour equals the current one, so a
    // pick is always reported.
    if (pickers.background.picked_this_frame || pickers.background.color != state.background_color)
    {
        state.background_color = pickers.background.color;
        bits |= Changes::BackgroundColor;
    }
    if (pickers.segmentation.picked_this_frame || pickers.segmentation.color != state.segmentation_color)
    {
        state.segmentation_color = pickers.segmentation.color;
        bits |= Changes::SegmentationColor;
    }
    if (bits & Changes::BackgroundColor) { pickers.segmentation.pipette_armed = false; }
    if (bits & Changes::SegmentationColor) { pickers.background.pipette_armed = false; }
    return bits;
}

/// Stroke and fill take the segmentation colour while they follow it.
std::uint32_t follow_rules(State& state) noexcept
{
    std::uint32_t bits = 0;
    // The colours are compared before copying, so a follower that already matches raises no bit;
    // callers run this after color_rules so a new segmentation colour reaches stroke and fill in
    // the same call.
    if (state.stroke_color_follows && state.stroke_color != state.segmentation_color)
    {
        state.stroke_color = state.segmentation_color;
        bits |= Changes::StrokeColor;
    }
    if (state.fill_color_follows && state.fill_color != state.segmentation_color)
    {
        state.fill_color = state.segmentation_color;
        bits |= Changes::FillColor;
    }
    return bits;
}

}  // namespace

Preferences preferences_from(const PersistentSettings& settings) noexcept
{
    Preferences p;
    p.path_style = renderer::path_style_from_int(settings.vectorization_path_style);
    p.stroke_width_px = settings.vectorization_stroke_width_px;
    p.show_view_info = settings.show_view_info;
    p.show_vectorization_info = settings.show_vectorization_info;
    p.show_vectorization_nodes = settings.show_vectorization_nodes;
    p.all_colors = settings.all_colors;
    // An out-of-range count from the settings file is clamped on load, and the clamped value is
    // what store_preferences later writes back.
    p.color_count = std::clamp(settings.all_colors_count, min_color_count, max_color_count);
    // Only the value 1 means cutout; any other stored integer reads as not cutout and is written
    // back as 0.
    p.cutout = settings.all_colors_layering == 1;
    return p;
}

void store_preferences(const Preferences& preferences, PersistentSettings& settings) noexcept
{
    // Stored as the enum's integer, which preferences_from reads back through path_style_from_int.
    settings.vectorization_path_style = static_cast<int>(preferences.path_style);
    settings.vectorization_stroke_width_px = preferences.stroke_width_px;
    settings.show_view_info = preferences.show_view_info;
    settings.show_vectorization_info = preferences.show_vectorization_info;
    settings.show_vectorization_nodes = preferences.show_vectorization_nodes;
    settings.all_colors = preferences.all_colors;
    settings.all_colors_count = preferences.color_count;
    settings.all_colors_layering = preferences.cutout ? 1 : 0;
}

void Pickers::set_armed(PickerDestination destination, bool armed) noexcept
{
    // Arming first clears all three pipettes, so set_armed leaves at most one armed; disarming
    // touches only the named picker.
    if (destination == PickerDestination::None) { return; }
    if (armed) { background.pipette_armed = segmentation.pipette_armed = palette.pipette_armed = false; }
    // Any destination other than Background or Segmentation selects the palette picker; None has
    // already returned.
    ColorPickerState& self = destination == PickerDestination::Background     ? background
                             : destination == PickerDestination::Segmentation ? segmentation
                                                                              : palette;
    self.pipette_armed = armed;
}

void apply_view_transition(ViewControl control, ViewMode& image_view, ViewMode& curve_fitting_view) noexcept
{
    using enum ViewMode;
    ViewMode& i = image_view;
    ViewMode& c = curve_fitting_view;
    // Transitions as (image, curves): Split toggles Split/Split and Shown/Shown; Flip gives
    // Shown/Hidden from a hidden image, else Hidden/Shown (Split/Split becomes Hidden/Shown).
    switch (control)
    {
        case ViewControl::Split:
            if (i == Split) { i = c = Shown; }
            else { i = c = Split; }
            break;
        case ViewControl::Flip:
            if (i == Hidden)
            {
                i = Shown;
                c = Hidden;
            }
            else
            {
                i = Hidden;
                c = Shown;
            }
            break;
        case ViewControl::ImageVisibility:
            // Shown becomes Hidden with the curves untouched, so Shown/Hidden can become
            // Hidden/Hidden.
            if (i == Hidden) { i = Shown; }
            else if (i == Split)
            {
                i = Shown;
                c = Hidden;
            }
            else { i = Hidden; }
            break;
        case ViewControl::ContoursVisibility:
            if (c == Hidden) { c = Shown; }
            else if (c == Shown) { c = Hidden; }
            else if (i == Split)
            {
                i = Hidden;
                c = Shown;
            }
            break;
    }
}

ZoomCommand zoom_command(const Fired& fired) noexcept
{
    // At most one command per frame, in the precedence fit, actual size, out, in.
    if (fired.zoom_fit) { return ZoomCommand::Fit; }
    if (fired.zoom_actual_size) { return ZoomCommand::ActualSize; }
    if (fired.zoom_out) { return ZoomCommand::ZoomOut; }
    if (fired.zoom_in) { return ZoomCommand::ZoomIn; }
    return ZoomCommand::None;
}

float resolution_ratio(int precision_slider) noexcept
{
    return static_cast<float>(vectorization::resolution_ratio_for_precision(precision_slider));
}

Color to_gray(const Color& color) noexcept
{
    // Unweighted mean with alpha kept, e.g. (0.9, 0.3, 0.0, 1) gives (0.4, 0.4, 0.4, 1).
    const float mean = (color[0] + color[1] + color[2]) / 3.f;
    return {mean, mean, mean, color[3]};
}

void begin_frame(State& state, Pickers& pickers, const Input& input) noexcept
{
    state.changes = 0;
    state.palette_edit.reset();
    // The flags are reset to 0 only when the palette's size changes; a palette of the same size
    // keeps them even if its colours differ.
    if (state.hidden_colors.size() != input.palette.size()) { state.hidden_colors.assign(input.palette.size(), 0); }
    for (ColorPickerState* picker : {&pickers.background, &pickers.segmentation, &pickers.palette})
    {
        picker->widget_active = false;
        picker->picked_this_frame = false;
        picker->enabled = true;
    }
    // The colour is greyed before the widget draws it, so on a grayscale image or in grayscale
    // mode end_frame's color_rules sees the grey value and raises SegmentationColor when it
    // differs from the state's.
    if (input.grayscale_image || state.grayscale) { pickers.segmentation.color = to_gray(pickers.segmentation.color); }
    // With the checkerboard shown over an open project, the background colour does not apply, so
    // its picker is disabled and its pipette disarmed for the frame.
    if (input.project_open && state.checkerboard_background)
    {
        pickers.background.enabled = false;
        pickers.background.pipette_armed = false;
    }
}

void end_frame(State& state, Pickers& pickers, const Fired& fired, int tolerance_slider, int precision_slider) noexcept
{
    state.zoom_command = zoom_command(fired);
    if (state.zoom_command != ZoomCommand::None) { state.changes |= Changes::Zoom; }

    // Switching all-colours mode disarms every pipette.
    if (state.changes & Changes::AllColors)
    {
        pickers.set_armed(PickerDestination::Background, false);
        pickers.set_armed(PickerDestination::Segmentation, false);
        pickers.set_armed(PickerDestination::Palette, false);
    }
    // In all-colours mode the segmentation pipette cannot stay armed, and otherwise the palette
    // pipette cannot; the background pipette is allowed in both modes.
    if (state.preferences.all_colors) { pickers.segmentation.pipette_armed = false; }
    else { pickers.palette.pipette_armed = false; }
    // A swatch target has no meaning without the palette pipette, so a stale target cannot receive
    // a later pick.
    if (!pickers.palette.pipette_armed) { state.palette_target = -1; }
    // The destination that take_picked_color routes the viewport's next pick to, chosen in this
    // precedence.
    state.color_picker_destination = pickers.background.pipette_armed     ? PickerDestination::Background
                                     : pickers.segmentation.pipette_armed ? PickerDestination::Segmentation
                                     : pickers.palette.pipette_armed      ? PickerDestination::Palette
                                                                          : PickerDestination::None;

    // Colour rules run before the follow rules, so stroke and fill take a segmentation colour
    // changed this frame.
    state.changes |= color_rules(state, pickers);
    state.changes |= follow_rules(state);

    // The slider is read in hundredths, e.g. 35 gives 0.35; with an exact comparison, only a moved
    // slider raises the bit.
    const float tolerance = static_cast<float>(tolerance_slider) / 100.f;
    if (tolerance != state.color_tolerance)
    {
        state.color_tolerance = tolerance;
        state.changes |= Changes::ColorTolerance;
    }
    const float ratio = resolution_ratio(precision_slider);
    if (ratio != state.curve_fitting_resolution_ratio)
    {
        state.curve_fitting_resolution_ratio = ratio;
        state.changes |= Changes::Precision;
    }

    // One view-mode change per frame, in this order of precedence.
    const std::pair<bool, ViewControl> view_controls[] = {
        {fired.split, ViewControl::Split},
        {fired.flip, ViewControl::Flip},
        {fired.image_visibility, ViewControl::ImageVisibility},
        {fired.contours_visibility, ViewControl::ContoursVisibility},
    };
    for (const auto& [did_fire, control] : view_controls)
    {
        // Only the first fired control in the list is applied; any later one fired in the same
        // frame is dropped.
        if (!did_fire) { continue; }
        apply_view_transition(control, state.image_view, state.curve_fitting_view);
        state.changes |= Changes::ViewMode;
        break;
    }

    // These changes alter what the pipettes would sample or where their results go, so every
    // pipette is disarmed and the swatch target cleared.
    if (state.changes & (Changes::Grayscale | Changes::ColorTolerance | Changes::Precision | Changes::ViewMode | Changes::ColorCount))
    {
        pickers.background.pipette_armed = false;
        pickers.segmentation.pipette_armed = false;
        pickers.palette.pipette_armed = false;
        state.palette_target = -1;
    }
}

std::uint32_t take_picked_color(State& state, Pickers& pickers, const Color& color, bool grayscale_image) noexcept
{
    // Routes by the destination computed at the last end_frame.
    switch (state.color_picker_destination)
    {
        case PickerDestination::Background:
            pickers.background.color = color;
            pickers.background.picked_this_frame = true;
            break;
        case PickerDestination::Segmentation:
            pickers.segmentation.color = color;
            pickers.segmentation.picked_this_frame = true;
            break;
        case PickerDestination::Palette:
        {
            // A palette pick records an edit for the targeted swatch, then disarms the palette
            // pipette and clears the target, so each arming gives one palette edit; the colour
            // rules are skipped.
            state.palette_edit = State::PaletteEdit{state.palette_target, color};
            state.palette_target = -1;
            pickers.palette.pipette_armed = false;
            state.color_picker_destination = PickerDestination::None;
            state.changes |= Changes::PaletteColor;
            return Changes::PaletteColor;
        }
        case PickerDestination::None: return 0;
    }
    // The same greying as begin_frame, so a pick on a grayscale image stores a grey segmentation
    // colour.
    if (grayscale_image || state.grayscale) { pickers.segmentation.color = to_gray(pickers.segmentation.color); }
    std::uint32_t bits = color_rules(state, pickers);
    bits |= follow_rules(state);
    // The flags are cleared after use so the next end_frame does not raise the same bits again;
    // the picker's own pipette stays armed for further picks.
    pickers.background.picked_this_frame = pickers.segmentation.picked_this_frame = false;
    state.changes |= bits;
    return bits;
}

std::uint32_t apply_path_color_edits(State& state, const PathColorEdits& edits, float default_stroke_width_px) noexcept
{
    std::uint32_t bits = 0;
    // The follow flags are set before the colours, but follow_rules runs last, so an explicit
    // colour given while its flag still follows is overwritten by the segmentation colour.
    if (edits.fill_color_follows) { state.fill_color_follows = *edits.fill_color_follows; }
    if (edits.fill_color)
    {
        state.fill_color = *edits.fill_color;
        bits |= Changes::FillColor;
    }
    if (edits.stroke_color_follows) { state.stroke_color_follows = *edits.stroke_color_follows; }
    if (edits.stroke_color)
    {
        state.stroke_color = *edits.stroke_color;
        bits |= Changes::StrokeColor;
    }
    if (edits.stroke_width_px)
    {
        // StrokeWidth is raised here even when the value is unchanged.
        state.preferences.stroke_width_px = *edits.stroke_width_px;
        bits |= Changes::StrokeWidth;
    }
    // The reset comes after the single edits, so its default width wins over an edited width in
    // the same call.
    if (edits.reset_to_defaults)
    {
        state.preferences.stroke_width_px = default_stroke_width_px;
        bits |= Changes::StrokeWidth;
        state.stroke_color_follows = true;
        state.fill_color_follows = true;
    }
    bits |= follow_rules(state);
    state.changes |= bits;
    return bits;
}

std::uint32_t set_stroke_width(State& state, float stroke_width_px) noexcept
{
    // An unchanged width raises no bit and returns 0.
    if (stroke_width_px == state.preferences.stroke_width_px) { return 0; }
    state.preferences.stroke_width_px = stroke_width_px;
    state.changes |= Changes::StrokeWidth;
    return Changes::StrokeWidth;
}

std::uint32_t click_swatch(State& state, const Pickers& pickers, std::size_t index) noexcept
{
    // An index beyond the palette is ignored.
    if (index >= state.hidden_colors.size()) { return 0; }
    if (pickers.palette.pipette_armed)
    {
        const int target = static_cast<int>(index);
        // With the palette pipette armed, a click chooses the swatch that the next pick will edit;
        // clicking the same swatch again clears the choice, and no bit is raised.
        state.palette_target = state.palette_target == target ? -1 : target;
        return 0;
    }
    // Otherwise the click toggles the swatch's hidden flag.
    state.hidden_colors[index] = state.hidden_colors[index] ? 0 : 1;
    state.changes |= Changes::LayerVisibility;
    return Changes::LayerVisibility;
}

std::uint32_t set_preferences(State& state, const Preferences& preferences) noexcept
{
    const Preferences& p = state.preferences;
    std::uint32_t bits = 0;
    // Each differing field raises its own bit; the whole struct is replaced even when no bit is
    // raised.
    if (preferences.path_style != p.path_style) { bits |= Changes::PathStyle; }
    if (preferences.stroke_width_px != p.stroke_width_px) { bits |= Changes::StrokeWidth; }
    if (preferences.show_view_info != p.show_view_info) { bits |= Changes::ShowViewInfo; }
    if (preferences.show_vectorization_info != p.show_vectorization_info) { bits |= Changes::ShowVectorizationInfo; }
    if (preferences.show_vectorization_nodes != p.show_vectorization_nodes) { bits |= Changes::ShowVectorizationNodes; }
    if (preferences.all_colors != p.all_colors) { bits |= Changes::AllColors; }
    if (preferences.color_count != p.color_count) { bits |= Changes::ColorCount; }
    if (preferences.cutout != p.cutout) { bits |= Changes::Layering; }
    state.preferences = preferences;
    state.changes |= bits;
    return bits;
}

// ---------------------------------------------------------------------------------------------
// Fitting a section's controls into its width
// ---------------------------------------------------------------------------------------------

namespace {

/// The width of the items on one line, labels as asked, sliders at `slider_width`.
float line_width(std::span<const LayoutItem> items, bool labels, float slider_width, float spacing)
{
    float width = 0.f;
    int count = 0;
    for (const LayoutItem& item : items)
    {
        if (item.kind == ItemKind::Label && !labels) { continue; }
        width += item.kind == ItemKind::Slider ? slider_width : item.width;
        ++count;
    }
    // Spacing falls only between counted items, e.g. a label of 40, a slider and a button of 20
    // with spacing 4 give 40+100+20+8 = 168 with a slider width of 100, and 100+20+4 = 124 without
    // the label.
    return width + spacing * static_cast<float>(std::max(count - 1, 0));
}

/// Places the shown items of each line from its left edge, the line's sliders taking the room
/// left on it (shared equally), at least their minimum.
void place_lines(SectionLayout& layout, std::span<const LayoutItem> items, const LayoutMetrics& m)
{
    for (int line = 0; line < layout.lines; ++line)
    {
        float used = 0.f;
        int sliders = 0;
        bool first = true;
        for (std::size_t i = 0; i < items.size(); ++i)
        {
            const ItemPlace& place = layout.items[i];
            if (!place.shown || place.line != line) { continue; }
            // Sliders count only their spacing here; their width is decided by the share below.
            used += (first ? 0.f : m.spacing) + (items[i].kind == ItemKind::Slider ? 0.f : place.width);
            first = false;
            if (items[i].kind == ItemKind::Slider) { ++sliders; }
        }
        // E.g. room 300, spacing 4, items slider, button 20, slider: used = 20+8 = 28, share =
        // 136, so the placed x values are 0, 140 and 164, ending at 300; when the room is short,
        // the share stops at slider_min and the line can run past the room.
        const float share = sliders == 0 ? 0.f : std::max((m.room - used) / static_cast<float>(sliders), m.slider_min);
        float x = 0.f;
        first = true;
        for (std::size_t i = 0; i < items.size(); ++i)
        {
            ItemPlace& place = layout.items[i];
            if (!place.shown || place.line != line) { continue; }
            if (items[i].kind == ItemKind::Slider) { place.width = share; }
            x += first ? 0.f : m.spacing;
            place.x = x;
            x += place.width;
            first = false;
        }
    }
}

}  // namespace

SectionLayout fit_section(std::span<const LayoutItem> items, const LayoutMetrics& m)
{
    SectionLayout layout;
    layout.items.resize(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        // Sliders start at their minimum width, which the wrap below measures against the room;
        // place_lines sets their final width.
        layout.items[i].width = items[i].kind == ItemKind::Slider ? m.slider_min : items[i].width;
    }

    // Steps 1 and 2: one line, with the labels if the sliders keep their preferred width, else
    // without them if the sliders keep at least their minimum.
    const bool with_labels = line_width(items, true, m.slider_preferred, m.spacing) <= m.room;
    // Labels are kept only on the first try; the second try drops them and measures sliders at
    // their minimum.
    if (with_labels || line_width(items, false, m.slider_min, m.spacing) <= m.room)
    {
        layout.labels_shown = with_labels;
        for (std::size_t i = 0; i < items.size(); ++i)
        {
            if (items[i].kind == ItemKind::Label) { layout.items[i].shown = with_labels; }
        }
        place_lines(layout, items, m);
        return layout;
    }

    // Step 3: wrap, without labels. Groups are the runs between separators.
    layout.labels_shown = false;
    float x = 0.f;  // end of the current line's last item
    bool line_empty = true;
    int line = 0;
    auto new_line = [&] {
        if (!line_empty) { ++line; }
        x = 0.f;
        line_empty = true;
    };
    // The x values set while wrapping only decide the line breaks; place_lines recomputes every
    // shown item's x at the end.
    auto place = [&](std::size_t i) {
        ItemPlace& p = layout.items[i];
        p.line = line;
        p.x = line_empty ? 0.f : x + m.spacing;
        x = p.x + p.width;
        line_empty = false;
    };
    std::size_t i = 0;
    while (i < items.size())
    {
        if (items[i].kind == ItemKind::Label)
        {
            layout.items[i].shown = false;
            ++i;
            continue;
        }
        if (items[i].kind == ItemKind::Separator)
        {
            // A separator stands only between two groups on the same line: it goes with the
            // group after it, and is dropped when that group starts a new line.
            std::size_t end = i + 1;
            while (end < items.size() && items[end].kind != ItemKind::Separator) { ++end; }
            const std::span<const LayoutItem> group = items.subspan(i + 1, end - i - 1);
            const float group_w = line_width(group, false, m.slider_min, m.spacing);
            const float with_separator = x + m.spacing + items[i].width + m.spacing + group_w;
            // E.g. room 100, spacing 4, x = 70, separator 2, group 30: 70+4+2+4+30 = 110 exceeds
            // 100, so the separator is hidden and its group begins a new line.
            if (line_empty || with_separator > m.room)
            {
                layout.items[i].shown = false;
                new_line();
            }
            else
            {
                place(i);
            }
            ++i;
            continue;
        }
        // An item of a group: on this line when it fits, else on the next.
        const float w = layout.items[i].width;
        // An item wider than the room still goes on an empty line and overflows it rather than
        // being dropped.
        if (!line_empty && x + m.spacing + w > m.room) { new_line(); }
        place(i);
        ++i;
    }
    // new_line advances only from a non-empty line, so the count includes no empty lines.
    layout.lines = line + 1;
    place_lines(layout, items, m);
    return layout;
}

}  // namespace ui::toolbar
