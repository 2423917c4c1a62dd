#pragma once
// The maker's REST resource that names the latest stable version of the application.
//
// GET http://<host>/rest/<application identifier>/stable answers with a small text that holds
// the key "version" with the combined version number (major * 1000000 + minor * 10000 +
// patch * 100) and the key "version_str" with its display form, e.g.
//     {"version": 1001800, "version_str": "1.0.18"}
// The two values are picked by a plain textual scan, not a JSON parser (see parse_version).

#include "stdutils/log_fn.h"

#include <atomic>
#include <string>
#include <string_view>

namespace rest_api {

struct VersionStable
{
    /// Status codes of ServerResponse::version (1 or more is the server's version).
    static constexpr int NoRequest = -1;      ///< no request made yet
    static constexpr int RequestOngoing = -2; ///< a request is under way
    static constexpr int NoReply = -3;        ///< no successful, non-empty reply after all attempts
    static constexpr int NoVersion = -4;      ///< a reply without a usable version
    static constexpr int DryRun = -5;         ///< the URL was built, nothing was sent

    /// Attempts made until a reply is successful with a non-empty body, and their time-out.
    static constexpr int max_attempts = 4;
    static constexpr unsigned timeout_s = 2;

    struct ServerResponse
    {
        int version = NoRequest;  ///< the server's combined version, or a status code above
        std::string version_str;  ///< the server's version for display, or empty
        bool success = false;     ///< a successful reply with a non-empty body was received
        std::string url;          ///< the URL of the request
        std::string body;         ///< the raw body of the last reply
    };

    /// "/rest/" + the application identifier + "/stable".
    static std::string resource_path();

    /// Asks `host` (a host name, optionally with ":port") for the latest stable version over
    /// plain HTTP, with up to max_attempts attempts back to back. A dry run only builds the URL
    /// (version DryRun). Blocks for up to max_attempts x timeout_s seconds: call it on a worker.
    /// `cancel`, when given and set, ends the attempts early (version NoReply). A check whose
    /// attempts all failed logs one WARNING "Update check failed: " + libcurl's error of the
    /// last attempt (RestResponse::error); a cancelled one logs nothing.
    static ServerResponse query_rest_server(std::string_view host, const stdutils::io::LogFn& log, bool dry_run,
                                            const std::atomic<bool>* cancel = nullptr);

    /// The textual scan of a reply body, filling `version` and `version_str`:
    /// version: after the first `"version"` (quotes included, so `"version_str"` does not
    ///   match), skip every non-digit and read the decimal number of at most 32 characters that
    ///   starts at the first digit; NoVersion when there is no key, no digit, a value below 1 or
    ///   a value too large for an int. A minus sign is skipped like any non-digit.
    /// version_str: in a body longer than 12 characters, the text between the first two quote
    ///   marks after the first `"version_str"`; empty when either is missing.
    static void parse_version(std::string_view body, ServerResponse& response);
};

}  // namespace rest_api
