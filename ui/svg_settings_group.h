#pragma once
// The SVG file settings as a group of widgets, shared by the save window (its working copy) and
// the settings window (the defaults in the persistent settings): the title flag, the indentation
// and the precision.

#include "ui/output_logic.h"

struct PersistentSettings;

namespace ui {

using SVGFileSettings = output::SVGFileSettings;

/// Groups of display_svg_file_settings.
namespace svg_file_settings_group {
inline constexpr int title = 1;        ///< "Use the source filename as the title"
inline constexpr int indentation = 2;  ///< "File indentation (spaces):"
inline constexpr int precision = 4;    ///< "Floating point accuracy:"
}  // namespace svg_file_settings_group

/// Draws the chosen groups (bits of svg_file_settings_group) of the SVG settings; `changed`,
/// when given, receives the bits of the groups whose value changed; `disabled` greys them out.
void display_svg_file_settings(SVGFileSettings& settings, int which, int* changed, bool disabled);
void display_svg_file_settings(PersistentSettings& settings, int which, int* changed, bool disabled);

}  // namespace ui
