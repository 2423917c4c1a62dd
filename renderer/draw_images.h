#pragma once
// DrawImages: raster images on the GPU, placed in world coordinates and drawn one at a time,
// optionally through a display filter; and the single-texture uploads of the icon atlases.
//
// Images are colour images (RGBA8) or one-channel float planes (bitmap::Component). Image ids
// index a table whose slot 0 is never used (id 0 = "no image"); a deleted slot is reused by the
// next create_new_image(). Pixel (i, j) of an image uploaded at origin (ox, oy) with scale s is
// centred on world (s (ox + i), s (oy + j)).
//
// Programs are owned by one object; objects built from a source share them (never images).
// Every operation sets up the render state it needs and leaves OpenGL as it found it
// (renderer/gl_state.h). Main thread only.

#include "bitmap/component.h"
#include "bitmap/image.h"
#include "renderer/canvas.h"
#include "renderer/draw_list.h"
#include "stdutils/log_fn.h"

#include <array>
#include <memory>
#include <ostream>

namespace renderer {

/// How a component is shown (colour images ignore it).
enum class Filter : int
{
    None = 0,                      ///< texture as it is: the plane in the red channel
    Raw = 1,                       ///< as None
    Grayscale = 2,                 ///< grey levels
    Threshold = 3,                 ///< color_1 where the test holds, color_0 elsewhere
    ThresholdStripes = 4,          ///< still stripes where the test holds
    ThresholdStripesAnimated = 5,  ///< moving stripes (time_frac)
};

struct FilterParams
{
    float threshold = 0.5f;                            ///< compared with the plane's value
    bool threshold_gt = false;                         ///< inverts the comparison
    std::array<float, 4> color_0{0.f, 0.f, 0.f, 1.f};  ///< where the test fails; first stripe band
    std::array<float, 4> color_1{1.f, 1.f, 1.f, 1.f};  ///< where the test holds; second stripe band
    float gap_0 = 4.f;                                 ///< pixels of the color_0 band
    float gap_1 = 4.f;                                 ///< pixels of the color_1 band
    float ramp = 1.f;                                  ///< horizontal shift per pixel row
    float time_frac = 0.f;                             ///< animation phase, in stripe periods
};

class DrawImages
{
public:
    struct Settings
    {
        unsigned back_framebuffer_id = 0;    ///< the caller's framebuffer (the window's back buffer)
        unsigned render_framebuffer_id = 0;  ///< target of backgrounds and images
    };

    /// Places an image at the world origin.
    static constexpr std::array<int, 2> ORIGIN{0, 0};

    /// An owner of its programs. Never throws; check initialized().
    DrawImages(const Settings& settings, const stdutils::io::LogFn* log);
    /// Shares the source's programs (the settings are not consulted).
    DrawImages(const Settings& settings, const DrawImages& source);
    ~DrawImages();
    DrawImages(DrawImages&&) noexcept;
    DrawImages& operator=(DrawImages&&) noexcept;
    DrawImages(const DrawImages&) = delete;
    DrawImages& operator=(const DrawImages&) = delete;

    unsigned id() const noexcept;
    unsigned owner_id() const noexcept;
    bool initialized() const noexcept;
    int width() const noexcept;
    int height() const noexcept;

    /// Records the target size when both are positive (the framebuffer is the caller's).
    bool update_framebuffer_size(int width, int height);
    void clear_framebuffer(const std::array<float, 4>& color);
    void set_viewport_background_color(const std::array<float, 4>& color) noexcept;
    void set_viewport_background_color(float r, float g, float b, float a) noexcept;
    void set_viewport_background_alt_color(const std::array<float, 4>& color) noexcept;
    void set_viewport_background_alt_color(float r, float g, float b, float a) noexcept;
    void set_viewport_background_checker_side_log2(unsigned side_log2) noexcept;

    /// Deletes every texture; the table keeps its empty slot 0.
    void clear_all();
    /// A free slot (the first from 1 up, else a new one) with a new texture; 0 when none.
    unsigned create_new_image();
    /// create_new_image() then upload.
    unsigned upload(const bitmap::Image<bitmap::ColorPixel>& image, const std::array<int, 2>& origin, float scale);
    unsigned upload(const bitmap::Component& component, const std::array<int, 2>& origin, float scale);
    /// Replaces the contents of an id and returns it; id 0 returns 0. Throws
    /// std::invalid_argument "Invalid image id" for an id outside the table or without texture,
    /// std::runtime_error "Image with width == 0" for an empty width.
    unsigned upload(unsigned id, const bitmap::Image<bitmap::ColorPixel>& image, const std::array<int, 2>& origin, float scale);
    unsigned upload(unsigned id, const bitmap::Component& component, const std::array<int, 2>& origin, float scale);
    /// Throws std::out_of_range "Out of range image id" for id 0 or outside the table.
    void delete_image(unsigned id);
    bool is_valid_id(unsigned id) const noexcept;

    /// The image quad (4 x (x, y, z, u, v), strip order) of an id, for inspection.
    std::array<float, 20> image_vertices(unsigned id) const;

    /// Draws one image. Throws std::out_of_range "image id out of range" outside the table;
    /// draws nothing before the size is set or for an empty slot. `params` may be null for
    /// filters 0 to 2.
    void render(unsigned id, const Canvas<float>& canvas, CanvasHalf half, Filter filter, const FilterParams* params);
    void render_viewport_background(const Canvas<float>& canvas, BackgroundOptions option);

    std::ostream& stream_out(std::ostream& out) const;

private:
    struct Impl;
    std::unique_ptr<Impl> p_impl;
};

std::ostream& operator<<(std::ostream& out, const DrawImages& images);

/// An RGBA8 texture of the image (nearest filtering, clamped to a transparent border); 0 when
/// no texture could be generated.
unsigned upload_texture(const bitmap::Image<bitmap::ColorPixel>& image);
/// A one-channel float texture of stride x height from the component's first pixel.
unsigned upload_texture(const bitmap::Component& component);
void delete_texture(unsigned long id);

}  // namespace renderer
