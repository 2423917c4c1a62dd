// Helper of bench/compare.sh.
//
//   pelmora-bench-tool images DIR
//       Writes the comparison images into DIR: lineart.png (large line art), glyphs.png and
//       glyphs_small.png (text-like shapes at 1600 x 900 and 800 x 450, the latter traced from
//       the 2x upscaled source) and gradient.png (a photo-like colour field), each with the mask of
//       the region that the default tracing options select (colour 000000, tolerance 0.5) as
//       NAME.mask.png (black on white).
//   pelmora-bench-tool shapes DIR
//       Writes the drawn shapes of the quality table into DIR, each 400 x 400 with its mask:
//       disc, ring, ring_island, two_discs, ellipse and square.
//   pelmora-bench-tool mask IMAGE.png MASK.png [MASK.pbm]
//       Writes the mask of the region that the default options select in any PNG (composited
//       over white), as a PNG and optionally as the PBM that potrace reads.
//   pelmora-bench-tool measure SVG MASK.png
//       Rasterises SVG at the mask's size with rsvg-convert and prints "SEGMENTS MISMATCH IOU":
//       the number of path segments (curves and lines), the mismatched pixels per boundary
//       pixel of the mask, and the intersection over union of the rendering and the mask.
//   pelmora-bench-tool topology SVG
//       Prints "PATHS SUBPATHS": the number of path elements and of subpaths (moveto commands)
//       of the document, in document order, as "2 5:1,4".

#include "svg_segments.h"

#include <lodepng.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Rgb
{
    std::uint8_t r = 255, g = 255, b = 255;
};

struct Canvas
{
    unsigned w, h;
    std::vector<Rgb> px;
    Canvas(unsigned w_, unsigned h_) : w(w_), h(h_), px(std::size_t(w_) * h_) {}
    Rgb& at(unsigned x, unsigned y) { return px[std::size_t(y) * w + x]; }
};

/// A deterministic generator, so that every run makes the same images.
struct Lcg
{
    std::uint64_t s = 0x9E3779B97F4A7C15ull;
    double next()
    {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return double(s >> 11) / double(1ull << 53);
    }
    double range(double a, double b) { return a + (b - a) * next(); }
};

struct P
{
    double x, y;
};

double dist_to_segment(P p, P a, P b)
{
    const double vx = b.x - a.x, vy = b.y - a.y;
    const double l2 = vx * vx + vy * vy;
    double t = l2 > 0 ? ((p.x - a.x) * vx + (p.y - a.y) * vy) / l2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * vx), p.y - (a.y + t * vy));
}

/// Paints a polyline of the given width (pixels whose centre lies within width / 2).
void stroke(Canvas& c, const std::vector<P>& line, double width, Rgb color = {0, 0, 0})
{
    const double r = width / 2;
    for (std::size_t i = 0; i + 1 < line.size(); i++) {
        const P a = line[i], b = line[i + 1];
        const int x0 = std::max(0, int(std::floor(std::min(a.x, b.x) - r)));
        const int x1 = std::min(int(c.w) - 1, int(std::ceil(std::max(a.x, b.x) + r)));
        const int y0 = std::max(0, int(std::floor(std::min(a.y, b.y) - r)));
        const int y1 = std::min(int(c.h) - 1, int(std::ceil(std::max(a.y, b.y) + r)));
        for (int y = y0; y <= y1; y++) {
            for (int x = x0; x <= x1; x++) {
                if (dist_to_segment({double(x), double(y)}, a, b) <= r) { c.at(x, y) = color; }
            }
        }
    }
}

std::vector<P> quad_curve(P a, P ctrl, P b, int n = 24)
{
    std::vector<P> pts;
    for (int i = 0; i <= n; i++) {
        const double t = double(i) / n, u = 1 - t;
        pts.push_back({u * u * a.x + 2 * u * t * ctrl.x + t * t * b.x, u * u * a.y + 2 * u * t * ctrl.y + t * t * b.y});
    }
    return pts;
}

std::vector<P> arc(P c, double rx, double ry, double a0, double a1, int n = 32)
{
    std::vector<P> pts;
    for (int i = 0; i <= n; i++) {
        const double a = a0 + (a1 - a0) * i / n;
        pts.push_back({c.x + rx * std::cos(a), c.y + ry * std::sin(a)});
    }
    return pts;
}

/// Large line art: strokes of many widths, circles, filled blobs.
Canvas line_art()
{
    Canvas c(2048, 2048);
    Lcg rng;
    for (int i = 0; i < 160; i++) {
        const P a{rng.range(0, 2048), rng.range(0, 2048)};
        const P b{a.x + rng.range(-500, 500), a.y + rng.range(-500, 500)};
        const P m{(a.x + b.x) / 2 + rng.range(-200, 200), (a.y + b.y) / 2 + rng.range(-200, 200)};
        stroke(c, quad_curve(a, m, b), rng.range(2, 9));
    }
    for (int i = 0; i < 40; i++) {
        const P ctr{rng.range(100, 1948), rng.range(100, 1948)};
        const double r = rng.range(15, 120);
        stroke(c, arc(ctr, r, r * rng.range(0.5, 1.0), 0, 2 * M_PI, 64), rng.range(2, 6));
    }
    for (int i = 0; i < 25; i++) {
        const P ctr{rng.range(50, 1998), rng.range(50, 1998)};
        const double r = rng.range(8, 60);
        for (int y = std::max(0, int(ctr.y - r)); y <= std::min(2047, int(ctr.y + r)); y++) {
            for (int x = std::max(0, int(ctr.x - r)); x <= std::min(2047, int(ctr.x + r)); x++) {
                if (std::hypot(x - ctr.x, (y - ctr.y) * 1.3) <= r) { c.at(x, y) = {0, 0, 0}; }
            }
        }
    }
    return c;
}

/// Letters as strokes in a unit box (x right, y down), a small stick font.
std::vector<std::vector<P>> letter(char ch)
{
    using L = std::vector<std::vector<P>>;
    constexpr double pi = M_PI;
    switch (ch) {
        case 'A': return L{{{0, 1}, {0.5, 0}, {1, 1}}, {{0.25, 0.55}, {0.75, 0.55}}};
        case 'C': return L{arc({0.55, 0.5}, 0.5, 0.5, 0.25 * pi, 1.75 * pi)};
        case 'E': return L{{{1, 0}, {0, 0}, {0, 1}, {1, 1}}, {{0, 0.5}, {0.8, 0.5}}};
        case 'H': return L{{{0, 0}, {0, 1}}, {{1, 0}, {1, 1}}, {{0, 0.5}, {1, 0.5}}};
        case 'I': return L{{{0.5, 0}, {0.5, 1}}};
        case 'L': return L{{{0, 0}, {0, 1}, {1, 1}}};
        case 'M': return L{{{0, 1}, {0, 0}, {0.5, 0.6}, {1, 0}, {1, 1}}};
        case 'N': return L{{{0, 1}, {0, 0}, {1, 1}, {1, 0}}};
        case 'O': return L{arc({0.5, 0.5}, 0.5, 0.5, 0, 2 * pi, 48)};
        case 'P': { L l{{{0, 1}, {0, 0}, {0.5, 0}}, {{0, 0.5}, {0.5, 0.5}}}; l.push_back(arc({0.5, 0.25}, 0.4, 0.25, -0.5 * pi, 0.5 * pi)); return l; }
        case 'R': { L l = letter('P'); l.push_back({{0.45, 0.5}, {1, 1}}); return l; }
        case 'S': { L l{arc({0.5, 0.25}, 0.45, 0.25, 0.1 * pi, 1.5 * pi)}; l.push_back(arc({0.5, 0.75}, 0.45, 0.25, -0.5 * pi, 0.9 * pi)); return l; }
        case 'T': return L{{{0, 0}, {1, 0}}, {{0.5, 0}, {0.5, 1}}};
        case 'U': return L{{{0, 0}, {0, 0.6}}, arc({0.5, 0.6}, 0.5, 0.4, pi, 0), {{1, 0.6}, {1, 0}}};
        case 'V': return L{{{0, 0}, {0.5, 1}, {1, 0}}};
        case 'W': return L{{{0, 0}, {0.25, 1}, {0.5, 0.4}, {0.75, 1}, {1, 0}}};
        case 'X': return L{{{0, 0}, {1, 1}}, {{1, 0}, {0, 1}}};
        default: return {};
    }
}

/// Text-like shapes: lines of capital letters at several sizes; `scale` 1 is 1600 x 900.
Canvas glyphs(double scale)
{
    Canvas c(static_cast<unsigned>(1600 * scale), static_cast<unsigned>(900 * scale));
    const char* lines[] = {"VECTOR TRACES", "PELMORA SMOOTH CURVES", "HAIRLINE MIX", "WAVES LIMIT TEXT OR ART", "SIMPLE SHAPES IN X"};
    const double sizes[] = {120, 80, 60, 40, 24};
    double y = 30 * scale;
    for (int i = 0; i < 5; i++) {
        const double s = sizes[i] * scale;
        double x = 30 * scale;
        for (const char* p = lines[i]; *p; p++) {
            for (auto line : letter(*p)) {
                for (auto& q : line) { q = {x + q.x * s * 0.6, y + q.y * s}; }
                stroke(c, line, std::max(1.5, s * 0.12));
            }
            x += s * 0.85;
        }
        y += s * 1.45;
    }
    return c;
}

/// A photo-like field: smooth colour blobs and waves with a little deterministic noise.
Canvas gradient()
{
    Canvas c(1024, 768);
    Lcg rng;
    struct Blob { double x, y, r, a; };
    std::vector<Blob> blobs;
    for (int i = 0; i < 14; i++) { blobs.push_back({rng.range(0, 1024), rng.range(0, 768), rng.range(40, 220), rng.range(-0.8, 0.8)}); }
    for (unsigned y = 0; y < c.h; y++) {
        for (unsigned x = 0; x < c.w; x++) {
            double v = 0.55 + 0.18 * std::sin(x / 57.0) * std::cos(y / 43.0);
            for (const auto& b : blobs) { v += b.a * std::exp(-((x - b.x) * (x - b.x) + (y - b.y) * (y - b.y)) / (2 * b.r * b.r)); }
            v += rng.range(-0.005, 0.005);
            const auto byte = [](double t) { return std::uint8_t(std::clamp(t, 0.0, 1.0) * 255.0); };
            c.at(x, y) = {byte(v * 1.1), byte(v * 0.9 + 0.05), byte(v * 0.7 + 0.1)};
        }
    }
    return c;
}

/// Fills the pixels whose centre lies in the ellipse inscribed in the pixel box [x0, x1] x [y0, y1]
/// (both ends included, as a drawing program's ellipse of that bounding box).
void ellipse(Canvas& c, int x0, int y0, int x1, int y1, Rgb color)
{
    const double cx = (x0 + x1) / 2.0, cy = (y0 + y1) / 2.0;
    const double rx = (x1 - x0 + 1) / 2.0, ry = (y1 - y0 + 1) / 2.0;
    for (int y = std::max(0, y0); y <= std::min(int(c.h) - 1, y1); y++) {
        for (int x = std::max(0, x0); x <= std::min(int(c.w) - 1, x1); x++) {
            const double u = (x - cx) / rx, v = (y - cy) / ry;
            if (u * u + v * v <= 1.0) { c.at(x, y) = color; }
        }
    }
}

/// The drawn shapes of the quality table: black on white, 400 x 400.
std::vector<std::pair<std::string, Canvas>> shapes()
{
    const Rgb black{0, 0, 0}, white{255, 255, 255};
    std::vector<std::pair<std::string, Canvas>> out;
    Canvas disc(400, 400);
    ellipse(disc, 50, 50, 350, 350, black);
    out.emplace_back("disc", disc);
    Canvas ring = disc;
    ellipse(ring, 120, 120, 280, 280, white);
    out.emplace_back("ring", ring);
    Canvas island = ring;
    ellipse(island, 170, 170, 230, 230, black);
    out.emplace_back("ring_island", island);
    Canvas two(400, 400);
    ellipse(two, 20, 100, 180, 260, black);
    ellipse(two, 220, 100, 380, 260, black);
    out.emplace_back("two_discs", two);
    Canvas oval(400, 400);
    ellipse(oval, 50, 120, 349, 279, black);
    out.emplace_back("ellipse", oval);
    Canvas square(400, 400);
    for (unsigned y = 100; y <= 299; y++) {
        for (unsigned x = 100; x <= 299; x++) { square.at(x, y) = black; }
    }
    out.emplace_back("square", square);
    return out;
}

/// The region of the default options: distance to black sqrt((r² + g² + b²) / 3) at most 0.5.
std::vector<bool> mask_of(const Canvas& c)
{
    std::vector<bool> m(c.px.size());
    for (std::size_t i = 0; i < c.px.size(); i++) {
        const double r = c.px[i].r / 255.0, g = c.px[i].g / 255.0, b = c.px[i].b / 255.0;
        m[i] = std::sqrt((r * r + g * g + b * b) / 3.0) <= 0.5;
    }
    return m;
}

bool write_outputs(const fs::path& dir, const std::string& name, const Canvas& c)
{
    std::vector<unsigned char> rgb;
    rgb.reserve(c.px.size() * 3);
    for (const auto& p : c.px) { rgb.insert(rgb.end(), {p.r, p.g, p.b}); }
    if (lodepng::encode((dir / (name + ".png")).string(), rgb, c.w, c.h, LCT_RGB, 8) != 0) { return false; }

    const auto m = mask_of(c);
    std::vector<unsigned char> gray(m.size());
    for (std::size_t i = 0; i < m.size(); i++) { gray[i] = m[i] ? 0 : 255; }
    if (lodepng::encode((dir / (name + ".mask.png")).string(), gray, c.w, c.h, LCT_GREY, 8) != 0) { return false; }

    return true;
}

int measure(const fs::path& svg, const fs::path& mask_png)
{
    std::vector<unsigned char> mask;
    unsigned w = 0, h = 0;
    if (lodepng::decode(mask, w, h, mask_png.string(), LCT_GREY, 8) != 0) {
        std::cerr << "cannot read " << mask_png << "\n";
        return 1;
    }
    const fs::path png = fs::path(svg.string() + ".measure.png");
    const std::string cmd = "rsvg-convert -w " + std::to_string(w) + " -h " + std::to_string(h) + " -b white -o '" + png.string() + "' '" + svg.string() + "'";
    std::vector<unsigned char> render;
    unsigned rw = 0, rh = 0;
    if (std::system(cmd.c_str()) != 0 || lodepng::decode(render, rw, rh, png.string(), LCT_GREY, 8) != 0 || rw != w || rh != h) {
        std::cerr << "cannot rasterise " << svg << "\n";
        return 1;
    }
    fs::remove(png);
    const auto in = [&](int x, int y) { return x >= 0 && y >= 0 && x < int(w) && y < int(h) && mask[std::size_t(y) * w + x] < 128; };
    std::size_t mismatched = 0, boundary = 0, both = 0, either = 0;
    for (int y = 0; y < int(h); y++) {
        for (int x = 0; x < int(w); x++) {
            const bool dark = render[std::size_t(y) * w + x] < 128;
            if (dark != in(x, y)) { mismatched++; }
            if (dark && in(x, y)) { both++; }
            if (dark || in(x, y)) { either++; }
            if (in(x, y) && (!in(x - 1, y) || !in(x + 1, y) || !in(x, y - 1) || !in(x, y + 1))) { boundary++; }
        }
    }
    std::ifstream f(svg, std::ios::binary);
    std::stringstream text;
    text << f.rdbuf();
    std::printf("%zu %.4f %.4f\n", bench::count_segments(text.str()), boundary ? double(mismatched) / double(boundary) : 0.0,
                either ? double(both) / double(either) : 1.0);
    return 0;
}

/// Path elements and the subpaths of each, "N TOTAL:s1,s2,...".
int topology(const fs::path& svg)
{
    std::ifstream f(svg, std::ios::binary);
    if (!f) {
        std::cerr << "cannot read " << svg << "\n";
        return 1;
    }
    std::stringstream text;
    text << f.rdbuf();
    const std::string s = text.str();
    std::size_t paths = 0, total = 0;
    std::string per_path;
    for (std::size_t pos = s.find(" d=\""); pos != std::string::npos; pos = s.find(" d=\"", pos + 1)) {
        const std::size_t end = s.find('"', pos + 4);
        const std::size_t subpaths = std::size_t(std::count_if(s.begin() + std::ptrdiff_t(pos + 4), s.begin() + std::ptrdiff_t(end), [](char ch) { return ch == 'M' || ch == 'm'; }));
        per_path += (paths ? "," : "") + std::to_string(subpaths);
        paths++;
        total += subpaths;
    }
    std::printf("%zu %zu:%s\n", paths, total, per_path.c_str());
    return 0;
}

/// The mask of any PNG, composited over white, as a PNG and optionally as a plain-bits PBM.
int mask_command(const fs::path& image, const fs::path& mask_png, const fs::path& pbm)
{
    std::vector<unsigned char> rgba;
    unsigned w = 0, h = 0;
    if (lodepng::decode(rgba, w, h, image.string(), LCT_RGBA, 8) != 0) {
        std::cerr << "cannot read " << image << "\n";
        return 1;
    }
    Canvas c(w, h);
    for (std::size_t i = 0; i < c.px.size(); i++) {
        const unsigned a = rgba[4 * i + 3];
        const auto over_white = [a](unsigned v) { return std::uint8_t((v * a + 255u * (255u - a) + 127u) / 255u); };
        c.px[i] = {over_white(rgba[4 * i]), over_white(rgba[4 * i + 1]), over_white(rgba[4 * i + 2])};
    }
    const auto m = mask_of(c);
    std::vector<unsigned char> gray(m.size());
    for (std::size_t i = 0; i < m.size(); i++) { gray[i] = m[i] ? 0 : 255; }
    if (lodepng::encode(mask_png.string(), gray, w, h, LCT_GREY, 8) != 0) { return 1; }
    if (!pbm.empty()) {
        std::ofstream out(pbm, std::ios::binary);
        out << "P4\n" << w << " " << h << "\n";
        std::vector<unsigned char> row((w + 7) / 8);
        for (unsigned y = 0; y < h; y++) {
            std::fill(row.begin(), row.end(), 0);
            for (unsigned x = 0; x < w; x++) {
                if (m[std::size_t(y) * w + x]) { row[x / 8] |= std::uint8_t(0x80u >> (x % 8)); }
            }
            out.write(reinterpret_cast<const char*>(row.data()), std::streamsize(row.size()));
        }
        if (!out) { return 1; }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string usage = "usage: pelmora-bench-tool images DIR | shapes DIR | mask IMAGE.png MASK.png [MASK.pbm] | measure SVG MASK.png | topology SVG\n";
    if (argc == 3 && std::string(argv[1]) == "images") {
        const fs::path dir = argv[2];
        fs::create_directories(dir);
        const bool ok = write_outputs(dir, "lineart", line_art()) && write_outputs(dir, "glyphs", glyphs(1.0)) && write_outputs(dir, "glyphs_small", glyphs(0.5)) && write_outputs(dir, "gradient", gradient());
        return ok ? 0 : 1;
    }
    if (argc == 3 && std::string(argv[1]) == "shapes") {
        const fs::path dir = argv[2];
        fs::create_directories(dir);
        for (const auto& [name, canvas] : shapes()) {
            if (!write_outputs(dir, name, canvas)) { return 1; }
        }
        return 0;
    }
    if ((argc == 4 || argc == 5) && std::string(argv[1]) == "mask") { return mask_command(argv[2], argv[3], argc == 5 ? argv[4] : ""); }
    if (argc == 4 && std::string(argv[1]) == "measure") { return measure(argv[2], argv[3]); }
    if (argc == 3 && std::string(argv[1]) == "topology") { return topology(argv[2]); }
    std::cerr << usage;
    return 2;
}
