#include "stdutils/io.h"

#include <atomic>
#include <iterator>
#include <string>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace stdutils::io {

std::filesystem::path details::atomic_save_target(const std::filesystem::path& p)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::status(p, ec);  // follows symbolic links
    if (fs::exists(status) && !fs::is_regular_file(status) && !fs::is_directory(status))
    {
        return {};
    }
    if (fs::is_symlink(fs::symlink_status(p, ec)))
    {
        fs::path resolved = fs::canonical(p, ec);
        if (!ec)
        {
            return resolved;
        }
    }
    return p;
}

std::filesystem::path details::temporary_sibling(const std::filesystem::path& p)
{
    static std::atomic<unsigned> counter{0};
    std::filesystem::path tmp = p;
    tmp += ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    return tmp;
}

std::filesystem::path details::create_replacement_file(const std::filesystem::path& target,
                                                       const std::filesystem::path& shown, const LogFn& log)
{
    struct stat st{};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    // Root passes every access() check, so a file without any write permission bit is also
    // taken as read-only: the user made it so on purpose.
    if (exists && (::access(target.c_str(), W_OK) != 0 || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0))
    {
        log_if(log, Severity::ERR, "Cannot write file: " + quoted(shown) + " (not writable)");
        return {};
    }
    // Created private and exclusive (never an existing file), then given the target's bits
    // (fchmod ignores the umask, so the bits are exactly the target's); a new target gets the
    // usual 0666 less the umask, as a plain open would give it.
    for (int attempt = 0; attempt < 16; attempt++)
    {
        std::filesystem::path tmp = temporary_sibling(target);
        const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
        if (fd < 0)
        {
            if (errno == EEXIST) { continue; }
            break;
        }
        const bool ok = !exists || ::fchmod(fd, st.st_mode & 0777) == 0;
        ::close(fd);
        if (ok) { return tmp; }
        std::error_code ec;
        std::filesystem::remove(tmp, ec);
        break;
    }
    log_if(log, Severity::ERR, "Cannot open file: " + quoted(shown));
    return {};
}

std::string dump_txt_file_to_memory(const std::filesystem::path& p, const LogFn& log)
{
    return details::open_and_parse_file<std::string>(
        p, false,
        [](std::istream& in, const LogFn&) {
            std::ostringstream content;
            content << in.rdbuf();
            return content.str();
        },
        log);
}

FixedBuffer<std::byte> dump_bin_file_to_memory(const std::filesystem::path& p, const LogFn& log)
{
    return details::open_and_parse_file<FixedBuffer<std::byte>>(
        p, true,
        [&p](std::istream& in, const LogFn& log_fn) {
            in.seekg(0, std::ios::end);
            const std::streamoff end = in.tellg();
            in.seekg(0, std::ios::beg);
            if (end <= 0) { return FixedBuffer<std::byte>(); }
            FixedBuffer<std::byte> buffer(static_cast<std::size_t>(end));
            in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(end));
            if (in.gcount() != static_cast<std::streamsize>(end))
            {
                // A file that shrank while being read, or a read error: never hand out bytes
                // that were not read.
                log_if(log_fn, Severity::ERR, "Failed to read file: " + details::quoted(p));
                return FixedBuffer<std::byte>();
            }
            return buffer;
        },
        log);
}

bool dump_to_txt_file(const std::filesystem::path& p, std::string_view text, const LogFn& log)
{
    return details::save_file<std::string_view>(
        p, false, [](std::ostream& out, std::string_view t) { out << t; }, text, log);
}

bool dump_to_bin_file(const std::filesystem::path& p, const std::byte* data, std::size_t size, const LogFn& log)
{
    if (data == nullptr)
    {
        log_if(log, Severity::ERR, "dump_to_bin_file: null buffer pointer");
        return false;
    }
    struct Bytes
    {
        const std::byte* data;
        std::size_t size;
    };
    return details::save_file<Bytes>(
        p, true,
        [](std::ostream& out, const Bytes& b) {
            out.write(reinterpret_cast<const char*>(b.data), static_cast<std::streamsize>(b.size));
        },
        Bytes{data, size}, log);
}

}  // namespace stdutils::io
