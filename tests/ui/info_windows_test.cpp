// The About and update windows, their URL set, resources and texts, on a Dear ImGui context
// that draws into nothing.

#include "ui/about_window.h"
#include "ui/resources.h"
#include "ui/update_window.h"
#include "ui/urls.h"

#include "desktop/url.h"
#include "identity/identity.h"
#include "tests/support/gui/headless_imgui.h"
#include "tests/support/http_server.h"
#include "tests/support/log_recorder.h"
#include "tests/support/standin.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

namespace fs = std::filesystem;
namespace Severity = stdutils::io::Severity;
using ServerResponse = rest_api::VersionStable::ServerResponse;

namespace {

// A temporary resources folder holding the given text files.
struct ResourcesFolder
{
    fs::path dir;
    explicit ResourcesFolder(std::initializer_list<std::pair<const char*, const char*>> files)
    {
        // mkdtemp needs a writable buffer ending in XXXXXX; it overwrites those characters in
        // place and creates the directory, so the path is read back from its return value.
        std::string templ = (fs::temp_directory_path() / "pelmora-resources-XXXXXX").string();
        dir = ::mkdtemp(templ.data());
        // Each temporary ofstream is flushed and closed at the end of its statement, so every file
        // is complete before the constructor returns.
        for (const auto& [name, text] : files) { std::ofstream(dir / name) << text; }
    }
    // The folder and everything in it go with the object, so each scoped case below starts from
    // its own empty folder.
    ~ResourcesFolder()
    {
        // The error_code overload of remove_all reports failure through ec instead of throwing,
        // which a destructor must not do.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

/// A library context with the built-in font, drawing into nothing.
class InfoWindows : public test::HeadlessImGui
{
protected:
    // A fixed 1920 by 1080 display, so window placement does not depend on any real screen.
    static void frame(const std::function<void()>& body) { HeadlessImGui::frame(ImVec2(1920.f, 1080.f), body); }
};

}  // namespace

TEST(URLs, PagesDeriveFromTheHost)
{
    const ui::URLs urls("www.pelmora.app");
    EXPECT_EQ(urls.site_root, "http://www.pelmora.app");
    EXPECT_EQ(urls.download, "http://www.pelmora.app/quillery/download");
    EXPECT_EQ(urls.faq, "http://www.pelmora.app/quillery/faq");
    EXPECT_EQ(urls.help, "http://www.pelmora.app/quillery/help");
    EXPECT_EQ(ui::URLs("127.0.0.1:8080").help, "http://127.0.0.1:8080/quillery/help");
}

TEST(URLs, ThirdPartiesAreWhatWeShip)
{
    const auto& table = ui::get_third_parties_info();
    std::vector<std::string> names;
    for (const auto& row : table)
    {
        SCOPED_TRACE(row.name);
        names.emplace_back(row.name);
        EXPECT_TRUE(desktop::is_web_url(row.url));
        EXPECT_NE(std::string(row.license), "");
    }
    // The whole list is compared at once, so the table's order is checked as well as its contents.
    EXPECT_EQ(names, (std::vector<std::string>{"GLFW", "Dear ImGui", "stb", "libepoxy", "LodePNG", "libdeflate", "libjpeg-turbo",
                                               "LibTIFF", "CGAL", "Boost", "GMP", "MPFR", "libimagequant", "libcurl", "cxxopts",
                                               "Lato font", "Oxanium font", "zenity (run as a program)",
                                               "kdialog (run as a program)"}));
    // Every row has its licence text in the shipped licenses.txt.
    std::ifstream in(fs::path(PELMORA_RESOURCES_DIR) / "licenses.txt");
    // The extra parentheses keep this from being parsed as a function declaration. If the file
    // cannot be opened the string is empty, and every heading below fails.
    const std::string licenses((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* section : {"GLFW (Zlib)", "Dear ImGui (MIT)", "stb:", "libepoxy (MIT)", "LodePNG (Zlib)", "libdeflate (MIT)",
                                "libjpeg-turbo (", "LibTIFF (", "CGAL 2D triangulation (GPL-3.0-or-later)", "Boost (BSL-1.0)", "GMP,",
                                "MPFR,", "libimagequant (GPL-3.0-or-later)", "libcurl (", "cxxopts (MIT)",
                                "Lato and Oxanium fonts (SIL Open Font License 1.1)", "zenity (", "kdialog ("})
    {
        // The leading newline makes each section name match only at the start of a line, not
        // inside a paragraph of licence text.
        std::string heading = "\n";
        heading += section;
        EXPECT_NE(licenses.find(heading), std::string::npos) << section;
    }
}

TEST(CheckUpdatesWindowTexts, FollowTheAnswer)
{
    // The application's own combined version: 1001700 goes with "1.0.17" in the cases below.
    const unsigned own = 1001700;
    struct Case
    {
        int version;
        std::string version_str;
        std::string message;
        std::string download_text;
        std::string link_label;
    };
    // Every negative version except -2 gives the same "no response" text, and -4 shows that a
    // version_str is ignored then. 1001600 is below own and still counts as up to date. 1001800 is
    // above it: with a version_str the texts name that version, and without one they fall back to
    // generic download wording.
    const Case cases[] = {
        {-2, "", "Request ongoing...", "", ""},
        {-1, "", "No response from the homepage.", "", ""},
        {-3, "", "No response from the homepage.", "", ""},
        {-4, "1.0.18", "No response from the homepage.", "", ""},
        {-5, "", "No response from the homepage.", "", ""},
        {1001700, "1.0.17", "The application is up to date!", "", ""},
        {1001600, "1.0.16", "The application is up to date!", "", ""},
        {1001800, "1.0.18", "A new version (1.0.18) is available!", "Download it from our homepage:", "Pelmora 1.0.18"},
        {1001800, "", "There are updates available!",
         "Download the latest version of the application from our homepage:", "Pelmora download"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        ServerResponse response;
        response.version = c.version;
        response.version_str = c.version_str;
        const auto t = ui::CheckUpdatesWindow::texts(response, own);
        EXPECT_EQ(t.message, c.message);
        EXPECT_EQ(t.download_text, c.download_text);
        EXPECT_EQ(t.link_label, c.link_label);
    }
}

TEST(Resources, MissingLicensesFileIsReplacedAndAlerted)
{
    test::StandIns standins;
    standins.write("zenity", "", 0);
    {
        SCOPED_TRACE("both files");
        ResourcesFolder folder({{"eula.txt", "our licence\n"}, {"licenses.txt", "theirs\n"}});
        test::LogRecorder rec;
        const ui::Resources resources(folder.dir, rec.fn);
        EXPECT_TRUE(resources.all_found);
        EXPECT_EQ(resources.eula, "our licence\n");
        EXPECT_EQ(resources.licenses, "theirs\n");
        EXPECT_TRUE(rec.snapshot().empty());
        // With every file read, no alert is raised and zenity is never started.
        EXPECT_FALSE(ui::alert_if_resources_missing(resources, &rec.fn));
        EXPECT_FALSE(standins.args("zenity").has_value());
    }
    {
        SCOPED_TRACE("licenses.txt missing");
        ResourcesFolder folder({{"eula.txt", "our licence\n"}});
        test::LogRecorder rec;
        const ui::Resources resources(folder.dir, rec.fn);
        EXPECT_FALSE(resources.all_found);
        EXPECT_EQ(resources.eula, "our licence\n");
        EXPECT_EQ(resources.licenses, "Could not read resource \"licenses.txt\"");
        // The message stored in place of the missing text is also logged once as a warning, and
        // the folder searched is traced so it can be found in the log.
        EXPECT_EQ(rec.count(Severity::WARN, "Could not read resource \"licenses.txt\""), 1u);
        EXPECT_EQ(rec.count(Severity::TRACE, "Resources folder: " + folder.dir.string()), 1u);
        EXPECT_TRUE(ui::alert_if_resources_missing(resources, &rec.fn));
        // The alert goes through zenity as a plain-text warning with this exact title and text.
        EXPECT_EQ(standins.args("zenity"), (std::vector<std::string>{"--warning", "--title=Resource files are missing",
                                                                     "--text=Some of the resource files could not be found.\nVerify the "
                                                                     "installation.",
                                                                     "--no-markup"}));
    }
    {
        SCOPED_TRACE("a folder in place of eula.txt, no licenses.txt");
        ResourcesFolder folder({});
        // A directory named eula.txt cannot be read as a file, so it is reported like a missing
        // one.
        fs::create_directory(folder.dir / "eula.txt");
        test::LogRecorder rec;
        const ui::Resources resources(folder.dir, rec.fn);
        EXPECT_FALSE(resources.all_found);
        EXPECT_EQ(resources.eula, "Could not read resource \"eula.txt\"");
        EXPECT_EQ(resources.licenses, "Could not read resource \"licenses.txt\"");
        // Only the prefix is given because the folder's path is not spelled out in this case. The
        // test expects one such trace line.
        EXPECT_EQ(rec.count(Severity::TRACE, "Resources folder: "), 1u);
    }
}

TEST(AboutWindowTexts, TitleAndPlatform)
{
    EXPECT_EQ(ui::AboutWindow::title(), "About Pelmora");
    // rfind from position 0 returning 0 is a starts-with check.
    EXPECT_EQ(ui::AboutWindow::platform_text().rfind("(Platform: Linux ", 0), 0u);
    EXPECT_EQ(ui::AboutWindow::platform_text().back(), ')');
    // Longer than the bare frame, so something follows "Linux " before the closing parenthesis.
    EXPECT_GT(ui::AboutWindow::platform_text().size(), std::string("(Platform: Linux )").size());
}

TEST_F(InfoWindows, UpdateWindowStaysOpenWhileTheAnswerComes)
{
    // Nothing listens on the port: the answer goes from "under way" to "no response".
    test::LogRecorder rec;
    stdutils::async::Worker worker("Val", &rec.fn);
    // Nothing listens on this port, so the request fails without waiting for a time-out.
    const test::ClosedPort closed;
    const std::string host = closed.host();
    const ui::URLs urls(host);
    CheckUpdates checker(worker, host, rec.fn);
    checker.send_server_request(CheckUpdates::Origin::UserRequest);
    ui::CheckUpdatesWindow window;
    PersistentSettings settings;
    // Collects the states observed before each frame, to show that none other than "under way"
    // appeared while waiting.
    std::set<int> seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // -2 is the "under way" state. The deadline bounds the loop if the worker never answers.
    while (checker.server_response().version == -2 && std::chrono::steady_clock::now() < deadline)
    {
        seen.insert(checker.server_response().version);
        // ui_visit returning true means the window stays open.
        frame([&] { EXPECT_TRUE(window.ui_visit(ui::CheckUpdatesWindow::Input{urls, checker}, settings)); });
    }
    // One more frame after the answer, so the window is drawn in its final state.
    frame([&] { EXPECT_TRUE(window.ui_visit(ui::CheckUpdatesWindow::Input{urls, checker}, settings)); });
    // Under way until the answer, which a closed local port may give before the first frame.
    EXPECT_TRUE(seen.empty() || seen == std::set<int>{-2});
    // -3 is the state the checker ends in here, after a refused connection.
    EXPECT_EQ(checker.server_response().version, -3);
    const ImGuiWindow* w = ImGui::FindWindowByName("Check for updates...");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(settings.check_for_updates_at_startup);  // the checkbox edits the setting only when clicked
}
