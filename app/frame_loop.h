#pragma once
// The frame loop, the application's only scheduler: each frame it polls the window's events,
// follows the window's state and scale, starts a user-interface frame, runs the project actions
// (two hooks: everything up to the windows, then the rendering under the user interface) and
// presents the frame. It never waits for background work.

#include "settings/main_window.h"
#include "stdutils/log_fn.h"

#include <chrono>
#include <functional>

namespace gui {
class GLFWWindowContext;
}
namespace gui {
class DearImGuiContext;
}
namespace logger {
class Logger;
}

namespace app {

/// The loop's state, owned by the assembly.
struct FrameLoopState
{
    explicit FrameLoopState(float& extra_scaling) : ui_extra_scaling(extra_scaling) {}

    /// This frame's time since the logger's time origin.
    std::chrono::steady_clock::duration now{};
    /// Pixels per window unit, and the desktop's DPI ratio.
    float framebuffer_scale = 1.f;
    float window_content_scale = 1.f;
    /// The primary monitor's refresh rate when its video mode was last logged (0 before).
    int monitor_refresh_hz = 0;
    /// Window size and maximised flag, kept up to date for the settings file.
    main_window::Properties window_properties;
    /// The user's extra factor, read every frame (the settings window may change it).
    float& ui_extra_scaling;
    /// This frame's user-interface scaling: content scale / framebuffer scale x extra factor.
    float ui_scaling = 1.f;
    /// Frames drawn so far (frames skipped while iconified not counted).
    unsigned long long frames_drawn = 0;
};

/// A part of the project actions; false ends the loop with a failure.
using FrameHook = std::function<bool(FrameLoopState&)>;

/// Runs frames until the window is asked to close. Returns false when a hook failed.
bool run_frame_loop(gui::GLFWWindowContext& window, gui::DearImGuiContext& imgui, const logger::Logger& logger,
                    const stdutils::io::LogFn& log, FrameLoopState& state, const FrameHook& part_one, const FrameHook& part_two);

}  // namespace app
