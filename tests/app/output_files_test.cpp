// The output files without a display: the SVG save through the save dialog (a stand-in zenity
// answers) and the atomic image write.

#include "app/output_files.h"

#include "bitmap/io/image_io.h"
#include "stdutils/io.h"
#include "tests/support/log_recorder.h"
#include "tests/support/standin.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// The extra parentheses around the first iterator keep the line from being parsed as a function
// declaration; binary mode keeps the bytes as written.
std::string read_all(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct TempDir
{
    // mkdtemp replaces the XXXXXX with unique characters and creates the folder; data() gives the
    // writable buffer it needs.
    TempDir()
    {
        std::string templ = (fs::temp_directory_path() / "pelmora-save-XXXXXX").string();
        path = ::mkdtemp(templ.data());
    }
    // Owner permissions are given back before removal, and the error_code overloads report
    // failures instead of throwing from the destructor.
    ~TempDir()
    {
        std::error_code ec;
        fs::permissions(path, fs::perms::owner_all, ec);
        fs::remove_all(path, ec);
    }
    fs::path path;
};

// With closed set, the twelve control points form four cubic segments of three points each, the
// last returning to (10, 10): a square from 10 to 90 on both axes.
SaveSVG::Paths one_square()
{
    SaveSVG::Paths paths;
    shapes::CubicBezierPath<shapes::Vect2d<double>> square;
    square.closed = true;
    for (const auto& p : std::initializer_list<shapes::Vect2d<double>>{
             {10, 10}, {40, 10}, {60, 10}, {90, 10}, {90, 40}, {90, 60}, {90, 90}, {60, 90}, {40, 90}, {10, 90}, {10, 60}, {10, 40}})
    {
        square.control_points.push_back(p);
    }
    paths.push_back(std::move(square));
    return paths;
}

}  // namespace

TEST(SaveSVGFile, DialogArgumentsExtensionAndFailures)
{
    TempDir dir;
    const SaveSVG::Paths paths = one_square();
    SaveSVG::Input request;
    request.width = 100;
    request.height = 100;
    app::SaveSVGFileInput input;
    input.source_file_name = "/pictures/photo.jpeg";
    input.paths = &paths;

    struct Case
    {
        const char* what;
        std::string answer;  // what the dialog prints
        int exit_code;
        fs::path written;  // empty: nothing written
        bool result;
        bool alert;
    };
    // The dialog prints its answer and exits with exit_code: ".svg" is appended to a name without
    // an extension, exit code 1 with no name is a cancel with no alert, and a name in a missing
    // folder fails the write and adds an error dialog.
    const Case cases[] = {
        {"with extension", (dir.path / "a.svg").string(), 0, dir.path / "a.svg", true, false},
        {"without extension", (dir.path / "b").string(), 0, dir.path / "b.svg", true, false},
        {"cancelled", "", 1, {}, false, false},
        {"folder cannot be written", (dir.path / "missing" / "c.svg").string(), 0, {}, false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        test::StandIns standins;
        standins.write("zenity", c.answer + "\n", c.exit_code);
        test::LogRecorder rec;
        EXPECT_EQ(app::save_svg_request_to_file(request, input, rec.fn), c.result);
        const auto calls = standins.calls("zenity");
        ASSERT_GE(calls.size(), 1u);
        // The first call is the same in every case: the suggested name is the source's stem with
        // ".svg", and --confirm-overwrite makes the dialog ask before replacing a file.
        EXPECT_EQ(calls[0], (std::vector<std::string>{"--file-selection", "--save", "--title=Save SVG file",
                                                      "--file-filter=SVG file | *.svg", "--filename=photo.svg", "--confirm-overwrite"}));
        EXPECT_EQ(calls.size(), c.alert ? 2u : 1u);
        if (c.alert)
        {
            EXPECT_EQ(calls[1][0], "--error");
            EXPECT_TRUE(rec.has(1, "Failed to save SVG file \"" + c.answer + "\"")) << rec.dump();
        }
        if (!c.written.empty())
        {
            EXPECT_NE(read_all(c.written).find("<path"), std::string::npos);
            EXPECT_TRUE(rec.has(3, "Saved SVG file \"" + c.written.string() + "\"")) << rec.dump();
        }
    }
    // With no source file name the suggested name is image.svg.
    EXPECT_EQ(app::default_svg_file_name(""), fs::path("image.svg"));
}

TEST(SaveImageAtomically, AFailedWriteKeepsTheExistingFile)
{
    TempDir dir;
    const fs::path target = dir.path / "out.png";
    std::ofstream(target, std::ios::binary) << "previous export";
    test::LogRecorder rec;

    // An image the encoder refuses: the old file stays (a direct write would have emptied it).
    EXPECT_FALSE(app::save_image_atomically(bitmap::io::Format::PNG, target, bitmap::Image<bitmap::ColorPixel>(), rec.fn));
    EXPECT_EQ(read_all(target), "previous export");

    // A read-only file is refused and left as it is.
    fs::permissions(target, fs::perms::owner_read);
    // A 3 x 2 image the encoder accepts, so the next refusal can only come from the read-only
    // file.
    bitmap::Image<bitmap::ColorPixel> image(3, 2);
    EXPECT_FALSE(app::save_image_atomically(bitmap::io::Format::PNG, target, image, rec.fn));
    EXPECT_EQ(read_all(target), "previous export");

    // A writable one is replaced by the complete PNG, and no temporary file is left.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(app::save_image_atomically(bitmap::io::Format::PNG, target, image, rec.fn));
    const auto back = bitmap::io::read_png(target, rec.fn);
    EXPECT_EQ(back.width(), 3u);
    EXPECT_EQ(back.height(), 2u);
    // Only out.png remains in the folder: the complete PNG replaced the old file and no other file
    // is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
}
