#pragma once
// A named background thread that runs one piece of work at a time, polled by its owner, and
// Job, a small state machine that hands one callable to a worker and follows it to the end.
//
// Typical use from a frame loop (nothing here blocks the owner):
//     if (worker.is_ready()) { worker.do_work([&] { result = compute(); }); }
//     ...later frames: once worker.is_ready() again, `result` may be read.
//
// Threads: one owner thread calls every member; the worker thread runs the work and logs
// through the shared log callback. Work must not outlive what it captures, and a job must not
// outlive its worker object.

#include <functional>
#include <memory>
#include <string_view>

namespace stdutils::async {

/// Worker states, held by an atomic int.
namespace WorkerState {
inline constexpr int Initializing = 0;
inline constexpr int Idle = 1;
inline constexpr int Working = 2;
inline constexpr int Stopped = 3;
}  // namespace WorkerState

/// "WorkerState::Idle" and so on; "WorkerState::Unknown" outside 0..3.
std::string_view worker_state_text(int state) noexcept;

class Worker
{
public:
    using LogFnPtr = const std::function<void(int, std::string_view)>*;

    /// Starts the thread, then sleeps 10 ms so that it normally reaches Idle before returning.
    /// `log` may be null; it must outlive the worker.
    Worker(std::string_view name, LogFnPtr log);
    /// Stops and joins the thread: running work is finished first (it cannot be interrupted).
    ~Worker();
    Worker(Worker&&) noexcept;
    Worker& operator=(Worker&&) noexcept;
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    /// Empty for a moved-from worker.
    std::string_view name() const noexcept;
    /// True exactly when the worker is Idle; false for a moved-from worker.
    bool is_ready() const noexcept;
    /// Hands `work` to the thread.
    /// \pre is_ready(); otherwise throws std::runtime_error
    ///      "Worker [<name>] is not idle: WorkerState::<state>". Does nothing when moved-from.
    /// Exceptions thrown by the work are logged on the worker thread and never reach the owner.
    void do_work(std::function<void()> work);
    /// `notify` runs on the worker thread each time a piece of work has returned, once the
    /// worker is Idle again (is_ready() is already true): how an owner that sleeps until
    /// something happens learns that its results are ready. It must be quick, must not call
    /// this worker and must be safe from any thread; empty: nothing is called.
    void set_idle_notifier(std::function<void()> notify);

    struct Impl;

private:
    friend class Job;
    std::unique_ptr<Impl> p_impl;
};

/// Job states, as returned by `Job::push_work()`.
namespace JobState {
inline constexpr int Created = 0;   // never pushed
inline constexpr int Waiting = 1;   // waiting for the worker to be idle
inline constexpr int Running = 2;   // handed to the worker
inline constexpr int Returned = 3;  // the worker was seen idle again: the work has returned
inline constexpr int Over = 4;      // acknowledged, or failed to start
}  // namespace JobState

class Job
{
public:
    using LogFnPtr = Worker::LogFnPtr;

    /// The job does nothing until pushed. `worker` and `log` must outlive the job.
    Job(std::string_view name, Worker& worker, std::function<void()> work, LogFnPtr log);
    /// Warns when the job dies while waiting or running.
    ~Job();
    Job(Job&&) noexcept;
    Job& operator=(Job&&) noexcept;
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    /// Advances the state machine by one step and returns the new state (JobState). Results
    /// of the work may be read once it returns Returned or more. 4 for a moved-from job.
    int push_work() noexcept;
    /// The current state; 4 for a moved-from job.
    int state() const noexcept;
    /// Empty for a moved-from job.
    std::string_view name() const noexcept;

    struct Impl;

private:
    std::unique_ptr<Impl> p_impl;
};

}  // namespace stdutils::async
