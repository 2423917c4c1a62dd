#pragma once
// HTTP GET of a small REST resource through libcurl.
//
// Failures never throw: they give a response whose `success` is false and whose `error` holds
// libcurl's own text; a failed transfer is logged as WARNING when asked, a failed initialisation
// always as ERROR.

#include "stdutils/log_fn.h"

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

namespace net {

struct RestResponse
{
    bool success = false;  ///< the transfer completed
    std::string url;       ///< the URL of the request
    std::string body;      ///< everything received (empty when the transfer failed)
    std::string error;     ///< when it failed: "curl_easy_perform failed (<code>): <libcurl's text>"
};

/// Largest body accepted, in bytes: a longer reply stops the transfer, which then counts as
/// failed (a broken or hostile server cannot fill the memory).
inline constexpr std::size_t max_body_size = 64 * 1024;

/// Process-wide libcurl initialisation, done by the first call (from any thread); every call
/// returns whether it succeeded and, when it did not, logs ERROR
/// "curl_global_init failed (err code: <code>)".
bool init(const stdutils::io::LogFn& log);

/// GET "http://" (or "https://") + host + path. `timeout_s` bounds both the connection and
/// the whole transfer; no redirect is followed. With `dry_run` only the URL is built.
/// Verbosity: 2 or more logs a failed transfer (WARNING, the text of `error`), 4 or more also
/// logs the URL (TRACE).
/// `cancel`, when given, stops the transfer soon after it becomes true (libcurl looks at it at
/// least once a second); a cancelled transfer fails without a log line.
RestResponse rest_get(bool https, std::string_view host, std::string_view path, const stdutils::io::LogFn& log,
                      unsigned timeout_s, int verbosity, bool dry_run, const std::atomic<bool>* cancel = nullptr);

/// libcurl's write callback: appends size x count bytes to the std::stringstream `stream` and
/// returns size x count, or returns 0 (which stops the transfer) when the text would grow past
/// max_body_size.
std::size_t request_callback_write_to_stringstream(char* data, std::size_t size, std::size_t count, void* stream);

}  // namespace net
