// The rules behind the preview, save and export windows: layout, save request, title, export
// levels and sizes, output paths and the log line.

#include "ui/output_logic.h"
#include "ui/vector_file.h"

#include <gtest/gtest.h>

#include <string>

using namespace ui::output;

namespace {

// Box spanning two corners, built by adding both points through the chained add; equal x values,
// as in box(0, 0, 0, 10), give the zero-width box the layout test needs.
shapes::BoundingBox2d<double> box(double x0, double y0, double x1, double y1)
{
    shapes::BoundingBox2d<double> b;
    b.add(x0, y0).add(x1, y1);
    return b;
}

}  // namespace

TEST(OutputLogic, SourceWorldBoxCoversThePixelEdges)
{
    struct Case
    {
        SourceCoordinates c;
        double x0, x1, y0, y1;
    };
    const Case cases[] = {
        {{300, 200, 0, 0, 1}, -0.5, 299.5, -0.5, 199.5},
        {{4, 2, 1, 0, 2}, -3, 5, -1, 3},           // origin moves the box, scale stretches it
        {{4, 2, 0, 0, -1}, -3.5, 0.5, -1.5, 0.5},  // a negative scale: intervals reordered
    };
    for (const auto& c : cases)
    {
        const auto b = source_world_box(c.c);
        EXPECT_DOUBLE_EQ(b.x_min, c.x0);
        EXPECT_DOUBLE_EQ(b.x_max, c.x1);
        EXPECT_DOUBLE_EQ(b.y_min, c.y0);
        EXPECT_DOUBLE_EQ(b.y_max, c.y1);
    }
}

// The preview width is the viewport times the ratio, 1000 × 0.2 = 200, whatever the aspect, and
// the scale is 200 over the world width: 400 wide gives 0.5 and a height of 100 × 0.5 = 50, while
// 100 × 400 gives scale 2 and a height of 800.
TEST(OutputLogic, PreviewLayoutFitsTheImageInAFifthOfTheViewport)
{
    struct Case
    {
        double w, h;
        float u, v;
        float offset_x, offset_y;
        double scale;
    };
    const Case cases[] = {
        {400, 100, 200, 50, 0, 0, 0.5},
        {100, 400, 200, 800, 0, 0, 2.0},
        {300, 7, 200, 5, 0, 1.f / 6.f, 200.0 / 300.0},  // v rounded up: the box centred vertically
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.w);
        const auto world = source_world_box({c.w, c.h, 0, 0, 1});
        const PreviewLayout l = preview_layout(1000.f, 0.2f, world);
        EXPECT_FLOAT_EQ(l.width, c.u);
        EXPECT_FLOAT_EQ(l.height, c.v);
        EXPECT_DOUBLE_EQ(l.scale, c.scale);
        EXPECT_FLOAT_EQ(l.offset_x, c.offset_x);
        // Near rather than float-equal: for 300 × 7 the exact height 7 × 200/300 ≈ 4.667 is
        // rounded up to 5, and the centring offset (5 − 4.667) / 2 = 1/6 comes out of float
        // arithmetic.
        EXPECT_NEAR(l.offset_y, c.offset_y, 1e-4);
    }
    // Width 0 with height 10: a scale of 200 over the world width would be infinite, and the
    // layout returns 0.0 instead.
    EXPECT_EQ(preview_layout(1000.f, 0.2f, box(0, 0, 0, 10)).scale, 0.0);  // a flat box: nothing to show
}

// The three colours after the flags land as stroke (first), fill (second) and background (third),
// converted from 0..1 floats to 0..255 bytes, as the checks inside the loop show.
TEST(OutputLogic, SaveRequestFollowsThePreviewToggles)
{
    float stroke_width = 2.5f;
    PreviewSettings p =
        make_preview_settings(renderer::PathStyle::FilledWithOutline, false, false, {1, 0, 0, 1}, {0, 0, 1, 1}, {0, 1, 0, 1}, 0.2f);
    const SVGFileSettings file{true, 4, 2};
    const SourceCoordinates coords{300, 200, 10, 20, 0.5};
    struct Case
    {
        bool hidden, fill, outline;
    };
    // Across the four cases every toggle is seen both on and off, and each optional colour must be
    // present exactly when its toggle asks for it.
    for (const Case c : {Case{true, true, true}, Case{false, false, true}, Case{false, true, false}, Case{true, false, false}})
    {
        p.background_hidden = c.hidden;
        p.show_fill = c.fill;
        p.show_outline = c.outline;
        const SaveSVG::Input in = make_save_request(coords, "photo", p, stroke_width, file);
        EXPECT_EQ(in.background.has_value(), !c.hidden);
        EXPECT_EQ(in.fill.has_value(), c.fill);
        EXPECT_EQ(in.stroke.has_value(), c.outline);
        if (in.background) { EXPECT_EQ(*in.background, stdutils::RGBAColor(0, 255, 0)); }
        if (in.fill) { EXPECT_EQ(*in.fill, stdutils::RGBAColor(0, 0, 255)); }
        if (in.stroke) { EXPECT_EQ(*in.stroke, stdutils::RGBAColor(255, 0, 0)); }
        EXPECT_EQ(in.title, "photo");
        EXPECT_EQ(in.width, 300);
        EXPECT_EQ(in.height, 200);
        EXPECT_EQ(in.origin_x, 10);
        EXPECT_EQ(in.origin_y, 20);
        EXPECT_EQ(in.scale, 0.5);
        EXPECT_EQ(in.stroke_width, 2.5f);
        EXPECT_EQ(in.indentation, 4);
        EXPECT_EQ(in.fp_fixed_precision, 2);
        EXPECT_EQ(in.reserved_word_0 | in.reserved_word_1 | in.reserved_word_2, 0u);
        EXPECT_TRUE(in.reserved_text.empty());
    }
    EXPECT_TRUE(make_save_request(coords, "", p, 1.f, file).title.empty());
}

// In these cases style 0 shows only the outline, 1 outline and fill, 2 only the fill; the
// background is hidden when the force flag or the checkerboard flag is set, and shown when both
// are off.
TEST(OutputLogic, PreviewSettingsFromPathStyleAndBackgroundPolicy)
{
    struct Case
    {
        int style;
        bool force, checkerboard;
        bool outline, fill, hidden;
    };
    const Case cases[] = {
        {0, false, false, true, false, false},
        {1, false, true, true, true, true},
        {2, true, false, false, true, true},
        {2, false, false, false, true, false},
    };
    for (const auto& c : cases)
    {
        const PreviewSettings p =
            make_preview_settings(static_cast<renderer::PathStyle>(c.style), c.force, c.checkerboard, {}, {}, {}, 0.3f);
        EXPECT_EQ(p.show_outline, c.outline);
        EXPECT_EQ(p.show_fill, c.fill);
        EXPECT_EQ(p.background_hidden, c.hidden);
        EXPECT_EQ(p.width_ratio, 0.3f);
        EXPECT_EQ(p.checkerboard_side_log2, 3);
    }
}

TEST(OutputLogic, TitleIsTheStemCutAtACharacterBoundary)
{
    EXPECT_EQ(source_file_stem("/home/me/photo.jpeg"), "photo");
    EXPECT_EQ(source_file_stem("archive.tar.gz"), "archive.tar");
    EXPECT_EQ(source_file_stem(""), "");
    EXPECT_EQ(cut_title(std::string(600, 'a')).size(), 511u);
    // 255 two-byte characters and one more: 512 bytes, cut before the last character.
    std::string accents;
    for (int k = 0; k < 256; ++k) { accents += "\xc3\xa9"; }
    // A cut at 511 would keep only the first byte of the 256th character (bytes 510 and 511), so
    // that whole character goes and 510 bytes remain.
    EXPECT_EQ(cut_title(accents).size(), 510u);
    EXPECT_EQ(cut_title("short"), "short");
}

// Levels clamp at both ends: −3 acts like 0 (no multisampling, factor 1), 1 adds 2× supersampling,
// and 2 and 7 both give 4 samples with 2×; the curve length resolution stays 0.75 at every level.
TEST(OutputLogic, AntialiasingLevelsAndScales)
{
    struct Case
    {
        int level;
        unsigned msaa, ssaa;
    };
    for (const Case c : {Case{-3, 0, 1}, Case{0, 0, 1}, Case{1, 0, 2}, Case{2, 4, 2}, Case{7, 4, 2}})
    {
        const AntialiasingSettings aa = antialiasing_settings(c.level);
        EXPECT_EQ(aa.msaa_samples, c.msaa) << c.level;
        EXPECT_EQ(aa.ssaa_factor, c.ssaa) << c.level;
        EXPECT_EQ(aa.cbp_length_resolution, 0.75);
    }
    // Fractions truncate (2.9 gives 2), 1 and 4 are kept, and 3 falls back to 1.
    EXPECT_EQ(export_scale(1.f), 1);
    EXPECT_EQ(export_scale(2.9f), 2);
    EXPECT_EQ(export_scale(4.f), 4);
    EXPECT_EQ(export_scale(3.f), 1);
}

// An extension is added only when the file name has none: a dot in a folder name does not count,
// an existing one stays whatever its case or type, and an empty path stays empty.
TEST(OutputLogic, ExtensionAddedOnlyWhenMissing)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"/tmp/out", "/tmp/out.png"},
        {"/tmp/out.png", "/tmp/out.png"},
        {"/tmp/out.PNG", "/tmp/out.PNG"},
        {"/tmp/my.folder/out", "/tmp/my.folder/out.png"},
        {"/tmp/out.jpg", "/tmp/out.jpg"},  // the user's choice is kept
        {"", ""},
    };
    for (const auto& c : cases) { EXPECT_EQ(with_extension_if_missing(c.in, ".png"), std::filesystem::path(c.out)) << c.in; }
}

// Each size comes from the source, the scale and the level's antialiasing: level 2 has factor 2,
// so 1024 × 4 × 2 = 8192 per side, while level 0 keeps 2048 × 4 = 8192 with no samples.
TEST(OutputLogic, RenderSizeGuardRefusesTargetsTooLargeForTheDriverOrTheMemory)
{
    struct Case
    {
        double w, h;
        int scale, level;
        int max_texture;
        bool fits;
    };
    const Case cases[] = {
        {300, 200, 4, 2, 16384, true},     // 2400 x 1600 render target
        {1024, 1024, 4, 2, 16384, true},   // 8192^2 x 4 samples: about 2.2 GiB
        {2048, 2048, 4, 2, 16384, false},  // 16384^2 x 4 samples: several GiB
        {2048, 2048, 4, 0, 16384, true},   // 8192^2 without samples
        {1024, 1024, 4, 2, 8000, false},   // beyond the driver's texture side
        {0, 200, 1, 0, 16384, false},      // nothing to render
    };
    for (const auto& c : cases)
    {
        const RenderSize s = render_size(c.w, c.h, c.scale, antialiasing_settings(c.level));
        EXPECT_EQ(render_size_fits(s, c.max_texture), c.fits) << c.w << " " << c.scale << " " << c.level << " " << c.max_texture;
    }
    // The fraction goes before scaling: 300.7 gives 300 × 4 = 1200, not the 1202 that truncating
    // 1202.8 would give, and the render target doubles that by the supersampling factor 2.
    const RenderSize s = render_size(300.7, 200.2, 4, antialiasing_settings(2));
    EXPECT_EQ(s.output_width, 1200);
    EXPECT_EQ(s.output_height, 800);
    EXPECT_EQ(s.render_width, 2400);
    EXPECT_EQ(s.render_height, 1600);
}

// Quotes inside the quoted path are escaped with backslashes; the suffix gives the supersampling
// factor followed by x and then the sample count.
TEST(OutputLogic, ExportLogLine)
{
    EXPECT_EQ(export_log_line("PNG", "/tmp/a \"b\".png", 1200, 800, antialiasing_settings(2)),
              "Exported PNG file \"/tmp/a \\\"b\\\".png\" (size:1200x800; ssaa:2x; msaa:4)");
    EXPECT_EQ(export_log_line("PNG", "x.png", 300, 200, antialiasing_settings(0)),
              "Exported PNG file \"x.png\" (size:300x200; ssaa:1x; msaa:0)");
}

TEST(VectorFile, FormatNamesAndExtensions)
{
    using ui::vector_file::Format;
    EXPECT_EQ(ui::vector_file::format_to_str(Format::SVG), "SVG");
    EXPECT_EQ(ui::vector_file::format_to_str(static_cast<Format>(1)), "Unknown");
    EXPECT_EQ(ui::vector_file::format_from_str("SVG"), Format::SVG);
    // Parsing is case-sensitive: lower-case svg is not recognised and yields value 1, the one
    // named Unknown above, which has no extensions.
    EXPECT_EQ(static_cast<int>(ui::vector_file::format_from_str("svg")), 1);
    EXPECT_EQ(ui::vector_file::main_file_extension(Format::SVG), ".svg");
    EXPECT_EQ(ui::vector_file::file_extensions(Format::SVG).size(), 1u);
    EXPECT_TRUE(ui::vector_file::file_extensions(static_cast<Format>(1)).empty());
    EXPECT_EQ(ui::vector_file::all_file_extensions().size(), 1u);
}
