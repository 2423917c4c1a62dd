#pragma once
// The application's one log sink, and the three log files of a run.
//
// Logger writes every message to each registered channel (an output stream, or a file it
// opens itself) whose level admits it, one line per non-empty line of the message:
//     <SEVERITY><sep><milliseconds since the logger was created><sep><text>
// and falls back on an emergency stream when no eligible channel could take a message.
// Negative codes are unrecoverable events and are counted.
//
// Threads: every public member takes one internal mutex for its whole duration, so calls from
// the main thread and the workers never interleave their lines.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string_view>

namespace logger {

class Logger
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    /// `emergency` receives messages no channel could take; it must outlive the logger.
    explicit Logger(std::ostream& emergency);
    /// Logs "Log end" (INFO) to the open channels only, then closes the owned files.
    ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    /// Writes the "Log start" line to `stream`, then registers it as a channel. Returns the
    /// channel's 1-based index, or 0 on failure. `stream` must outlive the logger.
    unsigned register_log_stream(std::ostream& stream, int log_level, char separator);
    /// Opens (truncating) and owns the file, then registers it. 0 when it cannot be opened.
    unsigned register_log_file(const std::filesystem::path& path, int log_level, char separator);
    /// False for index 0 or an index above the number of channels.
    bool update_log_level(unsigned index, int log_level);
    /// Forgets every channel and closes the owned files, the last opened first.
    void clear_all_registered();

    /// Sends the message to every open channel whose level is >= code; when none is
    /// registered, or every eligible one failed, to the emergency stream.
    void log(int code, std::string_view message) const;

    /// Channels still open (a channel whose write failed is closed for good).
    unsigned nb_successfully_registered_log_streams() const;
    std::uint64_t nb_unrecoverable_events() const;
    /// The time origin of every line; the frame loop measures its times from it too.
    const TimePoint& time_server() const noexcept;

    struct Impl;

private:
    std::unique_ptr<Impl> p_impl;
};

/// The log files of a run in `folder`: <prefix>_current.log (this run, a channel of the
/// logger), <prefix>_previous.log (a copy of the current log found at start) and
/// <prefix>_latest_fatal.log (a copy of this run's log, made at destruction when the run
/// logged an unrecoverable event). Must be destroyed before its logger.
class LogFiles
{
public:
    LogFiles(Logger& logger, const std::filesystem::path& folder, int log_level, std::string_view prefix);
    ~LogFiles();
    LogFiles(const LogFiles&) = delete;
    LogFiles& operator=(const LogFiles&) = delete;

    /// True when the current log file was registered as a channel.
    bool initialized() const noexcept;
    /// The current log file; empty when the folder did not exist.
    const std::filesystem::path& log_filename() const noexcept;
    void update_log_level(int log_level);

    struct Impl;

private:
    std::unique_ptr<Impl> p_impl;
};

}  // namespace logger
