/*
 * Shells out to rsvg-convert, which writes a PNG next to the SVG. The PNG is then decoded with
 * lodepng and removed.
 */
#include "tests/support/svg_raster.h"

#include <lodepng.h>

#include <cstdlib>
#include <fstream>

namespace test {

bool have_rsvg_convert()
{
    return std::system("command -v rsvg-convert >/dev/null 2>&1") == 0;
}

Raster rasterise(const std::filesystem::path& svg_file)
{
    Raster r;
    const std::filesystem::path png = svg_file.string() + ".png";
    const std::string cmd = "rsvg-convert -o '" + png.string() + "' '" + svg_file.string() + "' 2>/dev/null";
    // A non-zero exit gives the empty raster, with width and height 0.
    if (std::system(cmd.c_str()) != 0) { return r; }
    // Reset so that a failed decode never returns a partly filled raster.
    if (lodepng::decode(r.rgba, r.width, r.height, png.string()) != 0) { r = Raster{}; }
    std::filesystem::remove(png);
    return r;
}

Raster rasterise_text(const std::string& svg, const std::filesystem::path& scratch_file)
{
    std::ofstream(scratch_file, std::ios::binary) << svg;
    Raster r = rasterise(scratch_file);
    std::filesystem::remove(scratch_file);
    return r;
}

}  // namespace test
