#include "stdutils/worker.h"

#include "stdutils/log_fn.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace stdutils::async {

std::string_view worker_state_text(int state) noexcept
{
    constexpr std::string_view texts[] = {"WorkerState::Initializing", "WorkerState::Idle", "WorkerState::Working",
                                          "WorkerState::Stopped", "WorkerState::Unknown"};
    const unsigned idx = static_cast<unsigned>(state);
    return texts[idx < 4u ? idx : 4u];
}

// ---------------------------------------------------------------------------------------------
// Worker
// ---------------------------------------------------------------------------------------------
//
// Hand-over protocol. The owner moves the state Idle -> Working with a compare-and-exchange,
// stores the work, then sets the wake-up flag under the mutex and notifies. The thread waits
// for the flag under the same mutex, so it reads the work only after the owner released the
// mutex that followed the store. When the work returns (or throws), the thread takes the mutex
// again and stores Idle: the owner, seeing Idle with an atomic load, also sees everything the
// work wrote. The stop flag is tested only after a wake-up, so running work always finishes.

struct Worker::Impl
{
    struct ThreadData
    {
        ThreadData(std::string_view n, LogFnPtr l) : name(n), log(l) {}

        std::string_view name;
        LogFnPtr log;
        std::atomic<int> state{WorkerState::Initializing};
        std::function<void()> work;
        std::mutex mutex;
        bool wake_up = false;  // guarded by `mutex`
        std::function<void()> on_idle;  // guarded by `mutex`
        std::condition_variable cv;
        std::atomic<bool> stop{false};
    };

    Impl(std::string_view n, LogFnPtr l) : name(n), log(l), data(name, log), thread(thread_func, std::ref(data)) {}

    ~Impl()
    {
        data.stop.exchange(true);
        wake_up_thread();
        if (thread.joinable()) { thread.join(); }
    }

    void do_work(std::function<void()> work)
    {
        int expected = WorkerState::Idle;
        if (!data.state.compare_exchange_strong(expected, WorkerState::Working))
        {
            throw std::runtime_error("Worker [" + name + "] is not idle: " + std::string(worker_state_text(expected)));
        }
        data.work = std::move(work);
        wake_up_thread();
    }

    void wake_up_thread()
    {
        {
            std::lock_guard lock(data.mutex);
            data.wake_up = true;
        }
        data.cv.notify_one();
    }

    static void thread_func(ThreadData& data);

    std::string name;
    LogFnPtr log;
    ThreadData data;     // declared after `name`: it views it
    std::thread thread;  // declared last: it runs on `data`
};

void Worker::Impl::thread_func(ThreadData& data)
{
    const auto prefix = [&data] { return "Worker [" + std::string(data.name) + "] "; };
    try
    {
        io::log_if(data.log, io::Severity::TRACE, prefix() + "started");
        while (true)
        {
            {
                std::unique_lock lock(data.mutex);
                const int previous = data.state.exchange(WorkerState::Idle);
                data.state.notify_all();  // the constructor waits for the first idle state
                // The owner may be asleep waiting for events: tell it the work is over, now
                // that is_ready() says so.
                if (previous == WorkerState::Working && data.on_idle) { data.on_idle(); }
                data.cv.wait(lock, [&data] { return data.wake_up; });
                data.wake_up = false;
            }
            if (data.state.load() == WorkerState::Working && data.work)
            {
                try
                {
                    data.work();
                    std::function<void()> done;
                    data.work.swap(done);  // the work's captures die here, on the worker thread
                }
                catch (const std::exception& e)
                {
                    io::log_if(data.log, io::Severity::EXCPT,
                               prefix() + "exception catched while doing some work: " + e.what());
                }
                catch (...)
                {
                    // Anything else thrown would end the program from this thread.
                    io::log_if(data.log, io::Severity::EXCPT,
                               prefix() + "exception catched while doing some work: unknown exception");
                }
            }
            if (data.stop.load()) { break; }
        }
        io::log_if(data.log, io::Severity::TRACE, prefix() + "stopped");
    }
    catch (const std::exception& e)
    {
        try
        {
            io::log_if(data.log, io::Severity::EXCPT, prefix() + "stopped with exception: " + e.what());
        }
        catch (...) {}
    }
    catch (...)
    {
        try
        {
            io::log_if(data.log, io::Severity::EXCPT, prefix() + "stopped with exception: unknown exception");
        }
        catch (...) {}
    }
    data.state.exchange(WorkerState::Stopped);
    data.state.notify_all();
}

Worker::Worker(std::string_view name, LogFnPtr log) : p_impl(std::make_unique<Impl>(name, log))
{
    // Returns once the new thread has reached the idle state (or stopped): a wait on the
    // thread's own signal instead of a fixed 10 ms sleep, so that work handed over right after
    // construction finds the worker ready.
    p_impl->data.state.wait(WorkerState::Initializing);
}

Worker::~Worker() = default;
Worker::Worker(Worker&&) noexcept = default;
Worker& Worker::operator=(Worker&&) noexcept = default;

std::string_view Worker::name() const noexcept { return p_impl ? std::string_view(p_impl->name) : std::string_view(); }

bool Worker::is_ready() const noexcept { return p_impl && p_impl->data.state.load() == WorkerState::Idle; }

void Worker::do_work(std::function<void()> work)
{
    if (p_impl) { p_impl->do_work(std::move(work)); }
}

void Worker::set_idle_notifier(std::function<void()> notify)
{
    if (!p_impl) { return; }
    std::lock_guard lock(p_impl->data.mutex);
    p_impl->data.on_idle = std::move(notify);
}

// ---------------------------------------------------------------------------------------------
// Job
// ---------------------------------------------------------------------------------------------

struct Job::Impl
{
    std::string name;
    Worker* worker = nullptr;
    std::function<void()> work;
    LogFnPtr log = nullptr;
    int state = JobState::Created;

    // Warns when the job dies while waiting or running (also when a job is assigned over).
    ~Impl()
    {
        if (state != JobState::Waiting && state != JobState::Running) { return; }
        try
        {
            io::log_if(log, io::Severity::WARN,
                       "Job [" + name + "] on worker [" + worker_name() + "] killed while in unfinished state "
                           + std::to_string(state));
        }
        catch (...) {}
    }

    Worker::Impl* worker_impl() const noexcept { return worker ? worker->p_impl.get() : nullptr; }
    std::string worker_name() const
    {
        const Worker::Impl* w = worker_impl();
        return w ? w->name : std::string();
    }
    bool worker_is_idle() const noexcept
    {
        const Worker::Impl* w = worker_impl();
        return w && w->data.state.load() == WorkerState::Idle;
    }

    int push_work() noexcept
    {
        switch (state)
        {
        case JobState::Created:
            state = JobState::Waiting;
            [[fallthrough]];
        case JobState::Waiting:
            if (worker_is_idle())
            {
                try
                {
                    std::function<void()> copy = work;  // the job keeps its own for later pushes
                    worker_impl()->do_work(std::move(copy));
                    state = JobState::Running;
                }
                catch (const std::exception& e)
                {
                    try
                    {
                        io::log_if(log, io::Severity::EXCPT,
                                   "Exception in job [" + name + "] on worker [" + worker_name() + "]: " + e.what());
                    }
                    catch (...) {}
                    state = JobState::Over;
                }
            }
            break;
        case JobState::Running:
            if (worker_is_idle()) { state = JobState::Returned; }
            break;
        case JobState::Returned:
            state = JobState::Over;
            break;
        default:
            break;
        }
        return state;
    }
};

Job::Job(std::string_view name, Worker& worker, std::function<void()> work, LogFnPtr log)
    : p_impl(std::make_unique<Impl>())
{
    p_impl->name = name;
    p_impl->worker = &worker;
    p_impl->work = std::move(work);
    p_impl->log = log;
}

Job::~Job() = default;

Job::Job(Job&&) noexcept = default;
Job& Job::operator=(Job&&) noexcept = default;

int Job::push_work() noexcept { return p_impl ? p_impl->push_work() : JobState::Over; }
int Job::state() const noexcept { return p_impl ? p_impl->state : JobState::Over; }
std::string_view Job::name() const noexcept { return p_impl ? std::string_view(p_impl->name) : std::string_view(); }

}  // namespace stdutils::async
