/*
 * Checks the SVG writer three ways: the helpers that format numbers and escape XML, the exact text
 * that to_svg_string builds from small hand-made Paths, and saving to a file with its error
 * reports. In a Paths value, ends[i] groups the following curves as holes of one top-level path.
 * One test renders the output with rsvg-convert and probes pixels, and skips when that tool is
 * missing. The last test runs a whole Vectorization and checks that make_request and make_metadata
 * carry its coordinates, style and summaries into the document.
 */
#include "vectorization/svg_writer.h"

#include "identity/identity.h"
#include "tests/support/svg_raster.h"
#include "vectorization/vectorization.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <tuple>

namespace {

using SaveSVG::Paths;
using V = shapes::Vect2d<double>;
using Path = shapes::CubicBezierPath<V>;

/// A closed polygon as a Bézier path whose handles lie on its edges (straight segments).
Path polygon(std::initializer_list<V> corners)
{
    // Each edge adds three control points: its start corner and two handles at one and two thirds
    // along it, so every cubic is a straight line. The modulo closes the last edge back to corner
    // 0. For the edge (5,5) to (35,5) this gives (5,5), (15,5) and (25,5), which later appears as
    // "M5,5C15,5 25,5 35,5".
    Path p;
    p.closed = true;
    const std::vector<V> c(corners);
    for (std::size_t i = 0; i < c.size(); i++) {
        const V& a = c[i];
        const V& b = c[(i + 1) % c.size()];
        p.control_points.push_back(a);
        p.control_points.push_back(a + (b - a) / 3.0);
        p.control_points.push_back(a + (b - a) * (2.0 / 3.0));
    }
    return p;
}

/// A 40x30 image with one square (5..35 x 5..25) holding a square hole (15..25 x 10..20), and a
/// second top-level open path.
Paths square_with_hole_and_open_path()
{
    Paths paths;
    paths.push_back(polygon({{5, 5}, {35, 5}, {35, 25}, {5, 25}}));
    paths.push_back(polygon({{15, 10}, {25, 10}, {25, 20}, {15, 20}}));
    // ends[0] = 2 puts the first two curves in one group, so the inner square becomes a hole of
    // the outer one. The open path pushed next starts a second top-level group.
    paths.ends[0] = 2;
    Path open;
    // Four points on a path that is not closed make exactly one cubic segment and no closing edge.
    open.control_points = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};
    paths.push_back(std::move(open));
    return paths;
}

SaveSVG::Input input_40x30()
{
    SaveSVG::Input in;
    in.width = 40;
    in.height = 30;
    in.fill = stdutils::RGBAColor(0, 0, 0);
    return in;
}

// The search restarts one character after each match, so overlapping occurrences are counted too.
std::size_t count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) { n++; }
    return n;
}

TEST(SvgWriter, FixedNumbersHaveNoTrailingZerosAndNoNegativeZero)
{
    // Rounding comes before the sign check, so -0.04 at one decimal and -0.4 at none both print as
    // "0" without a minus sign. 0.999 at two decimals carries into "1", and NaN and infinity print
    // as "0".
    struct Case { double value; int decimals; const char* expected; };
    const Case cases[] = {
        {0.0, 1, "0"},      {-0.0, 2, "0"},     {-0.04, 1, "0"},   {-0.4, 0, "0"},
        {3.10, 2, "3.1"},   {2.0, 0, "2"},      {0.999, 2, "1"},   {-7.25, 2, "-7.25"},
        {1000000.5, 1, "1000000.5"},            {12.0, 6, "12"},   {-3.5, 1, "-3.5"},
        {std::nan(""), 1, "0"},                 {1.0 / 0.0, 1, "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SaveSVG::detail::format_fixed(c.value, c.decimals), c.expected) << c.value << " " << c.decimals;
    }
}

TEST(SvgWriter, XmlEscapeRemovesControlsAndInvalidUtf8)
{
    struct Case { std::string in; std::string expected; };
    // The five XML specials become entities. Bytes that are invalid are dropped, not replaced: C0
    // controls (tab and newline included), DEL, the C1 control U+0085, impossible lead bytes,
    // overlong forms, surrogates, U+FFFE and a sequence cut short at the end.
    const Case cases[] = {
        {"a<b&c>\"d'", "a&lt;b&amp;c&gt;&quot;d&apos;"},
        {"a\x01" "b\tc\nd\x7f", "abcd"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},                   // é kept
        {"\xe2\x82\xac", "\xe2\x82\xac"},                 // € kept
        {"a\xff" "b", "ab"},                              // invalid lead byte
        {"a\xc0\xaf" "b", "ab"},                          // overlong '/'
        {"a\xed\xa0\x80" "b", "ab"},                      // UTF-16 surrogate
        {"a\xe2\x82", "a"},                               // truncated sequence
        {"a\xef\xbf\xbe" "b", "ab"},                      // U+FFFE non-character
        {"\xc2\x85x", "x"},                               // C1 control U+0085
    };
    for (const auto& c : cases) { EXPECT_EQ(SaveSVG::detail::xml_escape(c.in), c.expected) << c.in; }
}

TEST(SvgWriter, DocumentLayout)
{
    SaveSVG::Input in = input_40x30();
    in.title = "Tom & <Jerry>\x02";
    in.stroke = stdutils::RGBAColor(255, 0, 0, 128);
    in.stroke_width = 2.0f;
    const std::string svg = SaveSVG::to_svg_string(in, {}, square_with_hole_and_open_path());

    // With no origin or scale, the viewBox starts half a unit before zero, so integer world
    // positions fall on pixel centres.
    EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"40\" height=\"30\" "
                        "viewBox=\"-0.5 -0.5 40 30\">\n", 0), 0u) << svg;
    EXPECT_NE(svg.find("\n  <title>Tom &amp; &lt;Jerry&gt;</title>\n"), std::string::npos) << svg;
    // A stroke alpha of 128 is written as 128 / 255 = 0.50196, rounded to 0.502. The opaque fill
    // gets no opacity attribute.
    EXPECT_NE(svg.find("<g fill=\"#000000\" stroke=\"#ff0000\" stroke-opacity=\"0.502\" stroke-width=\"2\">"), std::string::npos) << svg;
    // Two top-level curves: two <path>s; the hole is a subpath of the first.
    EXPECT_EQ(count(svg, "<path fill-rule=\"evenodd\" d=\""), 2u);
    // At the default precision of one decimal, the handle 5 + 20 / 3 = 11.67 prints as 11.7. The
    // hole follows in the same d attribute as a second M subpath.
    EXPECT_NE(svg.find("    <path fill-rule=\"evenodd\" d=\"M5,5C15,5 25,5 35,5 35,11.7 35,18.3 35,25 25,25 15,25 5,25 "
                       "5,18.3 5,11.7 5,5Z M15,10C"), std::string::npos) << svg;
    // Z only on closed subpaths.
    EXPECT_NE(svg.find("d=\"M0,0C1,0 2,0 3,0\"/>"), std::string::npos) << svg;
    EXPECT_EQ(count(svg, "Z"), 2u);
    EXPECT_EQ(svg.find("<?xml"), std::string::npos);
    EXPECT_EQ(svg.find("<rect"), std::string::npos);
    EXPECT_EQ(svg.find("<metadata"), std::string::npos);
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
}

TEST(SvgWriter, AbsentColoursAreNoneAndTheBackgroundIsAFullSizeRectangle)
{
    SaveSVG::Input in = input_40x30();
    in.fill.reset();
    in.background = stdutils::RGBAColor(10, 20, 30, 255);
    in.origin_x = 4;
    in.origin_y = 4;
    in.scale = 0.5;
    const std::string svg = SaveSVG::to_svg_string(in, {}, square_with_hole_and_open_path());
    // These numbers fit a viewBox origin of -(origin + 0.5) x scale and a size of image size x
    // scale: -(4 + 0.5) x 0.5 = -2.25, 40 x 0.5 = 20 and 30 x 0.5 = 15. The background rect covers
    // exactly that box.
    EXPECT_NE(svg.find("viewBox=\"-2.25 -2.25 20 15\""), std::string::npos) << svg;
    EXPECT_NE(svg.find("<rect x=\"-2.25\" y=\"-2.25\" width=\"20\" height=\"15\" fill=\"#0a141e\"/>"), std::string::npos) << svg;
    EXPECT_NE(svg.find("<g fill=\"none\" stroke=\"none\">"), std::string::npos) << svg;
}

TEST(SvgWriter, SettingsIndentationAndPrecision)
{
    struct Case { int indentation; int precision; std::string path_prefix; };
    // Path lines sit two indentation steps deep, and the step is clamped to 0..4: 1 gives two
    // spaces, 4 and 9 give eight, and -3 gives none.
    const Case cases[] = {
        {0, 0, "<path"}, {1, 1, "  <path"}, {4, 2, "        <path"}, {9, 7, "        <path"}, {-3, -1, "<path"},
    };
    Paths paths;
    Path p = polygon({{0.123, 0.456}, {10, 0}, {10, 10}});
    paths.push_back(std::move(p));
    for (const auto& c : cases) {
        SaveSVG::Input in = input_40x30();
        in.indentation = c.indentation;
        in.fp_fixed_precision = c.precision;
        SaveSVG::FileSettings settings;
        settings.include_xml_declaration_header = true;
        settings.enable_extra_svg_metadata = true;
        SaveSVG::Metadata meta{{"Pelmora 1.0.17", "rbg:#000000 <tol>"}};
        const std::string svg = SaveSVG::to_svg_string(in, settings, paths, &meta);
        EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<svg", 0), 0u);
        EXPECT_NE(svg.find("\n" + c.path_prefix + " fill-rule"), std::string::npos) << c.indentation << "\n" << svg;
        EXPECT_NE(svg.find("rbg:#000000 &lt;tol&gt;\n"), std::string::npos) << svg;
        // Precision is clamped to 0..2 as well. The first corner (0.123, 0.456) prints as 0,0,
        // then 0.1,0.5, then 0.12,0.46.
        const int level = std::clamp(c.precision, 0, 2);
        const char* first[] = {"M0,0C", "M0.1,0.5C", "M0.12,0.46C"};
        EXPECT_NE(svg.find(first[level]), std::string::npos) << svg;
    }
}

TEST(SvgWriter, NoDrawablePathsGiveAnEmptyDrawing)
{
    // Neither curve holds a whole segment, so nothing is drawable and not even a group element is
    // written.
    Paths paths;
    paths.push_back(Path{});  // no points at all
    Path one;
    one.closed = true;
    one.control_points = {{1, 1}, {2, 2}};  // not a whole segment
    paths.push_back(std::move(one));
    const std::string svg = SaveSVG::to_svg_string(input_40x30(), {}, paths);
    EXPECT_EQ(svg.find("<path"), std::string::npos);
    EXPECT_EQ(svg.find("<g"), std::string::npos);
}

TEST(SvgWriter, RendersHolesAndLiesOverTheImage)
{
    if (!test::have_rsvg_convert()) { GTEST_SKIP() << "rsvg-convert not installed"; }
    test::ScratchDir dir("svg_render");
    SaveSVG::Input in = input_40x30();
    in.background = stdutils::RGBAColor(255, 255, 255);
    // The title holds bytes that are not allowed in XML. The size checks below pass only if the
    // writer drops them, because rasterise returns an empty raster when rsvg-convert rejects the
    // document.
    in.title = "bad\xff title\x01";
    const auto r = test::rasterise_text(SaveSVG::to_svg_string(in, {}, square_with_hole_and_open_path()), dir.path / "a.svg");
    ASSERT_EQ(r.width, 40u);
    ASSERT_EQ(r.height, 30u);
    // Pixel centres are at integer world positions, so pixel i covers i - 0.5 .. i + 0.5.
    struct Probe { unsigned x, y; bool dark; };
    // (7,7) and (33,23) lie in the square but outside the hole. (20,15) lies in the hole. (2,2)
    // and (38,28) lie outside the square. (12,15) lies between the left edge and the hole.
    const Probe probes[] = {{7, 7, true}, {33, 23, true}, {20, 15, false}, {2, 2, false}, {38, 28, false}, {12, 15, true}};
    for (const auto& p : probes) { EXPECT_EQ(r.dark(p.x, p.y), p.dark) << p.x << "," << p.y; }
    // The square's left edge at world x = 5 cuts pixel 5 in half: pixel 4 empty, pixel 6 full.
    EXPECT_EQ(r.at(4, 15)[0], 255);
    EXPECT_EQ(r.at(6, 15)[0], 0);
    // Half coverage of black over white gives about 255 / 2, with room left for antialiasing.
    EXPECT_NEAR(r.at(5, 15)[0], 128, 8);
}

TEST(SvgWriter, SaveIsAtomicAndReportsFailures)
{
    test::ScratchDir dir("svg_save");
    const Paths paths = square_with_hole_and_open_path();
    std::vector<std::string> errors;
    // Only codes of 1 or lower are collected as errors; a successful save must log none.
    const stdutils::io::LogFn log = [&](int code, std::string_view msg) { if (code <= 1) { errors.emplace_back(msg); } };

    const auto file = dir.path / "out.svg";
    ASSERT_TRUE(SaveSVG::save_svg_file(file, input_40x30(), {}, paths, nullptr, log));
    std::ostringstream content;
    content << std::ifstream(file, std::ios::binary).rdbuf();
    EXPECT_EQ(content.str(), SaveSVG::to_svg_string(input_40x30(), {}, paths));
    EXPECT_TRUE(errors.empty());

    // A missing folder, and a target that is a folder: false, an ERROR, and nothing left behind.
    std::filesystem::create_directory(dir.path / "a_folder");
    const std::pair<std::filesystem::path, std::string> failures[] = {
        {dir.path / "missing" / "out.svg", "Cannot open file: "},
        {dir.path / "a_folder", "Could not replace file "},
    };
    for (const auto& [bad, message] : failures) {
        errors.clear();
        EXPECT_FALSE(SaveSVG::save_svg_file(bad, input_40x30(), {}, paths, nullptr, log)) << bad;
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(message), std::string::npos) << errors[0];
    }
    std::size_t entries = 0;
    // Only out.svg and a_folder may remain, so failed saves leave no partial or temporary file.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path)) { entries++; }
    EXPECT_EQ(entries, 2u);  // out.svg and a_folder: no temporary file left
}

}  // namespace

namespace {

/// The save window and the command-line tracer build the same request and the same metadata
/// from a finished vectorization.
TEST(SvgWriter, RequestAndMetadataOfAVectorization)
{
    bitmap::Image<bitmap::ColorPixel> img(30, 20);
    for (std::uint32_t y = 0; y < 20; y++) {
        for (std::uint32_t x = 0; x < 30; x++) {
            const std::uint8_t v = (x >= 8 && x < 22 && y >= 5 && y < 15) ? 0 : 255;
            img(x, y) = {v, v, v, 255};
        }
    }
    Vectorization::ColorImageBundle bundle(std::move(img), {}, nullptr);
    bundle.coordinates.size = {30.0, 20.0};
    bundle.coordinates.origin = {2.0, 3.0};
    bundle.coordinates.scale = 0.5;
    bundle.opaque = true;
    bundle.source_info.filename = "box.png";
    bundle.source_info.format = bitmap::io::Format::PNG;
    Vectorization v({});
    const auto* source = v.load_image(std::move(bundle));
    ASSERT_NE(source, nullptr);
    // do_next_stage returns true once nothing is left. The guard bounds the loop if the pipeline
    // stalls.
    for (int guard = 0; guard < 100 && !v.do_next_stage(); guard++) { v.wait_for_worker(); }
    ASSERT_EQ(v.state(), Vectorization::State::VectorizationIsDone);

    SaveSVG::Style style;
    style.title = "Box";
    style.fill = stdutils::RGBAColor(1, 2, 3);
    style.stroke_width = 3.f;
    style.indentation = 4;
    style.fp_fixed_precision = 2;
    const SaveSVG::Input in = SaveSVG::make_request(source->coordinates, style);
    EXPECT_EQ(std::tie(in.width, in.height, in.origin_x, in.origin_y, in.scale), std::make_tuple(30.0, 20.0, 2.0, 3.0, 0.5));
    EXPECT_EQ(std::tie(in.title, in.fill, in.stroke, in.background), std::tie(style.title, style.fill, style.stroke, style.background));
    EXPECT_EQ(std::tie(in.stroke_width, in.indentation, in.fp_fixed_precision), std::make_tuple(3.f, 4, 2));
    // make_request takes size, origin and scale from the coordinates and everything else from the
    // style; the reserved words stay zero.
    EXPECT_EQ(std::tie(in.reserved_word_0, in.reserved_word_1, in.reserved_word_2), std::make_tuple(0u, 0u, 0u));

    const std::string version(project::get_version_string());
    EXPECT_EQ(SaveSVG::generator_line("pelmora-trace"), "Generated by pelmora-trace (Pelmora) " + version);
    EXPECT_EQ(SaveSVG::generator_line(""), "Generated by Pelmora " + version);

    // The lines are: the given generator line, the image, segmentation and fitting summaries, and
    // then the curve summary for the chosen selection.
    const SaveSVG::Metadata metadata = SaveSVG::make_metadata(v, CurvesSelection::Silhouette, "G");
    const std::vector<std::string> expected = {
        "G", "name: box.png; format:PNG; size:30x20", "src: Original; gray:0; inv:0; rbg:#000000; tol:0.5",
        v.parameters_summary(Vectorization::Params::Fitting), "curves:Silhouette; groups:1; paths:1; nodes:" + std::to_string(v.get_info(CurvesSelection::Silhouette).nodes)};
    EXPECT_EQ(metadata.lines, expected);
    EXPECT_EQ(metadata.lines[3].rfind("l_ratio:", 0), 0u);

    SaveSVG::FileSettings settings;
    settings.enable_extra_svg_metadata = true;
    const std::string svg = SaveSVG::to_svg_string(in, settings, *v.cubic_bezier_paths(CurvesSelection::All), &metadata);
    EXPECT_NE(svg.find("name: box.png; format:PNG; size:30x20"), std::string::npos) << svg;
    // Origin (2,3) at scale 0.5 gives -(2 + 0.5) x 0.5 = -1.25 and -(3 + 0.5) x 0.5 = -1.75. The
    // 30 by 20 size halves to 15 by 10.
    EXPECT_NE(svg.find("viewBox=\"-1.25 -1.75 15 10\""), std::string::npos) << svg;
}

}  // namespace
