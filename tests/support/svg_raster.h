#pragma once
// Test helpers: rasterise an SVG document with rsvg-convert (librsvg) and read the PNG back;
// a scratch folder per test.

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace test {

bool have_rsvg_convert();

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
Raster rasterise(const std::filesystem::path& svg_file);

/// The document written to `scratch_file`, rasterised, and the file removed.
Raster rasterise_text(const std::string& svg, const std::filesystem::path& scratch_file);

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

}  // namespace test
