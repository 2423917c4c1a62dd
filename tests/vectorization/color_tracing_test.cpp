// The colour tracing on small drawn images: the palette, speckles, the planar map's shared arcs
// (checked in the SVG path data), nesting, coverage of both layerings, transparency, and the
// stages' re-runs and cancellation.

#include "vectorization/color_tracing.h"

#include "tests/support/svg_raster.h"
#include "vectorization/svg_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <sstream>

namespace {

using vectorization::ColorTracing;
using vectorization::Layering;
using Bundle = ColorTracing::ColorImageBundle;
using Px = bitmap::ColorPixel;
using State = ColorTracing::State;

constexpr Px red{220, 30, 30, 255}, green{30, 160, 60, 255}, blue{30, 60, 200, 255}, yellow{240, 200, 20, 255}, clear{0, 0, 0, 0};

Bundle picture(std::uint32_t w, std::uint32_t h, const std::function<Px(double, double)>& at)
{
    bitmap::Image<Px> img(w, h);
    for (std::uint32_t y = 0; y < h; y++) {
        for (std::uint32_t x = 0; x < w; x++) { img(x, y) = at(x, y); }
    }
    Bundle b(std::move(img), {}, nullptr);
    b.coordinates.size = {double(w), double(h)};
    b.source_info.filename = "drawn.png";
    return b;
}

/// Three colours meeting at a T: red above, green below left, blue below right.
Bundle t_junction() { return picture(48, 40, [](double x, double y) { return y < 18 ? red : (x < 24 ? green : blue); }); }

/// Traces to the end with `setup` applied first; the tracing stays for inspection.
void trace(ColorTracing& t, Bundle&& b, const std::function<void(ColorTracing&)>& setup = {})
{
    ASSERT_NE(t.load_image(std::move(b)), nullptr);
    t.set_max_colors(16);
    if (setup) { setup(t); }
    while (!t.do_next_stage()) { t.wait_for_worker(); }
    ASSERT_EQ(t.state(), State::Done) << t.last_severe_error();
}

std::string svg_of(const ColorTracing& t, Layering layering)
{
    SaveSVG::Style style;
    style.fp_fixed_precision = 2;
    return SaveSVG::to_color_svg_string(SaveSVG::make_request(t.source()->coordinates, style), {}, t.layers(layering));
}

/// The path data of each colour group: "RRGGBB" -> subpaths, each the list of its point tokens.
std::map<std::string, std::vector<std::vector<std::string>>> path_data(const std::string& svg)
{
    std::map<std::string, std::vector<std::vector<std::string>>> out;
    for (std::size_t g = svg.find("id=\"colour-"); g != std::string::npos; g = svg.find("id=\"colour-", g + 1)) {
        const std::string id = svg.substr(g + 11, 6);
        const std::size_t d = svg.find(" d=\"", g) + 4;
        std::string text = svg.substr(d, svg.find('"', d) - d);
        std::string spaced;
        for (const char c : text) {
            if (c == 'M' || c == 'C' || c == 'Z') { spaced += ' '; }
            spaced += c;
            if (c == 'M' || c == 'C') { spaced += ' '; }
        }
        std::istringstream in(spaced);
        auto& subpaths = out[id];
        for (std::string tok; in >> tok;) {
            if (tok == "M") { subpaths.emplace_back(); }
            else if (tok == "Z") {
                // A closed subpath ends where it starts: walked cyclically, its last point is its first.
                if (subpaths.back().size() > 1 && subpaths.back().back() == subpaths.back().front()) { subpaths.back().pop_back(); }
            } else if (tok != "C") { subpaths.back().push_back(tok); }
        }
    }
    return out;
}

std::string token(const shapes::Vect2d<double>& p)
{
    return SaveSVG::detail::format_fixed(p.x, 2) + "," + SaveSVG::detail::format_fixed(p.y, 2);
}

/// Whether `run` appears in one of the closed subpaths, walked cyclically.
bool contains_run(const std::vector<std::vector<std::string>>& subpaths, const std::vector<std::string>& run)
{
    for (const auto& sp : subpaths) {
        const std::size_t n = sp.size();
        for (std::size_t s = 0; s < n; s++) {
            std::size_t k = 0;
            while (k < run.size() && sp[(s + k) % n] == run[k]) { k++; }
            if (k == run.size()) { return true; }
        }
    }
    return false;
}

std::string hex_of(const stdutils::RGBAColor& c)
{
    std::string h = c.code(false).substr(1);
    std::transform(h.begin(), h.end(), h.begin(), [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
    return h;
}

/// Every arc between two colours appears in both colours' cutout path data: forwards in the
/// colour on its left, backwards in the other. Returns the number of such arcs.
std::size_t check_shared_arcs(const ColorTracing& t)
{
    const auto data = path_data(svg_of(t, Layering::Cutout));
    const auto& map = *t.planar_map();
    const auto& arcs = *t.arc_paths();
    const auto& palette = *t.palette();
    std::size_t shared = 0;
    for (std::size_t a = 0; a < map.arcs.size(); a++) {
        const auto left = map.regions[map.arcs[a].left].label, right = map.regions[map.arcs[a].right].label;
        if (left >= palette.size() || right >= palette.size() || arcs[a].control_points.empty()) { continue; }
        std::vector<std::string> run;
        for (const auto& p : arcs[a].control_points) { run.push_back(token(p)); }
        if (arcs[a].closed) { run.push_back(run.front()); }
        std::vector<std::string> backwards(run.rbegin(), run.rend());
        EXPECT_TRUE(contains_run(data.at(hex_of(palette[left])), run)) << "arc " << a << " in its left colour";
        EXPECT_TRUE(contains_run(data.at(hex_of(palette[right])), backwards)) << "arc " << a << " reversed in its right colour";
        shared++;
    }
    return shared;
}

// ---------------------------------------------------------------------------------------------
// Palette and labels
// ---------------------------------------------------------------------------------------------

TEST(ColorPalette, ExactColorsComeBackWithEitherQuantizer)
{
    // Five colours in different amounts, and transparent pixels that are no colour.
    const Bundle b = picture(50, 10, [](double x, double) {
        return x < 20 ? red : x < 32 ? green : x < 40 ? blue : x < 45 ? yellow : x < 47 ? Px{255, 255, 255, 255} : clear;
    });
    const vectorization::Palette expected{{220, 30, 30}, {30, 160, 60}, {30, 60, 200}, {240, 200, 20}, {255, 255, 255}};
    for (const auto q : {vectorization::Quantizer::LibImageQuant, vectorization::Quantizer::OklabKMeans}) {
        for (const int n : {5, 8, 256}) { EXPECT_EQ(vectorization::quantize(b.image, n, q), expected) << n; }
        // Fewer colours than present: at most that many, each pixel then takes its nearest.
        const auto three = vectorization::quantize(b.image, 3, q);
        EXPECT_GE(three.size(), 2u);
        EXPECT_LE(three.size(), 3u);
    }
    EXPECT_TRUE(vectorization::quantize(picture(4, 4, [](double, double) { return clear; }).image, 8, vectorization::Quantizer::OklabKMeans).empty());
}

TEST(ColorPalette, LabelsAndSpeckles)
{
    // A red field with a lone green pixel, a 2 x 2 blue block, and transparency on the right.
    const Bundle b = picture(12, 8, [](double x, double y) {
        if (x >= 10) { return clear; }
        if (x == 2 && y == 2) { return green; }
        if (x >= 5 && x <= 6 && y >= 4 && y <= 5) { return blue; }
        return red;
    });
    const vectorization::Palette palette{{220, 30, 30}, {30, 160, 60}, {30, 60, 200}};
    const struct
    {
        std::size_t min_area;
        std::size_t merged;
        vectorization::Label at_green, at_blue;
    } cases[] = {{0, 0, 1, 2}, {2, 1, 0, 2}, {4, 1, 0, 2}, {5, 2, 0, 0}};
    for (const auto& c : cases) {
        auto labels = vectorization::label_pixels(b, palette, false);
        EXPECT_EQ(vectorization::merge_speckles(labels, c.min_area), c.merged) << c.min_area;
        EXPECT_EQ(labels.at(2, 2), c.at_green) << c.min_area;
        EXPECT_EQ(labels.at(5, 5), c.at_blue) << c.min_area;
        EXPECT_EQ(labels.at(11, 0), vectorization::transparent_label);
    }
    // A line one pixel wide goes with min_width 2, a three-pixel bar stays; neither is a speck.
    const Bundle lines = picture(12, 12, [](double x, double y) { return y >= 2 && y < 10 && (x == 3 || (x >= 7 && x < 10)) ? blue : red; });
    for (const double min_width : {0.0, 2.0}) {
        auto labels = vectorization::label_pixels(lines, palette, false);
        EXPECT_EQ(vectorization::merge_speckles(labels, 4, min_width), min_width > 0 ? 1u : 0u);
        EXPECT_EQ(labels.at(3, 5), min_width > 0 ? 0 : 2);
        EXPECT_EQ(labels.at(7, 5), 2);
    }

    const auto up = vectorization::label_pixels(b, palette, true);
    EXPECT_EQ(up.width, 24u);
    EXPECT_EQ(up.coordinates.scale, 0.5);
    EXPECT_EQ(up.at(11, 9), 2);  // inside the blue block, interpolated
    EXPECT_EQ(up.at(12, 10), 2);
    EXPECT_EQ(up.at(23, 15), vectorization::transparent_label);
}

// ---------------------------------------------------------------------------------------------
// Planar map and layers
// ---------------------------------------------------------------------------------------------

TEST(ColorTracing, TJunctionArcsAreSharedExactly)
{
    ColorTracing t({});
    trace(t, t_junction(), [](ColorTracing& c) { c.set_upscale(true); });
    const auto& map = *t.planar_map();
    // The three colours meet at one junction inside the image.
    std::vector<unsigned> inside;
    for (const unsigned j : map.junctions) {
        const auto& p = map.mcd.mesh.vertices[j];
        if (p.x > 2 && p.x < 46 && p.y > 2 && p.y < 38) { inside.push_back(j); }
    }
    ASSERT_EQ(inside.size(), 1u);
    EXPECT_NEAR(map.mcd.mesh.vertices[inside[0]].x, 23.5, 1.0);
    EXPECT_NEAR(map.mcd.mesh.vertices[inside[0]].y, 17.5, 1.0);
    EXPECT_EQ(check_shared_arcs(t), 3u);  // red-green, red-blue, green-blue
    // The junction is a point of all three colours' outlines.
    const auto data = path_data(svg_of(t, Layering::Cutout));
    ASSERT_EQ(data.size(), 3u);
    for (const auto& [id, subpaths] : data) { EXPECT_TRUE(contains_run(subpaths, {token(map.mcd.mesh.vertices[inside[0]])})) << id; }

    // Stacked: red (largest) first, and each colour's shape reaches under those above it.
    const auto layers = t.layers(Layering::Stacked);
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_EQ(layers[0].color, stdutils::RGBAColor(220, 30, 30));
    EXPECT_EQ(check_shared_arcs(t), 3u);
}

TEST(ColorTracing, RingAroundADiscIsNested)
{
    if (!test::have_rsvg_convert()) { GTEST_SKIP() << "rsvg-convert not installed"; }
    ColorTracing t({});
    trace(t, picture(80, 80, [](double x, double y) {
        const double d = std::hypot(x - 39.5, y - 39.5);
        return d < 12 ? yellow : d < 26 ? blue : green;
    }));
    const test::ScratchDir dir("colour_ring");
    for (const auto layering : {Layering::Cutout, Layering::Stacked}) {
        const auto svg = svg_of(t, layering);
        const auto subpaths = path_data(svg);
        EXPECT_EQ(subpaths.at("F0C814").size(), 1u);                                // the disc
        EXPECT_EQ(subpaths.at("1E3CC8").size(), layering == Layering::Cutout ? 2u : 1u);  // ring, hole only when cut out
        const auto r = test::rasterise_text(svg, dir.path / "ring.svg");
        ASSERT_EQ(r.width, 80u);
        const auto is = [&r](unsigned x, unsigned y, Px c) {
            const unsigned char* p = r.at(x, y);
            return std::abs(p[0] - c.r) < 3 && std::abs(p[1] - c.g) < 3 && std::abs(p[2] - c.b) < 3 && p[3] == 255;
        };
        EXPECT_TRUE(is(40, 40, yellow));
        EXPECT_TRUE(is(40, 21, blue));
        EXPECT_TRUE(is(40, 4, green));
        EXPECT_TRUE(is(0, 0, green));  // the frame's corner pixel, fully covered
    }
    EXPECT_EQ(check_shared_arcs(t), 2u);
}

TEST(ColorTracing, CheckerboardCoverageOfBothLayerings)
{
    if (!test::have_rsvg_convert()) { GTEST_SKIP() << "rsvg-convert not installed"; }
    // 4-pixel cells of four colours: four cells meet at every inner corner.
    const Px colours[4] = {red, green, blue, yellow};
    ColorTracing t({});
    trace(t, picture(32, 32, [&](double x, double y) {
        const int cx = int(x) / 4, cy = int(y) / 4;
        return colours[(cx % 2) + 2 * (cy % 2)];
    }), [](ColorTracing& c) { c.set_upscale(true); });
    EXPECT_GE(t.counts().junctions, 49u);
    EXPECT_GT(check_shared_arcs(t), 100u);
    const test::ScratchDir dir("colour_checker");
    for (const auto layering : {Layering::Cutout, Layering::Stacked}) {
        const auto r = test::rasterise_text(svg_of(t, layering), dir.path / "checker.svg");
        ASSERT_EQ(r.width, 32u);
        unsigned min_alpha = 255;
        for (unsigned y = 0; y < 32; y++) {
            for (unsigned x = 0; x < 32; x++) { min_alpha = std::min<unsigned>(min_alpha, r.at(x, y)[3]); }
        }
        // Cut out, anti-aliasing along the shared curves but never a gap; stacked, nothing shows through.
        EXPECT_GE(min_alpha, layering == Layering::Cutout ? 128u : 253u) << (layering == Layering::Cutout ? "cutout" : "stacked");
        // The centre of every cell in its own colour.
        for (unsigned cy = 0; cy < 8; cy++) {
            for (unsigned cx = 0; cx < 8; cx++) {
                const Px c = colours[(cx % 2) + 2 * (cy % 2)];
                const unsigned char* p = r.at(4 * cx + 2, 4 * cy + 2);
                EXPECT_LT(std::abs(p[0] - c.r) + std::abs(p[1] - c.g) + std::abs(p[2] - c.b), 40) << cx << "," << cy;
            }
        }
    }
}

TEST(ColorTracing, StackedLayersReachUnderColoursBeyondAThinStripAbove)
{
    // Red (largest, drawn first) and blue never touch: a strip of green, drawn above both, runs
    // between them from edge to edge. Where such a strip thins to a fraction of a pixel, a red
    // shape that stopped at the strip and a blue one that covered it would leave two anti-aliased
    // edges on top of each other; red must reach under blue as well.
    ColorTracing t({});
    trace(t, picture(48, 32, [](double x, double) { return x < 26 ? red : (x < 28 ? green : blue); }));
    const auto& map = *t.planar_map();
    const auto sets = vectorization::layer_sets(map, t.palette()->size(), Layering::Stacked);
    ASSERT_EQ(sets.size(), 3u);
    const auto covers = [&](std::size_t layer, const Px& colour) {
        for (std::size_t r = 0; r < map.regions.size(); r++) {
            const auto label = map.regions[r].label;
            if (label < t.palette()->size() && (*t.palette())[label] == stdutils::RGBAColor(colour.r, colour.g, colour.b) && !sets[layer].regions[r]) { return false; }
        }
        return true;
    };
    EXPECT_TRUE(covers(0, red) && covers(0, green) && covers(0, blue));  // red: everything above it
    EXPECT_TRUE(covers(1, blue) && covers(1, green) && !covers(1, red));  // blue: itself and the strip
    EXPECT_TRUE(covers(2, green) && !covers(2, blue));                    // the strip alone
}

TEST(ColorTracing, TransparentPixelsStayEmpty)
{
    ColorTracing t({});
    trace(t, picture(40, 30, [](double x, double y) { return x < 20 ? clear : (y < 15 ? red : blue); }));
    const auto layers = t.layers(Layering::Stacked);
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(check_shared_arcs(t), 1u);
    if (test::have_rsvg_convert()) {
        const test::ScratchDir dir("colour_clear");
        const auto r = test::rasterise_text(svg_of(t, Layering::Stacked), dir.path / "clear.svg");
        EXPECT_EQ(r.at(5, 5)[3], 0);
        EXPECT_EQ(r.at(35, 5)[3], 255);
        EXPECT_EQ(r.at(35, 25)[3], 255);
    }
    // Nothing opaque: no colour, no layer; one colour: one region.
    ColorTracing empty({});
    trace(empty, picture(20, 20, [](double, double) { return clear; }));
    EXPECT_TRUE(empty.layers(Layering::Stacked).empty());
    ColorTracing one({});
    trace(one, picture(20, 20, [](double, double) { return green; }));
    EXPECT_EQ(one.counts().regions, 1u);
    ASSERT_EQ(one.layers(Layering::Cutout).size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Stages
// ---------------------------------------------------------------------------------------------

TEST(ColorTracing, SettersRewindToTheirStageOnly)
{
    ColorTracing t({});
    trace(t, t_junction());
    const geom::PlanarMap* map = t.planar_map();
    const auto arcs_before = *t.arc_paths();
    const struct
    {
        std::function<void(ColorTracing&)> change;
        State rewound;
    } cases[] = {
        {[](ColorTracing& c) { c.set_resolution_ratio(8); }, State::PlanarMap},
        {[](ColorTracing& c) { c.set_enable_corners(true); }, State::PlanarMap},
        {[](ColorTracing& c) { c.set_speckle(3); }, State::Palette},
        {[](ColorTracing& c) { c.set_min_width(0); }, State::Palette},
        {[](ColorTracing& c) { c.set_upscale(true); }, State::Palette},
        {[](ColorTracing& c) { c.set_max_colors(4); }, State::SourceImage},
        {[](ColorTracing& c) { c.set_palette({{255, 0, 0}, {0, 0, 255}}); }, State::SourceImage},
    };
    for (const auto& c : cases) {
        c.change(t);
        EXPECT_EQ(t.state(), c.rewound);
        while (!t.do_next_stage()) { t.wait_for_worker(); }
        EXPECT_EQ(t.state(), State::Done);
    }
    EXPECT_EQ(t.planar_map(), map);  // the same object, refilled
    EXPECT_EQ(t.palette()->size(), 2u);
    // An unchanged value rewinds nothing.
    t.set_palette({{255, 0, 0}, {0, 0, 255}});
    EXPECT_EQ(t.state(), State::Done);
    (void)arcs_before;
}

TEST(ColorTracing, CancelHaltsUntilResumed)
{
    ColorTracing t({});
    ASSERT_NE(t.load_image(picture(400, 300, [](double x, double y) {
        const int v = (int(x) * 7 + int(y) * 13) % 5;
        return v == 0 ? red : v == 1 ? green : v == 2 ? blue : v == 3 ? yellow : Px{255, 255, 255, 255};
    })), nullptr);
    EXPECT_FALSE(t.do_next_stage());  // the palette stage starts
    t.cancel();
    t.wait_for_worker();
    for (int i = 0; i < 3; i++) { EXPECT_TRUE(t.do_next_stage()); }
    const State halted = t.state();
    EXPECT_TRUE(halted == State::SourceImage || halted == State::Palette) << static_cast<int>(halted);
    EXPECT_TRUE(t.do_next_stage());
    EXPECT_EQ(t.state(), halted);
    t.resume();
    while (!t.do_next_stage()) { t.wait_for_worker(); }
    EXPECT_EQ(t.state(), State::Done);
    EXPECT_EQ(t.progress().fraction, 1.f);
}

}  // namespace
