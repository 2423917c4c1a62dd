#pragma once
// The update check: asks the maker's server for the latest stable version on a background
// worker and tells the frame loop when the update window should open.
//
// Threads: every member is called from the owner (main) thread; the request runs on the worker.
// The worker builds the complete answer first and publishes it under a lock, and
// server_response() hands the main thread a copy taken under the same lock, so the update
// window never sees a half-written answer. The answer lives in a block shared with the running
// request, so a request still running when the checker is destroyed writes into memory that is
// still there. A request that is replaced, or still running when the checker goes away, is
// cancelled: its transfer stops within about a second, so the worker (which must outlive the
// checker) is soon free and the program's end does not wait for the server's time-outs.

#include "net/rest_api.h"
#include "stdutils/log_fn.h"
#include "stdutils/worker.h"

#include <memory>
#include <string>
#include <string_view>

class CheckUpdates
{
public:
    enum class Origin : int
    {
        UserRequest = 0,  ///< the user chose "Check for updates"
        Startup = 1,      ///< the automatic check at start-up
    };

    /// `worker` and `log` must outlive the checker. `host` is a host name, optionally with
    /// ":port" (copied).
    CheckUpdates(stdutils::async::Worker& worker, std::string_view host, const stdutils::io::LogFn& log);
    ~CheckUpdates();
    CheckUpdates(CheckUpdates&&) noexcept;
    CheckUpdates& operator=(CheckUpdates&&) noexcept;
    CheckUpdates(const CheckUpdates&) = delete;
    CheckUpdates& operator=(const CheckUpdates&) = delete;

    /// Starts a request (the answer becomes RequestOngoing at once). It replaces the current
    /// request, whose answer, should it still come, is dropped.
    void send_server_request(Origin origin);

    /// Called by the frame loop every frame; never waits. True tells it to open the update
    /// window:
    ///   - a request from the menu answers true on its first call (the window then shows that
    ///     the request is under way) and false afterwards;
    ///   - the start-up check answers true once, when its answer is a version newer than the
    ///     program's, and false otherwise;
    /// the request is forgotten once its work has returned.
    bool open_the_window_please();

    /// A consistent copy of the current answer (version NoRequest before any request).
    rest_api::VersionStable::ServerResponse server_response() const;

    /// The URL a request would use; nothing is sent.
    std::string server_request_dry_run() const;

private:
    struct Impl;
    std::unique_ptr<Impl> p_impl;
};
