// pelmora-trace end to end on drawn shapes at native size: the number of path segments and the
// raster mismatch stay within caps, so that a loss of fidelity or a growth of the output is
// caught. The caps are the figures of the current tracer with a little room; potrace's figures
// on the same images (potrace -s on the region as a PBM) are given beside them for reference.

#include "tests/support/svg_raster.h"

#include <lodepng.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Ellipse
{
    int x0, y0, x1, y1;  // pixel box, both ends included
    bool filled;         // true: the shape colour; false: cut out in the background colour
};

/// Pixels whose centre lies in the ellipse inscribed in the box, as a drawing program fills an
/// ellipse of that bounding box; later ellipses paint over earlier ones.
bool inside(const std::vector<Ellipse>& shapes, int x, int y)
{
    bool in = false;
    for (const auto& e : shapes) {
        const double cx = (e.x0 + e.x1) / 2.0, cy = (e.y0 + e.y1) / 2.0;
        const double u = (x - cx) / ((e.x1 - e.x0 + 1) / 2.0), v = (y - cy) / ((e.y1 - e.y0 + 1) / 2.0);
        if (x >= e.x0 && x <= e.x1 && y >= e.y0 && y <= e.y1 && u * u + v * v <= 1.0) { in = e.filled; }
    }
    return in;
}

/// Curves and lines of every d attribute, implicit repetitions included.
std::size_t count_segments(const std::string& svg)
{
    std::size_t total = 0;
    for (std::size_t pos = svg.find(" d=\""); pos != std::string::npos; pos = svg.find(" d=\"", pos + 1)) {
        const std::size_t end = svg.find('"', pos + 4);
        char cmd = 0;
        std::size_t numbers = 0;
        const auto flush = [&] {
            const char c = char(std::toupper(static_cast<unsigned char>(cmd)));
            total += c == 'C' ? numbers / 6 : (c == 'L' ? numbers / 2 : (c == 'H' || c == 'V') ? numbers : 0);
            numbers = 0;
        };
        for (std::size_t i = pos + 4; i < end;) {
            const char ch = svg[i];
            if (std::isalpha(static_cast<unsigned char>(ch))) {
                flush();
                cmd = ch;
                i++;
            } else if (std::isdigit(static_cast<unsigned char>(ch)) || ch == '-' || ch == '.') {
                char* stop = nullptr;
                std::strtod(svg.c_str() + i, &stop);
                i = std::size_t(stop - svg.c_str());
                numbers++;
            } else {
                i++;
            }
        }
        flush();
    }
    return total;
}

/// The coordinate pairs of every d attribute, in order (absolute commands only).
std::vector<std::pair<double, double>> path_points(const std::string& svg)
{
    std::vector<std::pair<double, double>> points;
    std::vector<double> numbers;
    for (std::size_t pos = svg.find(" d=\""); pos != std::string::npos; pos = svg.find(" d=\"", pos + 1)) {
        const std::size_t end = svg.find('"', pos + 4);
        for (std::size_t i = pos + 4; i < end;) {
            const char ch = svg[i];
            if (std::isdigit(static_cast<unsigned char>(ch)) || ch == '-' || ch == '.') {
                char* stop = nullptr;
                numbers.push_back(std::strtod(svg.c_str() + i, &stop));
                i = std::size_t(stop - svg.c_str());
            } else {
                i++;
            }
        }
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) { points.emplace_back(numbers[i], numbers[i + 1]); }
    return points;
}

struct ShapeCase
{
    const char* name;
    std::vector<Ellipse> ellipses;  // empty: the square
    const char* options;            // beyond --upscale off
    std::size_t max_segments;
    double max_mismatch;
};
// potrace -s on the same images: disc 12 / 0.203, ring 27 / 0.203, ring_island 33 / 0.213,
// two_discs 30 / 0.204, ellipse 10 / 0.220, square 8 / 0.0.

TEST(TraceShapes, SegmentsAndMismatchWithinCaps)
{
    if (!test::have_rsvg_convert()) { GTEST_SKIP() << "rsvg-convert not installed"; }
    const Ellipse disc{50, 50, 350, 350, true}, hole{120, 120, 280, 280, false}, island{170, 170, 230, 230, true};
    const Ellipse oval{50, 120, 349, 279, true};
    const std::vector<Ellipse> two{{20, 100, 180, 260, true}, {220, 100, 380, 260, true}};
    // The caps: ours today with a little room (segments / mismatch in the comment).
    const std::vector<ShapeCase> cases = {
        {"disc", {disc}, "", 16, 0.10},                           // 16 / 0.083
        {"ring", {disc, hole}, "", 24, 0.25},                     // 24 / 0.241
        {"ring_island", {disc, hole, island}, "", 16, 0.25},      // 15 / 0.234
        {"two_discs", two, "", 32, 0.14},                         // 32 / 0.131
        {"ellipse", {oval}, "", 4, 0.10},                         // 4 / 0.092
        {"square", {}, "--corners", 4, 0.01},                     // 4 / 0
        {"disc_simplified", {disc}, "--simplify", 4, 0.09},       // 4 / 0.080
        {"two_discs_simplified", two, "--simplify", 24, 0.18},    // 24 / 0.168
        {"ellipse_simplified", {oval}, "--simplify", 4, 0.10},    // 4 / 0.092
    };
    test::ScratchDir dir("trace_shapes");
    const unsigned w = 400, h = 400;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto in = [&c](int x, int y) {
            return c.ellipses.empty() ? (x >= 100 && x <= 299 && y >= 100 && y <= 299) : inside(c.ellipses, x, y);
        };
        std::vector<unsigned char> rgb;
        for (unsigned y = 0; y < h; y++) {
            for (unsigned x = 0; x < w; x++) { rgb.insert(rgb.end(), 3, in(int(x), int(y)) ? 0 : 255); }
        }
        const fs::path png = dir.path / (std::string(c.name) + ".png"), svg = dir.path / (std::string(c.name) + ".svg");
        ASSERT_EQ(lodepng::encode(png.string(), rgb, w, h, LCT_RGB, 8), 0u);
        std::string cmd = std::string("'") + PELMORA_TRACE_EXE + "' '" + png.string() + "' --upscale off -o '" + svg.string() + "'";
        if (*c.options) { cmd += std::string(" ") + c.options; }
        ASSERT_EQ(std::system((cmd + " 2>/dev/null").c_str()), 0);

        std::ostringstream text;
        text << std::ifstream(svg, std::ios::binary).rdbuf();
        const test::Raster r = test::rasterise(svg);
        ASSERT_EQ(r.width, w);
        ASSERT_EQ(r.height, h);
        std::size_t mismatched = 0, boundary = 0;
        for (int y = 0; y < int(h); y++) {
            for (int x = 0; x < int(w); x++) {
                const auto at = [&](int px, int py) { return px >= 0 && py >= 0 && px < int(w) && py < int(h) && in(px, py); };
                if (r.dark(unsigned(x), unsigned(y)) != at(x, y)) { mismatched++; }
                if (at(x, y) && (!at(x - 1, y) || !at(x + 1, y) || !at(x, y - 1) || !at(x, y + 1))) { boundary++; }
            }
        }
        const std::size_t segments = count_segments(text.str());
        EXPECT_GT(segments, 0u);
        EXPECT_LE(segments, c.max_segments);
        EXPECT_LE(double(mismatched) / double(boundary), c.max_mismatch);
        if (c.ellipses.empty()) {
            // The square's corners are sharp and where the pixels' corners are (the pixel
            // centres are at integers): a path point within a quarter pixel of each.
            const auto points = path_points(text.str());
            for (const auto& [cx, cy] : {std::pair{99.5, 99.5}, {299.5, 99.5}, {299.5, 299.5}, {99.5, 299.5}}) {
                const bool near = std::any_of(points.begin(), points.end(), [&](const auto& p) { return std::hypot(p.first - cx, p.second - cy) <= 0.25; });
                EXPECT_TRUE(near) << "no corner near (" << cx << ", " << cy << ")";
            }
        }
    }
}

}  // namespace
