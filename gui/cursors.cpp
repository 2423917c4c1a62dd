/*
 * Creates the window-library cursors for the manager's fixed slots and decides each frame which
 * cursor the window shows. slot_table gives each slot a desktop cursor shape, the hand-drawn
 * eyedropper, the arrow fallback or nothing. The constructor creates cursors only for standard and
 * eyedropper slots and leaves the others null. apply combines the library's request with the slot
 * stored by set_custom_cursor, maps unsupported slots to slot 0, and calls the window library only
 * when the shown slot changes.
 */
#include "gui/cursors.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace gui {

namespace {

// What each slot shows: a desktop cursor shape, the arrow, our eyedropper or nothing.
enum class SlotKind
{
    Empty,
    Standard,
    Arrow,
    Eyedropper
};
struct SlotDef
{
    SlotKind kind;
    int shape;  // GLFW standard cursor shape for SlotKind::Standard
};

// The index in this table is the slot number. An entry left out would become {Empty, 0}, because
// Empty is the first enumerator.
constexpr std::array<SlotDef, CustomMouseCursorManager::slot_count> slot_table = {{
    {SlotKind::Standard, GLFW_ARROW_CURSOR},      // 0 arrow
    {SlotKind::Standard, GLFW_IBEAM_CURSOR},      // 1 text input
    {SlotKind::Arrow, 0},                         // 2 resize all
    {SlotKind::Standard, GLFW_VRESIZE_CURSOR},    // 3 resize north-south
    {SlotKind::Standard, GLFW_HRESIZE_CURSOR},    // 4 resize east-west
    {SlotKind::Arrow, 0},                         // 5 resize north-east/south-west
    {SlotKind::Arrow, 0},                         // 6 resize north-west/south-east
    {SlotKind::Standard, GLFW_HAND_CURSOR},       // 7 hand
    {SlotKind::Empty, 0},                         // 8
    {SlotKind::Empty, 0},                         // 9
    {SlotKind::Arrow, 0},                         // 10
    {SlotKind::Empty, 0},                         // 11
    {SlotKind::Standard, GLFW_CROSSHAIR_CURSOR},  // 12 crosshair
    {SlotKind::Eyedropper, 0},                    // 13 eyedropper
}};

}  // namespace

const std::array<const char*, 16>& CustomMouseCursorManager::eyedropper_rows()
{
    static const std::array<const char*, 16> rows = {
        "            --  ", "           -##- ", "       -- -#-##-", "      -##-#-###-", "      -#######- ", "       -#####-  ",
        "      -# ###--  ", "     -#   ###-  ", "    -#   #-##-  ", "   -#   #- --   ", "  -#   #-       ", " -#   #-        ",
        "-#   #-         ", "-# ##-          ", "- ##-           ", " ---            ",
    };
    return rows;
}

// Arrow and Empty slots get no cursor of their own; effective_slot sends them to slot 0, which
// holds the standard arrow.
CustomMouseCursorManager::CustomMouseCursorManager(GLFWwindow* window) : m_window(window)
{
    for (int slot = 0; slot < slot_count; ++slot)
    {
        const SlotDef& def = slot_table[static_cast<std::size_t>(slot)];
        if (def.kind == SlotKind::Standard) { m_cursors[slot] = glfwCreateStandardCursor(def.shape); }
        else if (def.kind == SlotKind::Eyedropper)
        {
            // The buffer starts zeroed, so every ' ' pixel stays fully transparent (alpha 0).
            unsigned char pixels[16 * 16 * 4] = {};
            const auto& rows = eyedropper_rows();
            for (int y = 0; y < 16; ++y)
            {
                for (int x = 0; x < 16; ++x)
                {
                    // The pixels are RGBA, four bytes each, row after row. Pixel (x, y) starts at
                    // byte (y * 16 + x) * 4; for example (3, 1) starts at byte 76.
                    unsigned char* p = pixels + (y * 16 + x) * 4;
                    const char c = rows[static_cast<std::size_t>(y)][x];
                    if (c == ' ') { continue; }
                    // '#' gives black and any other non-space character gives white, both fully
                    // opaque.
                    const unsigned char level = c == '#' ? 0 : 255;
                    p[0] = p[1] = p[2] = level;
                    p[3] = 255;
                }
            }
            const GLFWimage image{16, 16, pixels};
            m_cursors[slot] = glfwCreateCursor(&image, 2, 13);
        }
    }
}

// Only slots that received a cursor are destroyed; null slots are skipped.
CustomMouseCursorManager::~CustomMouseCursorManager()
{
    for (GLFWcursor* cursor : m_cursors)
    {
        if (cursor) { glfwDestroyCursor(cursor); }
    }
}

int CustomMouseCursorManager::requested_slot(int library_cursor, int stored_slot) noexcept
{
    // -1 from the library means it asked for nothing. Library 2 with stored 13 gives 2; library -1
    // with stored 13 gives 13; -1 with nothing stored gives -1, which hides the pointer.
    return library_cursor == -1 ? stored_slot : library_cursor;
}

int CustomMouseCursorManager::effective_slot(int slot) noexcept
{
    // An out-of-range slot falls back to 0 instead of indexing past slot_table.
    if (slot < 0 || slot >= slot_count) { return 0; }
    const SlotKind kind = slot_table[static_cast<std::size_t>(slot)].kind;
    // For example, slot 5 (Arrow) and slot 8 (Empty) both show slot 0, while slot 12 stays 12.
    return (kind == SlotKind::Empty || kind == SlotKind::Arrow) ? 0 : slot;
}

void CustomMouseCursorManager::apply(int library_cursor)
{
    const int slot = requested_slot(library_cursor, m_requested);
    // The stored request is cleared at once, so a custom cursor lasts one frame unless a widget
    // asks again. This also happens when there is no window.
    m_requested = -1;
    if (!m_window) { return; }
    const int shown = slot < 0 ? -1 : effective_slot(slot);
    // m_shown starts at -2, a value no request produces, so the first apply always sets the cursor
    // or hides it.
    if (shown == m_shown) { return; }
    m_shown = shown;
    if (shown < 0)
    {
        glfwSetInputMode(m_window, GLFW_CURSOR, GLFW_CURSOR_HIDDEN);
        return;
    }
    // The normal mode must be restored before setting the cursor, because an earlier negative slot
    // may have left the pointer hidden.
    glfwSetInputMode(m_window, GLFW_CURSOR, GLFW_CURSOR_NORMAL);
    glfwSetCursor(m_window, m_cursors[static_cast<std::size_t>(shown)]);
}

}  // namespace gui
