/*
 * Tests stdutils::SharedLibrary by opening the system math library by its soname and calling cbrt
 * through a typed function pointer. A failed open or lookup must return null and leave text that
 * names the library or the symbol in error().
 */
#include "stdutils/shared_library.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(SharedLibrary, OpensBySonameAndFindsFunctions)
{
    stdutils::SharedLibrary libm("libm.so.6");
    ASSERT_TRUE(libm.loaded()) << libm.error();
    auto* cbrt = libm.function<double(double)>("cbrt");
    ASSERT_NE(cbrt, nullptr);
    EXPECT_DOUBLE_EQ(cbrt(27.0), 3.0);
    // A successful lookup leaves the error text empty.
    EXPECT_TRUE(libm.error().empty());

    // A missing function is null and named by the error.
    EXPECT_EQ(libm.function<void()>("no_such_function_here"), nullptr);
    EXPECT_NE(libm.error().find("no_such_function_here"), std::string::npos) << libm.error();
}

TEST(SharedLibrary, AMissingLibraryIsReportedNotLoaded)
{
    // The object is built even when loading fails; loaded() reports the failure, and later lookups
    // return null.
    stdutils::SharedLibrary missing("libno-such-library.so.42");
    EXPECT_FALSE(missing.loaded());
    EXPECT_NE(missing.error().find("libno-such-library.so.42"), std::string::npos) << missing.error();
    EXPECT_EQ(missing.function<void()>("anything"), nullptr);
}

}  // namespace
