#include "gui/ui_context.h"

#include "gui/cursors.h"
#include "gui/fonts.h"
#include "gui/glfw_window_context.h"
#include "gui/widgets.h"
#include "settings/ini_file.h"
#include "stdutils/io.h"

#include <epoxy/gl.h>

#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <bitset>
#include <chrono>
#include <cstring>
#include <exception>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace gui {

namespace {

namespace Severity = stdutils::io::Severity;
using stdutils::io::log_if;
using stdutils::io::details::quoted;

}  // namespace

namespace {

// Key taps shorter than a frame. Dear ImGui 1.86 reads the state of each key once per frame
// (io.KeysDown, which the GLFW back end sets and clears in its key callback), so a key pressed and
// released between two frames (a quick tap, or input synthesised by a test) would never be seen
// pressed. Our key callback, installed in front of the back end's, holds the releases that follow
// a press back until the next frame has started: the frame then sees the keys down, the one after
// sees them up.
struct KeyTaps
{
    GLFWkeyfun previous = nullptr;           // the back end's callback
    std::bitset<GLFW_KEY_LAST + 1> pressed;  // pressed since the current frame started
    struct Release
    {
        GLFWwindow* window;
        int key, scancode, mods;
    };
    std::vector<Release> held_back;   // releases since the current frame started, after a press
    std::vector<Release> to_release;  // to hand to the back end before the next frame
} g_key_taps;

void key_callback(GLFWwindow* window, int key, int scancode, int action, int mods)
{
    KeyTaps& t = g_key_taps;
    if (key >= 0 && key <= GLFW_KEY_LAST)
    {
        const auto k = static_cast<std::size_t>(key);
        if (action == GLFW_PRESS) { t.pressed.set(k); }
        // Once a key was pressed, every release until the next frame is held back, so that the
        // frame sees the chord as it was typed: Ctrl+Q tapped releases Ctrl before or after Q.
        else if (action == GLFW_RELEASE && t.pressed.any())
        {
            t.held_back.push_back({window, key, scancode, mods});
            return;
        }
    }
    if (t.previous) { t.previous(window, key, scancode, action, mods); }
}

/// Before a frame: hands over the releases held back during the previous frame (unless the key
/// was pressed again since), then starts counting this frame's taps.
void release_held_back_keys()
{
    KeyTaps& t = g_key_taps;
    for (const KeyTaps::Release& r : t.to_release)
    {
        if (!t.pressed.test(static_cast<std::size_t>(r.key)) && t.previous)
        {
            t.previous(r.window, r.key, r.scancode, GLFW_RELEASE, r.mods);
        }
    }
    t.to_release = std::move(t.held_back);
    t.held_back.clear();
    t.pressed.reset();
}

}  // namespace

struct DearImGuiContext::Impl
{
    GLFWwindow* window = nullptr;
    std::unique_ptr<CustomMouseCursorManager> cursors;
    std::unique_ptr<gui::FontManager> main_font;
    bool scale_style = false;
    float ui_scaling = 1.f;
    std::unique_ptr<ImGuiStyle> unscaled_style;  // taken the first time the scaling changes
    bool glfw_backend = false;
    bool opengl_backend = false;
    bool key_callback_installed = false;

    ~Impl()
    {
        cursors.reset();
        if (window && key_callback_installed) { glfwSetKeyCallback(window, g_key_taps.previous); }
        g_key_taps = KeyTaps{};
        if (ImGui::GetCurrentContext())
        {
            if (opengl_backend) { ImGui_ImplOpenGL3_Shutdown(); }
            if (glfw_backend) { ImGui_ImplGlfw_Shutdown(); }
            ImGui::DestroyContext();
        }
        // The font manager and the saved style go last (members): with no context left, the
        // font manager leaves the atlas alone.
    }
};

namespace {

// The one implementation of the process.
std::unique_ptr<DearImGuiContext::Impl> g_impl;

}  // namespace

DearImGuiContext::DearImGuiContext(GLFWwindow* window, bool& failed, unsigned flags)
{
    failed = false;
    g_impl.reset();
    if (!window)
    {
        failed = true;
        return;
    }
    try
    {
        auto impl = std::make_unique<Impl>();
        impl->window = window;
        // The compiled library must be the one the headers describe. (Its own layout check aborts
        // on a mismatch, so only the version text is compared here.)
        const bool version_ok = std::strcmp(ImGui::GetVersion(), IMGUI_VERSION) == 0;
        ImGuiContext* context = version_ok ? ImGui::CreateContext() : nullptr;
        if (context)
        {
            impl->main_font = std::make_unique<gui::FontManager>(1.25f);
            ImGuiIO& io = ImGui::GetIO();
            if (flags & custom_cursors)
            {
                io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
                impl->cursors = std::make_unique<CustomMouseCursorManager>(window);
            }
            impl->glfw_backend = ImGui_ImplGlfw_InitForOpenGL(window, true);
            if (impl->glfw_backend)
            {
                g_key_taps = KeyTaps{};
                g_key_taps.previous = glfwSetKeyCallback(window, key_callback);
                impl->key_callback_installed = true;
            }
            impl->opengl_backend = impl->glfw_backend && ImGui_ImplOpenGL3_Init("#version 330 core");
            if (flags & no_ini_file) { io.IniFilename = nullptr; }
        }
        failed = !(version_ok && context && impl->glfw_backend && impl->opengl_backend);
        g_impl = std::move(impl);
    }
    catch (const std::exception&)
    {
        failed = true;
    }
}

DearImGuiContext::~DearImGuiContext() { g_impl.reset(); }

void DearImGuiContext::backend_info(std::ostream& out) const
{
    const ImGuiIO* io = ImGui::GetCurrentContext() ? &ImGui::GetIO() : nullptr;
    const char* platform = io && io->BackendPlatformName ? io->BackendPlatformName : "NULL";
    const char* renderer = io && io->BackendRendererName ? io->BackendRendererName : "NULL";
    out << "Dear ImGui " << ImGui::GetVersion() << " (Backend platform: " << platform << ", renderer: " << renderer << ")\n";
    GLFWWindowContext::glfw_version_info(out);
    opengl_version_info(out);
}

void DearImGuiContext::new_frame(const std::function<void()>& before_library_frame) const
{
    if (!g_impl || !ImGui::GetCurrentContext()) { return; }
    const int library_cursor = ImGui::GetMouseCursor();  // what the previous frame asked for
    gui::rebuild_font_atlas_if_needed();
    release_held_back_keys();
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    if (before_library_frame) { before_library_frame(); }
    ImGui::NewFrame();
    if (g_impl->cursors) { g_impl->cursors->apply(library_cursor); }
}

void DearImGuiContext::render() const
{
    if (!g_impl || !ImGui::GetCurrentContext()) { return; }
    ImGui::Render();
    // The back end sets up and restores its own state, but not multisampling: its triangles are
    // drawn without it (their edges are smoothed by the font atlas's texels).
    const bool multisample = glIsEnabled(GL_MULTISAMPLE);
    glDisable(GL_MULTISAMPLE);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    if (multisample) { glEnable(GL_MULTISAMPLE); }
}

namespace {

bool install_main_font(std::unique_ptr<gui::FontManager> font, bool scale_style)
{
    g_impl->scale_style = scale_style;
    const bool loaded = font->successfully_loaded();
    if (loaded) { font->set_as_the_default_font(); }
    g_impl->main_font = std::move(font);
    return loaded;
}

}  // namespace

bool DearImGuiContext::register_main_font(const std::filesystem::path& folder, std::string_view file_name, float size, bool scale_style,
                                          const stdutils::io::LogFn& log)
{
    if (!g_impl || !ImGui::GetCurrentContext()) { return false; }
    return install_main_font(std::make_unique<gui::FontManager>(folder, file_name, size, log, 1.25f), scale_style);
}

bool DearImGuiContext::register_main_font(stdutils::Span<const std::byte> bytes, std::string_view name, float size, bool scale_style,
                                          const stdutils::io::LogFn& log)
{
    if (!g_impl || !ImGui::GetCurrentContext()) { return false; }
    return install_main_font(std::make_unique<gui::FontManager>(bytes, name, size, log, 1.25f), scale_style);
}

void DearImGuiContext::set_ui_scaling(float scale)
{
    if (!g_impl || !ImGui::GetCurrentContext() || !(scale > 0.f)) { return; }
    if (g_impl->scale_style && scale != g_impl->ui_scaling)
    {
        if (!g_impl->unscaled_style) { g_impl->unscaled_style = std::make_unique<ImGuiStyle>(ImGui::GetStyle()); }
        ImGuiStyle& style = ImGui::GetStyle();
        style = *g_impl->unscaled_style;
        style.ScaleAllSizes(scale);
    }
    // Dear ImGui 1.86 has no density scale for fonts: they are baked again at the new scale
    // before the next frame.
    gui::set_font_density(scale);
    g_impl->ui_scaling = scale;
}

float DearImGuiContext::ui_scaling() const noexcept { return g_impl ? g_impl->ui_scaling : 1.f; }

void DearImGuiContext::push_font(int step)
{
    if (g_impl && g_impl->main_font) { g_impl->main_font->push_font(step); }
}

void DearImGuiContext::pop_font()
{
    if (g_impl && g_impl->main_font) { g_impl->main_font->pop_font(); }
}

bool DearImGuiContext::input_this_frame() const
{
    if (!ImGui::GetCurrentContext()) { return false; }
    const ImGuiIO& io = ImGui::GetIO();
    if (io.MouseDelta.x != 0.f || io.MouseDelta.y != 0.f || io.MouseWheel != 0.f || io.MouseWheelH != 0.f) { return true; }
    if (!io.InputQueueCharacters.empty()) { return true; }
    for (int b = 0; b < IM_ARRAYSIZE(io.MouseDown); ++b)
    {
        if (io.MouseDown[b] || io.MouseReleased[b]) { return true; }
    }
    // A key down, or released since the previous frame (its previous duration is then >= 0).
    for (int k = 0; k < IM_ARRAYSIZE(io.KeysDown); ++k)
    {
        if (io.KeysDown[k] || io.KeysDownDurationPrev[k] >= 0.f) { return true; }
    }
    return false;
}

bool DearImGuiContext::text_input_active() const { return ImGui::GetCurrentContext() && ImGui::GetIO().WantTextInput; }

void DearImGuiContext::sleep(int milliseconds) const
{
    // Dear ImGui 1.86's GLFW back end has no sleep of its own.
    if (milliseconds > 0) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
}

void DearImGuiContext::load_ini_settings_from_file(const std::filesystem::path& ini, const stdutils::io::LogFn& log) const
{
    if (ini.empty() || !ImGui::GetCurrentContext()) { return; }
    try
    {
        std::error_code ec;
        if (!std::filesystem::exists(ini, ec)) { return; }
        // Only the window entries: the library trusts the rest of its entries blindly.
        const std::string text = ini::dear_imgui_window_entries(stdutils::io::dump_txt_file_to_memory(ini, log), log);
        ImGui::LoadIniSettingsFromMemory(text.data(), text.size());
    }
    catch (const std::exception& e)
    {
        log_if(log, Severity::EXCPT, "Error while loading Dear ImGui INI settings from file " + quoted(ini) + ": " + e.what());
    }
}

void DearImGuiContext::append_ini_settings_to_file(const std::filesystem::path& ini, const stdutils::io::LogFn& log) const
{
    if (ini.empty() || !ImGui::GetCurrentContext()) { return; }
    try
    {
        std::size_t size = 0;
        const char* text = ImGui::SaveIniSettingsToMemory(&size);
        if (!text || size == 0) { return; }
        std::ofstream out(ini, std::ios::out | std::ios::app);
        if (!out.is_open())
        {
            log_if(log, Severity::ERR, "Could not save Dear ImGui INI settings to file " + quoted(ini));
            return;
        }
        out << "\n# Dear ImGui\n\n";
        out.write(text, static_cast<std::streamsize>(size));
    }
    catch (const std::exception& e)
    {
        log_if(log, Severity::EXCPT, "Error while saving Dear ImGui INI settings to file " + quoted(ini) + ": " + e.what());
    }
}

// ---------------------------------------------------------------------------------------------
// Reached from the widgets
// ---------------------------------------------------------------------------------------------

}  // namespace gui

namespace ImGui {

void PushFontSize(int step)
{
    if (gui::g_impl && gui::g_impl->main_font) { gui::g_impl->main_font->push_font(step); }
}

void PopFontSize()
{
    if (gui::g_impl && gui::g_impl->main_font) { gui::g_impl->main_font->pop_font(); }
}

void SetCustomMouseCursor(int slot)
{
    ImGui::SetMouseCursor(ImGuiMouseCursor_None);
    if (gui::g_impl && gui::g_impl->cursors) { gui::g_impl->cursors->set_custom_cursor(slot); }
}

}  // namespace ImGui
