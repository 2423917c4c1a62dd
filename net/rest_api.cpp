/*
 * Builds the stable-version resource path from the application identifier and queries it through
 * net::rest_get with quiet retries. A failed check is logged once. The outcome becomes a
 * ServerResponse whose version is DryRun, NoReply or whatever parse_version reads from the body.
 */
#include "net/rest_api.h"

#include "identity/identity.h"
#include "net/net.h"

#include <charconv>

namespace rest_api {

std::string VersionStable::resource_path()
{
    return "/rest/" + std::string(app::get_identifier()) + "/stable";
}

void VersionStable::parse_version(std::string_view body, ServerResponse& response)
{
    response.version = NoVersion;
    constexpr std::string_view version_key = "\"version\"";
    if (const auto key = body.find(version_key); key != std::string_view::npos)
    {
        // Searching from just past the key skips the key's own letters. For {"version": 1001800,
        // ...} the first digit found is the 1 of 1001800.
        const auto first_digit = body.find_first_of("0123456789", key + version_key.size());
        if (first_digit != std::string_view::npos)
        {
            // The 32-character window bounds the scan; from_chars stops at the first non-digit
            // anyway.
            const std::string_view digits = body.substr(first_digit, 32);
            int value = 0;
            const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
            (void)end;
            // An overflowing value gives errc::result_out_of_range and leaves NoVersion.
            if (ec == std::errc() && value >= 1) { response.version = value; }
        }
    }

    response.version_str.clear();
    constexpr std::string_view str_key = "\"version_str\"";
    // A body of 12 characters or fewer keeps version_str empty, whatever it holds.
    if (body.size() <= 12) { return; }
    const auto key = body.find(str_key);
    if (key == std::string_view::npos) { return; }
    const auto open = body.find('"', key + str_key.size());
    if (open == std::string_view::npos) { return; }
    const auto close = body.find('"', open + 1);
    if (close == std::string_view::npos) { return; }
    response.version_str = std::string(body.substr(open + 1, close - open - 1));
}

VersionStable::ServerResponse VersionStable::query_rest_server(std::string_view host, const stdutils::io::LogFn& log,
                                                               bool dry_run, const std::atomic<bool>* cancel)
{
    ServerResponse response;
    const std::string path = resource_path();

    net::RestResponse reply;
    // A dry run makes a single attempt, since nothing is sent.
    for (int attempt = 0; attempt < (dry_run ? 1 : max_attempts); ++attempt)
    {
        // Quiet attempts: a failed check is logged once below, not once per attempt.
        reply = net::rest_get(false, host, path, log, timeout_s, 0, dry_run, cancel);
        // An empty body counts as a failure and is retried.
        if (reply.success && !reply.body.empty()) { break; }
        if (cancel && cancel->load()) { break; }
    }
    const bool cancelled = cancel && cancel->load();
    // If the last attempt succeeded with an empty body, nothing is logged here, but success below
    // is false, so the version becomes NoReply.
    if (!dry_run && !cancelled && !reply.success)
    {
        stdutils::io::log_if(log, stdutils::io::Severity::WARN, "Update check failed: " + reply.error);
    }
    response.success = reply.success && !reply.body.empty();
    response.url = std::move(reply.url);
    response.body = std::move(reply.body);

    if (dry_run)
    {
        response.version = DryRun;
        return response;
    }
    if (!response.success)
    {
        response.version = NoReply;
        return response;
    }
    parse_version(response.body, response);
    return response;
}

}  // namespace rest_api
