#pragma once
// RenderToTexture: renders one draw command offscreen and returns the pixels (PNG export).
//
// The canvas has y growing upwards and the read-back delivers the bottom framebuffer row first,
// so the first row of the returned image shows the smallest world y: the orientation of the
// source image, with no row flipped anywhere. Pixels are premultiplied RGBA.

#include "bitmap/image.h"
#include "geometry/shapes/bounding_box.h"
#include "renderer/rgba_texture.h"
#include "renderer/shape_renderer.h"
#include "renderer/tessellation.h"
#include "stdutils/log_fn.h"

#include <array>
#include <functional>
#include <memory>
#include <span>

namespace renderer {

class RenderToTexture
{
public:
    struct RenderingSettings
    {
        unsigned msaa_samples = 0;
        unsigned ssaa_factor = 1;
        double cbp_length_resolution = 0.75;  ///< pixels
    };

    /// Never throws; check initialized().
    RenderToTexture(int width, int height, unsigned back_framebuffer, const RenderingSettings& settings,
                    const std::array<float, 4>& background_color, const stdutils::io::LogFn* log);
    ~RenderToTexture();
    RenderToTexture(RenderToTexture&&) noexcept;
    RenderToTexture& operator=(RenderToTexture&&) noexcept;
    RenderToTexture(const RenderToTexture&) = delete;
    RenderToTexture& operator=(const RenderToTexture&) = delete;

    bool initialized() const noexcept;
    bool resize_texture(int width, int height);
    void set_background_color(const std::array<float, 4>& color);
    DrawOptions& draw_options();

    /// Lets `fill` set the command's shapes, colours and width, then renders `world_box` fitted
    /// and centred in the texture. An empty image (logged) on failure.
    bitmap::Image<bitmap::ColorPixel> render(const shapes::BoundingBox2d<double>& world_box,
                                             std::function<void(DrawCommand<double>&)> fill);
    /// The same with these commands in drawing order (a layered asset's, see
    /// renderer::asset_draw_commands).
    bitmap::Image<bitmap::ColorPixel> render(const shapes::BoundingBox2d<double>& world_box,
                                             std::span<const DrawCommand<double>> commands);

    /// The canvas of a world box in a render target of width x height pixels (y up, centred).
    static Canvas<double> canvas_for(const shapes::BoundingBox2d<double>& world_box, int width, int height) noexcept;

private:
    /// Renders the commands as they stand.
    bitmap::Image<bitmap::ColorPixel> render_commands(const shapes::BoundingBox2d<double>& world_box);

    struct Impl;
    std::unique_ptr<Impl> p_impl;
};

}  // namespace renderer
