#pragma once
// The draw list of the low-level vector renderer (Draw2D): shared vertex and index buffers and
// the calls that draw runs of them. The tessellator fills it; Draw2D uploads and draws it.

#include "stdutils/locked_buffer.h"

#include <array>
#include <cstddef>
#include <limits>
#include <ostream>
#include <string_view>
#include <vector>

namespace renderer {

/// What a draw call draws; the value also orders the calls (see stable_sort_draw_commands).
enum class DrawCmd : int
{
    SquarePoints = 0,
    RoundPoints = 1,
    Lines = 2,
    Triangles = 3,
    Triangles_EvenOdd = 4,  ///< triangles toggled into the even-odd mask, then one composite quad
};

std::string_view to_string(DrawCmd cmd) noexcept;
std::ostream& operator<<(std::ostream& out, DrawCmd cmd);

/// What `render_viewport_background` draws.
enum class BackgroundOptions : int
{
    Uniform = 0,       ///< the flat background colour
    Checkerboard = 1,  ///< squares of 2^side_log2 pixels in the two background colours
};

namespace buffers {
/// A run of vertices or indices in a draw list buffer.
struct Range
{
    std::size_t begin = 0;
    std::size_t count = 0;
};
}  // namespace buffers

struct DrawList
{
    struct DrawCall
    {
        DrawCmd cmd = DrawCmd::SquarePoints;
        std::array<std::size_t, 2> index_range{0, 0};    ///< [first, end) of `indices`
        std::array<float, 4> color{1.f, 0.f, 0.f, 1.f};  ///< fill, line or point colour (straight RGBA)
        float size = 1.f;                                ///< point size, pixels
        std::array<float, 4> outline_color{0.f, 0.f, 1.f, 1.f};
        float outline_size = 0.f;  ///< point outline width, pixels; 0 = none
        /// Pixel box of an even-odd fill (x min, x max, y min, y max; y down); empty by default.
        std::array<float, 4> screen_box{std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                                        std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
        std::size_t quad_first_vertex = 0;  ///< first of the 4 `evenodd_quads` vertices of a fill
    };

    std::vector<DrawCall> draw_calls;
    stdutils::LockedBuffer<std::array<float, 3>> vertices;       ///< world coordinates, z = 0
    stdutils::LockedBuffer<unsigned> indices;                    ///< into `vertices`
    stdutils::LockedBuffer<std::array<float, 3>> evenodd_quads;  ///< 4 corners (a strip) per even-odd fill
    unsigned version = 0;                                        ///< bumped by clear_all(): the GPU copy is stale

    /// Empties the calls and the buffers (unlocked, indices reset) and bumps the version.
    void clear_all() noexcept
    {
        draw_calls.clear();
        vertices.clear();
        indices.clear();
        evenodd_quads.clear();
        version++;
    }
    /// Empties the calls and rewinds the three write indices; data and locks stay.
    void clear_draw_calls() noexcept
    {
        draw_calls.clear();
        vertices.reset_index();
        indices.reset_index();
        evenodd_quads.reset_index();
    }
};

/// Stable sort of the calls by command, largest first: even-odd fills, triangles, lines, round
/// points, square points (the order they are drawn in, so points end up on top).
void stable_sort_draw_commands(DrawList& list);

}  // namespace renderer
