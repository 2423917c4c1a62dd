// pelmora-trace end to end: images made here, traced by the program, parsed and rasterised
// with rsvg-convert, compared with the segmented mask.

#include "tests/support/svg_raster.h"

#include <lodepng.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// Running the program
// ---------------------------------------------------------------------------------------------

struct RunResult
{
    int exit_code = -1;
    std::string out;
    std::string err;
};

std::string read_file(const fs::path& p)
{
    std::ostringstream s;
    s << std::ifstream(p, std::ios::binary).rdbuf();
    return s.str();
}

std::string shell_quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s) { q += (c == '\'') ? std::string("'\\''") : std::string(1, c); }
    return q + "'";
}

RunResult run_trace(const std::vector<std::string>& args, const fs::path& scratch)
{
    std::string cmd = shell_quote(PELMORA_TRACE_EXE);
    for (const auto& a : args) {
        cmd += ' ';
        cmd += shell_quote(a);
    }
    const fs::path out = scratch / "stdout.txt";
    const fs::path err = scratch / "stderr.txt";
    cmd.append(" >").append(shell_quote(out.string())).append(" 2>").append(shell_quote(err.string())).append(" </dev/null");
    const int status = std::system(cmd.c_str());
    RunResult r;
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = read_file(out);
    r.err = read_file(err);
    return r;
}

// ---------------------------------------------------------------------------------------------
// Test images
// ---------------------------------------------------------------------------------------------

/// A binary picture: `inside(x, y)` pixels in the shape colour, the rest in the background.
struct Picture
{
    unsigned w = 0, h = 0;
    std::function<bool(double, double)> inside;

    std::vector<bool> mask() const
    {
        std::vector<bool> m(std::size_t(w) * h);
        for (unsigned y = 0; y < h; y++) {
            for (unsigned x = 0; x < w; x++) { m[std::size_t(y) * w + x] = inside(x, y); }
        }
        return m;
    }
};

bool in_disc(double x, double y, double cx, double cy, double r) { return std::hypot(x - cx, y - cy) <= r; }
bool in_rect(double x, double y, double x0, double y0, double x1, double y1) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }

const Picture disc{120, 100, [](double x, double y) { return in_disc(x, y, 60, 50, 35); }};
const Picture ring{120, 100, [](double x, double y) { return in_disc(x, y, 60, 50, 42) && !in_disc(x, y, 60, 50, 24); }};
const Picture square{100, 100, [](double x, double y) { return in_rect(x, y, 20, 25, 79, 74); }};
/// Glyph-like shapes: an "E", an "O" with its counter, and a "T" touching the top border.
const Picture glyphs{170, 80, [](double x, double y) {
    const bool e = in_rect(x, y, 10, 12, 17, 67) || in_rect(x, y, 10, 12, 45, 19) || in_rect(x, y, 10, 36, 40, 43) || in_rect(x, y, 10, 60, 45, 67);
    const bool o = std::hypot((x - 85) / 22.0, (y - 40) / 28.0) <= 1.0 && std::hypot((x - 85) / 13.0, (y - 40) / 19.0) > 1.0;
    const bool t = in_rect(x, y, 120, 0, 162, 8) || in_rect(x, y, 137, 0, 145, 67);
    return e || o || t;
}};

/// Writes the picture as an RGBA PNG: the shape in `fg`, the rest in `bg`.
void write_png(const fs::path& file, const Picture& p, std::array<unsigned char, 4> fg = {0, 0, 0, 255},
               std::array<unsigned char, 4> bg = {255, 255, 255, 255})
{
    std::vector<unsigned char> rgba;
    for (unsigned y = 0; y < p.h; y++) {
        for (unsigned x = 0; x < p.w; x++) {
            const auto& c = p.inside(x, y) ? fg : bg;
            rgba.insert(rgba.end(), c.begin(), c.end());
        }
    }
    ASSERT_EQ(lodepng::encode(file.string(), rgba, p.w, p.h), 0u);
}

/// The same picture in another PNG colour type (8-bit gray or RGB without alpha).
void write_png_as(const fs::path& file, const Picture& p, LodePNGColorType type, unsigned char fg, unsigned char bg)
{
    std::vector<unsigned char> px;
    const unsigned channels = type == LCT_GREY ? 1 : 3;
    for (unsigned y = 0; y < p.h; y++) {
        for (unsigned x = 0; x < p.w; x++) { px.insert(px.end(), channels, p.inside(x, y) ? fg : bg); }
    }
    ASSERT_EQ(lodepng::encode(file.string(), px, p.w, p.h, type, 8), 0u);
}

/// Mismatched pixels between the rendering (dark = inside) and the mask, per boundary pixel of
/// the mask (a pixel inside with a 4-neighbour outside).
double mismatch_per_boundary_pixel(const test::Raster& r, const Picture& p)
{
    const auto m = p.mask();
    const auto at = [&](int x, int y) { return x >= 0 && y >= 0 && x < int(p.w) && y < int(p.h) && m[std::size_t(y) * p.w + x]; };
    std::size_t mismatched = 0, boundary = 0;
    for (int y = 0; y < int(p.h); y++) {
        for (int x = 0; x < int(p.w); x++) {
            if (r.dark(x, y) != at(x, y)) { mismatched++; }
            if (at(x, y) && (!at(x - 1, y) || !at(x + 1, y) || !at(x, y - 1) || !at(x, y + 1))) { boundary++; }
        }
    }
    return boundary ? double(mismatched) / double(boundary) : double(mismatched);
}

class TraceCli : public ::testing::Test
{
protected:
    test::ScratchDir dir{::testing::UnitTest::GetInstance()->current_test_info()->name()};
    fs::path file(const std::string& name) const { return dir.path / name; }
};

// ---------------------------------------------------------------------------------------------
// Fidelity
// ---------------------------------------------------------------------------------------------

TEST_F(TraceCli, TracedShapesMatchTheirMask)
{
    if (!test::have_rsvg_convert()) { GTEST_SKIP() << "rsvg-convert not installed"; }
    struct Case { const char* name; const Picture* picture; std::vector<std::string> extra; };
    const Case cases[] = {
        {"disc", &disc, {}},
        {"ring", &ring, {}},
        {"square", &square, {"--corners"}},
        {"glyphs", &glyphs, {}},
        {"glyphs_original", &glyphs, {"--upscale", "off"}},
    };
    for (const auto& c : cases) {
        const fs::path png = file(std::string(c.name) + ".png");
        write_png(png, *c.picture);
        std::vector<std::string> args = {png.string()};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const RunResult run = run_trace(args, dir.path);
        ASSERT_EQ(run.exit_code, 0) << c.name << "\n" << run.err;
        const fs::path svg = file(std::string(c.name) + ".svg");
        const auto r = test::rasterise(svg);
        ASSERT_EQ(r.width, c.picture->w) << c.name << ": not a valid SVG";
        ASSERT_EQ(r.height, c.picture->h) << c.name;
        EXPECT_LT(mismatch_per_boundary_pixel(r, *c.picture), 0.25) << c.name;
    }
    // The ring and the "O" keep their holes: two subpaths in one even-odd <path>.
    const std::string ring_svg = read_file(file("ring.svg"));
    EXPECT_EQ(std::count(ring_svg.begin(), ring_svg.end(), 'M'), 2) << ring_svg;
    EXPECT_NE(ring_svg.find("fill-rule=\"evenodd\""), std::string::npos);
}

TEST_F(TraceCli, TransparentAndGrayscaleSources)
{
    if (!test::have_rsvg_convert()) { GTEST_SKIP() << "rsvg-convert not installed"; }
    // A black disc on transparent pixels: blended over the white default background.
    write_png(file("alpha.png"), disc, {0, 0, 0, 255}, {0, 0, 0, 0});
    // Gray 60 on gray 200 in an 8-bit grayscale PNG: traced in grayscale mode.
    write_png_as(file("gray.png"), disc, LCT_GREY, 60, 200);
    const RunResult run = run_trace({file("alpha.png").string(), file("gray.png").string(), "--stats"}, dir.path);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    for (const char* name : {"alpha.svg", "gray.svg"}) {
        const auto r = test::rasterise(file(name));
        ASSERT_EQ(r.width, disc.w) << name;
        EXPECT_LT(mismatch_per_boundary_pixel(r, disc), 0.25) << name;
    }
    // A transparent background with an inverted selection: the disc is the hole of the region.
    const RunResult inverted = run_trace({file("alpha.png").string(), "--invert", "-o", file("inv.svg").string()}, dir.path);
    ASSERT_EQ(inverted.exit_code, 0) << inverted.err;
    const auto r = test::rasterise(file("inv.svg"));
    ASSERT_EQ(r.width, disc.w);
    EXPECT_FALSE(r.dark(60, 50));
    EXPECT_TRUE(r.dark(5, 5));
}

// ---------------------------------------------------------------------------------------------
// Options, outputs and exit codes
// ---------------------------------------------------------------------------------------------

TEST_F(TraceCli, UsageErrorsExitWithTwo)
{
    write_png(file("a.png"), square);
    fs::create_directories(file("x"));
    write_png(file("x/a.jpg"), square);
    const std::string a = file("a.png").string();
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--foo", a},
        {"--tolerance", "2", a},
        {"--tolerance", "0.5x", a},
        {"--color", "12345", a},
        {"--color", "gg0000", a},
        {"--fill", "red", a},
        {"--upscale", "maybe", a},
        {"--precision", "0", a},
        {"--precision", "101", a},
        {"--indent", "5", a},
        {"--fp-precision", "3", a},
        {"--stroke-width", "-1", a},
        {"-j", "0", a},
        {"-o", file("o.svg").string(), a, file("x/a.jpg").string()},
        {"-o", file("o.svg").string(), "--out-dir", file("d").string(), a},
        {"--out-dir", file("d").string(), a, file("x/a.jpg").string()},  // both are a.svg
    };
    for (const auto& args : cases) {
        const RunResult run = run_trace(args, dir.path);
        std::string joined;
        for (const auto& s : args) { joined += s + " "; }
        EXPECT_EQ(run.exit_code, 2) << joined << "\n" << run.err;
        EXPECT_NE(run.err.find("pelmora-trace: "), std::string::npos) << joined;
    }
    EXPECT_FALSE(fs::exists(file("a.svg")));
    EXPECT_FALSE(fs::exists(file("o.svg")));
}

TEST_F(TraceCli, HelpAndVersion)
{
    const RunResult help = run_trace({"--help"}, dir.path);
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.out.find("INPUT..."), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("--tolerance"), std::string::npos);
    const RunResult version = run_trace({"--version"}, dir.path);
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out.rfind("pelmora-trace (Pelmora) 1.0.17 (1001700)\n", 0), 0u) << version.out;
}

TEST_F(TraceCli, BadFilesFailAloneAndNeverCrash)
{
    write_png(file("good.png"), disc);
    std::ofstream(file("garbage.png"), std::ios::binary) << "this is not an image at all";
    std::ofstream(file("empty.png"), std::ios::binary);
    const std::string good = read_file(file("good.png"));
    std::ofstream(file("truncated.png"), std::ios::binary) << good.substr(0, good.size() / 2);
    std::string corrupt = good;
    for (std::size_t i = 60; i < corrupt.size(); i += 7) { corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5a); }
    std::ofstream(file("corrupt.png"), std::ios::binary) << corrupt;
    // A BMP header claiming a huge image with no pixel data.
    std::string bmp = "BM" + std::string(12, '\0');
    bmp += std::string("\x28\0\0\0", 4) + std::string("\xff\xff\0\0", 4) + std::string("\xff\xff\0\0", 4) + std::string("\x01\0\x18\0", 4);
    bmp += std::string(24, '\0');
    std::ofstream(file("huge.bmp"), std::ios::binary) << bmp;
    fs::create_directories(file("folder.png"));

    const std::vector<std::string> bad = {"missing.png", "garbage.png", "empty.png", "truncated.png", "corrupt.png", "huge.bmp", "folder.png"};
    std::vector<std::string> args = {file("good.png").string(), "-j", "2"};
    for (const auto& b : bad) { args.push_back(file(b).string()); }
    const RunResult run = run_trace(args, dir.path);
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_TRUE(fs::exists(file("good.svg")));
    for (const auto& b : bad) {
        EXPECT_NE(run.err.find("pelmora-trace: " + file(b).string() + ": "), std::string::npos) << b << "\n" << run.err;
        EXPECT_FALSE(fs::exists(file(fs::path(b).stem().string() + ".svg"))) << b;
    }
}

TEST_F(TraceCli, NoRegionIsASuccessWithoutPaths)
{
    write_png(file("a.png"), disc);
    const RunResult run = run_trace({file("a.png").string(), "--color", "FF0000", "--tolerance", "0.2", "-o", "-"}, dir.path);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out.rfind("<svg ", 0), 0u) << run.out;
    EXPECT_EQ(run.out.find("<path"), std::string::npos);
}

TEST_F(TraceCli, OutputOptionsAndStats)
{
    write_png(file("in.png"), ring);  // --out-dir creates its folder
    const RunResult run = run_trace({file("in.png").string(), "--out-dir", file("out").string(), "--fill", "none", "--stroke", "FF0000",
                               "--stroke-width", "2", "--svg-background", "FFFFFF", "--indent", "0", "--fp-precision", "2",
                               "--title", "Ring & co", "--xml-declaration", "--metadata", "--silhouette", "--stats", "-v"},
                              dir.path);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::string svg = read_file(file("out/in.svg"));
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find("<title>Ring &amp; co</title>"), std::string::npos);
    EXPECT_NE(svg.find("<metadata>"), std::string::npos);
    EXPECT_NE(svg.find("src: Upscaled2x; gray:1; inv:0; rbg:#000000; tol:0.5"), std::string::npos) << svg;
    EXPECT_NE(svg.find("<rect x=\"-0.5\" y=\"-0.5\" width=\"120\" height=\"100\" fill=\"#ffffff\"/>"), std::string::npos) << svg;
    EXPECT_NE(svg.find("<g fill=\"none\" stroke=\"#ff0000\" stroke-width=\"2\">"), std::string::npos) << svg;
    EXPECT_EQ(std::count(svg.begin(), svg.end(), 'M'), 1);  // silhouette: the outer circle only
    EXPECT_NE(svg.find("\n<path"), std::string::npos);      // indentation 0
    // -v: INFO lines in the logger's form; --stats: one JSON object per input.
    EXPECT_NE(run.err.find("INFO,"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("{\"file\":\"" + file("in.png").string() + "\",\"ok\":true,\"width\":120,\"height\":100,"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("\"groups\":1,\"paths\":1,"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("\"ms\":{\"load\":"), std::string::npos) << run.err;

    // Without -v, nothing but warnings reach the standard error.
    const RunResult quiet = run_trace({file("in.png").string()}, dir.path);
    EXPECT_EQ(quiet.exit_code, 0);
    EXPECT_EQ(quiet.err, "");
    EXPECT_TRUE(fs::exists(file("in.svg")));
}

TEST_F(TraceCli, OutputIsDeterministic)
{
    write_png(file("ring.png"), ring);
    write_png(file("glyphs.png"), glyphs);
    write_png(file("disc.png"), disc);
    // The same pixels in an RGB PNG without alpha channel.
    write_png_as(file("disc_rgb.png"), disc, LCT_RGB, 0, 255);
    std::vector<std::string> inputs;
    for (const char* n : {"ring.png", "glyphs.png", "disc.png", "disc_rgb.png"}) { inputs.push_back(file(n).string()); }

    const auto trace_into = [&](const std::string& out_dir, const std::string& jobs) {
        fs::create_directories(file(out_dir));
        std::vector<std::string> args = inputs;
        args.insert(args.end(), {"--out-dir", file(out_dir).string(), "-j", jobs});
        const RunResult run = run_trace(args, dir.path);
        EXPECT_EQ(run.exit_code, 0) << run.err;
    };
    trace_into("a", "1");
    trace_into("b", "3");
    trace_into("c", "1");
    for (const char* n : {"ring.svg", "glyphs.svg", "disc.svg"}) {
        const std::string a = read_file(file("a") / n);
        EXPECT_FALSE(a.empty()) << n;
        EXPECT_EQ(a, read_file(file("b") / n)) << n;
        EXPECT_EQ(a, read_file(file("c") / n)) << n;
    }
    EXPECT_EQ(read_file(file("a/disc.svg")), read_file(file("a/disc_rgb.svg")));
}

}  // namespace
