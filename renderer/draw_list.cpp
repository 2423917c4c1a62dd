/*
 * Gives draw commands printable names and orders a draw list's calls by command value, highest
 * first, so calls sharing a command keep their relative order.
 */
#include "renderer/draw_list.h"

#include <algorithm>

namespace renderer {

std::string_view to_string(DrawCmd cmd) noexcept
{
    switch (cmd)
    {
        case DrawCmd::SquarePoints: return "SquarePoints";
        case DrawCmd::RoundPoints: return "RoundPoints";
        case DrawCmd::Lines: return "Lines";
        case DrawCmd::Triangles: return "Triangles";
        case DrawCmd::Triangles_EvenOdd: return "Triangles_EvenOdd";
    }
    // Reached only for a value outside the enumerators, such as an integer cast to DrawCmd.
    return "Unknown";
}

std::ostream& operator<<(std::ostream& out, DrawCmd cmd) { return out << to_string(cmd); }

void stable_sort_draw_commands(DrawList& list)
{
    std::stable_sort(list.draw_calls.begin(), list.draw_calls.end(), [](const DrawList::DrawCall& a, const DrawList::DrawCall& b) {
        // Greater-than puts Triangles_EvenOdd (4) first and SquarePoints (0) last.
        return static_cast<int>(a.cmd) > static_cast<int>(b.cmd);
    });
}

}  // namespace renderer
