#pragma once
// The frame loop, the application's only scheduler: each frame it polls the window's events,
// follows the window's state and scale, starts a user-interface frame, runs the project actions
// (two hooks: everything up to the windows, then the rendering under the user interface) and
// presents the frame. It never waits for background work.
//
// It draws only frames that can differ from the last one: while input comes and for a few
// frames after it, while something animates, and when an event wakes it up (the window's, or
// the empty event a worker posts when its work is over). Otherwise it sleeps until an event, at
// most as long as this frame's content asked (FrameLoopState::request_redraw), so that a window
// nobody touches costs nothing.

#include "settings/main_window.h"
#include "stdutils/log_fn.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>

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
    /// The longest wait before the next frame that this frame's content asks for (zero: it
    /// animates); none: the loop may sleep until an event. Cleared before each frame.
    std::optional<std::chrono::milliseconds> redraw_within;

    /// Asks for another frame within `within` without any event (the soonest request wins).
    void request_redraw(std::chrono::milliseconds within) { redraw_within = redraw_within ? std::min(*redraw_within, within) : within; }
};

/// Whether the next frame is drawn at once or after sleeping until an event. A frame that
/// received input is followed by settle_frames more (hover states, windows sized to their
/// content and held-back key releases take a frame or two to show); a wake-up from a wait by
/// settle_frames - 1 more; a frame whose content asked for a redraw within zero (an animation)
/// by the next. Otherwise the loop waits, bounded by the content's request when there is one.
class RedrawPolicy
{
public:
    static constexpr int settle_frames = 3;

    struct Next
    {
        bool wait = false;                                ///< false: poll the events and draw at once
        std::optional<std::chrono::milliseconds> timeout;  ///< with wait: none = until an event
    };

    /// After a frame was drawn: whether it received input, and the content's request.
    void frame_drawn(bool had_input, std::optional<std::chrono::milliseconds> redraw_within) noexcept
    {
        if (had_input) { m_more_frames = settle_frames; }
        else if (m_more_frames > 0) { --m_more_frames; }
        m_redraw_within = redraw_within;
    }
    /// After a wait ended (an event, or the timeout).
    void woke_up() noexcept { m_more_frames = std::max(m_more_frames, settle_frames - 1); }
    Next next() const noexcept
    {
        if (m_more_frames > 0 || (m_redraw_within && m_redraw_within->count() <= 0)) { return {false, std::nullopt}; }
        return {true, m_redraw_within};
    }

private:
    int m_more_frames = settle_frames;  // the first frames are drawn at once
    std::optional<std::chrono::milliseconds> m_redraw_within;
};

/// A part of the project actions; false ends the loop with a failure.
using FrameHook = std::function<bool(FrameLoopState&)>;

/// Runs frames until the window is asked to close. Returns false when a hook failed.
bool run_frame_loop(gui::GLFWWindowContext& window, gui::DearImGuiContext& imgui, const logger::Logger& logger,
                    const stdutils::io::LogFn& log, FrameLoopState& state, const FrameHook& part_one, const FrameHook& part_two);

}  // namespace app
