/*
 * Implements Logger and LogFiles. Each public Logger member locks the Impl mutex and then calls
 * the Impl function of the same name, so no Impl function takes the lock itself. Impl::log splits
 * a message into its non-empty lines and writes them to every channel whose level admits the code.
 * A channel whose write throws has its stream pointer nulled, and the message goes to the
 * emergency stream when no eligible channel took it. LogFiles uses a Logger: it saves the previous
 * run's file before registering the current one, and at destruction copies that file when the
 * logger counted an unrecoverable event.
 */
#include "stdutils/logger.h"

#include "stdutils/io.h"
#include "stdutils/log_fn.h"

#include <exception>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace logger {

using stdutils::io::str_severity_code;

// ---------------------------------------------------------------------------------------------
// Logger
// ---------------------------------------------------------------------------------------------

struct Logger::Impl
{
    // One channel. The stream is not owned here: files the logger opened itself live in
    // `owned_files`.
    struct LogStream
    {
        std::ostream* stream;  // null once the channel is closed
        // A message is written when its code is <= this level. For example, level 2 (WARN) takes
        // codes -2 to 2 and drops INFO (3).
        int log_level;
        char separator;
    };

    // Every record's milliseconds are measured from `time_origin`, set once here.
    explicit Impl(std::ostream& emergency) : time_origin(std::chrono::steady_clock::now()), emergency_stream(emergency)
    {}

    // Every function below expects `mutex` to be held by its caller.

    unsigned long long elapsed_ms() const
    {
        // The integer division truncates, so 1,999,999 ns elapsed prints as 1 ms.
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now()
                                                                             - time_origin);
        return static_cast<unsigned long long>(ns.count()) / 1000000ull;
    }

    /// One record per non-empty line of the message, then a flush. A stream that ends up in a
    /// failed state (a full disk, a closed pipe) counts as a failed write.
    static void log(const LogStream& channel, std::string_view severity, unsigned long long ms,
                    std::string_view message)
    {
        // The message is copied into a stream so SkipLineStream can split it. Empty lines are
        // dropped but lines of spaces are kept, so "a\n\nb" gives two records with the same
        // timestamp.
        std::istringstream in{std::string(message)};
        stdutils::io::SkipLineStream lines(in);
        lines.skip_empty_lines();
        std::string line;
        std::ostream& out = *channel.stream;
        while (lines.getline(line))
        {
            out << severity << channel.separator << ms << channel.separator << line << '\n';
        }
        out.flush();
        // Checked after the flush, so a failure that only shows when buffered data is written is
        // caught too. The caller catches this and closes the channel.
        if (!out) { throw std::runtime_error("write to the log stream failed"); }
    }

    void emergency_log(int code, std::string_view message)
    {
        // Counted before writing, so an unrecoverable event is counted even if no stream takes it.
        // Emergency lines carry no timestamp and always use ','.
        if (code < 0) { ++nb_unrecoverable; }
        try
        {
            emergency_stream << str_severity_code(code) << ',' << message << '\n';
            emergency_stream.flush();
        }
        catch (const std::exception&) {}
    }

    void log(int code, std::string_view message)
    {
        if (code < 0) { ++nb_unrecoverable; }
        const unsigned long long ms = elapsed_ms();
        const std::string_view severity = str_severity_code(code);
        // Closed channels still count as eligible, so a message whose eligible channels are all
        // closed falls back on the emergency stream. A message no level admits is written nowhere.
        unsigned nb_eligible = 0;
        unsigned nb_written = 0;
        for (std::size_t i = 0; i < channels.size(); ++i)
        {
            LogStream& channel = channels[i];
            if (code > channel.log_level) { continue; }
            ++nb_eligible;
            if (channel.stream == nullptr) { continue; }
            try
            {
                log(channel, severity, ms, message);
                ++nb_written;
            }
            catch (const std::exception& e)
            {
                // The channel is closed for good but keeps its slot. The message prints the
                // 0-based position, while registration returned i + 1.
                channel.stream = nullptr;
                emergency_log(stdutils::io::Severity::EXCPT, "Logging channel " + std::to_string(i)
                                                                 + " closed due to exception: " + e.what());
            }
        }
        if (nb_eligible > 0 && nb_written == 0) { emergency_log(code, message); }
    }

    // Used by the destructor: it neither counts unrecoverable codes nor falls back on the
    // emergency stream, and failures close channels silently.
    void nofallback_log(int code, std::string_view message)
    {
        const unsigned long long ms = elapsed_ms();
        const std::string_view severity = str_severity_code(code);
        for (LogStream& channel : channels)
        {
            if (code > channel.log_level || channel.stream == nullptr) { continue; }
            try
            {
                log(channel, severity, ms, message);
            }
            catch (const std::exception&)
            {
                channel.stream = nullptr;
            }
        }
    }

    unsigned register_log_stream(std::ostream& stream, int log_level, char separator)
    {
        try
        {
            static const std::string_view info_text = str_severity_code(stdutils::io::Severity::INFO);
            // "Log start" goes through a temporary channel first, so a stream that fails on it is
            // never registered.
            log(LogStream{&stream, log_level, separator}, info_text, elapsed_ms(), "Log start");
            channels.push_back(LogStream{&stream, log_level, separator});
            // The size after the push is the 1-based index: the first channel gives 1, keeping 0
            // for failure.
            return static_cast<unsigned>(channels.size());
        }
        catch (const std::exception& e)
        {
            emergency_log(stdutils::io::Severity::EXCPT, e.what());
        }
        return 0;
    }

    unsigned register_log_file(const std::filesystem::path& path, int log_level, char separator)
    {
        try
        {
            // Heap-allocated so the stream's address stays fixed when `owned_files` grows, since
            // channels keep a raw pointer to it.
            auto file = std::make_unique<std::ofstream>(path, std::ios::out | std::ios::trunc);
            if (!file->is_open())
            {
                emergency_log(stdutils::io::Severity::ERR,
                              "Cannot open log file " + stdutils::io::details::quoted(path));
                return 0;
            }
            std::ostream& stream = *file;
            // The file is owned from here on, even if registration then fails and returns 0.
            owned_files.push_back(std::move(file));
            return register_log_stream(stream, log_level, separator);
        }
        catch (const std::exception& e)
        {
            std::ostringstream msg;
            msg << "Error opening log file " << path << ": " << e.what();
            emergency_log(stdutils::io::Severity::EXCPT, msg.str());
        }
        return 0;
    }

    void clear_all_registered()
    {
        // Channels are dropped before the files close, so no channel points at a closed file.
        // Popping from the back closes the last opened first.
        channels.clear();
        while (!owned_files.empty()) { owned_files.pop_back(); }
    }

    const TimePoint time_origin;
    std::uint64_t nb_unrecoverable = 0;
    std::ostream& emergency_stream;
    std::vector<std::unique_ptr<std::ofstream>> owned_files;
    std::vector<LogStream> channels;
    mutable std::mutex mutex;
};

Logger::Logger(std::ostream& emergency) : p_impl(std::make_unique<Impl>(emergency)) {}

Logger::~Logger()
{
    std::lock_guard lock(p_impl->mutex);
    // Without the fallback, a failing "Log end" does not reach the emergency stream at shutdown.
    p_impl->nofallback_log(stdutils::io::Severity::INFO, "Log end");
    p_impl->clear_all_registered();
}

unsigned Logger::register_log_stream(std::ostream& stream, int log_level, char separator)
{
    std::lock_guard lock(p_impl->mutex);
    return p_impl->register_log_stream(stream, log_level, separator);
}

unsigned Logger::register_log_file(const std::filesystem::path& path, int log_level, char separator)
{
    std::lock_guard lock(p_impl->mutex);
    return p_impl->register_log_file(path, log_level, separator);
}

bool Logger::update_log_level(unsigned index, int log_level)
{
    std::lock_guard lock(p_impl->mutex);
    // Indices are 1-based; 0 is the failure value of the register functions.
    if (index == 0 || index > p_impl->channels.size()) { return false; }
    p_impl->channels[index - 1].log_level = log_level;
    return true;
}

void Logger::clear_all_registered()
{
    std::lock_guard lock(p_impl->mutex);
    p_impl->clear_all_registered();
}

void Logger::log(int code, std::string_view message) const
{
    std::lock_guard lock(p_impl->mutex);
    // With no channel, Impl::log would find nothing eligible and drop the message, so it goes to
    // the emergency stream directly.
    if (p_impl->channels.empty()) { p_impl->emergency_log(code, message); }
    else { p_impl->log(code, message); }
}

unsigned Logger::nb_successfully_registered_log_streams() const
{
    std::lock_guard lock(p_impl->mutex);
    unsigned count = 0;
    // Closed channels keep their slots, which keeps earlier indices valid; only non-null streams
    // are counted.
    for (const auto& channel : p_impl->channels) { count += (channel.stream != nullptr); }
    return count;
}

std::uint64_t Logger::nb_unrecoverable_events() const
{
    std::lock_guard lock(p_impl->mutex);
    return p_impl->nb_unrecoverable;
}

const Logger::TimePoint& Logger::time_server() const noexcept { return p_impl->time_origin; }

// ---------------------------------------------------------------------------------------------
// LogFiles
// ---------------------------------------------------------------------------------------------

struct LogFiles::Impl
{
    Impl(Logger& l, const std::filesystem::path& f, std::string_view p) : logger(l), folder(f), prefix(p) {}

    // For example, prefix "app" with suffix "_current.log" gives <folder>/app_current.log.
    std::filesystem::path sibling(std::string_view suffix) const { return folder / (prefix + std::string(suffix)); }

    Logger& logger;
    std::filesystem::path folder;
    std::string prefix;
    std::filesystem::path current;
    unsigned channel_index = 0;
};

LogFiles::LogFiles(Logger& logger, const std::filesystem::path& folder, int log_level, std::string_view prefix)
{
    namespace fs = std::filesystem;
    try
    {
        p_impl = std::make_unique<Impl>(logger, folder, prefix);
        std::error_code ec;
        // A missing folder leaves `current` empty and `channel_index` 0, so `initialized()` is
        // false.
        if (!fs::is_directory(folder, ec)) { return; }
        p_impl->current = p_impl->sibling("_current.log");
        if (fs::exists(p_impl->current, ec))
        {
            // Must run before `register_log_file`, which truncates the current file.
            fs::copy_file(p_impl->current, p_impl->sibling("_previous.log"), fs::copy_options::overwrite_existing, ec);
            if (ec)
            {
                logger.log(stdutils::io::Severity::ERR, "Could not backup the previous log file. Error code: "
                                                            + stdutils::io::details::error_code_text(ec));
            }
        }
        p_impl->channel_index = logger.register_log_file(p_impl->current, log_level, ',');
    }
    catch (const std::exception& e)
    {
        try
        {
            logger.log(stdutils::io::Severity::EXCPT, std::string("Could not setup log files: ") + e.what());
        }
        catch (...) {}
    }
}

LogFiles::~LogFiles()
{
    if (!p_impl || p_impl->channel_index == 0) { return; }
    Logger& logger = p_impl->logger;
    try
    {
        // The count covers every negative code the logger received, including those logged before
        // this object was built.
        if (logger.nb_unrecoverable_events() == 0) { return; }
        std::error_code ec;
        // The logger still has the file open; each record was flushed, so the copy holds the whole
        // run.
        std::filesystem::copy_file(p_impl->current, p_impl->sibling("_latest_fatal.log"),
                                   std::filesystem::copy_options::overwrite_existing, ec);
        if (ec)
        {
            logger.log(stdutils::io::Severity::ERR,
                       "Could not copy the fatal log file. Error code: " + stdutils::io::details::error_code_text(ec));
        }
    }
    catch (const std::exception& e)
    {
        try
        {
            logger.log(stdutils::io::Severity::EXCPT, std::string("Failure in ~LogFile(): ") + e.what());
        }
        catch (...) {}
    }
}

bool LogFiles::initialized() const noexcept { return p_impl && p_impl->channel_index != 0; }

const std::filesystem::path& LogFiles::log_filename() const noexcept
{
    // Returned when `p_impl` could not be created.
    static const std::filesystem::path empty;
    return p_impl ? p_impl->current : empty;
}

void LogFiles::update_log_level(int log_level)
{
    // Does nothing when no channel was registered, since index 0 would be refused anyway.
    if (initialized()) { p_impl->logger.update_log_level(p_impl->channel_index, log_level); }
}

}  // namespace logger
