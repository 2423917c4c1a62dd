#pragma once
// For GoogleTest programs that draw into framebuffer objects: including this header opens the
// process's hidden GL window before the first test (every test is skipped without a display).
// The window stays open until the process ends, through repeated runs of the tests (the process
// could not load OpenGL for a second window).

#include "tests/support/gui/gl_window.h"

#include <gtest/gtest.h>

namespace test {

class GlEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (!ensure_gl_context()) { GTEST_SKIP() << "no OpenGL 3.3 core context (run under xvfb-run)"; }
    }
};

/// Registered once per program, whichever of its files include this header.
inline ::testing::Environment* const gl_environment = ::testing::AddGlobalTestEnvironment(new GlEnvironment);

}  // namespace test
