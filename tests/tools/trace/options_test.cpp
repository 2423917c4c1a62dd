/*
 * Tests the trace tool's command-line parser: defaults with only an input file, a run of explicit
 * options with their output path, and the error for a non-numeric tolerance.
 */
#include "tools/trace/options.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

trace::ParseOutcome parse(std::vector<const char*> args)
{
    // The parser receives argv with the program name first, as main would pass it.
    args.insert(args.begin(), "pelmora-trace");
    return trace::parse_command_line(static_cast<int>(args.size()), args.data());
}

TEST(TraceOptions, DefaultsAndValues)
{
    const auto d = parse({"in.png"});
    ASSERT_TRUE(d.options);
    const trace::Options& o = *d.options;
    EXPECT_EQ(o.color, stdutils::RGBAColor(0, 0, 0));
    EXPECT_EQ(o.fill, std::optional(stdutils::RGBAColor(0, 0, 0)));  // the segmentation colour
    EXPECT_FALSE(o.stroke);
    EXPECT_FALSE(o.svg_background);
    EXPECT_EQ(o.background, stdutils::RGBAColor(255, 255, 255));
    EXPECT_EQ(o.tolerance, 0.5f);
    EXPECT_EQ(o.precision, 50);
    EXPECT_EQ(o.upscale, trace::Upscale::Auto);
    EXPECT_EQ(o.indent, 2);
    EXPECT_EQ(o.fp_precision, 1);
    EXPECT_EQ(o.jobs, 1u);
    EXPECT_EQ(o.verbosity, 0);
    EXPECT_FALSE(o.simplify);
    // With no output folder, the SVG goes next to the input, with its last extension replaced.
    EXPECT_EQ(trace::output_path_for("dir/in.png", o), "dir/in.svg");

    // This shows that "none" turns the fill off, a colour without '#' is accepted, and -vv counts
    // as verbosity 2.
    const auto v = parse({"--color", "#1f3A93", "--fill", "none", "--stroke", "ff0000", "-vv", "--upscale", "off",
                          "--out-dir", "out", "--simplify", "a/x.tar.png", "b/y.png"});
    ASSERT_TRUE(v.options) << v.err_text;
    EXPECT_EQ(v.options->color, stdutils::RGBAColor(0x1f, 0x3a, 0x93));
    EXPECT_FALSE(v.options->fill);
    EXPECT_EQ(v.options->stroke, std::optional(stdutils::RGBAColor(255, 0, 0)));
    EXPECT_EQ(v.options->verbosity, 2);
    EXPECT_EQ(v.options->upscale, trace::Upscale::Off);
    EXPECT_TRUE(v.options->simplify);
    // Only the last extension is replaced, and --out-dir replaces the input's folder: a/x.tar.png
    // becomes out/x.tar.svg.
    EXPECT_EQ(trace::output_path_for("a/x.tar.png", *v.options), "out/x.tar.svg");

    const auto bad = parse({"--tolerance", "nan", "in.png"});
    EXPECT_FALSE(bad.options);
    EXPECT_EQ(bad.exit_code, 2);
    // rfind at position 0 tests for a prefix, so the message may go on after the quoted value.
    EXPECT_EQ(bad.err_text.rfind("pelmora-trace: --tolerance: expected a number in 0..1, got \"nan\"", 0), 0u) << bad.err_text;
}

}  // namespace
