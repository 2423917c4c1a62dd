#pragma once
// Row bands: a row-by-row loop over a large plane, split into bands of consecutive rows that run
// on separate threads.
//
// The split never changes a result: each row is computed by the same code, from inputs that no
// band writes, whichever thread runs it. Small planes run on the calling thread only.

#include "stdutils/parallel.h"

#include <algorithm>
#include <cstdint>

namespace bitmap {

/// Below this many pixels per band, a thread costs more than it saves.
inline constexpr std::uint64_t min_pixels_per_band = std::uint64_t(1) << 18;

/// The number of bands for a plane: one per hardware thread (at most 8) when the plane is large
/// enough, never more than its rows, at least 1.
inline std::size_t row_band_count(std::uint32_t height, std::uint32_t width) noexcept
{
    const std::uint64_t pixels = std::uint64_t(height) * width;
    return std::min<std::size_t>(stdutils::index_range_count(pixels, min_pixels_per_band), std::max(height, 1u));
}

/// Calls fn(first_row, end_row) on bands covering the rows [0, height) of a plane of `width`
/// pixels per row (see row_band_count). \pre fn writes only the rows of its band; it must not
/// throw.
template <typename Fn>
void for_row_bands(std::uint32_t height, std::uint32_t width, const Fn& fn) noexcept
{
    stdutils::for_index_ranges(height, row_band_count(height, width), [&fn](std::size_t, std::size_t first, std::size_t end) {
        fn(static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(end));
    });
}

}  // namespace bitmap
