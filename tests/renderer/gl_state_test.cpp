// The renderers leave OpenGL as they found it, per call: every public entry that touches the
// context, run with a caller's unusual state in place, gives that state back (framebuffers,
// viewport, program, vertex array, buffer, texture unit and texture, blending, scissor,
// multisampling, logic operation, clear colour, pack and unpack alignments). Neither the
// application nor Dear ImGui's back end has to set anything again after a renderer.
#include "render_test_utils.h"
#include "renderer/draw_2d.h"
#include "renderer/draw_images.h"
#include "renderer/gl_programs.h"
#include "renderer/render_to_texture.h"
#include "renderer/rgba_texture.h"
#include "renderer/shape_renderer.h"
#include "tests/support/gui/gl_environment.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

namespace {

using namespace renderer;
using V = shapes::Vect2d<double>;
using Shape = shapes::AllShapes<double>;

/// What a caller may have set, read back from the context.
struct Snapshot
{
    std::array<GLint, 24> ints{};
    std::array<GLfloat, 4> clear_color{};
    std::array<GLboolean, 10> enabled{};
    bool operator==(const Snapshot&) const = default;
};

constexpr std::array<const char*, 24> int_names = {
    "draw framebuffer", "read framebuffer", "viewport x",    "viewport y",      "viewport w",      "viewport h",
    "program",          "vertex array",     "array buffer",  "active texture",  "texture 2D",      "blend equation rgb",
    "blend eq. alpha",  "blend src rgb",    "blend dst rgb", "blend src alpha", "blend dst alpha", "scissor x",
    "scissor y",        "scissor w",        "scissor h",     "logic op",        "pack alignment",  "unpack alignment"};
constexpr std::array<GLenum, 10> capabilities = {GL_BLEND,      GL_SCISSOR_TEST, GL_MULTISAMPLE, GL_COLOR_LOGIC_OP, GL_CULL_FACE,
                                                 GL_DEPTH_TEST, GL_STENCIL_TEST, GL_LINE_SMOOTH, GL_POLYGON_SMOOTH, GL_PROGRAM_POINT_SIZE};

Snapshot snapshot()
{
    Snapshot s;
    GLint* i = s.ints.data();
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, i + 0);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, i + 1);
    glGetIntegerv(GL_VIEWPORT, i + 2);
    glGetIntegerv(GL_CURRENT_PROGRAM, i + 6);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, i + 7);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, i + 8);
    glGetIntegerv(GL_ACTIVE_TEXTURE, i + 9);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, i + 10);  // of the active unit
    glGetIntegerv(GL_BLEND_EQUATION_RGB, i + 11);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, i + 12);
    glGetIntegerv(GL_BLEND_SRC_RGB, i + 13);
    glGetIntegerv(GL_BLEND_DST_RGB, i + 14);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, i + 15);
    glGetIntegerv(GL_BLEND_DST_ALPHA, i + 16);
    glGetIntegerv(GL_SCISSOR_BOX, i + 17);
    glGetIntegerv(GL_LOGIC_OP_MODE, i + 21);
    glGetIntegerv(GL_PACK_ALIGNMENT, i + 22);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, i + 23);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, s.clear_color.data());
    for (std::size_t k = 0; k < capabilities.size(); ++k) { s.enabled[k] = glIsEnabled(capabilities[k]); }
    return s;
}

std::string differences(const Snapshot& before, const Snapshot& after)
{
    std::ostringstream out;
    for (std::size_t k = 0; k < before.ints.size(); ++k)
    {
        if (before.ints[k] != after.ints[k]) { out << int_names[k] << ": " << before.ints[k] << " -> " << after.ints[k] << "; "; }
    }
    for (std::size_t k = 0; k < before.enabled.size(); ++k)
    {
        if (before.enabled[k] != after.enabled[k]) { out << "capability 0x" << std::hex << capabilities[k] << std::dec << " toggled; "; }
    }
    if (before.clear_color != after.clear_color) { out << "clear colour; "; }
    return out.str();
}

/// A caller's state that no renderer sets up the same way: its own framebuffers, a small
/// viewport and scissor box, its own program, vertex array, buffer and texture on unit 3,
/// blending off with other functions, the logic operation on, odd alignments.
class CallerState
{
public:
    CallerState() : m_draw(16, 16), m_read(16, 16)
    {
        gl::LocationsBackground locations;
        EXPECT_TRUE(gl::setup_uniform_background_program(m_program, locations, nullptr));
        glGenVertexArrays(1, &m_vao);
        glGenBuffers(1, &m_buffer);
        glGenTextures(1, &m_texture);
    }
    ~CallerState()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glUseProgram(0);
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteProgram(m_program);
        glDeleteVertexArrays(1, &m_vao);
        glDeleteBuffers(1, &m_buffer);
        glDeleteTextures(1, &m_texture);
        // The context's defaults again, for the tests after this one.
        glViewport(0, 0, 64, 64);
        glBlendEquation(GL_FUNC_ADD);
        glBlendFunc(GL_ONE, GL_ZERO);
        glDisable(GL_SCISSOR_TEST);
        glScissor(0, 0, 64, 64);
        glDisable(GL_COLOR_LOGIC_OP);
        glLogicOp(GL_COPY);
        glDisable(GL_CULL_FACE);
        glClearColor(0.f, 0.f, 0.f, 0.f);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    }
    void apply() const
    {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_draw.id());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_read.id());
        glViewport(3, 4, 50, 40);
        glUseProgram(m_program);
        glBindVertexArray(m_vao);
        glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
        glActiveTexture(GL_TEXTURE3);
        glBindTexture(GL_TEXTURE_2D, m_texture);
        glDisable(GL_BLEND);
        glBlendEquationSeparate(GL_FUNC_REVERSE_SUBTRACT, GL_MAX);
        glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_DST_COLOR, GL_SRC_COLOR);
        glEnable(GL_SCISSOR_TEST);
        glScissor(1, 2, 7, 9);
        glEnable(GL_MULTISAMPLE);
        glEnable(GL_COLOR_LOGIC_OP);
        glLogicOp(GL_XOR);
        glEnable(GL_CULL_FACE);
        glDisable(GL_PROGRAM_POINT_SIZE);
        glClearColor(0.1f, 0.2f, 0.3f, 0.4f);
        glPixelStorei(GL_PACK_ALIGNMENT, 2);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    }

private:
    test::TestFramebuffer m_draw;
    test::TestFramebuffer m_read;
    unsigned m_program = 0;
    unsigned m_vao = 0;
    unsigned m_buffer = 0;
    unsigned m_texture = 0;
};

}  // namespace

TEST(GlState, EveryEntryLeavesTheCallersStateAsItFoundIt)
{
    constexpr int W = 64, H = 48;
    test::TestFramebuffer target(W, H);
    const auto canvas = renderer_test::pixel_canvas(W, H);
    shapes::BoundingBox2d<double> box;
    box.add(0.0, 0.0).add(static_cast<double>(W), static_cast<double>(H));
    const Canvas<double> canvas_d = Canvas<double>::reframe_in_screen_space(box, box, true);

    // A filled closed curve and a thick outline: the even-odd mask, multisampling and the
    // outline programs all run.
    const std::vector<Shape> geometry{shapes::CubicBezierPath<V>{true, {V(10, 24), V(10, 4), V(54, 4), V(54, 24), V(54, 44), V(10, 44)}}};
    const std::vector<const Shape*> pointers{&geometry[0]};
    DrawCommand<double> command = standard_draw_command();
    command.shapes = stdutils::Span<const Shape* const>(pointers.data(), pointers.size());
    command.stroke_width = 3.f;
    DrawOptions options;
    options.fill_cbps = true;
    options.cbp_line_join = LineJoin::Bevel;

    bitmap::Image<bitmap::ColorPixel> colour(8, 4);
    for (auto& p : colour) { p = {200, 30, 40, 255}; }
    bitmap::Component plane(8, 4);

    std::optional<ShapeRenderer> shapes_renderer;
    std::optional<ShapeRenderer> sharing;
    std::optional<Draw2D> draw;
    std::optional<DrawImages> images;
    std::optional<RGBATexture> texture;
    std::optional<RenderToTexture> offscreen;
    unsigned image_id = 0;
    unsigned plane_id = 0;
    FilterParams params;

    struct Case
    {
        const char* entry;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"ShapeRenderer, owner",
         [&] {
             shapes_renderer.emplace(0u, target.id(), ShapeRenderer::RenderingSettings{4, 1.5}, options, nullptr, "owner", nullptr);
             shapes_renderer->draw_commands_add(command, 1);
             shapes_renderer->background_set_type(BackgroundType::Checkerboard);
         }},
        {"ShapeRenderer, sharing",
         [&] {
             sharing.emplace(0u, target.id(), ShapeRenderer::RenderingSettings{4, 1.5}, options, nullptr, "sharing", &*shapes_renderer);
         }},
        {"ShapeRenderer::update_framebuffer_size", [&] { EXPECT_TRUE(shapes_renderer->update_framebuffer_size(W, H)); }},
        {"ShapeRenderer::render", [&] { shapes_renderer->render(canvas_d, RenderLayers::All); }},
        {"ShapeRenderer::render, cleared",
         [&] {
             shapes_renderer->background_set_type(BackgroundType::Clear);
             shapes_renderer->render(canvas_d, RenderLayers::Background);
         }},
        {"Draw2D, owner",
         [&] {
             draw.emplace(Draw2D::Settings{0, target.id(), 4}, nullptr);
         }},
        {"Draw2D::update_framebuffer_size", [&] { EXPECT_TRUE(draw->update_framebuffer_size(W, H)); }},
        {"Draw2D::render_viewport_background", [&] { draw->render_viewport_background(canvas, BackgroundOptions::Uniform); }},
        {"Draw2D::clear_framebuffer",
         [&] {
             draw->clear_framebuffer({0.f, 0.f, 1.f, 1.f});
         }},
        {"Draw2D::dump_framebuffer_render", [&] { EXPECT_EQ(draw->dump_framebuffer_render().width(), static_cast<unsigned>(W)); }},
        {"Draw2D::dump_framebuffer_evenodd_fill",
         [&] { EXPECT_EQ(draw->dump_framebuffer_evenodd_fill().width(), static_cast<unsigned>(W)); }},
        {"DrawImages, owner",
         [&] {
             images.emplace(DrawImages::Settings{0, target.id()}, nullptr);
         }},
        {"DrawImages::upload, colour", [&] { image_id = images->upload(colour, DrawImages::ORIGIN, 4.f); }},
        {"DrawImages::upload, plane", [&] { plane_id = images->upload(plane, DrawImages::ORIGIN, 4.f); }},
        {"DrawImages::render",
         [&] {
             EXPECT_TRUE(images->update_framebuffer_size(W, H));
             images->render(image_id, canvas, CanvasHalf::Whole, Filter::None, nullptr);
             images->render(plane_id, canvas, CanvasHalf::Right, Filter::Threshold, &params);
         }},
        {"DrawImages::render_viewport_background", [&] { images->render_viewport_background(canvas, BackgroundOptions::Checkerboard); }},
        {"DrawImages::clear_framebuffer",
         [&] {
             images->clear_framebuffer({0.f, 1.f, 0.f, 1.f});
         }},
        {"upload_texture", [&] { delete_texture(upload_texture(colour)); }},
        {"RGBATexture",
         [&] {
             texture.emplace(RGBATexture::Settings{W, H, 4, 2, 0}, nullptr);
         }},
        {"RGBATexture::clear_framebuffer",
         [&] {
             texture->clear_framebuffer({1.f, 1.f, 1.f, 1.f});
         }},
        {"RGBATexture::dump", [&] { EXPECT_EQ(texture->dump().width(), static_cast<unsigned>(W)); }},
        {"RGBATexture::update_framebuffer_size", [&] { EXPECT_TRUE(texture->update_framebuffer_size(W / 2, H / 2)); }},
        {"RenderToTexture",
         [&] {
             offscreen.emplace(W, H, 0u, RenderToTexture::RenderingSettings{4, 2, 0.75}, std::array{1.f, 1.f, 1.f, 1.f}, nullptr);
         }},
        {"RenderToTexture::render",
         [&] {
             const auto image = offscreen->render(box, [&](DrawCommand<double>& c) { c.shapes = command.shapes; });
             EXPECT_EQ(image.width(), static_cast<unsigned>(W));
         }},
    };

    CallerState caller;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.entry);
        caller.apply();
        const Snapshot before = snapshot();
        c.call();
        const Snapshot after = snapshot();
        EXPECT_EQ(before, after) << differences(before, after);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}
