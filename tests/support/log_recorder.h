#pragma once
// A log callback that records what it receives, for tests that check what was logged. Safe to
// call from several threads (workers log from their own).

#include "stdutils/log_fn.h"

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace test {

struct LogRecorder
{
    struct Entry
    {
        int code;
        std::string message;
    };

    /// Every (code, message) received, in order. Read it directly only once no other thread
    /// logs any more; snapshot() otherwise.
    std::vector<std::pair<int, std::string>> lines;
    mutable std::mutex mutex;
    stdutils::io::LogFn fn = [this](int code, std::string_view message) {
        std::lock_guard lock(mutex);
        lines.emplace_back(code, std::string(message));
    };

    /// A copy of the entries, taken under the lock.
    std::vector<Entry> snapshot() const;
    /// Number of entries with this code whose message contains `part`.
    std::size_t count(int code, std::string_view part) const;
    /// True when some entry has this code and exactly this text.
    bool has(int code, std::string_view text) const;
    /// True when some entry's text starts with this text (any code).
    bool has_prefix(std::string_view text) const;
    /// Every entry on a line of its own, "  [code] text", for failure messages.
    std::string dump() const;
};

}  // namespace test
