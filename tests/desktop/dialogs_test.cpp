#include "desktop/dialogs.h"

#include "tests/support/standin.h"
#include "tests/support/log_recorder.h"

#include <gtest/gtest.h>

namespace Severity = stdutils::io::Severity;
using desktop::FileFilter;

namespace {

const FileFilter bitmap_filter{"Bitmap files (*.bmp *.png)", "*.bmp *.png"};

}  // namespace

TEST(FileDialogs, ReturnTheChosenPathOrNothing)
{
    struct Case
    {
        const char* what;
        std::string output;
        int exit_code;
        std::filesystem::path expected;
        int logged_code;  // a code logged by the dialog, or 0 for none
    };
    const Case cases[] = {
        {"chosen", "/home/me/my pictures/cat $(1).png\n", 0, "/home/me/my pictures/cat $(1).png", 0},
        {"no line feed", "/tmp/a.png", 0, "/tmp/a.png", 0},
        {"trailing space kept", "/tmp/a.png \n", 0, "/tmp/a.png ", 0},
        {"cancelled", "", 1, "", 0},
        {"failed", "", 255, "", Severity::WARN},
        {"timed out", "", 5, "", Severity::WARN},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        test::StandIns standins;
        standins.write("zenity", c.output, c.exit_code);
        test::LogRecorder rec;
        EXPECT_EQ(desktop::open_file_dialog("Select an image file", bitmap_filter, &rec.fn), c.expected);
        EXPECT_EQ(desktop::save_file_dialog("Save", bitmap_filter, "out.svg", true, &rec.fn), c.expected);
        const auto entries = rec.snapshot();
        if (c.logged_code == 0) { EXPECT_TRUE(entries.empty()); }
        else
        {
            ASSERT_EQ(entries.size(), 2u);
            EXPECT_EQ(entries[0].code, c.logged_code);
            EXPECT_EQ(entries[0].message, "The file dialog ended with exit code " + std::to_string(c.exit_code));
        }
    }
}

TEST(FileDialogs, GiveZenityTheExactArguments)
{
    test::StandIns standins;
    standins.write("zenity", "", 1);
    const auto marker = standins.dir() / "pwned";
    const std::string title = "Save \"it\" as 'x' $(touch " + marker.string() + ")";
    const FileFilter filter{"SVG | vector files", "*.svg"};
    const std::filesystem::path default_path = "/tmp/dir with spaces/it's $(touch " + marker.string() + ").svg";

    desktop::open_file_dialog(title, bitmap_filter);
    EXPECT_EQ(standins.args("zenity"),
              (std::vector<std::string>{"--file-selection", "--title=" + title,
                                        "--file-filter=Bitmap files (*.bmp *.png) | *.bmp *.png"}));

    desktop::save_file_dialog(title, filter, default_path, true);
    EXPECT_EQ(standins.args("zenity"),
              (std::vector<std::string>{"--file-selection", "--save", "--title=" + title,
                                        "--file-filter=SVG / vector files | *.svg",
                                        "--filename=" + default_path.string(), "--confirm-overwrite"}));

    desktop::save_file_dialog(title, filter, "", false);
    EXPECT_EQ(standins.args("zenity"), (std::vector<std::string>{"--file-selection", "--save", "--title=" + title,
                                                                 "--file-filter=SVG / vector files | *.svg"}));
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(MessageBox, KindFollowsTheLevelAndTextIsPlain)
{
    struct Case
    {
        int level;
        const char* kind;
    };
    const Case cases[] = {{5, "--info"}, {3, "--info"}, {2, "--warning"}, {1, "--error"},
                          {0, "--error"}, {-1, "--error"}, {-2, "--error"}};
    test::StandIns standins;
    standins.write("zenity", "", 0);
    const std::string text = "Could not read <b>\"/tmp/a & b.png\"</b>\nline two $(id)";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.level);
        test::LogRecorder rec;
        EXPECT_TRUE(desktop::blocking_ui_alert("Failed to load the image file", text, c.level, &rec.fn));
        EXPECT_EQ(standins.args("zenity"),
                  (std::vector<std::string>{c.kind, "--title=Failed to load the image file", "--text=" + text,
                                            "--no-markup"}));
        EXPECT_TRUE(rec.snapshot().empty());
    }
}

TEST(MissingZenity, FileDialogsCancelAndAlertsGoToTheLog)
{
    test::StandIns standins;
    standins.only_on_path();

    test::LogRecorder rec;
    EXPECT_EQ(desktop::open_file_dialog("Open", bitmap_filter, &rec.fn), std::filesystem::path());
    EXPECT_EQ(desktop::save_file_dialog("Save", bitmap_filter, "a.svg", false, &rec.fn), std::filesystem::path());
    EXPECT_EQ(rec.count(Severity::ERR, "Could not start zenity: "), 2u);

    struct Case
    {
        int level;
        int logged_code;
    };
    for (const Case c : {Case{3, 3}, Case{2, 2}, Case{1, 1}, Case{-2, 1}})
    {
        SCOPED_TRACE(c.level);
        test::LogRecorder alert_rec;
        EXPECT_FALSE(desktop::blocking_ui_alert("Resource files are missing",
                                                "Some of the resource files could not be found.\nVerify the installation.",
                                                c.level, &alert_rec.fn));
        const auto entries = alert_rec.snapshot();
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].code, Severity::ERR);
        EXPECT_EQ(entries[0].message.rfind("Could not start zenity: ", 0), 0u);
        EXPECT_EQ(entries[1].code, c.logged_code);
        EXPECT_EQ(entries[1].message, "Alert: Resource files are missing: Some of the resource files could not be "
                                      "found.\nVerify the installation.");
    }
}

TEST(CheckBackend, ReportsWhetherZenityRuns)
{
    struct Case
    {
        const char* what;
        bool present;
        int exit_code;
        bool expected;
        int logged_code;
        const char* logged;
    };
    const Case cases[] = {
        {"runs", true, 0, true, Severity::INFO, "Native dialogs: zenity 3.44.0"},
        {"no display", true, 1, false, Severity::WARN,
         "Native dialogs unavailable: zenity --version ended with exit code 1"},
        {"missing", false, 0, false, Severity::WARN, "Native dialogs unavailable: zenity could not be started"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        test::StandIns standins;
        if (c.present) { standins.write("zenity", "3.44.0\n", c.exit_code); }
        standins.only_on_path();
        test::LogRecorder rec;
        EXPECT_EQ(desktop::check_backend(&rec.fn), c.expected);
        const auto entries = rec.snapshot();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].code, c.logged_code);
        EXPECT_EQ(entries[0].message, c.logged);
        if (c.present) { EXPECT_EQ(standins.args("zenity"), std::vector<std::string>{"--version"}); }
    }
}
