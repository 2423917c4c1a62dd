/*
 * Encodes RGBA pixels with lodepng. With opaque, a copy is made with every alpha set to 255, and
 * the caller's vector is left unchanged.
 */
#include "tests/support/png_file.h"

#include <lodepng.h>

namespace test {

bool write_png(const std::filesystem::path& path, const std::vector<unsigned char>& rgba, unsigned width, unsigned height, bool opaque)
{
    if (!opaque) { return lodepng::encode(path.string(), rgba, width, height) == 0; }
    std::vector<unsigned char> pixels = rgba;
    // Alpha is every fourth byte, starting at index 3.
    for (std::size_t i = 3; i < pixels.size(); i += 4) { pixels[i] = 255; }
    return lodepng::encode(path.string(), pixels, width, height) == 0;
}

}  // namespace test
