// pelmora-trace end to end: images made here, traced by the program, parsed and rasterised
// with rsvg-convert, compared with the segmented mask.

#include "tests/support/svg_raster.h"

#include <lodepng.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// Running the program
// ---------------------------------------------------------------------------------------------

struct RunResult
{
    // Set by run_trace from the wait status: a normal exit gives its code, and death by a signal
    // gives 128 plus the signal number. It stays -1 only in a RunResult that was never filled.
    int exit_code = -1;
    // Everything the program wrote to the standard output, read back from the scratch file once
    // the run has ended.
    std::string out;
    std::string err;
};

// Reads the whole file as bytes. A file that cannot be opened gives an empty string, because the
// stream buffer inserts nothing.
std::string read_file(const fs::path& p)
{
    std::ostringstream s;
    s << std::ifstream(p, std::ios::binary).rdbuf();
    return s.str();
}

// Wraps the text in single quotes and turns each embedded quote into '\'' (close the quote, add an
// escaped quote, reopen). For example, it's becomes 'it'\''s', so that paths with spaces or quotes
// reach the program as one argument.
std::string shell_quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s) { q += (c == '\'') ? std::string("'\\''") : std::string(1, c); }
    return q + "'";
}

/// Runs the program with its standard streams on files (never a terminal), the standard input
/// from `stdin_file`, and its temporary files in scratch/tmp.
RunResult run_trace(const std::vector<std::string>& args, const fs::path& scratch, const fs::path& stdin_file = "/dev/null")
{
    // The folder must exist before TMPDIR points at it. The stdin tests later require it to be
    // empty after each run.
    fs::create_directories(scratch / "tmp");
    // The TMPDIR assignment comes before the command, so it applies to the program's environment
    // for this run only.
    std::string cmd = "TMPDIR=" + shell_quote((scratch / "tmp").string()) + " " + shell_quote(PELMORA_TRACE_EXE);
    for (const auto& a : args) {
        cmd += ' ';
        cmd += shell_quote(a);
    }
    // The capture files have fixed names, so each run overwrites the streams of the previous run
    // in the same scratch folder.
    const fs::path out = scratch / "stdout.txt";
    const fs::path err = scratch / "stderr.txt";
    // All three standard streams go to files, so the program never sees a terminal. The
    // progress-line tests depend on this and use run_on_terminal instead.
    cmd.append(" >").append(shell_quote(out.string())).append(" 2>").append(shell_quote(err.string())).append(" <").append(shell_quote(stdin_file.string()));
    const int status = std::system(cmd.c_str());
    RunResult r;
    // std::system returns a wait status, not an exit code. For example, death by signal 11 gives
    // 139, the figure a shell would report. Both paths therefore yield the same number.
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
    // Size in pixels. mask and the PNG writers visit every pixel from (0, 0) to (w-1, h-1).
    unsigned w = 0, h = 0;
    // Called with integer pixel coordinates, so each shape is sampled at the pixel centres, and
    // those centres lie at integers.
    std::function<bool(double, double)> inside;

    // Row-major, with the index y * w + x. mismatch_per_boundary_pixel reads it with the same
    // formula.
    std::vector<bool> mask() const
    {
        // One dimension is cast to size_t before the product, so w * h is not computed in unsigned
        // int.
        std::vector<bool> m(std::size_t(w) * h);
        for (unsigned y = 0; y < h; y++) {
            for (unsigned x = 0; x < w; x++) { m[std::size_t(y) * w + x] = inside(x, y); }
        }
        return m;
    }
};

// Inclusive, so a pixel at exactly distance r counts as inside.
bool in_disc(double x, double y, double cx, double cy, double r) { return std::hypot(x - cx, y - cy) <= r; }
// Both ends are inclusive. For example, x0 = 20 and x1 = 79 cover 60 pixel columns.
bool in_rect(double x, double y, double x0, double y0, double x1, double y1) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }

// Radius 35 around (60, 50), clear of every border of the 120 x 100 image.
const Picture disc{120, 100, [](double x, double y) { return in_disc(x, y, 60, 50, 35); }};
// An annulus: pixels at distance d with 24 < d <= 42 from (60, 50). The inner disc becomes a hole
// that must survive tracing.
const Picture ring{120, 100, [](double x, double y) { return in_disc(x, y, 60, 50, 42) && !in_disc(x, y, 60, 50, 24); }};
// 60 x 50 pixels (x 20..79, y 25..74), an axis-aligned shape with four sharp corners for the
// --corners case.
const Picture square{100, 100, [](double x, double y) { return in_rect(x, y, 20, 25, 79, 74); }};
/// Glyph-like shapes: an "E", an "O" with its counter, and a "T" touching the top border.
const Picture glyphs{170, 80, [](double x, double y) {
    // A vertical stem at x 10..17 and three horizontal bars that overlap it.
    const bool e = in_rect(x, y, 10, 12, 17, 67) || in_rect(x, y, 10, 12, 45, 19) || in_rect(x, y, 10, 36, 40, 43) || in_rect(x, y, 10, 60, 45, 67);
    // An elliptical ring: inside the 22 x 28 ellipse and outside the 13 x 19 one around (85, 40).
    // The inner ellipse is the counter.
    const bool o = std::hypot((x - 85) / 22.0, (y - 40) / 28.0) <= 1.0 && std::hypot((x - 85) / 13.0, (y - 40) / 19.0) > 1.0;
    // Both bars start at y = 0, so the shape reaches the image edge.
    const bool t = in_rect(x, y, 120, 0, 162, 8) || in_rect(x, y, 137, 0, 145, 67);
    return e || o || t;
}};

/// Writes the picture as an RGBA PNG: the shape in `fg`, the rest in `bg`.
void write_png(const fs::path& file, const Picture& p, std::array<unsigned char, 4> fg = {0, 0, 0, 255},
               std::array<unsigned char, 4> bg = {255, 255, 255, 255})
{
    // Four bytes per pixel, row by row, which matches lodepng::encode's default RGBA, 8 bits.
    std::vector<unsigned char> rgba;
    for (unsigned y = 0; y < p.h; y++) {
        for (unsigned x = 0; x < p.w; x++) {
            const auto& c = p.inside(x, y) ? fg : bg;
            rgba.insert(rgba.end(), c.begin(), c.end());
        }
    }
    // A failing ASSERT here returns only from write_png. The calling test carries on and fails
    // later, when the PNG is missing.
    ASSERT_EQ(lodepng::encode(file.string(), rgba, p.w, p.h), 0u);
}

/// The same picture in another PNG colour type (8-bit gray or RGB without alpha).
void write_png_as(const fs::path& file, const Picture& p, LodePNGColorType type, unsigned char fg, unsigned char bg)
{
    std::vector<unsigned char> px;
    // Any type other than LCT_GREY gets 3 channels, so only LCT_GREY and LCT_RGB match the bytes
    // written.
    const unsigned channels = type == LCT_GREY ? 1 : 3;
    for (unsigned y = 0; y < p.h; y++) {
        // Every channel gets the same value, so an RGB file holds gray pixels.
        for (unsigned x = 0; x < p.w; x++) { px.insert(px.end(), channels, p.inside(x, y) ? fg : bg); }
    }
    // The colour type and bit depth are given explicitly, so the file keeps the requested type
    // instead of the default RGBA.
    ASSERT_EQ(lodepng::encode(file.string(), px, p.w, p.h, type, 8), 0u);
}

/// Mismatched pixels between the rendering (dark = inside) and the mask, per boundary pixel of
/// the mask (a pixel inside with a 4-neighbour outside).
double mismatch_per_boundary_pixel(const test::Raster& r, const Picture& p)
{
    // Computed once, so the lambda below reads stored values instead of calling inside per
    // neighbour.
    const auto m = p.mask();
    // Coordinates outside the image count as outside the shape, so a shape touching the border
    // (the T) has its edge pixels counted as boundary.
    const auto at = [&](int x, int y) { return x >= 0 && y >= 0 && x < int(p.w) && y < int(p.h) && m[std::size_t(y) * p.w + x]; };
    std::size_t mismatched = 0, boundary = 0;
    for (int y = 0; y < int(p.h); y++) {
        for (int x = 0; x < int(p.w); x++) {
            if (r.dark(x, y) != at(x, y)) { mismatched++; }
            // For example, the 60 x 50 square has 2·60 + 2·50 − 4 = 216 boundary pixels. A
            // mismatch of 54 pixels would give exactly 0.25.
            if (at(x, y) && (!at(x - 1, y) || !at(x + 1, y) || !at(x, y - 1) || !at(x, y + 1))) { boundary++; }
        }
    }
    // An empty mask has no boundary, so the raw count is returned. Any mismatched pixel then
    // exceeds the 0.25 cap.
    return boundary ? double(mismatched) / double(boundary) : double(mismatched);
}

class TraceCli : public ::testing::Test
{
protected:
    // The scratch folder is given the name of the running test. Every file helper below resolves
    // paths inside it.
    test::ScratchDir dir{::testing::UnitTest::GetInstance()->current_test_info()->name()};
    // Joins a name to the scratch folder. Inputs, outputs and captured streams of a test all live
    // there.
    fs::path file(const std::string& name) const { return dir.path / name; }
};

// ---------------------------------------------------------------------------------------------
// Fidelity
// ---------------------------------------------------------------------------------------------

TEST_F(TraceCli, TracedShapesMatchTheirMask)
{
    if (!test::have_rsvg_convert()) { GTEST_SKIP() << "rsvg-convert not installed"; }
    // extra holds options appended after the input path. No -o is given, so the SVG is expected
    // beside the PNG.
    struct Case { const char* name; const Picture* picture; std::vector<std::string> extra; };
    const Case cases[] = {
        {"disc", &disc, {}},
        {"ring", &ring, {}},
        {"square", &square, {"--corners"}},
        {"glyphs", &glyphs, {}},
        {"glyphs_original", &glyphs, {"--upscale", "off"}},
    };
    // ASSERT failures end the whole test at the first case that fails, so later cases then go
    // unchecked.
    for (const auto& c : cases) {
        const fs::path png = file(std::string(c.name) + ".png");
        write_png(png, *c.picture);
        std::vector<std::string> args = {png.string()};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        // Every run shares the scratch folder, so the stdout and stderr capture files hold only
        // the latest case.
        const RunResult run = run_trace(args, dir.path);
        ASSERT_EQ(run.exit_code, 0) << c.name << "\n" << run.err;
        const fs::path svg = file(std::string(c.name) + ".svg");
        const auto r = test::rasterise(svg);
        // The rasterised size is compared with the picture's, so an output that did not parse as
        // an SVG of that size stops the test here.
        ASSERT_EQ(r.width, c.picture->w) << c.name << ": not a valid SVG";
        ASSERT_EQ(r.height, c.picture->h) << c.name;
        // Mismatch per boundary pixel: a quarter of a wrong pixel per edge pixel is tolerated.
        EXPECT_LT(mismatch_per_boundary_pixel(r, *c.picture), 0.25) << c.name;
    }
    // The ring and the "O" keep their holes: two subpaths in one even-odd <path>.
    const std::string ring_svg = read_file(file("ring.svg"));
    // Counts every 'M' character in the file, not only path commands, so any other capital M in
    // the SVG would change the count.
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
    // Two inputs in one run, so each output SVG takes its input's stem in the same folder.
    const RunResult run = run_trace({file("alpha.png").string(), file("gray.png").string(), "--stats"}, dir.path);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    for (const char* name : {"alpha.svg", "gray.svg"}) {
        const auto r = test::rasterise(file(name));
        ASSERT_EQ(r.width, disc.w) << name;
        EXPECT_LT(mismatch_per_boundary_pixel(r, disc), 0.25) << name;
    }
    // A transparent background with an inverted selection: the disc is the hole of the region.
    const RunResult inverted = run_trace({file("alpha.png").string(), "--invert", "-o", file("inv.svg").string()}, dir.path);
    // An output given with -o, so the inverted SVG does not overwrite alpha.svg.
    ASSERT_EQ(inverted.exit_code, 0) << inverted.err;
    const auto r = test::rasterise(file("inv.svg"));
    ASSERT_EQ(r.width, disc.w);
    // The centre of the disc is not painted, so it is a hole.
    EXPECT_FALSE(r.dark(60, 50));
    // A corner pixel far from the disc, which must be painted.
    EXPECT_TRUE(r.dark(5, 5));
}

// ---------------------------------------------------------------------------------------------
// Options, outputs and exit codes
// ---------------------------------------------------------------------------------------------

TEST_F(TraceCli, UsageErrorsExitWithTwo)
{
    // x/a.jpg has the same stem as a.png, so with --out-dir both map to a.svg. One case below
    // depends on that clash.
    write_png(file("a.png"), square);
    fs::create_directories(file("x"));
    write_png(file("x/a.jpg"), square);
    const std::string a = file("a.png").string();
    // Each entry is a whole argument list that must be rejected. The empty list gives no input at
    // all.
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
        // Colour mode
        {"--colors", "1", a},
        {"--colors", "257", a},
        {"--colors", "4", "--palette", "FF0000", a},
        {"--colors", "4", "--color", "FF0000", a},
        {"--colors", "4", "--tolerance", "0.3", a},
        {"--palette", "FF0000,00FF00", "--invert", a},
        {"--palette", "FF0000", "--grayscale", a},
        {"--colors", "4", "--fill", "000000", a},
        {"--colors", "4", "--layering", "above", a},
        {"--colors", "4", "--quantizer", "octree", a},
        {"--colors", "4", "--speckle", "-1", a},
        {"--colors", "4", "--min-width", "x", a},
        {"--layering", "cutout", a},
        {"--palette", "", a},
    };
    // Every case runs in the same scratch folder, so a stray output from any case fails the checks
    // after the loop.
    for (const auto& args : cases) {
        const RunResult run = run_trace(args, dir.path);
        std::string joined;
        for (const auto& s : args) { joined += s + " "; }
        EXPECT_EQ(run.exit_code, 2) << joined << "\n" << run.err;
        // Every usage error is reported with the program-name prefix on the standard error.
        EXPECT_NE(run.err.find("pelmora-trace: "), std::string::npos) << joined;
    }
    // Neither the default output beside a.png nor the -o target may exist: a usage error writes
    // nothing.
    EXPECT_FALSE(fs::exists(file("a.svg")));
    EXPECT_FALSE(fs::exists(file("o.svg")));
}

TEST_F(TraceCli, ColourModeMessages)
{
    // Red 200, 30, 30 on transparent pixels. In hex these are C8 1E 1E, the colour expected in the
    // group id and fill below.
    write_png(file("a.png"), square, {200, 30, 30, 255}, {0, 0, 0, 0});
    const std::string a = file("a.png").string();
    // A malformed or repeated palette entry is named.
    const struct
    {
        const char* palette;
        const char* message;
    } bad[] = {
        {"FF0000,12345G", "pelmora-trace: --palette: entry 2 \"12345G\" is not a colour RRGGBB"},
        {"FF0000,,00FF00", "pelmora-trace: --palette: entry 2 \"\" is not a colour RRGGBB"},
        {"#ff0000,00FF00,FF0000", "pelmora-trace: --palette: entry 3 \"FF0000\" repeats entry 1"},
    };
    // rfind(message, 0) == 0 checks that the standard error begins with the message.
    for (const auto& c : bad) {
        const RunResult run = run_trace({"--palette", c.palette, a}, dir.path);
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
    }
    // --color with --colors is checked for its message only, not for its exit code.
    const RunResult mixed = run_trace({"--colors", "3", "--color", "00FF00", a}, dir.path);
    EXPECT_EQ(mixed.err.rfind("pelmora-trace: --colors traces every colour: --color does not apply", 0), 0u) << mixed.err;

    // A traced image: one group per colour, the statistics on one line.
    const RunResult run = run_trace({"--colors", "8", "--stats", "-o", file("a.svg").string(), a}, dir.path);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::string svg = read_file(file("a.svg"));
    EXPECT_NE(svg.find("<g id=\"colour-C81E1E\">"), std::string::npos) << svg;
    EXPECT_NE(svg.find("fill=\"#c81e1e\" fill-rule=\"evenodd\""), std::string::npos);
    // Each key must appear somewhere in the --stats output on the standard error.
    for (const char* key : {"\"palette\":[\"c81e1e\"]", "\"arcs\":", "\"junctions\":", "\"planar_map\":", "\"fitting\":"}) {
        EXPECT_NE(run.err.find(key), std::string::npos) << key << "\n" << run.err;
    }

    // Nothing opaque: an empty SVG and the notice.
    write_png(file("clear.png"), square, {0, 0, 0, 0}, {0, 0, 0, 0});
    // Every pixel has alpha 0, so colour mode finds nothing opaque but still exits with 0.
    const RunResult empty = run_trace({"--colors", "4", file("clear.png").string()}, dir.path);
    EXPECT_EQ(empty.exit_code, 0);
    // The whole standard error must be exactly this one line.
    EXPECT_EQ(empty.err, "pelmora-trace: " + file("clear.png").string() + ": no pixel is opaque (alpha of one half or more); the SVG is empty\n");
    EXPECT_EQ(read_file(file("clear.svg")).find("<path"), std::string::npos);
}

TEST_F(TraceCli, HelpAndVersion)
{
    // --help exits 0 and prints to the standard output, not the standard error.
    const RunResult help = run_trace({"--help"}, dir.path);
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.out.find("INPUT..."), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("--tolerance"), std::string::npos);
    // The layout help2man reads: the usage first, then examples and the exit codes at the end.
    EXPECT_EQ(help.out.rfind("Usage: pelmora-trace [options] INPUT...\n", 0), 0u) << help.out;
    // The searches include the leading newline, so the headings must start a line.
    const auto examples = help.out.find("\nExamples:\n");
    const auto exit_status = help.out.find("\nExit status:\n");
    ASSERT_NE(examples, std::string::npos) << help.out;
    ASSERT_NE(exit_status, std::string::npos) << help.out;
    EXPECT_LT(examples, exit_status);
    // The search starts at the exit-status heading, so the line for code 2 must come after it.
    EXPECT_NE(help.out.find("\n  2   bad usage", exit_status), std::string::npos) << help.out;
    const RunResult version = run_trace({"--version"}, dir.path);
    EXPECT_EQ(version.exit_code, 0);
    // The version line must open the standard output.
    EXPECT_EQ(version.out.rfind("pelmora-trace (Pelmora) 1.0.17 (1001700)\n", 0), 0u) << version.out;
}

TEST_F(TraceCli, BadFilesFailAloneAndNeverCrash)
{
    write_png(file("good.png"), disc);
    std::ofstream(file("garbage.png"), std::ios::binary) << "this is not an image at all";
    // The temporary stream is destroyed at the end of the statement, leaving a file of zero bytes.
    std::ofstream(file("empty.png"), std::ios::binary);
    const std::string good = read_file(file("good.png"));
    // The first half of a valid PNG, cut mid-stream.
    std::ofstream(file("truncated.png"), std::ios::binary) << good.substr(0, good.size() / 2);
    std::string corrupt = good;
    // XORs every seventh byte from offset 60 onward. The first 60 bytes stay as written.
    for (std::size_t i = 60; i < corrupt.size(); i += 7) { corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5a); }
    std::ofstream(file("corrupt.png"), std::ios::binary) << corrupt;
    // A BMP header claiming a huge image with no pixel data.
    std::string bmp = "BM" + std::string(12, '\0');
    bmp += std::string("\x28\0\0\0", 4) + std::string("\xff\xff\0\0", 4) + std::string("\xff\xff\0\0", 4) + std::string("\x01\0\x18\0", 4);
    // The file is 54 bytes long in all.
    bmp += std::string(24, '\0');
    std::ofstream(file("huge.bmp"), std::ios::binary) << bmp;
    // A folder with an image-like name, so only the file-type check can reject it.
    fs::create_directories(file("folder.png"));

    const std::vector<std::string> bad = {"missing.png", "garbage.png", "empty.png", "truncated.png", "corrupt.png", "huge.bmp", "folder.png"};
    // The good input comes first and two jobs run, so failures run alongside a success.
    std::vector<std::string> args = {file("good.png").string(), "-j", "2"};
    for (const auto& b : bad) { args.push_back(file(b).string()); }
    const RunResult run = run_trace(args, dir.path);
    // Exit 1 when some inputs fail. The good input's SVG is still written.
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_TRUE(fs::exists(file("good.svg")));
    for (const auto& b : bad) {
        EXPECT_NE(run.err.find("pelmora-trace: " + file(b).string() + ": "), std::string::npos) << b << "\n" << run.err;
        // Each failed input's stem must have no SVG.
        EXPECT_FALSE(fs::exists(file(fs::path(b).stem().string() + ".svg"))) << b;
    }
}

TEST_F(TraceCli, NoRegionIsASuccessWithoutPaths)
{
    write_png(file("a.png"), disc);
    // The disc is black, so red within 0.2 selects nothing. -o - sends the SVG to the standard
    // output.
    const RunResult run = run_trace({file("a.png").string(), "--color", "FF0000", "--tolerance", "0.2", "-o", "-"}, dir.path);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    // Still a complete SVG document, only without paths.
    EXPECT_EQ(run.out.rfind("<svg ", 0), 0u) << run.out;
    EXPECT_EQ(run.out.find("<path"), std::string::npos);
}

/// The lines of a text, sorted (parallel jobs write theirs in any order).
std::vector<std::string> sorted_lines(const std::string& text)
{
    // Sorting makes the comparison independent of the order in which parallel jobs finish.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) { lines.push_back(line); }
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST_F(TraceCli, DefaultStandardErrorHasOneLinePerProblem)
{
    write_png(file("disc.png"), disc);
    // Every pixel is background, so no black pixel exists.
    write_png(file("white.png"), Picture{40, 30, [](double, double) { return false; }});
    // A single shape pixel at (20, 15).
    write_png(file("speck.png"), Picture{40, 30, [](double x, double y) { return x == 20 && y == 15; }});
    std::ofstream(file("empty.png"), std::ios::binary);
    std::ofstream(file("garbage.bin"), std::ios::binary) << "this is not an image at all";
    fs::create_directories(file("folder.png"));
    // Captures this to reach the fixture's file helper.
    const auto path = [this](const char* name) { return file(name).string(); };
    const std::vector<std::string> needs_o = {
        "pelmora-trace: the input \"-\" (the standard input) needs -o FILE, or -o - for the standard output",
        "Try 'pelmora-trace --help'."};
    // The message names the file as given on the command line, not its full path.
    const std::string unknown_format = "pelmora-trace: " + path("empty.png") + ": Unknown image format for file \"empty.png\"";
    const std::string no_black_pixel = "pelmora-trace: " + path("white.png") + ": no pixel of colour 000000 within tolerance 0.5; the SVG is empty";

    struct Case
    {
        const char* name;
        std::vector<std::string> args;
        const char* stdin_name;           ///< file of the scratch folder on the standard input, or none
        // Compared with the run without -v and, for usage errors, with the -v run.
        int exit_code;
        std::vector<std::string> lines;   ///< the whole standard error at the default verbosity, in any order
        std::vector<std::string> with_v;  ///< what -v adds to those lines
        const char* svg;                  ///< the SVG written (a file or "stdout"), checked for a path
    };
    // The batch case expects two lines, one per failing input: the empty file and the white image.
    const Case cases[] = {
        {"stdin to a file", {"-", "-o", path("from_stdin.svg")}, "disc.png", 0, {}, {"INFO,"}, "from_stdin.svg"},
        {"stdin to stdout", {"-", "-o", "-"}, "disc.png", 0, {}, {"INFO,"}, "stdout"},
        {"stdin without -o", {"-"}, "disc.png", 2, needs_o, {}, nullptr},
        {"stdin with --out-dir", {"-", "--out-dir", path("out")}, "disc.png", 2, needs_o, {}, nullptr},
        {"stdin not an image", {"-", "-o", "-"}, "garbage.bin", 1, {"pelmora-trace: -: Unknown image format for file \"-\""},
         {"WARNING,", ",Failed to load the image file\n"}, nullptr},
        {"a directory", {path("folder.png")}, nullptr, 1, {"pelmora-trace: " + path("folder.png") + ": is a directory"}, {}, nullptr},
        {"a missing file", {path("missing.png")}, nullptr, 1,
         {"pelmora-trace: " + path("missing.png") + ": Cannot open file: \"" + path("missing.png") + "\""}, {"ERROR,"}, nullptr},
        {"a file that is no image", {path("empty.png")}, nullptr, 1, {unknown_format},
         {",Unknown image format for file \"empty.png\"\n", ",Failed to load the image file\n"}, nullptr},
        {"no pixel of the colour", {path("disc.png"), "--color", "ff0000", "--tolerance", "0.20", "-o", "-"}, nullptr, 0,
         {"pelmora-trace: " + path("disc.png") + ": no pixel of colour FF0000 within tolerance 0.2; the SVG is empty"},
         {"WARNING,", "Null curve fitting"}, nullptr},
        {"inverted, every pixel of the colour", {path("white.png"), "--invert", "--color", "FFFFFF", "-o", "-"}, nullptr, 0,
         {"pelmora-trace: " + path("white.png") + ": every pixel is of colour FFFFFF within tolerance 0.5, and --invert traces the "
          "others; the SVG is empty"}, {"WARNING,"}, nullptr},
        {"a region too small", {path("speck.png"), "-o", "-"}, nullptr, 0,
         {"pelmora-trace: " + path("speck.png") + ": the region of colour 000000 within tolerance 0.5 is too small to trace; the SVG "
          "is empty"}, {"WARNING,"}, nullptr},
        // Not on a terminal: no progress line, whatever the number of inputs.
        {"a batch", {path("disc.png"), path("empty.png"), path("white.png"), "-j", "2"}, nullptr, 1,
         {unknown_format, no_black_pixel}, {"INFO,"}, "disc.svg"},
    };
    for (const auto& c : cases) {
        // Without a named file, /dev/null gives an input that is empty.
        const fs::path in = c.stdin_name ? file(c.stdin_name) : fs::path("/dev/null");
        const RunResult run = run_trace(c.args, dir.path, in);
        EXPECT_EQ(run.exit_code, c.exit_code) << c.name << "\n" << run.err;
        // Both sides are sorted, so the whole standard error must match the expected lines, in any
        // order.
        std::vector<std::string> expected = c.lines;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(sorted_lines(run.err), expected) << c.name << "\n" << run.err;
        // An empty standard error, or one that ends with a newline, with no partial last line.
        EXPECT_TRUE(run.err.empty() || run.err.ends_with('\n')) << c.name;
        if (c.svg) {
            const std::string svg = std::string(c.svg) == "stdout" ? run.out : read_file(file(c.svg));
            EXPECT_NE(svg.find("<path"), std::string::npos) << c.name << "\n" << svg;
        }
        // The copy of the standard input is gone.
        EXPECT_TRUE(fs::is_empty(dir.path / "tmp")) << c.name;

        // The same case again with -v added, checked against the lines of the quiet run.
        std::vector<std::string> verbose_args = c.args;
        verbose_args.push_back("-v");
        const RunResult verbose = run_trace(verbose_args, dir.path, in);
        EXPECT_EQ(verbose.exit_code, c.exit_code) << c.name << " -v";
        // Every default line must still appear whole, newline included.
        for (const auto& line : c.lines) { EXPECT_NE(verbose.err.find(line + "\n"), std::string::npos) << c.name << " -v\n" << verbose.err; }
        for (const auto& added : c.with_v) { EXPECT_NE(verbose.err.find(added), std::string::npos) << c.name << " -v: " << added << "\n" << verbose.err; }
        // A usage error adds nothing under -v: both standard errors must be identical.
        if (c.exit_code == 2) { EXPECT_EQ(verbose.err, run.err) << c.name; }
    }
}

/// Runs the program with its standard output and error on a pseudo-terminal of 80 columns and
/// returns the exit code and everything it wrote there.
std::pair<int, std::string> run_on_terminal(const std::vector<std::string>& args)
{
    // execv takes char*, hence the const_cast. The strings in args outlive the child's exec.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(PELMORA_TRACE_EXE));
    for (const auto& a : args) { argv.push_back(const_cast<char*>(a.c_str())); }
    argv.push_back(nullptr);
    // The pseudo-terminal is 24 rows by 80 columns, so the long-name check below expects lines of
    // at most 79 characters.
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    int master = -1;
    // In the child, the standard streams are connected to the pseudo-terminal, and the parent
    // reads from master.
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    // The child replaces its standard input with /dev/null, so only the output and error streams
    // are a terminal.
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, STDIN_FILENO);
        ::execv(PELMORA_TRACE_EXE, argv.data());
        ::_exit(127);
    }
    std::string output;
    // forkpty failed: the result is -1 with no output.
    if (pid < 0) { return {-1, output}; }
    char buffer[4096];
    // Reads until read returns 0 or an error. On Linux, reading the master fails with EIO once the
    // child has closed the terminal, and that ends the loop.
    for (ssize_t n; (n = ::read(master, buffer, sizeof(buffer))) > 0;) { output.append(buffer, static_cast<std::size_t>(n)); }
    ::close(master);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The exit code follows the same rule as run_trace: 128 plus the signal number after a kill.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), output};
}

TEST_F(TraceCli, ProgressLineOnlyOnATerminalWithSeveralInputs)
{
    write_png(file("a.png"), disc);
    write_png(file("b.png"), square);
    std::ofstream(file("empty.png"), std::ios::binary);
    // The name alone is longer than the terminal is wide, so it must be shortened.
    const std::string long_name = std::string(120, 'x') + ".png";
    write_png(file(long_name), disc);
    // A carriage return followed by ESC [K, which clears to the end of the line.
    const std::string erase = "\r\x1b[K";

    // Each input shows "[i/n] NAME" in place; a failure line is written on a row of its own
    // (the progress line erased first and drawn again below it), and the last line is erased.
    const auto [code, out] = run_on_terminal({file("a.png").string(), file("b.png").string(), file("empty.png").string(),
                                              file(long_name).string(), "--out-dir", file("svg").string()});
    // Exit 1 because empty.png fails. The other three inputs still succeed.
    EXPECT_EQ(code, 1) << out;
    // The output must open with the first progress line, followed by the erase sequence.
    EXPECT_EQ(out.rfind("[1/4] a.png" + erase, 0), 0u) << out;
    for (const std::string& expected : {erase + "[2/4] b.png", erase + "[3/4] empty.png",
                                       erase + "pelmora-trace: " + file("empty.png").string() + ": Unknown image format"}) {
        EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
    }
    EXPECT_TRUE(out.ends_with(erase)) << out;
    EXPECT_TRUE(fs::exists(file("svg/b.svg")));
    // The long name keeps its end and the line fits in 79 columns, so that it never wraps.
    const auto long_at = out.find("[4/4] ");
    ASSERT_NE(long_at, std::string::npos) << out;
    // The text from "[4/4] " up to the next carriage return, which is the erase sequence.
    const std::string long_line = out.substr(long_at, out.find('\r', long_at) - long_at);
    // 79 columns, one less than the 80 set in run_on_terminal.
    EXPECT_EQ(long_line.size(), 79u) << long_line;
    EXPECT_TRUE(long_line.ends_with("xxx.png")) << long_line;

    // No progress for a single input, nor with --stats (its JSON lines stay whole).
    const auto [single_code, single] = run_on_terminal({file("a.png").string(), "-o", file("one.svg").string()});
    EXPECT_EQ(single_code, 0);
    // A single input writes nothing at all to the terminal.
    EXPECT_EQ(single, "");
    const auto [stats_code, stats] = run_on_terminal({file("a.png").string(), file("b.png").string(), "--stats", "--out-dir", file("s").string()});
    EXPECT_EQ(stats_code, 0);
    EXPECT_EQ(stats.find("[1/2]"), std::string::npos) << stats;
    EXPECT_EQ(stats.find('\x1b'), std::string::npos) << stats;
    // With --stats, the terminal output begins with a JSON object.
    EXPECT_EQ(stats.rfind("{\"file\":", 0), 0u) << stats;
}

TEST_F(TraceCli, OutputOptionsAndStats)
{
    // The ring has an outer and an inner contour. --silhouette below keeps one.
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
    // The metadata records the settings used, including the default upscaling and tolerance.
    EXPECT_NE(svg.find("src: Upscaled2x; gray:1; inv:0; rbg:#000000; tol:0.5"), std::string::npos) << svg;
    // Pixel centres lie at integers, so the background rect spans the 120 x 100 image from -0.5.
    EXPECT_NE(svg.find("<rect x=\"-0.5\" y=\"-0.5\" width=\"120\" height=\"100\" fill=\"#ffffff\"/>"), std::string::npos) << svg;
    EXPECT_NE(svg.find("<g fill=\"none\" stroke=\"#ff0000\" stroke-width=\"2\">"), std::string::npos) << svg;
    // One 'M' in the whole file: the hole is gone with --silhouette.
    EXPECT_EQ(std::count(svg.begin(), svg.end(), 'M'), 1);  // silhouette: the outer circle only
    EXPECT_NE(svg.find("\n<path"), std::string::npos);      // indentation 0
    // -v: INFO lines in the logger's form; --stats: one JSON object per input.
    EXPECT_NE(run.err.find("INFO,"), std::string::npos) << run.err;
    // The JSON object starts with the input path, the success flag and the source size.
    EXPECT_NE(run.err.find("{\"file\":\"" + file("in.png").string() + "\",\"ok\":true,\"width\":120,\"height\":100,"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("\"groups\":1,\"paths\":1,"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("\"ms\":{\"load\":"), std::string::npos) << run.err;

    // Without -v, nothing but warnings reach the standard error.
    const RunResult quiet = run_trace({file("in.png").string()}, dir.path);
    EXPECT_EQ(quiet.exit_code, 0);
    // Neither INFO lines nor any other output reach the standard error.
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

    // Every run writes into a folder of its own, so the outputs of the three runs can be compared.
    const auto trace_into = [&](const std::string& out_dir, const std::string& jobs) {
        fs::create_directories(file(out_dir));
        std::vector<std::string> args = inputs;
        args.insert(args.end(), {"--out-dir", file(out_dir).string(), "-j", jobs});
        const RunResult run = run_trace(args, dir.path);
        EXPECT_EQ(run.exit_code, 0) << run.err;
    };
    // Runs with one job, then three, then one again. The files must be byte-identical whatever the
    // job count and across repeated runs.
    trace_into("a", "1");
    trace_into("b", "3");
    trace_into("c", "1");
    for (const char* n : {"ring.svg", "glyphs.svg", "disc.svg"}) {
        const std::string a = read_file(file("a") / n);
        EXPECT_FALSE(a.empty()) << n;
        EXPECT_EQ(a, read_file(file("b") / n)) << n;
        EXPECT_EQ(a, read_file(file("c") / n)) << n;
    }
    // An opaque RGBA image and the same pixels as RGB without alpha must give the same SVG.
    EXPECT_EQ(read_file(file("a/disc.svg")), read_file(file("a/disc_rgb.svg")));
}

}  // namespace
