/*
 * Keeps, for every FontManager alive, its font file's bytes and the set of pixel sizes it needs,
 * and rebuilds the single ImGui atlas from all of them. Managers join a global registry when
 * constructed and leave it when destroyed. Registration and unregistration rebuild the atlas at
 * once when it is not locked. A newly requested size or a density change only marks the registry
 * dirty, for rebuild_font_atlas_if_needed between frames. push_font looks up the baked font for a
 * step; on a miss it records the size and pushes the nearest baked font.
 */
#include "gui/fonts.h"

#include "stdutils/io.h"

#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace gui {

namespace {

namespace Severity = stdutils::io::Severity;
using stdutils::io::log_if;

// Steps baked from the start, so that the usual sizes never need a frame to appear.
constexpr int prebaked_steps[] = {-1, 0, 1, 2};

// The pixel size Dear ImGui's built-in font is designed for.
constexpr float builtin_font_size = 13.f;

}  // namespace

// The keys of baked and the values in sizes are unscaled pixel sizes, so lookups do not depend on
// the display density. pushed and depth grow and shrink together.
struct FontManager::Impl
{
    bool loaded = false;
    std::vector<unsigned char> bytes;  // the font file; the atlas reads it at every rebuild
    std::string name;                  // at most 40 bytes, the atlas's name field
    float size = builtin_font_size;
    float step = 1.25f;
    unsigned depth = 0;
    std::set<int> sizes;           // pixel sizes (before density) to bake
    std::map<int, ImFont*> baked;  // pixel size -> font of the current atlas
    std::vector<ImFont*> pushed;   // what push_font pushed, to pop it exactly

    // Linear scan of the baked fonts. The map iterates in ascending size and only a strictly
    // smaller distance replaces the best, so ties keep the smaller size. With 13 and 19 baked and
    // px 16, the result is 13. With nothing baked, the result is null.
    ImFont* nearest(int px) const
    {
        ImFont* best = nullptr;
        int best_distance = 0;
        for (const auto& [size_px, font] : baked)
        {
            const int distance = std::abs(size_px - px);
            if (!best || distance < best_distance)
            {
                best = font;
                best_distance = distance;
            }
        }
        return best;
    }
};

namespace {

// Shared by all managers: managers fixes the order of fonts in the atlas, and default_manager is
// the one chosen by set_as_the_default_font.
struct FontRegistry
{
    std::vector<FontManager::Impl*> managers;  // creation order
    const FontManager::Impl* default_manager = nullptr;
    float density = 1.f;
    bool dirty = false;
};

FontRegistry& registry()
{
    // A function-local static is created on first use, so it exists before any manager registers,
    // whatever the order of static initialisation.
    static FontRegistry r;
    return r;
}

// ImGui sets Locked on the atlas while a frame is in progress, and the atlas must not be changed
// then.
bool atlas_available() { return ImGui::GetCurrentContext() != nullptr && !ImGui::GetIO().Fonts->Locked; }

/// The atlas of the current context rebuilt from every registered manager.
void rebuild_font_atlas()
{
    FontRegistry& r = registry();
    ImGuiIO& io = ImGui::GetIO();
    ImFontAtlas* atlas = io.Fonts;
    // Read before Clear, which resets TexID. It decides below whether the renderer's texture has
    // to be recreated.
    const bool had_texture = atlas->TexID != ImTextureID{};  // Clear() forgets it
    atlas->Clear();
    for (FontManager::Impl* m : r.managers)
    {
        // Clear invalidates every ImFont pointer, so baked is refilled from scratch. A size that
        // fails to be added stays out of baked.
        m->baked.clear();
        for (const int px : m->sizes)
        {
            ImFontConfig config;
            // The density is applied only here. For example, px 20 at density 1.5 bakes a 30-pixel
            // font that is still stored under key 20. max keeps very small products at one pixel
            // or more.
            config.SizePixels = std::max(1.f, static_cast<float>(px) * r.density);
            ImFont* font = nullptr;
            if (m->loaded)
            {
                // Without this, the atlas would free the buffer when cleared, and the manager's
                // bytes must survive every rebuild.
                config.FontDataOwnedByAtlas = false;  // the manager keeps the bytes
                // Copying at most size - 1 bytes leaves the last byte of Name unwritten.
                std::strncpy(config.Name, m->name.c_str(), sizeof(config.Name) - 1);
                font = atlas->AddFontFromMemoryTTF(m->bytes.data(), static_cast<int>(m->bytes.size()), config.SizePixels, &config);
            }
            else { font = atlas->AddFontDefault(&config); }
            if (font) { m->baked[px] = font; }
        }
    }
    // With no managers, or none that added a font, one default font is added so that Build has
    // something to bake.
    if (atlas->Fonts.empty()) { atlas->AddFontDefault(); }
    atlas->Build();
    // The default font: the chosen manager's base size, else the first manager's.
    io.FontDefault = nullptr;
    // The manager picked by set_as_the_default_font wins; otherwise the first registered one. With
    // no managers, FontDefault stays null.
    const FontManager::Impl* main = r.default_manager ? r.default_manager : r.managers.empty() ? nullptr : r.managers.front();
    if (main)
    {
        // When the base size is not baked, FontDefault stays null and ImGui falls back to its
        // first font.
        const auto it = main->baked.find(static_cast<int>(main->size));
        if (it != main->baked.end()) { io.FontDefault = it->second; }
    }
    // The renderer's texture, when it exists already (before the first frame it is made from
    // the atlas as it then is).
    if (io.BackendRendererUserData != nullptr && had_texture)
    {
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ImGui_ImplOpenGL3_CreateFontsTexture();
    }
    r.dirty = false;
}

void request_rebuild()
{
    registry().dirty = true;
    // The atlas is rebuilt at once when it is not locked; otherwise the dirty flag waits for
    // rebuild_font_atlas_if_needed.
    if (atlas_available()) { rebuild_font_atlas(); }
}

/// True when stb_truetype (the rasteriser inside the atlas) can open the font; the atlas
/// aborts on data it cannot read.
bool is_readable_font(const std::vector<unsigned char>& bytes)
{
    // Data under 12 bytes is rejected before stb_truetype reads it.
    if (bytes.size() < 12) { return false; }
    // Index 0 selects the first font of a file. A negative offset means the data is not recognised
    // as a font.
    const int offset = stbtt_GetFontOffsetForIndex(bytes.data(), 0);
    if (offset < 0) { return false; }
    stbtt_fontinfo info;
    return stbtt_InitFont(&info, bytes.data(), offset) != 0;
}

void register_manager(FontManager::Impl* m)
{
    // Adds the sizes for steps -1 to 2; the set drops duplicates. With the built-in 13 and 1.25
    // these are 10, 13, 16 and 20; with 16 they are 13, 16, 20 and 25.
    for (const int step : prebaked_steps) { m->sizes.insert(static_cast<int>(font_size_at_step(m->size, m->step, step))); }
    registry().managers.push_back(m);
    request_rebuild();
}

void unregister_manager(FontManager::Impl* m)
{
    FontRegistry& r = registry();
    r.managers.erase(std::remove(r.managers.begin(), r.managers.end(), m), r.managers.end());
    // Clearing the default makes the next rebuild fall back to the first remaining manager.
    if (r.default_manager == m) { r.default_manager = nullptr; }
    r.dirty = true;
    if (atlas_available()) { rebuild_font_atlas(); }
}

/// Adds the file to the manager when it is a readable font; logs why not otherwise.
void load_bytes(FontManager::Impl& m, std::vector<unsigned char>&& bytes, std::string_view name, float size, const LogFn& log)
{
    if (bytes.empty())
    {
        log_if(log, Severity::WARN, "Failed loading font file " + std::string(name));
        return;
    }
    // !(size > 0) also rejects NaN.
    if (!(size > 0.f) || !is_readable_font(bytes))
    {
        log_if(log, Severity::WARN, "Failed loading font from mem " + std::string(name));
        return;
    }
    m.bytes = std::move(bytes);
    m.name = std::string(name.substr(0, 40));
    m.size = size;
    // loaded is set last. Any failure above leaves the manager on the built-in font at its default
    // size of 13.
    m.loaded = true;
    log_if(log, Severity::TRACE, "Loaded font " + std::string(name));
}

}  // namespace

float font_size_at_step(float size, float factor, int step) noexcept
{
    // For example, 13 at step 2 gives 13 * 1.5625 = 20.3, rounded to 20. 90 at step 1 gives 112.5,
    // rounded to 113, then clamped to 100.
    const float scaled = std::round(size * std::pow(factor, static_cast<float>(step)));
    return std::clamp(scaled, 1.f, 100.f);
}

FontManager::FontManager(float step) : p_impl(std::make_unique<Impl>())
{
    p_impl->step = step;
    register_manager(p_impl.get());
}

FontManager::FontManager(const std::filesystem::path& folder, std::string_view file_name, float size, const LogFn& log, float step)
    : p_impl(std::make_unique<Impl>())
{
    p_impl->step = step;
    std::error_code ec;
    const std::filesystem::path file = folder / file_name;
    // The error_code overloads do not throw; when an error occurs they report false.
    if (!std::filesystem::is_directory(folder, ec))
    {
        log_if(log, Severity::WARN, "Font directory " + stdutils::io::details::quoted(folder) + " not found");
    }
    else if (!std::filesystem::exists(file, ec)) { log_if(log, Severity::WARN, "Font file " + std::string(file_name) + " not found"); }
    else
    {
        // An empty buffer is logged by load_bytes as a failed load.
        const auto buffer = stdutils::io::dump_bin_file_to_memory(file, log);
        const auto* first = reinterpret_cast<const unsigned char*>(buffer.data());
        load_bytes(*p_impl, std::vector<unsigned char>(first, first + buffer.size()), file_name, size, log);
    }
    // Registered after loading, so the prebaked sizes come from the file's size. This also happens
    // on failure, so the manager still bakes the built-in font.
    register_manager(p_impl.get());
}

FontManager::FontManager(stdutils::Span<const std::byte> bytes, std::string_view name, float size, const LogFn& log, float step)
    : p_impl(std::make_unique<Impl>())
{
    p_impl->step = step;
    const auto* first = reinterpret_cast<const unsigned char*>(bytes.data());
    load_bytes(*p_impl, std::vector<unsigned char>(first, first + bytes.size()), name, size, log);
    register_manager(p_impl.get());
}

FontManager::~FontManager()
{
    // A moved-from manager has a null p_impl and unregisters nothing.
    if (p_impl) { unregister_manager(p_impl.get()); }
}

// The registry holds the Impl pointer, not the FontManager. Moving the unique_ptr therefore keeps
// the registration valid, and the source is left null.
FontManager::FontManager(FontManager&&) noexcept = default;

FontManager& FontManager::operator=(FontManager&& other) noexcept
{
    if (this != &other)
    {
        // The old Impl leaves the registry before the assignment destroys it, so the registry
        // never keeps a pointer to freed memory.
        if (p_impl) { unregister_manager(p_impl.get()); }
        p_impl = std::move(other.p_impl);
    }
    return *this;
}

bool FontManager::successfully_loaded() const noexcept { return p_impl && p_impl->loaded; }

bool FontManager::set_as_the_default_font() const
{
    if (!successfully_loaded()) { return false; }
    registry().default_manager = p_impl.get();
    if (ImGui::GetCurrentContext())
    {
        // The font takes effect now when the base size is already baked. The next rebuild applies
        // it again through default_manager.
        const auto it = p_impl->baked.find(static_cast<int>(p_impl->size));
        if (it != p_impl->baked.end()) { ImGui::GetIO().FontDefault = it->second; }
    }
    return true;
}

float FontManager::size() const noexcept { return p_impl ? p_impl->size : builtin_font_size; }

float FontManager::step_factor() const noexcept { return p_impl ? p_impl->step : 1.25f; }

void FontManager::push_font(int step)
{
    if (!p_impl || !ImGui::GetCurrentContext()) { return; }
    Impl& m = *p_impl;
    // The same rounding and clamping as the prebaked sizes, so a prebaked step always finds its
    // font.
    const int px = static_cast<int>(font_size_at_step(m.size, m.step, step));
    ImFont* font = nullptr;
    if (const auto it = m.baked.find(px); it != m.baked.end()) { font = it->second; }
    else
    {
        // Baked before the next frame; the nearest size stands in until then.
        m.sizes.insert(px);
        registry().dirty = true;
        font = m.nearest(px);
    }
    // A manager with nothing baked pushes the current font again, so that later push and pop calls
    // stay balanced.
    if (!font) { font = ImGui::GetFont(); }
    ImGui::PushFont(font);
    m.pushed.push_back(font);
    ++m.depth;
}

void FontManager::pop_font()
{
    // With depth 0 nothing is popped, so a stray pop_font cannot remove a font that another
    // manager pushed.
    if (!p_impl || p_impl->depth == 0 || !ImGui::GetCurrentContext()) { return; }
    ImGui::PopFont();
    p_impl->pushed.pop_back();
    --p_impl->depth;
}

unsigned FontManager::pushed_depth() const noexcept { return p_impl ? p_impl->depth : 0u; }

void set_font_density(float density)
{
    // Zero, negative and NaN densities are ignored.
    if (!(density > 0.f)) { return; }
    FontRegistry& r = registry();
    // An unchanged density does not mark the atlas for a rebuild.
    if (density != r.density)
    {
        r.density = density;
        r.dirty = true;
    }
}

float font_density() noexcept { return registry().density; }

bool rebuild_font_atlas_if_needed()
{
    // While the atlas is locked this returns false and the dirty flag stays set for a later call.
    if (!registry().dirty || !atlas_available()) { return false; }
    rebuild_font_atlas();
    return true;
}

}  // namespace gui
