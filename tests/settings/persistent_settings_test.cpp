// The settings file: clamps and rules of every value read, and the file written at shutdown.

#include "settings/ini_file.h"
#include "identity/identity.h"
#include "settings/persistent_settings.h"
#include "tests/support/log_recorder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

namespace Severity = stdutils::io::Severity;
using namespace std::string_literals;
using Color = PersistentSettings::Color;

// Builds the float colour that an integer channel triple from the file turns into, dividing each
// channel by 255 with alpha 1, so expectations can be written in the file's own 0–255 terms;
// rgb(255, 255, 255) gives all ones.
Color rgb(int r, int g, int b) { return {r / 255.f, g / 255.f, b / 255.f, 1.f}; }

// Reads the whole file as written by streaming its buffer into a string; the tests search this
// text for exact key lines and section headers.
std::string read_all(const fs::path& p)
{
    std::ifstream in(p);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Gives each test its own empty folder for the settings file and a recorder that collects every
// log line the code under test sends through log.fn.
class SettingsFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id and the test's name make the folder unique, so tests run in parallel or
        // by several processes never share a file; remove_all first clears whatever an aborted
        // earlier run left behind.
        folder = fs::temp_directory_path()
                 / ("pelmora_settings_test_" + std::to_string(::getpid()) + "_"
                    + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Writes text as the settings file in the test's folder, then parses it the way startup does,
    // with every warning going to log.
    ini::IniFile::Settings parse(const std::string& text)
    {
        const ini::IniFile file(folder);
        // The temporary stream is destroyed, and so flushed and closed, at the end of this
        // statement, so the text is on disk before the parse below opens the same path.
        std::ofstream(file.path()) << text;
        return file.parse_file_and_split_sections(log.fn);
    }

    fs::path folder;
    test::LogRecorder log;
};

}  // namespace

TEST_F(SettingsFile, ValuesAreClampedAndFollowTheirRules)
{
    // Each case pairs the body of a [settings] section with a lambda that checks only the fields
    // its text touches.
    struct Case
    {
        const char* text;  // the "settings" section
        std::function<void(const PersistentSettings&)> check;
    };
    const Case cases[] = {
        {"", [](const PersistentSettings& p) {
             // An empty section leaves every value at its default, and an optional read-only value
             // stays unset rather than getting a number.
             EXPECT_EQ(p.viewport_background_color, persistent_settings::default_main_background_color);
             EXPECT_EQ(p.initial_segmentation_color, rgb(0, 0, 0));
             EXPECT_EQ(p.transparent_image_background, rgb(255, 255, 255));
             EXPECT_EQ(p.vectorization_path_style, 2);
             EXPECT_EQ(p.ui_extra_scaling, 1.f);
             EXPECT_TRUE(p.check_for_updates_at_startup);
             EXPECT_EQ(p.read_only.force_upscale_image_size_threshold, 1024);
             EXPECT_FALSE(p.read_only.background_asset_scale.has_value());
         }},
        {"checkerboard_theme=7\nvectorization_path_style=-3\n", [](const PersistentSettings& p) {
             // Integers are clamped, not rejected: checkerboard_theme 7 becomes its maximum 1 and
             // path style -3 its minimum 0; the next case checks the other ends, -2 giving 0 and 9
             // giving 2.
             EXPECT_EQ(p.checkerboard_theme, 1);
             EXPECT_EQ(p.vectorization_path_style, 0);
         }},
        {"checkerboard_theme=-2\nvectorization_path_style=9\n", [](const PersistentSettings& p) {
             EXPECT_EQ(p.checkerboard_theme, 0);
             EXPECT_EQ(p.vectorization_path_style, 2);
         }},
        {"vectorization_stroke_width_px=0.001\ncontrol_points_size=50\nresolution_bar_thickness=nan\n",
         [](const PersistentSettings& p) {
             // Floats clamp the same way: 0.001 rises to the minimum 0.01 and 50 falls to the
             // maximum 20.
             EXPECT_FLOAT_EQ(p.vectorization_stroke_width_px, 0.01f);
             EXPECT_FLOAT_EQ(p.control_points_size, 20.f);
             EXPECT_FLOAT_EQ(p.resolution_bar_thickness, 1.5f);  // not a number: the default
         }},
        {"viewport_background_color_r=10\nviewport_background_color_g=20\n", [](const PersistentSettings& p) {
             // The viewport colour changes only when all three channels are given, so with r and g
             // alone the whole default is kept; with all three, as in the next case, each channel
             // is clamped to 0–255 on its own, so 300 gives 255 and -4 gives 0.
             EXPECT_EQ(p.viewport_background_color, persistent_settings::default_main_background_color);
         }},
        {"viewport_background_color_r=10\nviewport_background_color_g=300\nviewport_background_color_b=-4\n",
         [](const PersistentSettings& p) { EXPECT_EQ(p.viewport_background_color, rgb(10, 255, 0)); }},
        {"initial_segmentation_color_g=200\ntransparent_image_background_r=7\ntransparent_image_background_b=x\n",
         [](const PersistentSettings& p) {
             // These two colours are read channel by channel over their defaults, black and white:
             // g=200 alone gives (0, 200, 0), and b=x, which cannot be read, leaves blue at 255
             // while r=7 still applies.
             EXPECT_EQ(p.initial_segmentation_color, rgb(0, 200, 0));
             EXPECT_EQ(p.transparent_image_background, rgb(7, 255, 255));
         }},
        {"preview_render_corner=0\nresolution_bar_corner=0\nextra_info_overlay_corner=2\nprogress_bar_corner=3\n",
         [](const PersistentSettings& p) {
             // The four corners must be distinct. Here resolution_bar_corner repeats 0, and the
             // whole set comes out as 0, 1, 3 and 2, so even extra_info_overlay_corner and
             // progress_bar_corner, which asked for the free corners 2 and 3, do not keep them.
             EXPECT_EQ(p.read_only.preview_render_corner, 0);
             EXPECT_EQ(p.read_only.resolution_bar_corner, 1);
             EXPECT_EQ(p.read_only.extra_info_overlay_corner, 3);
             EXPECT_EQ(p.read_only.progress_bar_corner, 2);
         }},
        {"preview_render_corner=3\nresolution_bar_corner=2\nextra_info_overlay_corner=1\nprogress_bar_corner=0\n",
         [](const PersistentSettings& p) {
             // A permutation with no repeated corner is kept exactly as written.
             EXPECT_EQ(p.read_only.preview_render_corner, 3);
             EXPECT_EQ(p.read_only.progress_bar_corner, 0);
         }},
        {"ui_extra_scaling=2.5\nui_size_hint=2\n", [](const PersistentSettings& p) {
             // A readable ui_extra_scaling wins over ui_size_hint, which is then reset to 0.
             EXPECT_FLOAT_EQ(p.ui_extra_scaling, 2.5f);
             EXPECT_EQ(p.ui_size_hint, 0);
         }},
        {"ui_extra_scaling=50\n", [](const PersistentSettings& p) { EXPECT_FLOAT_EQ(p.ui_extra_scaling, 10.f); }},
        {"ui_size_hint=2\n", [](const PersistentSettings& p) {
             // Without a readable scaling the level decides it: level 1 gives 1.2 and level 2
             // gives 1.44, that is 1.2 times 1.2; a scaling of 50 is clamped to 10, as the case
             // above shows.
             EXPECT_FLOAT_EQ(p.ui_extra_scaling, 1.44f);
             EXPECT_EQ(p.ui_size_hint, 2);
         }},
        {"ui_size_hint=1\nui_extra_scaling=big\n", [](const PersistentSettings& p) {
             EXPECT_FLOAT_EQ(p.ui_extra_scaling, 1.2f);  // not a Double: the level decides
         }},
        {"svg_file_indentation=-1\nsvg_file_fp_fixed_precision=5\nforce_upscale_image_size_threshold=99999\n"
         "initial_preview_window_width_ratio=0.9\n",
         [](const PersistentSettings& p) {
             // Read-only values are clamped like the editable ones: -1 rises to 0, while 5, 99999
             // and 0.9 fall to the maxima 2, 8192 and 0.5.
             EXPECT_EQ(p.svg_file_indentation, 0);
             EXPECT_EQ(p.svg_file_fp_fixed_precision, 2);
             EXPECT_EQ(p.read_only.force_upscale_image_size_threshold, 8192);
             EXPECT_FLOAT_EQ(p.read_only.initial_preview_window_width_ratio, 0.5f);
         }},
        {"check_for_updates_at_startup=yes\nshow_view_info=False\nenable_trace_log=1\n",
         [](const PersistentSettings& p) {
             // The Bool reader accepts False with a capital letter and 1, but not yes.
             EXPECT_TRUE(p.check_for_updates_at_startup);  // not a Bool: default kept
             EXPECT_FALSE(p.show_view_info);
             EXPECT_TRUE(p.read_only.enable_trace_log);
         }},
        {"background_asset_scale=2\nbackground_asset_translate_x=abc\n", [](const PersistentSettings& p) {
             // An optional read-only value is set only when it parses, as a Double here; abc
             // leaves it empty rather than at some number.
             EXPECT_EQ(p.read_only.background_asset_scale, 2.0);
             EXPECT_FALSE(p.read_only.background_asset_translate_x.has_value());
         }},
    };
    for (const Case& c : cases)
    {
        // The section text is printed with any failing expectation, naming the case that failed.
        SCOPED_TRACE(c.text);
        // Each body is put under a [settings] header, the section that from_ini_section reads.
        const auto sections = parse(std::string("[settings]\n") + c.text);
        c.check(PersistentSettings::from_ini_section(sections.settings));
    }
}

TEST_F(SettingsFile, WindowPropertiesAreClamped)
{
    struct Case
    {
        const char* text;
        int width, height;
        bool maximized;
        int msaa;
    };
    // Defaults are 1280 by 720, maximized, 4 samples. Sections may come in any order. 4294967306
    // is 2^32 + 10; since it clamps to 65535 rather than wrapping to 10, the value is read as a
    // 64-bit integer before clamping. Samples clamp to 0–16, and maybe keeps the default true.
    const Case cases[] = {
        {"", 1280, 720, true, 4},
        {"[gui]\nwindow_width=5\nwindow_height=100000\nwindow_maximized=false\n", 10, 65535, false, 4},
        {"[gui]\nwindow_width=4294967306\n[rendering]\nmsaa_samples=32\n", 65535, 720, true, 16},
        {"[rendering]\nmsaa_samples=-1\n[gui]\nwindow_maximized=maybe\n", 1280, 720, true, 0},
    };
    for (const Case& c : cases)
    {
        const auto p = ini::window_properties_from_ini_file_settings(parse(c.text));
        EXPECT_EQ(p.width, c.width) << c.text;
        EXPECT_EQ(p.height, c.height) << c.text;
        EXPECT_EQ(p.maximized, c.maximized) << c.text;
        EXPECT_EQ(p.msaa_samples, c.msaa) << c.text;
    }
    // Without a [net] hostname the host given by project::get_remote_host() is used.
    EXPECT_EQ(ini::get_http_hostname(parse("")), project::get_remote_host());
    EXPECT_EQ(ini::get_http_hostname(parse("[net]\nhostname=updates.example\n")), "updates.example");
}

TEST_F(SettingsFile, MissingFileGivesDefaultsAndAFreshSaveHasGuiAndSettingsOnly)
{
    const ini::IniFile file(folder);
    EXPECT_EQ(file.path(), folder / "quillery.ini");
    // With no file on disk, parsing gives empty sections and logs nothing at all, not even a
    // warning.
    auto sections = file.parse_file_and_split_sections(log.fn);
    EXPECT_TRUE(log.snapshot().empty());
    // This is the shutdown order: window values into [gui], settings into [settings], and
    // rendering values only into a section that already exists, of which there is none here.
    main_window::Properties properties = ini::window_properties_from_ini_file_settings(sections);
    properties.width = 800;
    ini::set_mutable_window_properties_in_gui_section(properties, sections.gui);
    PersistentSettings{}.update_ini_section(sections.settings);
    ini::update_mutable_rendering_properties_if_present(properties, sections.rendering);
    // The last argument is the header comment; the first save logs a Create line, the second an
    // Overwrite line.
    ASSERT_TRUE(file.save_ini_settings(sections, log.fn, "Pelmora"));
    EXPECT_EQ(log.count(Severity::INFO, "Create INI file: \"" + file.path().string() + "\""), 1u);

    const std::string text = read_all(file.path());
    // rfind from position 0 can only match at 0, so this checks that the file starts with exactly
    // this text: header, blank line, [gui] with its three keys, blank line, then [settings] in a
    // fixed key order.
    EXPECT_EQ(text.rfind("# Pelmora\n\n[gui]\nwindow_width=800\nwindow_height=720\nwindow_maximized=true\n\n[settings]\n"
                         "initial_use_checkerboard_background=false\ncheckerboard_theme=0\n"
                         "viewport_background_color_r=87\n",
                         0),
              0u)
        << text;
    // A section the old file lacked is not created by the save.
    EXPECT_EQ(text.find("[rendering]"), std::string::npos);
    EXPECT_EQ(text.find("[net]"), std::string::npos);
    // Floats are written with six decimals.
    EXPECT_NE(text.find("vectorization_stroke_width_px=1.000000\n"), std::string::npos);

    ASSERT_TRUE(file.save_ini_settings(sections, log.fn, "Pelmora"));
    EXPECT_EQ(log.count(Severity::INFO, "Overwrite INI file: "), 1u);
}

TEST_F(SettingsFile, RewriteKeepsReadOnlyAndUnknownKeysDropsObsoleteOnesAndReadsBack)
{
    // A file as left by an earlier run: a read-only key, an unknown key, two obsolete keys, and
    // the library's block after its own header comment.
    const std::string text =
        "# Pelmora\n\n[gui]\nwindow_width=900\n\n[rendering]\nmsaa_samples=2\n\n[settings]\n"
        "force_upscale_image_size_threshold=300\nmy_own_key=hello\nsvg_file_fp_precision=3\n"
        "vectorization_info_corner=1\ncontrol_points_size=7.5\n"
        "\n# Dear ImGui\n\n[Window][Debug##Default]\nPos=60,60\nSize=400,400\nCollapsed=0\n\n";
    const ini::IniFile file(folder);
    // Parsing ends the program's sections at the library's header comment, so the library's lines
    // give no warnings.
    auto sections = parse(text);
    PersistentSettings p = PersistentSettings::from_ini_section(sections.settings);
    EXPECT_EQ(p.read_only.force_upscale_image_size_threshold, 300);
    EXPECT_FLOAT_EQ(p.control_points_size, 7.5f);
    EXPECT_EQ(log.count(Severity::WARN, ""), 0u) << "the library's block reads without warnings";

    p.initial_segmentation_color = rgb(12, 34, 56);
    p.checkerboard_theme = 1;
    main_window::Properties properties = ini::window_properties_from_ini_file_settings(sections);
    // Changing msaa_samples shows that the [rendering] line is rewritten, because the file had
    // that section.
    properties.msaa_samples = 8;
    ini::set_mutable_window_properties_in_gui_section(properties, sections.gui);
    // update_ini_section writes the edited values into the section parsed from the file, so its
    // kept and unknown lines remain around them.
    p.update_ini_section(sections.settings);
    ini::update_mutable_rendering_properties_if_present(properties, sections.rendering);
    ASSERT_TRUE(file.save_ini_settings(sections, log.fn, "Pelmora"));

    const std::string written = read_all(file.path());
    // Lines the program does not edit keep their order once the obsolete lines between them are
    // dropped, so these three become adjacent.
    EXPECT_NE(written.find("force_upscale_image_size_threshold=300\nmy_own_key=hello\ncontrol_points_size="),
              std::string::npos)
        << written;
    EXPECT_EQ(written.find("svg_file_fp_precision"), std::string::npos);
    EXPECT_EQ(written.find("vectorization_info_corner"), std::string::npos);
    EXPECT_NE(written.find("[rendering]\nmsaa_samples=8\n"), std::string::npos);
    EXPECT_EQ(written.find("Dear ImGui"), std::string::npos) << "the library appends its own block";

    // Reading the written file back gives both the edited values and the kept ones.
    const PersistentSettings back = PersistentSettings::from_ini_section(file.parse_file_and_split_sections(log.fn).settings);
    EXPECT_EQ(back.initial_segmentation_color, rgb(12, 34, 56));
    EXPECT_EQ(back.checkerboard_theme, 1);
    EXPECT_FLOAT_EQ(back.control_points_size, 7.5f);
    EXPECT_EQ(back.read_only.force_upscale_image_size_threshold, 300);

    // msaa_samples is written only where the file had it.
    ini::Section rendering;
    ini::update_mutable_rendering_properties_if_present(properties, rendering);
    EXPECT_TRUE(rendering.settings.empty());
}

// A damaged file (a user's typo, a sync tool's leftovers, bytes that are not text) never stops
// the start: every value that cannot be read keeps its default, and the log names it.
TEST_F(SettingsFile, UnreadableValuesKeepTheirDefaultsAndTheLogNamesThem)
{
    // The s suffix keeps the NUL bytes, which would otherwise end the literal early; the text
    // mixes unreadable values, a line with no equals sign and a header of raw bytes.
    const std::string text = "[gui]\nwindow_width=wide\nwindow_maximized=yes\n"
                             "[rendering]\nmsaa_samples=\x01\xff\n"
                             "[settings]\nenable_trace_log=on\nui_extra_scaling=inf\n"
                             "control_points_size=nan\ncheckerboard_theme=dark\nshow_view_info=false\n"
                             "\0\0\x7f garbage without an equals sign\n[\xc3\xa9t\xc3\xa9]\nx=1\n"s;
    auto sections = parse(text);
    // Each unreadable value gives one warning naming section, key, value and the type expected;
    // inf and nan are refused as Doubles.
    const std::vector<std::string> named = {
        "Settings file: [gui] window_width=\"wide\" cannot be read as Int64; the default is used",
        "Settings file: [gui] window_maximized=\"yes\" cannot be read as Bool; the default is used",
        "Settings file: [rendering] msaa_samples=\"\x01\xff\" cannot be read as Int64; the default is used",
        "Settings file: [settings] enable_trace_log=\"on\" cannot be read as Bool; the default is used",
        "Settings file: [settings] ui_extra_scaling=\"inf\" cannot be read as Double; the default is used",
        "Settings file: [settings] control_points_size=\"nan\" cannot be read as Double; the default is used",
        "Settings file: [settings] checkerboard_theme=\"dark\" cannot be read as Int64; the default is used",
    };
    // These warnings come from the parse at the top: they are checked before any value is turned
    // into a property.
    for (const std::string& line : named) { EXPECT_TRUE(log.has(Severity::WARN, line)) << line << log.dump(); }
    // A count equal to the list shows that the garbage line and the odd header give no Settings
    // file warning of their own.
    EXPECT_EQ(log.count(Severity::WARN, "Settings file: "), named.size()) << log.dump();
    EXPECT_EQ(log.count(Severity::EXCPT, ""), 0u) << log.dump();

    // Unreadable window values fall back to 1280, maximized and 4 samples.
    const main_window::Properties window = ini::window_properties_from_ini_file_settings(sections);
    EXPECT_EQ(window.width, 1280);
    EXPECT_TRUE(window.maximized);
    EXPECT_EQ(window.msaa_samples, 4);
    PersistentSettings p = PersistentSettings::from_ini_section(sections.settings);
    // Each unreadable setting keeps its default, false, 1, 4 and 0, while show_view_info on the
    // next line is still read.
    EXPECT_FALSE(p.read_only.enable_trace_log);
    EXPECT_FLOAT_EQ(p.ui_extra_scaling, 1.f);
    EXPECT_FLOAT_EQ(p.control_points_size, 4.f);
    EXPECT_EQ(p.checkerboard_theme, 0);
    EXPECT_FALSE(p.show_view_info) << "the readable values around them are read";

    // The rewrite keeps a read-only value as the user wrote it, so that it can be corrected.
    p.update_ini_section(sections.settings);
    ASSERT_TRUE(ini::IniFile(folder).save_ini_settings(sections, log.fn, "Pelmora"));
    EXPECT_NE(read_all(ini::IniFile(folder).path()).find("\nenable_trace_log=on\n"), std::string::npos);
}

// Only the library's window entries reach it: a table entry with a negative or huge column count
// crashes Dear ImGui 1.86 (a wrong allocation size), and nothing of the program's own sections
// is the library's business.
TEST(DearImGuiEntries, OnlyWindowEntriesReachTheLibrary)
{
    // Each case holds the file text, the window entries expected back, and the exact warnings.
    struct Case
    {
        std::string text;
        std::string kept;
        std::vector<std::string> warnings;
    };
    std::vector<Case> cases = {
        {"# Pelmora\n[gui]\nwindow_width=800\n\n# Dear ImGui\n\n[Window][Debug##Default]\nPos=60,60\nSize=400,400\n"
         "Collapsed=0\n\n[Window][Save SVG]\nPos=1,2\n",
         "[Window][Debug##Default]\nPos=60,60\nSize=400,400\nCollapsed=0\n[Window][Save SVG]\nPos=1,2\n",
         {}},
        {"[Window][a]\nPos=1,1\n[Table][0x12345678,-5]\nColumn 0 Width=10\n[Window][b]\nSize=9,9\n",
         "[Window][a]\nPos=1,1\n[Window][b]\nSize=9,9\n",
         {"Settings file: line 3: the user interface's entry [Table][0x12345678,-5] is not read (only window entries "
          "are)"}},
        // The library also ends lines at carriage returns: a table hidden behind one is found.
        {"[gui]\r[Table][0x1,2000000000]\r\nColumn 0\r\n[Window][c]\r\nPos=3,3\r\n",
         "[Window][c]\nPos=3,3\n",
         {"Settings file: line 1: the user interface's entry [Table][0x1,2000000000] is not read (only window entries "
          "are)"}},
        // Our own sections end a window entry; a window name may hold brackets.
        {"[Window][x][Table][y]\nPos=5,5\n[settings]\nPos=6,6\n[Docking][Data]\n", "[Window][x][Table][y]\nPos=5,5\n",
         {"Settings file: line 5: the user interface's entry [Docking][Data] is not read (only window entries are)"}},
        {"", "", {}},
        // The library would read this as window "a"; a header it reads differently is left out.
        {"[Window]\0[a]\nPos=1\0\n"s, "",
         {"Settings file: line 1: the user interface's entry [Window]\0[a] is not read (only window entries are)"s}},
    };
    // The first max_dear_imgui_windows window entries, and one warning for the others.
    std::string many, first;
    // One entry per window, three more than the limit; the expected warning names 256 as the limit
    // and counts all three extra windows in one line.
    for (std::size_t i = 0; i < ini::max_dear_imgui_windows + 3; ++i)
    {
        const std::string entry = "[Window][w" + std::to_string(i) + "]\nPos=1,1\n";
        many += entry;
        if (i < ini::max_dear_imgui_windows) { first += entry; }
    }
    cases.push_back({many, first, {"Settings file: 3 window entries of the user interface are not read (the first 256 are)"}});
    for (const Case& c : cases)
    {
        test::LogRecorder rec;
        // Each case gets a fresh recorder, so no warning carries over from the case before.
        EXPECT_EQ(ini::dear_imgui_window_entries(c.text, rec.fn), c.kept) << c.text;
        // The count covers every recorded line, not only warnings, so nothing else may be logged.
        EXPECT_EQ(rec.lines.size(), c.warnings.size()) << c.text << rec.dump();
        for (const std::string& w : c.warnings) { EXPECT_TRUE(rec.has(Severity::WARN, w)) << w << rec.dump(); }
    }
}

TEST(PersistentSettings, FactoryResetKeepsTheReadOnlyGroupAndLimitsMatchTheDefaults)
{
    // Editable and read-only values are moved away from their defaults before the reset.
    PersistentSettings p;
    p.vectorization_stroke_width_px = 9.f;
    p.ui_size_hint = 2;
    p.ui_extra_scaling = 1.44f;
    p.check_for_updates_at_startup = false;
    p.read_only.enable_trace_log = true;
    p.read_only.background_asset_scale = 3.0;
    // factory_reset restores every editable value set above, both parts of the interface scale
    // included, but leaves the read_only group as it was.
    p.factory_reset();
    EXPECT_FLOAT_EQ(p.vectorization_stroke_width_px, 1.f);
    EXPECT_EQ(p.ui_size_hint, 0);
    EXPECT_FLOAT_EQ(p.ui_extra_scaling, 1.f);
    EXPECT_TRUE(p.check_for_updates_at_startup);
    EXPECT_TRUE(p.read_only.enable_trace_log);
    EXPECT_EQ(p.read_only.background_asset_scale, 3.0);

    // Each limit's def must equal the value a default-constructed PersistentSettings holds, and
    // the bounds match the clamps read from the file above, 0.01 and 20.
    const auto& l = PersistentSettings::limits();
    const PersistentSettings d;
    EXPECT_EQ(l.checkerboard_theme.def, d.checkerboard_theme);
    EXPECT_EQ(l.vectorization_path_style.def, d.vectorization_path_style);
    EXPECT_EQ(l.vectorization_stroke_width_px.def, d.vectorization_stroke_width_px);
    EXPECT_EQ(l.control_points_size.def, d.control_points_size);
    EXPECT_EQ(l.resolution_bar_thickness.def, d.resolution_bar_thickness);
    EXPECT_EQ(l.vectorization_stroke_width_px.min, 0.01f);
    EXPECT_EQ(l.control_points_size.max, 20.f);
}
