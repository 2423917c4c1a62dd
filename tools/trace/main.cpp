// pelmora-trace: the headless command-line tracer.
//
// Exit codes: 0 when every input was traced; 1 when any input failed (it could not be loaded,
// is a directory, a stage logged an error, or its SVG could not be written), with one line per
// failed file on the standard error; 2 on bad usage. An input traced to an empty SVG is a
// success with one line of notice.

#include "stdutils/log_fn.h"
#include "stdutils/platform.h"
#include "tools/trace/options.h"
#include "tools/trace/trace.h"
#include "vectorization/svg_writer.h"
#include "vectorization/vectorization.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/ioctl.h>
#include <unistd.h>

namespace {

/// The standard error, shared by the parallel jobs: every line is written whole under one lock,
/// and on a terminal one progress line ("[12/40] scan-012.png") stays below them, rewritten in
/// place ("\r" back to the first column, ESC [K erases the rest of the row).
class Stderr
{
public:
    /// The progress line is shown only when `progress` is true and the standard error is a
    /// terminal: logs and pipes receive nothing but whole lines.
    explicit Stderr(bool progress)
        : m_progress(progress && ::isatty(STDERR_FILENO) == 1)
    {}

    void line(std::string_view text)
    {
        std::lock_guard lock(m_mutex);
        clear_progress();
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fputc('\n', stderr);
        draw_progress();
        std::fflush(stderr);
    }

    /// Input `index` (0-based) of `count` starts.
    void progress(std::size_t index, std::size_t count, const std::string& input)
    {
        if (!m_progress) { return; }
        std::lock_guard lock(m_mutex);
        char counter_text[48];
        std::snprintf(counter_text, sizeof(counter_text), "[%zu/%zu] ", index + 1, count);
        const std::string counter = counter_text;
        std::string name = std::filesystem::path(input).filename().string();
        if (name.empty()) { name = input; }
        // Within the terminal width (one column spare: a full row would wrap), keeping the end
        // of a long name; UTF-8 continuation bytes are not counted as columns.
        const std::size_t width = terminal_columns() - 1;
        const std::size_t room = width > counter.size() + 1 ? width - counter.size() : 1;
        std::size_t columns = 0, start = name.size();
        while (start > 0 && columns < room) {
            start--;
            if ((static_cast<unsigned char>(name[start]) & 0xC0) != 0x80) { columns++; }
        }
        clear_progress();
        m_line = counter + name.substr(start);
        draw_progress();
        std::fflush(stderr);
    }

    /// Erases the progress line: the terminal is left as it was.
    void finish()
    {
        std::lock_guard lock(m_mutex);
        clear_progress();
        m_line.clear();
        std::fflush(stderr);
    }

private:
    static std::size_t terminal_columns()
    {
        winsize ws{};
        return (::ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col >= 20) ? ws.ws_col : 80;
    }
    void clear_progress()
    {
        if (m_progress && !m_line.empty()) { std::fputs("\r\x1b[K", stderr); }
    }
    void draw_progress()
    {
        if (m_progress && !m_line.empty()) { std::fputs(m_line.c_str(), stderr); }
    }

    std::mutex m_mutex;
    const bool m_progress;
    std::string m_line;  ///< the progress line on the screen, empty when none
};

/// Log lines in the logger's usual form, "SEVERITY,milliseconds,text", one per non-empty line
/// of the message, for the messages at `level` or more severe.
struct StderrLog
{
    Stderr& out;
    int level = stdutils::io::Severity::INFO;
    std::chrono::steady_clock::time_point origin = std::chrono::steady_clock::now();

    void operator()(int code, std::string_view message) const
    {
        if (code > level) { return; }
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - origin).count();
        const std::string prefix = std::string(stdutils::io::str_severity_code(code)) + "," + std::to_string(ms) + ",";
        while (!message.empty()) {
            const auto eol = message.find('\n');
            const std::string_view line = message.substr(0, eol);
            if (!line.empty()) { out.line(prefix + std::string(line)); }
            if (eol == std::string_view::npos) { break; }
            message.remove_prefix(eol + 1);
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    stdutils::keep_large_blocks_mapped();
    try {
        const trace::ParseOutcome outcome = trace::parse_command_line(argc, argv);
        if (!outcome.options) {
            std::fputs(outcome.out_text.c_str(), stdout);
            std::fputs(outcome.err_text.c_str(), stderr);
            return outcome.exit_code;
        }
        const trace::Options& options = *outcome.options;
        const std::size_t nb_inputs = options.inputs.size();
        // Quiet by default: one line per failed input or empty region; -v and -vv add the log.
        Stderr err(nb_inputs > 1 && !options.stats);
        const StderrLog sink{err, options.verbosity >= 2 ? stdutils::io::Severity::TRACE : stdutils::io::Severity::INFO};
        stdutils::io::LogFn log;
        if (options.verbosity > 0) { log = [&sink](int code, std::string_view message) { sink(code, message); }; }

        if (!options.out_dir.empty()) {
            std::error_code ec;
            std::filesystem::create_directories(options.out_dir, ec);
            if (ec) {
                err.line("pelmora-trace: cannot create the folder " + options.out_dir + ": " + ec.message());
                return 1;
            }
        }

        std::atomic<std::size_t> next{0};
        std::atomic<bool> any_failed{false};
        const auto run_jobs = [&] {
            std::optional<Vectorization> vectorization;
            std::optional<vectorization::ColorTracing> color_tracing;
            if (options.color_mode()) { color_tracing.emplace(log); }
            else { vectorization.emplace(log); }
            for (std::size_t i = next++; i < nb_inputs; i = next++) {
                const std::string& input = options.inputs[i];
                err.progress(i, nb_inputs, input);
                trace::TraceResult result = color_tracing ? trace::trace_color_file(*color_tracing, input, options)
                                                          : trace::trace_file(*vectorization, input, options);
                if (result.ok) {
                    if (options.output == "-") {
                        std::fwrite(result.svg.data(), 1, result.svg.size(), stdout);
                        if (std::fflush(stdout) != 0) {
                            result.ok = false;
                            result.error = "cannot write to the standard output";
                        }
                    } else {
                        std::string write_error;
                        const stdutils::io::LogFn capture = [&write_error](int, std::string_view msg) { write_error = msg; };
                        if (!SaveSVG::write_file_atomically(trace::output_path_for(input, options), result.svg, capture)) {
                            result.ok = false;
                            result.error = write_error;
                        }
                    }
                }
                if (options.stats) { err.line(result.stats_json); }
                if (!result.ok) {
                    any_failed = true;
                    err.line("pelmora-trace: " + input + ": " + result.error);
                } else if (!result.notice.empty()) {
                    err.line("pelmora-trace: " + input + ": " + result.notice);
                }
            }
        };
        const std::size_t nb_threads = std::min<std::size_t>(options.jobs, nb_inputs);
        std::vector<std::thread> threads;
        for (std::size_t t = 1; t < nb_threads; t++) { threads.emplace_back(run_jobs); }
        run_jobs();
        for (auto& t : threads) { t.join(); }
        err.finish();
        return any_failed ? 1 : 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pelmora-trace: %s\n", e.what());
        return 1;
    }
}
