#pragma once
// Writes test pictures (screenshots, renderings) as PNG files for a human to look at.

#include <filesystem>
#include <vector>

namespace test {

/// RGBA pixels, top row first, `width` x `height`; opaque when `opaque` (the alpha of a read-back
/// framebuffer means nothing). False when the file could not be written.
bool write_png(const std::filesystem::path& path, const std::vector<unsigned char>& rgba, unsigned width, unsigned height,
               bool opaque = false);

}  // namespace test
