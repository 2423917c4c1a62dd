// The pelmora program under a virtual X server: started with a fresh data folder, driven for a
// few frames, closed through its window's close request (WM_DELETE_WINDOW, as a window manager
// sends it), and checked through its exit code, its log and the settings file it wrote.

#include "tests/support/svg_raster.h"

#include <gtest/gtest.h>
#include <lodepng.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

/// A path as the log quotes it.
std::string log_quoted(const fs::path& p)
{
    std::ostringstream out;
    out << std::quoted(p.string());
    return out.str();
}

std::string read_all(const fs::path& p)
{
    std::ifstream in(p);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

/// Windows of other programs on the shared X server may go away while they are looked at: a
/// failed request on one of them is ignored instead of ending the test (Xlib's default).
int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

/// The process that owns `window`, from the _NET_WM_PID property GLFW sets, or -1.
long window_pid(Display* display, Window window)
{
    const Atom property = XInternAtom(display, "_NET_WM_PID", True);
    if (property == None) { return -1; }
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) == Success && data)
    {
        if (format == 32 && items == 1) { pid = *reinterpret_cast<long*>(data); }
        XFree(data);
    }
    return pid;
}

/// The top-level window titled `title` of the process `pid`, or 0. Other tests may run their
/// own windows on the same display, with the same title.
Window find_window(Display* display, const char* title, pid_t pid)
{
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, root, &root, &parent, &children, &count))
    {
        for (unsigned i = 0; i < count && !found; ++i)
        {
            char* name = nullptr;
            if (XFetchName(display, children[i], &name) && name)
            {
                if (std::string(name) == title && window_pid(display, children[i]) == pid) { found = children[i]; }
                XFree(name);
            }
        }
        if (children) { XFree(children); }
    }
    return found;
}

/// What a window manager sends when the user clicks the close button.
void send_close_request(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

class PelmoraGui : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tmp = fs::temp_directory_path()
              / ("pelmora_gui_test_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(tmp);
        fs::create_directories(data_folder());
        write_standin_zenity();
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr) << "needs an X display (run under xvfb-run)";
        XSetErrorHandler(&ignore_x_errors);
    }
    void TearDown() override
    {
        if (child > 0)
        {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        if (display) { XCloseDisplay(display); }
        fs::remove_all(tmp);
    }

    fs::path data_folder() const { return tmp / "xdg/PelmoraLabs/Pelmora"; }
    fs::path standin_folder() const { return tmp / "bin"; }
    /// One line per run of the stand-in zenity: its arguments separated by '|'.
    std::string zenity_calls() const { return read_all(tmp / "zenity.calls"); }
    /// What the stand-in's file dialogs answer (empty: cancelled).
    void set_file_dialog_answer(const std::string& path) const { std::ofstream(tmp / "zenity.answer") << path; }

    /// A stand-in zenity first on the program's PATH: the dialogs never wait for a user. It
    /// records its arguments, answers file dialogs with the content of zenity.answer (exit 1,
    /// cancelled, when that is empty) and closes message boxes at once.
    void write_standin_zenity() const
    {
        fs::create_directories(standin_folder());
        const fs::path script = standin_folder() / "zenity";
        std::ofstream(script) << "#!/bin/sh\n"
                                 "PATH=/usr/bin:/bin\n"
                                 "line=''; for a in \"$@\"; do line=\"$line|$a\"; done\n"
                                 "printf '%s\\n' \"$line\" >> '"
                              << (tmp / "zenity.calls").string()
                              << "'\n"
                                 "case \"$1\" in --file-selection)\n"
                                 "  answer=$(cat '"
                              << (tmp / "zenity.answer").string()
                              << "' 2>/dev/null)\n"
                                 "  [ -n \"$answer\" ] || exit 1\n"
                                 "  printf '%s\\n' \"$answer\";;\n"
                                 "esac\n"
                                 "exit 0\n";
        fs::permissions(script, fs::perms::owner_all);
    }
    fs::path ini() const { return data_folder() / "quillery.ini"; }
    std::string log_text() const { return read_all(data_folder() / "quillery_current.log"); }

    void start(const std::string& exe = PELMORA_EXE, const std::vector<std::string>& arguments = {})
    {
        std::vector<const char*> argv{exe.c_str()};
        for (const std::string& a : arguments) { argv.push_back(a.c_str()); }
        argv.push_back(nullptr);
        child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            ::setenv("HOME", tmp.c_str(), 1);
            ::setenv("XDG_DATA_HOME", (tmp / "xdg").c_str(), 1);
            const char* path = std::getenv("PATH");
            ::setenv("PATH", (standin_folder().string() + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
            const int out = ::open((tmp / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(out, 2);
            ::execv(exe.c_str(), const_cast<char* const*>(argv.data()));
            ::_exit(127);
        }
        started = Clock::now();
    }

    /// Waits for the window and for its first frame: a pixel near the bottom centre (below the
    /// toolbar, inside the viewport's border) shows the viewport colour.
    Window wait_for_first_frame()
    {
        const auto deadline = Clock::now() + 30s;
        while (Clock::now() < deadline)
        {
            if (const Window w = find_window(display, "Pelmora", child))
            {
                XWindowAttributes attributes{};
                if (XGetWindowAttributes(display, w, &attributes) && attributes.map_state == IsViewable)
                {
                    XImage* image = XGetImage(display, w, attributes.width / 2, attributes.height - 5, 1, 1, AllPlanes, ZPixmap);
                    if (image)
                    {
                        const unsigned long pixel = XGetPixel(image, 0, 0);
                        XDestroyImage(image);
                        if (pixel == 0x57575aul)  // (87, 87, 90)
                        {
                            first_frame_ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
                            return w;
                        }
                    }
                }
            }
            std::this_thread::sleep_for(5ms);
        }
        return 0;
    }

    /// The exit code, or nothing when the program did not end in time (it is then killed).
    std::optional<int> wait_for_exit()
    {
        const auto deadline = Clock::now() + 30s;
        while (Clock::now() < deadline)
        {
            int status = 0;
            if (::waitpid(child, &status, WNOHANG) == child)
            {
                child = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(10ms);
        }
        return std::nullopt;
    }

    /// Starts the program, opens `image` with Ctrl+O through the stand-in dialog and waits for
    /// its curves: the window, or 0 (the log says why).
    Window start_and_open(const fs::path& image);
    /// Starts, lets it run `frames_time`, closes it; returns the exit code.
    std::optional<int> run_and_close(Window& window, std::chrono::milliseconds frames_time = 500ms)
    {
        start();
        window = wait_for_first_frame();
        if (!window) { return std::nullopt; }
        std::this_thread::sleep_for(frames_time);
        send_close_request(display, window);
        return wait_for_exit();
    }

    fs::path tmp;
    Display* display = nullptr;
    pid_t child = -1;
    Clock::time_point started;
    double first_frame_ms = 0.0;
};

/// The section headers of the file's own part (before the library's block).
std::vector<std::string> sections_before_library_block(const std::string& text)
{
    std::vector<std::string> names;
    const std::string own = text.substr(0, text.find("\n# Dear ImGui\n"));
    const std::regex header(R"(\n\[([^\]]+)\]\n)");
    for (auto it = std::sregex_iterator(own.begin(), own.end(), header); it != std::sregex_iterator(); ++it) { names.push_back((*it)[1]); }
    return names;
}

}  // namespace

TEST_F(PelmoraGui, FreshStartShowsTheStartScreenAndSavesOnClose)
{
    std::ofstream(ini()) << "[settings]\ncheck_for_updates_at_startup=false\n";
    start();
    const Window window = wait_for_first_frame();
    ASSERT_NE(window, 0ul) << "no first frame; stderr: " << read_all(tmp / "stderr") << "\nlog:\n" << log_text();
    std::cout << "Start to first presented frame: " << first_frame_ms << " ms\n";
    std::this_thread::sleep_for(300ms);
    // The faint bird: pixels of the background colour moved 5 % towards grey, (91, 91, 94).
    {
        XWindowAttributes attributes{};
        ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
        XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
        ASSERT_NE(image, nullptr);
        std::size_t background = 0, bird = 0;
        for (int y = 0; y < attributes.height; y += 2)
        {
            for (int x = 0; x < attributes.width; x += 2)
            {
                const unsigned long p = XGetPixel(image, x, y);
                background += p == 0x57575aul;
                const int r = int((p >> 16) & 0xff), g = int((p >> 8) & 0xff), b = int(p & 0xff);
                bird += std::abs(r - 91) <= 1 && std::abs(g - 91) <= 1 && std::abs(b - 94) <= 1;
            }
        }
        XDestroyImage(image);
        const std::size_t samples = std::size_t(attributes.width / 2) * std::size_t(attributes.height / 2);
        EXPECT_GT(bird, samples / 20) << "the bird covers part of the screen";
        EXPECT_GT(background, samples / 3);
    }
    send_close_request(display, window);
    const auto exit_code = wait_for_exit();
    ASSERT_TRUE(exit_code.has_value()) << "did not end after the close request";
    EXPECT_EQ(*exit_code, 0) << log_text();

    const std::string log = log_text();
    for (const char* line : {"INFO,[0-9]+,Dear ImGui 1\\.86 \\(Backend platform: imgui_impl_glfw, renderer: imgui_impl_opengl3\\)\n",
                             "INFO,[0-9]+,GLFW 3\\.3\\.[0-9]+\n", "INFO,[0-9]+,OpenGL Version: .+\n",
                             "INFO,[0-9]+,Log file location: \".+quillery_current\\.log\"\n",
                             "INFO,[0-9]+,Monitor: 1920x1080; [0-9]+Hz; R\\.G\\.B 8\\.8\\.8\n",
                             "INFO,[0-9]+,Overwrite INI file: \".+quillery\\.ini\"\n", "INFO,[0-9]+,Log end\n$"})
    {
        EXPECT_TRUE(std::regex_search(log, std::regex(line))) << line << "\n" << log;
    }
    EXPECT_EQ(log.find("FATAL,"), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR,"), std::string::npos) << log;
    EXPECT_EQ(log.find("Fallback on the default ImGui font"), std::string::npos);
    EXPECT_FALSE(fs::exists(data_folder() / "quillery_latest_fatal.log"));

    const std::string text = read_all(ini());
    EXPECT_EQ(text.rfind("# Pelmora\n\n[gui]\n", 0), 0u) << text;
    EXPECT_EQ(sections_before_library_block(text), (std::vector<std::string>{"gui", "settings"})) << text;
    EXPECT_NE(text.find("\ncheck_for_updates_at_startup=false\n"), std::string::npos);
    const std::size_t block = text.find("\n# Dear ImGui\n\n[Window]");
    ASSERT_NE(block, std::string::npos) << text;
    EXPECT_EQ(text.find("\n[gui]", block), std::string::npos) << "the library's block comes last";
    EXPECT_EQ(text.find("[settings]", block), std::string::npos);
}

TEST_F(PelmoraGui, NextStartUsesTheSavedWindowGeometry)
{
    std::ofstream(ini()) << "[gui]\nwindow_width=900\nwindow_height=600\nwindow_maximized=false\n\n"
                            "[settings]\ncheck_for_updates_at_startup=false\nenable_trace_log=true\n";
    Window window = 0;
    start();
    window = wait_for_first_frame();
    ASSERT_NE(window, 0ul) << log_text();
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
    EXPECT_EQ(attributes.width, 900);
    EXPECT_EQ(attributes.height, 600);
    // The user makes the window larger; the next start opens it at that size.
    XResizeWindow(display, window, 1000, 650);
    XFlush(display);
    std::this_thread::sleep_for(500ms);
    send_close_request(display, window);
    const auto exit_code = wait_for_exit();
    ASSERT_TRUE(exit_code.has_value());
    EXPECT_EQ(*exit_code, 0);
    const std::string text = read_all(ini());
    EXPECT_NE(text.find("[gui]\nwindow_width=1000\nwindow_height=650\nwindow_maximized=false\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nenable_trace_log=true\n"), std::string::npos) << "a read-only key stays";
    const std::string log = log_text();
    EXPECT_TRUE(std::regex_search(log, std::regex("\nINFO,[0-9]+,Change the log level to: TRACE\n"))) << log;
    EXPECT_TRUE(std::regex_search(log, std::regex("\nTRACE,[0-9]+,Loaded font Lato-Semibold\\.ttf\n"))) << log;

    start();
    window = wait_for_first_frame();
    ASSERT_NE(window, 0ul);
    ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
    EXPECT_EQ(attributes.width, 1000);
    EXPECT_EQ(attributes.height, 650);
    send_close_request(display, window);
    EXPECT_EQ(wait_for_exit(), std::optional<int>(0));
}

TEST_F(PelmoraGui, MissingFontsFallBackOnTheBuiltInFont)
{
    // A copy of the program whose resources folder holds no fonts.
    const fs::path bin = tmp / "install/bin";
    fs::create_directories(bin);
    fs::create_directories(tmp / "install/Resources");
    fs::copy_file(PELMORA_EXE, bin / "pelmora");
    for (const char* text : {"eula.txt", "licenses.txt"})  // only the fonts are missing
    {
        fs::copy_file(fs::path(PELMORA_EXE).parent_path().parent_path() / "Resources" / text, tmp / "install/Resources" / text);
    }
    std::ofstream(ini()) << "[settings]\ncheck_for_updates_at_startup=false\n";
    start((bin / "pelmora").string());
    const Window window = wait_for_first_frame();
    ASSERT_NE(window, 0ul) << log_text();
    send_close_request(display, window);
    EXPECT_EQ(wait_for_exit(), std::optional<int>(0));
    const std::string log = log_text();
    EXPECT_NE(log.find("\nWARNING,"), std::string::npos);
    EXPECT_TRUE(std::regex_search(log, std::regex("\nWARNING,[0-9]+,Font directory \"" + (tmp / "install/Resources/fonts").string()
                                                  + "\" not found\n"
                                                    "WARNING,[0-9]+,Fallback on the default ImGui font\n")))
        << log;
}

TEST_F(PelmoraGui, MissingLicensesFileIsAlertedAndTheProgramGoesOn)
{
    // A copy of the program whose resources folder lacks licenses.txt; zenity is a stand-in that
    // records the alert and closes it at once.
    const fs::path bin = tmp / "install/bin";
    const fs::path resources = tmp / "install/Resources";
    fs::create_directories(bin);
    fs::copy_file(PELMORA_EXE, bin / "pelmora");
    fs::copy(fs::path(PELMORA_EXE).parent_path().parent_path() / "Resources", resources, fs::copy_options::recursive);
    fs::remove(resources / "licenses.txt");
    std::ofstream(ini()) << "[settings]\ncheck_for_updates_at_startup=false\nenable_trace_log=true\n";
    start((bin / "pelmora").string());
    const Window window = wait_for_first_frame();
    ASSERT_NE(window, 0ul) << log_text();
    send_close_request(display, window);
    EXPECT_EQ(wait_for_exit(), std::optional<int>(0));
    const std::string log = log_text();
    EXPECT_TRUE(std::regex_search(log, std::regex("\nWARNING,[0-9]+,Could not read resource \"licenses\\.txt\"\n"
                                                  "TRACE,[0-9]+,Resources folder: ")))
        << log;
    // The alert, through the stand-in zenity (which closes it at once), and the check of the
    // dialog back end ("zenity --version", logged).
    const std::string calls = zenity_calls();
    EXPECT_NE(calls.find("|--warning|--title=Resource files are missing|--text=Some of the resource files could not be "
                         "found.\nVerify the installation.|--no-markup\n"),
              std::string::npos)
        << calls;
    EXPECT_NE(calls.find("|--version\n"), std::string::npos) << calls;
    EXPECT_NE(log.find("\nINFO,"), std::string::npos);
    EXPECT_TRUE(std::regex_search(log, std::regex("\nINFO,[0-9]+,Native dialogs: zenity \n"))) << log;
}

// The installed layout (FHS): the program in <prefix>/bin finds its fonts and texts in
// <prefix>/share/pelmora/Resources when there is no <prefix>/Resources.
TEST_F(PelmoraGui, InstalledProgramFindsItsResourcesInTheSharedDataFolder)
{
    const fs::path prefix = tmp / "usr";
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "share/pelmora");
    fs::copy_file(PELMORA_EXE, prefix / "bin/pelmora");
    fs::copy(fs::path(PELMORA_EXE).parent_path().parent_path() / "Resources", prefix / "share/pelmora/Resources",
             fs::copy_options::recursive);
    std::ofstream(ini()) << "[settings]\ncheck_for_updates_at_startup=false\nenable_trace_log=true\n";
    start((prefix / "bin/pelmora").string());
    const Window window = wait_for_first_frame();
    ASSERT_NE(window, 0ul) << log_text();
    send_close_request(display, window);
    EXPECT_EQ(wait_for_exit(), std::optional<int>(0));
    const std::string log = log_text();
    for (const char* missing : {"Could not read resource", "Font directory", "Fallback on the default ImGui font",
                                "Resources folder: "})
    {
        EXPECT_EQ(log.find(missing), std::string::npos) << missing << "\n" << log;
    }
    EXPECT_EQ(zenity_calls().find("Resource files are missing"), std::string::npos) << zenity_calls();
}

// A damaged settings file never stops the start: the values that cannot be read keep their
// defaults and the log names them; of the user interface's own block only the window entries
// are read (a table entry with a negative column count used to crash the program at start-up).
TEST_F(PelmoraGui, DamagedSettingsFileStillStartsAndTheLogNamesWhatWasNotRead)
{
    std::ofstream(ini(), std::ios::binary)
        << "# Pelmora\n\n[gui]\nwindow_width=wide\nwindow_height=600\nwindow_maximized=false\n\n[settings]\n"
           "check_for_updates_at_startup=false\nenable_trace_log=on\ncontrol_points_size=nan\n"
           "\x01\xff\xfe binary junk\n[b\xc3\xa9]\n\n# Dear ImGui\n\n[Window][Debug##Default]\nPos=60,60\n"
           "[Table][0x12345678,-5]\nColumn 0 Width=10\n[gui]\r[Table][0x9ABCDEF0,2000000000]\n";
    start();
    const Window window = wait_for_first_frame();
    ASSERT_NE(window, 0ul) << "no first frame; stderr: " << read_all(tmp / "stderr") << "\nlog:\n" << log_text();
    send_close_request(display, window);
    EXPECT_EQ(wait_for_exit(), std::optional<int>(0)) << log_text();
    const std::string log = log_text();
    for (const char* line : {
             "WARNING,[0-9]+,Settings file: \\[gui\\] window_width=\"wide\" cannot be read as Int64; the default is used\n",
             "WARNING,[0-9]+,Settings file: \\[settings\\] enable_trace_log=\"on\" cannot be read as Bool; the default "
             "is used\n",
             "WARNING,[0-9]+,Settings file: \\[settings\\] control_points_size=\"nan\" cannot be read as Double; the "
             "default is used\n",
             "WARNING,[0-9]+,Settings file: line 19: the user interface's entry \\[Table\\]\\[0x12345678,-5\\] is not "
             "read \\(only window entries are\\)\n",
             "WARNING,[0-9]+,Settings file: line 21: the user interface's entry \\[Table\\]\\[0x9ABCDEF0,2000000000\\] "
             "is not read \\(only window entries are\\)\n"})
    {
        EXPECT_TRUE(std::regex_search(log, std::regex(line))) << line << "\n" << log;
    }
    // The readable values around them are read, and the rewrite keeps what the user wrote.
    const std::string settings = read_all(ini());
    EXPECT_NE(settings.find("\nwindow_height=600\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("\nenable_trace_log=on\n"), std::string::npos) << settings;
}

// A window size from the file larger than the screen (65535 x 65535 crashed software OpenGL
// inside the window's creation) starts within the screen, 1920 x 1080 here.
TEST_F(PelmoraGui, WindowLargerThanTheScreenStartsWithinIt)
{
    std::ofstream(ini()) << "[gui]\nwindow_width=65535\nwindow_height=65535\nwindow_maximized=false\n"
                            "[settings]\ncheck_for_updates_at_startup=false\n";
    start();
    const Window window = wait_for_first_frame();
    ASSERT_NE(window, 0ul) << "no first frame; stderr: " << read_all(tmp / "stderr") << "\nlog:\n" << log_text();
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
    EXPECT_LE(attributes.width, 1920);
    EXPECT_LE(attributes.height, 1080);
    send_close_request(display, window);
    EXPECT_EQ(wait_for_exit(), std::optional<int>(0)) << log_text();
    EXPECT_NE(read_all(ini()).find("\nwindow_width=" + std::to_string(attributes.width) + "\n"), std::string::npos)
        << read_all(ini());
}

TEST_F(PelmoraGui, CtrlQQuitsAndSaves)
{
    std::ofstream(ini()) << "[settings]\ncheck_for_updates_at_startup=false\n";
    start();
    const Window window = wait_for_first_frame();
    ASSERT_NE(window, 0ul) << log_text();
    // Keyboard input as the X server delivers it (xdotool types through the XTEST extension).
    // Keys are held for a while, as fingers do (quick taps are covered by gui_window_test).
    const std::string id = std::to_string(window);
    ASSERT_EQ(std::system(("timeout 20 xdotool windowfocus --sync " + id + " keydown q sleep 0.2 keyup q").c_str()), 0);
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(::waitpid(child, nullptr, WNOHANG), 0) << "a plain Q does not quit";
    ASSERT_EQ(std::system(("timeout 20 xdotool windowfocus --sync " + id + " keydown ctrl+q sleep 0.2 keyup ctrl+q").c_str()), 0);
    EXPECT_EQ(wait_for_exit(), std::optional<int>(0));
    EXPECT_EQ(read_all(ini()).rfind("# Pelmora\n", 0), 0u);
}

namespace {

/// A 24-bit BMP file, each pixel (y from the top) of the colour `rgb(x, y)` gives as 0xRRGGBB.
void write_color_bmp(const fs::path& path, int w, int h, const std::function<unsigned long(int, int)>& rgb)
{
    const int row = (3 * w + 3) / 4 * 4;
    const std::uint32_t data_size = static_cast<std::uint32_t>(row * h), file_size = 54 + data_size;
    std::vector<unsigned char> bytes(file_size, 0);
    const auto put32 = [&bytes](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) { bytes[at + i] = static_cast<unsigned char>(v >> (8 * i)); }
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, file_size);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(w));
    put32(22, static_cast<std::uint32_t>(h));
    bytes[26] = 1;
    bytes[28] = 24;
    put32(34, data_size);
    for (int y = 0; y < h; ++y)  // BMP rows go bottom up, blue first
    {
        for (int x = 0; x < w; ++x)
        {
            const unsigned long v = rgb(x, h - 1 - y);
            for (int c = 0; c < 3; ++c) { bytes[54 + static_cast<std::size_t>(y * row + 3 * x + c)] = static_cast<unsigned char>(v >> (8 * c)); }
        }
    }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

/// A 24-bit BMP file, white with the pixels where `black(x, y)` holds (y from the top) black.
void write_bmp(const fs::path& path, int w, int h, const std::function<bool(int, int)>& black)
{
    write_color_bmp(path, w, h, [&black](int x, int y) { return black(x, y) ? 0x000000ul : 0xfffffful; });
}

/// A 24-bit BMP file: a black disc on white, centred.
void write_disc_bmp(const fs::path& path, int w, int h)
{
    write_bmp(path, w, h, [w, h](int x, int y) {
        const double dx = x - (w - 1) / 2.0, dy = y - (h - 1) / 2.0;
        return dx * dx + dy * dy <= (h / 3.0) * (h / 3.0);
    });
}

/// The window's pixel (x, y) as 0xRRGGBB, or nothing when it cannot be read.
std::optional<unsigned long> window_pixel(Display* display, Window window, int x, int y)
{
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) { return std::nullopt; }
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xfffffful;
    XDestroyImage(image);
    return pixel;
}

std::string window_name(Display* display, Window window)
{
    char* name = nullptr;
    std::string out;
    if (XFetchName(display, window, &name) && name)
    {
        out = name;
        XFree(name);
    }
    return out;
}

/// Polls `condition` every 20 ms until it holds or `limit` passed.
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline)
    {
        if (condition()) { return true; }
        std::this_thread::sleep_for(20ms);
    }
    return condition();
}

bool dark(std::optional<unsigned long> pixel)
{
    return pixel && ((*pixel >> 16) & 0xff) < 0x40 && ((*pixel >> 8) & 0xff) < 0x40 && (*pixel & 0xff) < 0x40;
}

}  // namespace

TEST_F(PelmoraGui, OpenWithCtrlOVectorizesThenCloseFromTheMenuAndQuit)
{
    std::ofstream(ini()) << "[settings]\ncheck_for_updates_at_startup=false\nenable_trace_log=true\n";
    const fs::path image = tmp / "disc.bmp";
    write_disc_bmp(image, 240, 180);
    set_file_dialog_answer(image.string());

    start();
    const Window window = wait_for_first_frame();
    ASSERT_NE(window, 0ul) << log_text();
    const std::string id = std::to_string(window);
    ASSERT_EQ(std::system(("timeout 20 xdotool windowfocus --sync " + id + " keydown ctrl+o sleep 0.2 keyup ctrl+o").c_str()), 0);

    // The dialog was asked for an image; the pipeline runs to its end.
    ASSERT_TRUE(wait_until([&] { return log_text().find("Vectorization completed: SEG{ ") != std::string::npos; }, 60s))
        << log_text() << "\nzenity: " << zenity_calls();
    EXPECT_NE(zenity_calls().find("|--file-selection|--title=Select an image file|--file-filter=Bitmap files (*.bmp "), std::string::npos)
        << zenity_calls();
    const std::string log = log_text();
    EXPECT_TRUE(std::regex_search(log, std::regex("\nTRACE,[0-9]+,Vectorization completed: SEG\\{ src: Upscaled2x; gray:1; [^\n]+ \\}; "
                                                  "FIT\\{ [^\n]+ \\}; INFO\\{ curves:All; groups:1; paths:1; [^\n]+ \\}\n")))
        << log;
    EXPECT_EQ(window_name(display, window), "Pelmora - disc.bmp (BMP 240x180)");

    // The curves show in the right half (split view): the disc's fill, black, right of the
    // middle line, where the background would otherwise show.
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
    const int cx = attributes.width / 2 + 40, cy = attributes.height / 2 + 30;
    EXPECT_TRUE(wait_until([&] { return dark(window_pixel(display, window, cx, cy)); }, 10s))
        << std::hex << window_pixel(display, window, cx, cy).value_or(0);

    // File > Close: the start screen comes back.
    ASSERT_EQ(std::system(("timeout 20 xdotool mousemove --window " + id + " 15 8 click 1").c_str()), 0);
    std::this_thread::sleep_for(300ms);  // the menu opens on the next frames; the click below needs it drawn
    ASSERT_EQ(std::system(("timeout 20 xdotool mousemove --window " + id + " 40 59 click 1").c_str()), 0);
    EXPECT_TRUE(wait_until([&] { return std::regex_search(log_text(), std::regex("\nINFO,[0-9]+,Closed project\n")); }, 10s)) << log_text();
    EXPECT_TRUE(wait_until([&] { return !dark(window_pixel(display, window, cx, cy)); }, 10s))
        << std::hex << window_pixel(display, window, cx, cy).value_or(0);
    EXPECT_EQ(window_name(display, window), "Pelmora");

    // Ctrl+Q quits; the settings are written.
    ASSERT_EQ(std::system(("timeout 20 xdotool windowfocus --sync " + id + " keydown ctrl+q sleep 0.2 keyup ctrl+q").c_str()), 0);
    EXPECT_EQ(wait_for_exit(), std::optional<int>(0));
    EXPECT_EQ(read_all(ini()).rfind("# Pelmora\n", 0), 0u);
    const std::string end = log_text();
    EXPECT_EQ(end.find("FATAL,"), std::string::npos) << end;
    EXPECT_EQ(end.find("ERROR,"), std::string::npos) << end;
}

namespace {

bool in_disc(int x, int y, int cx, int cy, int r) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; }

/// Three top-level shapes on 300 x 200: a disc, a rectangle and a ring (a disc with a hole: one
/// shape of two contours).
bool three_shapes(int x, int y)
{
    return in_disc(x, y, 60, 70, 40) || (x >= 130 && x <= 190 && y >= 40 && y <= 160)
           || (in_disc(x, y, 245, 120, 45) && !in_disc(x, y, 245, 120, 18));
}

/// The window's pixels as 0xRRGGBB, row by row.
struct Shot
{
    int width = 0;
    int height = 0;
    std::vector<unsigned long> pixels;
    unsigned long at(int x, int y) const
    {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }

    /// The runs [first, last] of pixels of exactly `color` on row y between x0 and x1.
    std::vector<std::pair<int, int>> runs(int y, unsigned long color, int x0 = 0, int x1 = -1) const
    {
        std::vector<std::pair<int, int>> out;
        if (x1 < 0) { x1 = width - 1; }
        for (int x = std::max(x0, 0); x <= std::min(x1, width - 1); ++x)
        {
            if (at(x, y) != color) { continue; }
            if (!out.empty() && out.back().second == x - 1) { out.back().second = x; }
            else { out.emplace_back(x, x); }
        }
        return out;
    }
};

std::optional<Shot> grab(Display* display, Window window)
{
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes)) { return std::nullopt; }
    XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image) { return std::nullopt; }
    Shot shot{attributes.width, attributes.height, {}};
    shot.pixels.resize(static_cast<std::size_t>(shot.width) * static_cast<std::size_t>(shot.height));
    for (int y = 0; y < shot.height; ++y)
    {
        for (int x = 0; x < shot.width; ++x)
        {
            shot.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(shot.width) + static_cast<std::size_t>(x)] =
                XGetPixel(image, x, y) & 0xfffffful;
        }
    }
    XDestroyImage(image);
    return shot;
}

// The style's colours as drawn on a window's background: a button (blue at 40 % opacity) and
// the frame of a radio button.
constexpr unsigned long button_color = 0xaaccf6ul;
constexpr unsigned long frame_color = 0xd8e8f4ul;

struct Box
{
    int left = 0, top = 0, right = 0, bottom = 0;
    int cx() const { return (left + right) / 2; }
    int cy() const { return (top + bottom) / 2; }
};

/// The first button of the centred save or export window: its buttons are the lowest of the
/// button colour in the lower two thirds (the toolbar's selected icons are above), the first
/// of them the leftmost.
std::optional<Box> dialog_primary_button(const Shot& shot)
{
    for (int y = shot.height - 1; y > shot.height / 3; --y)
    {
        const auto r = shot.runs(y, button_color);
        if (r.empty() || r.front().second - r.front().first < 20) { continue; }
        Box box{r.front().first, y, r.front().second, y};
        while (box.top > 0 && shot.at(box.left + 2, box.top - 1) == button_color) { --box.top; }
        return box;
    }
    return std::nullopt;
}

/// The export window's "2x" radio button: above the buttons come the antialiasing row, then the
/// scale row ("1x", "2x", "4x"); at the top edge of the scale row's circles, the second circle.
std::optional<Box> export_scale_2x(const Shot& shot, const Box& button)
{
    int block = 0;
    bool inside = false;
    for (int y = button.top - 1; y > 0; --y)
    {
        const bool has = !shot.runs(y, frame_color, button.left - 10, button.left + 400).empty();
        if (has && !inside) { ++block; }
        if (!has && inside && block == 2)
        {
            std::vector<std::pair<int, int>> circles;
            for (const auto& r : shot.runs(y + 2, frame_color, button.left - 10, button.left + 400))
            {
                if (r.second - r.first >= 3) { circles.push_back(r); }
            }
            if (circles.size() < 3) { return std::nullopt; }
            const int cx = (circles[1].first + circles[1].second) / 2;
            return Box{cx, y + 1, cx, y + 19};
        }
        inside = has;
    }
    return std::nullopt;
}

void click(const std::string& window_id, int x, int y)
{
    // The pointer then leaves the window's controls, so that no hovered colour stays behind.
    ASSERT_EQ(std::system(("timeout 20 xdotool mousemove --window " + window_id + " " + std::to_string(x) + " " + std::to_string(y)
                           + " click 1 sleep 0.05 mousemove --window " + window_id + " 5 5")
                              .c_str()),
              0);
}

void press(const std::string& window_id, const std::string& keys)
{
    ASSERT_EQ(std::system(("timeout 20 xdotool windowfocus --sync " + window_id + " keydown " + keys + " sleep 0.2 keyup " + keys).c_str()),
              0);
}

/// Presses `keys` until `shown` holds, three times at most, 10 s each: on a loaded machine a
/// chord can go unseen, and pressing again what opened a window changes nothing.
bool press_until(const std::string& window_id, const std::string& keys, const std::function<bool()>& shown)
{
    for (int attempt = 0; attempt < 3; attempt++)
    {
        press(window_id, keys);
        if (wait_until(shown, 10s)) { return true; }
    }
    return false;
}

Window PelmoraGui::start_and_open(const fs::path& image)
{
    set_file_dialog_answer(image.string());
    start();
    const Window window = wait_for_first_frame();
    if (!window) { return 0; }
    press(std::to_string(window), "ctrl+o");
    return wait_until([&] { return log_text().find("Vectorization completed: SEG{ ") != std::string::npos; }, 60s) ? window : 0;
}

/// Opens the save or export window with its shortcut; its first button, once it shows.
std::optional<Box> open_output_window(Display* display, Window window, const std::string& window_id, const std::string& keys)
{
    std::optional<Box> button;
    press_until(window_id, keys, [&] {
        const auto shot = grab(display, window);
        return shot && (button = dialog_primary_button(*shot));
    });
    return button;
}

/// Waits for the save or export window to close.
bool output_window_closed(Display* display, Window window)
{
    return wait_until(
        [&] {
            const auto shot = grab(display, window);
            return shot && !dialog_primary_button(*shot);
        },
        10s);
}

}  // namespace

// The whole path of a user: open an image, wait for its curves, save them as SVG, export a 2x
// PNG, quit. Every step through keys and clicks; every dialog answered by the stand-in zenity.
// "Open with" and `pelmora image.bmp`: the image named on the command line is opened at start-up
// as the menu would open it, and traced; of several, the first, with a warning naming the rest.
TEST_F(PelmoraGui, ImagePathOnTheCommandLineIsOpenedAndTraced)
{
    std::ofstream(ini()) << "[settings]\ncheck_for_updates_at_startup=false\nenable_trace_log=true\n";
    const fs::path image = tmp / "disc.bmp";
    write_disc_bmp(image, 240, 180);
    const fs::path cwd = fs::current_path();
    fs::current_path(tmp);  // a relative path is resolved against the folder the program starts in
    start(PELMORA_EXE, {"disc.bmp", "second.png"});
    fs::current_path(cwd);
    ASSERT_TRUE(wait_until([&] { return log_text().find("Vectorization completed: SEG{ ") != std::string::npos; }, 60s)) << log_text();
    const std::string log = log_text();
    EXPECT_NE(log.find("Load bitmap from user selected file " + log_quoted(image)), std::string::npos) << log;
    EXPECT_TRUE(std::regex_search(log, std::regex("\nWARNING,[0-9]+,Several images on the command line; opening the first, ignoring "
                                                  "\"second.png\"\n")))
        << log;
    Window window = 0;
    ASSERT_TRUE(wait_until([&] { return (window = find_window(display, "Pelmora - disc.bmp (BMP 240x180)", child)) != 0; }, 10s));
    EXPECT_EQ(zenity_calls().find("--file-selection"), std::string::npos) << "no dialog was needed";
    send_close_request(display, window);
    EXPECT_EQ(wait_for_exit(), std::optional<int>(0));
    EXPECT_EQ(log_text().find("ERROR,"), std::string::npos) << log_text();
}

TEST_F(PelmoraGui, OpenSaveSvgExportPngAndQuit)
{
    std::ofstream(ini()) << "[settings]\ncheck_for_updates_at_startup=false\nenable_trace_log=true\n";
    const fs::path image = tmp / "shapes.bmp";
    write_bmp(image, 300, 200, three_shapes);
    const Window window = start_and_open(image);
    ASSERT_NE(window, 0ul) << log_text() << "\nzenity: " << zenity_calls();
    const std::string id = std::to_string(window);
    EXPECT_TRUE(std::regex_search(log_text(), std::regex("Vectorization completed: [^\n]+ INFO\\{ curves:All; groups:3; paths:4; ")))
        << log_text();

    // Ctrl+S opens the save window; its "Save SVG" button asks for the path (typed without
    // extension: ".svg" is added).
    set_file_dialog_answer((tmp / "drawing").string());
    std::optional<Box> save_button;
    ASSERT_TRUE(save_button = open_output_window(display, window, id, "ctrl+s")) << log_text();
    click(id, save_button->cx(), save_button->cy());
    const fs::path svg = tmp / "drawing.svg";
    ASSERT_TRUE(wait_until(
        [&] { return std::regex_search(log_text(), std::regex("\nINFO,[0-9]+,Saved SVG file \"" + svg.string() + "\"\n")); }, 10s))
        << log_text() << "\nzenity: " << zenity_calls();
    // The save dialog starts beside the source image, the export dialog in its folder.
    EXPECT_NE(zenity_calls().find("|--file-selection|--save|--title=Save SVG file|--file-filter=SVG file | *.svg|--filename="
                                  + (tmp / "shapes.svg").string() + "|--confirm-overwrite\n"),
              std::string::npos)
        << zenity_calls();
    // The window closed after saving.
    ASSERT_TRUE(output_window_closed(display, window));

    // Ctrl+E opens the export window; "2x", then "Save PNG".
    const fs::path png = tmp / "drawing.png";
    set_file_dialog_answer(png.string());
    std::optional<Box> export_button, scale_2x;
    ASSERT_TRUE(press_until(id, "ctrl+e", [&] {
        const auto shot = grab(display, window);
        return shot && (export_button = dialog_primary_button(*shot)) && (scale_2x = export_scale_2x(*shot, *export_button));
    })) << log_text();
    click(id, scale_2x->cx(), scale_2x->cy());
    // The radio button shows its dot once chosen.
    ASSERT_TRUE(wait_until(
        [&] {
            const auto p = window_pixel(display, window, scale_2x->cx(), scale_2x->cy());
            return p && (*p & 0xff) > 0xc0 && ((*p >> 16) & 0xff) < 0x80;
        },
        10s));
    const auto export_start = Clock::now();
    click(id, export_button->cx(), export_button->cy());
    ASSERT_TRUE(wait_until(
        [&] {
            return std::regex_search(
                log_text(), std::regex("\nINFO,[0-9]+,Exported PNG file \"" + png.string() + "\" \\(size:600x400; ssaa:2x; msaa:4\\)\n"));
        },
        30s))
        << log_text() << "\nzenity: " << zenity_calls();
    std::cout << "Export of a 2x PNG, click to log line: " << std::chrono::duration<double, std::milli>(Clock::now() - export_start).count()
              << " ms\n";
    EXPECT_NE(zenity_calls().find("|--file-selection|--save|--title=Select a PNG file|--file-filter=PNG file | *.png|--filename="
                                  + (tmp / "").string() + "\n"),
              std::string::npos)
        << zenity_calls();

    press(id, "ctrl+q");
    EXPECT_EQ(wait_for_exit(), std::optional<int>(0));

    // The SVG: well-formed (it rasterises), one <path> per top-level shape, the shapes where
    // they were drawn and the ring's hole empty.
    const std::string text = read_all(svg);
    std::size_t paths = 0;
    for (std::size_t at = text.find("<path"); at != std::string::npos; at = text.find("<path", at + 1)) { ++paths; }
    EXPECT_EQ(paths, 3u) << text;
    if (test::have_rsvg_convert())
    {
        const test::Raster raster = test::rasterise(svg);
        ASSERT_EQ(raster.width, 300u) << text;
        ASSERT_EQ(raster.height, 200u);
        for (const auto& [x, y] : {std::pair{60u, 70u}, std::pair{160u, 100u}, std::pair{278u, 120u}})
        {
            EXPECT_TRUE(raster.dark(x, y)) << x << "," << y;
        }
        for (const auto& [x, y] : {std::pair{245u, 120u}, std::pair{5u, 5u}, std::pair{110u, 180u}})
        {
            EXPECT_FALSE(raster.dark(x, y)) << x << "," << y;
        }
    }

    // The PNG: twice the source, the shapes opaque and black on a transparent background.
    std::vector<unsigned char> rgba;
    unsigned w = 0, h = 0;
    ASSERT_EQ(lodepng::decode(rgba, w, h, png.string()), 0u);
    ASSERT_EQ(w, 600u);
    ASSERT_EQ(h, 400u);
    const auto pixel = [&](unsigned x, unsigned y) { return &rgba[4 * (static_cast<std::size_t>(y) * w + x)]; };
    std::size_t opaque = 0, transparent = 0;
    for (std::size_t i = 3; i < rgba.size(); i += 4)
    {
        opaque += rgba[i] == 255;
        transparent += rgba[i] == 0;
    }
    EXPECT_GT(opaque, rgba.size() / 4 / 5) << "the shapes cover over a fifth of the image";
    EXPECT_GT(transparent, rgba.size() / 4 / 2);
    for (const auto& [x, y] : {std::pair{120u, 140u}, std::pair{320u, 200u}, std::pair{556u, 240u}})
    {
        EXPECT_EQ(pixel(x, y)[3], 255) << x << "," << y;
        EXPECT_LT(pixel(x, y)[0], 16) << x << "," << y;
    }
    for (const auto& [x, y] : {std::pair{490u, 240u}, std::pair{0u, 0u}, std::pair{599u, 399u}, std::pair{220u, 360u}})
    {
        EXPECT_EQ(pixel(x, y)[3], 0) << x << "," << y;
    }

    // The log and the settings file.
    const std::string log = log_text();
    EXPECT_EQ(log.find("FATAL,"), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR,"), std::string::npos) << log;
    EXPECT_TRUE(std::regex_search(log, std::regex("INFO,[0-9]+,Log end\n$"))) << log;
    const std::string settings = read_all(ini());
    EXPECT_EQ(settings.rfind("# Pelmora\n\n[gui]\n", 0), 0u) << settings;
    EXPECT_EQ(sections_before_library_block(settings), (std::vector<std::string>{"gui", "settings"})) << settings;
    EXPECT_NE(settings.find("\ncheck_for_updates_at_startup=false\n"), std::string::npos) << settings;
}

// Every colour at once: a drawing of three colours opened, "All colours" switched on in the
// toolbar, the colour stages run; the SVG holds the three colours, the PNG shows each in its place.
TEST_F(PelmoraGui, AllColoursTracedSavedAndExported)
{
    std::ofstream(ini()) << "[settings]\ncheck_for_updates_at_startup=false\nenable_trace_log=true\n";
    constexpr unsigned long red = 0xdc2828ul, blue = 0x2850c8ul, white = 0xfffffful;
    const fs::path image = tmp / "colours.bmp";
    write_color_bmp(image, 300, 200, [](int x, int y) {
        return in_disc(x, y, 215, 100, 55) ? blue : (x >= 30 && x <= 120 && y >= 40 && y <= 160) ? red : white;
    });
    const Window window = start_and_open(image);
    ASSERT_NE(window, 0ul) << log_text();
    const std::string id = std::to_string(window);

    // The toggle's colour wheel: its red sector, in the toolbar's band.
    const auto wheel = [&]() -> std::optional<Box> {
        const auto shot = grab(display, window);
        if (!shot) { return std::nullopt; }
        for (int y = 0; y < std::min(shot->height, 130); ++y)
        {
            for (int x = shot->width / 3; x < 2 * shot->width / 3; ++x)
            {
                const unsigned long p = shot->at(x, y);
                const int r = int(p >> 16 & 0xff), g = int(p >> 8 & 0xff), b = int(p & 0xff);
                if (r > 200 && g > 55 && g < 100 && b > 40 && b < 85) { return Box{x, y, x + 2, y + 4}; }
            }
        }
        return std::nullopt;
    };
    std::optional<Box> toggle;
    ASSERT_TRUE(wait_until([&] { return (toggle = wheel()).has_value(); }, 10s));
    click(id, toggle->cx(), toggle->cy());
    ASSERT_TRUE(wait_until([&] { return log_text().find("Every colour traced: colours:3; ") != std::string::npos; }, 60s)) << log_text();

    const fs::path svg = tmp / "colours.svg";
    set_file_dialog_answer(svg.string());
    const std::optional<Box> save_button = open_output_window(display, window, id, "ctrl+s");
    ASSERT_TRUE(save_button) << log_text();
    click(id, save_button->cx(), save_button->cy());
    ASSERT_TRUE(wait_until([&] { return log_text().find("Saved SVG file " + log_quoted(svg)) != std::string::npos; }, 10s)) << log_text();
    ASSERT_TRUE(output_window_closed(display, window));

    const fs::path png = tmp / "colours.png";
    set_file_dialog_answer(png.string());
    const std::optional<Box> export_button = open_output_window(display, window, id, "ctrl+e");
    ASSERT_TRUE(export_button) << log_text();
    click(id, export_button->cx(), export_button->cy());
    ASSERT_TRUE(wait_until([&] { return log_text().find("Exported PNG file " + log_quoted(png)) != std::string::npos; }, 30s)) << log_text();
    press(id, "ctrl+q");
    EXPECT_EQ(wait_for_exit(), std::optional<int>(0));

    // The SVG: a group per colour, each filled with it.
    const std::string text = read_all(svg);
    for (const char* colour : {"DC2828", "2850C8", "FFFFFF"})
    {
        EXPECT_NE(text.find(std::string("<g id=\"colour-") + colour + "\""), std::string::npos) << colour << "\n" << text;
    }
    std::size_t groups = 0;
    for (std::size_t at = text.find("<g id=\"colour-"); at != std::string::npos; at = text.find("<g id=\"colour-", at + 1)) { ++groups; }
    EXPECT_EQ(groups, 3u) << text;

    // The PNG: each colour where it was drawn.
    std::vector<unsigned char> rgba;
    unsigned w = 0, h = 0;
    ASSERT_EQ(lodepng::decode(rgba, w, h, png.string()), 0u);
    ASSERT_EQ(w, 300u);
    ASSERT_EQ(h, 200u);
    const auto near = [&](unsigned x, unsigned y, unsigned long colour) {
        const unsigned char* p = &rgba[4 * (static_cast<std::size_t>(y) * w + x)];
        return std::abs(p[0] - int(colour >> 16 & 0xff)) <= 3 && std::abs(p[1] - int(colour >> 8 & 0xff)) <= 3
               && std::abs(p[2] - int(colour & 0xff)) <= 3 && p[3] == 255;
    };
    for (const auto& [x, y, colour] : {std::tuple{75u, 100u, red}, std::tuple{40u, 50u, red}, std::tuple{215u, 100u, blue},
                                       std::tuple{250u, 60u, blue}, std::tuple{10u, 10u, white}, std::tuple{290u, 190u, white},
                                       std::tuple{140u, 100u, white}})
    {
        EXPECT_TRUE(near(x, y, colour)) << x << "," << y;
    }
    EXPECT_NE(read_all(ini()).find("\nall_colors=true\n"), std::string::npos) << read_all(ini());
}

// File > Settings... without a project: "Reset to defaults", then "OK". Closing the window
// resets the toolbar from the settings, so the viewport takes the default colour at once; the
// settings file keeps it.
TEST_F(PelmoraGui, SettingsResetWithoutAProjectRecoloursTheViewport)
{
    std::ofstream(ini()) << "[settings]\ncheck_for_updates_at_startup=false\n"
                            "viewport_background_color_r=40\nviewport_background_color_g=60\nviewport_background_color_b=80\n";
    start();
    const Window window = [&] {
        const auto deadline = Clock::now() + 30s;
        while (Clock::now() < deadline)
        {
            if (const Window w = find_window(display, "Pelmora", child))
            {
                XWindowAttributes attributes{};
                if (XGetWindowAttributes(display, w, &attributes) && attributes.map_state == IsViewable
                    && window_pixel(display, w, attributes.width / 2, attributes.height - 5) == 0x283c50ul)
                {
                    return w;
                }
            }
            std::this_thread::sleep_for(5ms);
        }
        return Window{0};
    }();
    ASSERT_NE(window, 0ul) << "the seeded colour (40, 60, 80) shows; log:\n" << log_text();
    const std::string id = std::to_string(window);
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));

    click(id, 15, 8);
    std::this_thread::sleep_for(300ms);  // the menu opens on the next frames; the click below needs it drawn
    click(id, 40, 127);
    // The window's two buttons, "OK" then "Reset to defaults", are its lowest.
    std::vector<std::pair<int, int>> buttons;
    int row = 0;
    ASSERT_TRUE(wait_until(
        [&] {
            const auto shot = grab(display, window);
            const auto ok = shot ? dialog_primary_button(*shot) : std::nullopt;
            if (!ok) { return false; }
            row = ok->cy();
            buttons = shot->runs(row + 4, button_color);
            return buttons.size() >= 2;
        },
        10s))
        << log_text();
    click(id, (buttons[1].first + buttons[1].second) / 2, row);
    // The reset shows in the window's swatch of the initial viewport colour before "OK".
    ASSERT_TRUE(wait_until(
        [&] {
            const auto shot = grab(display, window);
            return shot && std::find(shot->pixels.begin(), shot->pixels.end(), 0x57575aul) != shot->pixels.end();
        },
        10s));
    click(id, (buttons[0].first + buttons[0].second) / 2, row);
    EXPECT_TRUE(wait_until([&] { return window_pixel(display, window, attributes.width / 2, attributes.height - 5) == 0x57575aul; }, 10s))
        << std::hex << window_pixel(display, window, attributes.width / 2, attributes.height - 5).value_or(0);

    press(id, "ctrl+q");
    EXPECT_EQ(wait_for_exit(), std::optional<int>(0));
    const std::string settings = read_all(ini());
    EXPECT_NE(settings.find("\nviewport_background_color_r=87\n"), std::string::npos) << settings;
}
