#pragma once
// The application's one desktop window with its OpenGL 3.3 core-profile context (GLFW), and the
// window events the application listens to: scroll, trackpad zoom and file drop.
//
// GL entry points come from libepoxy, which resolves them lazily on the current context and
// needs no initialisation call; `load_opengl` only checks that a context is current and that it
// offers OpenGL 3.3.
//
// The window library's callbacks are plain functions, so the state they forward to is
// process-wide: one log callback for the library's errors, and one (window, handler, previous
// callback) record per event kind. The application's handlers run in front of the callbacks the
// user-interface back end installed before them, which still receive every event.
//
// Main thread only.

#include "geometry/shapes/vect.h"
#include "stdutils/log_fn.h"

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

struct GLFWwindow;
struct GLFWvidmode;

namespace gui {

using stdutils::io::LogFn;

struct GLFWOptions
{
    const char* identifier = nullptr;  // the application identifier: the X11 instance name
    std::string_view title;            // the window title ("untitled" when empty)
    bool vsync = true;                 // swap interval 1
    bool maximized = false;            // create the window maximised
    bool visible = true;               // show the window; hidden, it still has its context
                                       // (offscreen drawing into framebuffer objects)
    int msaa_samples = 0;              // samples of the default framebuffer; 0 sets no hint
                                       // (a software rasteriser gets none, see below)
};

/// Whether an OpenGL renderer string names a software rasteriser (Mesa's llvmpipe and softpipe,
/// SwiftShader): every multisampled pixel then costs the processor.
bool is_software_renderer(std::string_view gl_renderer) noexcept;

class GLFWWindowContext
{
public:
    struct WindowStatus
    {
        bool iconified = false;
        bool maximized = false;
    };

    /// An empty context: no window.
    GLFWWindowContext() noexcept = default;
    /// Initialises the window library and creates the window, the first time in the process
    /// only: later constructions leave an empty context. Failures are logged; `window()` is then
    /// null. `log` may be null. When the options ask for multisampling and the context turns out
    /// to be a software rasteriser, the window is made again without it (logged at INFO): the
    /// renderers antialias what they draw themselves.
    GLFWWindowContext(int width, int height, const GLFWOptions& options, const LogFn* log);
    /// Destroys the window, and terminates the window library when this object initialised it.
    ~GLFWWindowContext();
    GLFWWindowContext(GLFWWindowContext&& other) noexcept;
    GLFWWindowContext& operator=(GLFWWindowContext&& other) noexcept;
    GLFWWindowContext(const GLFWWindowContext&) = delete;
    GLFWWindowContext& operator=(const GLFWWindowContext&) = delete;

    GLFWwindow* window() const noexcept { return m_window; }
    const std::string& title() const noexcept { return m_title; }
    /// The context's renderer is a software rasteriser (is_software_renderer).
    bool software_renderer() const noexcept { return m_software_renderer; }
    /// The samples per pixel of the window's default framebuffer as created (0: none).
    int msaa_samples() const noexcept { return m_msaa_samples; }

    /// Iconified and maximised, read from the window's attributes now.
    WindowStatus window_status() const;
    /// Framebuffer size in pixels.
    std::pair<int, int> framebuffer_size() const;
    /// Window size in screen units.
    std::pair<int, int> window_size() const;
    /// Shows `title` without changing the stored one; `reset_window_title` shows it again.
    void set_window_title(const char* title) const;
    void reset_window_title() const;

    /// Pixels per window unit along x. Returns true when `scale` changed, or when it was 0 or
    /// negative on entry (it is then set to 1 first). An iconified window (size 0) leaves it.
    bool get_framebuffer_scale(float& scale) const;
    /// The desktop's DPI ratio along x, with the same contract.
    bool get_window_content_scale(float& scale) const;

    /// The handler receives the wheel offsets times 10 (x, y); the previous library callback
    /// (the back end's) still receives the unscaled offsets.
    void set_scroll_event_callback(std::function<void(shapes::Vect2d<float>)> handler);
    void reset_scroll_event_callback();
    /// Trackpad zoom (a scale factor, 1 meaning no change). GLFW 3.3 has no pinch event: the
    /// handler is stored and never called.
    void set_zoom_event_callback(std::function<void(float)> handler);
    /// The handler receives the first dropped path only.
    void set_dropped_file_callback(std::function<void(std::filesystem::path&&)> handler);
    void reset_dropped_file_callback();

    /// "GLFW <major>.<minor>.<revision>\n".
    static void glfw_version_info(std::ostream& out);

private:
    GLFWwindow* m_window = nullptr;
    std::string m_title = "untitled";
    bool m_initialized_glfw = false;
    bool m_software_renderer = false;
    int m_msaa_samples = 0;
};

/// Creates the window context, loads OpenGL, applies the swap interval and reads the id of the
/// window's default framebuffer. `failed` tells whether any step failed (no window included).
GLFWWindowContext create_glfw_window_load_opengl(int width, int height, const GLFWOptions& options, bool& failed,
                                                 unsigned& back_framebuffer_id, const LogFn* log);

/// Checks, the first time in the process only, that an OpenGL context is current and that it
/// supports OpenGL 3.3. A second call returns false without doing anything.
bool load_opengl(const LogFn* log);

/// "OpenGL Version: <version>\n", then "OpenGL Vendor: <vendor>; Renderer: <renderer>\n" when
/// both are known. Needs a current context.
void opengl_version_info(std::ostream& out);

}  // namespace gui

bool operator==(const GLFWvidmode& a, const GLFWvidmode& b);
/// "<width>x<height>; <refresh>Hz; R.G.B <red>.<green>.<blue>".
std::ostream& operator<<(std::ostream& out, const GLFWvidmode& mode);
