#pragma once
// RGBATexture: an offscreen RGBA8 render target with optional multisampling (MSAA) and
// supersampling (SSAA), read back into an image.
//
// Drawing goes into get_framebuffer_id(): the multisampled framebuffer with MSAA, else the
// render framebuffer, both of the render size (base size x SSAA). dump() resolves the samples,
// averages the supersamples down to the base size and reads the pixels back: premultiplied
// colour (as the renderers' blending leaves it), bottom row of the framebuffer first; or
// resolve() and composite() draw that output over another framebuffer (a cached layer). Every
// operation leaves OpenGL as it found it (renderer/gl_state.h).

#include "bitmap/image.h"
#include "geometry/shapes/bounding_box.h"
#include "stdutils/log_fn.h"

#include <array>
#include <memory>
#include <optional>
#include <ostream>

namespace renderer {

class RGBATexture
{
public:
    struct Settings
    {
        int width = 0;  ///< base size, pixels
        int height = 0;
        unsigned msaa_samples = 0;         ///< 0 or 1: none
        unsigned ssaa_factor = 1;          ///< 0 is taken as 1
        unsigned back_framebuffer_id = 0;  ///< the caller's framebuffer
    };

    /// An empty, uninitialized target.
    RGBATexture();
    /// Never throws; check initialized().
    RGBATexture(const Settings& settings, const stdutils::io::LogFn* log);
    ~RGBATexture();
    RGBATexture(RGBATexture&&) noexcept;
    RGBATexture& operator=(RGBATexture&&) noexcept;
    RGBATexture(const RGBATexture&) = delete;
    RGBATexture& operator=(const RGBATexture&) = delete;

    unsigned id() const noexcept;
    bool initialized() const noexcept;
    /// The framebuffer to draw into.
    unsigned get_framebuffer_id() const noexcept;
    /// The render size (base size x SSAA).
    int width() const noexcept;
    int height() const noexcept;
    /// The sample count after clamping (0 without MSAA).
    unsigned msaa_samples() const noexcept;

    /// Reallocates for a new base size; false (logged) when a framebuffer is incomplete or the
    /// size is not positive.
    bool update_framebuffer_size(int width, int height);
    /// A new supersampling factor (0 is taken as 1): the render size follows at once when a base
    /// size was set (false, logged, as update_framebuffer_size). The framebuffers keep their ids.
    bool set_ssaa_factor(unsigned factor);
    unsigned ssaa_factor() const noexcept;
    /// Clears the render and output framebuffers to the colour (the multisampled one to 0).
    void clear_framebuffer(const std::array<float, 4>& color);
    /// (0, 0) .. (render width, render height).
    shapes::BoundingBox2d<float> get_framebuffer_bb() const noexcept;
    /// Resolves the samples and averages the supersamples into the output texture (base size).
    void resolve();
    /// Draws the output texture (as the last resolve() left it) over the whole of `framebuffer`
    /// (of `width` x `height` pixels, the base size for an exact copy), blended as premultiplied
    /// colour over what is there: a cached layer composited over the layers drawn before it.
    /// Only the pixels of `region` (x, y, width, height from the lower left corner), when given,
    /// are touched: a layer whose content covers part of the target costs only that part.
    /// False when the texture or its program is not ready.
    bool composite(unsigned framebuffer, int width, int height, const std::optional<std::array<int, 4>>& region = std::nullopt);
    /// The rendering at the base size, bottom row first, premultiplied RGBA.
    bitmap::Image<bitmap::ColorPixel> dump();

    std::ostream& stream_out(std::ostream& out) const;

private:
    struct Impl;
    std::unique_ptr<Impl> p_impl;
};

std::ostream& operator<<(std::ostream& out, const RGBATexture& texture);

}  // namespace renderer
