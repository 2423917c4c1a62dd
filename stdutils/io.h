#pragma once
// Whole-file reading and writing that report failures through the log callback, and the line
// reader shared by the logger (splitting messages) and the INI parser (skipping comments).
//
// Nothing here lets a standard exception escape: a file that cannot be opened, read or written
// logs one line and gives an empty result or false.

#include "stdutils/fixed_buffer.h"
#include "stdutils/log_fn.h"

#include <cctype>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <istream>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

namespace stdutils::io {

// ---------------------------------------------------------------------------------------------
// Line reader
// ---------------------------------------------------------------------------------------------

/// Reads an input stream line by line (line feed), counting every physical line, and skips
/// the lines its flags and comment prefixes select:
///   1. with the empty-line flag, a line of zero length;
///   2. without the blank-line flag and without prefixes, nothing else;
///   3. with the blank-line flag, a line whose first whitespace-delimited word is empty;
///   4. a line whose first word begins with one of the comment prefixes.
/// Nothing is trimmed: a kept line is returned exactly as read.
template <typename CharT>
class Basic_SkipLineStream
{
public:
    using string_type = std::basic_string<CharT>;

    explicit Basic_SkipLineStream(std::basic_istream<CharT>& stream) : m_stream(stream) {}

    Basic_SkipLineStream& skip_empty_lines(bool flag = true)
    {
        m_skip_empty = flag;
        return *this;
    }
    Basic_SkipLineStream& skip_blank_lines(bool flag = true)
    {
        m_skip_blank = flag;
        return *this;
    }
    Basic_SkipLineStream& skip_comment_prefixes(std::vector<string_type> prefixes)
    {
        m_prefixes = std::move(prefixes);
        return *this;
    }

    /// Reads the next line that is not skipped. False at the end of the stream (or on a read
    /// error), in which case `line` is unspecified.
    bool getline(string_type& line)
    {
        while (std::getline(m_stream, line, m_stream.widen('\n')))
        {
            ++m_line_nb;
            if (!skip_line(line)) { return true; }
        }
        return false;
    }

    /// Number of physical lines read so far, skipped ones included: the 1-based number of the
    /// line `getline` returned last.
    std::size_t line_nb() const noexcept { return m_line_nb; }

    bool skip_line(const string_type& line) const
    {
        if (m_skip_empty && line.empty()) { return true; }
        if (!m_skip_blank && m_prefixes.empty()) { return false; }
        const auto is_space = [](CharT c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
        std::size_t begin = 0;
        while (begin < line.size() && is_space(line[begin])) { ++begin; }
        std::size_t end = begin;
        while (end < line.size() && !is_space(line[end])) { ++end; }
        if (begin == end) { return m_skip_blank; }
        const std::basic_string_view<CharT> word(line.data() + begin, end - begin);
        for (const auto& prefix : m_prefixes)
        {
            if (!prefix.empty() && word.substr(0, prefix.size()) == prefix) { return true; }
        }
        return false;
    }

private:
    std::basic_istream<CharT>& m_stream;
    std::size_t m_line_nb = 0;
    std::vector<string_type> m_prefixes;
    bool m_skip_empty = false;
    bool m_skip_blank = false;
};

using SkipLineStream = Basic_SkipLineStream<char>;

// ---------------------------------------------------------------------------------------------
// Generic file reader and writers
// ---------------------------------------------------------------------------------------------

namespace details {

/// The path in double quotes with backslash escapes, as the messages print it.
inline std::string quoted(const std::filesystem::path& p)
{
    std::ostringstream out;
    out << std::quoted(p.string());
    return out.str();
}

inline std::string error_code_text(const std::error_code& ec)
{
    return std::string(ec.category().name()) + ":" + std::to_string(ec.value());
}

inline const char* mode_text(bool binary) { return binary ? "BIN" : "TXT"; }

/// Opens `p` (binary or text mode) and returns `parser(stream, log)`. A file that cannot be
/// opened logs ERROR "Cannot open file: <quoted path>"; a standard exception logs EXCPT. Both
/// give a default-constructed T (or nothing when the parser returns void).
template <typename T, typename Parser>
T open_and_parse_file(const std::filesystem::path& p, bool binary, Parser&& parser, const LogFn& log) noexcept
{
    try
    {
        std::ifstream in(p, binary ? std::ios::in | std::ios::binary : std::ios::in);
        if (in.is_open())
        {
            if constexpr (std::is_void_v<T>) { parser(in, log); return; }
            else { return parser(in, log); }
        }
        log_if(log, Severity::ERR, "Cannot open file: " + quoted(p));
    }
    catch (const std::exception& e)
    {
        try
        {
            std::ostringstream msg;
            msg << "Exception in open_and_parse_file(" << p << ", " << mode_text(binary) << "): " << e.what();
            log_if(log, Severity::EXCPT, msg.str());
        }
        catch (...) {}
    }
    if constexpr (!std::is_void_v<T>) { return T{}; }
}

/// Writes `data` to `p` through `writer(stream, data)`, truncating the file; the log lines name
/// `shown` (the user's file when `p` is a temporary stand-in for it). Returns true only when
/// the file was opened, every write succeeded and the file was closed without error.
template <typename T, typename Writer>
bool write_file_as(const std::filesystem::path& p, const std::filesystem::path& shown, bool binary, Writer&& writer,
                   const T& data, const LogFn& log) noexcept
{
    try
    {
        std::ofstream out(p, binary ? std::ios::out | std::ios::trunc | std::ios::binary
                                    : std::ios::out | std::ios::trunc);
        if (!out.is_open())
        {
            log_if(log, Severity::ERR, "Cannot open file: " + quoted(shown));
            return false;
        }
        writer(out, data);
        out.flush();
        const bool written = out.good();
        out.close();
        if (!written || out.fail())
        {
            log_if(log, Severity::ERR, "Failed to write file: " + quoted(shown));
            return false;
        }
        return true;
    }
    catch (const std::exception& e)
    {
        try
        {
            std::ostringstream msg;
            msg << "Exception in save_file(" << shown << ", " << mode_text(binary) << "): " << e.what();
            log_if(log, Severity::EXCPT, msg.str());
        }
        catch (...) {}
    }
    return false;
}

/// Writes `data` to `p` through `writer(stream, data)`, truncating the file. Returns true only
/// when the file was opened, every write succeeded and the file was closed without error: a
/// full disk or an I/O error is reported (ERROR "Failed to write file: <quoted path>") and
/// gives false, even though part of the file may have been written.
template <typename T, typename Writer>
bool save_file(const std::filesystem::path& p, bool binary, Writer&& writer, const T& data, const LogFn& log) noexcept
{
    return write_file_as<T>(p, p, binary, std::forward<Writer>(writer), data, log);
}

/// A fresh name for the temporary file `save_file_atomically` writes first: beside the target,
/// so that the final rename stays within one file system, and unique (process id and a
/// counter), so that concurrent saves and a user's own "<name>.tmp" are never overwritten.
std::filesystem::path temporary_sibling(const std::filesystem::path& p);

/// Where `save_file_atomically` puts the data: an empty path when the target exists and is
/// neither a regular file nor a folder (a device such as /dev/null, a pipe, possibly behind a
/// symbolic link), which must be written in place — a rename would replace the device or pipe
/// by a plain file. Otherwise the file to replace: the target, or, when the target is a symbolic
/// link, the file it resolves to, so that the link itself survives the save.
std::filesystem::path atomic_save_target(const std::filesystem::path& p);

/// Creates the empty temporary file that will replace `target` (a regular file, or a file yet
/// to be made): beside it, with the target's permission bits when it exists (so a private file
/// stays private, even while the data is written) and the process's defaults otherwise. Refuses
/// an existing target that is not writable (no write permission bit, or no write access for this
/// process): it logs ERROR "Cannot write file: <quoted shown> (not writable)" and returns an
/// empty path, as it does (ERROR "Cannot open file: <quoted shown>") when the file cannot be
/// created. Log lines name `shown`, the user's file.
std::filesystem::path create_replacement_file(const std::filesystem::path& target, const std::filesystem::path& shown,
                                              const LogFn& log);

/// As `save_file`, but the target is never left half-written: the data goes to a temporary
/// file in the same folder, which replaces the target by a rename only once it was written and
/// closed successfully. On failure the temporary file is removed and the target is untouched.
/// The new file keeps the target's permission bits; a target that is not writable is refused
/// and left as it is. Every log line names `p`, never the temporary file. Devices and pipes are
/// written in place (see `atomic_save_target`).
template <typename T, typename Writer>
bool save_file_atomically(const std::filesystem::path& p, bool binary, Writer&& writer, const T& data,
                          const LogFn& log) noexcept
{
    try
    {
        const std::filesystem::path target = atomic_save_target(p);
        if (target.empty()) { return save_file<T>(p, binary, std::forward<Writer>(writer), data, log); }
        const std::filesystem::path tmp = create_replacement_file(target, p, log);
        if (tmp.empty()) { return false; }
        std::error_code ec;
        if (!write_file_as<T>(tmp, p, binary, std::forward<Writer>(writer), data, log))
        {
            std::filesystem::remove(tmp, ec);
            return false;
        }
        std::filesystem::rename(tmp, target, ec);
        if (ec)
        {
            log_if(log, Severity::ERR, "Could not replace file " + quoted(p) + ", error code: " + error_code_text(ec));
            std::filesystem::remove(tmp, ec);
            return false;
        }
        return true;
    }
    catch (const std::exception& e)
    {
        try
        {
            std::ostringstream msg;
            msg << "Exception in save_file_atomically(" << p << ", " << mode_text(binary) << "): " << e.what();
            log_if(log, Severity::EXCPT, msg.str());
        }
        catch (...) {}
    }
    return false;
}

}  // namespace details

// ---------------------------------------------------------------------------------------------
// Whole files
// ---------------------------------------------------------------------------------------------

/// The whole file read in text mode; empty on failure.
std::string dump_txt_file_to_memory(const std::filesystem::path& p, const LogFn& log);

/// The whole file read in binary mode; empty on failure.
FixedBuffer<std::byte> dump_bin_file_to_memory(const std::filesystem::path& p, const LogFn& log);

/// Writes the text in text mode, truncating the file. False on any failure.
bool dump_to_txt_file(const std::filesystem::path& p, std::string_view text, const LogFn& log);

/// Writes `size` bytes in binary mode, truncating the file. A null `data` is refused before
/// any file is touched ("dump_to_bin_file: null buffer pointer"). False on any failure.
bool dump_to_bin_file(const std::filesystem::path& p, const std::byte* data, std::size_t size, const LogFn& log);

}  // namespace stdutils::io
