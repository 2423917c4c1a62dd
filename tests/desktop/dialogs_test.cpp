/*
 * Tests the desktop dialogs by writing programs named zenity or kdialog into a StandIns directory,
 * calling the dialog functions, and checking both the argument list each program received and how
 * its output and exit code became the result. Each test builds its own StandIns and reads the
 * recorded arguments back after every call. After only_on_path, the tests expect only programs
 * written into that directory to be found, which is how the absence of zenity, kdialog or both is
 * tested. LogRecorder collects the log entries so the tests can check the code and message of each
 * one.
 */
#include "desktop/dialogs.h"

#include "tests/support/standin.h"
#include "tests/support/log_recorder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace Severity = stdutils::io::Severity;
using desktop::FileFilter;

namespace {

// Shared filter whose label repeats its patterns; the tests expect zenity to get it as "label |
// patterns" and kdialog as "patterns|label".
const FileFilter bitmap_filter{"Bitmap files (*.bmp *.png)", "*.bmp *.png"};

}  // namespace

TEST(FileDialogs, ReturnTheChosenPathOrNothing)
{
    // One answer of the dialog program, and what both the open and the save dialog must make of
    // it.
    struct Case
    {
        const char* what;
        std::string output;
        int exit_code;
        std::filesystem::path expected;
        int logged_code;  // a code logged by the dialog, or 0 for none
    };
    // The path is the program's output minus one final line feed, so "/tmp/a.png \n" keeps its
    // trailing space and output with no line feed is taken whole. Exit code 1 is a cancel: empty
    // path and no log. The other non-zero codes here, 255 and 5, also give an empty path but log a
    // WARN.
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
        // Rewritten for each case so the program answers with this case's output and exit code.
        standins.write("zenity", c.output, c.exit_code);
        test::LogRecorder rec;
        // Both dialogs are called with the same answer, so one row checks the open and the save
        // role alike.
        EXPECT_EQ(desktop::open_file_dialog("Select an image file", bitmap_filter, &rec.fn), c.expected);
        EXPECT_EQ(desktop::save_file_dialog("Save", bitmap_filter, "out.svg", true, &rec.fn), c.expected);
        const auto entries = rec.snapshot();
        // A chosen path or a cancel must log nothing at all.
        if (c.logged_code == 0) { EXPECT_TRUE(entries.empty()); }
        else
        {
            // Two entries because the open call and the save call each log once; entries[0] is the
            // open call's.
            ASSERT_EQ(entries.size(), 2u);
            EXPECT_EQ(entries[0].code, c.logged_code);
            EXPECT_EQ(entries[0].message, "The file dialog ended with exit code " + std::to_string(c.exit_code));
        }
    }
}

// Title, filter label and default path carry quotes, spaces and $(touch ...) text. Each must
// arrive byte for byte as one argument, and the marker file would exist only if a shell had run
// that text.
TEST(FileDialogs, GiveZenityTheExactArguments)
{
    test::StandIns standins;
    standins.write("zenity", "", 1);
    const auto marker = standins.dir() / "pwned";
    const std::string title = "Save \"it\" as 'x' $(touch " + marker.string() + ")";
    // The label contains '|', which separates label from patterns in zenity's filter argument, so
    // the expected argument shows it as '/'.
    const FileFilter filter{"SVG | vector files", "*.svg"};
    const std::filesystem::path default_path = "/tmp/dir with spaces/it's $(touch " + marker.string() + ").svg";

    // Without a default path or start folder, open gets only the role, the title and the filter.
    desktop::open_file_dialog(title, bitmap_filter);
    EXPECT_EQ(standins.args("zenity"),
              (std::vector<std::string>{"--file-selection", "--title=" + title,
                                        "--file-filter=Bitmap files (*.bmp *.png) | *.bmp *.png"}));

    // Save with a default path and confirm set adds --filename, then --confirm-overwrite, after
    // the filter.
    desktop::save_file_dialog(title, filter, default_path, true);
    EXPECT_EQ(standins.args("zenity"),
              (std::vector<std::string>{"--file-selection", "--save", "--title=" + title,
                                        "--file-filter=SVG / vector files | *.svg",
                                        "--filename=" + default_path.string(), "--confirm-overwrite"}));

    // An empty default path and confirm unset drop both arguments.
    desktop::save_file_dialog(title, filter, "", false);
    EXPECT_EQ(standins.args("zenity"), (std::vector<std::string>{"--file-selection", "--save", "--title=" + title,
                                                                 "--file-filter=SVG / vector files | *.svg"}));
    // A start folder is passed as --filename with a trailing slash added, "/home/me/pictures"
    // becoming "/home/me/pictures/"; nullptr is given as the log.
    desktop::open_file_dialog(title, bitmap_filter, nullptr, "/home/me/pictures");
    EXPECT_EQ(standins.args("zenity"),
              (std::vector<std::string>{"--file-selection", "--title=" + title,
                                        "--file-filter=Bitmap files (*.bmp *.png) | *.bmp *.png",
                                        "--filename=/home/me/pictures/"}));
    // No argument of the four calls was run by a shell.
    EXPECT_FALSE(std::filesystem::exists(marker));
}

// With kdialog as the only program, the same roles use kdialog's arguments: --title and the title
// as two entries, then the role option, the start path and the filter as "patterns|label".
TEST(FileDialogs, KDialogWhenZenityIsMissingWithTheSameRoles)
{
    test::StandIns standins;
    // Set before kdialog is written so zenity cannot be found and find_dialog_program must pick
    // kdialog.
    standins.only_on_path();
    standins.write("kdialog", "/tmp/chosen.svg\n", 0);
    const std::string title = "Save \"it\" $(id)";
    const FileFilter filter{"SVG | vector files", "*.svg"};
    // kdialog's start path is built from the current directory: open with no default path gets it
    // as is, and the relative "out.svg" becomes cwd + "/out.svg".
    const std::string cwd = std::filesystem::current_path().string();
    EXPECT_EQ(desktop::find_dialog_program(), desktop::DialogProgram::KDialog);

    EXPECT_EQ(desktop::open_file_dialog(title, bitmap_filter), "/tmp/chosen.svg");
    EXPECT_EQ(standins.args("kdialog"), (std::vector<std::string>{"--title", title, "--getopenfilename", cwd,
                                                                  "*.bmp *.png|Bitmap files (*.bmp *.png)"}));
    EXPECT_EQ(desktop::save_file_dialog(title, filter, "out.svg", false), "/tmp/chosen.svg");
    EXPECT_EQ(standins.args("kdialog"), (std::vector<std::string>{"--title", title, "--getsavefilename",
                                                                  cwd + "/out.svg", "*.svg|SVG / vector files"}));
    // Level 2 selects --sorry, and the text is passed unchanged, tags included; the call returns
    // true because a dialog was shown.
    EXPECT_TRUE(desktop::blocking_ui_alert("Oops", "It <b>failed</b>", 2));
    EXPECT_EQ(standins.args("kdialog"), (std::vector<std::string>{"--title", "Oops", "--sorry", "It <b>failed</b>"}));
    // Questions use --warningyesno; the program exits with 0, which counts as yes.
    EXPECT_TRUE(desktop::ask_yes_no("Replace?", "Replace a.svg?"));
    EXPECT_EQ(standins.args("kdialog"), (std::vector<std::string>{"--title", "Replace?", "--warningyesno", "Replace a.svg?"}));
}

// Level to kind, from the rows: 5 and 3 give an information box, 2 a warning, and 1, 0, -1 and -2
// an error, each with its own option name for zenity and for kdialog.
TEST(MessageBox, KindFollowsTheLevelAndTextIsPlain)
{
    struct Case
    {
        int level;
        const char* kind;
        const char* kdialog_kind;
    };
    const Case cases[] = {{5, "--info", "--msgbox"}, {3, "--info", "--msgbox"}, {2, "--warning", "--sorry"},
                          {1, "--error", "--error"},  {0, "--error", "--error"},  {-1, "--error", "--error"},
                          {-2, "--error", "--error"}};
    test::StandIns standins;
    standins.write("zenity", "", 0);
    // The text holds tags, an ampersand, a quote, a line feed and $(id); it must reach zenity
    // whole in one --text= argument, and --no-markup keeps the tags from being read as markup.
    const std::string text = "Could not read <b>\"/tmp/a & b.png\"</b>\nline two $(id)";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.level);
        test::LogRecorder rec;
        EXPECT_TRUE(desktop::blocking_ui_alert("Failed to load the image file", text, c.level, &rec.fn));
        EXPECT_EQ(standins.args("zenity"),
                  (std::vector<std::string>{c.kind, "--title=Failed to load the image file", "--text=" + text,
                                            "--no-markup"}));
        // A shown alert logs nothing.
        EXPECT_TRUE(rec.snapshot().empty());
        // message_box_kind is asked about kdialog directly, since only zenity is written in this
        // test.
        EXPECT_EQ(desktop::message_box_kind(desktop::DialogProgram::KDialog, c.level), c.kdialog_kind);
    }
}

// With neither program present, nothing is shown: file dialogs act as cancelled, questions as
// answered no, and alerts go to the log.
TEST(NoDialogProgram, FileDialogsCancelQuestionsSayNoAndAlertsGoToTheLog)
{
    test::StandIns standins;
    standins.only_on_path();

    test::LogRecorder rec;
    EXPECT_EQ(desktop::open_file_dialog("Open", bitmap_filter, &rec.fn), std::filesystem::path());
    EXPECT_EQ(desktop::save_file_dialog("Save", bitmap_filter, "a.svg", false, &rec.fn), std::filesystem::path());
    EXPECT_FALSE(desktop::ask_yes_no("Replace?", "Replace a.svg?", &rec.fn));
    // Each of the three calls logs the same ERR once.
    EXPECT_EQ(rec.count(Severity::ERR, "Cannot show a dialog: neither zenity nor kdialog is installed"), 3u);
    EXPECT_FALSE(desktop::dialogs_available());
    EXPECT_NE(std::string(desktop::missing_dialog_program_text()).find("install"), std::string::npos);

    struct Case
    {
        int level;
        int logged_code;
    };
    // Each alert logs two entries: the ERR about the missing program, then the alert text at a
    // code taken from the level; 3, 2 and 1 keep their value and -2 is logged as 1.
    for (const Case c : {Case{3, 3}, Case{2, 2}, Case{1, 1}, Case{-2, 1}})
    {
        SCOPED_TRACE(c.level);
        test::LogRecorder alert_rec;
        // false because no dialog could be shown.
        EXPECT_FALSE(desktop::blocking_ui_alert("Resource files are missing",
                                                "Some of the resource files could not be found.\nVerify the installation.",
                                                c.level, &alert_rec.fn));
        const auto entries = alert_rec.snapshot();
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].code, Severity::ERR);
        EXPECT_EQ(entries[0].message, "Cannot show a dialog: neither zenity nor kdialog is installed");
        EXPECT_EQ(entries[1].code, c.logged_code);
        // The alert entry is "Alert: ", the title, ": " and the text, line feed included.
        EXPECT_EQ(entries[1].message, "Alert: Resource files are missing: Some of the resource files could not be "
                                      "found.\nVerify the installation.");
    }
}

// check_backend runs the found program with --version and logs exactly one entry: INFO with the
// program name and its output minus the line feed when it exits 0, WARN with the exit code
// otherwise, and WARN when neither program exists. It returns whether the program ran.
TEST(CheckBackend, ReportsWhichProgramShowsTheDialogsAndWhetherItRuns)
{
    struct Case
    {
        const char* what;
        const char* program;
        const char* version_output;
        int exit_code;
        bool expected;
        int logged_code;
        const char* logged;
    };
    const Case cases[] = {
        {"runs", "zenity", "3.44.0\n", 0, true, Severity::INFO, "Native dialogs: zenity 3.44.0"},
        {"no display", "zenity", "", 1, false, Severity::WARN,
         "Native dialogs unavailable: zenity --version ended with exit code 1"},
        {"kdialog", "kdialog", "kdialog 22.12.3\n", 0, true, Severity::INFO, "Native dialogs: kdialog 22.12.3"},
        {"neither", nullptr, "", 0, false, Severity::WARN,
         "Native dialogs unavailable: neither zenity nor kdialog is installed"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        test::StandIns standins;
        // The "neither" row writes no program at all.
        if (c.program) { standins.write(c.program, c.version_output, c.exit_code); }
        // Called after writing so the program just written is the only one found.
        standins.only_on_path();
        test::LogRecorder rec;
        EXPECT_EQ(desktop::check_backend(&rec.fn), c.expected);
        const auto entries = rec.snapshot();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].code, c.logged_code);
        EXPECT_EQ(entries[0].message, c.logged);
        // --version is the only argument the program receives.
        if (c.program) { EXPECT_EQ(standins.args(c.program), std::vector<std::string>{"--version"}); }
    }
}

// choose_file_to_write adds the extension when the dialog's answer lacks it. When the resulting
// file exists and the dialog cannot have confirmed that exact name, it asks a yes/no question; a
// no shows the dialog again. The rows show the cases: no question when zenity confirmed the typed
// name or when kdialog got a name with the extension, a question when the extension was added or
// zenity was not asked to confirm.
TEST(ChooseFileToWrite, AsksBeforeReplacingAFileTheDialogDidNotAskAbout)
{
    struct Case
    {
        const char* what;
        const char* program;
        bool confirm_overwrite;  // the dialog is asked to confirm
        const char* typed;       // the dialog's answer, in the folder
        bool exists;             // "out.svg" exists in the folder
        int answer;              // the question's exit code (0 yes, 1 no)
        const char* expected;    // the file to write, in the folder ("" cancelled)
        std::size_t dialogs;     // file dialogs shown
        std::size_t questions;   // questions asked
    };
    // In "keep" the question answers no, the dialog is shown a second time and cancels, so nothing
    // is chosen: two dialogs and one question. A cancel from the first dialog asks nothing.
    const Case cases[] = {
        {"new file", "zenity", true, "out", false, 0, "out.svg", 1, 0},
        {"typed the extension, the dialog asked", "zenity", true, "out.svg", true, 0, "out.svg", 1, 0},
        {"extension added to an existing name, replace", "zenity", true, "out", true, 0, "out.svg", 1, 1},
        {"extension added to an existing name, keep", "zenity", true, "out", true, 1, "", 2, 1},
        {"a dialog that does not ask", "zenity", false, "out.svg", true, 0, "out.svg", 1, 1},
        {"kdialog asks by itself", "kdialog", false, "out.svg", true, 0, "out.svg", 1, 0},
        {"kdialog, extension added", "kdialog", true, "out", true, 0, "out.svg", 1, 1},
        {"cancelled", "zenity", true, "", true, 0, "", 1, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        test::StandIns standins;
        standins.only_on_path();
        const std::filesystem::path folder = standins.dir();
        if (c.exists) { std::ofstream(folder / "out.svg") << "old"; }
        // The file dialog answers the typed name the first time and cancels after that; the
        // question answers as the case says (both roles are one program, told apart by its
        // arguments).
        const std::string typed = *c.typed ? (folder / c.typed).string() : "";
        // One script plays both roles. If any argument is --question or --warningyesno it appends
        // a line to "questions" and exits with the case's answer. Otherwise it appends a line to
        // "dialogs", exits 1 from the second dialog on or when typed is empty, and prints the
        // typed path.
        std::ofstream(folder / "dialog.sh") << "#!/bin/sh\nPATH=/usr/bin:/bin\n"
                                             << "for a in \"$@\"; do case \"$a\" in --question|--warningyesno) "
                                             << "echo q >> '" << (folder / "questions").string() << "'; exit " << c.answer
                                             << ";; esac; done\n"
                                             << "echo d >> '" << (folder / "dialogs").string() << "'\n"
                                             << "[ $(wc -l < '" << (folder / "dialogs").string() << "') -gt 1 ] && exit 1\n"
                                             << "[ -z '" << typed << "' ] && exit 1\n"
                                             << "echo '" << typed << "'\n";
        // owner_all makes the script executable so it can be run under the program's name.
        std::filesystem::permissions(folder / "dialog.sh", std::filesystem::perms::owner_all);
        // The program name is a symlink to the script, and the call finds it by that name.
        std::filesystem::create_symlink(folder / "dialog.sh", folder / c.program);

        // Counts the lines of a file in the folder; a file never written opens as a failed stream
        // and counts 0.
        const auto lines = [&](const char* name) {
            std::ifstream in(folder / name);
            std::size_t n = 0;
            for (std::string line; std::getline(in, line);) { ++n; }
            return n;
        };
        // Default name "image.svg" and extension ".svg"; the flag says whether the dialog itself
        // is asked to confirm an overwrite.
        const std::filesystem::path chosen = desktop::choose_file_to_write(
            "Save", FileFilter{"SVG file", "*.svg"}, "image.svg", ".svg", c.confirm_overwrite);
        // An empty expected name means the call returns an empty path.
        EXPECT_EQ(chosen, *c.expected ? folder / c.expected : std::filesystem::path());
        EXPECT_EQ(lines("dialogs"), c.dialogs);
        EXPECT_EQ(lines("questions"), c.questions);
    }
}

// The extension is added only when the name has none: any existing one, whether ".PNG" or ".jpg",
// is kept. A dot in a folder name does not count, and an empty path stays empty.
TEST(Dialogs, ExtensionAddedOnlyWhenMissing)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"/tmp/out", "/tmp/out.png"},
        {"/tmp/out.png", "/tmp/out.png"},
        {"/tmp/out.PNG", "/tmp/out.PNG"},
        {"/tmp/my.folder/out", "/tmp/my.folder/out.png"},
        {"/tmp/out.jpg", "/tmp/out.jpg"},  // the user's choice is kept
        {"", ""},
    };
    // The input path is streamed on failure so the failing row can be seen.
    for (const auto& c : cases) { EXPECT_EQ(desktop::with_extension_if_missing(c.in, ".png"), std::filesystem::path(c.out)) << c.in; }
}
