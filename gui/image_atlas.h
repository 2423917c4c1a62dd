#pragma once
// The pictures of the interface packed into textures: the icon atlas (at 1x, and at 2x by pixel
// doubling for scalings from 1.5 up) and the application's logo, drawn as textured rectangles
// through Dear ImGui. Both atlases are built on first use (an OpenGL context must be current)
// and live until the process ends; their textures go with the context.

#include "bitmap/atlas.h"
#include "bitmap/image.h"
#include "stdutils/log_fn.h"

#include <imgui.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

class GLFWWindowContext;

namespace gui {

/// One texture and where each packed image lies in it.
struct ImageAtlas
{
    struct Coordinates
    {
        ImVec2 size;  // pixels
        ImVec2 uv0;   // top-left texture coordinates
        ImVec2 uv1;   // bottom-right texture coordinates
    };
    ImTextureID texture_id = nullptr;  // the OpenGL texture name as the library's texture id
    unsigned gl_texture = 0;
    ImVec2 size = ImVec2(0.f, 0.f);
    std::vector<Coordinates> coordinates;
    std::string name = "none";
};

/// The coordinates of a packing map in an atlas of its size.
std::vector<ImageAtlas::Coordinates> build_imgui_image_atlas_internal(const bitmap::atlas::PackingMap& map);
/// Uploads the packed image as a texture and computes its coordinates. A texture id of 0 is
/// logged (code 1) as the name followed by " ImageAtlas: Null texture id".
ImageAtlas build_imgui_image_atlas(bitmap::atlas::PackedImages<bitmap::ColorPixel>&& packed, const stdutils::io::LogFn& log,
                                   std::string_view name);

/// The 42 images of the icon atlas.
enum class IconIndex : unsigned
{
    SquareFrame = 0,
    SquareFramePressed,
    ColorSelection,
    ColorSelectionPressed,
    EyeClosed,
    EyeOpen,
    ViewSourceInSplit,
    ViewContoursInSplit,
    ViewContoursSegmentation,
    Pipette,
    PipetteDisabled,
    PipettePressed,
    ZoomOut,
    ZoomIn,
    ZoomActualSize,
    ZoomFit,
    ViewSplit,
    ViewSplitPressed,
    ViewFlip,
    Poulpi,
    Grayscale,
    GrayscalePressed,
    Info,
    InfoPressed,
    CornersNo,
    CornersWith,
    Nodes,
    NodesPressed,
    Invert,
    InvertPressed,
    PathStyleFilled,
    PathStyleFilledOutline,
    PathStyleOutline,
    Bird,
    BirdSilhouette,
    PoulpiSilhouette,
    TrashCan,
    Checkerboard,
    CheckerboardPressed,
    Upscale,
    UpscalePressed,
    Separator,
    AllColors,
    AllColorsPressed,
    LayeringStacked,
    LayeringCutout,
    Count
};
inline constexpr unsigned icon_count = static_cast<unsigned>(IconIndex::Count);
static_assert(icon_count == 46);

/// A pressed toggle: the outermost ring in the toggle border colour, the next ring transparent,
/// every pixel inside blended over the pressed toggle colour.
bitmap::Image<bitmap::ColorPixel> make_pressed_variant(const bitmap::Image<bitmap::ColorPixel>& icon);
/// Every pixel as a 2 x 2 block.
bitmap::Image<bitmap::ColorPixel> double_pixels(const bitmap::Image<bitmap::ColorPixel>& image);
/// The 46 images in index order: drawn in code, decoded from the icon files, pressed variants.
std::vector<bitmap::Image<bitmap::ColorPixel>> build_icon_images(const stdutils::io::LogFn& log);
/// Packed 16 per row with a margin of 1, transparent elsewhere: 416 x 78.
bitmap::atlas::PackedImages<bitmap::ColorPixel> pack_icon_images(const std::vector<bitmap::Image<bitmap::ColorPixel>>& images);

class IconAtlas
{
public:
    explicit IconAtlas(const stdutils::io::LogFn& log);
    void set_ui_scaling(float scaling) noexcept { m_scaling = scaling; }
    /// The 2x atlas from a scaling of 1.5 up, else the 1x atlas.
    const ImageAtlas& current_atlas() const noexcept { return m_scaling >= 1.5f ? m_x2 : m_x1; }
    std::array<const ImageAtlas*, 2> all_atlases() const noexcept { return {&m_x1, &m_x2}; }
    /// The icon's size in pixels in the current atlas. An index beyond the atlas throws
    /// std::out_of_range.
    ImVec2 icon_size(IconIndex index) const;

private:
    float m_scaling = 1.f;
    ImageAtlas m_x1;
    ImageAtlas m_x2;
};

class AppImgAtlas
{
public:
    explicit AppImgAtlas(const stdutils::io::LogFn& log);
    const ImageAtlas& atlas() const noexcept { return m_atlas; }

private:
    ImageAtlas m_atlas;
};

/// The process-wide atlases, built on first use.
IconAtlas& get_icon_atlas(const stdutils::io::LogFn& log);
const AppImgAtlas& get_app_img_atlas(const stdutils::io::LogFn& log);

/// The icon as an image, with `tooltip` when hovered.
void imgui_transparent_icon(const IconAtlas& atlas, IconIndex index, const char* tooltip);
/// An image button without frame, padding or background; true when clicked.
bool imgui_transparent_icon_button(const char* id, const IconAtlas& atlas, IconIndex index, const char* tooltip);
/// The logo at its size with a 1-pixel border in the logo border colour.
void show_app_logo(const stdutils::io::LogFn& log);

/// The logo as the window's icon (desktops here take it from the window).
void set_window_icon(GLFWWindowContext& window, const stdutils::io::LogFn& log);

}  // namespace gui
