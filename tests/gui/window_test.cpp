// The window, its OpenGL context and the Dear ImGui context, under a virtual X server. One window
// per process (a second window context stays empty), so the tests share it.

#include "gui/glfw_window_context.h"
#include "gui/image_atlas.h"
#include "gui/key_shortcut.h"
#include "gui/style.h"
#include "gui/ui_context.h"
#include "gui/widgets.h"
#include "tests/support/gui/ui_window.h"
#include "tests/support/log_recorder.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <imgui.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

namespace Severity = stdutils::io::Severity;

// The suite fixture. The window is opened once in SetUpTestSuite, so every test below shares it,
// and later tests see what earlier ones left behind: the main font registered, the style set and
// the UI scaling. Tests that change the scaling set it back to 1.
class GuiWindow : public test::UiWindow
{
protected:
    // Google Test calls this once, before the first test of the suite. There is no matching
    // teardown here.
    static void SetUpTestSuite()
    {
        Spec spec;
        spec.title = "Pelmora window test";  // no main font: the library's own and its style
        open_window(spec);
    }

    /// One frame with `body` and the real keys and pointer, drawn and presented (or left in the
    /// back buffer, to be read).
    static void frame(const std::function<void()>& body, bool present = true)
    {
        UiWindow::frame(nullptr, body);
        // With present false the frame stays in the back buffer, so read_back can copy it before a
        // later present swaps it away.
        if (present) { UiWindow::present(); }
    }
};

}  // namespace

TEST_F(GuiWindow, WindowContextAndBackEnds)
{
    EXPECT_NE(window->window(), nullptr);
    EXPECT_EQ(window->title(), "Pelmora window test");
    // Framebuffer name 0 is OpenGL's default framebuffer, so the UI draws straight into the window
    // and not into an offscreen target.
    EXPECT_EQ(back_framebuffer, 0u);
    // epoxy_gl_version reports major times ten plus minor, so 33 means a context of at least
    // OpenGL 3.3.
    EXPECT_GE(epoxy_gl_version(), 33);
    EXPECT_EQ(log->count(Severity::FATAL, ""), 0u);

    std::ostringstream info;
    imgui->backend_info(info);
    const std::string text = info.str();
    // rfind with start position 0 can only match at index 0, so this is a starts-with test. Only
    // "GLFW 3.3." is fixed, so any patch release passes.
    EXPECT_EQ(text.rfind("Dear ImGui 1.86 (Backend platform: imgui_impl_glfw, renderer: imgui_impl_opengl3)\nGLFW 3.3.", 0), 0u) << text;
    EXPECT_NE(text.find("\nOpenGL Version: "), std::string::npos) << text;
    EXPECT_NE(text.find("\nOpenGL Vendor: "), std::string::npos) << text;
    // Printed so the test output records which driver and versions the run used.
    std::cout << text;
}

// The virtual X server's OpenGL is Mesa's llvmpipe: the 4 samples asked for are dropped, and
// the log says so.
TEST_F(GuiWindow, SoftwareRendererWindowHasNoMultisampling)
{
    // glGetString returns unsigned bytes; the cast lets the name be passed as a C string and
    // streamed.
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    ASSERT_NE(renderer, nullptr);
    // The dropped samples are only expected from a software renderer, so on real hardware the test
    // skips and reports the renderer name.
    if (!gui::is_software_renderer(renderer)) { GTEST_SKIP() << "a GPU: " << renderer; }
    EXPECT_TRUE(window->software_renderer());
    EXPECT_EQ(window->msaa_samples(), 0);
    GLint samples = -1;
    // GL_SAMPLES is read from the current framebuffer; 0 means it is not multisampled.
    glGetIntegerv(GL_SAMPLES, &samples);
    EXPECT_EQ(samples, 0);
    EXPECT_EQ(log->count(Severity::INFO, "the window has no MSAA (asked for 4 samples)"), 1u);
}

TEST_F(GuiWindow, SecondWindowContextHasNoWindow)
{
    test::LogRecorder second_log;
    bool failed = false;
    // 7 is an arbitrary value, so that a failed creation can be shown to leave id untouched.
    unsigned id = 7;
    gui::GLFWOptions options;
    options.title = "second";
    // A second context is asked for while the suite's window is open, with its own log recorder to
    // catch any message.
    const gui::GLFWWindowContext second = gui::create_glfw_window_load_opengl(640, 480, options, failed, id, &second_log.fn);
    EXPECT_TRUE(failed);
    EXPECT_EQ(second.window(), nullptr);
    // The failed context keeps the default title and not the one in options.
    EXPECT_EQ(second.title(), "untitled");
    EXPECT_EQ(id, 7u);
    // The failure is reported only through the failed flag: nothing reaches the log callback.
    EXPECT_TRUE(second_log.snapshot().empty());
}

TEST_F(GuiWindow, DroppedFilesReachTheHandlerOnceWithTheFirstPath)
{
    std::vector<fs::path> received;
    window->set_dropped_file_callback([&](fs::path&& p) { received.push_back(std::move(p)); });
    // The callback GLFW calls on a drop: ours, as installed.
    const GLFWdropfun installed = glfwSetDropCallback(window->window(), nullptr);
    // glfwSetDropCallback returns the previous callback, so clearing it and setting it back reads
    // out the installed one and leaves it in place.
    glfwSetDropCallback(window->window(), installed);
    ASSERT_NE(installed, nullptr);
    const char* paths[] = {"/tmp/first image.png", "/tmp/second.png", "/tmp/third.png"};
    // Calling the callback directly stands for a drop of three files. Only the first path reaches
    // the handler, and it is passed as given, spaces included.
    installed(window->window(), 3, paths);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], fs::path("/tmp/first image.png"));
    // A drop with zero paths and a null array must not call the handler.
    installed(window->window(), 0, nullptr);
    EXPECT_EQ(received.size(), 1u);
    window->reset_dropped_file_callback();
    // After the reset no drop callback is left: clearing it again returns null as the previous
    // one.
    EXPECT_EQ(glfwSetDropCallback(window->window(), nullptr), nullptr);
}

TEST_F(GuiWindow, WheelStepsReachTheHandlerTimesTenAndTheBackEndUnscaled)
{
    std::vector<shapes::Vect2d<float>> received;
    window->set_scroll_event_callback([&](shapes::Vect2d<float> v) { received.push_back(v); });
    const GLFWscrollfun installed = glfwSetScrollCallback(window->window(), nullptr);
    glfwSetScrollCallback(window->window(), installed);
    ASSERT_NE(installed, nullptr);

    ImGuiIO& io = ImGui::GetIO();
    // Both wheel totals are zeroed so the back end's additions below can be compared exactly.
    io.MouseWheel = io.MouseWheelH = 0.f;
    installed(window->window(), 0.0, 1.0);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], (shapes::Vect2d<float>(0.f, 10.f)));
    // The back end gets the raw offset of 1, while the handler above received it times ten (0,
    // 10).
    EXPECT_EQ(io.MouseWheel, 1.f);
    EXPECT_EQ(io.MouseWheelH, 0.f);
    installed(window->window(), 1.0, 0.0);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1], (shapes::Vect2d<float>(10.f, 0.f)));
    EXPECT_EQ(io.MouseWheelH, 1.f);

    // Events of another window only go to the back end.
    installed(nullptr, 0.0, 2.0);
    EXPECT_EQ(received.size(), 2u);
    // The back end adds each offset to MouseWheel: 1 from the first event plus 2 from this one
    // makes 3. The handler is skipped because the window is not ours.
    EXPECT_EQ(io.MouseWheel, 3.f);

    window->reset_scroll_event_callback();
    // After the reset the handler gets nothing, but the back end still adds 1 (MouseWheel becomes
    // 4). The totals are zeroed so that later frames do not scroll.
    installed(window->window(), 0.0, 1.0);
    EXPECT_EQ(received.size(), 2u);
    io.MouseWheel = io.MouseWheelH = 0.f;
}

TEST_F(GuiWindow, ScalesOfAPlainDisplay)
{
    float fb_scale = 0.f;
    EXPECT_TRUE(window->get_framebuffer_scale(fb_scale)) << "an unset scale reports a change";
    EXPECT_EQ(fb_scale, 1.f);
    // A second call with the scale already current reports no change.
    EXPECT_FALSE(window->get_framebuffer_scale(fb_scale));
    float content_scale = 1.f;
    // On this display the content scale stays at 1 and no change is reported.
    EXPECT_FALSE(window->get_window_content_scale(content_scale));
    EXPECT_EQ(content_scale, 1.f);
}

TEST_F(GuiWindow, UiScalingScalesStyleAndFontsAndComesBackExactly)
{
    test::LogRecorder font_log;
    ASSERT_TRUE(imgui->register_main_font(fs::path(PELMORA_FONTS_DIR), "Lato-Semibold.ttf", 16.f, true, font_log.fn));
    gui::imgui_set_style(false);
    // A copy of the style at scale 1, compared byte for byte at the end.
    const ImGuiStyle unscaled = ImGui::GetStyle();

    float font_size = 0.f;
    imgui->set_ui_scaling(2.f);
    // Unscaled WindowPadding.x is 8 and FrameRounding is 4, so scale 2 gives 16 and 8.
    EXPECT_EQ(ImGui::GetStyle().WindowPadding.x, 16.f);
    EXPECT_EQ(ImGui::GetStyle().FrameRounding, 8.f);
    frame([&] { font_size = ImGui::GetFontSize(); });
    // The 16 px main font at scale 2 gives 32 px. The size is read inside a frame, where the
    // current font is set.
    EXPECT_EQ(font_size, 32.f);
    imgui->set_ui_scaling(3.f);  // from the unscaled copy, never compounded
    // 8 times 3 gives 24. Scaling the already doubled 16 would have given 48.
    EXPECT_EQ(ImGui::GetStyle().WindowPadding.x, 24.f);
    imgui->set_ui_scaling(1.f);
    frame([&] {
        font_size = ImGui::GetFontSize();
        imgui->push_font(2);
        // Font step 2 measures 25 px at scale 1.
        EXPECT_EQ(ImGui::GetFontSize(), 25.f);
        imgui->pop_font();
    });
    EXPECT_EQ(font_size, 16.f);
    const ImGuiStyle& restored = ImGui::GetStyle();
    // A bitwise compare of the whole struct, so a rounding difference in any field fails the test.
    EXPECT_EQ(std::memcmp(&restored, &unscaled, sizeof(ImGuiStyle)), 0) << "every size back exactly";
}

TEST_F(GuiWindow, ScreenshotOfOurFontsStyleAndWidgets)
{
    ASSERT_TRUE(imgui->register_main_font(fs::path(PELMORA_FONTS_DIR), "Lato-Semibold.ttf", 16.f, true, log->fn));
    gui::imgui_set_style(false);
    // Scale 1 keeps the windows' pixel positions as written, which the pixel checks below depend
    // on.
    imgui->set_ui_scaling(1.f);
    float grey = 0.35f, slider = 0.6f;
    int slider_int = 3;
    // Both windows get a fixed position and size each frame, so the sampled pixels fall at known
    // places.
    const auto demo = [&] {
        ImGui::SetNextWindowPos(ImVec2(40, 40));
        ImGui::SetNextWindowSize(ImVec2(520, 560));
        ImGui::Begin("Pelmora widgets");
        ImGui::TextUnformatted("Lato Semibold 16, our style");
        imgui->push_font(2);
        ImGui::TextUnformatted("Step 2: 25 pixels");
        imgui->pop_font();
        ImGui::HelpMarker("A help marker");
        ImGui::PureSliderFloat("Pure slider", &slider, 0.f, 1.f, 0.3f);
        ImGui::PureSliderInt("Pure int slider", &slider_int, 0, 10, 0.3f);
        ImGui::BiColorButton("##bicolor", ImVec4(1.f, 0.6f, 0.f, 1.f), ImVec4(0.1f, 0.2f, 0.8f, 1.f), ImVec2(48, 32), ImVec2(3, 3));
        ImGui::TextLinkOpenURL("A text link", "https://example.org", "Open __URL__", "Copy link");
        ImGui::Button("Button");
        ImGui::SameLine();
        // A static local, so the checkbox state lasts across frames and across repeated runs of
        // the lambda.
        static bool check = true;
        ImGui::Checkbox("Checkbox", &check);
        ImGui::BulletTextUnformatted("Bullet text");
        ImGui::TextUnformattedColored(ImGui::to_imgui_color(gui::style::get_warning_text_color()), "Warning text");
        ImGui::SetNextItemWidth(150.f);
        ImGui::MonochromeColorPicker("grey", grey);
        ImGui::End();
        ImGui::SetNextWindowPos(ImVec2(600, 40));
        ImGui::SetNextWindowSize(ImVec2(460, 220));
        ImGui::Begin("Icons and logo");
        gui::IconAtlas& icons = gui::get_icon_atlas(log->fn);
        for (unsigned i = 0; i < gui::icon_count; ++i)
        {
            // Every index not a multiple of 16 stays on the same line, so icons are laid out in
            // rows of 16.
            if (i % 16) { ImGui::SameLine(); }
            gui::imgui_transparent_icon(icons, static_cast<gui::IconIndex>(i), nullptr);
        }
        gui::show_app_logo(log->fn);
        ImGui::End();
    };
    // Empty frames, timed (the density rebuild happens in the first).
    frame([] {});
    using clock = std::chrono::steady_clock;
    constexpr int frames = 30;
    auto start = clock::now();
    for (int i = 0; i < frames; ++i)
    {
        frame([] {});
    }
    // glFinish waits until the GPU has finished, so the measured time includes rendering and not
    // just submission.
    glFinish();
    // Mean milliseconds per frame: total elapsed divided by the 30 frames.
    const double empty_ms = std::chrono::duration<double, std::milli>(clock::now() - start).count() / frames;
    start = clock::now();
    for (int i = 0; i < frames; ++i) { frame(demo); }
    glFinish();
    const double demo_ms = std::chrono::duration<double, std::milli>(clock::now() - start).count() / frames;
    std::cout << "Mean frame at 1920x1080 without vsync: empty UI " << empty_ms << " ms, widget window " << demo_ms << " ms\n";

    // Draw once more without presenting and read the back buffer.
    frame(demo, false);
    int w = 0, h = 0;
    // read_back fills w and h and returns 4 bytes per pixel, indexed with row 0 at the top, as the
    // offsets below use.
    const auto flipped = read_back(w, h);
    present();
    test::save_png(flipped, w, h, "gui_window_test_widgets.png");
    // The window background of our style at the window's inner left edge.
    const std::size_t i = (static_cast<std::size_t>(300) * w + 45) * 4;
    EXPECT_EQ(flipped[i + 0], 240);
    EXPECT_EQ(flipped[i + 1], 240);
    EXPECT_EQ(flipped[i + 2], 243);
    // The main background outside.
    const std::size_t j = (static_cast<std::size_t>(900) * w + 1500) * 4;
    EXPECT_EQ(flipped[j + 0], 87);
    EXPECT_EQ(flipped[j + 2], 90);
}

TEST_F(GuiWindow, IconAtlasesUploadAndFollowTheScaling)
{
    gui::IconAtlas& icons = gui::get_icon_atlas(log->fn);
    // Index 0 holds the 1x atlas and index 1 the 2x one, as the names checked next confirm.
    const auto atlases = icons.all_atlases();
    EXPECT_EQ(atlases[0]->name, "Icons scale_x1");
    EXPECT_EQ(atlases[1]->name, "Icons scale_x2");
    EXPECT_NE(atlases[0]->gl_texture, 0u);
    EXPECT_NE(atlases[1]->gl_texture, 0u);
    EXPECT_EQ(atlases[0]->size.x, 416.f);
    EXPECT_EQ(atlases[1]->size.y, 156.f);
    // 1.49 still selects the 1x atlas and 1.5 selects the 2x one, so the switch happens at a
    // scaling of 1.5.
    icons.set_ui_scaling(1.49f);
    EXPECT_EQ(&icons.current_atlas(), atlases[0]);
    EXPECT_EQ(icons.icon_size(gui::IconIndex::TrashCan).x, 24.f);
    icons.set_ui_scaling(1.5f);
    EXPECT_EQ(&icons.current_atlas(), atlases[1]);
    EXPECT_EQ(icons.icon_size(gui::IconIndex::TrashCan).x, 48.f);
    // Count is one past the last icon, so asking for its size throws.
    EXPECT_THROW(icons.icon_size(gui::IconIndex::Count), std::out_of_range);
    // Set back to 1, because the atlas selection outlives this test.
    icons.set_ui_scaling(1.f);
    const auto& logo = gui::get_app_img_atlas(log->fn).atlas();
    EXPECT_EQ(logo.name, "Application");
    EXPECT_EQ(logo.size.x, 92.f);
    EXPECT_NE(logo.gl_texture, 0u);
    // Uses the application atlas for the window icon; any failure would appear as an ERR message,
    // which the next line checks.
    gui::set_window_icon(*window, log->fn);
    EXPECT_EQ(log->count(Severity::ERR, ""), 0u);

    // Draws every icon and the logo in a real frame with the uploaded textures.
    frame([&] {
        ImGui::SetNextWindowPos(ImVec2(600, 40));
        ImGui::SetNextWindowSize(ImVec2(700, 300));
        ImGui::Begin("Icons");
        for (unsigned i = 0; i < gui::icon_count; ++i)
        {
            if (i % 16) { ImGui::SameLine(); }
            gui::imgui_transparent_icon(icons, static_cast<gui::IconIndex>(i), nullptr);
        }
        gui::show_app_logo(log->fn);
        ImGui::End();
    });
}

TEST_F(GuiWindow, LibrarySettingsAreAppendedAfterOurOwn)
{
    // The process id keeps concurrent runs from sharing a folder.
    const fs::path dir = fs::temp_directory_path() / ("pelmora_window_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path ini = dir / "quillery.ini";
    // Our own settings are written first, and the library's entries must be appended after them.
    std::ofstream(ini) << "# Pelmora\n\n[gui]\nwindow_width=800\n";
    // A frame with a named window gives the library a [Window] entry to save.
    frame([] {
        ImGui::Begin("Saved window");
        ImGui::End();
    });
    imgui->append_ini_settings_to_file(ini, log->fn);
    std::ifstream in(ini);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Starts-with test: our text unchanged, then a blank line, the Dear ImGui header and the
    // library's entries, starting with a [Window] section.
    EXPECT_EQ(text.rfind("# Pelmora\n\n[gui]\nwindow_width=800\n\n# Dear ImGui\n\n[Window][", 0), 0u) << text;
    EXPECT_NE(text.find("[Window][Saved window]\n"), std::string::npos) << text;

    // Read back: the library takes its own entries and ignores ours.
    imgui->load_ini_settings_from_file(ini, log->fn);
    // A missing file and an empty path must not end in a logged exception, which is checked next.
    imgui->load_ini_settings_from_file(dir / "missing.ini", log->fn);
    imgui->load_ini_settings_from_file({}, log->fn);
    EXPECT_EQ(log->count(Severity::EXCPT, ""), 0u);

    test::LogRecorder append_log;
    // The parent folder does not exist, so the file cannot be opened; exactly one ERR message
    // naming the quoted path is expected.
    imgui->append_ini_settings_to_file(dir / "no such folder" / "quillery.ini", append_log.fn);
    EXPECT_EQ(append_log.count(Severity::ERR, "Could not save Dear ImGui INI settings to file \""
                                                  + (dir / "no such folder" / "quillery.ini").string() + "\""),
              1u);
    fs::remove_all(dir);
}

TEST_F(GuiWindow, KeyTapsShorterThanAFrameAreSeen)
{
    // The key callback GLFW calls: ours, in front of the back end's.
    const GLFWkeyfun installed = glfwSetKeyCallback(window->window(), nullptr);
    // Same trick as for the drop callback: read the installed key callback without changing it.
    glfwSetKeyCallback(window->window(), installed);
    ASSERT_NE(installed, nullptr);
    GLFWwindow* w = window->window();
    // An empty frame first, so no earlier key state is pending.
    frame([] {});
    // Ctrl+Q pressed and released within one poll.
    installed(w, GLFW_KEY_LEFT_CONTROL, 0, GLFW_PRESS, GLFW_MOD_CONTROL);
    installed(w, GLFW_KEY_Q, 0, GLFW_PRESS, GLFW_MOD_CONTROL);
    installed(w, GLFW_KEY_Q, 0, GLFW_RELEASE, GLFW_MOD_CONTROL);
    installed(w, GLFW_KEY_LEFT_CONTROL, 0, GLFW_RELEASE, 0);
    bool quit = false;
    // The whole chord came and went between two frames, yet this frame still sees Ctrl+Q.
    frame([&] { quit = gui::is_pressed(gui::ctrl_chord(GLFW_KEY_Q)); });
    EXPECT_TRUE(quit);
    // One frame later the chord is over: it does not fire again, and neither Q nor Ctrl is left
    // down.
    frame([&] {
        quit = gui::is_pressed(gui::ctrl_chord(GLFW_KEY_Q));
        EXPECT_FALSE(ImGui::IsKeyDown(GLFW_KEY_Q));
        EXPECT_FALSE(ImGui::GetIO().KeyCtrl);
    });
    EXPECT_FALSE(quit);
    // Ctrl pressed in one frame, Q tapped and Ctrl released before the next: still Ctrl+Q.
    installed(w, GLFW_KEY_LEFT_CONTROL, 0, GLFW_PRESS, GLFW_MOD_CONTROL);
    // The lone Ctrl press is already seen as held in the frame that follows it.
    frame([&] { EXPECT_TRUE(ImGui::GetIO().KeyCtrl); });
    installed(w, GLFW_KEY_Q, 0, GLFW_PRESS, GLFW_MOD_CONTROL);
    installed(w, GLFW_KEY_Q, 0, GLFW_RELEASE, GLFW_MOD_CONTROL);
    installed(w, GLFW_KEY_LEFT_CONTROL, 0, GLFW_RELEASE, 0);
    frame([&] { quit = gui::is_pressed(gui::ctrl_chord(GLFW_KEY_Q)); });
    EXPECT_TRUE(quit);
    frame([&] { EXPECT_FALSE(ImGui::GetIO().KeyCtrl); });
    // Ctrl released before Q, all between two frames (as xdotool types it).
    installed(w, GLFW_KEY_LEFT_CONTROL, 0, GLFW_PRESS, 0);
    installed(w, GLFW_KEY_Q, 0, GLFW_PRESS, GLFW_MOD_CONTROL);
    installed(w, GLFW_KEY_LEFT_CONTROL, 0, GLFW_RELEASE, GLFW_MOD_CONTROL);
    installed(w, GLFW_KEY_Q, 0, GLFW_RELEASE, 0);
    frame([&] { quit = gui::is_pressed(gui::ctrl_chord(GLFW_KEY_Q)); });
    EXPECT_TRUE(quit);
    frame([&] { EXPECT_FALSE(ImGui::IsKeyDown(GLFW_KEY_Q)); });
    // Ctrl down since an earlier frame, Q pressed, then Ctrl released before the next frame.
    installed(w, GLFW_KEY_LEFT_CONTROL, 0, GLFW_PRESS, 0);
    frame([] {});
    installed(w, GLFW_KEY_Q, 0, GLFW_PRESS, GLFW_MOD_CONTROL);
    installed(w, GLFW_KEY_LEFT_CONTROL, 0, GLFW_RELEASE, GLFW_MOD_CONTROL);
    // Q is down but Ctrl was released before this frame; the chord still counts.
    frame([&] { quit = gui::is_pressed(gui::ctrl_chord(GLFW_KEY_Q)); });
    EXPECT_TRUE(quit);
    installed(w, GLFW_KEY_Q, 0, GLFW_RELEASE, 0);
    frame([] {});
    // With Q released two frames back, it is no longer down.
    frame([&] { EXPECT_FALSE(ImGui::IsKeyDown(GLFW_KEY_Q)); });
    // A held key is released as usual.
    installed(w, GLFW_KEY_F, 0, GLFW_PRESS, 0);
    // A plain press with no release is seen as down in the next frame.
    frame([&] { EXPECT_TRUE(ImGui::IsKeyDown(GLFW_KEY_F)); });
    installed(w, GLFW_KEY_F, 0, GLFW_RELEASE, 0);
    // Its release clears it in the following frame, so the tap handling does not keep held keys
    // down.
    frame([&] { EXPECT_FALSE(ImGui::IsKeyDown(GLFW_KEY_F)); });
}
