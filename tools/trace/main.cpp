// pelmora-trace: the headless command-line tracer.
//
// Exit codes: 0 when every input was traced; 1 when any input failed (it could not be loaded,
// a stage logged an error, or its SVG could not be written), with one line per failed file on
// the standard error; 2 on bad usage.

#include "stdutils/log_fn.h"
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
#include <string>
#include <thread>
#include <vector>

namespace {

/// Everything written to the standard error goes through this lock, so that the lines of the
/// parallel jobs never mix.
std::mutex stderr_mutex;

void write_stderr_line(std::string_view line)
{
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
}

/// Log lines in the logger's usual form, "SEVERITY,milliseconds,text", one per non-empty line
/// of the message, for the messages at `level` or more severe.
struct StderrLog
{
    int level = 2;
    std::chrono::steady_clock::time_point origin = std::chrono::steady_clock::now();

    void operator()(int code, std::string_view message) const
    {
        if (code > level) { return; }
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - origin).count();
        const std::string prefix = std::string(stdutils::io::str_severity_code(code)) + "," + std::to_string(ms) + ",";
        std::lock_guard lock(stderr_mutex);
        while (!message.empty()) {
            const auto eol = message.find('\n');
            const std::string_view line = message.substr(0, eol);
            if (!line.empty()) { write_stderr_line(prefix + std::string(line)); }
            if (eol == std::string_view::npos) { break; }
            message.remove_prefix(eol + 1);
        }
        std::fflush(stderr);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    try {
        const trace::ParseOutcome outcome = trace::parse_command_line(argc, argv);
        if (!outcome.options) {
            std::fputs(outcome.out_text.c_str(), stdout);
            std::fputs(outcome.err_text.c_str(), stderr);
            return outcome.exit_code;
        }
        const trace::Options& options = *outcome.options;
        const StderrLog sink{2 + options.verbosity};
        const stdutils::io::LogFn log = [&sink](int code, std::string_view message) { sink(code, message); };

        if (!options.out_dir.empty()) {
            std::error_code ec;
            std::filesystem::create_directories(options.out_dir, ec);
            if (ec) {
                std::fprintf(stderr, "pelmora-trace: cannot create the folder %s: %s\n", options.out_dir.c_str(), ec.message().c_str());
                return 1;
            }
        }

        const std::size_t nb_inputs = options.inputs.size();
        std::atomic<std::size_t> next{0};
        std::atomic<bool> any_failed{false};
        const auto run_jobs = [&] {
            Vectorization vectorization(log);
            for (std::size_t i = next++; i < nb_inputs; i = next++) {
                const std::string& input = options.inputs[i];
                trace::TraceResult result = trace::trace_file(vectorization, input, options);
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
                std::lock_guard lock(stderr_mutex);
                if (options.stats) { write_stderr_line(result.stats_json); }
                if (!result.ok) {
                    any_failed = true;
                    write_stderr_line("pelmora-trace: " + input + ": " + result.error);
                }
                std::fflush(stderr);
            }
        };
        const std::size_t nb_threads = std::min<std::size_t>(options.jobs, nb_inputs);
        std::vector<std::thread> threads;
        for (std::size_t t = 1; t < nb_threads; t++) { threads.emplace_back(run_jobs); }
        run_jobs();
        for (auto& t : threads) { t.join(); }
        return any_failed ? 1 : 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pelmora-trace: %s\n", e.what());
        return 1;
    }
}
