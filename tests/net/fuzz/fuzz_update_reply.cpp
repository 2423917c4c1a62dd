// Fuzz target: the update check's reply as the program's code receives it. libcurl hands the
// body to the write callback in pieces; the first input byte sets their size, the second how
// many times the rest is repeated (so that small inputs also reach the size limit). Then the
// textual scan picks the version and its display text. Whatever the bytes:
// - the callback keeps the body whole up to the limit and stops the transfer past it;
// - the version is a status code or a positive number written in the body after "version";
// - the display text is the text between two quote marks of the body, or empty.
#include "net/net.h"
#include "net/rest_api.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

namespace {

void require(bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf(stderr, "Update reply fuzz target: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) { return 0; }
    const std::size_t piece = 1 + data[0] * 61u;  // 1 .. 15556 bytes
    const std::size_t repeats = 1 + data[1];
    std::string sent;
    for (std::size_t i = 0; i < repeats; ++i) { sent.append(reinterpret_cast<const char*>(data + 2), size - 2); }

    std::stringstream received;
    bool stopped = false;
    for (std::size_t at = 0; at < sent.size() && !stopped; at += piece)
    {
        const std::size_t n = std::min(piece, sent.size() - at);
        const std::size_t taken = net::request_callback_write_to_stringstream(sent.data() + at, 1, n, &received);
        require(taken == n || taken == 0, "the callback takes part of a piece");
        stopped = taken == 0;
    }
    const std::string body = received.str();
    require(body.size() <= net::max_body_size, "the body grows past the limit");
    require(stopped == (sent.size() > net::max_body_size), "the transfer stops below the limit, or not above it");
    require(sent.compare(0, body.size(), body) == 0, "the body differs from what was sent");
    if (stopped) { return 0; }  // a failed transfer: nothing is scanned

    using rest_api::VersionStable;
    VersionStable::ServerResponse response;
    VersionStable::parse_version(body, response);
    require(response.version == VersionStable::NoVersion || response.version >= 1, "a version below 1");
    if (response.version >= 1)
    {
        const std::size_t key = body.find("\"version\"");
        require(key != std::string::npos, "a version without its key");
        require(body.find(std::to_string(response.version), key) != std::string::npos, "a version not in the body");
    }
    const std::string& text = response.version_str;
    require(body.size() > 12 || text.empty(), "a display text from a body of 12 characters or fewer");
    require(text.find('"') == std::string::npos, "a quote mark in the display text");
    require(text.empty() || body.find('"' + text + '"') != std::string::npos, "a display text not quoted in the body");
    return 0;
}
