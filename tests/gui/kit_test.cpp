// The GUI kit's logic on a Dear ImGui context without a window or back ends.

#include "gui/cursors.h"
#include "gui/fonts.h"
#include "gui/glfw_window_context.h"
#include "gui/image_atlas.h"
#include "gui/key_shortcut.h"
#include "gui/style.h"
#include "gui/url_opener.h"
#include "gui/widgets.h"
#include "tests/support/gui/headless_imgui.h"
#include "tests/support/log_recorder.h"

#include <gtest/gtest.h>
#include <imgui.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

namespace Severity = stdutils::io::Severity;

/// A library context with the built-in font, drawing into nothing.
class ImGuiKit : public test::HeadlessImGui
{
protected:
    void TearDown() override
    {
        // The base teardown runs first, and only then are the font managers kept in fonts
        // released.
        HeadlessImGui::TearDown();
        fonts.clear();
    }

    /// One frame of `dt` seconds with `body` inside a window.
    static void frame(const std::function<void()>& body, float dt = 1.f / 60.f)
    {
        // Every frame puts the window at (10, 10) with size 400 x 500 on an 800 x 600 display, so
        // widget positions repeat from frame to frame.
        HeadlessImGui::frame(
            ImVec2(800.f, 600.f),
            [&] {
                ImGui::SetNextWindowPos(ImVec2(10.f, 10.f));
                ImGui::SetNextWindowSize(ImVec2(400.f, 500.f));
                ImGui::Begin("test");
                body();
                ImGui::End();
            },
            dt);
    }

    // Keeps font managers a test creates alive across its frames until TearDown.
    std::vector<std::unique_ptr<gui::FontManager>> fonts;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Shortcuts
// ---------------------------------------------------------------------------------------------

TEST_F(ImGuiKit, ChordsNeedExactModifiersPlainKeysNoCtrl)
{
    using gui::ctrl_chord;
    using gui::plain_key;
    struct Case
    {
        // Fields: a label, the chord under test, the key held, whether Ctrl and Shift are held,
        // and whether the chord should report a press.
        const char* name;
        gui::KeyChord chord;
        int key;
        bool ctrl;
        bool shift;
        bool pressed;
    };
    // Ctrl chords need Ctrl and refuse Shift; plain keys refuse Ctrl but accept Shift, as flip
    // Shift+F shows.
    const Case cases[] = {
        {"open Ctrl+O", ctrl_chord(GLFW_KEY_O), GLFW_KEY_O, true, false, true},
        {"open O", ctrl_chord(GLFW_KEY_O), GLFW_KEY_O, false, false, false},
        {"open Ctrl+Shift+O", ctrl_chord(GLFW_KEY_O), GLFW_KEY_O, true, true, false},
        {"open Ctrl+S", ctrl_chord(GLFW_KEY_O), GLFW_KEY_S, true, false, false},
        {"save Ctrl+S", ctrl_chord(GLFW_KEY_S), GLFW_KEY_S, true, false, true},
        {"export Ctrl+E", ctrl_chord(GLFW_KEY_E), GLFW_KEY_E, true, false, true},
        {"quit Ctrl+Q", ctrl_chord(GLFW_KEY_Q), GLFW_KEY_Q, true, false, true},
        {"quit Q", ctrl_chord(GLFW_KEY_Q), GLFW_KEY_Q, false, false, false},
        {"split S", plain_key(GLFW_KEY_S), GLFW_KEY_S, false, false, true},
        {"split Ctrl+S (a chord's key, not the plain key)", plain_key(GLFW_KEY_S), GLFW_KEY_S, true, false, false},
        {"flip Shift+F", plain_key(GLFW_KEY_F), GLFW_KEY_F, false, true, true},
        {"zoom in keypad +", plain_key(GLFW_KEY_KP_ADD), GLFW_KEY_KP_ADD, false, false, true},
        {"zoom in =", plain_key(GLFW_KEY_EQUAL), GLFW_KEY_EQUAL, false, false, true},
        {"zoom in = under Ctrl (the chord's business)", plain_key(GLFW_KEY_EQUAL), GLFW_KEY_EQUAL, true, false, false},
        {"zoom in Ctrl+=", ctrl_chord(GLFW_KEY_EQUAL), GLFW_KEY_EQUAL, true, false, true},
        {"zoom in Ctrl+= without Ctrl", ctrl_chord(GLFW_KEY_EQUAL), GLFW_KEY_EQUAL, false, false, false},
        {"zoom in Page Up", plain_key(GLFW_KEY_PAGE_UP), GLFW_KEY_PAGE_UP, false, false, true},
        {"zoom out keypad -", plain_key(GLFW_KEY_KP_SUBTRACT), GLFW_KEY_KP_SUBTRACT, false, false, true},
        {"zoom out -", plain_key(GLFW_KEY_MINUS), GLFW_KEY_MINUS, false, false, true},
        {"zoom out Ctrl+-", ctrl_chord(GLFW_KEY_MINUS), GLFW_KEY_MINUS, true, false, true},
        {"zoom out Page Down", plain_key(GLFW_KEY_PAGE_DOWN), GLFW_KEY_PAGE_DOWN, false, false, true},
        {"fit Ctrl+0", ctrl_chord(GLFW_KEY_0), GLFW_KEY_0, true, false, true},
        {"fit Ctrl+Shift+0", ctrl_chord(GLFW_KEY_0), GLFW_KEY_0, true, true, false},
        {"fit 0", plain_key(GLFW_KEY_0), GLFW_KEY_0, false, false, true},
    };
    for (const Case& c : cases)
    {
        // A frame with no key held comes first, so the next frame sees a fresh key-down rather
        // than a key held from the previous case.
        set_keys(-1, false, false);
        frame([] {});
        set_keys(c.key, c.ctrl, c.shift);
        bool pressed = false;
        // is_pressed is queried inside a frame, where the held keys of that frame are visible.
        frame([&] { pressed = gui::is_pressed(c.chord); });
        EXPECT_EQ(pressed, c.pressed) << c.name;
    }
}

TEST_F(ImGuiKit, HeldPlainKeysRepeatHeldChordsDoNot)
{
    // Releases all keys for one frame, holds key (with Ctrl if asked) for eight 0.1 s frames, and
    // counts the frames in which is_pressed is true.
    const auto count_presses = [&](const gui::KeyChord& chord, int key, bool ctrl) {
        set_keys(-1, false, false);
        frame([] {});
        set_keys(key, ctrl, false);
        int presses = 0;
        // 8 x 0.1 s = 0.8 s.
        for (int i = 0; i < 8; ++i)  // 0.8 s held: past the repeat delay
        {
            frame([&] { presses += gui::is_pressed(chord) ? 1 : 0; }, 0.1f);
        }
        return presses;
    };
    // Held plain keys fire on the first frame and then repeat, at least three times in all.
    EXPECT_GE(count_presses(gui::plain_key(GLFW_KEY_PAGE_UP), GLFW_KEY_PAGE_UP, false), 3);
    EXPECT_GE(count_presses(gui::plain_key(GLFW_KEY_F), GLFW_KEY_F, false), 3);
    // Under Ctrl a plain key never fires, not even once.
    EXPECT_EQ(count_presses(gui::plain_key(GLFW_KEY_F), GLFW_KEY_F, true), 0) << "not under Ctrl";
    // A held chord fires exactly once over the eight frames.
    EXPECT_EQ(count_presses(gui::ctrl_chord(GLFW_KEY_EQUAL), GLFW_KEY_EQUAL, true), 1);
    EXPECT_EQ(count_presses(gui::ctrl_chord(GLFW_KEY_S), GLFW_KEY_S, true), 1);
}

// ---------------------------------------------------------------------------------------------
// Fonts
// ---------------------------------------------------------------------------------------------

TEST(FontSteps, RoundedPowersClampedTo1To100)
{
    struct Case
    {
        float size;
        int step;
        float expected;
    };
    // size x 1.25^step, rounded and clamped to 1..100. For example 16 x 1.25 = 20; 16 x 1.5625 =
    // 25; 16 / 1.25 = 12.8 -> 13; 16 x 1.953125 = 31.25 -> 31; 13 x 1.25 = 16.25 -> 16. Step 30
    // clamps to 100 and step -20 clamps to 1.
    const Case cases[] = {{16.f, 0, 16.f}, {16.f, 1, 20.f},   {16.f, 2, 25.f},  {16.f, -1, 13.f}, {16.f, 3, 31.f},
                          {24.f, 1, 30.f}, {16.f, 30, 100.f}, {16.f, -20, 1.f}, {13.f, 1, 16.f}};
    for (const Case& c : cases) { EXPECT_EQ(gui::font_size_at_step(c.size, 1.25f, c.step), c.expected) << c.size << " step " << c.step; }
}

TEST_F(ImGuiKit, FontPushesBakedSizesAndBakesNewOnesBeforeTheNextFrame)
{
    test::LogRecorder log;
    // log.fn receives the manager's messages; a successful load logs exactly one TRACE line.
    fonts.push_back(std::make_unique<gui::FontManager>(fs::path(PELMORA_FONTS_DIR), "Lato-Semibold.ttf", 16.f, log.fn));
    gui::FontManager& lato = *fonts.back();
    ASSERT_TRUE(lato.successfully_loaded());
    EXPECT_EQ(log.count(Severity::TRACE, "Loaded font Lato-Semibold.ttf"), 1u);
    // After this call the default font size in a frame is 16.
    ASSERT_TRUE(lato.set_as_the_default_font());

    frame([&] {
        EXPECT_EQ(ImGui::GetFontSize(), 16.f);
        // Sizes for steps 1, 2 and -1 are ready in the first frame, so each push changes the size
        // at once.
        for (const auto& [step, size] : {std::pair{1, 20.f}, {2, 25.f}, {-1, 13.f}})
        {
            lato.push_font(step);
            EXPECT_EQ(ImGui::GetFontSize(), size) << step;
            lato.pop_font();
        }
        lato.pop_font();  // nothing pushed: nothing happens (the library would abort)
        EXPECT_EQ(lato.pushed_depth(), 0u);
        lato.push_font(3);  // 31: not baked yet, the nearest size stands in for this frame
        EXPECT_EQ(ImGui::GetFontSize(), 25.f);
        lato.pop_font();
    });
    frame([&] {
        // By the next frame size 31 is baked, and step 3 gives it.
        lato.push_font(3);
        EXPECT_EQ(ImGui::GetFontSize(), 31.f);
        // Each push increases pushed_depth; two pops bring the size back to the default 16.
        lato.push_font(30);
        EXPECT_EQ(lato.pushed_depth(), 2u);
        lato.pop_font();
        lato.pop_font();
        EXPECT_EQ(ImGui::GetFontSize(), 16.f);
    });

    // The density bakes every font larger from the next frame on.
    gui::set_font_density(2.f);
    // Density 2 turns the 16 px default into 32 px; setting density 1 again gives 16.
    frame([&] { EXPECT_EQ(ImGui::GetFontSize(), 32.f); });
    gui::set_font_density(1.f);
    frame([&] { EXPECT_EQ(ImGui::GetFontSize(), 16.f); });
}

TEST_F(ImGuiKit, FontProblemsAreLoggedAndLeaveTheBuiltInFont)
{
    // A folder named after the process id, created here and removed at the end of the test.
    const fs::path dir = fs::temp_directory_path() / ("pelmora_font_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // empty.ttf has zero bytes; garbage.ttf holds plain text.
    std::ofstream(dir / "empty.ttf").close();
    std::ofstream(dir / "garbage.ttf") << "this is not a font file, only some text";
    struct Case
    {
        fs::path folder;
        const char* file;
        std::string message;
    };
    // Each failure kind has its own WARN text: folder missing, file missing, empty file, and
    // content that does not parse as a font.
    const Case cases[] = {
        {dir / "missing", "Lato-Semibold.ttf", "Font directory \"" + (dir / "missing").string() + "\" not found"},
        {dir, "Nope.ttf", "Font file Nope.ttf not found"},
        {dir, "empty.ttf", "Failed loading font file empty.ttf"},
        {dir, "garbage.ttf", "Failed loading font from mem garbage.ttf"},
    };
    for (const Case& c : cases)
    {
        test::LogRecorder log;
        gui::FontManager font(c.folder, c.file, 16.f, log.fn);
        EXPECT_FALSE(font.successfully_loaded()) << c.file;
        EXPECT_FALSE(font.set_as_the_default_font()) << c.file;
        const auto entries = log.snapshot();
        // Each failure logs exactly one entry.
        ASSERT_EQ(entries.size(), 1u) << c.file;
        EXPECT_EQ(entries[0].code, Severity::WARN);
        EXPECT_EQ(entries[0].message, c.message);
        // After any failure the frame still uses the built-in 13 px font.
        frame([] { EXPECT_EQ(ImGui::GetFontSize(), 13.f); });  // the built-in font
    }
    fs::remove_all(dir);
}

// ---------------------------------------------------------------------------------------------
// Style
// ---------------------------------------------------------------------------------------------

TEST_F(ImGuiKit, StyleSetsOurColoursAndLeavesTheRestRed)
{
    // The cases show slots this style sets and slots it leaves at opaque red (255, 0, 0, 255).
    gui::imgui_set_style(false);
    const ImGuiStyle& style = ImGui::GetStyle();
    // Rounds each 0..1 channel to the nearest byte, so 0.5 becomes 128.
    const auto rgba8 = [](const ImVec4& c) {
        return std::array<int, 4>{int(c.x * 255.f + 0.5f), int(c.y * 255.f + 0.5f), int(c.z * 255.f + 0.5f), int(c.w * 255.f + 0.5f)};
    };
    struct Case
    {
        ImGuiCol slot;
        std::array<int, 4> rgba;
    };
    const Case cases[] = {
        {ImGuiCol_Text, {0, 0, 0, 255}},           {ImGuiCol_WindowBg, {240, 240, 243, 255}},     {ImGuiCol_TabActive, {66, 150, 250, 79}},
        {ImGuiCol_SliderGrab, {26, 26, 26, 255}},  {ImGuiCol_ButtonActive, {15, 135, 250, 255}},  {ImGuiCol_PlotLines, {255, 0, 0, 255}},
        {ImGuiCol_TabUnfocused, {255, 0, 0, 255}}, {ImGuiCol_ModalWindowDimBg, {255, 0, 0, 255}},
    };
    for (const Case& c : cases) { EXPECT_EQ(rgba8(style.Colors[c.slot]), c.rgba) << c.slot; }
    EXPECT_EQ(style.WindowRounding, 5.f);
    EXPECT_EQ(style.GrabMinSize, 14.f);
    EXPECT_EQ(style.WindowPadding.x, 8.f);

    // to_imgui_color converts the kit's colours; the check uses the same byte rounding.
    EXPECT_EQ(rgba8(ImGui::to_imgui_color(gui::style::get_default_main_background_color())), (std::array<int, 4>{87, 87, 90, 255}));
    // Theme 3's first checkerboard colour is grey 28; theme 0's third colour has red 0.1.
    const auto dark = gui::style::get_checkerboard_theme_colors(3);
    EXPECT_EQ(rgba8(ImGui::to_imgui_color(dark[0])), (std::array<int, 4>{28, 28, 28, 255}));
    EXPECT_FLOAT_EQ(gui::style::get_checkerboard_theme_colors(0)[2][0], 0.1f);
}

// ---------------------------------------------------------------------------------------------
// Cursors
// ---------------------------------------------------------------------------------------------

TEST(CustomCursors, SlotsAndTheirFallbacks)
{
    struct Case
    {
        // Fields: the cursor the library asks for (-1 for none), the slot stored by the program,
        // the slot expected to be requested, and the slot expected to be shown.
        int library_cursor;
        int stored;
        int requested;
        int shown;  // -1: hidden
    };
    // A library cursor of 0 or more is requested even when a slot is stored (1 with 13 stored
    // gives 1); with -1 the stored slot is requested. effective_slot shows 0, 1, 3, 4, 7, 12 and
    // 13 as they are, maps 2, 8, 9, 11 and 99 to 0, and -1 stays hidden.
    const Case cases[] = {
        {0, -1, 0, 0}, {1, 13, 1, 1}, {7, -1, 7, 7},   {3, -1, 3, 3}, {4, -1, 4, 4},   {-1, 13, 13, 13}, {-1, 12, 12, 12},
        {-1, 8, 8, 0}, {-1, 9, 9, 0}, {-1, 11, 11, 0}, {-1, 2, 2, 0}, {-1, 99, 99, 0}, {-1, -1, -1, -1},
    };
    for (const Case& c : cases)
    {
        const int requested = gui::CustomMouseCursorManager::requested_slot(c.library_cursor, c.stored);
        EXPECT_EQ(requested, c.requested) << c.library_cursor << "/" << c.stored;
        // A negative requested slot means the cursor is hidden, so effective_slot is not asked.
        const int shown = requested < 0 ? -1 : gui::CustomMouseCursorManager::effective_slot(requested);
        EXPECT_EQ(shown, c.shown) << c.library_cursor << "/" << c.stored;
    }
    // Every row of the eyedropper picture is 16 characters wide.
    for (const char* row : gui::CustomMouseCursorManager::eyedropper_rows()) { EXPECT_EQ(std::string(row).size(), 16u); }
}

// ---------------------------------------------------------------------------------------------
// Widgets
// ---------------------------------------------------------------------------------------------

TEST(MonochromePicker, BarMappingAndCopyTexts)
{
    // A bar 100 pixels tall from y = 50: its top row is white (1), its bottom row black (0).
    struct Case
    {
        float mouse_y;
        float value;
    };
    // The value is (149 - y) / 99 clamped to [0, 1]: y = 50 gives 1, y = 149 gives 0, and y = 99.5
    // gives 49.5 / 99 = 0.5.
    const Case cases[] = {{50.f, 1.f}, {149.f, 0.f}, {0.f, 1.f}, {400.f, 0.f}, {99.5f, 0.5f}};
    for (const Case& c : cases) { EXPECT_FLOAT_EQ(ImGui::monochrome::value_at(c.mouse_y, 50.f, 100.f), c.value); }

    // 0.5 x 255 = 127.5 rounds to 128, and values outside [0, 1] clamp to 0 or 255.
    EXPECT_EQ(ImGui::monochrome::to_byte(0.5f), 128);
    EXPECT_EQ(ImGui::monochrome::to_byte(-1.f), 0);
    EXPECT_EQ(ImGui::monochrome::to_byte(2.f), 255);
    // Float, byte and hex texts with alpha; 128 is hex 80.
    const auto texts = ImGui::monochrome::copy_texts(0.5f);
    EXPECT_EQ(texts[0], "(0.500f, 0.500f, 0.500f, 1.000f)");
    EXPECT_EQ(texts[1], "(128,128,128,255)");
    EXPECT_EQ(texts[2], "#808080FF");
}

TEST_F(ImGuiKit, MonochromePickerFollowsTheBarWhileHeld)
{
    float value = 0.5f;
    ImVec2 bar{};
    // The first frame lays the widget out; the second reads the cursor position just before the
    // widget, which is the bar's top-left corner.
    frame([&] { ImGui::MonochromeColorPicker("grey", value); });
    frame([&] {
        bar = ImGui::GetCursorScreenPos();
        ImGui::MonochromeColorPicker("grey", value);
    });
    // The press lands b / 2 to the right of the bar's left edge.
    const float b = 1.33f * ImGui::GetFrameHeight();
    ImGuiIO& io = ImGui::GetIO();
    // Press at the top of the bar, then drag to below its bottom.
    bool changed = false;
    io.MousePos = ImVec2(bar.x + 0.5f * b, bar.y);
    io.MouseDown[0] = true;
    // Pressing on the bar's top row gives 1.
    frame([&] { changed = ImGui::MonochromeColorPicker("grey", value); });
    EXPECT_TRUE(changed);
    EXPECT_FLOAT_EQ(value, 1.f);
    // While the button is held, a drag far below the bar still tracks and clamps to 0.
    io.MousePos = ImVec2(bar.x + 0.5f * b, bar.y + 5000.f);
    frame([&] { changed = ImGui::MonochromeColorPicker("grey", value); });
    EXPECT_TRUE(changed);
    EXPECT_FLOAT_EQ(value, 0.f);
    // An unchanged position returns false, because the value does not change.
    frame([&] { changed = ImGui::MonochromeColorPicker("grey", value); });
    EXPECT_FALSE(changed) << "held without moving: same value";
    // The button is released so the context is not left with it held.
    io.MouseDown[0] = false;
}

TEST(TextLink, TooltipReplacesTheFirstUrlPlaceholderOnly)
{
    // Only the first __URL__ is replaced, text without the placeholder is returned unchanged, and
    // a null template gives an empty string.
    EXPECT_EQ(ImGui::link_tooltip("Open __URL__ (__URL__)", "https://a.b/c"), "Open https://a.b/c (__URL__)");
    EXPECT_EQ(ImGui::link_tooltip("No placeholder", "https://a.b"), "No placeholder");
    EXPECT_EQ(ImGui::link_tooltip(nullptr, "https://a.b"), "");
}

TEST(UrlOpener, OnlyWebUrlsReachTheOpenerUntouched)
{
    std::vector<std::string> opened;
    // open_url fails while no opener is installed.
    EXPECT_FALSE(gui::open_url("https://example.org")) << "no opener installed";
    gui::set_url_opener([&](std::string_view url) {
        opened.emplace_back(url);
        return true;
    });
    struct Case
    {
        const char* url;
        bool opened;
    };
    // Only http and https, in any letter case and with text after the ://, reach the opener, and
    // the text arrives unchanged even with spaces and shell characters. Other schemes, a leading
    // space, option-like text and the empty string are refused before the opener is called.
    const Case cases[] = {
        {"https://example.org/a b?q=$(rm -rf ~);'x'&y=\"z\"", true},
        {"http://example.org", true},
        {"HTTPS://EXAMPLE.ORG/", true},
        {"https://", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org", false},
        {"--help", false},
        {" https://example.org", false},
        {"", false},
    };
    for (const Case& c : cases)
    {
        opened.clear();
        EXPECT_EQ(gui::open_url(c.url), c.opened) << c.url;
        if (c.opened)
        {
            ASSERT_EQ(opened.size(), 1u) << c.url;
            EXPECT_EQ(opened[0], c.url);
        }
        else { EXPECT_TRUE(opened.empty()) << c.url; }
    }
    // An empty opener uninstalls the test's callback, which refers to the local vector opened.
    gui::set_url_opener({});
}

TEST(WindowLayout, SizesFillTheRestOfTheWorkAreaLessTheMargin)
{
    const ImVec2 work(1000.f, 600.f);
    struct Case
    {
        ImGui::WindowLayout layout;
        float w, h;
    };
    // A positive size is reduced by the margin (300 - 4 = 296). Sizes of -1 and 0 fill the rest of
    // the work area (1000 - 604 - 4 = 392). A position past the work area still yields 1 x 1.
    const Case cases[] = {
        {{ImVec2(4, 4), ImVec2(300, 80), ImVec2(4, 4)}, 296.f, 76.f},
        {{ImVec2(604, 4), ImVec2(-1, 80), ImVec2(4, 4)}, 392.f, 76.f},
        {{ImVec2(0, 0), ImVec2(0, 0), ImVec2(0, 0)}, 1000.f, 600.f},
        {{ImVec2(2000, 900), ImVec2(-1, -1), ImVec2(4, 4)}, 1.f, 1.f},
    };
    for (const Case& c : cases)
    {
        const ImVec2 size = ImGui::window_layout_size(c.layout, work);
        EXPECT_EQ(size.x, c.w);
        EXPECT_EQ(size.y, c.h);
    }
}

// ---------------------------------------------------------------------------------------------
// Icon images
// ---------------------------------------------------------------------------------------------

TEST(IconImages, FortyFiveIconsAndTheSeparatorPackInto416By78)
{
    test::LogRecorder log;
    const auto images = gui::build_icon_images(log.fn);
    EXPECT_TRUE(log.snapshot().empty()) << "every embedded file decodes";
    // 46 images: 45 icons of 24 x 24 and, at index 41, a 7 x 24 separator.
    ASSERT_EQ(images.size(), 46u);
    for (std::size_t i = 0; i < images.size(); ++i)
    {
        if (i == 41) { continue; }  // the separator
        EXPECT_EQ(images[i].width(), 24u) << i;
        EXPECT_EQ(images[i].height(), 24u) << i;
    }
    // The layering icons differ where the lower square runs on under the upper one.
    const auto& stacked = images[static_cast<std::size_t>(gui::IconIndex::LayeringStacked)];
    const auto& cutout = images[static_cast<std::size_t>(gui::IconIndex::LayeringCutout)];
    // Pixel (8, 15) is opaque in the stacked icon and transparent in the cutout icon.
    EXPECT_EQ(stacked(8, 15).a, 255);
    EXPECT_EQ(cutout(8, 15).a, 0);
    EXPECT_EQ(images[41].width(), 7u);
    EXPECT_EQ(images[41].height(), 24u);
    // The separator: its line in column 3, rows 3..20, in the separator colour.
    EXPECT_EQ(images[41](3, 3), (bitmap::ColorPixel{172, 190, 210, 255}));
    EXPECT_EQ(images[41](3, 21).a, 0);
    EXPECT_EQ(images[41](2, 10).a, 0);
    // The square frame: opaque black from 4 to 19, 2 pixels thick.
    EXPECT_EQ(images[0](4, 4), (bitmap::ColorPixel{0, 0, 0, 255}));
    EXPECT_EQ(images[0](5, 12), (bitmap::ColorPixel{0, 0, 0, 255}));
    EXPECT_EQ(images[0](6, 12).a, 0);
    EXPECT_EQ(images[0](3, 3).a, 0);

    // The packed sheet is 416 x 78, and double_pixels doubles both sides to 832 x 156.
    const auto packed = gui::pack_icon_images(images);
    EXPECT_EQ(packed.image.width(), 416u);
    EXPECT_EQ(packed.image.height(), 78u);
    const auto doubled = gui::double_pixels(packed.image);
    EXPECT_EQ(doubled.width(), 832u);
    EXPECT_EQ(doubled.height(), 156u);
    const auto& c = packed.map.coordinates[static_cast<std::size_t>(gui::IconIndex::TrashCan)];
    // Each source pixel becomes a 2 x 2 block, so (2x + 1, 2y + 1) holds the pixel at (x, y).
    EXPECT_EQ(doubled(2 * c.x + 1, 2 * c.y + 1), packed.image(c.x, c.y));
    const auto coords = gui::build_imgui_image_atlas_internal(packed.map);
    // UV coordinates are pixel edges divided by the sheet size; icon 1's left edge at 27 px gives
    // 27 / 416 and its bottom at 25 px gives 25 / 78. Sizes stay in pixels (the separator is 7
    // wide).
    EXPECT_FLOAT_EQ(coords[1].uv0.x, 27.f / 416.f);
    EXPECT_FLOAT_EQ(coords[1].uv1.y, 25.f / 78.f);
    EXPECT_FLOAT_EQ(coords[41].size.x, 7.f);
}

TEST(IconImages, PressedVariantRings)
{
    // An icon with an opaque red pixel and a transparent one inside the rings.
    bitmap::Image<bitmap::ColorPixel> icon(24, 24, bitmap::ColorPixel{0, 0, 0, 0});
    icon(10, 10) = bitmap::ColorPixel{255, 0, 0, 255};
    icon(0, 0) = bitmap::ColorPixel{255, 255, 255, 255};
    icon(1, 5) = bitmap::ColorPixel{255, 255, 255, 255};
    const auto pressed = gui::make_pressed_variant(icon);
    const bitmap::ColorPixel border{50, 50, 50, 255};
    // The outer ring (row 0 and column 23) gets the border colour.
    for (std::uint32_t i = 0; i < 24; ++i)
    {
        EXPECT_EQ(pressed(i, 0), border);
        EXPECT_EQ(pressed(23, i), border);
    }
    // The inner ring (row 1 and columns 1 and 22) is transparent, even where the icon had a white
    // pixel.
    for (std::uint32_t i = 1; i < 23; ++i)
    {
        EXPECT_EQ(pressed(i, 1).a, 0);
        EXPECT_EQ(pressed(1, i).a, 0);
        EXPECT_EQ(pressed(22, i).a, 0);
    }
    EXPECT_EQ(pressed(10, 10), (bitmap::ColorPixel{255, 0, 0, 255}));  // opaque over anything
    // Transparent inside: the pressed toggle colour itself (66, 150, 250, 100).
    const auto p = pressed(2, 2);
    EXPECT_EQ(p.r, 66);
    EXPECT_EQ(p.g, 150);
    EXPECT_EQ(p.b, 250);
    // Alpha is allowed off by one for rounding.
    EXPECT_NEAR(p.a, 100, 1);
    // The opposite inner corner gets the same pixel.
    EXPECT_EQ(pressed(21, 21), p);
}

// Which OpenGL renderers rasterise on the processor (the window then gets no multisampling).
TEST(GuiKit, SoftwareRenderersAreToldFromGpus)
{
    struct Case
    {
        const char* renderer;
        bool software;
    };
    // Software renderers are recognised by name whatever the letter case, as the upper-case entry
    // shows. A GPU name whose details mention the same compiler toolkit, a virtualised renderer
    // and the empty string all count as hardware.
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Google SwiftShader", true},
        {"SWIFTSHADER Device (Subzero)", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
        {"virgl (Mesa Intel(R) UHD Graphics)", false},
        {"", false},
    };
    for (const Case& c : cases) { EXPECT_EQ(gui::is_software_renderer(c.renderer), c.software) << c.renderer; }
}
