#pragma once
// Test helpers: rasterise an SVG document with rsvg-convert (librsvg) and read the PNG back,
// and compare a rendering with a binary mask.

#include <lodepng.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace test_svg {

inline bool have_rsvg_convert()
{
    return std::system("command -v rsvg-convert >/dev/null 2>&1") == 0;
}

/// An RGBA8 raster, row-major, top row first.
struct Raster
{
    unsigned width = 0;
    unsigned height = 0;
    std::vector<unsigned char> rgba;

    const unsigned char* at(unsigned x, unsigned y) const { return &rgba[4 * (static_cast<std::size_t>(y) * width + x)]; }
    /// Luminance-free "is dark" test on the composited pixel (over white).
    bool dark(unsigned x, unsigned y) const
    {
        const unsigned char* p = at(x, y);
        const double a = p[3] / 255.0;
        const double v = (p[0] + p[1] + p[2]) / 3.0 * a + 255.0 * (1.0 - a);
        return v < 127.5;
    }
};

/// Renders the SVG file at its own width and height. Returns an empty raster when rsvg-convert
/// fails (which it does on documents that are not well-formed XML).
inline Raster rasterise(const std::filesystem::path& svg_file)
{
    Raster r;
    const std::filesystem::path png = svg_file.string() + ".png";
    const std::string cmd = "rsvg-convert -o '" + png.string() + "' '" + svg_file.string() + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) { return r; }
    if (lodepng::decode(r.rgba, r.width, r.height, png.string()) != 0) { r = Raster{}; }
    std::filesystem::remove(png);
    return r;
}

inline Raster rasterise_text(const std::string& svg, const std::filesystem::path& scratch_file)
{
    std::ofstream(scratch_file, std::ios::binary) << svg;
    Raster r = rasterise(scratch_file);
    std::filesystem::remove(scratch_file);
    return r;
}

/// A per-test scratch folder, removed on destruction.
struct ScratchDir
{
    std::filesystem::path path;
    explicit ScratchDir(const std::string& name)
    {
        path = std::filesystem::temp_directory_path() / ("pelmora_test_" + name + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~ScratchDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

}  // namespace test_svg
