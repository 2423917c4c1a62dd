/*
 * Checks the io helpers: SkipLineStream's line filtering and physical line count, the text and
 * binary dump and read functions, and their error reports. The error tests capture reports through
 * a LogFn callback recorded by LogRecorder. Later tests drive details::save_file_atomically, which
 * writes through a temporary sibling file. They check that a failed write leaves the target intact
 * and no temporary behind, that permission bits are kept, that read-only targets are refused, that
 * pipes and devices are written in place, and that symbolic links stay links. Each test runs
 * inside its own TempFolder.
 */
#include "stdutils/io.h"

#include "tests/support/log_recorder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
namespace Severity = stdutils::io::Severity;

namespace {

// Gives each test a private folder named after the process id and the current test. It is emptied
// at construction in case an earlier run left files, and deleted at destruction.
class TempFolder
{
public:
    TempFolder()
    {
        path = fs::temp_directory_path()
               / ("pelmora_io_test_" + std::to_string(::getpid()) + "_"
                  + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempFolder() { fs::remove_all(path); }
    fs::path path;
};

std::string read_all(const fs::path& p)
{
    // Binary mode returns the bytes exactly as stored, with no newline translation.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace

// ---------------------------------------------------------------------------------------------

TEST(SkipLineStream, KeepsAndSkipsLinesByFlagsAndPrefixes)
{
    struct Case
    {
        const char* what;
        bool empty;
        bool blank;
        std::vector<std::string> prefixes;
        std::vector<std::string> kept;
    };
    // The text has eight physical lines: plain text, an empty line, a line of spaces, comments
    // indented with spaces or a tab, and two lines whose '#' is not at the start.
    const std::string text = "a\n\n   \n  # c1\n;c2\nb # not a comment\n\t;c3\nx#y\n";
    // A prefix only matches at the first non-whitespace character, so "  # c1" and "\t;c3" count
    // as comments while "b # not a comment" and "x#y" do not. The last case shows a line shorter
    // than the prefix is kept: "a" is not a match for "a#".
    const std::vector<Case> cases = {
        {"no flags keeps everything", false, false, {}, {"a", "", "   ", "  # c1", ";c2", "b # not a comment", "\t;c3", "x#y"}},
        {"empty lines only", true, false, {}, {"a", "   ", "  # c1", ";c2", "b # not a comment", "\t;c3", "x#y"}},
        {"empty and blank", true, true, {}, {"a", "  # c1", ";c2", "b # not a comment", "\t;c3", "x#y"}},
        {"comments, blank lines kept", true, false, {"#", ";"}, {"a", "   ", "b # not a comment", "x#y"}},
        {"the INI parser's reader", true, true, {"#", ";"}, {"a", "b # not a comment", "x#y"}},
        {"prefix longer than the word", true, true, {"a#"}, {"a", "  # c1", ";c2", "b # not a comment", "\t;c3", "x#y"}},
    };
    for (const Case& c : cases)
    {
        std::istringstream in(text);
        stdutils::io::SkipLineStream lines(in);
        // The setters return the stream, so they chain. Each case sets all three filters
        // explicitly, so no value is left from an earlier configuration.
        lines.skip_empty_lines(c.empty).skip_blank_lines(c.blank).skip_comment_prefixes(c.prefixes);
        std::vector<std::string> kept;
        std::string line;
        while (lines.getline(line)) { kept.push_back(line); }
        EXPECT_EQ(kept, c.kept) << c.what;
        // The count is always 8 because skipped lines are still read and counted.
        EXPECT_EQ(lines.line_nb(), 8u) << c.what;
    }
}

TEST(SkipLineStream, CountsPhysicalLinesIncludingSkippedOnes)
{
    std::istringstream in("# c\n\nfirst\n;x\nsecond");
    stdutils::io::SkipLineStream lines(in);
    lines.skip_empty_lines().skip_blank_lines().skip_comment_prefixes({"#", ";"});
    std::string line;
    ASSERT_TRUE(lines.getline(line));
    EXPECT_EQ(line, "first");
    EXPECT_EQ(lines.line_nb(), 3u);
    ASSERT_TRUE(lines.getline(line));
    EXPECT_EQ(line, "second");
    EXPECT_EQ(lines.line_nb(), 5u);
    EXPECT_FALSE(lines.getline(line));
}

// ---------------------------------------------------------------------------------------------

TEST(FileIO, TextAndBinaryRoundTrip)
{
    TempFolder tmp;
    test::LogRecorder rec;
    const std::string text = "line one\nline two\n";
    ASSERT_TRUE(stdutils::io::dump_to_txt_file(tmp.path / "a.txt", text, rec.fn));
    EXPECT_EQ(stdutils::io::dump_txt_file_to_memory(tmp.path / "a.txt", rec.fn), text);

    std::vector<std::byte> bytes;
    // i * 7 wraps modulo 256 in the cast, so every byte value appears. For example, i = 40 gives
    // 280, stored as 24.
    for (int i = 0; i < 300; ++i) { bytes.push_back(static_cast<std::byte>(i * 7)); }
    ASSERT_TRUE(stdutils::io::dump_to_bin_file(tmp.path / "b.bin", bytes.data(), bytes.size(), rec.fn));
    const auto read = stdutils::io::dump_bin_file_to_memory(tmp.path / "b.bin", rec.fn);
    ASSERT_EQ(read.size(), bytes.size());
    EXPECT_TRUE(std::equal(read.begin(), read.end(), bytes.begin()));

    // A zero length with a valid pointer is accepted and creates an empty file.
    ASSERT_TRUE(stdutils::io::dump_to_bin_file(tmp.path / "empty.bin", bytes.data(), 0, rec.fn));
    EXPECT_TRUE(stdutils::io::dump_bin_file_to_memory(tmp.path / "empty.bin", rec.fn).empty());
    // Successful operations must not report anything.
    EXPECT_TRUE(rec.snapshot().empty());
}

TEST(FileIO, MissingFileLogsOneErrorWithTheQuotedPathAndGivesEmpty)
{
    TempFolder tmp;
    // The quotes inside the name check how the path is quoted in messages.
    const fs::path missing = tmp.path / "no \"such\" file.txt";
    test::LogRecorder rec;
    EXPECT_TRUE(stdutils::io::dump_txt_file_to_memory(missing, rec.fn).empty());
    EXPECT_TRUE(stdutils::io::dump_bin_file_to_memory(missing, rec.fn).empty());
    const auto entries = rec.snapshot();
    ASSERT_EQ(entries.size(), 2u);
    // The expected form escapes inner quotes with a backslash inside surrounding quotes, as
    // std::quoted does. Each failed read logs it exactly once, at ERR severity.
    const std::string expected = "Cannot open file: \"" + (tmp.path / "no \\\"such\\\" file.txt").string() + "\"";
    for (const auto& e : entries)
    {
        EXPECT_EQ(e.code, Severity::ERR);
        EXPECT_EQ(e.message, expected);
    }
    // An empty callback is fine.
    EXPECT_TRUE(stdutils::io::dump_txt_file_to_memory(missing, stdutils::io::LogFn()).empty());
}

TEST(FileIO, ParserExceptionIsLoggedNotThrown)
{
    TempFolder tmp;
    ASSERT_TRUE(stdutils::io::dump_to_txt_file(tmp.path / "x.txt", "x", {}));
    test::LogRecorder rec;
    // The parser throws, so open_and_parse_file must catch the exception, log it at EXCPT severity
    // and return a value-initialised int, 0. The message includes ", BIN)" for this call.
    const int result = stdutils::io::details::open_and_parse_file<int>(
        tmp.path / "x.txt", true, [](std::istream&, const stdutils::io::LogFn&) -> int { throw std::runtime_error("bad"); },
        rec.fn);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(rec.count(Severity::EXCPT, "Exception in open_and_parse_file("), 1u);
    EXPECT_EQ(rec.count(Severity::EXCPT, ", BIN): bad"), 1u);
}

TEST(FileIO, WriteFailuresAreReportedNotSwallowed)
{
    test::LogRecorder rec;
    // /dev/full opens fine and fails every write with "no space left on device".
    if (fs::exists("/dev/full"))
    {
        // 64 KiB is large enough that the data reaches the device, rather than staying in the
        // stream buffer where the failure would go unnoticed.
        const std::string big(1 << 16, 'x');
        EXPECT_FALSE(stdutils::io::dump_to_txt_file("/dev/full", big, rec.fn));
        EXPECT_EQ(rec.count(Severity::ERR, "Failed to write file: \"/dev/full\""), 1u);
    }
    TempFolder tmp;
    // A missing parent folder fails at open time and is reported as "Cannot open file".
    EXPECT_FALSE(stdutils::io::dump_to_txt_file(tmp.path / "no_folder" / "a.txt", "x", rec.fn));
    EXPECT_EQ(rec.count(Severity::ERR, "Cannot open file: "), 1u);

    // A null buffer with a nonzero size is refused before any file is created.
    EXPECT_FALSE(stdutils::io::dump_to_bin_file(tmp.path / "null.bin", nullptr, 4, rec.fn));
    EXPECT_EQ(rec.count(Severity::ERR, "dump_to_bin_file: null buffer pointer"), 1u);
    EXPECT_FALSE(fs::exists(tmp.path / "null.bin"));
}

TEST(FileIO, AtomicSaveLeavesTheTargetIntactWhenTheWriteFails)
{
    TempFolder tmp;
    const fs::path target = tmp.path / "settings.ini";
    ASSERT_TRUE(stdutils::io::dump_to_txt_file(target, "old content\n", {}));
    test::LogRecorder rec;
    // Writes part of the new content and then throws, so the target must be protected by the
    // temporary file.
    const auto throwing_writer = [](std::ostream& out, const std::string& s) {
        out << s.substr(0, 3);
        throw std::runtime_error("disk gone");
    };
    EXPECT_FALSE(stdutils::io::details::save_file_atomically<std::string>(target, false, throwing_writer,
                                                                          std::string("new content"), rec.fn));
    EXPECT_EQ(read_all(target), "old content\n");
    // Only the target remains, so the partly written temporary was removed after the exception.
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path), fs::directory_iterator()), 1);  // no temporary left
    EXPECT_EQ(rec.count(Severity::EXCPT, "disk gone"), 1u);

    const auto writer = [](std::ostream& out, const std::string& s) { out << s; };
    EXPECT_TRUE(stdutils::io::details::save_file_atomically<std::string>(target, false, writer,
                                                                         std::string("new content"), rec.fn));
    EXPECT_EQ(read_all(target), "new content");
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path), fs::directory_iterator()), 1);

    // Each save picks its own temporary name beside the target, never the user's "<name>.tmp".
    const fs::path a = stdutils::io::details::temporary_sibling(target);
    EXPECT_EQ(a.parent_path(), target.parent_path());
    EXPECT_NE(a, stdutils::io::details::temporary_sibling(target));
    EXPECT_NE(a, fs::path(target.string() + ".tmp"));
}

TEST(FileIO, AtomicSaveKeepsPermissionsAndRefusesReadOnlyTargets)
{
    TempFolder tmp;
    const auto writer = [](std::ostream& out, const std::string& s) { out << s; };
    const auto mode_of = [](const fs::path& p) {
        struct stat st{};
        return ::stat(p.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 0u;
    };
    const auto nb_files = [&tmp] { return std::distance(fs::directory_iterator(tmp.path), fs::directory_iterator()); };

    struct Case { unsigned mode; bool saved; };
    // Owner-writable modes are saved and keep their exact bits after the temporary replaces the
    // file. Modes without owner write access are refused, leaving content and mode untouched.
    const Case cases[] = {{0600, true}, {0640, true}, {0604, true}, {0755, true}, {0444, false}, {0400, false}, {0000, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        const fs::path target = tmp.path / "private.ini";
        fs::remove(target);
        ASSERT_TRUE(stdutils::io::dump_to_txt_file(target, "old", {}));
        // chmod is applied after writing, so the umask cannot alter the mode under test.
        ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
        test::LogRecorder rec;
        EXPECT_EQ(stdutils::io::details::save_file_atomically<std::string>(target, false, writer, std::string("new"), rec.fn), c.saved);
        EXPECT_EQ(mode_of(target), c.mode);
        EXPECT_EQ(nb_files(), 1);  // no temporary left
        if (c.saved)
        {
            EXPECT_EQ(read_all(target), "new");
            EXPECT_TRUE(rec.snapshot().empty());
        }
        else
        {
            ::chmod(target.c_str(), 0600);
            EXPECT_EQ(read_all(target), "old");
            ASSERT_EQ(rec.snapshot().size(), 1u);
            // The refusal is a single report naming the quoted target and ending in "(not
            // writable)".
            EXPECT_EQ(rec.snapshot()[0].message, "Cannot write file: " + stdutils::io::details::quoted(target) + " (not writable)");
        }
    }

    // A new file gets the usual permissions, as a plain write would give it.
    const fs::path plain = tmp.path / "plain.txt";
    const fs::path fresh = tmp.path / "fresh.txt";
    ASSERT_TRUE(stdutils::io::dump_to_txt_file(plain, "x", {}));
    ASSERT_TRUE(stdutils::io::details::save_file_atomically<std::string>(fresh, false, writer, std::string("x"), {}));
    // A target that did not exist gets the same mode as a plain write would give, so the
    // temporary's own mode does not leak through.
    EXPECT_EQ(mode_of(fresh), mode_of(plain));

    // A failure names the user's file, never the temporary one.
    test::LogRecorder rec;
    const fs::path missing = tmp.path / "no_folder" / "a.ini";
    // The open fails for the temporary, but the report must name the path the caller asked for.
    EXPECT_FALSE(stdutils::io::details::save_file_atomically<std::string>(missing, false, writer, std::string("x"), rec.fn));
    ASSERT_EQ(rec.snapshot().size(), 1u);
    EXPECT_EQ(rec.snapshot()[0].message, "Cannot open file: " + stdutils::io::details::quoted(missing));
    if (fs::exists("/dev/full"))
    {
        // Written in place (a device), a full disk names the device as given.
        EXPECT_FALSE(stdutils::io::details::save_file_atomically<std::string>("/dev/full", false, writer, std::string(1 << 16, 'x'), rec.fn));
        EXPECT_EQ(rec.count(Severity::ERR, "Failed to write file: \"/dev/full\""), 1u);
    }
}

TEST(FileIO, AtomicSaveWritesPipesInPlaceAndKeepsSymbolicLinks)
{
    TempFolder tmp;
    const auto writer = [](std::ostream& out, const std::string& s) { out << s; };

    // A pipe (like /dev/null or /dev/stdout) is written into, never replaced by a plain file.
    const fs::path fifo = tmp.path / "pipe";
    // Opening a FIFO blocks until both ends are open, so the reader thread below must be running
    // while the save writes.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path same_pipe = tmp.path / "same_pipe";  // a second name, to unblock the reader on failure
    // A hard link names the same pipe, so it can still be opened for writing if the save replaced
    // "pipe" with a regular file.
    fs::create_hard_link(fifo, same_pipe);
    std::string received;
    // The thread blocks opening the pipe and reads until every writer closes it.
    std::thread reader([&] { received = read_all(fifo); });
    EXPECT_TRUE(stdutils::io::details::save_file_atomically<std::string>(fifo, false, writer, std::string("through"), {}));
    // Opening and closing the pipe under its second name gives the blocked reader end-of-file, so
    // join cannot hang when the save did not write into the pipe.
    if (!fs::is_fifo(fifo)) { std::ofstream(same_pipe).close(); }  // the pipe was replaced: end the read
    reader.join();
    EXPECT_EQ(received, "through");
    EXPECT_TRUE(fs::is_fifo(fifo));

    // A symbolic link stays a link; the file it points to gets the new content.
    const fs::path file = tmp.path / "real.ini";
    const fs::path link = tmp.path / "link.ini";
    ASSERT_TRUE(stdutils::io::dump_to_txt_file(file, "old", {}));
    fs::create_symlink(file, link);
    // Saving through the link must update the file it points to and keep the link itself.
    EXPECT_TRUE(stdutils::io::details::save_file_atomically<std::string>(link, false, writer, std::string("new"), {}));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read_all(file), "new");
}
