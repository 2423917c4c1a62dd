/*
 * Compiles and links the GLSL programs the renderers use and looks up their uniform and attribute
 * locations, reporting each failure through the optional log callback instead of throwing.
 * gl_compile_shaders creates the program, compiles each stage through compile_shader and
 * check_shader, links, and then releases the shader objects. The setup_ functions pair it with the
 * location lookups for the two background programs. Every source below gets the version line from
 * glsl_version put in front of it at compile time, so none declares its own.
 */
#include "renderer/gl_programs.h"

#include <epoxy/gl.h>

#include <string>
#include <vector>

namespace renderer {

using stdutils::io::log_if;
namespace Severity = stdutils::io::Severity;

const char* glsl_version() noexcept { return "#version 330 core"; }

namespace {

// A log pointer counts as usable only when it is non-null and the callback it points to is set.
bool log_enabled(const LogFn* log) noexcept { return log && *log; }

/// Checks a compiled shader; on failure logs the error and the compiler's info log.
bool check_shader(GLuint shader, const char* label, const LogFn* log)
{
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    // Without a usable log there is nothing to report, so the info log is never fetched.
    if (status == GL_TRUE || !log_enabled(log)) { return status == GL_TRUE; }
    log_if(log, Severity::ERR, std::string("Compile ") + label + " " + std::to_string(shader) + ": " + "failed");
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // A length of 1 holds only the terminating zero, so only a longer log is worth reporting.
    if (length > 1)
    {
        std::vector<char> text(static_cast<std::size_t>(length));
        glGetShaderInfoLog(shader, length, nullptr, text.data());
        // The terminating zero becomes the closing bracket.
        log_if(log, Severity::TRACE, std::string("shader") + " info log [\n" + std::string(text.data()) + "]");
    }
    return false;
}

/// Gives a created shader the version line and its source, compiles and checks it.
bool compile_shader(GLuint shader, const char* source, const char* label, const LogFn* log)
{
    // The version line goes first as its own string because GLSL requires #version before any
    // other statement; a source that carried its own would fail to compile.
    const char* sources[2] = {glsl_version(), source};
    glShaderSource(shader, 2, sources, nullptr);
    glCompileShader(shader);
    return check_shader(shader, label, log);
}

}  // namespace

unsigned gl_compile_shaders(const char* vertex_source, const char* fragment_source, const LogFn* log)
{
    // Each exit below deletes every object created so far, so a failure leaves no program or
    // shader behind and returns 0.
    const GLuint program = glCreateProgram();
    if (program == 0)
    {
        log_if(log, Severity::ERR, "glCreateProgram() failed");
        return 0;
    }
    const GLuint vertex = glCreateShader(GL_VERTEX_SHADER);
    if (vertex == 0)
    {
        log_if(log, Severity::ERR, "glCreateShader(GL_VERTEX_SHADER) failed");
        glDeleteProgram(program);
        return 0;
    }
    if (!compile_shader(vertex, vertex_source, "vertex shader", log))
    {
        glDeleteShader(vertex);
        glDeleteProgram(program);
        return 0;
    }
    const GLuint fragment = glCreateShader(GL_FRAGMENT_SHADER);
    if (fragment == 0)
    {
        log_if(log, Severity::ERR, "glCreateShader(GL_FRAGMENT_SHADER) failed");
        glDeleteShader(vertex);
        glDeleteProgram(program);
        return 0;
    }
    if (!compile_shader(fragment, fragment_source, "fragment shader", log))
    {
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        glDeleteProgram(program);
        return 0;
    }
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // Once linked, the program no longer needs its shader objects; detaching them before deleting
    // lets OpenGL free them now instead of when the program is deleted.
    glDetachShader(program, vertex);
    glDetachShader(program, fragment);
    glDeleteShader(vertex);
    glDeleteShader(fragment);

    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    // The link info log is fetched whether or not linking succeeded, so warnings from a successful
    // link are logged too.
    if (log_enabled(log))
    {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        if (length > 1)
        {
            std::vector<char> text(static_cast<std::size_t>(length));
            glGetProgramInfoLog(program, length, nullptr, text.data());
            log_if(log, Severity::TRACE, std::string("program") + " info log [\n" + std::string(text.data()) + "]");
        }
    }
    if (linked == GL_TRUE) { return program; }
    log_if(log, Severity::ERR, "glLinkProgram() failed");
    glDeleteProgram(program);
    return 0;
}

bool gl_get_uniform_location(unsigned program, const char* name, unsigned* out, const LogFn* log)
{
    // A zero program is never passed to OpenGL; it is treated like a missing name, so it goes down
    // the logging path.
    const GLint location = program ? glGetUniformLocation(program, name) : -1;
    if (location >= 0)
    {
        *out = static_cast<unsigned>(location);
        return true;
    }
    log_if(log, Severity::ERR, std::string("OpenGL: Uniform location [") + name + "] not found in the program");
    return false;
}

bool gl_get_attrib_location(unsigned program, const char* name, unsigned* out, const LogFn* log)
{
    const GLint location = program ? glGetAttribLocation(program, name) : -1;
    if (location >= 0)
    {
        *out = static_cast<unsigned>(location);
        return true;
    }
    log_if(log, Severity::ERR, std::string("OpenGL: Attribute location [") + name + "] not found in the program");
    return false;
}

namespace gl {

// Uses the plain-colour vertex shader, whose uni_color reaches the fragment shader as
// frag_in_color.
bool setup_uniform_background_program(unsigned& program, LocationsBackground& loc, const LogFn* log)
{
    program = gl_compile_shaders(shaders::vertex_plain_color, shaders::fragment_uniform_color, log);
    // On a compile failure the caller's program stays 0 and no location is looked up.
    if (program == 0) { return false; }
    // Each lookup comes before the && so it always runs: every missing name is logged, not just
    // the first, and ok still ends false if any lookup failed.
    bool ok = gl_get_uniform_location(program, "mat_proj", &loc.mat_proj, log);
    ok = gl_get_uniform_location(program, "uni_color", &loc.uni_color, log) && ok;
    ok = gl_get_attrib_location(program, "v_pos", &loc.v_pos, log) && ok;
    return ok;
}

// Adds alt_color and side_log2 for the checkerboard shader. With side_log2 = 4 its cells are 16
// pixels wide: pixel (37, 5) falls in cell (2, 0), whose even sum picks uni_color, while (53, 5)
// falls in cell (3, 0) and gets alt_color.
bool setup_checkerboard_background_program(unsigned& program, LocationsBackground& loc, const LogFn* log)
{
    program = gl_compile_shaders(shaders::vertex_plain_color, shaders::fragment_checkerboard, log);
    if (program == 0) { return false; }
    bool ok = gl_get_uniform_location(program, "mat_proj", &loc.mat_proj, log);
    ok = gl_get_uniform_location(program, "uni_color", &loc.uni_color, log) && ok;
    ok = gl_get_uniform_location(program, "alt_color", &loc.alt_color, log) && ok;
    ok = gl_get_uniform_location(program, "side_log2", &loc.side_log2, log) && ok;
    ok = gl_get_attrib_location(program, "v_pos", &loc.v_pos, log) && ok;
    return ok;
}

namespace shaders {

// Vertex shaders. Positions are world coordinates (z = 0) mapped by the orthographic projection.

const char* const vertex_plain_color = R"(

layout(location = 0) in vec3 v_pos;
uniform mat4 mat_proj;
uniform vec4 uni_color;
out vec4 frag_in_color;
void main()
{
    gl_Position = mat_proj * vec4(v_pos, 1.0);
    frag_in_color = uni_color;
}
)";

// gl_PointSize takes effect only while GL_PROGRAM_POINT_SIZE is enabled, and setup_render_state
// enables it for every draw.
const char* const vertex_point_color = R"(

layout(location = 0) in vec3 v_pos;
uniform mat4 mat_proj;
uniform vec4 uni_color;
uniform float pt_size;
out vec4 frag_in_color;
void main()
{
    gl_Position = mat_proj * vec4(v_pos, 1.0);
    gl_PointSize = pt_size;
    frag_in_color = uni_color;
}
)";

// The layout qualifiers fix the position at attribute 0 and the texture coordinate at attribute 1,
// so a vertex array feeding this shader must use those indices.
const char* const vertex_texture = R"(

layout(location = 0) in vec3 v_pos;
layout(location = 1) in vec2 in_tex_pos;
uniform mat4 mat_proj;
out vec2 frag_in_tex_pos;
void main()
{
    gl_Position = mat_proj * vec4(v_pos, 1.0);
    frag_in_tex_pos = in_tex_pos;
}
)";

// Writes no colour, so it pairs with fragment shaders that read no frag_in_color, such as the
// even-odd mask.
const char* const vertex_position_only = R"(

layout(location = 0) in vec3 v_pos;
uniform mat4 mat_proj;
void main()
{
    gl_Position = mat_proj * vec4(v_pos, 1.0);
}
)";

// Fragment shaders.

const char* const fragment_uniform_color = R"(

in vec4 frag_in_color;
out vec4 frag_color;
void main()
{
    frag_color = frag_in_color;
}
)";

// Cells of 2^side_log2 pixels anchored at the framebuffer's lower left corner.
const char* const fragment_checkerboard = R"(

in vec4 frag_in_color;
uniform vec4 alt_color;
uniform int side_log2;
out vec4 frag_color;
void main()
{
    ivec2 cell = ivec2(gl_FragCoord.xy) >> side_log2;
    frag_color = ((cell.x + cell.y) & 1) == 0 ? frag_in_color : alt_color;
}
)";

// A sampler uniform starts at 0 unless set, so this reads the texture bound to unit 0, the unit
// StateGuard makes active.
const char* const fragment_texture = R"(

in vec2 frag_in_tex_pos;
uniform sampler2D tex;
out vec4 frag_color;
void main()
{
    frag_color = texture(tex, frag_in_tex_pos);
}
)";

// A one-channel plane shown in grey levels.
const char* const fragment_component = R"(

in vec2 frag_in_tex_pos;
uniform sampler2D tex;
out vec4 frag_color;
void main()
{
    vec4 texel = texture(tex, frag_in_tex_pos);
    frag_color = vec4(texel.r, texel.r, texel.r, texel.a);
}
)";

// color_1 where (threshold_gt xor red < threshold), color_0 elsewhere.
const char* const fragment_threshold = R"(

in vec2 frag_in_tex_pos;
uniform sampler2D tex;
uniform vec4 color_0;
uniform vec4 color_1;
uniform float threshold;
uniform bool threshold_gt;
out vec4 frag_color;
void main()
{
    bool below = texture(tex, frag_in_tex_pos).r < threshold;
    frag_color = (threshold_gt != below) ? color_1 : color_0;
}
)";

// Slanted stripes of period `width` (color_0 over gap_0 pixels, then color_1) shifted by
// `ramp` pixels per row and by time_frac periods, shown only where the threshold test holds.
const char* const fragment_threshold_stripes = R"(

in vec2 frag_in_tex_pos;
uniform sampler2D tex;
uniform vec4 color_0;
uniform vec4 color_1;
uniform float threshold;
uniform bool threshold_gt;
uniform float gap_0;
uniform float width;
uniform float ramp;
uniform float time_frac;
out vec4 frag_color;
void main()
{
    bool below = texture(tex, frag_in_tex_pos).r < threshold;
    float x = gl_FragCoord.x + ramp * gl_FragCoord.y + time_frac * width;
    vec4 stripe = mod(x, width) > gap_0 ? color_1 : color_0;
    stripe.a *= (threshold_gt != below) ? 1.0 : 0.0;
    frag_color = stripe;
}
)";

// Round points drop the fragments outside the disc inscribed in the point square.
const char* const fragment_shape = R"(

in vec4 frag_in_color;
uniform int pt_type;
out vec4 frag_color;
void main()
{
    if (pt_type > 0) {
        vec2 d = gl_PointCoord - vec2(0.5);
        if (dot(d, d) > 0.25) { discard; }
    }
    frag_color = frag_in_color;
}
)";

// The value is irrelevant: the mask is drawn with the invert logic operation.
const char* const fragment_evenodd_mask = R"(

out float frag_value;
void main()
{
    frag_value = 0.0;
}
)";

// Composite of an even-odd fill: the mask value at this pixel (1 inside, a fraction on
// antialiased edges) scales the colour's alpha.
const char* const fragment_evenodd_fill = R"(

in vec4 frag_in_color;
uniform sampler2D tex;
out vec4 frag_color;
void main()
{
    float coverage = texelFetch(tex, ivec2(gl_FragCoord.xy), 0).r;
    if (coverage <= 0.0) { discard; }
    frag_color = vec4(frag_in_color.rgb, frag_in_color.a * coverage);
}
)";

}  // namespace shaders
}  // namespace gl
}  // namespace renderer
