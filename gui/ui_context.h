#pragma once
// The process-wide Dear ImGui context with its GLFW and OpenGL 3 back ends, the main font and
// the user-interface scaling.
//
// `DearImGuiContext` is a facade: its state lives in one process-wide implementation, replaced
// when a new context is constructed and released when the context is destroyed. Widgets reach
// it through free functions (`ImGui::PushFontSize`, `ImGui::SetCustomMouseCursor`).
//
// Main thread only; fonts are registered before the first frame.

#include "stdutils/log_fn.h"
#include "stdutils/span.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string_view>

struct GLFWwindow;

namespace gui {

class DearImGuiContext
{
public:
    /// Construction flags.
    static constexpr unsigned no_ini_file = 1u;     // the library keeps no settings file itself
    static constexpr unsigned custom_cursors = 2u;  // our cursor manager chooses the pointer

    /// Creates the library context and its back ends on `window`. `failed` is set when the
    /// window is null, the library's version check fails or a back end fails; exceptions are
    /// caught and reported the same way.
    DearImGuiContext(GLFWwindow* window, bool& failed, unsigned flags);
    ~DearImGuiContext();
    DearImGuiContext(const DearImGuiContext&) = delete;
    DearImGuiContext& operator=(const DearImGuiContext&) = delete;

    /// "Dear ImGui <version> (Backend platform: <name>, renderer: <name>)\n", then the GLFW
    /// version line and the OpenGL lines.
    void backend_info(std::ostream& out) const;

    /// Rebuilds the font atlas when needed, starts the back-end frames and the library frame,
    /// and shows the cursor asked for in the previous frame. `before_library_frame`, when given,
    /// runs between the back ends' frames and the library's: the place where tests write the
    /// pointer and keys of a frame.
    void new_frame(const std::function<void()>& before_library_frame = {}) const;
    /// Ends the library frame and draws it into the current framebuffer.
    void render() const;

    /// Replaces the main font by `folder` / `file_name` at `size` pixels (steps of 1.25) and makes
    /// it the default font. False when it could not be loaded: the built-in font stays in use.
    /// `scale_style`: the style's sizes follow the user-interface scaling.
    bool register_main_font(const std::filesystem::path& folder, std::string_view file_name, float size, bool scale_style,
                            const stdutils::io::LogFn& log);
    bool register_main_font(stdutils::Span<const std::byte> bytes, std::string_view name, float size, bool scale_style,
                            const stdutils::io::LogFn& log);
    /// A folder given as text (a literal would otherwise also match the bytes overload).
    bool register_main_font(const char* folder, std::string_view file_name, float size, bool scale_style, const stdutils::io::LogFn& log)
    {
        return register_main_font(std::filesystem::path(folder), file_name, size, scale_style, log);
    }

    /// Called every frame: the style's sizes (when fonts scale the style) are the unscaled ones
    /// times `scale`, never compounded; fonts are baked at `scale` from the next frame on.
    void set_ui_scaling(float scale);
    float ui_scaling() const noexcept;

    /// The main font at a size step (1.25 per step), and back.
    void push_font(int step);
    void pop_font();

    /// Whether the frame started last received input: the pointer moved or a button or key is
    /// down or was released, the wheel turned, or text was typed. A frame loop that sleeps while
    /// nothing happens keeps drawing while this holds.
    bool input_this_frame() const;
    /// A text field has the keyboard (its cursor blinks).
    bool text_input_active() const;

    /// Pauses the calling thread (the frame loop while the window shows nothing).
    void sleep(int milliseconds) const;

    /// Hands the library's window entries of the file to it (ini::dear_imgui_window_entries);
    /// nothing when the path is empty or names nothing.
    void load_ini_settings_from_file(const std::filesystem::path& ini, const stdutils::io::LogFn& log) const;
    /// Appends "\n# Dear ImGui\n\n" and the library's entries to the file.
    void append_ini_settings_to_file(const std::filesystem::path& ini, const stdutils::io::LogFn& log) const;

    struct Impl;
};

}  // namespace gui
