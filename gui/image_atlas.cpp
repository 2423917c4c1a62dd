/*
 * Builds the application's icon and logo textures for ImGui. Some 24-pixel pictures are drawn in
 * code and others are parsed from embedded files, and pressed and disabled variants are derived
 * from them. The list is packed into one atlas image, and that image is uploaded as an OpenGL
 * texture twice: once as is and once pixel-doubled. Packing rectangles become pixel sizes plus
 * normalised texture coordinates. The atlases are function-local statics built on first use, so
 * that first call needs a current OpenGL context. The widget helpers then draw one atlas entry,
 * looked up by its index in build_icon_images, as an image or as a borderless button with a
 * tooltip.
 */
#include "gui/image_atlas.h"

#include "gui/embedded_files.h"
#include "gui/glfw_window_context.h"
#include "gui/style.h"
#include "gui/widgets.h"
#include "stdutils/color.h"

#include <epoxy/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace gui {

namespace {

namespace Severity = stdutils::io::Severity;
using bitmap::ColorPixel;
using Image = bitmap::Image<ColorPixel>;

// All-zero pixel: the background of every drawn picture, the ring cleared around pressed variants
// and the padding between packed images.
constexpr ColorPixel transparent{0, 0, 0, 0};
// Side of the pictures drawn in code; their hard-coded pixel coordinates assume 24.
constexpr std::uint32_t icon_side = 24;

// Converts float components through stdutils::RGBAColor, which yields the 8-bit channels.
ColorPixel to_pixel(const std::array<float, 4>& c)
{
    const stdutils::RGBAColor b(c);
    return ColorPixel{b.r, b.g, b.b, b.a};
}

// Inverse of to_pixel up to rounding, so a pixel can be blended in float and converted back.
std::array<float, 4> to_float(const ColorPixel& p) { return {p.r / 255.f, p.g / 255.f, p.b / 255.f, p.a / 255.f}; }

// Clips to the image, so bounds outside it are skipped and x1 < x0 draws nothing; (3, 3, 3, 20)
// draws a column one pixel wide.
void fill_rect(Image& img, int x0, int y0, int x1, int y1, ColorPixel c)  // inclusive bounds
{
    for (int y = std::max(y0, 0); y <= std::min<int>(y1, static_cast<int>(img.height()) - 1); ++y)
    {
        for (int x = std::max(x0, 0); x <= std::min<int>(x1, static_cast<int>(img.width()) - 1); ++x)
        {
            img(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)) = c;
        }
    }
}

// -- Pictures drawn in code -------------------------------------------------------------------

/// Transparent, with an opaque black frame 2 pixels thick whose outer edge runs from 4 to 19.
Image square_frame()
{
    // Each side is a 2-pixel band; the bands overlap at the corners.
    Image img(icon_side, icon_side, transparent);
    const ColorPixel black{0, 0, 0, 255};
    fill_rect(img, 4, 4, 19, 5, black);
    fill_rect(img, 4, 18, 19, 19, black);
    fill_rect(img, 4, 4, 5, 19, black);
    fill_rect(img, 18, 4, 19, 19, black);
    return img;
}

/// Four colour swatches: the colour selection window.
Image color_selection()
{
    Image img(icon_side, icon_side, transparent);
    const ColorPixel border{40, 40, 44, 255};
    // The border square is filled first; the four 8-pixel swatches then cover all but its
    // one-pixel rim at 3 and 20.
    fill_rect(img, 3, 3, 20, 20, border);
    fill_rect(img, 4, 4, 11, 11, ColorPixel{230, 60, 60, 255});
    fill_rect(img, 12, 4, 19, 11, ColorPixel{70, 180, 80, 255});
    fill_rect(img, 4, 12, 11, 19, ColorPixel{50, 110, 220, 255});
    fill_rect(img, 12, 12, 19, 19, ColorPixel{250, 250, 250, 255});
    return img;
}

/// The split-view frame with one half showing `left` (the source image) or the contours.
Image view_state(int variant)
{
    // Variant 0 puts a picture in the left half, 1 leaves the left half empty, and 2 fills the
    // whole frame light blue with no divider.
    Image img(icon_side, icon_side, transparent);
    const ColorPixel dark{40, 40, 44, 255};
    const ColorPixel blue{36, 112, 204, 255};
    if (variant == 2) { fill_rect(img, 4, 5, 19, 18, ColorPixel{160, 200, 245, 255}); }  // segmentation preview
    if (variant == 0)                                                                    // a small picture in the left half: sky and ground
    {
        fill_rect(img, 4, 5, 11, 12, ColorPixel{150, 200, 240, 255});
        fill_rect(img, 4, 13, 11, 18, ColorPixel{90, 160, 80, 255});
    }
    // frame
    fill_rect(img, 3, 4, 20, 4, dark);
    fill_rect(img, 3, 19, 20, 19, dark);
    fill_rect(img, 3, 4, 3, 19, dark);
    fill_rect(img, 20, 4, 20, 19, dark);
    // Vertical divider at column 12, drawn for variants 0 and 1 only.
    if (variant != 2) { fill_rect(img, 12, 4, 12, 19, dark); }
    // contours: a zigzag in the right half (or across for the preview)
    const int x_begin = variant == 2 ? 5 : 14;
    for (int x = x_begin; x <= 18; ++x)
    {
        // Traced for x = 14..18, y is 13, 14, 11, 10 and 13. Each dot is 2 pixels tall, so
        // neighbouring dots form a zigzag around row 12.
        const int y = 12 + ((x / 2) % 2 == 0 ? -(x % 2) - 1 : (x % 2) + 1);
        fill_rect(img, x, y, x, y + 1, blue);
    }
    return img;
}

/// The pipette in grey, half transparent.
Image disabled(const Image& icon)
{
    Image img = icon.copy();
    for (ColorPixel& p : img)
    {
        // Integer luminance with weights 30/59/11; the largest result, 255 * 100 / 100, still fits
        // a byte.
        const auto grey = static_cast<std::uint8_t>((p.r * 30 + p.g * 59 + p.b * 11) / 100);
        p = ColorPixel{grey, grey, grey, static_cast<std::uint8_t>(p.a / 2)};
    }
    return img;
}

/// A 4 x 4 checkerboard of 4-pixel squares, framed.
Image checkerboard()
{
    Image img(icon_side, icon_side, transparent);
    const ColorPixel dark{40, 40, 44, 255};
    for (int j = 0; j < 4; ++j)
    {
        for (int i = 0; i < 4; ++i)
        {
            // (i + j) odd picks grey and even picks white, so neighbouring squares alternate; the
            // squares cover 4..19.
            const ColorPixel c = (i + j) % 2 ? ColorPixel{120, 120, 124, 255} : ColorPixel{250, 250, 250, 255};
            fill_rect(img, 4 + 4 * i, 4 + 4 * j, 7 + 4 * i, 7 + 4 * j, c);
        }
    }
    fill_rect(img, 3, 3, 20, 3, dark);
    fill_rect(img, 3, 20, 20, 20, dark);
    fill_rect(img, 3, 3, 3, 20, dark);
    fill_rect(img, 20, 3, 20, 20, dark);
    return img;
}

/// A colour wheel of three sectors in a dark rim: every colour of the image at once.
Image all_colors()
{
    Image img(icon_side, icon_side, transparent);
    const ColorPixel sectors[3] = {{228, 76, 60, 255}, {80, 176, 84, 255}, {52, 112, 214, 255}};
    const ColorPixel rim{40, 40, 44, 255};
    constexpr double pi = 3.14159265358979323846;
    for (std::uint32_t y = 0; y < icon_side; ++y)
    {
        for (std::uint32_t x = 0; x < icon_side; ++x)
        {
            // Offset of the pixel centre from the icon centre (12, 12); beyond radius 9.5 the
            // pixel stays transparent.
            const double dx = x + 0.5 - 12.0, dy = y + 0.5 - 12.0;
            const double r = std::sqrt(dx * dx + dy * dy);
            if (r > 9.5) { continue; }
            if (r > 8.3) { img(x, y) = rim; continue; }
            // Sectors of 120 degrees from the top, clockwise (y grows downwards).
            const double turn = std::fmod(std::atan2(dx, -dy) / (2.0 * pi) + 1.0, 1.0);
            // min keeps the index at 2 should turn * 3 round up to 3.
            img(x, y) = sectors[std::min(static_cast<int>(turn * 3.0), 2)];
        }
    }
    return img;
}

/// Two framed squares, the upper right one over the lower left one: with `cutout` the lower one
/// stops where the upper one starts (a pixel apart), else it runs on under it.
Image layering(bool cutout)
{
    Image img(icon_side, icon_side, transparent);
    const ColorPixel dark{40, 40, 44, 255};
    const ColorPixel back{52, 112, 214, 255};
    const ColorPixel front{240, 150, 50, 255};
    fill_rect(img, 3, 7, 16, 20, dark);
    fill_rect(img, 4, 8, 15, 19, back);
    // The front frame starts at x = 9 and ends at y = 14. Clearing x 8..16 and y 7..15 leaves a
    // one-pixel gap at x = 8 and y = 15.
    if (cutout) { fill_rect(img, 8, 7, 16, 15, transparent); }
    fill_rect(img, 9, 3, 20, 14, dark);
    fill_rect(img, 10, 4, 19, 13, front);
    return img;
}

/// 7 x 24, transparent, a vertical line of the separator colour in column 3 from row 3 to 20.
Image separator()
{
    Image img(7, icon_side, transparent);
    // Reads the separator colour from the style when the atlas is built; a later style change does
    // not redraw it.
    fill_rect(img, 3, 3, 3, 20, to_pixel(gui::style::get_toolbar_separator_color()));
    return img;
}

// -- Upload -----------------------------------------------------------------------------------

unsigned upload_texture(const Image& img)
{
    // An empty image yields texture 0, which build_imgui_image_atlas logs as an error.
    if (img.width() == 0 || img.height() == 0) { return 0; }
    // The caller's 2D texture binding is saved and restored at the end, so uploading leaves GL
    // state as found.
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Rows of RGBA8 pixels are multiples of 4 bytes, so an alignment of 4 adds no row padding.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(img.width()), static_cast<GLsizei>(img.height()), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, img.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    return texture;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Atlases
// ---------------------------------------------------------------------------------------------

std::vector<ImageAtlas::Coordinates> build_imgui_image_atlas_internal(const bitmap::atlas::PackingMap& map)
{
    std::vector<ImageAtlas::Coordinates> result;
    result.reserve(map.coordinates.size());
    const float w = static_cast<float>(map.width);
    const float h = static_cast<float>(map.height);
    for (const auto& c : map.coordinates)
    {
        const float x = static_cast<float>(c.x), y = static_cast<float>(c.y);
        const float cw = static_cast<float>(c.width), ch = static_cast<float>(c.height);
        // Size stays in pixels while uv is normalised. An entry 24 wide at x = 48 in a 480-wide
        // map gets u from 0.1 to 0.15.
        result.push_back({ImVec2(cw, ch), ImVec2(x / w, y / h), ImVec2((x + cw) / w, (y + ch) / h)});
    }
    return result;
}

ImageAtlas build_imgui_image_atlas(bitmap::atlas::PackedImages<ColorPixel>&& packed, const stdutils::io::LogFn& log, std::string_view name)
{
    ImageAtlas atlas;
    atlas.name = std::string(name);
    atlas.gl_texture = upload_texture(packed.image);
    // ImGui takes the GL texture name as its opaque ImTextureID, converted through an integer.
    atlas.texture_id = reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(atlas.gl_texture));
    atlas.size = ImVec2(static_cast<float>(packed.map.width), static_cast<float>(packed.map.height));
    atlas.coordinates = build_imgui_image_atlas_internal(packed.map);
    if (atlas.gl_texture == 0) { stdutils::io::log_if(log, Severity::ERR, atlas.name + " ImageAtlas: Null texture id"); }
    return atlas;
}

// Every pixel gets its ring, its distance to the nearest edge. Ring 0 becomes the toggle border
// colour and ring 1 is cleared. Inner pixels are blended over the pressed colour, so transparent
// ones turn fully into it.
Image make_pressed_variant(const Image& icon)
{
    Image img = icon.copy();
    const int w = static_cast<int>(img.width()), h = static_cast<int>(img.height());
    const ColorPixel border = to_pixel(gui::style::get_toggle_button_border_color());
    const auto& pressed = gui::style::get_pressed_toggle_button_color();
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            const int ring = std::min({x, y, w - 1 - x, h - 1 - y});  // 0 on the outermost ring
            ColorPixel& p = img(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
            if (ring == 0) { p = border; }
            else if (ring == 1) { p = transparent; }
            else { p = to_pixel(stdutils::blend_a_over_b(to_float(p), pressed)); }
        }
    }
    return img;
}

// Nearest-neighbour upscale: each source pixel becomes a 2 x 2 block, since x / 2 and y / 2 repeat
// each index twice.
Image double_pixels(const Image& image)
{
    Image img(image.width() * 2, image.height() * 2);
    for (std::uint32_t y = 0; y < img.height(); ++y)
    {
        for (std::uint32_t x = 0; x < img.width(); ++x) { img(x, y) = image(x / 2, y / 2); }
    }
    return img;
}

// The comments give each image's index in the atlas. Those indices are what IconIndex values look
// up, so inserting an image shifts every later one. Embedded file numbers do not follow that
// order; file 20 is used at index 19.
std::vector<Image> build_icon_images(const stdutils::io::LogFn& log)
{
    const auto& files = get_icon_files();
    const auto file = [&](std::size_t i) { return parse_embedded_color_image(files[i], log); };
    std::vector<Image> images;
    images.reserve(icon_count);
    const auto add = [&](Image&& img) { images.push_back(std::move(img)); };
    // Derives from images.back(), so it must come right after the image it varies.
    const auto add_pressed = [&] { images.push_back(make_pressed_variant(images.back())); };

    add(square_frame());
    add_pressed();  // 0, 1
    add(color_selection());
    add_pressed();  // 2, 3
    add(file(0));
    add(file(1));  // 4, 5 eye closed, open
    add(view_state(0));
    add(view_state(1));                                     // 6, 7
    add(view_state(2));                                     // 8
    add(file(2));                                           // 9 pipette
    add(disabled(images.back()));                           // 10
    // Built from the pipette at 9, not from the disabled copy at 10 that is now last.
    images.push_back(make_pressed_variant(images[9]));      // 11
    for (std::size_t i = 3; i <= 6; ++i) { add(file(i)); }  // 12..15 magnifiers
    add(file(7));
    add_pressed();  // 16, 17 view split
    add(file(8));   // 18 view flip
    add(file(20));  // 19 poulpi
    add(file(9));
    add_pressed();  // 20, 21 grayscale
    add(file(10));
    add_pressed();  // 22, 23 info
    add(file(11));
    add(file(12));  // 24, 25 corners
    add(file(13));
    add_pressed();  // 26, 27 nodes
    add(file(14));
    add_pressed();  // 28, 29 invert
    add(file(15));
    add(file(16));
    add(file(17));  // 30..32 path styles
    add(file(18));
    add(file(19));  // 33, 34 bird, silhouette
    add(file(21));  // 35 poulpi silhouette
    add(file(22));  // 36 trash can
    add(checkerboard());
    add_pressed();  // 37, 38
    add(file(23));
    add_pressed();     // 39, 40 upscale
    add(separator());  // 41
    add(all_colors());
    add_pressed();  // 42, 43
    add(layering(false));
    add(layering(true));  // 44, 45
    return images;
}

bitmap::atlas::PackedImages<ColorPixel> pack_icon_images(const std::vector<Image>& images)
{
    return bitmap::atlas::pack_multiple_rows(images, 16, 1, transparent);
}

IconAtlas::IconAtlas(const stdutils::io::LogFn& log)
{
    // doubled is derived from packed here, before packed is moved into m_x1 below.
    auto packed = pack_icon_images(build_icon_images(log));
    bitmap::atlas::PackedImages<ColorPixel> doubled;
    doubled.image = double_pixels(packed.image);
    doubled.map = packed.map;
    doubled.map.width *= 2;
    doubled.map.height *= 2;
    // Coordinates and map size both double, so the texture coordinates match the x1 atlas while
    // pixel sizes double.
    for (auto& c : doubled.map.coordinates) { c = {c.x * 2, c.y * 2, c.width * 2, c.height * 2}; }
    m_x1 = build_imgui_image_atlas(std::move(packed), log, "Icons scale_x1");
    m_x2 = build_imgui_image_atlas(std::move(doubled), log, "Icons scale_x2");
}

// Size in pixels of whichever atlas is current, so it doubles with the x2 atlas. at() throws for
// an index past the last image.
ImVec2 IconAtlas::icon_size(IconIndex index) const { return current_atlas().coordinates.at(static_cast<std::size_t>(index)).size; }

AppImgAtlas::AppImgAtlas(const stdutils::io::LogFn& log)
{
    std::vector<Image> images;
    images.push_back(parse_embedded_color_image(get_app_img_files()[0], log));
    m_atlas = build_imgui_image_atlas(bitmap::atlas::pack_horizontally(images, 0, transparent), log, "Application");
}

IconAtlas& get_icon_atlas(const stdutils::io::LogFn& log)
{
    // Built on the first call with that call's log; later calls return the same object and ignore
    // their log.
    static IconAtlas atlas(log);
    return atlas;
}

const AppImgAtlas& get_app_img_atlas(const stdutils::io::LogFn& log)
{
    static const AppImgAtlas atlas(log);
    return atlas;
}

// ---------------------------------------------------------------------------------------------
// Widgets
// ---------------------------------------------------------------------------------------------

void imgui_transparent_icon(const IconAtlas& atlas, IconIndex index, const char* tooltip)
{
    const ImageAtlas& a = atlas.current_atlas();
    // at() throws for an index past the atlas coordinates, rather than reading outside them.
    const auto& c = a.coordinates.at(static_cast<std::size_t>(index));
    ImGui::Image(a.texture_id, c.size, c.uv0, c.uv1);
    ImGui::TooltipTextUnformatted(tooltip);
}

bool imgui_transparent_icon_button(const char* id, const IconAtlas& atlas, IconIndex index, const char* tooltip)
{
    const ImageAtlas& a = atlas.current_atlas();
    const auto& c = a.coordinates.at(static_cast<std::size_t>(index));
    const ImVec4 clear(0.f, 0.f, 0.f, 0.f);
    // Two style variables and three colours are pushed here, and the pops below must match those
    // counts. Clear button colours give no backdrop even when hovered or held.
    ImGui::PushID(id);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0.f, 0.f));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.f);
    ImGui::PushStyleColor(ImGuiCol_Button, clear);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, clear);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, clear);
    const bool clicked = ImGui::ImageButton(a.texture_id, c.size, c.uv0, c.uv1, 0, clear, ImVec4(1.f, 1.f, 1.f, 1.f));
    ImGui::PopStyleColor(3);
    ImGui::PopStyleVar(2);
    ImGui::PopID();
    ImGui::TooltipTextUnformatted(tooltip);
    return clicked;
}

void show_app_logo(const stdutils::io::LogFn& log)
{
    const ImageAtlas& a = get_app_img_atlas(log).atlas();
    // Nothing is drawn when the logo atlas has no entry.
    if (a.coordinates.empty()) { return; }
    const auto& c = a.coordinates.front();
    ImGui::Image(a.texture_id, c.size, c.uv0, c.uv1, ImVec4(1.f, 1.f, 1.f, 1.f),
                 ImGui::to_imgui_color(gui::style::get_logo_border_color()));
}

void set_window_icon(GLFWWindowContext& window, const stdutils::io::LogFn& log)
{
    if (!window.window()) { return; }
    // The logo is parsed again because the atlas holds it only in GPU memory. GLFW copies the
    // pixels during the call, so the local image only has to live until then.
    Image logo = parse_embedded_color_image(get_app_img_files()[0], log);
    if (logo.width() == 0) { return; }
    GLFWimage image;
    image.width = static_cast<int>(logo.width());
    image.height = static_cast<int>(logo.height());
    // GLFWimage takes 8-bit RGBA rows from the top, the layout the ColorPixel buffer is passed as.
    image.pixels = reinterpret_cast<unsigned char*>(logo.data());
    glfwSetWindowIcon(window.window(), 1, &image);
}

}  // namespace gui
