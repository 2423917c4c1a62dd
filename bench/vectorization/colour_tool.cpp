// Helper of bench/colour_side_by_side.sh.
//
//   pelmora-colour-tool images DIR
//       Writes the colour test images into DIR, all our own drawings (anti-aliased by 4 x 4
//       supersampling): logo.png (flat shapes, 512 x 512), icon.png (shapes on a transparent
//       background, 256 x 256), illustration.png (a flat landscape, 800 x 600), map.png (a
//       political-map-like mosaic with borders and a river, 1000 x 800), scan.png (the
//       landscape at 1200 x 900 with sensor noise and a slight blur) and photo.png (smooth
//       colour fields with noise, 1600 x 1200).
//   pelmora-colour-tool rgba IMAGE.png OUT.rgba
//       The raw RGBA pixels that the peers read.
//   pelmora-colour-tool quantize IMAGE.png N
//       Both quantisers on the image: for each, the milliseconds it takes (best of 3), the size of
//       its palette and the CIE76 colour difference between the opaque pixels and their nearest
//       palette colour (mean and 95th percentile).
//   pelmora-colour-tool measure IMAGE.png SVG
//       Renders SVG at the image's size with rsvg-convert, over white and over transparency,
//       and prints "SEGMENTS BYTES DE_MEAN DE_P95 SEAM GAP": path segments, file size, the CIE76
//       colour difference between the rendering and the image over white (mean and 95th
//       percentile over all pixels), and the fractions of the image's opaque pixels (alpha 255)
//       that the rendering over transparency covers with an alpha below 0.99 (seam) and below
//       0.5 (gap).

#include "vectorization/palette.h"

#include "svg_segments.h"

#include <lodepng.h>

#include <algorithm>
#include <chrono>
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
#include <vector>

namespace {

namespace fs = std::filesystem;

// Scene::render averages the samples premultiplied and then divides back, so a pixel half covered
// by red over transparency comes out as pure red at alpha 0.5 rather than as a darker red.
struct Rgba
{
    double r = 1, g = 1, b = 1, a = 1;  // 0..1, straight alpha
};

/// A deterministic generator, so that every run makes the same images.
struct Lcg
{
    // Each Lcg starts from this seed, so map(), with_noise() and photo() each replay the same
    // sequence on every call and share no state.
    std::uint64_t s = 0x2545F4914F6CDD1Dull;
    // Returns a value in [0, 1): the top 53 bits of the state divided by 2^53.
    double next()
    {
        // A 64-bit linear congruential step; the multiply and add wrap modulo 2^64 through
        // unsigned overflow.
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return double(s >> 11) / double(1ull << 53);
    }
    double range(double a, double b) { return a + (b - a) * next(); }
};

// Splits 0xRRGGBB into channels of 0..1; for example 0x1F5FBF gives r = 31/255 ≈ 0.122, g = 95/255
// ≈ 0.373, b = 191/255 ≈ 0.749.
Rgba hex(unsigned v, double a = 1) { return {((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0, a}; }

/// A picture as a stack of shapes painted in order; rendered by 4 x 4 supersampling.
struct Scene
{
    unsigned w, h;
    Rgba background;
    // Painted in order: each sample takes the colour of the last shape whose predicate holds at
    // its point (pixel units, x right, y down), so later shapes cover earlier ones.
    std::vector<std::pair<std::function<bool(double, double)>, Rgba>> shapes;

    void add(std::function<bool(double, double)> inside, Rgba color) { shapes.emplace_back(std::move(inside), color); }

    // Each pixel gets 16 samples on a regular 4 x 4 grid. Its alpha is the mean sample alpha, and
    // its colour is the alpha-weighted mean of the sample colours.
    std::vector<Rgba> render() const
    {
        std::vector<Rgba> px(std::size_t(w) * h);
        for (unsigned y = 0; y < h; y++) {
            for (unsigned x = 0; x < w; x++) {
                Rgba acc{0, 0, 0, 0};
                for (int sy = 0; sy < 4; sy++) {
                    for (int sx = 0; sx < 4; sx++) {
                        // The sample offsets within the pixel are 0.125, 0.375, 0.625 and 0.875 on
                        // each axis.
                        const double X = x + (sx + 0.5) / 4, Y = y + (sy + 0.5) / 4;
                        Rgba c = background;
                        for (const auto& [inside, color] : shapes) {
                            if (inside(X, Y)) { c = color; }
                        }
                        acc.r += c.r * c.a;
                        acc.g += c.g * c.a;
                        acc.b += c.b * c.a;
                        acc.a += c.a;
                    }
                }
                Rgba& p = px[std::size_t(y) * w + x];
                p.a = acc.a / 16;
                // When all 16 samples are fully transparent, acc.a is 0 and the division is
                // skipped, so the pixel keeps the default colour white with alpha 0.
                if (acc.a > 0) { p = {acc.r / acc.a, acc.g / acc.a, acc.b / acc.a, p.a}; }
            }
        }
        return px;
    }
};

// A closed disc; the boundary counts as inside, and squared distances avoid a square root.
std::function<bool(double, double)> disc(double cx, double cy, double r)
{
    return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}
// An annulus with both radii included: r0 <= distance <= r1.
std::function<bool(double, double)> ring(double cx, double cy, double r0, double r1)
{
    return [=](double x, double y) {
        const double d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        return d >= r0 * r0 && d <= r1 * r1;
    };
}
// dx and dy measure how far the point lies outside the rectangle shrunk by r, so corners round
// with radius r; with r = 0 this is a plain closed box.
std::function<bool(double, double)> rounded_rect(double x0, double y0, double x1, double y1, double r)
{
    return [=](double x, double y) {
        const double dx = std::max({x0 + r - x, 0.0, x - (x1 - r)});
        const double dy = std::max({y0 + r - y, 0.0, y - (y1 - r)});
        return x >= x0 && x <= x1 && y >= y0 && y <= y1 && dx * dx + dy * dy <= r * r;
    };
}
// Signs of the three edge cross products: the point is inside when they are not of mixed sign, so
// either winding works and points on an edge count as inside.
std::function<bool(double, double)> triangle(double ax, double ay, double bx, double by, double cx, double cy)
{
    return [=](double x, double y) {
        const double d1 = (x - bx) * (ay - by) - (ax - bx) * (y - by);
        const double d2 = (x - cx) * (by - cy) - (bx - cx) * (y - cy);
        const double d3 = (x - ax) * (cy - ay) - (cx - ax) * (y - ay);
        return !(((d1 < 0) || (d2 < 0) || (d3 < 0)) && ((d1 > 0) || (d2 > 0) || (d3 > 0)));
    };
}
// Adding 10π keeps the fmod argument positive, because atan2 lies in [-π, π]. The boundary radius
// is r0 at t = 0 and t = 1 and r1 at t = 0.5. With r0 = 30, r1 = 64 and t = 0.25 it is 30 + 34 ·
// 0.5 = 47.
std::function<bool(double, double)> star(double cx, double cy, double r0, double r1, int n)
{
    return [=](double x, double y) {
        const double a = std::atan2(y - cy, x - cx), d = std::hypot(x - cx, y - cy);
        const double t = std::fmod(a + 10 * M_PI, 2 * M_PI / n) / (2 * M_PI / n);  // 0..1 within a spike
        const double edge = r0 + (r1 - r0) * (1 - std::abs(2 * t - 1));
        return d <= edge;
    };
}

// The order matters: the yellow ring drawn after the blue disc shows on top of it, and the white
// disc cuts a round hole into the red rectangle.
Scene logo()
{
    Scene s{512, 512, hex(0xFFFFFF), {}};
    s.add(disc(180, 200, 120), hex(0x1F5FBF));
    s.add(rounded_rect(230, 230, 460, 440, 40), hex(0xD62828));
    s.add(triangle(80, 470, 200, 300, 320, 470), hex(0xF77F00));
    s.add(ring(180, 200, 50, 80), hex(0xFCBF49));
    s.add(disc(345, 335, 45), hex(0xFFFFFF));
    s.add(rounded_rect(60, 40, 470, 70, 15), hex(0x2A9D8F));
    return s;
}

// Over the transparent background the anti-aliased edge of the rounded square gets partial alpha,
// which measure's seam and gap counts look at.
Scene icon()
{
    Scene s{256, 256, hex(0x000000, 0), {}};
    s.add(rounded_rect(24, 24, 232, 232, 48), hex(0x6A4C93));
    s.add(disc(128, 128, 76), hex(0xFFFFFF));
    s.add(star(128, 128, 30, 64, 5), hex(0xFFCA3A));
    s.add(disc(128, 128, 14), hex(0xFF595E));
    return s;
}

// k scales the 800-wide design to the width only, so landscape(1200, 900) uses k = 1.5 throughout;
// h only sets the canvas.
Scene landscape(unsigned w, unsigned h)
{
    const double k = w / 800.0;
    Scene s{w, h, hex(0x8ECAE6), {}};
    // A paler band of sky above y = 140 k over the background blue.
    s.add([=](double, double y) { return y < 140 * k; }, hex(0xB9E1F2));
    s.add(disc(620 * k, 130 * k, 60 * k), hex(0xFFB703));
    for (int i = 0; i < 3; i++) {
        // Each hill paints everything below a sine curve, and later hills have lower bases.
        // Dividing f by k keeps the same number of waves across any width.
        const double base = (330 + 70 * i) * k, amp = (40 - 8 * i) * k, f = (0.008 + 0.004 * i) / k;
        const unsigned colors[] = {0x6A994E, 0x386641, 0xA7C957};
        s.add([=](double x, double y) { return y > base + amp * std::sin(f * x + i); }, hex(colors[i]));
    }
    // Six trees whose heights alternate by 25 k; each trunk is painted before its crown, so the
    // crown covers the top of the trunk.
    for (int t = 0; t < 6; t++) {
        const double x = (90 + 120 * t) * k, y = (420 + 25 * (t % 2)) * k;
        s.add(rounded_rect(x - 6 * k, y, x + 6 * k, y + 50 * k, 2 * k), hex(0x7F4F24));
        s.add(triangle(x - 40 * k, y + 10 * k, x, y - 90 * k, x + 40 * k, y + 10 * k), hex(0x1B4332));
    }
    // House: wall, roof, door, then two windows, each painted over the one before.
    s.add(rounded_rect(470 * k, 380 * k, 600 * k, 480 * k, 0), hex(0xE9D8A6));
    s.add(triangle(455 * k, 385 * k, 535 * k, 320 * k, 615 * k, 385 * k), hex(0xAE2012));
    s.add(rounded_rect(520 * k, 420 * k, 550 * k, 480 * k, 0), hex(0x5C4033));
    s.add(rounded_rect(485 * k, 400 * k, 510 * k, 425 * k, 0), hex(0x94D2BD));
    s.add(rounded_rect(560 * k, 400 * k, 585 * k, 425 * k, 0), hex(0x94D2BD));
    return s;
}

// A Voronoi mosaic of 70 seeded cells. Every sample calls nearest once for each of the six colour
// predicates and once more for the border, each time over all 70 seeds, so this scene renders
// slowly.
Scene map()
{
    Scene s{1000, 800, hex(0xF1FAEE), {}};
    Lcg rng;
    std::vector<std::pair<double, double>> seeds;
    for (int i = 0; i < 70; i++) { seeds.emplace_back(rng.range(0, 1000), rng.range(0, 800)); }
    const unsigned colors[] = {0xE9C46A, 0xF4A261, 0xE76F51, 0x2A9D8F, 0x8AB17D, 0xC8B6A6};
    // Each cell in the colour of its seed, chosen so that neighbours usually differ.
    const auto nearest = [seeds](double x, double y, double* second) {
        std::size_t best = 0;
        double d1 = 1e18, d2 = 1e18;
        for (std::size_t i = 0; i < seeds.size(); i++) {
            const double d = std::hypot(x - seeds[i].first, y - seeds[i].second);
            // The nearest and second-nearest distances are tracked together, and d2 keeps the old
            // best when a closer seed displaces it.
            if (d < d1) {
                d2 = d1;
                d1 = d;
                best = i;
            } else if (d < d2) {
                d2 = d;
            }
        }
        // d2 − d1 is small near the bisector of two cells, which is what the border predicate
        // tests.
        if (second) { *second = d2 - d1; }
        return best;
    };
    for (std::size_t c = 0; c < 6; c++) {
        s.add([=](double x, double y) { return nearest(x, y, nullptr) % 6 == c; }, hex(colors[c]));
    }
    s.add([=](double x, double y) {
        double gap = 0;
        nearest(x, y, &gap);
        // Points whose two nearest seeds differ in distance by under 2.5 px form the grey borders
        // between cells.
        return gap < 2.5;
    }, hex(0x5A5A5A));
    // The river is a band 7 px each side, measured vertically, of a curve made of two sines around
    // y = 400.
    s.add([](double x, double y) { return std::abs(y - (400 + 120 * std::sin(x / 140.0) + 40 * std::sin(x / 37.0))) < 7; }, hex(0x3A86FF));
    s.add(disc(300, 250, 12), hex(0xD00000));
    s.add(disc(720, 560, 12), hex(0xD00000));
    return s;
}

// Each channel gets a shared offset n plus an independent third-amplitude term, so most of the
// noise is grey. Alpha is left as it is unless blur runs.
std::vector<Rgba> with_noise(std::vector<Rgba> px, unsigned w, unsigned h, double amplitude, bool blur)
{
    Lcg rng;
    for (auto& p : px) {
        const double n = rng.range(-amplitude, amplitude);
        p.r = std::clamp(p.r + n + rng.range(-amplitude, amplitude) / 3, 0.0, 1.0);
        p.g = std::clamp(p.g + n + rng.range(-amplitude, amplitude) / 3, 0.0, 1.0);
        p.b = std::clamp(p.b + n + rng.range(-amplitude, amplitude) / 3, 0.0, 1.0);
    }
    if (!blur) { return px; }
    std::vector<Rgba> out = px;
    // A 3 x 3 kernel of weights 1-2-1 by 1-2-1, totalling 16. Border rows and columns keep their
    // noisy values, and blurred pixels are set to alpha 1.
    for (unsigned y = 1; y + 1 < h; y++) {
        for (unsigned x = 1; x + 1 < w; x++) {
            Rgba acc{0, 0, 0, 1};
            double total = 0;
            for (int dy = -1; dy <= 1; dy++) {
                for (int dx = -1; dx <= 1; dx++) {
                    const double wgt = (dx == 0 ? 2 : 1) * (dy == 0 ? 2 : 1);
                    const Rgba& q = px[std::size_t(y + dy) * w + x + dx];
                    acc.r += wgt * q.r;
                    acc.g += wgt * q.g;
                    acc.b += wgt * q.b;
                    total += wgt;
                }
            }
            out[std::size_t(y) * w + x] = {acc.r / total, acc.g / total, acc.b / total, 1};
        }
    }
    return out;
}

// Background colour (0.25, 0.3, 0.35) with weight 1, blended with 14 random blobs of weight
// 3·exp(−d²/r²). At a lone blob's centre the colour is 3/4 blob and 1/4 background.
std::vector<Rgba> photo(unsigned w, unsigned h)
{
    Lcg rng;
    struct Blob
    {
        double x, y, r;
        Rgba c;
    };
    std::vector<Blob> blobs;
    for (int i = 0; i < 14; i++) { blobs.push_back({rng.range(0, w), rng.range(0, h), rng.range(120, 420), {rng.next(), rng.next(), rng.next(), 1}}); }
    std::vector<Rgba> px(std::size_t(w) * h);
    for (unsigned y = 0; y < h; y++) {
        for (unsigned x = 0; x < w; x++) {
            Rgba acc{0.25, 0.3, 0.35, 1};
            double total = 1;
            for (const auto& b : blobs) {
                const double d2 = ((x - b.x) * (x - b.x) + (y - b.y) * (y - b.y)) / (b.r * b.r);
                const double wgt = 3 * std::exp(-d2);
                acc.r += wgt * b.c.r;
                acc.g += wgt * b.c.g;
                acc.b += wgt * b.c.b;
                total += wgt;
            }
            px[std::size_t(y) * w + x] = {acc.r / total, acc.g / total, acc.b / total, 1};
        }
    }
    return with_noise(std::move(px), w, h, 0.03, false);
}

bool write_png(const fs::path& file, const std::vector<Rgba>& px, unsigned w, unsigned h)
{
    std::vector<unsigned char> rgba;
    rgba.reserve(px.size() * 4);
    // Rounds to the nearest byte and clamps, so 0.5 becomes 128 and values past 1 become 255.
    const auto byte = [](double v) { return static_cast<unsigned char>(std::clamp(std::lround(v * 255), 0L, 255L)); };
    for (const auto& p : px) { rgba.insert(rgba.end(), {byte(p.r), byte(p.g), byte(p.b), byte(p.a)}); }
    return lodepng::encode(file.string(), rgba, w, h, LCT_RGBA, 8) == 0;
}

int images(const fs::path& dir)
{
    fs::create_directories(dir);
    // Renders the scene and writes it as NAME.png; the && chain below stops at the first failed
    // write.
    const auto scene = [&dir](const std::string& name, const Scene& s) { return write_png(dir / (name + ".png"), s.render(), s.w, s.h); };
    bool ok = scene("logo", logo()) && scene("icon", icon()) && scene("illustration", landscape(800, 600)) && scene("map", map());
    // The scan is the landscape rendered at 1.5 times scale, then noised and blurred.
    const Scene scan = landscape(1200, 900);
    ok = ok && write_png(dir / "scan.png", with_noise(scan.render(), scan.w, scan.h, 0.05, true), scan.w, scan.h);
    ok = ok && write_png(dir / "photo.png", photo(1600, 1200), 1600, 1200);
    return ok ? 0 : 1;
}

// Rasterises through a temporary PNG beside the SVG and removes it whatever the outcome. It
// succeeds only if the command exits 0 and the PNG decodes at exactly w x h; without white,
// transparent areas keep alpha 0.
bool render(const fs::path& svg, unsigned w, unsigned h, bool white, std::vector<unsigned char>& out)
{
    const fs::path png = fs::path(svg.string() + (white ? ".white.png" : ".clear.png"));
    const std::string cmd = "rsvg-convert -w " + std::to_string(w) + " -h " + std::to_string(h) + (white ? " -b white" : "") + " -o '" + png.string()
                            + "' '" + svg.string() + "'";
    unsigned rw = 0, rh = 0;
    const bool ok = std::system(cmd.c_str()) == 0 && lodepng::decode(out, rw, rh, png.string(), LCT_RGBA, 8) == 0 && rw == w && rh == h;
    fs::remove(png);
    return ok;
}

int measure(const fs::path& image, const fs::path& svg)
{
    std::vector<unsigned char> src, white, clear;
    unsigned w = 0, h = 0;
    // Both renderings are needed: the one over white for the colour difference, and the one over
    // transparency for coverage.
    if (lodepng::decode(src, w, h, image.string(), LCT_RGBA, 8) != 0 || !render(svg, w, h, true, white) || !render(svg, w, h, false, clear)) {
        std::cerr << "cannot read or render " << image << " / " << svg << "\n";
        return 1;
    }
    std::vector<float> de(std::size_t(w) * h);
    std::size_t opaque = 0, seams = 0, gaps = 0;
    double sum = 0;
    for (std::size_t i = 0; i < de.size(); i++) {
        const unsigned a = src[4 * i + 3];
        // Integer compositing over white with rounding: a = 0 gives 255, a = 255 gives v, and v =
        // 0 at a = 128 gives (32385 + 127) / 255 = 127.
        const auto over_white = [a](unsigned v) { return std::uint8_t((v * a + 255u * (255u - a) + 127u) / 255u); };
        const auto lab_src = vectorization::srgb_to_cielab(over_white(src[4 * i]), over_white(src[4 * i + 1]), over_white(src[4 * i + 2]));
        const auto lab_out = vectorization::srgb_to_cielab(white[4 * i], white[4 * i + 1], white[4 * i + 2]);
        de[i] = vectorization::delta_e76(lab_src, lab_out);
        // The mean covers every pixel, transparent ones included, which compare as white against
        // the rendering over white.
        sum += de[i];
        if (a == 255) {
            opaque++;
            // The thresholds 252.45 and 127.5 mean a rendered alpha of 252 or less counts as a
            // seam and 127 or less as a gap.
            if (clear[4 * i + 3] < 0.99 * 255) { seams++; }
            if (clear[4 * i + 3] < 0.5 * 255) { gaps++; }
        }
    }
    // A partial sort places the 95th-percentile element at index size · 95 / 100; with 100 pixels
    // that is index 95, the 96th smallest.
    std::nth_element(de.begin(), de.begin() + static_cast<std::ptrdiff_t>(de.size() * 95 / 100), de.end());
    const double p95 = de[de.size() * 95 / 100];
    std::ifstream f(svg, std::ios::binary);
    std::stringstream text;
    text << f.rdbuf();
    std::printf("%zu %zu %.3f %.3f %.6f %.6f\n", bench::count_segments(text.str()), text.str().size(), sum / double(de.size()), p95,
                opaque ? double(seams) / double(opaque) : 0.0, opaque ? double(gaps) / double(opaque) : 0.0);
    return 0;
}

int quantize(const fs::path& image, int n)
{
    std::vector<unsigned char> px;
    unsigned w = 0, h = 0;
    if (lodepng::decode(px, w, h, image.string(), LCT_RGBA, 8) != 0) { return 1; }
    bitmap::Image<bitmap::ColorPixel> img(w, h);
    // Copies the decoded bytes into the bitmap image in r, g, b, a order.
    for (std::size_t i = 0; i < std::size_t(w) * h; i++) { img.data()[i] = {px[4 * i], px[4 * i + 1], px[4 * i + 2], px[4 * i + 3]}; }
    for (const auto q : {vectorization::Quantizer::LibImageQuant, vectorization::Quantizer::OklabKMeans}) {
        double best_ms = 1e30;
        vectorization::Palette palette;
        // Times three runs and keeps the fastest. The palette measured below is the one from the
        // last run.
        for (int run = 0; run < 3; run++) {
            const auto t0 = std::chrono::steady_clock::now();
            palette = vectorization::quantize(img, n, q);
            best_ms = std::min(best_ms, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
        vectorization::PaletteMatcher match(palette);
        std::vector<float> de;
        for (const auto& p : img) {
            // Pixels with alpha below 128 are skipped; an empty palette yields no differences, and
            // both statistics print as 0.
            if (p.a < 128 || palette.empty()) { continue; }
            const auto& c = palette[match(p.r, p.g, p.b)];
            de.push_back(vectorization::delta_e76(vectorization::srgb_to_cielab(p.r, p.g, p.b), vectorization::srgb_to_cielab(c.r, c.g, c.b)));
        }
        double sum = 0;
        for (const float d : de) { sum += d; }
        std::nth_element(de.begin(), de.begin() + static_cast<std::ptrdiff_t>(de.size() * 95 / 100), de.end());
        std::printf("%s %.1f %zu %.3f %.3f\n", q == vectorization::Quantizer::LibImageQuant ? "liq" : "kmeans", best_ms, palette.size(),
                    de.empty() ? 0.0 : sum / double(de.size()), de.empty() ? 0.0 : double(de[de.size() * 95 / 100]));
    }
    return 0;
}

// Writes the decoded pixels as bare row-major RGBA bytes with no header and prints "W H" so the
// reader knows the size; it fails only if decoding or the write fails.
int rgba(const fs::path& image, const fs::path& out)
{
    std::vector<unsigned char> px;
    unsigned w = 0, h = 0;
    if (lodepng::decode(px, w, h, image.string(), LCT_RGBA, 8) != 0) { return 1; }
    std::ofstream f(out, std::ios::binary);
    f.write(reinterpret_cast<const char*>(px.data()), std::streamsize(px.size()));
    std::printf("%u %u\n", w, h);
    return f ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    // Guards against a missing subcommand. Each command returns 0 or 1, and a wrong command or
    // argument count returns 2.
    const std::string cmd = argc > 1 ? argv[1] : "";
    if (argc == 3 && cmd == "images") { return images(argv[2]); }
    if (argc == 4 && cmd == "rgba") { return rgba(argv[2], argv[3]); }
    if (argc == 4 && cmd == "quantize") { return quantize(argv[2], std::atoi(argv[3])); }
    if (argc == 4 && cmd == "measure") { return measure(argv[2], argv[3]); }
    std::cerr << "usage: pelmora-colour-tool images DIR | rgba IMAGE.png OUT.rgba | quantize IMAGE.png N | measure IMAGE.png SVG\n";
    return 2;
}
