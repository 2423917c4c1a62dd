/*
 * Maps each toolbar Changes bit to the call it makes on the project session, and applies the bits
 * a frame raised. Each effect either forwards a toolbar value to the vectorization, often also
 * reconfiguring the colour tracing so both pipelines get it, or calls a session method for the
 * colour layers, the curves or the hub. apply_toolbar_changes walks the one static table in its
 * order, so when several bits are set in a frame the mode switch runs first and the stroke width
 * last.
 */
#include "app/toolbar_effects.h"

namespace app {

namespace {

namespace Changes = ui::toolbar::Changes;
using State = ui::toolbar::State;

// The effects that reach the pipeline or the hub.
void set_source(ProjectSession& s, const State& t)
{
    // The colour tracing reads the upscale toggle too, so configure_colors follows; only the
    // stages depending on a changed value run again.
    s.vectorization().set_source(source_selection(t));
    s.configure_colors(t);
}
// A grayscale image keeps the vectorization in grayscale even with the toolbar's toggle off; for a
// colour image the toggle decides.
void set_grayscale(ProjectSession& s, const State& t) { s.vectorization().set_grayscale_image(s.grayscale_image() || t.grayscale); }
void set_segmentation_color(ProjectSession& s, const State& t)
{
    s.vectorization().set_segmentation_color(t.segmentation_color);
    // Stamping the session's clock makes show_color_distance show the preview for a while after
    // this change; the tolerance and the inversion below do the same.
    s.segmentation_changed();
}
void set_color_tolerance(ProjectSession& s, const State& t)
{
    s.vectorization().set_color_tolerance(t.color_tolerance);
    s.segmentation_changed();
}
void set_selection_inversion(ProjectSession& s, const State& t)
{
    s.vectorization().set_segmentation_selection_inversion(t.selection_inversion);
    s.segmentation_changed();
}
void set_precision(ProjectSession& s, const State& t)
{
    // The toolbar holds the ratio as a float; the vectorization takes a double.
    s.vectorization().set_curve_fitting_resolution_ratio(static_cast<double>(t.curve_fitting_resolution_ratio));
    s.configure_colors(t);
}
void set_corners(ProjectSession& s, const State& t)
{
    s.vectorization().set_curve_fitting_enable_corners(t.enable_corners);
    s.configure_colors(t);
}
void set_all_colors(ProjectSession& s, const State& t) { s.set_all_colors(t); }
// Passing true tells configure_colors the count changed, so a palette already given is dropped.
void set_color_count(ProjectSession& s, const State& t) { s.configure_colors(t, true); }
void set_layering(ProjectSession& s, const State& t) { s.update_color_layers(t); }
void set_layer_visibility(ProjectSession& s, const State& t) { s.apply_layer_visibility(t); }
void replace_palette_color(ProjectSession& s, const State& t)
{
    // Without an edit in the toolbar's state the bit does nothing.
    if (t.palette_edit) { s.replace_palette_color(*t.palette_edit); }
}
// The session puts the selected curves into the hub only once the vectorization is done.
void show_silhouette(ProjectSession& s, const State& t) { s.update_curves(curves_selection(t)); }
void set_stroke_width(ProjectSession& s, const State& t) { s.set_stroke_width(t.preferences.stroke_width_px); }

}  // namespace

const std::vector<ToolbarEffect>& toolbar_effects()
{
    // Built on the first call and returned by reference afterwards. A row with a null effect is
    // only drawn: the viewport's input reads that state every frame.
    static const std::vector<ToolbarEffect> table = {
        {Changes::AllColors, set_all_colors, "the pipeline of the mode (one colour, every colour) and the hub's curves"},
        {Changes::Upscale, set_source, "the pipeline's source: the upscaled image or the original"},
        {Changes::Grayscale, set_grayscale, "the pipeline works in grayscale (always for a grayscale image)"},
        {Changes::BackgroundColor, nullptr, "drawn: the viewport's background and the nodes' colour"},
        {Changes::SegmentationColor, set_segmentation_color, "the pipeline's segmentation colour; the preview shows a while"},
        {Changes::ColorTolerance, set_color_tolerance, "the pipeline's tolerance; the preview shows a while"},
        {Changes::SelectionInversion, set_selection_inversion, "the pipeline's inversion; the preview shows a while"},
        {Changes::Precision, set_precision, "the pipeline's resolution ratio"},
        {Changes::Corners, set_corners, "the pipeline's corners"},
        {Changes::ColorCount, set_color_count, "every colour: the palette's size (the quantiser's palette again)"},
        {Changes::PaletteColor, replace_palette_color, "every colour: one palette colour replaced, traced again from the labels"},
        {Changes::Layering, set_layering, "every colour: the hub's layers stacked or cut out (no stage runs)"},
        {Changes::LayerVisibility, set_layer_visibility, "every colour: the hub's layers shown or hidden (no stage runs)"},
        {Changes::StrokeColor, nullptr, "drawn: the curves' stroke colour"},
        {Changes::FillColor, nullptr, "drawn: the curves' fill colour"},
        {Changes::Silhouette, show_silhouette, "the hub's curves: the silhouette only or all (once done)"},
        {Changes::StrokeWidth, set_stroke_width, "the hub's stroke width"},
        {Changes::Zoom, nullptr, "drawn: the viewport zooms"},
        {Changes::ViewMode, nullptr, "drawn: the layers and their halves"},
        {Changes::SegmentationPreview, nullptr, "drawn: the segmentation preview this frame"},
        {Changes::CheckerboardOn, nullptr, "drawn: the checkerboard background"},
        {Changes::PathStyle, nullptr, "drawn: outline, fill or both"},
        {Changes::ShowVectorizationNodes, nullptr, "drawn: the curves' nodes"},
        {Changes::ShowViewInfo, nullptr, "drawn: the overlay's view rows"},
        {Changes::ShowVectorizationInfo, nullptr, "drawn: the overlay's vectorization rows"},
    };
    return table;
}

void apply_toolbar_changes(std::uint32_t changes, const State& toolbar, ProjectSession& session)
{
    for (const ToolbarEffect& effect : toolbar_effects())
    {
        // Each row tests its own bit, so any set bits apply in table order, not in the order they
        // were raised; rows without an effect and bits with no row are skipped.
        if ((changes & effect.bit) && effect.apply) { effect.apply(session, toolbar); }
    }
}

}  // namespace app
