#pragma once
// For GoogleTest programs that draw into framebuffer objects: including this header opens the
// process's hidden GL window before the first test (every test is skipped without a display)
// and closes it after the last.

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
    void TearDown() override { close_gl_context(); }
};

/// Registered once per program, whichever of its files include this header.
inline ::testing::Environment* const gl_environment = ::testing::AddGlobalTestEnvironment(new GlEnvironment);

}  // namespace test
