#include "desktop/process.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace desktop {

namespace {

using stdutils::io::log_if;
namespace Severity = stdutils::io::Severity;

std::string errno_text(int err) { return std::strerror(err); }

// A closed, owned file descriptor on every path out of a function.
struct Fd
{
    int fd = -1;
    Fd() = default;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    void reset()
    {
        if (fd >= 0) { ::close(fd); }
        fd = -1;
    }
};

// Spawns args[0] through the PATH with the environment of this process. When `stdout_fd` is
// not negative it becomes the child's standard output; standard input is /dev/null. Returns
// the spawn error (0 on success).
int spawn(const std::vector<std::string>& args, int stdout_fd, pid_t& pid)
{
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const auto& a : args) { argv.push_back(const_cast<char*>(a.c_str())); }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (int err = posix_spawn_file_actions_init(&actions); err != 0) { return err; }
    int err = posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // dup2 leaves the copy without close-on-exec; the original (opened with O_CLOEXEC) closes.
    if (err == 0 && stdout_fd >= 0) { err = posix_spawn_file_actions_adddup2(&actions, stdout_fd, STDOUT_FILENO); }

    // The child starts with no signal blocked, whatever the calling thread blocks.
    posix_spawnattr_t attr;
    bool attr_ok = false;
    if (err == 0 && (err = posix_spawnattr_init(&attr)) == 0)
    {
        attr_ok = true;
        sigset_t none;
        sigemptyset(&none);
        err = posix_spawnattr_setsigmask(&attr, &none);
        if (err == 0) { err = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK); }
    }
    if (err == 0) { err = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ); }
    if (attr_ok) { posix_spawnattr_destroy(&attr); }
    posix_spawn_file_actions_destroy(&actions);
    return err;
}

int wait_for(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
    {
        if (errno != EINTR) { return -1; }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void log_start_failure(const stdutils::io::LogFn* log, const std::string& program, int err)
{
    log_if(log, Severity::ERR, "Could not start " + program + ": " + errno_text(err));
}

}  // namespace

std::filesystem::path find_program(std::string_view name)
{
    if (name.empty() || name.find('/') != std::string_view::npos) { return {}; }
    const char* env = std::getenv("PATH");
    const std::string_view path_list = env ? env : "";
    std::string_view::size_type start = 0;
    while (start <= path_list.size())
    {
        const auto colon = path_list.find(':', start);
        const auto end = colon == std::string_view::npos ? path_list.size() : colon;
        // An empty entry stands for the current folder.
        const std::string_view folder = path_list.substr(start, end - start);
        const std::filesystem::path candidate = std::filesystem::path(folder.empty() ? "." : folder) / name;
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0)
        {
            return candidate;
        }
        if (colon == std::string_view::npos) { break; }
        start = colon + 1;
    }
    return {};
}

ProcessResult run_program(const std::vector<std::string>& args, const stdutils::io::LogFn* log)
{
    ProcessResult result;
    if (args.empty()) { return result; }

    Fd read_end, write_end;
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
        {
            result.start_error = errno;
            log_start_failure(log, args[0], result.start_error);
            return result;
        }
        read_end.fd = fds[0];
        write_end.fd = fds[1];
    }

    pid_t pid = -1;
    if (int err = spawn(args, write_end.fd, pid); err != 0)
    {
        result.start_error = err;
        log_start_failure(log, args[0], err);
        return result;
    }
    result.started = true;
    write_end.reset();  // the child holds the only write end now: EOF when it exits

    char buffer[4096];
    for (;;)
    {
        const ssize_t n = ::read(read_end.fd, buffer, sizeof buffer);
        if (n > 0) { result.standard_output.append(buffer, static_cast<std::size_t>(n)); }
        else if (n == 0 || errno != EINTR) { break; }
    }
    read_end.reset();
    result.exit_code = wait_for(pid);
    return result;
}

pid_t start_program_detached(const std::vector<std::string>& args, const stdutils::io::LogFn* log)
{
    if (args.empty()) { return -1; }
    pid_t pid = -1;
    if (int err = spawn(args, -1, pid); err != 0)
    {
        log_start_failure(log, args[0], err);
        return -1;
    }
    // Reap the child whenever it ends, so that it leaves no zombie and nobody waits for it.
    std::thread([pid] { wait_for(pid); }).detach();
    return pid;
}

}  // namespace desktop
