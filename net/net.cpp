/*
 * Wraps libcurl for single GET requests. init runs the process-wide curl_global_init once and
 * caches its result. rest_get builds the URL and returns early for a dry run or a failed init.
 * Otherwise it drives one easy handle whose write callback collects the body into a string stream,
 * capped at max_body_size. Time-outs, disabled signals and an optional cancel flag, polled by the
 * progress callback, bound how long a transfer runs.
 */
#include "net/net.h"

#include <curl/curl.h>

#include <exception>
#include <memory>
#include <sstream>

namespace net {

namespace {

using stdutils::io::log_if;
namespace Severity = stdutils::io::Severity;

// Lets std::unique_ptr free the easy handle on every return path of rest_get.
struct EasyHandleDeleter
{
    void operator()(CURL* handle) const noexcept { curl_easy_cleanup(handle); }
};

// libcurl's progress callback, also called while it waits: a non-zero answer aborts the transfer.
int abort_when_cancelled(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // The flag is read atomically on each callback, so setting it from another thread ends the
    // transfer with CURLE_ABORTED_BY_CALLBACK at the next call.
    return static_cast<const std::atomic<bool>*>(cancel)->load() ? 1 : 0;
}

}  // namespace

bool init(const stdutils::io::LogFn& log)
{
    // A function-local static is initialised exactly once, even when two threads arrive at once.
    static const int result = []() -> int {
        try
        {
            return static_cast<int>(curl_global_init(0));
        }
        catch (...)
        {
            // Any exception becomes a non-zero code, so init reports and logs a failure instead of
            // letting the exception escape.
            return 1000;
        }
    }();
    // The code is cached, so after one failed initialisation every later call fails and logs the
    // same error again.
    if (result != 0)
    {
        log_if(log, Severity::ERR, "curl_global_init failed (err code: " + std::to_string(result) + ")");
    }
    return result == 0;
}

std::size_t request_callback_write_to_stringstream(char* data, std::size_t size, std::size_t count, void* stream)
{
    auto* out = static_cast<std::stringstream*>(stream);
    const std::size_t bytes = size * count;
    const auto written = out->tellp();
    // tellp gives -1 once the stream has failed; that counts as nothing written yet.
    const std::size_t already = written < 0 ? 0 : static_cast<std::size_t>(written);
    // Testing bytes first keeps max_body_size - bytes from wrapping. E.g. with 65000 bytes held
    // and a 1000-byte chunk, 65000 > 65536 - 1000, so 0 is returned and libcurl ends the transfer
    // with a write error.
    if (bytes > max_body_size || already > max_body_size - bytes) { return 0; }
    out->write(data, static_cast<std::streamsize>(bytes));
    return bytes;
}

RestResponse rest_get(bool https, std::string_view host, std::string_view path, const stdutils::io::LogFn& log,
                      unsigned timeout_s, int verbosity, bool dry_run, const std::atomic<bool>* cancel)
{
    RestResponse response;
    response.url = std::string(https ? "https://" : "http://") + std::string(host) + std::string(path);
    // A dry run returns success false with only the URL set.
    if (dry_run) { return response; }
    if (!init(log)) { return response; }

    std::unique_ptr<CURL, EasyHandleDeleter> handle(curl_easy_init());
    if (!handle)
    {
        log_if(log, Severity::ERR, "Failed to get a curl handle");
        return response;
    }
    if (verbosity >= 4) { log_if(log, Severity::TRACE, response.url); }

    std::stringstream received;
    char error_text[CURL_ERROR_SIZE] = {};
    CURL* h = handle.get();
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(h, CURLOPT_URL, response.url.c_str());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &request_callback_write_to_stringstream);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, static_cast<void*>(&received));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(timeout_s));
    curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(timeout_s));
    // The transfer runs on a worker thread: libcurl must not use signals for its time-outs.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    if (cancel)
    {
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &abort_when_cancelled);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, const_cast<void*>(static_cast<const void*>(cancel)));
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    }

    const CURLcode code = curl_easy_perform(h);
    // The handle is freed as soon as the transfer ends; error_text is a local array and stays
    // readable.
    handle.reset();
    if (code == CURLE_OK)
    {
        response.body = received.str();
        response.success = true;
    }
    else
    {
        // The error buffer holds the details ("Could not resolve host: example.org"); the
        // generic text of the code stands in when libcurl left it empty.
        response.error = "curl_easy_perform failed (" + std::to_string(static_cast<int>(code)) + "): "
                         + (error_text[0] != '\0' ? std::string(error_text) : std::string(curl_easy_strerror(code)));
        // A cancelled transfer is expected, so only other failures are logged.
        if (verbosity >= 2 && code != CURLE_ABORTED_BY_CALLBACK) { log_if(log, Severity::WARN, response.error); }
    }
    return response;
}

}  // namespace net
