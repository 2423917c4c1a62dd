/*
 * Checks logger::Logger. Channels are registered with a maximum level and a field separator, and
 * each non-empty line of a message becomes a "SEVERITY<sep>milliseconds<sep>text" record. Messages
 * fall back to an emergency stream when no channel is open, a failing channel is closed, and
 * negative codes are counted as unrecoverable. Concurrent calls do not interleave their lines. The
 * fixture at the end drives logger::LogFiles through repeated runs to check how the current,
 * previous and latest fatal log files are kept across runs.
 */
#include "stdutils/logger.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Splits on newlines and drops the final empty piece, so "x\n" gives one line.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) { lines.push_back(line); }
    return lines;
}

std::string read_all(const fs::path& p)
{
    std::ifstream in(p);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// "SEVERITY,ms,text" -> severity and text, checking the form.
struct Record
{
    std::string severity;
    unsigned long long ms;
    std::string text;
};
// A line that does not fit the form fails the test. The failed match leaves `m` empty, so a
// default Record is returned instead of reading missing groups.
Record parse_record(const std::string& line)
{
    // Static, so the pattern is compiled once for all calls.
    static const std::regex form(R"(^([A-Z]+),([0-9]+),(.*)$)");
    std::smatch m;
    EXPECT_TRUE(std::regex_match(line, m, form)) << line;
    if (m.empty()) { return {}; }
    return Record{m[1], std::stoull(m[2]), m[3]};
}

}  // namespace

TEST(Logger, OneRecordPerNonEmptyLineWithOneTimestamp)
{
    std::ostringstream emergency, channel;
    logger::Logger log(emergency);
    // Registration returns a channel number starting at 1 and writes a "Log start" record, which
    // is cleared here so only the test's records remain.
    ASSERT_EQ(log.register_log_stream(channel, 3, ','), 1u);
    channel.str("");
    // The empty line between "a" and "b" is dropped. The two remaining records share one timestamp
    // because the message is stamped once.
    log.log(2, "a\n\nb");
    log.log(3, "  \n");  // a line of spaces is kept
    const auto lines = lines_of(channel.str());
    ASSERT_EQ(lines.size(), 3u);
    const Record a = parse_record(lines[0]);
    const Record b = parse_record(lines[1]);
    EXPECT_EQ(a.severity, "WARNING");
    EXPECT_EQ(a.text, "a");
    EXPECT_EQ(b.severity, "WARNING");
    EXPECT_EQ(b.text, "b");
    EXPECT_EQ(a.ms, b.ms);
    EXPECT_EQ(parse_record(lines[2]).text, "  ");
    EXPECT_TRUE(emergency.str().empty());
}

TEST(Logger, SeparatorLevelsAndSeverityTexts)
{
    std::ostringstream emergency, info, trace;
    logger::Logger log(emergency);
    ASSERT_EQ(log.register_log_stream(info, 3, ','), 1u);
    // A level-0 channel still receives "Log start", which is written with INFO severity.
    ASSERT_EQ(log.register_log_stream(trace, 0, ';'), 2u);  // level 0 still gets "Log start"
    EXPECT_EQ(parse_record(lines_of(info.str()).at(0)).text, "Log start");
    ASSERT_EQ(lines_of(trace.str()).size(), 1u);
    EXPECT_EQ(lines_of(trace.str())[0].substr(0, 5), "INFO;");

    info.str("");
    trace.str("");
    // Code 4 is above both channel levels and there is at least one channel, so nothing reaches
    // the emergency stream either.
    log.log(4, "trace");  // no channel admits it: dropped silently
    EXPECT_TRUE(info.str().empty());
    EXPECT_TRUE(trace.str().empty());
    EXPECT_TRUE(emergency.str().empty());

    // Channel numbers are those returned by registration, 1 and 2, so 0 and 3 are unknown and
    // refused.
    EXPECT_FALSE(log.update_log_level(0, 4));
    EXPECT_FALSE(log.update_log_level(3, 4));
    EXPECT_TRUE(log.update_log_level(2, 4));
    log.log(4, "trace");
    EXPECT_TRUE(info.str().empty());
    EXPECT_TRUE(std::regex_match(trace.str(), std::regex("TRACE;[0-9]+;trace\n"))) << trace.str();

    info.str("");
    // Codes map to fixed severity names, and any code outside -2 to 3 becomes "UNKNOWN".
    const std::pair<int, const char*> codes[] = {{-2, "FATAL"}, {-1, "EXCPT"}, {0, "ZERO"},   {1, "ERROR"},
                                                 {2, "WARNING"}, {3, "INFO"}, {7, "UNKNOWN"}, {-3, "UNKNOWN"}};
    for (const auto& [code, text] : codes) { log.log(code, "x"); }
    const auto lines = lines_of(info.str());
    ASSERT_EQ(lines.size(), 7u);  // code 7 is above the level 3
    // Each of the three negative codes counts, even -3, which has no name of its own.
    EXPECT_EQ(log.nb_unrecoverable_events(), 3u);  // -2, -1 and -3
    std::size_t i = 0;
    for (const auto& [code, text] : codes)
    {
        if (code > 3) { continue; }
        EXPECT_EQ(parse_record(lines[i++]).severity, text) << code;
    }
}

TEST(Logger, EmptyMessagesWriteNothingAndDoNotFallBack)
{
    std::ostringstream emergency, channel;
    logger::Logger log(emergency);
    log.register_log_stream(channel, 3, ',');
    channel.str("");
    // Neither an empty message nor one made only of newlines produces a record, and nothing falls
    // back to the emergency stream.
    log.log(1, "");
    log.log(1, "\n\n");
    EXPECT_TRUE(channel.str().empty());
    EXPECT_TRUE(emergency.str().empty());
}

TEST(Logger, WithoutChannelsTheEmergencyStreamGetsTheWholeMessageUntimed)
{
    std::ostringstream emergency;
    logger::Logger log(emergency);
    // Without channels the message is written whole, with its embedded newline, as "SEVERITY,text"
    // and no timestamp.
    log.log(1, "first\nsecond");
    EXPECT_EQ(emergency.str(), "ERROR,first\nsecond\n");
    log.log(-2, "fatal");
    EXPECT_EQ(log.nb_unrecoverable_events(), 1u);
}

TEST(Logger, AFailingChannelIsClosedAndTheMessageFallsBack)
{
    std::ostringstream emergency, good, bad;
    logger::Logger log(emergency);
    ASSERT_EQ(log.register_log_stream(bad, 3, ','), 1u);
    EXPECT_EQ(log.nb_successfully_registered_log_streams(), 1u);
    // The bad bit makes the next write fail, which is how the channel failure is triggered.
    bad.setstate(std::ios::badbit);  // as a full disk would leave it

    log.log(2, "lost?");
    EXPECT_EQ(log.nb_successfully_registered_log_streams(), 0u);
    const auto lines = lines_of(emergency.str());
    ASSERT_EQ(lines.size(), 2u);
    // The closure notice, naming the channel by its 0-based index, comes first, followed by the
    // message that the closed channel could not take.
    EXPECT_EQ(lines[0].rfind("EXCPT,Logging channel 0 closed due to exception: ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "WARNING,lost?");

    // A channel that failed once is never retried; a healthy one added later takes the lines.
    ASSERT_EQ(log.register_log_stream(good, 3, ','), 2u);
    emergency.str("");
    log.log(2, "kept");
    EXPECT_TRUE(emergency.str().empty());
    EXPECT_EQ(parse_record(lines_of(good.str()).back()).text, "kept");
}

TEST(Logger, UnopenableLogFileIsReportedOnTheEmergencyStream)
{
    std::ostringstream emergency;
    logger::Logger log(emergency);
    const fs::path p = fs::temp_directory_path() / "pelmora_no_such_folder" / "x.log";
    // Failure returns 0 instead of a channel number. The report quotes the path the way streaming
    // an fs::path does.
    EXPECT_EQ(log.register_log_file(p, 3, ','), 0u);
    std::ostringstream quoted;
    quoted << p;
    EXPECT_EQ(emergency.str(), "ERROR,Cannot open log file " + quoted.str() + "\n");
}

TEST(Logger, LogEndReachesOnlyOpenChannelsOfLevelThreeOrMore)
{
    std::ostringstream emergency, info, warn;
    {
        logger::Logger log(emergency);
        log.register_log_stream(info, 3, ',');
        log.register_log_stream(warn, 2, ',');
    }
    EXPECT_EQ(parse_record(lines_of(info.str()).back()).text, "Log end");
    EXPECT_EQ(lines_of(warn.str()).size(), 1u);  // only "Log start"
    EXPECT_TRUE(emergency.str().empty());
}

TEST(Logger, ConcurrentCallsNeverInterleaveTheirLines)
{
    std::ostringstream emergency, channel;
    logger::Logger log(emergency);
    log.register_log_stream(channel, 3, ',');
    // Threads with odd numbers log code -1 and the others log code 3. Both are within the
    // channel's level, and each message has two lines.
    constexpr int nb_threads = 4;
    constexpr int nb_messages = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < nb_threads; ++t)
    {
        threads.emplace_back([&log, t] {
            for (int i = 0; i < nb_messages; ++i)
            {
                const std::string id = std::to_string(t) + "." + std::to_string(i);
                log.log(t % 2 ? -1 : 3, "first " + id + "\nsecond " + id);
            }
        });
    }
    for (auto& th : threads) { th.join(); }
    const auto lines = lines_of(channel.str());
    // One "Log start" record plus two records per message.
    ASSERT_EQ(lines.size(), 1u + 2u * nb_threads * nb_messages);
    // Starting after "Log start", each pair must be the two lines of one message with the same
    // identifier, so no other call wrote between them.
    for (std::size_t i = 1; i < lines.size(); i += 2)
    {
        const Record first = parse_record(lines[i]);
        const Record second = parse_record(lines[i + 1]);
        ASSERT_EQ(first.text.substr(0, 6), "first ") << lines[i];
        ASSERT_EQ(second.text, "second " + first.text.substr(6)) << lines[i + 1];
    }
    // Two of the four threads log -1, giving 2 × 300 = 600 unrecoverable events.
    EXPECT_EQ(log.nb_unrecoverable_events(), static_cast<std::uint64_t>(nb_threads / 2 * nb_messages));
}

// ---------------------------------------------------------------------------------------------

namespace {
// Gives each test an empty folder named after the process and the test, deleted afterwards. run()
// stands for one program start and exit: a Logger and LogFiles live only for the call.
class LogFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path()
                 / (std::string("pelmora_logfiles_") + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // One run of the program, as far as logging goes.
    void run(const std::string& text, int code = 3)
    {
        std::ostringstream emergency;
        logger::Logger log(emergency);
        // LogFiles is constructed after the Logger, so it is destroyed first while the logger
        // still exists.
        logger::LogFiles files(log, folder, 3, "quillery");
        ASSERT_TRUE(files.initialized());
        EXPECT_EQ(files.log_filename(), folder / "quillery_current.log");
        log.log(code, text);
    }
    fs::path folder;
};
}  // namespace

TEST_F(LogFolder, SecondRunKeepsTheFirstRunsLogAsPrevious)
{
    run("first run");
    // On a first run there is nothing to keep, so no previous log exists.
    EXPECT_FALSE(fs::exists(folder / "quillery_previous.log"));
    const std::string first = read_all(folder / "quillery_current.log");
    EXPECT_NE(first.find("INFO,"), std::string::npos);
    EXPECT_NE(first.find(",first run\n"), std::string::npos);
    EXPECT_NE(first.find(",Log end\n"), std::string::npos);

    run("second run");
    // The second run turns the first run's current log into the previous one, byte for byte.
    EXPECT_EQ(read_all(folder / "quillery_previous.log"), first);
    EXPECT_NE(read_all(folder / "quillery_current.log").find(",second run\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder / "quillery_latest_fatal.log"));
}

TEST_F(LogFolder, UnrecoverableEventLeavesAFatalCopyThatACleanRunKeeps)
{
    // Code -1 is unrecoverable, so the run leaves a latest fatal copy.
    run("it broke", -1);
    const std::string fatal = read_all(folder / "quillery_latest_fatal.log");
    EXPECT_NE(fatal.find("EXCPT,"), std::string::npos);
    EXPECT_NE(fatal.find(",it broke\n"), std::string::npos);
    // The fatal copy lacks "Log end", so it is made before the logger writes its final record.
    EXPECT_EQ(fatal.find("Log end"), std::string::npos);  // copied before the logger closes

    run("all good");
    // A clean run does not touch the earlier fatal copy.
    EXPECT_EQ(read_all(folder / "quillery_latest_fatal.log"), fatal);
}

TEST_F(LogFolder, MissingFolderLeavesTheLoggerOnItsEmergencyStream)
{
    std::ostringstream emergency;
    logger::Logger log(emergency);
    {
        // The folder does not exist, so initialization fails, no file name is set and no channel
        // is added. The logger is left with only its emergency stream.
        logger::LogFiles files(log, folder / "missing", 3, "quillery");
        EXPECT_FALSE(files.initialized());
        EXPECT_TRUE(files.log_filename().empty());
        files.update_log_level(4);  // does nothing
        log.log(-2, "still told");
    }
    // The fatal message reaches the emergency stream untimed because no channel was ever
    // registered.
    EXPECT_EQ(emergency.str(), "FATAL,still told\n");
    // A failed LogFiles does not create the missing folder.
    EXPECT_FALSE(fs::exists(folder / "missing"));
}

TEST_F(LogFolder, UpdateLogLevelRaisesTheFileChannel)
{
    {
        std::ostringstream emergency;
        logger::Logger log(emergency);
        logger::LogFiles files(log, folder, 3, "quillery");
        // Code 4 is above level 3 and is dropped. After update_log_level(4), the same code reaches
        // the file as a TRACE record.
        log.log(4, "hidden");
        files.update_log_level(4);
        log.log(4, "shown");
    }
    const std::string text = read_all(folder / "quillery_current.log");
    EXPECT_EQ(text.find("hidden"), std::string::npos);
    EXPECT_NE(text.find("TRACE,"), std::string::npos);
}
