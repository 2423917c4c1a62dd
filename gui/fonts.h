#pragma once
// Fonts of the user interface, at sized steps and at the display density.
//
// Dear ImGui 1.86 bakes every font at one pixel size into its atlas (it has no PushFont(size) and
// no density scale of its own). So a `FontManager` keeps its font file in memory and the atlas
// holds one baked font per size in use: the base size and the steps -1..2 from the start, other
// steps on first request. A size asked for in the middle of a frame is baked between frames
// (`rebuild_font_atlas_if_needed`, called by the context before each frame); until then the
// nearest baked size stands in. The display density (the user-interface scaling) multiplies the
// pixel size of every baked font, so a change of scaling rebuilds the atlas once.
//
// The atlas is global to the library's context; every manager alive takes part in each rebuild,
// in creation order. Main thread only.

#include "stdutils/log_fn.h"
#include "stdutils/span.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string_view>

struct ImFont;

namespace gui {

using stdutils::io::LogFn;

/// The pixel size at a step: `size` x `factor`^`step`, rounded half away from zero and clamped
/// to 1..100. With 16 and 1.25: step 1 gives 20, step 2 gives 25, step -1 gives 13.
float font_size_at_step(float size, float factor, int step) noexcept;

class FontManager
{
public:
    /// No file: the library's built-in font.
    explicit FontManager(float step = 1.25f);
    /// The TrueType file `folder` / `file_name` at `size` pixels. Problems are logged (code 2);
    /// the built-in font then stands in and `successfully_loaded()` is false.
    FontManager(const std::filesystem::path& folder, std::string_view file_name, float size, const LogFn& log, float step = 1.25f);
    /// The same from the bytes of a font file; `name` names it in messages and in the atlas.
    FontManager(stdutils::Span<const std::byte> bytes, std::string_view name, float size, const LogFn& log, float step = 1.25f);
    /// A folder given as text (a literal would otherwise also match the bytes overload).
    FontManager(const char* folder, std::string_view file_name, float size, const LogFn& log, float step = 1.25f)
        : FontManager(std::filesystem::path(folder), file_name, size, log, step)
    {}
    /// Removes its fonts from the atlas.
    ~FontManager();
    FontManager(FontManager&&) noexcept;
    FontManager& operator=(FontManager&&) noexcept;
    FontManager(const FontManager&) = delete;
    FontManager& operator=(const FontManager&) = delete;

    bool successfully_loaded() const noexcept;
    /// When loaded, makes the base-size font the library's default font; else changes nothing.
    bool set_as_the_default_font() const;
    /// The base size in pixels, before the display density.
    float size() const noexcept;
    /// The factor between two steps.
    float step_factor() const noexcept;
    /// Pushes the font at `size` x step factor^`step` (see `font_size_at_step`).
    void push_font(int step);
    /// Pops only what this manager pushed.
    void pop_font();
    /// Number of fonts pushed and not popped.
    unsigned pushed_depth() const noexcept;

    struct Impl;

private:
    std::unique_ptr<Impl> p_impl;
};

/// The display density every font is baked at (the user-interface scaling); a change takes effect
/// at the next rebuild.
void set_font_density(float density);
float font_density() noexcept;

/// Rebuilds the atlas when a size was requested or the density changed, and refreshes the
/// renderer's font texture. Must run between frames (the atlas is locked during a frame).
/// Returns true when it rebuilt.
bool rebuild_font_atlas_if_needed();

}  // namespace gui
