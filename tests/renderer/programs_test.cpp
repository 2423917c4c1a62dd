// Program compilation, variable lookups and the construction of the renderers that own the
// programs.
#include "render_test_utils.h"
#include "renderer/draw_2d.h"
#include "renderer/draw_images.h"
#include "renderer/gl_programs.h"
#include "tests/support/gui/gl_environment.h"
#include "tests/support/log_recorder.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

namespace {

namespace Severity = stdutils::io::Severity;

// The checkerboard background program is set up on its own; setup writes the program name into
// program, which the test then owns and deletes.
TEST(GlPrograms, EveryCatalogueProgramCompilesAndFindsItsLocations)
{
    // The owners check every program and every location: initialized means all were found.
    test::LogRecorder log;
    renderer::Draw2D draw({0, 0, 0}, &log.fn);
    renderer::DrawImages images({0, 0}, &log.fn);
    EXPECT_TRUE(draw.initialized());
    EXPECT_TRUE(images.initialized());
    // The streamed message is only evaluated when the expectation fails, that is when lines is not
    // empty, so front() is never read on an empty vector.
    EXPECT_TRUE(log.lines.empty()) << log.lines.front().second;

    unsigned program = 0;
    renderer::gl::LocationsBackground loc;
    EXPECT_TRUE(renderer::gl::setup_checkerboard_background_program(program, loc, &log.fn));
    EXPECT_NE(program, 0u);
    glDeleteProgram(program);
}

// A failed compile gives two log lines: an ERR line naming the stage and ending in ": failed",
// then a TRACE line that wraps the shader info log in brackets.
TEST(GlPrograms, BrokenFragmentSourceGivesZeroWithErrorAndTrace)
{
    test::LogRecorder log;
    const unsigned program =
        renderer::gl_compile_shaders(renderer::gl::shaders::vertex_plain_color, "\n\nvoid main() { this is not glsl }\n", &log.fn);
    EXPECT_EQ(program, 0u);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0].first, Severity::ERR);
    EXPECT_TRUE(log.lines[0].second.starts_with("Compile fragment shader "));
    EXPECT_TRUE(log.lines[0].second.ends_with(": failed"));
    EXPECT_EQ(log.lines[1].first, Severity::TRACE);
    EXPECT_TRUE(log.lines[1].second.starts_with("shader info log [\n"));
    EXPECT_TRUE(log.lines[1].second.ends_with("]"));

    // Without a callback the failure is silent.
    EXPECT_EQ(renderer::gl_compile_shaders(renderer::gl::shaders::vertex_plain_color, "\n\nnot glsl", nullptr), 0u);
}

TEST(GlPrograms, UnusedUniformCountsAsMissing)
{
    // The compiler drops a declared but unused uniform: the lookup reports it and leaves the output.
    const char* fragment =
        "\n\nin vec4 frag_in_color;\nuniform vec4 unused_color;\nout vec4 frag_color;\nvoid main() { frag_color = frag_in_color; }\n";
    test::LogRecorder log;
    const unsigned program = renderer::gl_compile_shaders(renderer::gl::shaders::vertex_plain_color, fragment, &log.fn);
    ASSERT_NE(program, 0u);
    // 12345 is a sentinel: a failed lookup must leave the output untouched.
    unsigned out = 12345;
    EXPECT_FALSE(renderer::gl_get_uniform_location(program, "unused_color", &out, &log.fn));
    EXPECT_EQ(out, 12345u);
    // uni_color is not declared in this fragment source but is still found, so the vertex stage
    // uses it; in_tex_pos is absent from the program and gives the second log line.
    EXPECT_TRUE(renderer::gl_get_uniform_location(program, "uni_color", &out, &log.fn));
    EXPECT_FALSE(renderer::gl_get_attrib_location(program, "in_tex_pos", &out, &log.fn));
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0].second, "OpenGL: Uniform location [unused_color] not found in the program");
    EXPECT_EQ(log.lines[1].second, "OpenGL: Attribute location [in_tex_pos] not found in the program");
    glDeleteProgram(program);
}

TEST(GlPrograms, VersionLine) { EXPECT_STREQ(renderer::glsl_version(), "#version 330 core"); }

}  // namespace
