// The pelmora program run as a child process, with its per-user folders in a temporary folder.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs without a display: the headless build's assembly ends at once (exit 0); the GUI build's
// ends at the window's creation (exit 1, "Failed to initialize the window context") and leaves
// no settings file behind.
#ifdef PELMORA_GUI_BUILD
constexpr bool gui_build = true;
#else
constexpr bool gui_build = false;
#endif
// Every test that starts the program without --help or --version compares its exit code with this
// value, so the same test holds for both builds.
constexpr int plain_run_exit = gui_build ? 1 : 0;

// The exact bytes expected on standard output for help, and at the end of standard error after a
// parse error, so it must change whenever the program's options or their wording change.
const char* const usage_note = "Pelmora\n"
                               "\n"
                               "Options:\n"
                               "\n"
                               "    -h, --help\n"
                               "        Print usage note and exit\n"
                               "    --version\n"
                               "        Print version and exit\n";

// Reads the whole file through the stream buffer; a file that cannot be opened gives an empty
// string, which the output comparisons then treat as no output.
std::string read_all(const fs::path& p)
{
    std::ifstream in(p);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Splits on newlines with getline, which drops each newline and adds no empty entry after a final
// one: "a\nb\n" gives two lines.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) { lines.push_back(line); }
    return lines;
}

// exit_code stays -1 when the shell did not end normally, for example when it was killed by a
// signal.
struct Outcome
{
    int exit_code = -1;
    std::string out;
    std::string err;
};

class Pelmora : public ::testing::Test
{
protected:
    // The folder name joins the process id and the test name, so concurrent test processes and
    // separate tests never share a folder. It is removed first so leftovers from a run that
    // stopped before TearDown cannot alter the checks, and "home" exists because HOME points at
    // it.
    void SetUp() override
    {
        tmp = fs::temp_directory_path()
              / (std::string("pelmora_main_test_") + std::to_string(::getpid()) + "_"
                 + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(tmp);
        fs::create_directories(tmp / "home");
    }
    void TearDown() override { fs::remove_all(tmp); }

    /// Runs the program in a clean environment made of `env` ("NAME=value" words), from the
    /// folder `cwd` (the temporary folder by default).
    Outcome run(const std::string& args, const std::string& env, const fs::path& cwd = {}) const
    {
        // Each path is single-quoted so spaces survive the shell. env -i empties the environment,
        // so HOME and XDG_DATA_HOME reach the program only through `env`. Both output streams go
        // to files in tmp, which are read back after the run.
        const std::string command = "cd '" + (cwd.empty() ? tmp : cwd).string() + "' && env -i " + env + " '" + PELMORA_EXE + "' " + args
                                    + " >'" + (tmp / "out").string() + "' 2>'" + (tmp / "err").string() + "'";
        const int status = std::system(command.c_str());
        Outcome r;
        // std::system returns a wait status, and WEXITSTATUS is only meaningful when WIFEXITED
        // says the child exited normally.
        r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = read_all(tmp / "out");
        r.err = read_all(tmp / "err");
        return r;
    }
    std::string home_env() const { return "HOME='" + (tmp / "home").string() + "'"; }
    // The folder the program uses when only HOME is set; the log files are read from here.
    fs::path default_data_folder() const { return tmp / "home/.local/share/PelmoraLabs/Pelmora"; }

    fs::path tmp;
};

}  // namespace

TEST_F(Pelmora, HelpPrintsTheUsageNoteAndTouchesNothing)
{
    // Help mixed with --version in either order, or with a positional file, still only prints the
    // note and exits 0.
    for (const char* args : {"-h", "--help", "--help --version", "--version -h", "-h some/file.png"})
    {
        const Outcome r = run(args, home_env());
        EXPECT_EQ(r.exit_code, 0) << args;
        EXPECT_EQ(r.out, usage_note) << args;
        EXPECT_EQ(r.err, "") << args;
    }
    // Checked once after all runs: none of them created a data folder or a log under home.
    EXPECT_FALSE(fs::exists(tmp / "home/.local")) << "no data folder, no log";
}

TEST_F(Pelmora, VersionPrintsTheVersionAndThePlatform)
{
    const Outcome r = run("--version", home_env());
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    const auto lines = lines_of(r.out);
    // Exactly five lines are required. The compiler and date lines vary with the build, so only
    // their prefixes are compared.
    ASSERT_EQ(lines.size(), 5u) << r.out;
    EXPECT_EQ(lines[0], "Pelmora 1.0.17 (1001700)");
    EXPECT_EQ(lines[1], "OS: Linux");
    EXPECT_EQ(lines[2], "Arch: x86_64");
    // rfind with position 0 can only match at the start, so comparing its result with 0 is a
    // starts-with test.
    EXPECT_EQ(lines[3].rfind("Compiler: ", 0), 0u);
    EXPECT_EQ(lines[4].rfind("Compilation date: ", 0), 0u);
    EXPECT_FALSE(fs::exists(tmp / "home/.local"));
}

TEST_F(Pelmora, ParseErrorsPrintTheUsageNoteOnStandardErrorAndFail)
{
    // Unknown long and short options, a value given to a flag, and a short group with an unknown
    // letter all count as parse errors.
    for (const char* args : {"--foo", "-x", "--help=yes", "--version=1", "-hx"})
    {
        const Outcome r = run(args, home_env());
        EXPECT_EQ(r.exit_code, 1) << args;
        EXPECT_EQ(r.out, "") << args;
        EXPECT_EQ(r.err.rfind("EXCPT,Error while parsing arguments: ", 0), 0u) << args << ": " << r.err;
        // The usage note must be the last thing on standard error, after the error message, so the
        // comparison takes the note's length from the end.
        const std::size_t tail = r.err.size() - std::string(usage_note).size();
        EXPECT_EQ(r.err.substr(tail), usage_note) << args;
    }
    EXPECT_FALSE(fs::exists(tmp / "home/.local"));
}

TEST_F(Pelmora, TwoRunsLeaveCurrentAndPreviousLogs)
{
    const Outcome first = run("", home_env());
    ASSERT_EQ(first.exit_code, plain_run_exit) << first.err;
    EXPECT_EQ(first.out, "");
    EXPECT_EQ(first.err, "");
    const std::string first_log = read_all(default_data_folder() / "quillery_current.log");

    // The positional argument is ignored, but the second run must rotate the logs: the first run's
    // current log becomes the previous log unchanged.
    const Outcome second = run("ignored/positional.png", home_env());
    ASSERT_EQ(second.exit_code, plain_run_exit) << second.err;
    EXPECT_EQ(read_all(default_data_folder() / "quillery_previous.log"), first_log);
    EXPECT_EQ(fs::exists(default_data_folder() / "quillery_latest_fatal.log"), gui_build);
    EXPECT_FALSE(fs::exists(default_data_folder() / "quillery.ini")) << "a failed start writes no settings";
    if (gui_build)
    {
        // regex_search rather than regex_match: the four records must appear consecutively
        // somewhere in the log, and their numeric fields vary.
        const std::regex fatal("\nERROR,[0-9]+,GLFW Error [0-9]+: X11: The DISPLAY environment variable is missing\n"
                               "FATAL,[0-9]+,GLFW failed to initialize\n"
                               "FATAL,[0-9]+,libepoxy failed to initialize OpenGL \\(no current OpenGL context\\)\n"
                               "FATAL,[0-9]+,Failed to initialize the window context\n");
        EXPECT_TRUE(std::regex_search(read_all(default_data_folder() / "quillery_current.log"), fatal));
    }

    const auto lines = lines_of(read_all(default_data_folder() / "quillery_current.log"));
    // Eight header records plus "Log end" make nine lines at least.
    ASSERT_GE(lines.size(), 9u);
    const std::regex record("(FATAL|EXCPT|ZERO|ERROR|WARNING|INFO|TRACE|UNKNOWN),[0-9]+,.*");
    for (const auto& line : lines) { EXPECT_TRUE(std::regex_match(line, record)) << line; }
    // Skips the severity and number fields: for "INFO,123,Log start" the first comma is at 4, the
    // search from 5 finds the one at 8, and the text starts at 9.
    const auto text_of = [&](std::size_t i) { return lines[i].substr(lines[i].find(',', 5) + 1); };
    EXPECT_EQ(text_of(0), "Log start");
    EXPECT_TRUE(std::regex_match(text_of(1), std::regex("Pelmora 1\\.0\\.17 \\(1001700\\), built [A-Z][a-z]{2}-20[0-9]{2}"))) << text_of(1);
    EXPECT_TRUE(std::regex_match(text_of(2), std::regex("OS: Linux; Arch: x86_64; Compiler: .+"))) << text_of(2);
    EXPECT_EQ(text_of(3), "Exe path: \"" + fs::canonical(PELMORA_EXE).string() + "\"");
    EXPECT_EQ(text_of(4).rfind("Current time: ", 0), 0u);
    EXPECT_EQ(text_of(5).rfind("[hwinfo] OS: ", 0), 0u);
    EXPECT_EQ(text_of(6).rfind("[hwinfo] HW model: ", 0), 0u);
    EXPECT_EQ(text_of(7).rfind("[hwinfo] Socket: ", 0), 0u);
    EXPECT_EQ(text_of(lines.size() - 1), "Log end");
}

TEST_F(Pelmora, DataFolderFollowsXdgDataHomeAndIsCreatedWithItsParents)
{
    // Neither level exists yet, so the program must create every parent of its data folder.
    const fs::path xdg = tmp / "xdg" / "deeper";
    const Outcome r = run("", home_env() + " XDG_DATA_HOME='" + xdg.string() + "'");
    ASSERT_EQ(r.exit_code, plain_run_exit) << r.err;
    EXPECT_TRUE(fs::exists(xdg / "PelmoraLabs/Pelmora/quillery_current.log"));
    EXPECT_FALSE(fs::exists(tmp / "home/.local"));
}

TEST_F(Pelmora, UnusableDataFolderIsFatal)
{
    // XDG_DATA_HOME then names a regular file, so no folder can be created below it.
    std::ofstream(tmp / "a_file") << "x";
    const Outcome r = run("", home_env() + " XDG_DATA_HOME='" + (tmp / "a_file").string() + "'");
    EXPECT_EQ(r.exit_code, 1);
    const auto lines = lines_of(r.err);
    // On standard error the records carry no number field, unlike those in the log; the error code
    // varies, so the first line is checked by prefix.
    ASSERT_EQ(lines.size(), 2u) << r.err;
    EXPECT_EQ(lines[0].rfind("FATAL,Could not access the application data folder \"" + (tmp / "a_file").string()
                                 + "/PelmoraLabs/Pelmora\", error code: ",
                             0),
              0u)
        << lines[0];
    EXPECT_EQ(lines[1], "FATAL,Failed to find the application data folder");
}

TEST_F(Pelmora, WithoutHomeTheCurrentFolderStandsIn)
{
    const fs::path cwd = tmp / "cwd";
    fs::create_directories(cwd);
    // With an empty environment there is neither HOME nor XDG_DATA_HOME, so the program falls back
    // to its working folder and warns about it.
    const Outcome r = run("", "", cwd);
    ASSERT_EQ(r.exit_code, plain_run_exit) << r.err;
    EXPECT_EQ(r.err, "WARNING,Local app data path not found, use \"" + cwd.string() + "\" instead\n");
    EXPECT_TRUE(fs::exists(cwd / "PelmoraLabs/Pelmora/quillery_current.log"));
}
