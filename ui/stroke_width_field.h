#pragma once
// The stroke width's drag field, shared by the colour selection, settings and preview windows:
// a logarithmic drag over the settings' limits, "%.3f px", and its help marker.

namespace ui {

/// Draws the field `width_in_fonts` font sizes wide; true when the value changed.
bool stroke_width_field(const char* id, float& stroke_width_px, float width_in_fonts);

}  // namespace ui
