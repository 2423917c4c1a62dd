#include "tools/trace/input.h"

#include "vectorization/source_preparation.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace trace {

namespace {

/// Copies the standard input into `file`; an error text, or empty on success.
std::string copy_stdin_to(const std::filesystem::path& file)
{
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) { return "cannot create a temporary file in " + file.parent_path().string() + ": " + std::strerror(errno); }
    char buffer[1 << 16];
    std::string error;
    while (error.empty()) {
        const std::size_t n = std::fread(buffer, 1, sizeof(buffer), stdin);
        if (n > 0 && std::fwrite(buffer, 1, n, out) != n) {
            error = "cannot write the temporary file " + file.string() + ": " + std::strerror(errno);
        }
        if (n < sizeof(buffer)) {
            if (std::ferror(stdin)) { error = std::string("cannot read the standard input: ") + std::strerror(errno); }
            break;
        }
    }
    if (std::fclose(out) != 0 && error.empty()) { error = "cannot write the temporary file " + file.string() + ": " + std::strerror(errno); }
    return error;
}

}  // namespace

InputFile::InputFile(const std::string& input)
{
    std::error_code ec;
    if (input != "-") {
        m_path = input;
        if (std::filesystem::is_directory(m_path, ec)) { m_error = "is a directory"; }
        return;
    }
    // mkdtemp makes a folder only this user can enter; the copy is named "-" inside it, so the
    // loader's messages and the metadata name the input as it was given.
    std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
    if (ec) { tmp = "/tmp"; }
    std::string pattern = (tmp / "pelmora-trace.XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        m_error = "cannot create a temporary folder in " + tmp.string() + ": " + std::strerror(errno);
        return;
    }
    m_temp_dir = pattern;
    m_path = m_temp_dir / "-";
    m_error = copy_stdin_to(m_path);
}

InputFile::~InputFile()
{
    if (!m_temp_dir.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_temp_dir, ec);
    }
}

std::string tolerance_text(float tolerance)
{
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof(buf), tolerance, std::chars_format::fixed);
    return res.ec == std::errc() ? std::string(buf, res.ptr) : std::to_string(tolerance);
}

std::string empty_region_notice(const Vectorization& v, const Options& o)
{
    std::string code = o.color.code(false).substr(1);
    std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    const std::string colour = "colour " + code + " within tolerance " + tolerance_text(o.tolerance);

    // Counted on the original pixels (the upscaled image has intermediate shades along every
    // edge), with the distance of the segmentation: to the colour's level on the brightness in
    // grayscale mode, else in RGB. A pixel is of the colour when its distance is below the
    // tolerance, exactly as the segmentation decides: the distance moved by 0.5 - tolerance
    // falls below the level 0.5.
    std::size_t of_colour = 0, others = 0;
    if (const auto* source = v.get_color_image(Vectorization::SourceSelection::Original)) {
        const bool grayscale = source->source_info.is_grayscale || o.grayscale;
        const auto distance = bitmap::distance_from_color_image(*source, o.color.to_color_data(), grayscale, false);
        const bitmap::Component& d = distance.image;
        for (std::uint32_t y = 0; y < d.height(); y++) {
            const float* row = d.row(y);
            for (std::uint32_t x = 0; x < d.width(); x++) {
                (std::clamp(row[x] + 0.5f - o.tolerance, 0.f, 1.f) < 0.5f ? of_colour : others)++;
            }
        }
    }
    const std::size_t in_region = o.invert ? others : of_colour;
    if (of_colour + others > 0 && in_region == 0) {
        return o.invert ? "every pixel is of " + colour + ", and --invert traces the others; the SVG is empty"
                        : "no pixel of " + colour + "; the SVG is empty";
    }
    return std::string(o.invert ? "the region outside " : "the region of ") + colour + " is too small to trace; the SVG is empty";
}

}  // namespace trace
