/*
 * Creates the program's GLFW window with an OpenGL 3.3 core context, checks the OpenGL version
 * through libepoxy, and reports the window's sizes and scales. Window setup runs under a
 * process-wide once flag, so only the first GLFWWindowContext constructed gets a window and later
 * ones stay empty. Scroll, zoom and file-drop handlers live in file-level records tied to one
 * window, and GLFW's C callbacks forward to them. create_glfw_window_load_opengl runs the steps in
 * order: window, OpenGL check, swap interval, then the id of the framebuffer bound for drawing.
 */
#include "gui/glfw_window_context.h"

#include <epoxy/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <mutex>
#include <sstream>

namespace gui {

namespace {

namespace Severity = stdutils::io::Severity;
using stdutils::io::log_if;

// The window library's error callback writes through this copy of the first log callback given
// to a window context.
LogFn s_glfw_err_handler;

// Installed only when a log callback was given. GLFW calls it from any of its calls that fail,
// glfwInit included.
void glfw_error_callback(int code, const char* description)
{
    if (!s_glfw_err_handler) { return; }
    std::ostringstream msg;
    msg << "GLFW Error " << code << ": " << (description ? description : "");
    s_glfw_err_handler(Severity::ERR, msg.str());
}

// One forwarding record per event kind: the window whose events go to the handler, the
// handler, and the callback that was installed before ours (the back end's), chained behind it.
struct ScrollEventSingleton
{
    GLFWwindow* window = nullptr;
    std::function<void(shapes::Vect2d<float>)> handler;
    GLFWscrollfun previous = nullptr;
} g_scroll_event_singleton;

struct ZoomEventSingleton
{
    GLFWwindow* window = nullptr;
    std::function<void(float)> handler;
} g_zoom_event_singleton;

struct DroppedFileSingleton
{
    GLFWwindow* window = nullptr;
    std::function<void(std::filesystem::path&&)> handler;
} g_dropped_file_singleton;

// The offsets are scaled by 10, so a wheel step of 1.0 reaches the handler as (0, 10). The earlier
// callback runs for every window and event, so the back end still sees scrolling.
void forward_scroll_event(GLFWwindow* window, double x_offset, double y_offset)
{
    auto& s = g_scroll_event_singleton;
    if (window == s.window && s.handler)
    {
        s.handler(shapes::Vect2d<float>(static_cast<float>(x_offset * 10.0), static_cast<float>(y_offset * 10.0)));
    }
    if (s.previous) { s.previous(window, x_offset, y_offset); }
}

void forward_dropped_files(GLFWwindow* window, int count, const char** paths)
{
    auto& s = g_dropped_file_singleton;
    // Only the first dropped path reaches the handler.
    if (window == s.window && s.handler && count > 0 && paths && paths[0]) { s.handler(std::filesystem::path(paths[0])); }
}

std::once_flag s_context_setup_once;
// Read by load_opengl, which refuses to run without GLFW.
bool s_glfw_initialized = false;  // the window library is up (set until the context that did it goes)
std::once_flag s_opengl_loader_once;
std::once_flag s_scale_warning_once;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------------------------

bool is_software_renderer(std::string_view gl_renderer) noexcept
{
    // Case-insensitive comparison; the cast to unsigned char keeps tolower defined for bytes above
    // 127. For example, "Mesa LLVMPIPE" matches "llvmpipe".
    const auto same = [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); };
    for (std::string_view name : {"llvmpipe", "softpipe", "swiftshader"})
    {
        if (std::search(gl_renderer.begin(), gl_renderer.end(), name.begin(), name.end(), same) != gl_renderer.end()) { return true; }
    }
    return false;
}

GLFWWindowContext::GLFWWindowContext(int width, int height, const GLFWOptions& options, const LogFn* log)
{
    // A second construction skips the whole setup. It keeps a null window and a false
    // m_initialized_glfw, so its destructor neither destroys nor terminates anything.
    std::call_once(s_context_setup_once, [&]() {
        if (!options.title.empty()) { m_title = std::string(options.title); }
        else { log_if(log, Severity::WARN, "Window title is not specified"); }

        if (log && *log)
        {
            // Set before glfwInit so that initialisation errors are logged too.
            s_glfw_err_handler = *log;
            glfwSetErrorCallback(glfw_error_callback);
        }
        if (glfwInit() != GLFW_TRUE)
        {
            log_if(log, Severity::FATAL, "GLFW failed to initialize");
            // Returning from the lambda still completes the once flag, so a failed setup is not
            // retried.
            return;
        }
        m_initialized_glfw = true;
        // Only this context terminates GLFW later.
        s_glfw_initialized = true;

        // OpenGL 3.3 core with forward compatibility, the version load_opengl checks.
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
        if (options.maximized) { glfwWindowHint(GLFW_MAXIMIZED, GLFW_TRUE); }
        if (options.msaa_samples != 0) { glfwWindowHint(GLFW_SAMPLES, options.msaa_samples); }
        // The X11 window class: the desktop entry's StartupWMClass matches the title (class)
        // and the identifier names the instance.
        glfwWindowHintString(GLFW_X11_CLASS_NAME, m_title.c_str());
        if (options.identifier) { glfwWindowHintString(GLFW_X11_INSTANCE_NAME, options.identifier); }

        // A size restored from the settings file can be larger than any screen (a damaged file
        // may say 65535 x 65535, a back buffer that software OpenGL cannot even allocate): the
        // window starts no larger than the primary monitor's work area.
        if (GLFWmonitor* monitor = glfwGetPrimaryMonitor())
        {
            int x = 0, y = 0, work_width = 0, work_height = 0;
            glfwGetMonitorWorkarea(monitor, &x, &y, &work_width, &work_height);
            if (work_width > 0 && work_height > 0)
            {
                // Only the size is clamped. A request of 2560 x 1600 on a 1920 x 1040 work area
                // becomes 1920 x 1040.
                width = std::min(width, work_width);
                height = std::min(height, work_height);
            }
        }
        // Created hidden: a window made again without multisampling (below) does not flash.
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        m_window = glfwCreateWindow(width, height, m_title.c_str(), nullptr, nullptr);
        if (!m_window)
        {
            log_if(log, Severity::FATAL, "GLFW failed to create the window");
            return;
        }
        glfwMakeContextCurrent(m_window);
        // GL_RENDERER can be read only once the context is current; a null result is treated as an
        // empty name.
        const auto* renderer_text = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        const std::string renderer = renderer_text ? renderer_text : "";
        m_software_renderer = is_software_renderer(renderer);
        if (m_software_renderer && options.msaa_samples != 0)
        {
            // A software rasteriser would resolve every sample of every frame on the
            // processor (a 1920 x 1080 frame with 4 samples took 41 ms instead of 3 under
            // llvmpipe): the window goes without, and the renderers antialias their shapes.
            glfwMakeContextCurrent(nullptr);
            // The context is released before its window is destroyed.
            glfwDestroyWindow(m_window);
            // Only the sample hint changes; the other hints still hold for the new window.
            glfwWindowHint(GLFW_SAMPLES, 0);
            m_window = glfwCreateWindow(width, height, m_title.c_str(), nullptr, nullptr);
            if (!m_window)
            {
                log_if(log, Severity::FATAL, "GLFW failed to create the window");
                return;
            }
            glfwMakeContextCurrent(m_window);
            log_if(log, Severity::INFO,
                   "Software OpenGL renderer (" + renderer + "): the window has no MSAA (asked for "
                       + std::to_string(options.msaa_samples) + " samples); the viewport antialiases its cached shapes instead");
        }
        GLint samples = 0;
        glGetIntegerv(GL_SAMPLES, &samples);
        // The sample count is read back from the new context, since it can differ from the one
        // asked for; a negative value becomes 0.
        m_msaa_samples = std::max(0, static_cast<int>(samples));
        // The window is shown only now, after any recreation.
        if (options.visible) { glfwShowWindow(m_window); }
    });
}

GLFWWindowContext::~GLFWWindowContext()
{
    if (m_window) { glfwDestroyWindow(m_window); }
    // Resetting the flag after glfwTerminate makes load_opengl fail from then on.
    if (m_initialized_glfw)
    {
        glfwTerminate();
        s_glfw_initialized = false;
    }
}

// The source gives up its window and its init flag, so only one object destroys the window and
// terminates GLFW.
GLFWWindowContext::GLFWWindowContext(GLFWWindowContext&& other) noexcept
    : m_window(std::exchange(other.m_window, nullptr))
    , m_title(std::move(other.m_title))
    , m_initialized_glfw(std::exchange(other.m_initialized_glfw, false))
    , m_software_renderer(other.m_software_renderer)
    , m_msaa_samples(other.m_msaa_samples)
{}

GLFWWindowContext& GLFWWindowContext::operator=(GLFWWindowContext&& other) noexcept
{
    if (this != &other)
    {
        // This object's own window, and GLFW if it started it, are released before the other's are
        // taken over.
        if (m_window) { glfwDestroyWindow(m_window); }
        if (m_initialized_glfw)
        {
            glfwTerminate();
            s_glfw_initialized = false;
        }
        m_window = std::exchange(other.m_window, nullptr);
        m_title = std::move(other.m_title);
        m_initialized_glfw = std::exchange(other.m_initialized_glfw, false);
        m_software_renderer = other.m_software_renderer;
        m_msaa_samples = other.m_msaa_samples;
    }
    return *this;
}

// ---------------------------------------------------------------------------------------------
// Window state
// ---------------------------------------------------------------------------------------------

GLFWWindowContext::WindowStatus GLFWWindowContext::window_status() const
{
    WindowStatus status;
    // Without a window, a default-constructed status is returned.
    if (!m_window) { return status; }
    status.iconified = glfwGetWindowAttrib(m_window, GLFW_ICONIFIED) != 0;
    status.maximized = glfwGetWindowAttrib(m_window, GLFW_MAXIMIZED) != 0;
    return status;
}

std::pair<int, int> GLFWWindowContext::framebuffer_size() const
{
    int w = 0, h = 0;
    if (m_window) { glfwGetFramebufferSize(m_window, &w, &h); }
    return {w, h};
}

std::pair<int, int> GLFWWindowContext::window_size() const
{
    int w = 0, h = 0;
    if (m_window) { glfwGetWindowSize(m_window, &w, &h); }
    return {w, h};
}

void GLFWWindowContext::set_window_title(const char* title) const
{
    if (m_window && title) { glfwSetWindowTitle(m_window, title); }
}

void GLFWWindowContext::reset_window_title() const
{
    if (m_window) { glfwSetWindowTitle(m_window, m_title.c_str()); }
}

bool GLFWWindowContext::get_framebuffer_scale(float& scale) const
{
    // The scale is both input and output; a non-positive or NaN value counts as unset and becomes
    // 1. It returns true when the scale changed or was unset. For a 3840 x 2160 framebuffer in a
    // 1920 x 1080 window with scale 1: scale becomes 2, true. The next call with 2 returns false.
    const bool was_unset = !(scale > 0.f);
    if (was_unset) { scale = 1.f; }
    const auto [fb_w, fb_h] = framebuffer_size();
    const auto [win_w, win_h] = window_size();
    // An iconified window reports zero sizes; returning here avoids dividing by zero and keeps the
    // scale.
    if (win_w == 0 || win_h == 0) { return was_unset; }  // iconified
    const float ratio_x = static_cast<float>(fb_w) / static_cast<float>(win_w);
    const float ratio_y = static_cast<float>(fb_h) / static_cast<float>(win_h);
    if (ratio_x != ratio_y && s_glfw_err_handler)
    {
        // Warned once per process and only when an error handler exists; the X ratio is used
        // either way.
        std::call_once(s_scale_warning_once, [&]() {
            std::ostringstream msg;
            msg << "Different coordinate scales on the X and Y axis; Framebuffer: " << fb_w << "x" << fb_h << "; Window: " << win_w << "x"
                << win_h;
            s_glfw_err_handler(Severity::ERR, msg.str());
        });
    }
    if (ratio_x == scale) { return was_unset; }
    scale = ratio_x;
    return true;
}

bool GLFWWindowContext::get_window_content_scale(float& scale) const
{
    const bool was_unset = !(scale > 0.f);
    if (was_unset) { scale = 1.f; }
    if (!m_window) { return was_unset; }
    float x = 0.f, y = 0.f;
    glfwGetWindowContentScale(m_window, &x, &y);
    // Only the X scale is used; zero or negative values from GLFW leave the scale unchanged.
    if (x > 0.f && y > 0.f && x != scale)
    {
        scale = x;
        return true;
    }
    return was_unset;
}

// ---------------------------------------------------------------------------------------------
// Event forwarding
// ---------------------------------------------------------------------------------------------

void GLFWWindowContext::set_scroll_event_callback(std::function<void(shapes::Vect2d<float>)> handler)
{
    if (!m_window) { return; }
    auto& s = g_scroll_event_singleton;
    s.window = m_window;
    s.handler = std::move(handler);
    // Installing ours returns the previous callback; ours never chains to itself.
    GLFWscrollfun previous = glfwSetScrollCallback(m_window, forward_scroll_event);
    // On a second call GLFW hands back forward_scroll_event itself. Keeping the first recorded
    // callback stops the forwarder from calling itself without end.
    if (previous != forward_scroll_event) { s.previous = previous; }
}

void GLFWWindowContext::reset_scroll_event_callback()
{
    auto& s = g_scroll_event_singleton;
    // The earlier callback is put back only when this window owns the record. The record is
    // cleared in every case.
    if (m_window && s.window == m_window) { glfwSetScrollCallback(m_window, s.previous); }
    s = ScrollEventSingleton{};
}

void GLFWWindowContext::set_zoom_event_callback(std::function<void(float)> handler)
{
    // Only the record is filled; no GLFW callback is installed here and the window is not checked.
    g_zoom_event_singleton.window = m_window;
    g_zoom_event_singleton.handler = std::move(handler);
}

void GLFWWindowContext::set_dropped_file_callback(std::function<void(std::filesystem::path&&)> handler)
{
    if (!m_window) { return; }
    g_dropped_file_singleton.window = m_window;
    g_dropped_file_singleton.handler = std::move(handler);
    glfwSetDropCallback(m_window, forward_dropped_files);
}

void GLFWWindowContext::reset_dropped_file_callback()
{
    // Clears GLFW's drop callback only when this window owns the record; the record is cleared in
    // every case.
    if (m_window && g_dropped_file_singleton.window == m_window) { glfwSetDropCallback(m_window, nullptr); }
    g_dropped_file_singleton = DroppedFileSingleton{};
}

void GLFWWindowContext::glfw_version_info(std::ostream& out)
{
    int major = 0, minor = 0, revision = 0;
    glfwGetVersion(&major, &minor, &revision);
    out << "GLFW " << major << '.' << minor << '.' << revision << '\n';
}

// ---------------------------------------------------------------------------------------------
// OpenGL
// ---------------------------------------------------------------------------------------------

bool load_opengl(const LogFn* log)
{
    bool loaded = false;
    // The check runs once per process, so only the first call can return true.
    std::call_once(s_opengl_loader_once, [&]() {
        // libepoxy resolves every entry point on first use from the current context; it fails
        // only when there is no context to resolve them from.
        if (!s_glfw_initialized || glfwGetCurrentContext() == nullptr)
        {
            log_if(log, Severity::FATAL, "libepoxy failed to initialize OpenGL (no current OpenGL context)");
            return;
        }
        constexpr int required_major = 3, required_minor = 3;
        // libepoxy encodes the version as major * 10 + minor, so 4.6 is 46 and the threshold 3.3
        // is 33.
        if (epoxy_gl_version() < required_major * 10 + required_minor)
        {
            std::ostringstream msg;
            msg << "OpenGL " << required_major << "." << required_minor << " is not supported";
            log_if(log, Severity::FATAL, msg.str());
            return;
        }
        loaded = true;
    });
    return loaded;
}

void opengl_version_info(std::ostream& out)
{
    // glGetString can return null, so each string is checked before it is streamed.
    const auto text = [](GLenum name) { return reinterpret_cast<const char*>(glGetString(name)); };
    const char* version = text(GL_VERSION);
    out << "OpenGL Version: " << (version ? version : "") << '\n';
    const char* vendor = text(GL_VENDOR);
    const char* renderer = text(GL_RENDERER);
    if (vendor && renderer) { out << "OpenGL Vendor: " << vendor << "; Renderer: " << renderer << '\n'; }
}

GLFWWindowContext create_glfw_window_load_opengl(int width, int height, const GLFWOptions& options, bool& failed,
                                                 unsigned& back_framebuffer_id, const LogFn* log)
{
    // Every step runs and can set failed. load_opengl is called, and logs, even when the window is
    // missing.
    failed = false;
    GLFWWindowContext context(width, height, options, log);
    if (!context.window()) { failed = true; }
    if (!load_opengl(log)) { failed = true; }
    // The swap interval applies to the current context, so it is set only after both checks pass.
    if (!failed && options.vsync) { glfwSwapInterval(1); }
    if (!failed)
    {
        GLint id = 0;
        // Read right after creation, when the draw binding is the window's own framebuffer.
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &id);
        if (id < 0)
        {
            log_if(log, Severity::FATAL, "Negative back framebuffer id");
            failed = true;
        }
        else { back_framebuffer_id = static_cast<unsigned>(id); }
    }
    // The context is returned even on failure, so its destructor releases whatever was created.
    return context;
}

}  // namespace gui

// Compares all six fields of GLFWvidmode.
bool operator==(const GLFWvidmode& a, const GLFWvidmode& b)
{
    return a.width == b.width && a.height == b.height && a.redBits == b.redBits && a.greenBits == b.greenBits && a.blueBits == b.blueBits
           && a.refreshRate == b.refreshRate;
}

std::ostream& operator<<(std::ostream& out, const GLFWvidmode& mode)
{
    // For example, "1920x1080; 60Hz; R.G.B 8.8.8".
    return out << mode.width << "x" << mode.height << "; " << mode.refreshRate << "Hz; R.G.B " << mode.redBits << "." << mode.greenBits
               << "." << mode.blueBits;
}
