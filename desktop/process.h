#pragma once
// Running another program by its argument vector, never through a shell.
//
// The program is looked up in the PATH of the environment (so a test can put a stand-in first),
// started with posix_spawnp, and given /dev/null as its standard input. Each argument reaches
// the program exactly as given: spaces, quotes, "$(...)" and the like are never interpreted.

#include "stdutils/log_fn.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace desktop {

struct ProcessResult
{
    bool started = false;         ///< the program was found and started
    int start_error = 0;          ///< errno value when it could not be started (ENOENT: not found)
    int exit_code = -1;           ///< its exit status; -1 when not started or ended by a signal
    std::string standard_output;  ///< everything it wrote on its standard output
};

/// The executable file `name` would start as: the first folder of the PATH holding an
/// executable regular file of that name, joined with it; empty when there is none.
std::filesystem::path find_program(std::string_view name);

/// Runs `args[0]` with the arguments `args`, waits for it to end and captures its standard
/// output; its standard error stays the caller's. A program that cannot be started logs ERROR
/// "Could not start <program>: <reason>". An empty `args` starts nothing.
/// Blocks the calling thread until the program ends.
ProcessResult run_program(const std::vector<std::string>& args, const stdutils::io::LogFn* log = nullptr);

/// Starts `args[0]` like run_program but does not wait for it: a detached thread reaps it when
/// it ends. Returns the process id, or -1 (logged like run_program) when it could not start.
pid_t start_program_detached(const std::vector<std::string>& args, const stdutils::io::LogFn* log = nullptr);

}  // namespace desktop
