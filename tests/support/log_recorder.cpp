/*
 * Queries over the recorded lines. Each one holds the mutex, so it can run while other threads
 * still log through fn.
 */
#include "tests/support/log_recorder.h"

namespace test {

std::vector<LogRecorder::Entry> LogRecorder::snapshot() const
{
    std::lock_guard lock(mutex);
    std::vector<Entry> out;
    out.reserve(lines.size());
    for (const auto& [code, message] : lines) { out.push_back(Entry{code, message}); }
    return out;
}

std::size_t LogRecorder::count(int code, std::string_view part) const
{
    std::lock_guard lock(mutex);
    std::size_t n = 0;
    for (const auto& [c, message] : lines) {
        // Substring match: an empty part counts every message with that code.
        if (c == code && message.find(part) != std::string::npos) { n++; }
    }
    return n;
}

bool LogRecorder::has(int code, std::string_view text) const
{
    std::lock_guard lock(mutex);
    for (const auto& [c, message] : lines) {
        // Whole-message equality, not a substring.
        if (c == code && message == text) { return true; }
    }
    return false;
}

bool LogRecorder::has_prefix(std::string_view text) const
{
    std::lock_guard lock(mutex);
    for (const auto& line : lines) {
        // substr clamps to the message length, so a message shorter than text never matches; an
        // empty text matches any line.
        if (std::string_view(line.second).substr(0, text.size()) == text) { return true; }
    }
    return false;
}

std::string LogRecorder::dump() const
{
    std::lock_guard lock(mutex);
    std::string out;
    for (const auto& [code, message] : lines) { out += "  [" + std::to_string(code) + "] " + message + "\n"; }
    return out;
}

}  // namespace test
