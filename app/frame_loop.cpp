#include "app/frame_loop.h"

#include "gui/glfw_window_context.h"
#include "gui/ui_context.h"
#include "stdutils/logger.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <sstream>
#include <thread>

namespace app {

namespace {
namespace Severity = stdutils::io::Severity;
using stdutils::io::log_if;
}  // namespace

bool run_frame_loop(gui::GLFWWindowContext& window, gui::DearImGuiContext& imgui, const logger::Logger& logger,
                    const stdutils::io::LogFn& log, FrameLoopState& state, const FrameHook& part_one, const FrameHook& part_two)
{
    GLFWwindow* const handle = window.window();
    if (!handle) { return false; }
    GLFWvidmode last_monitor_mode{};  // when it was last logged
    RedrawPolicy redraw;
    while (!glfwWindowShouldClose(handle))
    {
        // 1. Events (the callbacks run here) and this frame's time. When nothing changed and
        // nothing animates, sleep until an event comes (or the content's deadline).
        const RedrawPolicy::Next next = redraw.next();
        if (!next.wait) { glfwPollEvents(); }
        else
        {
            if (next.timeout) { glfwWaitEventsTimeout(std::chrono::duration<double>(*next.timeout).count()); }
            else { glfwWaitEvents(); }
            redraw.woke_up();
        }
        const auto frame_start = std::chrono::steady_clock::now();
        state.now = frame_start - logger.time_server();

        // 2. Nothing to draw into: sleep instead of spinning.
        const auto status = window.window_status();
        const auto [fb_width, fb_height] = window.framebuffer_size();
        if (status.iconified || fb_width == 0 || fb_height == 0)
        {
            imgui.sleep(10);
            continue;
        }

        // 3. The monitor, logged when its video mode changes (always on the first frame).
        if (GLFWmonitor* monitor = glfwGetPrimaryMonitor())
        {
            if (const GLFWvidmode* mode = glfwGetVideoMode(monitor); mode && !(*mode == last_monitor_mode))
            {
                std::ostringstream msg;
                msg << "Monitor: " << *mode;
                log_if(log, Severity::INFO, msg.str());
                last_monitor_mode = *mode;
                state.monitor_refresh_hz = mode->refreshRate;
            }
        }

        // 4. Pixel density of the framebuffer and of the desktop.
        if (window.get_framebuffer_scale(state.framebuffer_scale))
        {
            std::ostringstream msg;
            msg << "Framebuffer content scale: " << state.framebuffer_scale << "x";
            log_if(log, Severity::INFO, msg.str());
        }
        if (window.get_window_content_scale(state.window_content_scale))
        {
            std::ostringstream msg;
            msg << "Window content scale (DPI ratio): " << state.window_content_scale << "x";
            log_if(log, Severity::INFO, msg.str());
        }

        // 5. The user-interface frame at this frame's scaling. The content scale counts pixels
        // per window unit as the desktop sees them, the framebuffer scale as the window library
        // does: their ratio is what the user interface must still scale by.
        state.ui_scaling = state.window_content_scale / state.framebuffer_scale * state.ui_extra_scaling;
        imgui.new_frame();
        imgui.set_ui_scaling(state.ui_scaling);
        state.redraw_within.reset();
        // A text field's cursor blinks (on for 0.8 s, off for 0.4 s).
        if (imgui.text_input_active()) { state.request_redraw(std::chrono::milliseconds(400)); }

        // 6. Project actions, part one.
        bool ok = !part_one || part_one(state);

        // 7. The window geometry for the settings file; the size only while not maximised.
        const bool maximized = window.window_status().maximized;
        state.window_properties.maximized = maximized;
        if (!maximized)
        {
            const auto [width, height] = window.window_size();
            state.window_properties.width = width;
            state.window_properties.height = height;
        }

        // 8. Project actions, part two.
        if (ok && part_two) { ok = part_two(state); }

        // 9. Present.
        imgui.render();
        glfwSwapBuffers(handle);
        ++state.frames_drawn;
        if (!ok) { return false; }
        redraw.frame_drawn(imgui.input_this_frame(), state.redraw_within);

        // Swap interval 1 paces the loop on a desktop. Some X servers (a virtual one, without a
        // display to synchronise with) return from the swap at once, and the loop would then run
        // hundreds of frames a second and take the cores from the pipeline's threads: wait out
        // the rest of 90% of one refresh period (60 Hz when the monitor does not tell).
        const int refresh_hz = state.monitor_refresh_hz > 0 ? state.monitor_refresh_hz : 60;
        std::this_thread::sleep_until(frame_start + std::chrono::microseconds(900000 / refresh_hz));
    }
    return true;
}

}  // namespace app
