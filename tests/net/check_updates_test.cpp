#include "net/check_updates.h"

#include "identity/identity.h"
#include "tests/support/http_server.h"
#include "tests/support/log_recorder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

using Clock = std::chrono::steady_clock;
using Origin = CheckUpdates::Origin;
namespace Severity = stdutils::io::Severity;

namespace {

std::string reply_with_version(long long version)
{
    return "{\"version\": " + std::to_string(version) + ", \"version_str\": \"x.y.z\"}";
}

// Calls open_the_window_please() like a frame loop until the answer has come and the request is
// over (a generous bound keeps a failing test from hanging). Returns every answer.
std::vector<bool> run_frames(CheckUpdates& checker)
{
    std::vector<bool> answers;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    Clock::time_point settled{};
    while (Clock::now() < deadline)
    {
        answers.push_back(checker.open_the_window_please());
        if (checker.server_response().version != -2 && settled == Clock::time_point{}) { settled = Clock::now(); }
        if (settled != Clock::time_point{} && Clock::now() - settled > std::chrono::milliseconds(300)) { break; }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return answers;
}

std::size_t count_true(const std::vector<bool>& v) { return static_cast<std::size_t>(std::count(v.begin(), v.end(), true)); }

}  // namespace

TEST(net_CheckUpdates, OpensTheWindowForMenuRequestsAtOnceAndAtStartupOnlyForANewerVersion)
{
    const long long own = project::get_version_combined();
    struct Case
    {
        const char* what;
        Origin origin;
        std::string body;   // empty: nothing listens
        int version;
        bool window;        // the window opens (exactly once)
    };
    const Case cases[] = {
        {"start-up, newer", Origin::Startup, reply_with_version(own + 100), static_cast<int>(own + 100), true},
        {"start-up, same version", Origin::Startup, reply_with_version(own), static_cast<int>(own), false},
        {"start-up, older", Origin::Startup, reply_with_version(own - 100), static_cast<int>(own - 100), false},
        {"start-up, no usable version", Origin::Startup, "{\"version\": 0}", -4, false},
        {"start-up, server down", Origin::Startup, "", -3, false},
        {"menu, newer", Origin::UserRequest, reply_with_version(own + 100), static_cast<int>(own + 100), true},
        {"menu, same version", Origin::UserRequest, reply_with_version(own), static_cast<int>(own), true},
        {"menu, server down", Origin::UserRequest, "", -3, true},
    };
    test::LogRecorder rec;
    stdutils::async::Worker worker("Val", &rec.fn);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::optional<test::HttpServer> server;
        const test::ClosedPort closed;
        std::string host = closed.host();
        if (!c.body.empty())
        {
            server.emplace(c.body);
            host = server->host();
        }
        CheckUpdates checker(worker, host, rec.fn);
        EXPECT_EQ(checker.server_response().version, -1);
        EXPECT_FALSE(checker.open_the_window_please());  // no request yet

        checker.send_server_request(c.origin);
        // Pending (-2) until the worker has the answer, which a fast local server may give at once.
        const int pending = checker.server_response().version;
        EXPECT_TRUE(pending == -2 || pending == c.version) << pending;
        const auto answers = run_frames(checker);
        ASSERT_FALSE(answers.empty());
        EXPECT_EQ(count_true(answers), c.window ? 1u : 0u);
        // A menu request says so on its very first call, before any answer.
        if (c.origin == Origin::UserRequest) { EXPECT_TRUE(answers.front()); }
        EXPECT_FALSE(answers.back());  // the request is over and forgotten
        const auto response = checker.server_response();
        EXPECT_EQ(response.version, c.version);
        EXPECT_EQ(response.url, "http://" + host + "/rest/quillery/stable");
    }
    EXPECT_EQ(rec.count(Severity::WARN, "killed while in unfinished state"), 0u);
}

TEST(net_CheckUpdates, FramesNeverWaitAndAReplacedRequestPublishesNothing)
{
    // A server that accepts and never answers: each attempt waits out its 2 s time-out, four
    // attempts in all, while the "frames" below keep coming.
    test::HttpServer silent("", test::HttpServer::Behaviour::Silent);
    test::HttpServer good(reply_with_version(project::get_version_combined() + 100));
    test::LogRecorder rec;
    stdutils::async::Worker worker("Val", &rec.fn);

    CheckUpdates stuck(worker, silent.host(), rec.fn);
    stuck.send_server_request(Origin::Startup);

    const auto t0 = Clock::now();
    Clock::duration longest{};
    std::size_t frames = 0;
    while (stuck.server_response().version == -2 && Clock::now() - t0 < std::chrono::seconds(30))
    {
        const auto f0 = Clock::now();
        EXPECT_FALSE(stuck.open_the_window_please());
        (void)stuck.server_response();
        longest = std::max(longest, Clock::now() - f0);
        ++frames;
        std::this_thread::sleep_for(std::chrono::milliseconds(16));  // about 60 frames a second
    }
    const auto elapsed = Clock::now() - t0;
    EXPECT_EQ(stuck.server_response().version, -3);
    EXPECT_EQ(silent.requests().size(), 4u);
    EXPECT_GE(elapsed, std::chrono::seconds(7));  // 4 x 2 s of time-outs, give or take
    EXPECT_LT(longest, std::chrono::milliseconds(20));
    const double ms = std::chrono::duration<double, std::milli>(elapsed).count();
    std::printf("update check against a silent server: %.0f ms, %zu frames (%.1f per second), longest call %.3f ms\n",
                ms, frames, 1000.0 * static_cast<double>(frames) / ms,
                std::chrono::duration<double, std::milli>(longest).count());

    // A request replaced while it runs: its answer is dropped, the new one is published.
    CheckUpdates checker(worker, silent.host(), rec.fn);
    checker.send_server_request(Origin::UserRequest);
    EXPECT_TRUE(checker.open_the_window_please());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the first attempt is under way
    CheckUpdates replacement(worker, good.host(), rec.fn);
    checker = std::move(replacement);
    checker.send_server_request(Origin::Startup);
    std::size_t opened = 0;
    const auto t1 = Clock::now();
    while (Clock::now() - t1 < std::chrono::seconds(30))
    {
        const auto f0 = Clock::now();
        opened += checker.open_the_window_please() ? 1 : 0;
        const int version = checker.server_response().version;
        EXPECT_LT(Clock::now() - f0, std::chrono::milliseconds(20));
        EXPECT_NE(version, -3);  // the silent server's answer never shows
        if (version > 0 && opened == 1) { break; }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(opened, 1u);
    EXPECT_EQ(checker.server_response().version, static_cast<int>(project::get_version_combined() + 100));
}

TEST(net_CheckUpdates, ARequestStillRunningWhenTheCheckerGoesAway)
{
    // The checker goes away while its request waits on a server: the request is cancelled and the
    // worker is free again long before the time-outs (4 x 2 s); its answer lands in memory that
    // still exists (the sanitizers would see it otherwise).
    struct Case
    {
        const char* what;
        test::HttpServer::Behaviour behaviour;
        int delay_ms;
    };
    for (const Case c : {Case{"silent server", test::HttpServer::Behaviour::Silent, 0},
                         Case{"slow reply", test::HttpServer::Behaviour::Reply, 300}})
    {
        SCOPED_TRACE(c.what);
        test::HttpServer server(reply_with_version(1001800), c.behaviour, c.delay_ms);
        test::LogRecorder rec;
        stdutils::async::Worker worker("Val", &rec.fn);
        {
            CheckUpdates checker(worker, server.host(), rec.fn);
            checker.send_server_request(Origin::UserRequest);
            EXPECT_TRUE(checker.open_the_window_please());
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        const auto t0 = Clock::now();
        EXPECT_EQ(rec.count(Severity::WARN, "Job [rest_request] on worker [Val] killed while in unfinished state 2"), 1u);
        while (!worker.is_ready() && Clock::now() - t0 < std::chrono::seconds(10))
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(worker.is_ready());
        EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(3900));  // not 4 x 2 s
        EXPECT_EQ(server.requests().size(), 1u);
        EXPECT_EQ(rec.count(Severity::WARN, "curl_easy_perform failed"), 0u);
    }
}

TEST(net_CheckUpdates, DryRunUrl)
{
    test::HttpServer server(reply_with_version(1001800));
    test::LogRecorder rec;
    stdutils::async::Worker worker("Val", &rec.fn);
    CheckUpdates checker(worker, server.host(), rec.fn);
    EXPECT_EQ(checker.server_request_dry_run(), "http://" + server.host() + "/rest/quillery/stable");
    CheckUpdates named(worker, "updates.example.org", rec.fn);
    EXPECT_EQ(named.server_request_dry_run(), "http://updates.example.org/rest/quillery/stable");
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(checker.server_response().version, -1);
}
