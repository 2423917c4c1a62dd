/*
 * Computes the layout of a texture atlas. Images go left to right, each in a cell padded by margin
 * on every side; once max_per_row images are on a row, a new row starts below every cell placed so
 * far. The packed size grows to cover every cell.
 */
#include "bitmap/atlas.h"

#include <algorithm>

namespace bitmap::atlas {

PackingMap pack_multiple_rows(const std::vector<Size>& sizes, int max_per_row, std::uint32_t margin)
{
    PackingMap map;
    map.coordinates.reserve(sizes.size());
    std::uint32_t row_width = 0;  // of the current row so far
    std::uint32_t row_top = 0;
    int row_count = 0;
    for (const Size& s : sizes)
    {
        if (max_per_row > 0 && row_count == max_per_row)
        {
            row_width = 0;
            // map.height is already the bottom of the tallest cell so far, so the new row clears
            // all earlier rows.
            row_top = map.height;
            // One, not zero, because the current image is the first on the new row.
            row_count = 1;
        }
        else { ++row_count; }
        map.coordinates.push_back(Coordinates{margin + row_width, margin + row_top, s.width, s.height});
        row_width += s.width + 2 * margin;
        map.width = std::max(map.width, row_width);
        map.height = std::max(map.height, row_top + s.height + 2 * margin);
    }
    return map;
}

PackingMap pack_horizontally(const std::vector<Size>& sizes, std::uint32_t margin)
{
    return pack_multiple_rows(sizes, 0, margin);
}

}  // namespace bitmap::atlas
