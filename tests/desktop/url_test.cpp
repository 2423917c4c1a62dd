/*
 * Tests open_url, which hands http and https URLs unchanged as one argument to xdg-open, refuses
 * any other text with a WARN without starting anything, and logs an ERR when xdg-open cannot be
 * started.
 */
#include "desktop/url.h"

#include "tests/support/standin.h"
#include "tests/support/log_recorder.h"

#include <gtest/gtest.h>

namespace Severity = stdutils::io::Severity;

TEST(OpenUrl, HandsWebUrlsUntouchedToXdgOpen)
{
    test::StandIns standins;
    const auto marker = standins.dir() / "pwned";
    // The scheme may be uppercase, and spaces, quotes and $(touch ...) or backquote text must
    // reach xdg-open as they are, never run by a shell.
    const std::string urls[] = {
        "https://example.org/download",
        "HTTP://example.org/a b?q='x'&r=\"y\"#frag",
        "http://example.org/$(touch " + marker.string() + ")`touch " + marker.string() + "`;ls",
    };
    for (const auto& url : urls)
    {
        SCOPED_TRACE(url);
        // Clears the arguments recorded for the previous URL so only this URL's call is read.
        std::filesystem::remove(standins.dir() / "xdg-open.args");
        standins.write("xdg-open", "", 0);
        test::LogRecorder rec;
        EXPECT_TRUE(desktop::open_url(url, &rec.fn));
        EXPECT_EQ(standins.args("xdg-open", true), std::vector<std::string>{url});
        EXPECT_TRUE(rec.snapshot().empty());
    }
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(OpenUrl, RefusesEverythingButHttpAndHttps)
{
    test::StandIns standins;
    standins.write("xdg-open", "", 0);
    // Refused: empty text, a scheme with nothing after it, other schemes, plain paths, an option,
    // a leading space and a scheme that only starts with "http".
    for (const char* url : {"", "http://", "https://", "file:///etc/passwd", "/usr/bin/xterm", "--help",
                            "javascript:alert(1)", "ftp://example.org", " https://example.org", "httpx://a"})
    {
        SCOPED_TRACE(url);
        test::LogRecorder rec;
        EXPECT_FALSE(desktop::is_web_url(url));
        EXPECT_FALSE(desktop::open_url(url, &rec.fn));
        EXPECT_EQ(rec.count(Severity::WARN, "Refused to open a URL that is not http(s): "), 1u);
    }
    // xdg-open never ran for any refused URL.
    EXPECT_FALSE(standins.args("xdg-open").has_value());
}

TEST(OpenUrl, MissingOpenerIsLogged)
{
    test::StandIns standins;
    standins.only_on_path();
    test::LogRecorder rec;
    EXPECT_FALSE(desktop::open_url("https://example.org", &rec.fn));
    EXPECT_EQ(rec.count(Severity::ERR, "Could not start xdg-open: "), 1u);
}
