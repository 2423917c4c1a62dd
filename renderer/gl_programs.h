#pragma once
// OpenGL helpers shared by the renderers: program compilation, variable lookups, the GLSL
// sources of every program, the background programs and the common pipeline state.
//
// All ids are OpenGL names (`unsigned`); 0 means "none" or "failed". Nothing here throws: a
// failure is logged through the callback (when given) and returned as 0 or false.

#include "stdutils/log_fn.h"

#include <string_view>

namespace renderer {

using stdutils::io::LogFn;

/// "#version 330 core": the first of the two strings every shader is compiled from.
const char* glsl_version() noexcept;

/// Compiles and links a program from a vertex and a fragment source (each compiled after the
/// version line). Returns the program id, or 0 with the failure logged (code 1 for errors,
/// code 4 for the compiler's and linker's info logs). `log` may be null.
unsigned gl_compile_shaders(const char* vertex_source, const char* fragment_source, const LogFn* log);

/// Stores a uniform's location and returns true when the program has it (an unused uniform is
/// removed by the compiler and counts as missing); otherwise logs with code 1 and leaves `out`.
bool gl_get_uniform_location(unsigned program, const char* name, unsigned* out, const LogFn* log);
/// The same for a vertex attribute.
bool gl_get_attrib_location(unsigned program, const char* name, unsigned* out, const LogFn* log);

namespace gl {

/// Locations of a background program. The uniform program fills `mat_proj`, `uni_color` and
/// `v_pos` only.
struct LocationsBackground
{
    unsigned mat_proj = 0;
    unsigned uni_color = 0;
    unsigned alt_color = 0;
    unsigned side_log2 = 0;
    unsigned v_pos = 0;
};

/// Compiles a background program and looks up its locations; true when all succeeded.
bool setup_uniform_background_program(unsigned& program, LocationsBackground& locations, const LogFn* log);
bool setup_checkerboard_background_program(unsigned& program, LocationsBackground& locations, const LogFn* log);

/// The GLSL sources (after the version line) of the program catalogue.
namespace shaders {
extern const char* const vertex_plain_color;    ///< v_pos; mat_proj, uni_color
extern const char* const vertex_point_color;    ///< as plain colour, plus pt_size
extern const char* const vertex_texture;        ///< v_pos, in_tex_pos; mat_proj
extern const char* const vertex_position_only;  ///< v_pos; mat_proj
extern const char* const fragment_uniform_color;
extern const char* const fragment_checkerboard;       ///< alt_color, side_log2
extern const char* const fragment_texture;            ///< tex
extern const char* const fragment_component;          ///< tex
extern const char* const fragment_threshold;          ///< tex, color_0, color_1, threshold, threshold_gt
extern const char* const fragment_threshold_stripes;  ///< as threshold, plus gap_0, width, ramp, time_frac
extern const char* const fragment_shape;              ///< pt_type
extern const char* const fragment_evenodd_mask;
extern const char* const fragment_evenodd_fill;  ///< tex
}  // namespace shaders

}  // namespace gl
}  // namespace renderer
