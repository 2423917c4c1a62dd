/*
 * Creates on first call a hidden 64 x 64 GLFW window with a 3.3 core, forward-compatible context
 * and makes it current; later calls return true at once.
 */
#include "bench_gl_context.h"

#include <epoxy/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace renderer_bench {

bool ensure_gl_context()
{
    static GLFWwindow* window = nullptr;
    if (window) { return true; }
    if (!glfwInit()) { return false; }
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    window = glfwCreateWindow(64, 64, "renderer bench", nullptr, nullptr);
    // A failed window leaves the static null, so the next call tries again.
    if (!window) { return false; }
    glfwMakeContextCurrent(window);
    return true;
}

void gl_finish() { glFinish(); }

}  // namespace renderer_bench
