#pragma once
// A hidden 3.3 core GLFW window made current, for the renderer benchmarks (never shown, never
// read: the benchmarks draw into framebuffer objects).

namespace renderer_bench {

/// Opens the context once; false without a display.
bool ensure_gl_context();
/// Waits until the GPU has finished every command (software rendering included).
void gl_finish();

}  // namespace renderer_bench
