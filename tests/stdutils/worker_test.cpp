#include "stdutils/worker.h"

#include "tests/support/log_recorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

using stdutils::async::Job;
using stdutils::async::Worker;
namespace Severity = stdutils::io::Severity;

namespace {

// Polls like a frame loop would; false after a generous time-out (a failing test, not a hang).
bool wait_until(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline) { return false; }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Work that blocks until released, to hold a worker busy for as long as a test needs.
struct Gate
{
    std::atomic<bool> entered{false};
    std::atomic<bool> open{false};
    std::function<void()> work()
    {
        return [this] {
            entered = true;
            while (!open) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
        };
    }
};

}  // namespace

TEST(Worker, HandsOverWorkAndBecomesReadyAgainWithItsResults)
{
    test::LogRecorder rec;
    Worker worker("Jeb", &rec.fn);
    EXPECT_EQ(worker.name(), "Jeb");
    ASSERT_TRUE(wait_until([&] { return worker.is_ready(); }));  // a fresh worker may still initialise

    int result = 0;  // written by the worker, read only once it is ready again
    for (int round = 1; round <= 3; ++round)
    {
        worker.do_work([&result, round] { result = 10 * round; });
        ASSERT_TRUE(wait_until([&] { return worker.is_ready(); }));
        EXPECT_EQ(result, 10 * round);
    }
    EXPECT_EQ(rec.count(Severity::TRACE, "Worker [Jeb] started"), 1u);
}

// An owner asleep until something happens is told once per piece of work, after the worker is
// ready again (so the owner it wakes can hand the results over at once), and never before the
// first piece (the thread's start is no news).
TEST(Worker, IdleNotifierRunsOncePerPieceOfWorkWhenTheWorkerIsReady)
{
    Worker worker("Jeb", nullptr);
    std::atomic<int> calls{0};
    std::atomic<int> ready_when_called{0};
    worker.set_idle_notifier([&] {
        if (worker.is_ready()) { ++ready_when_called; }
        ++calls;
    });
    ASSERT_TRUE(wait_until([&] { return worker.is_ready(); }));
    EXPECT_EQ(calls.load(), 0);
    for (int round = 1; round <= 3; ++round)
    {
        Gate gate;
        worker.do_work(gate.work());
        ASSERT_TRUE(wait_until([&] { return gate.entered.load(); }));
        EXPECT_EQ(calls.load(), round - 1);  // not while the work runs
        gate.open = true;
        ASSERT_TRUE(wait_until([&] { return calls.load() == round; }));
    }
    EXPECT_EQ(ready_when_called.load(), 3);
    worker.set_idle_notifier({});
    worker.do_work([] {});
    ASSERT_TRUE(wait_until([&] { return worker.is_ready(); }));
    EXPECT_EQ(calls.load(), 3);
}

TEST(Worker, SecondHandOverWhileWorkingThrowsNotIdle)
{
    Worker worker("Jeb", nullptr);
    ASSERT_TRUE(wait_until([&] { return worker.is_ready(); }));
    Gate gate;
    worker.do_work(gate.work());
    EXPECT_FALSE(worker.is_ready());
    try
    {
        worker.do_work([] {});
        ADD_FAILURE() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "Worker [Jeb] is not idle: WorkerState::Working");
    }
    gate.open = true;
    EXPECT_TRUE(wait_until([&] { return worker.is_ready(); }));
}

TEST(Worker, ExceptionInWorkIsLoggedAndTheWorkerStaysUsable)
{
    // Standard exceptions give their text; anything else thrown (an int, a string literal, a
    // type of another library) must not end the program either.
    struct Case { std::function<void()> work; const char* text; };
    const Case cases[] = {
        {[] { throw std::runtime_error("boom"); }, "boom"},
        {[] { throw 42; }, "unknown exception"},
        {[] { throw "text"; }, "unknown exception"},
    };
    test::LogRecorder rec;
    Worker worker("Jeb", &rec.fn);
    ASSERT_TRUE(wait_until([&] { return worker.is_ready(); }));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const std::string expected = std::string("Worker [Jeb] exception catched while doing some work: ") + c.text;
        const std::size_t before = rec.count(Severity::EXCPT, expected);
        worker.do_work(c.work);
        ASSERT_TRUE(wait_until([&] { return worker.is_ready(); }));
        EXPECT_EQ(rec.count(Severity::EXCPT, expected), before + 1);

        std::atomic<bool> done{false};
        worker.do_work([&done] { done = true; });
        ASSERT_TRUE(wait_until([&] { return worker.is_ready(); }));
        EXPECT_TRUE(done);
    }
}

TEST(Worker, DestructionWaitsForRunningWorkThenLogsStopped)
{
    test::LogRecorder rec;
    std::atomic<bool> finished{false};
    {
        Worker worker("Val", &rec.fn);
        ASSERT_TRUE(wait_until([&] { return worker.is_ready(); }));
        std::atomic<bool> started{false};
        worker.do_work([&] {
            started = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            finished = true;
        });
        ASSERT_TRUE(wait_until([&] { return started.load(); }));
    }
    EXPECT_TRUE(finished);
    const auto entries = rec.snapshot();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().message, "Worker [Val] stopped");
    EXPECT_EQ(entries.back().code, Severity::TRACE);
}

TEST(Worker, MovedFromWorkerIsInert)
{
    Worker worker("Jeb", nullptr);
    Worker other(std::move(worker));
    EXPECT_FALSE(worker.is_ready());  // NOLINT(bugprone-use-after-move): the moved-from state is specified
    EXPECT_TRUE(worker.name().empty());
    bool ran = false;
    worker.do_work([&ran] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_EQ(other.name(), "Jeb");
    ASSERT_TRUE(wait_until([&] { return other.is_ready(); }));
}

// ---------------------------------------------------------------------------------------------

TEST(Job, WaitsForABusyWorkerThenRunsToOver)
{
    test::LogRecorder rec;
    Worker worker("Val", &rec.fn);
    ASSERT_TRUE(wait_until([&] { return worker.is_ready(); }));
    Gate gate;
    worker.do_work(gate.work());

    int result = 0;
    Job job("update", worker, [&result] { result = 42; }, &rec.fn);
    EXPECT_EQ(job.state(), 0);
    EXPECT_EQ(job.name(), "update");
    EXPECT_EQ(job.push_work(), 1);  // the worker is busy: waits
    EXPECT_EQ(job.push_work(), 1);

    gate.open = true;
    ASSERT_TRUE(wait_until([&] { return job.push_work() == 2; }));
    ASSERT_TRUE(wait_until([&] { return job.push_work() >= 3; }));
    EXPECT_EQ(result, 42);
    EXPECT_EQ(job.state(), 3);
    EXPECT_EQ(job.push_work(), 4);
    EXPECT_EQ(job.push_work(), 4);
    EXPECT_TRUE(worker.is_ready());
}

TEST(Job, DestroyedUnfinishedWarnsOnlyInStatesOneAndTwo)
{
    test::LogRecorder rec;
    Worker worker("Val", &rec.fn);
    ASSERT_TRUE(wait_until([&] { return worker.is_ready(); }));
    {
        Job never_pushed("a", worker, [] {}, &rec.fn);
    }
    Gate gate;
    {
        Job running("b", worker, gate.work(), &rec.fn);
        ASSERT_EQ(running.push_work(), 2);
    }  // the worker keeps its own copy of the work
    EXPECT_EQ(rec.count(Severity::WARN, "Job [b] on worker [Val] killed while in unfinished state 2"), 1u);
    {
        Job waiting("c", worker, [] {}, &rec.fn);
        ASSERT_EQ(waiting.push_work(), 1);
    }
    EXPECT_EQ(rec.count(Severity::WARN, "Job [c] on worker [Val] killed while in unfinished state 1"), 1u);
    gate.open = true;
    ASSERT_TRUE(wait_until([&] { return worker.is_ready(); }));
    {
        Job finished("d", worker, [] {}, &rec.fn);
        ASSERT_TRUE(wait_until([&] { return finished.push_work() == 4; }));
    }
    EXPECT_EQ(rec.count(Severity::WARN, "killed"), 2u);
    EXPECT_TRUE(gate.entered);
}

TEST(Job, MovedFromJobIsOver)
{
    Worker worker("Val", nullptr);
    Job job("a", worker, [] {}, nullptr);
    Job other(std::move(job));
    EXPECT_EQ(job.state(), 4);  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(job.push_work(), 4);
    EXPECT_EQ(other.state(), 0);
}
