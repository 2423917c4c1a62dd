// The project session without a window: an image opened (the window title, its images for the
// viewport, the upscale for its size, the hub's stroke width), the stages advanced one at a time
// with each stage's images handed over once and the curves put into the hub, the transient
// displays, a close, and a failed load alerted (through a stand-in zenity).

#include "app/project_session.h"

#include "settings/persistent_settings.h"
#include "tests/support/log_recorder.h"
#include "tests/support/png_file.h"
#include "tests/support/standin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using State = Vectorization::State;
using ui::viewport::ImageId;

namespace {

/// A w x h PNG: a dark disc on white.
fs::path write_disc_png(const fs::path& dir, unsigned w, unsigned h)
{
    std::vector<unsigned char> rgba(static_cast<std::size_t>(w) * h * 4, 255);
    for (unsigned y = 0; y < h; ++y)
    {
        for (unsigned x = 0; x < w; ++x)
        {
            if (std::hypot(x - (w - 1) / 2.0, y - (h - 1) / 2.0) > h / 3.0) { continue; }
            for (int c = 0; c < 3; ++c) { rgba[(static_cast<std::size_t>(y) * w + x) * 4 + c] = 20; }
        }
    }
    const fs::path path = dir / "disc.png";
    EXPECT_TRUE(test::write_png(path, rgba, w, h));
    return path;
}

std::vector<ImageId> slots_of(const app::ImageUploads& uploads)
{
    std::vector<ImageId> slots;
    for (const app::ImageUpload& u : uploads) { slots.push_back(u.slot); }
    return slots;
}

class ProjectSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        standins.write("zenity", "", 0);
        dir = standins.dir() / "images";
        fs::create_directories(dir);
    }

    /// Advances and waits for the worker until the vectorization is done; the slots of every
    /// hand-over that brought images, in order.
    std::vector<std::vector<ImageId>> run_to_done()
    {
        std::vector<std::vector<ImageId>> handed_over;
        for (int guard = 0; guard < 200 && vectorization.state() != State::VectorizationIsDone; ++guard)
        {
            const app::ImageUploads uploads = session.advance(toolbar);
            if (!uploads.empty()) { handed_over.push_back(slots_of(uploads)); }
            vectorization.wait_for_worker();
        }
        EXPECT_EQ(vectorization.state(), State::VectorizationIsDone) << rec.dump();
        return handed_over;
    }

    test::StandIns standins;
    fs::path dir;
    test::LogRecorder rec;
    Vectorization vectorization{rec.fn};
    renderer::GraphicsHub hub;
    unsigned asset = hub.add_geometric_asset();  // before the session, which keeps it
    app::ProjectSession session{vectorization, hub, asset, rec.fn, 0s};
    PersistentSettings settings;
    ui::toolbar::State toolbar;
};

}  // namespace

TEST_F(ProjectSessionTest, OpenAdvanceAndCloseHandOverEachStageOnce)
{
    EXPECT_FALSE(session.is_open());
    toolbar.preferences.stroke_width_px = 2.5f;
    const auto opened = session.open_image(write_disc_png(dir, 96, 64), toolbar, settings);
    ASSERT_TRUE(opened) << rec.dump();
    EXPECT_EQ(opened->window_title, "Pelmora - disc.png (PNG 96x64)");
    EXPECT_TRUE(opened->upscale) << "96 x 64 is below the threshold";
    EXPECT_EQ(slots_of(opened->uploads), (std::vector<ImageId>{ImageId::SourceColor, ImageId::SourceGrayscale}));
    EXPECT_EQ(opened->world_box.x_min, -0.5);
    EXPECT_EQ(opened->world_box.x_max, 95.5);
    EXPECT_TRUE(session.is_open());
    EXPECT_TRUE(session.computing());
    renderer::DrawCommand<double> command;
    hub.populate_shapes(asset, command, nullptr);
    EXPECT_EQ(command.stroke_width, 2.5f) << "the toolbar's width in the hub";

    // The upscaled images (the toolbar shows them), then the colour distance; the curves go to
    // the hub with the completion line.
    toolbar.upscale = opened->upscale;
    const auto handed_over = run_to_done();
    EXPECT_EQ(handed_over,
              (std::vector<std::vector<ImageId>>{{ImageId::UpscaledColor, ImageId::UpscaledGrayscale}, {ImageId::ColorDistance}}));
    EXPECT_EQ(session.upload_frames(), 3u);
    EXPECT_EQ(session.uploaded_images(), 5u);
    EXPECT_EQ(rec.count(stdutils::io::Severity::TRACE, "Vectorization completed: SEG{ src: Upscaled2x;"), 1u) << rec.dump();
    EXPECT_GT(hub.nb_shapes(asset), 0u);
    EXPECT_FALSE(session.computing());
    EXPECT_TRUE(session.can_save(CurvesSelection::All));
    for (int i = 0; i < 5; ++i) { EXPECT_TRUE(session.advance(toolbar).empty()) << "nothing more once done"; }

    session.close();
    EXPECT_FALSE(session.is_open());
    EXPECT_EQ(vectorization.state(), State::Initial);
    EXPECT_EQ(hub.nb_shapes(asset), 0u);
    EXPECT_EQ(session.image_width(), 96u) << "the last image's size stays";
}

TEST_F(ProjectSessionTest, TransientDisplays)
{
    const auto opened = session.open_image(write_disc_png(dir, 60, 40), toolbar, settings);
    ASSERT_TRUE(opened);
    toolbar.upscale = opened->upscale;
    EXPECT_TRUE(session.show_progress_bar(true));
    EXPECT_FALSE(session.show_progress_bar(false)) << "the setting hides it";
    session.set_now(10s);
    run_to_done();
    EXPECT_TRUE(session.show_progress_bar(true)) << "just done";
    session.set_now(10s + 500ms);
    EXPECT_FALSE(session.show_progress_bar(true));

    // The segmentation preview: asked for, or for a while after a change.
    EXPECT_TRUE(session.show_color_distance(toolbar, true));
    EXPECT_FALSE(session.show_color_distance(toolbar, false));
    session.segmentation_changed();
    session.set_now(12s + 900ms);
    EXPECT_TRUE(session.show_color_distance(toolbar, false));
    session.set_now(13s);
    EXPECT_FALSE(session.show_color_distance(toolbar, false));
    toolbar.upscale = !opened->upscale;
    EXPECT_FALSE(session.show_color_distance(toolbar, true)) << "no distance of the other source";
}

TEST_F(ProjectSessionTest, AFailedLoadIsAlertedAndLeavesNoProject)
{
    std::ofstream(dir / "broken.png") << "not an image";
    EXPECT_FALSE(session.open_image(dir / "broken.png", toolbar, settings).has_value());
    const auto args = standins.args("zenity");
    ASSERT_TRUE(args.has_value());
    ASSERT_EQ(args->size(), 4u);
    EXPECT_EQ((*args)[1], "--title=Failed to load the image file");
    EXPECT_EQ((*args)[2], "--text=Unknown image format for file \"broken.png\"");
    EXPECT_FALSE(session.is_open());
}
