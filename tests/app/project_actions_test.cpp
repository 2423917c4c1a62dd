// The project actions in a real window under a virtual X server, driven frame by frame like the
// frame loop does: images opened through the pending path, the vectorization advanced one stage
// per frame with each stage's images uploaded once, soft and hard closes, refusals while
// computing and load failures (dialogs through a stand-in zenity).

#include "app/project_actions.h"

#include "settings/persistent_settings.h"
#include "tests/support/gui/ui_window.h"
#include "tests/support/png_file.h"
#include "tests/support/standin.h"
#include "ui/preview_window.h"
#include "ui/urls.h"

#include <epoxy/gl.h>

#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>

namespace fs = std::filesystem;
using State = Vectorization::State;

namespace {

/// A w x h PNG: a disc of `ink` on white.
void write_disc_png(const fs::path& path, unsigned w, unsigned h, std::array<unsigned char, 3> ink)
{
    std::vector<unsigned char> rgba(static_cast<std::size_t>(w) * h * 4, 255);
    for (unsigned y = 0; y < h; ++y)
    {
        for (unsigned x = 0; x < w; ++x)
        {
            if (std::hypot(x - (w - 1) / 2.0, y - (h - 1) / 2.0) > h / 3.0) { continue; }
            for (int c = 0; c < 3; ++c) { rgba[(static_cast<std::size_t>(y) * w + x) * 4 + c] = ink[c]; }
        }
    }
    ASSERT_TRUE(test::write_png(path, rgba, w, h));
}

class ProjectActionsTest : public test::UiWindow
{
protected:
    static void SetUpTestSuite() { open_window_with_fonts(PELMORA_FONTS_DIR); }
    void SetUp() override
    {
        UiWindow::SetUp();
        if (HasFatalFailure()) { return; }
        standins.write("zenity", "", 0);
        dir = standins.dir() / "images";
        fs::create_directories(dir);
        ui::Viewport::Settings viewport_settings;
        viewport_settings.back_framebuffer_id = back_framebuffer;
        viewport_settings.msaa_samples = 4;
        ui = std::make_unique<app::UIObjects>(rec.fn, ui::MenuBar::Settings{urls}, viewport_settings);
        ASSERT_TRUE(ui->initialized());
        ui->toolbar->hard_reset(settings);
        vectorization = std::make_unique<Vectorization>(rec.fn);
        asset = hub.add_geometric_asset();
        session = std::make_unique<app::ProjectSession>(*vectorization, hub, asset, rec.fn, std::chrono::steady_clock::duration{});
        // The save and export windows' preview, sharing the start-screen renderer's resources.
        preview =
            std::make_unique<renderer::ShapeRenderer>(back_framebuffer, renderer::ShapeRenderer::RenderingSettings{4, 1.5},
                                                      ui::PreviewWindow::default_draw_options(), &rec.fn, "preview", ui->background.get());
        ASSERT_TRUE(preview->initialized());
        preview->draw_commands_add(ui::PreviewWindow::default_draw_command(), 1);
        actions = std::make_unique<app::ProjectActions>(app::ProjectObjects{rec.fn, *window, *ui, *session, settings, pending,
                                                                            app::WindowObjects{nullptr, nullptr, nullptr, preview.get()}});
    }
    void TearDown() override
    {
        actions.reset();
        session.reset();
        vectorization.reset();
        preview.reset();
        ui.reset();
    }

    /// One frame of the loop: both parts of the project actions.
    void frame(const test::FrameInput& input = {})
    {
        state.now += std::chrono::milliseconds(16);
        UiWindow::frame(
            input, [&] { EXPECT_TRUE(actions->part_one(state)); }, [&] { EXPECT_TRUE(actions->part_two(state)); });
    }
    /// Ctrl and `key` pressed for one frame, then released.
    void shortcut(int key)
    {
        test::FrameInput in;
        in.keys = {key};
        in.ctrl = true;
        frame(in);
        frame();
    }
    /// Frames until the vectorization is done, waiting for the worker between frames.
    void run_to_done()
    {
        for (int guard = 0; guard < 200 && vectorization->state() != State::VectorizationIsDone; ++guard)
        {
            frame();
            vectorization->wait_for_worker();
        }
        ASSERT_EQ(vectorization->state(), State::VectorizationIsDone) << rec.dump();
        frame();
    }

    test::StandIns standins;
    fs::path dir;
    test::LogRecorder rec;
    const ui::URLs urls{"127.0.0.1:1"};
    PersistentSettings settings;
    std::unique_ptr<app::UIObjects> ui;
    std::unique_ptr<renderer::ShapeRenderer> preview;
    std::unique_ptr<Vectorization> vectorization;
    renderer::GraphicsHub hub;
    unsigned asset = 0;
    std::unique_ptr<app::ProjectSession> session;
    fs::path pending;
    float extra_scaling = 1.f;
    app::FrameLoopState state{extra_scaling};
    std::unique_ptr<app::ProjectActions> actions;
};

}  // namespace

TEST_F(ProjectActionsTest, OpenRunCloseSoftAndHard)
{
    const std::array<float, 4> black{0.f, 0.f, 0.f, 1.f};
    const std::array<float, 4> red{0.8f, 0.1f, 0.1f, 1.f};
    write_disc_png(dir / "first.png", 96, 64, {200, 30, 30});
    write_disc_png(dir / "second.png", 80, 60, {30, 30, 200});
    settings.initial_segmentation_color = black;
    ui->toolbar->hard_reset(settings);

    // Open: one upload frame for the source (colour and grayscale), one for the upscaled images
    // (small image: upscaled at the default threshold), one for the colour distance.
    pending = dir / "first.png";
    frame();
    EXPECT_TRUE(pending.empty());
    EXPECT_TRUE(actions->project_open());
    EXPECT_TRUE(ui->toolbar->state().upscale) << "96 x 64 is below the threshold";
    run_to_done();
    EXPECT_EQ(session->upload_frames(), 3u);
    EXPECT_EQ(session->uploaded_images(), 5u);
    EXPECT_EQ(rec.count(stdutils::io::Severity::TRACE, "Vectorization completed: SEG{ src: Upscaled2x; gray:0;"), 1u) << rec.dump();
    EXPECT_GT(hub.nb_shapes(asset), 0u);
    EXPECT_EQ(std::get<std::string>(actions->overlay_rows()[0].value), "96 x 64");
    EXPECT_EQ(std::get<int>(actions->overlay_rows()[4].value), 1) << "one contour";
    for (int i = 0; i < 10; ++i) { frame(); }
    EXPECT_EQ(session->upload_frames(), 3u) << "nothing uploaded once done";

    // New defaults arrive in the settings; opening another image closes softly and keeps the
    // toolbar's colour.
    settings.initial_segmentation_color = red;
    pending = dir / "second.png";
    frame();
    EXPECT_EQ(rec.count(stdutils::io::Severity::INFO, "Closed file"), 1u);
    EXPECT_EQ(rec.count(stdutils::io::Severity::INFO, "Closed project"), 0u);
    EXPECT_EQ(ui->toolbar->state().segmentation_color, black);
    EXPECT_EQ(hub.nb_shapes(asset), 0u) << "the first image's curves are gone";

    // While it computes, another open is refused with its alert; the project stays.
    ASSERT_NE(vectorization->state(), State::VectorizationIsDone);
    pending = dir / "first.png";
    frame();
    EXPECT_TRUE(pending.empty());
    EXPECT_EQ(standins.args("zenity"),
              (std::vector<std::string>{"--warning", "--title=Computation in progress",
                                        "--text=Cannot open a file while vectorization is still in progress", "--no-markup"}));
    EXPECT_EQ(vectorization->get_source_image_info()->filename, "second.png");
    run_to_done();

    // The hard close takes the new defaults.
    actions->close_project(app::CloseProjectPolicy::Hard);
    EXPECT_EQ(rec.count(stdutils::io::Severity::INFO, "Closed project"), 1u);
    EXPECT_FALSE(actions->project_open());
    EXPECT_EQ(ui->toolbar->state().segmentation_color, red);
    EXPECT_FALSE(ui->viewport->has_geometry());
    EXPECT_EQ(vectorization->state(), State::Initial);
    frame();
    EXPECT_FALSE(actions->project_open());
}

TEST_F(ProjectActionsTest, SaveAndExportWindowsOpenByShortcutReplaceEachOtherAndCloseWithTheProject)
{
    // Nothing to save without a project.
    shortcut(GLFW_KEY_S);
    shortcut(GLFW_KEY_E);
    EXPECT_FALSE(actions->open_windows().save_svg);
    EXPECT_FALSE(actions->open_windows().export_png);

    write_disc_png(dir / "disc.png", 96, 64, {200, 30, 30});
    pending = dir / "disc.png";
    frame();
    run_to_done();

    // The frames with a window draw its live preview over the viewport (frame() checks that both
    // parts of every frame succeed).
    shortcut(GLFW_KEY_S);
    EXPECT_TRUE(actions->open_windows().save_svg);
    EXPECT_FALSE(actions->open_windows().export_png);
    for (int i = 0; i < 3; ++i) { frame(); }
    shortcut(GLFW_KEY_E);
    EXPECT_TRUE(actions->open_windows().export_png);
    EXPECT_FALSE(actions->open_windows().save_svg) << "the export window replaces the save window";
    for (int i = 0; i < 3; ++i) { frame(); }
    shortcut(GLFW_KEY_S);
    EXPECT_TRUE(actions->open_windows().save_svg);
    EXPECT_FALSE(actions->open_windows().export_png);

    actions->close_project(app::CloseProjectPolicy::Hard);
    EXPECT_FALSE(actions->open_windows().save_svg);
    EXPECT_FALSE(actions->open_windows().export_png);
    frame();
    EXPECT_EQ(rec.count(stdutils::io::Severity::FATAL, ""), 0u) << rec.dump();
}

TEST_F(ProjectActionsTest, LoadFailureIsAlertedAndClosesHard)
{
    std::ofstream(dir / "broken.png") << "not an image";
    pending = dir / "broken.png";
    frame();
    EXPECT_FALSE(actions->project_open());
    const auto args = standins.args("zenity");
    ASSERT_TRUE(args.has_value());
    ASSERT_EQ(args->size(), 4u);
    EXPECT_EQ((*args)[0], "--warning");
    EXPECT_EQ((*args)[1], "--title=Failed to load the image file");
    EXPECT_EQ((*args)[2], "--text=Unknown image format for file \"broken.png\"") << "the loader's own reason";
    EXPECT_EQ(rec.count(stdutils::io::Severity::INFO, "Closed project"), 1u);
    EXPECT_EQ(vectorization->state(), State::Initial);
}

// A measurement, not a check (run with --gtest_also_run_disabled_tests and PELMORA_FRAME_IMAGE
// naming an image): the time of each frame of the project actions while the image is traced in
// the 1920 x 1080 window, never waiting for the worker; frames that uploaded images apart.
TEST_F(ProjectActionsTest, DISABLED_FrameTimesWhileTracing)
{
    const char* image = std::getenv("PELMORA_FRAME_IMAGE");
    ASSERT_NE(image, nullptr);
    const auto timed_frame = [&] {
        const auto t0 = std::chrono::steady_clock::now();
        frame();
        glFinish();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    };
    std::vector<double> start_screen, plain, uploading, done;
    for (int i = 0; i < 30; ++i) { start_screen.push_back(timed_frame()); }
    pending = image;
    const auto start = std::chrono::steady_clock::now();
    for (int guard = 0; guard < 100000; ++guard)
    {
        const unsigned uploads_before = session->upload_frames();
        const double ms = timed_frame();
        (session->upload_frames() != uploads_before ? uploading : plain).push_back(ms);
        if (vectorization->state() == State::VectorizationIsDone && guard > 0) { break; }
    }
    const double total = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(vectorization->state(), State::VectorizationIsDone);
    const auto report = [](const char* what, std::vector<double> v) {
        if (v.empty()) { return; }
        std::sort(v.begin(), v.end());
        std::cout << what << ": " << v.size() << " frames, median " << v[v.size() / 2] << " ms, worst " << v.back() << " ms\n";
    };
    for (int i = 0; i < 30; ++i) { done.push_back(timed_frame()); }
    report("start screen", start_screen);
    report("frames without uploads", plain);
    report("after completion", done);
    report("frames with uploads", uploading);
    std::cout << "uploaded images: " << session->uploaded_images() << " in " << session->upload_frames() << " frames; traced in " << total
              << " ms\n";
}
