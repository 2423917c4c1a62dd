/*
 * Tests process launching: run_program runs an argument vector directly and reports whether it
 * started, its exit code, its standard output and the start error, while start_program_detached
 * returns a pid without waiting. StandIns record the arguments a program received, so the tests
 * can check each argument arrives untouched, and LogRecorder checks that start failures are logged
 * once as ERR.
 */
#include "desktop/process.h"

#include "tests/support/standin.h"
#include "tests/support/log_recorder.h"

#include <gtest/gtest.h>

#include <cerrno>

using desktop::run_program;
namespace Severity = stdutils::io::Severity;

TEST(RunProgram, CapturesStandardOutputAndExitCode)
{
    struct Case
    {
        std::string script;
        std::string output;
        int exit_code;
    };
    // The 100000 zero bytes need more than one read of the pipe and must not be cut at a zero
    // byte. Output written to standard error is not captured. A program killed by a signal has
    // exit code -1 but keeps the output it wrote before.
    const Case cases[] = {
        {"printf 'one\\ntwo\\n'", "one\ntwo\n", 0},
        {"printf 'cancel'; exit 1", "cancel", 1},
        {"exit 7", "", 7},
        // More than one read of the pipe, and bytes that are not text.
        {"head -c 100000 /dev/zero", std::string(100000, '\0'), 0},
        // A program that keeps the standard error for itself.
        {"echo noise >&2; printf out", "out", 0},
        // Ended by a signal: no exit code.
        {"printf partial; kill -9 $$", "partial", -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.script);
        // sh -c is used here only to make each case; run_program itself gets the vector as it is.
        const auto r = run_program({"sh", "-c", c.script});
        EXPECT_TRUE(r.started);
        EXPECT_EQ(r.exit_code, c.exit_code);
        EXPECT_EQ(r.standard_output, c.output);
    }
}

TEST(RunProgram, PassesEachArgumentUntouchedWithoutAShell)
{
    test::StandIns standins;
    standins.write("stand-in", "", 0);
    const auto marker = standins.dir() / "pwned";
    // Each argument would be changed or split by a shell: spaces, both quote kinds, command
    // substitution in $() and backquotes, separators and globs, a line feed, an empty string, an
    // option-like text and non-ASCII bytes.
    const std::vector<std::string> args = {
        "a path/with spaces.png", "\"double\" and 'single' quotes", "$(touch " + marker.string() + ")",
        "`touch " + marker.string() + "`", "semi;colon && pipe | star * ~", "line\nfeed", "", "--option=value",
        "ünïcödé"};
    std::vector<std::string> argv = {"stand-in"};
    argv.insert(argv.end(), args.begin(), args.end());

    const auto r = run_program(argv);
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.exit_code, 0);
    // The program received exactly these arguments in order, the empty one included.
    EXPECT_EQ(standins.args("stand-in"), args);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(RunProgram, ReportsAProgramThatCannotStart)
{
    test::StandIns standins;
    // Two ways a start fails: no program of that name is found, and a file that is found but is
    // made non-executable with mode 0644.
    standins.write("not-executable", "", 0);
    ::chmod((standins.dir() / "not-executable").c_str(), 0644);
    standins.only_on_path();

    // Both failures give started false, a non-zero start_error, exit code -1 and one ERR beginning
    // "Could not start " and the name.
    for (const std::string program : {"no-such-program-here", "not-executable"})
    {
        SCOPED_TRACE(program);
        test::LogRecorder rec;
        const auto r = run_program({program, "x"}, &rec.fn);
        EXPECT_FALSE(r.started);
        EXPECT_NE(r.start_error, 0);
        EXPECT_EQ(r.exit_code, -1);
        EXPECT_EQ(rec.count(Severity::ERR, "Could not start " + program + ": "), 1u);
    }
    test::LogRecorder rec;
    // An empty argument vector does not start and logs nothing.
    EXPECT_FALSE(run_program({}, &rec.fn).started);
    EXPECT_TRUE(rec.snapshot().empty());
}

// The wrapper sleeps one second before running slow, so a call that waited would take at least
// that long; returning under 500 ms with a positive pid shows it did not wait.
TEST(StartProgramDetached, ReturnsAtOnceAndTheProgramStillRuns)
{
    test::StandIns standins;
    standins.write("slow", "", 0);
    // A program that takes a while: start_program_detached must not wait for it.
    const auto script = standins.dir() / "slow-wrapper";
    {
        std::ofstream out(script);
        out << "#!/bin/sh\nsleep 1\nexec slow \"$@\"\n";
    }
    ::chmod(script.c_str(), 0755);

    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = desktop::start_program_detached({"slow-wrapper", "arg one"});
    const auto elapsed = std::chrono::steady_clock::now() - t0;
    EXPECT_GT(pid, 0);
    EXPECT_LT(elapsed, std::chrono::milliseconds(500));
    // "arg one" reached slow through the wrapper as a single argument.
    EXPECT_EQ(standins.args("slow", true), std::vector<std::string>{"arg one"});

    standins.only_on_path();
    test::LogRecorder rec;
    // A program that cannot be found gives pid -1 and one ERR.
    EXPECT_EQ(desktop::start_program_detached({"no-such-program-here"}, &rec.fn), -1);
    EXPECT_EQ(rec.count(Severity::ERR, "Could not start no-such-program-here"), 1u);
}
