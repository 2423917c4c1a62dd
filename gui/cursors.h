#pragma once
// Pointer cursors chosen by the application rather than by Dear ImGui.
//
// Fourteen slots: 0..10 follow the library's cursor numbers (0 arrow, 1 text beam, 3 vertical
// resize, 4 horizontal resize, 7 pointing hand: the desktop's cursors; 2, 5, 6 and 10 the arrow;
// 8, 9 and 11 empty, falling back to slot 0), 12 the desktop's crosshair and 13 our 16 x 16
// eyedropper with its hot spot at (2, 13), the tip of the pipette.
//
// A widget asks for a slot for the current frame (`ImGui::SetCustomMouseCursor`); at the start of
// the next frame the manager shows the cursor the library asked for, or, when the library asked
// for none, the stored slot; then it forgets the slot, so a custom cursor lasts only while a
// widget keeps asking for it. A negative slot hides the pointer.

#include <array>

struct GLFWwindow;
struct GLFWcursor;

namespace gui {

class CustomMouseCursorManager
{
public:
    static constexpr int slot_count = 14;
    static constexpr int crosshair_slot = 12;
    static constexpr int eyedropper_slot = 13;
    /// The eyedropper's pixels, top row first: ' ' transparent, '#' black, '-' white.
    static const std::array<const char*, 16>& eyedropper_rows();

    explicit CustomMouseCursorManager(GLFWwindow* window);
    ~CustomMouseCursorManager();
    CustomMouseCursorManager(const CustomMouseCursorManager&) = delete;
    CustomMouseCursorManager& operator=(const CustomMouseCursorManager&) = delete;

    /// Stores the slot asked for this frame.
    void set_custom_cursor(int slot) noexcept { m_requested = slot; }
    /// Shows the cursor for `library_cursor` (the cursor the library asked for in the previous
    /// frame; ImGuiMouseCursor_None, -1, means "the stored slot"), then forgets the stored slot.
    void apply(int library_cursor);

    /// The slot that is shown for a request: the library's cursor, or the stored slot when the
    /// library asked for none. Negative: the pointer is hidden.
    static int requested_slot(int library_cursor, int stored_slot) noexcept;
    /// The slot whose cursor is used for `slot` (>= 0): itself, or 0 for an empty or unknown slot.
    static int effective_slot(int slot) noexcept;

private:
    GLFWwindow* m_window = nullptr;
    std::array<GLFWcursor*, slot_count> m_cursors{};  // null: empty slot, or a slot sharing another's
    int m_requested = -1;
    int m_shown = -2;  // the slot last shown, to avoid re-setting the same cursor
};

}  // namespace gui
