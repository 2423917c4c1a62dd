#include "net/check_updates.h"

#include "identity/identity.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>

namespace {

using ServerResponse = rest_api::VersionStable::ServerResponse;

// The answer, shared by the checker and the work it hands to the worker. `generation` numbers
// the requests: the work of a replaced request finds a newer number and publishes nothing.
struct SharedAnswer
{
    mutable std::mutex mutex;
    ServerResponse response;
    unsigned generation = 0;
};

}  // namespace

struct CheckUpdates::Impl
{
    struct Request
    {
        stdutils::async::Job job;
        bool window_shown = false;
        // Set when the request is replaced or the checker goes away: its transfer stops early,
        // so that neither a new request nor the program's end waits for its time-outs.
        std::shared_ptr<std::atomic<bool>> cancel;

        ~Request()
        {
            if (cancel) { cancel->store(true); }
        }
        Request(stdutils::async::Job&& job, std::shared_ptr<std::atomic<bool>> cancel)
            : job(std::move(job)), cancel(std::move(cancel))
        {}
        Request(Request&&) = default;
    };

    stdutils::async::Worker& worker;
    std::string host;
    const stdutils::io::LogFn* log;
    Origin origin = Origin::UserRequest;
    std::optional<Request> request;
    std::shared_ptr<SharedAnswer> answer = std::make_shared<SharedAnswer>();

    Impl(stdutils::async::Worker& worker, std::string_view host, const stdutils::io::LogFn& log)
        : worker(worker), host(host), log(&log)
    {}
};

CheckUpdates::CheckUpdates(stdutils::async::Worker& worker, std::string_view host, const stdutils::io::LogFn& log)
    : p_impl(std::make_unique<Impl>(worker, host, log))
{}

CheckUpdates::~CheckUpdates() = default;
CheckUpdates::CheckUpdates(CheckUpdates&&) noexcept = default;
CheckUpdates& CheckUpdates::operator=(CheckUpdates&&) noexcept = default;

void CheckUpdates::send_server_request(Origin origin)
{
    Impl& impl = *p_impl;
    impl.origin = origin;
    unsigned generation = 0;
    {
        std::lock_guard lock(impl.answer->mutex);
        impl.answer->response.version = rest_api::VersionStable::RequestOngoing;
        generation = ++impl.answer->generation;
    }

    // The work owns what it uses: the shared answer, a copy of the host, the log callback
    // (which outlives the worker).
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    auto work = [answer = impl.answer, host = impl.host, log = impl.log, generation, cancel] {
        static const stdutils::io::LogFn no_log;
        ServerResponse result = rest_api::VersionStable::query_rest_server(host, log ? *log : no_log, false, cancel.get());
        std::lock_guard lock(answer->mutex);
        if (answer->generation == generation) { answer->response = std::move(result); }
    };
    // Replacing an unfinished request destroys its job, which logs that it was killed, and
    // cancels its transfer; its work ends soon on the worker and publishes nothing.
    impl.request.reset();
    impl.request.emplace(stdutils::async::Job("rest_request", impl.worker, std::move(work), impl.log), std::move(cancel));
    impl.request->job.push_work();
}

bool CheckUpdates::open_the_window_please()
{
    Impl& impl = *p_impl;
    if (!impl.request) { return false; }
    const int state = impl.request->job.push_work();
    const bool returned = state >= stdutils::async::JobState::Returned;

    bool answer = false;
    switch (impl.origin)
    {
    case Origin::Startup:
        if (!returned) { return false; }
        {
            std::lock_guard lock(impl.answer->mutex);
            const long long version = std::max(0, impl.answer->response.version);
            answer = version > static_cast<long long>(project::get_version_combined());
        }
        break;
    case Origin::UserRequest:
        answer = !impl.request->window_shown;
        impl.request->window_shown = true;
        if (!returned) { return answer; }
        break;
    default:
        answer = false;
        break;
    }
    impl.request.reset();
    return answer;
}

rest_api::VersionStable::ServerResponse CheckUpdates::server_response() const
{
    std::lock_guard lock(p_impl->answer->mutex);
    return p_impl->answer->response;
}

std::string CheckUpdates::server_request_dry_run() const
{
    return rest_api::VersionStable::query_rest_server(p_impl->host, p_impl->log ? *p_impl->log : stdutils::io::LogFn(),
                                                      true)
        .url;
}
