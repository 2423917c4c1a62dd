#pragma once
// Files embedded in the program: the interface icons and the logo, as Base64 PNG text
// (gui/icon_files.cpp, written by tools/icons/make_icons.py).

#include "bitmap/image.h"
#include "stdutils/log_fn.h"

#include <array>
#include <ostream>
#include <string_view>

namespace gui {

struct EmbeddedFile
{
    enum class Format
    {
        PNG,
        Unknown
    };
    enum class Encoding
    {
        Base64,
        Bytes
    };

    Format format = Format::PNG;
    std::string_view name;
    std::string_view data;  // the encoded text (Base64) or the bytes themselves
    Encoding encoding = Encoding::Base64;
};

std::ostream& operator<<(std::ostream& out, EmbeddedFile::Format format);
/// "Base64" or "Bytes".
std::ostream& operator<<(std::ostream& out, EmbeddedFile::Encoding encoding);

/// The file decoded into a colour image; an empty image (and a logged reason) when it is not an
/// image format or does not decode.
bitmap::Image<bitmap::ColorPixel> parse_embedded_color_image(const EmbeddedFile& file, const stdutils::io::LogFn& log);

/// The 24 icon files, 24 x 24 RGBA, in the order the icon atlas takes them.
const std::array<EmbeddedFile, 24>& get_icon_files();
/// The 92 x 92 application logo.
const std::array<EmbeddedFile, 1>& get_app_img_files();

}  // namespace gui
