/*
 * Exercises the stable-version REST query against a local test HTTP server. It covers the textual
 * scan of the reply into a version number and a display text, retries, the body size limit,
 * cancellation and dry runs. It also checks the lower-level GET helper, which logs by verbosity,
 * and the write callback that stops a transfer once the body would pass the limit. Status codes
 * appear as negative versions: -3 means no reply after every attempt, -4 means a reply without a
 * usable version, and -5 means a dry run.
 */
#include "net/net.h"
#include "net/rest_api.h"

#include "tests/support/http_server.h"
#include "tests/support/log_recorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <thread>

using rest_api::VersionStable;
namespace Severity = stdutils::io::Severity;

namespace {

// The server records one request line per attempt, so a vector of N copies of this line asserts
// exactly N attempts.
const std::string request_line = "GET /rest/quillery/stable HTTP/1.1";

// A body of exactly `size` bytes that starts with a valid version.
std::string padded_body(std::size_t size)
{
    // This prefix makes the padded body still scan to 1001800 and "1.0.18". The size must be at
    // least the prefix length plus the two closing characters.
    std::string body = R"({"version":1001800,"version_str":"1.0.18","pad":")";
    // The 'x' padding plus the closing quote and brace make the total exactly size bytes, so the
    // limit can be hit to the byte.
    body += std::string(size - body.size() - 2, 'x');
    return body + "\"}";
}

}  // namespace

TEST(net_VersionStable, QueriesTheServerAndScansItsReply)
{
    // attempts is the number of requests the server should see: 1 when a reply was accepted, 4
    // when every attempt fails.
    struct Case
    {
        const char* what;
        std::string body;
        int version;
        std::string version_str;
        bool success;
        std::size_t attempts;
    };
    // The expectations describe a textual scan, not a JSON parse. The key must be the quoted
    // "version". A quoted number and a leading minus sign are passed over, so -7 gives 7. Zero, no
    // digit, or a value beyond int gives -4. An empty body counts as a failure and is retried.
    const Case cases[] = {
        {"good reply", R"({"version": 1001800, "version_str": "1.0.18"})", 1001800, "1.0.18", true, 1},
        {"number as a string", R"({"version_str":"1.0.18","version":"1001800"})", 1001800, "1.0.18", true, 1},
        {"no version key", R"({"vers": 1001800, "version_str": "1.0.18"})", -4, "1.0.18", true, 1},
        {"version 0", R"({"version": 0, "version_str": "0.0.0"})", -4, "0.0.0", true, 1},
        {"version -7: the sign is skipped", R"({"version": -7})", 7, "", true, 1},
        {"no digit after the key", R"({"version": "none", "version_str": "x"})", -4, "x", true, 1},
        {"too large for an int", R"({"version": 99999999999})", -4, "", true, 1},
        {"12 characters: no version_str", R"("version":12)", 12, "", true, 1},
        {"version_str without its closing quote", R"({"version":3,"version_str":"1.0)", 3, "", true, 1},
        {"not JSON at all", "version 5", -4, "", true, 1},
        {"empty body: every attempt", "", -3, "", false, 4},
        {"exactly 64 KiB", padded_body(64 * 1024), 1001800, "1.0.18", true, 1},
        {"one byte over 64 KiB: every attempt fails", padded_body(64 * 1024 + 1), -3, "", false, 4},
        {"1 MiB", padded_body(1024 * 1024), -3, "", false, 4},
    };
    // Each case gets its own server and recorder, so request lines and log lines belong to that
    // case alone.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        test::HttpServer server(c.body);
        test::LogRecorder rec;
        // The last argument is false, so a real request is sent rather than a dry run.
        const auto r = VersionStable::query_rest_server(server.host(), rec.fn, false);
        EXPECT_EQ(r.version, c.version);
        EXPECT_EQ(r.version_str, c.version_str);
        EXPECT_EQ(r.success, c.success);
        EXPECT_EQ(r.url, "http://" + server.host() + "/rest/quillery/stable");
        // On failure the body is expected to be empty, even when the server did send one, as in
        // the oversized cases.
        EXPECT_EQ(r.body, c.success ? c.body : "");
        EXPECT_EQ(server.requests(), std::vector<std::string>(c.attempts, request_line));
        // An oversized reply stops the transfer from the write callback (CURLE_WRITE_ERROR 23):
        // one line for the check, with libcurl's own text, not one per attempt.
        if (c.body.size() > net::max_body_size)
        {
            EXPECT_EQ(rec.count(Severity::WARN, "Update check failed: curl_easy_perform failed (23): "), 1u);
            EXPECT_EQ(rec.snapshot().size(), 1u);
        }
    }
}

TEST(net_VersionStable, NoServerMeansFourAttemptsThenNoReply)
{
    struct Case
    {
        const char* what;
        test::HttpServer::Behaviour behaviour;
        const char* curl_code;
    };
    // Refused (7: could not connect) and closed without a reply (52: empty reply).
    const Case cases[] = {{"closed port", test::HttpServer::Behaviour::Reply, "(7): "},
                          {"connection closed at once", test::HttpServer::Behaviour::Close, "(52): "}};
    // Each case gets either a port with nothing listening or a server that closes each connection
    // unanswered; the closed port's attempts cannot be counted, so only the refusal is checked.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::optional<test::HttpServer> server;
        const test::ClosedPort closed;
        std::string host;
        if (c.behaviour == test::HttpServer::Behaviour::Reply)
        {
            host = closed.host();
        }
        else
        {
            // This server accepts each connection and closes it without a reply, and it records
            // all four attempts.
            server.emplace("", c.behaviour);
            host = server->host();
        }
        test::LogRecorder rec;
        const auto r = VersionStable::query_rest_server(host, rec.fn, false);
        EXPECT_EQ(r.version, -3);
        EXPECT_FALSE(r.success);
        EXPECT_EQ(rec.count(Severity::WARN, std::string("Update check failed: curl_easy_perform failed ") + c.curl_code), 1u);
        // A failed check yields a single log line in total, not one per attempt.
        EXPECT_EQ(rec.snapshot().size(), 1u);
        if (server) { EXPECT_EQ(server->requests().size(), 4u); }
    }
}

TEST(net_VersionStable, ACancelledQueryStopsEarlyWithoutAWarning)
{
    test::HttpServer silent("", test::HttpServer::Behaviour::Silent);
    // Another thread sets this flag after 300 ms while the query waits on a server that never
    // answers.
    std::atomic<bool> cancel{false};
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cancel = true;
    });
    test::LogRecorder rec;
    const auto t0 = std::chrono::steady_clock::now();
    // The query receives the flag's address as its extra argument.
    const auto r = VersionStable::query_rest_server(silent.host(), rec.fn, false, &cancel);
    const auto elapsed = std::chrono::steady_clock::now() - t0;
    canceller.join();
    EXPECT_EQ(r.version, -3);
    EXPECT_FALSE(r.success);
    EXPECT_LT(elapsed, std::chrono::milliseconds(3900));  // not the four attempts of 2 s each
    // A single recorded request shows that cancelling also stops the remaining retries.
    EXPECT_EQ(silent.requests().size(), 1u);
    // A cancelled query ends without any failure warning.
    EXPECT_EQ(rec.count(Severity::WARN, "curl_easy_perform failed"), 0u);
}

TEST(net_VersionStable, DryRunBuildsTheUrlAndSendsNothing)
{
    test::HttpServer server(R"({"version": 1001800})");
    test::LogRecorder rec;
    // With true, the URL is built but nothing is sent: the result is -5, no body and no log line.
    const auto r = VersionStable::query_rest_server(server.host(), rec.fn, true);
    EXPECT_EQ(r.version, -5);
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.url, "http://" + server.host() + "/rest/quillery/stable");
    EXPECT_TRUE(r.body.empty());
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(rec.snapshot().empty());
}

TEST(net_RestGet, LogsTheUrlAtTraceVerbosityAndFailuresFromVerbosityTwo)
{
    test::HttpServer server("ok");
    const test::ClosedPort closed_port;
    const std::uint16_t closed = closed_port.port();
    struct Case
    {
        int verbosity;
        bool reachable;
        std::size_t traces;
        std::size_t warnings;
    };
    // Verbosity 4 logs the URL at trace level and 3 does not. For an unreachable host, verbosity 2
    // logs the failure and 1 does not.
    for (const Case c : {Case{4, true, 1, 0}, Case{3, true, 0, 0}, Case{2, false, 0, 1}, Case{1, false, 0, 0}})
    {
        SCOPED_TRACE(c.verbosity);
        // The unreachable host is a loopback port with nothing listening, which gives a refused
        // connection, code 7.
        const std::string host = c.reachable ? server.host() : "127.0.0.1:" + std::to_string(closed);
        test::LogRecorder rec;
        const auto r = net::rest_get(false, host, "/x", rec.fn, 2, c.verbosity, false);
        EXPECT_EQ(r.success, c.reachable);
        EXPECT_EQ(r.body, c.reachable ? "ok" : "");
        EXPECT_EQ(rec.count(Severity::TRACE, "http://" + host + "/x"), c.traces);
        EXPECT_EQ(rec.count(Severity::WARN, "curl_easy_perform failed ("), c.warnings);
        // A failure carries libcurl's own words after its code, logged or not.
        const std::string code7 = "curl_easy_perform failed (7): ";
        if (c.reachable) { EXPECT_EQ(r.error, ""); }
        else { EXPECT_TRUE(r.error.starts_with(code7) && r.error.size() > code7.size() + 5) << r.error; }
    }
    // With true as the first argument, the scheme becomes https.
    EXPECT_EQ(net::rest_get(true, "example.org", "/p", {}, 2, 2, true).url, "https://example.org/p");
}

TEST(net_RestGet, WriteCallbackStopsPastTheBodyLimit)
{
    std::stringstream out;
    std::string chunk(1000, 'a');
    std::size_t total = 0;
    // Whole 1000-byte chunks are fed while they fit, so total ends at the largest multiple of 1000
    // not above the limit.
    while (total + chunk.size() <= net::max_body_size)
    {
        ASSERT_EQ(net::request_callback_write_to_stringstream(chunk.data(), 1, chunk.size(), &out), chunk.size());
        total += chunk.size();
    }
    const std::size_t room = net::max_body_size - total;
    // One byte more than the room left is refused whole with 0. The size check below proves that
    // no part of it was kept.
    EXPECT_EQ(net::request_callback_write_to_stringstream(chunk.data(), 1, room + 1, &out), 0u);
    // Here size and count are swapped (room items of one byte become one item of room bytes). The
    // callback accepts the product and returns it.
    EXPECT_EQ(net::request_callback_write_to_stringstream(chunk.data(), room, 1, &out), room);
    EXPECT_EQ(out.str().size(), net::max_body_size);
    // Once the body is exactly at the limit, even a single byte is refused.
    EXPECT_EQ(net::request_callback_write_to_stringstream(chunk.data(), 1, 1, &out), 0u);
}
