#include "stdutils/io.h"

#include <atomic>
#include <iterator>
#include <string>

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
