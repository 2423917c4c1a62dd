/*
 * Tests the platform helpers on a Linux x86_64 little-endian host built with GCC or Clang. It
 * covers the info lines chosen by a bit mask, the names printed for enumerations, month and
 * build-date text, and the executable path. It also checks the local data folder, which is picked
 * from environment variables that ScopedEnv sets and restores around each block. The resources
 * folder is checked through a folder tree built under the temporary directory.
 */
#include "stdutils/platform.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace platform = stdutils::platform;

namespace {
// Collects what stream_out_info writes for the chosen items, so that tests can compare whole
// strings.
std::string info(unsigned items, platform::InfoStyle style)
{
    std::ostringstream out;
    platform::stream_out_info(out, items, style);
    return out.str();
}

// Sets (or unsets, with nullopt) an environment variable for the scope of a test.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : m_name(name)
    {
        // The old value is copied into a string at once, because the text that getenv points to
        // may be overwritten by the setenv or unsetenv that follows.
        if (const char* old = std::getenv(name)) { m_old = old; }
        if (value) { ::setenv(name, value->c_str(), 1); }
        else { ::unsetenv(name); }
    }
    ~ScopedEnv()
    {
        if (m_old) { ::setenv(m_name, m_old->c_str(), 1); }
        else { ::unsetenv(m_name); }
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* m_name;
    std::optional<std::string> m_old;
};
}  // namespace

TEST(Platform, StreamOutInfo)
{
    EXPECT_EQ(info(0, platform::InfoStyle::SingleLine), "");
    // With no items, the multi-line style still ends with a newline, while the single-line style
    // writes nothing.
    EXPECT_EQ(info(0, platform::InfoStyle::MultiLine), "\n");
    EXPECT_EQ(info(platform::info::os | platform::info::arch, platform::InfoStyle::SingleLine),
              "OS: Linux; Arch: x86_64");
    // The bits are given endianness first, yet OS comes out first, so the output order is expected
    // to be fixed and not to follow the mask.
    EXPECT_EQ(info(platform::info::endianness | platform::info::os, platform::InfoStyle::MultiLine),
              "OS: Linux\nEndianness: LE\n");
    const std::regex compiler("Compiler: (GCC|Clang) [0-9]+\\.[0-9]+\\.[0-9]+");
    EXPECT_TRUE(std::regex_match(info(platform::info::compiler, platform::InfoStyle::SingleLine), compiler));
    EXPECT_EQ(info(platform::info::compilation_date, platform::InfoStyle::SingleLine),
              "Compilation date: " + stdutils::build_date_and_time());
}

TEST(Platform, EnumerationsPrintTheirNames)
{
    std::ostringstream out;
    out << platform::OS::macOS << ' ' << platform::Arch::arm64 << ' ' << platform::Endianness::BE << ' '
        << platform::Compiler::Unknown_compiler << ' ' << static_cast<platform::OS>(9);
    EXPECT_EQ(out.str(), "macOS arm64 BE Unknown_compiler Unknown_enum");
    EXPECT_EQ(platform::architecture_user_friendly(), "Intel");
}

TEST(Dates, MonthsAndMonthYear)
{
    // The month is 0-based like tm_mon, so 9 gives Oct, and the year is counted from 2000, so 26
    // gives 2026.
    EXPECT_EQ((stdutils::MonthYear{9, 26}).str(), "Oct-2026");
    EXPECT_EQ((stdutils::MonthYear{12, 26}).str(), "Unk-2026");
    // Months outside 0..11 become Unk, and year 0 becomes 2000.
    EXPECT_EQ((stdutils::MonthYear{-1, 0}).str(), "Unk-2000");
    for (int m = 0; m < 12; ++m) { EXPECT_EQ(stdutils::tm_mon_from_abbrev(stdutils::abbrev_from_tm_mon(m)), m); }
    // Matching must be exact and case-sensitive on three letters; every failure gives 0, the same
    // result as "Jan".
    for (const char* bad : {"oct", "OCT", "Octo", "Oc", ""}) { EXPECT_EQ(stdutils::tm_mon_from_abbrev(bad), 0) << bad; }
}

TEST(Dates, BuildAndLocalDates)
{
    const std::string date = stdutils::build_date();
    // The build date pads a one-digit day with a space, so the day may be " 5".
    ASSERT_TRUE(std::regex_match(date, std::regex("[A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4}"))) << date;
    EXPECT_TRUE(std::regex_match(stdutils::build_date_and_time(),
                                 std::regex(date + " [0-9]{2}:[0-9]{2}:[0-9]{2}")));
    const stdutils::MonthYear built = stdutils::get_build_date();
    EXPECT_EQ(stdutils::abbrev_from_tm_mon(built.month), date.substr(0, 3));
    // The year begins at offset 7, just after "Mmm dd ".
    EXPECT_EQ(built.year + 2000, std::stoi(date.substr(7)));

    // The local date, unlike the build date, is expected to pad the day with a zero.
    EXPECT_TRUE(std::regex_match(stdutils::current_local_date_and_time(),
                                 std::regex("[A-Z][a-z]{2} [0-9]{2} [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}")));
    const stdutils::MonthYear now = stdutils::current_local_date();
    EXPECT_GE(now.month, 0);
    EXPECT_LE(now.month, 11);
    EXPECT_GE(now.year, built.year - 1);  // the clock may be a little behind the build machine's
}

TEST(Folders, ExecutablePath)
{
    std::error_code ec;
    const std::filesystem::path exe = platform::get_executable_path(ec);
    EXPECT_FALSE(ec);
    EXPECT_TRUE(exe.is_absolute());
    EXPECT_EQ(exe.filename(), "stdutils_platform_test");
}

TEST(Folders, LocalAppDataFollowsXdgThenHome)
{
    {
        ScopedEnv xdg("XDG_DATA_HOME", "/data/home");
        ScopedEnv home("HOME", "/home/u");
        // An absolute XDG_DATA_HOME wins over HOME.
        EXPECT_EQ(platform::get_local_app_data_path(), "/data/home");
    }
    {
        ScopedEnv xdg("XDG_DATA_HOME", "relative/path");  // not absolute: ignored
        ScopedEnv home("HOME", "/home/u");
        EXPECT_EQ(platform::get_local_app_data_path(), "/home/u/.local/share");
    }
    {
        ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
        ScopedEnv home("HOME", std::nullopt);
        // With both variables unset there is no folder to give, and the result is empty.
        EXPECT_EQ(platform::get_local_app_data_path(), "");
    }
}

TEST(Folders, ResourcesBesideTheProgramFolderFirstThenTheInstalledOne)
{
    namespace fs = std::filesystem;
    // The process id keeps runs that happen at the same time from sharing the tree.
    const fs::path root = fs::temp_directory_path() / ("pelmora-resources-" + std::to_string(::getpid()));
    fs::remove_all(root);
    // The installed path is relative to the program folder: root/bin/../share/pelmora/Resources.
    const std::string installed = "../share/pelmora/Resources";
    // Which folders exist -> the folder chosen for the program in <root>/bin.
    struct Case
    {
        std::vector<std::string> folders;
        std::string expected;
    };
    const Case cases[] = {
        {{"Resources"}, "Resources"},                                              // the build tree
        {{"share/pelmora/Resources"}, "share/pelmora/Resources"},                  // installed
        {{"Resources", "share/pelmora/Resources"}, "Resources"},                   // beside wins
        {{}, "Resources"},                                                         // none: the first
    };
    for (const Case& c : cases)
    {
        fs::remove_all(root);
        fs::create_directories(root / "bin");
        for (const std::string& folder : c.folders) { fs::create_directories(root / folder); }
        // The expected path has no "..", so the result must come back already resolved against
        // root.
        EXPECT_EQ(platform::find_resources_folder(root / "bin", installed), root / c.expected)
            << "with " << c.folders.size() << " folders, expected " << c.expected;
    }
    // A file named like the folder is not a folder.
    fs::remove_all(root);
    fs::create_directories(root / "bin");
    fs::create_directories(root / "share/pelmora/Resources");
    // A regular file named Resources sits beside bin, and the lookup must pass over it to the
    // installed folder.
    std::ofstream(root / "Resources") << "not a folder";
    EXPECT_EQ(platform::find_resources_folder(root / "bin", installed), root / "share/pelmora/Resources");
    fs::remove_all(root);
}
