#pragma once
// Row bands: a row-by-row loop over a large plane, split into bands of consecutive rows that run
// on separate threads.
//
// The split never changes a result: each row is computed by the same code, from inputs that no
// band writes, whichever thread runs it. Small planes run on the calling thread only.

#include <algorithm>
#include <cstdint>
#include <future>
#include <system_error>
#include <thread>
#include <vector>

namespace bitmap {

/// Below this many pixels per band, a thread costs more than it saves.
inline constexpr std::uint64_t min_pixels_per_band = std::uint64_t(1) << 18;

/// Calls fn(first_row, end_row) on bands covering the rows [0, height) of a plane of `width`
/// pixels per row: one band per hardware thread (at most 8) when the plane is large enough, else
/// the single band [0, height) on the calling thread. \pre fn writes only the rows of its band;
/// it must not throw.
template <typename Fn>
void for_row_bands(std::uint32_t height, std::uint32_t width, const Fn& fn) noexcept
{
    const std::uint64_t pixels = std::uint64_t(height) * width;
    const std::uint64_t hardware = std::max(1u, std::thread::hardware_concurrency());
    const auto nb_bands = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(pixels / min_pixels_per_band, 1, std::min<std::uint64_t>({hardware, 8, std::max(height, 1u)})));
    const auto band = [&](std::uint32_t b) {
        const auto first = static_cast<std::uint32_t>(std::uint64_t(height) * b / nb_bands);
        const auto end = static_cast<std::uint32_t>(std::uint64_t(height) * (b + 1) / nb_bands);
        fn(first, end);
    };
    std::vector<std::future<void>> others;
    others.reserve(nb_bands);
    for (std::uint32_t b = 1; b < nb_bands; b++) {
        try {
            others.push_back(std::async(std::launch::async, band, b));
        } catch (const std::system_error&) {
            band(b);  // no thread to be had: the same band here
        }
    }
    band(0);
    for (auto& f : others) { f.wait(); }
}

}  // namespace bitmap
