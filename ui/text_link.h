#pragma once
// The links of the About and update windows.

/// A text link to `url` (labelled `label`, or the URL when null) with the tooltip
/// "Open URL '<url>'" and the context-menu entry "Copy link". True when clicked.
namespace ui {

bool imgui_text_link_open_url(const char* label, const char* url);

}  // namespace ui
