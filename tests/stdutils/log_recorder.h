#pragma once
// Test helper: a log callback that records what it receives.

#include "stdutils/log_fn.h"

#include <algorithm>
#include <mutex>
#include <string>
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

    std::vector<Entry> entries;
    mutable std::mutex mutex;
    stdutils::io::LogFn fn = [this](int code, std::string_view message) {
        std::lock_guard lock(mutex);
        entries.push_back(Entry{code, std::string(message)});
    };

    std::vector<Entry> snapshot() const
    {
        std::lock_guard lock(mutex);
        return entries;
    }
    /// Number of entries with this code whose message contains `part`.
    std::size_t count(int code, const std::string& part) const
    {
        const auto all = snapshot();
        return static_cast<std::size_t>(std::count_if(all.begin(), all.end(), [&](const Entry& e) {
            return e.code == code && e.message.find(part) != std::string::npos;
        }));
    }
};

}  // namespace test
