/*
 * Checks the fixed application and project identity strings against literals, and checks that the
 * combined version number is built from the parts of the dotted version string.
 */
#include "identity/identity.h"

#include <gtest/gtest.h>

#include <string>

TEST(Identity, NamesAndVersion)
{
    EXPECT_EQ(app::get_identifier(), "quillery");
    EXPECT_EQ(app::get_name(), "Pelmora");
    EXPECT_EQ(app::get_display_name(), "Pelmora");
    EXPECT_EQ(project::get_identifier(), "quorvex");
    EXPECT_EQ(project::get_name(), "Quorvex");
    EXPECT_EQ(project::get_version_string(), "1.0.17");
    EXPECT_EQ(project::get_vendor(), "Pelmora Labs");
    EXPECT_EQ(project::get_compilation_target_platform(), "linux-x86_64");
    // The remote host has no fixed expected value here, so the only requirement is that it is set.
    EXPECT_FALSE(project::get_remote_host().empty());

    // The combined number orders versions: major * 1000000 + minor * 10000 + patch * 100.
    const std::string v(project::get_version_string());
    // The string is split at its two dots. For "1.0.17" that gives major 1, minor 0 and patch 17,
    // so the expected combined value is 1 * 1000000 + 0 * 10000 + 17 * 100 = 1001700.
    const auto dot1 = v.find('.');
    const auto dot2 = v.find('.', dot1 + 1);
    const unsigned major = std::stoul(v.substr(0, dot1));
    const unsigned minor = std::stoul(v.substr(dot1 + 1, dot2 - dot1 - 1));
    const unsigned patch = std::stoul(v.substr(dot2 + 1));
    EXPECT_EQ(project::get_version_combined(), major * 1000000u + minor * 10000u + patch * 100u);
}
