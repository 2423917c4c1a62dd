#pragma once
// The log callback every module receives, and the severity codes it carries.
//
// A module that is given an empty LogFn (or a null pointer to one) logs nothing. Negative
// codes are unrecoverable events: the logger counts them and the log files keep a copy of the
// run's log when any was logged.

#include <functional>
#include <string_view>

namespace stdutils::io {

using LogFn = std::function<void(int code, std::string_view message)>;

namespace Severity {
inline constexpr int FATAL = -2;
inline constexpr int EXCPT = -1;
inline constexpr int ZERO = 0;
inline constexpr int ERR = 1;
inline constexpr int WARN = 2;
inline constexpr int INFO = 3;
inline constexpr int TRACE = 4;
}  // namespace Severity

/// The fixed text of a severity code; any code outside -2..4 is "UNKNOWN".
constexpr std::string_view str_severity_code(int code) noexcept
{
    constexpr std::string_view texts[] = {"FATAL", "EXCPT", "ZERO", "ERROR", "WARNING", "INFO", "TRACE", "UNKNOWN"};
    const unsigned idx = static_cast<unsigned>(code) + 2u;
    return texts[idx < 7u ? idx : 7u];
}

/// Sends a message when the callback is set; the usual way modules log.
inline void log_if(const LogFn& log, int code, std::string_view message)
{
    if (log) { log(code, message); }
}
inline void log_if(const LogFn* log, int code, std::string_view message)
{
    if (log && *log) { (*log)(code, message); }
}

}  // namespace stdutils::io
